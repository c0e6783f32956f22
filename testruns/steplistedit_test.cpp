/*
 * Checks the step-table operations on small tables whose results can be worked out by hand:
 * changing every speed, the message about it, inserting, deleting, growing the count and reading a
 * typed speed. Each test builds its own tables, so none depends on the order in which they run.
 * Where a test loops over cases, a failure prints the operation and amount or the text that caused
 * it.
 */
#include "testruns/steplistedit.h"

#include <gtest/gtest.h>

using namespace testruns;

namespace {
// Puts the unused entry 0 in front, so step k is t[k] and Table({3000, 6000}) has three entries.
std::vector<int16_t> Table(std::initializer_list<int16_t> steps)
{
    std::vector<int16_t> t{0};
    t.insert(t.end(), steps);
    return t;
}
}  // namespace

TEST(StepListEdit, ChangeAll)
{
    struct Case {
        ChangeOp op;
        float by;
        std::vector<int16_t> before, after;
    };
    // All run with a maximum of 10000. 6000 times 2 is 12000 and is held; 3000 less 5000 is below
    // 1, so that step stays; 10.5 and 11.5 round to the even 10 and 12; subtracting -5000 raises
    // the speed, while adding -3 changes nothing.
    const Case cases[] = {
        {ChangeOp::Multiply, 2, Table({3000, 6000}), Table({6000, 10000})},
        {ChangeOp::Divide, 0.5f, Table({3000, 6000}), Table({6000, 10000})},  // held to MaxRPM too
        {ChangeOp::Subtract, 5000, Table({3000, 8000}), Table({3000, 3000})},
        {ChangeOp::Add, 10.5f, Table({100}), Table({110})},
        {ChangeOp::Add, 11.5f, Table({100}), Table({112})},
        {ChangeOp::Add, 500, Table({9800}), Table({10000})},
        {ChangeOp::Divide, 0.1f, Table({5000, 100}), Table({10000, 1000})},  // 50000 is held too
        {ChangeOp::Subtract, -5000, Table({8000}), Table({10000})},
        {ChangeOp::Multiply, -1, Table({5000}), Table({5000})},
        {ChangeOp::Add, -3, Table({5000}), Table({5000})},
    };
    for (const auto& c : cases) {
        auto t = c.before;
        // One less than the size, as entry 0 is no step.
        EXPECT_TRUE(ChangeAllRPMs(t, static_cast<int>(t.size()) - 1, c.op, c.by, 10000));
        EXPECT_EQ(t, c.after) << int(c.op) << " by " << c.by;
    }
    auto t = Table({1000, 2000, 3000});
    // The amount of 0 must be refused before any step is multiplied to 0.
    EXPECT_FALSE(ChangeAllRPMs(t, 3, ChangeOp::Multiply, 0, 10000));
    EXPECT_EQ(t, Table({1000, 2000, 3000}));
    // Only steps 1..n change; a count beyond the table is held to it.
    EXPECT_TRUE(ChangeAllRPMs(t, 2, ChangeOp::Add, 1, 10000));
    EXPECT_EQ(t, Table({1001, 2001, 3000}));
    // A count of 99 on three steps must still succeed without reaching past the table.
    EXPECT_TRUE(ChangeAllRPMs(t, 99, ChangeOp::Add, 1, 10000));
}

// What a change did not do as asked is counted and told: multiply by 100 holds every step to
// MaxRPM, subtract 20000 leaves every step as it was.
TEST(StepListEdit, ChangeAllTellsHeldAndLeftSteps)
{
    struct Case {
        ChangeOp op;
        float by;
        std::vector<int16_t> before, after;
        const char* message;
    };
    // In the first case 50 times 100 is 5000, within the maximum, so 2 of 3 are held. In the third
    // only 1500 less 2000 falls below 1, so 1 of 3 is left. In the last each step takes its result
    // and the message is empty.
    const Case cases[] = {
        {ChangeOp::Multiply, 100, Table({1000, 2000, 50}), Table({10000, 10000, 5000}),
         "2 of 3 steps would pass the working maximum and are set to 10000 RPM."},
        {ChangeOp::Subtract, 20000, Table({1500, 3000}), Table({1500, 3000}),
         "2 of 2 steps are left as they were: the result is no speed from 1 to 10000 RPM."},
        {ChangeOp::Subtract, 2000, Table({1500, 9000, 3000}), Table({1500, 7000, 1000}),
         "1 of 3 steps are left as they were: the result is no speed from 1 to 10000 RPM."},
        {ChangeOp::Add, 5000, Table({1500, 8000}), Table({6500, 10000}),
         "1 of 2 steps would pass the working maximum and are set to 10000 RPM."},
        {ChangeOp::Multiply, 2, Table({1000, 2000}), Table({2000, 4000}), ""},
    };
    for (const auto& c : cases) {
        auto t = c.before;
        ChangeAllOutcome outcome;
        EXPECT_TRUE(ChangeAllRPMs(t, static_cast<int>(t.size()) - 1, c.op, c.by, 10000, &outcome));
        EXPECT_EQ(t, c.after) << int(c.op) << " by " << c.by;
        // The message prints the maximum it is given, so this must be the one the change was made
        // with.
        EXPECT_EQ(ChangeAllMessage(outcome, 10000), QString::fromLatin1(c.message)) << int(c.op) << " by " << c.by;
    }
}

TEST(StepListEdit, InsertAndDeleteSteps)
{
    // The steps' RPMs 1..n, as a page's step list holds them.
    const auto steps = [](std::vector<int16_t> rpm) {
        records::CycleSteps s;
        // Resize makes the seconds, flags and ramps too, which inserting and deleting move or
        // clear along with the RPMs.
        s.Resize(static_cast<int>(rpm.size()));
        std::copy(rpm.begin(), rpm.end(), s.RPM.begin() + 1);
        return s;
    };
    auto t = steps({1, 2, 3, 4, 5});
    // The table does not carry its step count, so each call is told the count left by the one
    // before: 5 here, 6 next.
    EXPECT_TRUE(InsertStep(t, 2, 5, 80));
    EXPECT_EQ(t.RPM, Table({1, 2, 2, 3, 4, 5}));
    // k equal to n appends the copy at the end.
    EXPECT_TRUE(InsertStep(t, 6, 6, 80));
    EXPECT_EQ(t.RPM, Table({1, 2, 2, 3, 4, 5, 5}));
    t = steps({1, 2, 3, 4, 5});
    EXPECT_TRUE(DeleteStep(t, 2, 5));
    EXPECT_EQ(t.RPM, Table({1, 3, 4, 5}));
    // Deletes the last of four steps, where nothing has to move up.
    EXPECT_TRUE(DeleteStep(t, 4, 4));
    EXPECT_EQ(t.RPM, Table({1, 3, 4}));
    // Refusals: no step selected, the last step left, the table full.
    EXPECT_FALSE(DeleteStep(t, 0, 3));
    auto one = steps({7});
    EXPECT_FALSE(DeleteStep(one, 1, 1));
    // One step with a maximum of 1 is a full table; the next line names step 2 of one.
    EXPECT_FALSE(InsertStep(one, 1, 1, 1));
    EXPECT_FALSE(InsertStep(one, 2, 1, 80));
    EXPECT_EQ(one.RPM, Table({7}));
}

TEST(StepListEdit, CycleStepsMoveTogetherAndRampsAreCleared)
{
    records::CycleSteps s;
    s.Resize(3);
    s.RPM = {0, 100, 200, 300};
    s.DwellTime = {0, 1, 2, 3};
    s.CollectData = {false, false, true, false};
    // Ramp values other than 0, so that the clearing can be seen.
    s.Ramp = {0, 1, 1, 1};
    EXPECT_TRUE(InsertStep(s, 2, 3, 50));
    EXPECT_EQ(s.RPM, (std::vector<int16_t>{0, 100, 200, 200, 300}));
    EXPECT_EQ(s.DwellTime, (std::vector<int32_t>{0, 1, 2, 2, 3}));
    EXPECT_EQ(s.CollectData, (std::vector<bool>{false, false, true, true, false}));
    // Four steps and entry 0 make five entries.
    EXPECT_EQ(s.Ramp, (std::vector<float>(5, 0)));
    // Deleting step 1 must leave entry 0 in place and move step 2 down to index 1.
    EXPECT_TRUE(DeleteStep(s, 1, 4));
    EXPECT_EQ(s.RPM, (std::vector<int16_t>{0, 200, 200, 300}));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.RampNoFeedback.size(), 4u);
}

TEST(StepListEdit, StepCountGrowsFromTheLastStep)
{
    records::CycleSteps s;
    s.Resize(5);
    for (int i = 1; i <= 5; ++i) {
        s.RPM[i] = static_cast<int16_t>(1000 * i);
        s.DwellTime[i] = i;
    }
    // Only step 5 carries the flag, so a flag on step 7 can come only from the copy.
    s.CollectData[5] = true;
    ApplyStepCount(s, 8, 5, true);
    EXPECT_EQ(s.RPM[8], 5000);
    EXPECT_EQ(s.DwellTime[6], 5);
    EXPECT_TRUE(s.CollectData[7]);
    // A value that must be gone once the count has dropped to 5 and grown again.
    s.RPM[6] = 1;
    ApplyStepCount(s, 5, 8, false);  // lower: the table keeps its size
    EXPECT_EQ(s.Count(), 8);
    ApplyStepCount(s, 8, 5, true);  // up again: copies of step 5, not the old values
    EXPECT_EQ(s.RPM[6], 5000);
}

TEST(StepListEdit, StepRPMEntryRefusesWhatIsNoSpeedInRange)
{
    struct Case {
        const char* text;
        int expected;  // 0: refused
    };
    // 1500.5 rounds to the even 1500, and 0.4 to 0, which is below the range. 40000 and 1e9 do not
    // fit 16 bits either, so they must be refused before the narrowing.
    for (const Case c : {Case{"1500", 1500}, Case{" 1500.5 ", 1500}, Case{"1", 1}, Case{"10000", 10000},
                         Case{"abc", 0}, Case{"", 0}, Case{"12abc", 0}, Case{"0", 0}, Case{"0.4", 0},
                         Case{"-5", 0}, Case{"-500", 0}, Case{"-0.3", 0}, Case{"10001", 0}, Case{"20000", 0},
                         Case{"40000", 0}, Case{"1e9", 0}}) {
        QString message;
        const auto rpm = StepRPMEntry(QString::fromLatin1(c.text), 10000, &message);
        // A refusal reads as 0, which cannot be mistaken for an accepted speed because 0 is itself
        // out of range.
        EXPECT_EQ(rpm.value_or(0), c.expected) << c.text;
        // An accepted entry must leave the message empty, a refused one must fill it.
        EXPECT_EQ(message.isEmpty(), c.expected != 0) << c.text;
        if (c.expected == 0) {
            EXPECT_EQ(message, "The RPM of a step must be a number from 1 to 10000.");
        }
    }
}
