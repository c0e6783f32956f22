/*
 * Checks the ramp arithmetic, the choice between drive and settings constants, and the guard
 * against nested calls. The early tests use plain tables and lambdas as readers, while the fixture
 * at the end reads through a real link object to a simulated drive. Most cases share the speeds
 * 1000 and 2000 and the same settings, so the expected ramps are 7.99 and 3.55, with the sign of
 * the change.
 */
#include "testruns/rampcalculation.h"

#include "controls/velocor/testdrive.h"
#include "core/drivecontrollink.h"

#include "common/vbtext.h"

#include <gtest/gtest.h>

using namespace testruns;
using records::CycleSteps;

namespace {
// Builds a table from the speeds in order; filling starts at index 1 because steps are numbered
// from 1.
CycleSteps Steps(std::initializer_list<int16_t> rpm)
{
    CycleSteps s;
    s.Resize(static_cast<int>(rpm.size()));
    int i = 1;
    for (int16_t r : rpm)
        s.RPM[i++] = r;
    return s;
}
const RampCalculator::Settings kSettings{10000, 75.1f, 3550};
}  // namespace

TEST(RampCalculation, ExampleWithoutDrive)
{
    CycleSteps s = Steps({1000, 2000});
    RampCalculator calc;
    // With no drive connected the reader is never called, so a null one is allowed.
    ASSERT_TRUE(calc.CalculateRampNumbers(s, 2, kSettings, false, nullptr));
    EXPECT_FLOAT_EQ(s.RampNoFeedback[2], 7.99f);
    EXPECT_FLOAT_EQ(s.Ramp[2], 3.55f);
    // Step 1 is compared with step 2, the last: 1000 - 2000 = -1000, which gives the same sizes
    // with a minus sign.
    EXPECT_FLOAT_EQ(s.RampNoFeedback[1], -7.99f);
    EXPECT_FLOAT_EQ(s.Ramp[1], -3.55f);
}

TEST(RampCalculation, EqualNeighboursAndSingleStepGiveZero)
{
    CycleSteps s = Steps({3000, 3000, 5000});
    // A non-zero start value shows that the 0 is really written and not just left over.
    s.Ramp[2] = 9;
    CalculateRamps(s, 3, 10000, 75.1f, 3550);
    EXPECT_EQ(s.Ramp[2], 0.f);
    EXPECT_EQ(s.RampNoFeedback[2], 0.f);
    CycleSteps one = Steps({4000});
    CalculateRamps(one, 1, 10000, 75.1f, 3550);
    EXPECT_EQ(one.Ramp[1], 0.f);
    // More steps asked than the table holds: only the table is filled, and the one step is still its
    // own previous step.
    one.Ramp[1] = 9;
    one.RampNoFeedback[1] = 9;
    // The count is cut from 5 to 1 before the previous step is chosen; otherwise step 1 would look
    // for its predecessor at index 5, outside the table.
    CalculateRamps(one, 5, 10000, 75.1f, 3550);
    EXPECT_EQ(one.Count(), 1);
    // Two entries for one step, as index 0 exists but is not used.
    EXPECT_EQ(one.Ramp.size(), 2u);
    EXPECT_EQ(one.RampNoFeedback.size(), 2u);
    EXPECT_EQ(one.Ramp[1], 0.f);
    EXPECT_EQ(one.RampNoFeedback[1], 0.f);
    CycleSteps two = Steps({1000, 2000});
    CalculateRamps(two, 5, 10000, 75.1f, 3550);
    EXPECT_FLOAT_EQ(two.RampNoFeedback[2], 7.99f);
    EXPECT_FLOAT_EQ(two.Ramp[1], -3.55f);  // step 1 comes from step 2, the table's last
    // Zero frequency: no division by zero.
    CycleSteps z = Steps({1000, 2000});
    CalculateRamps(z, 2, 10000, 0.f, 3550);
    EXPECT_EQ(z.RampNoFeedback[2], 0.f);
    // The ramp with feedback does not depend on the frequency, so it keeps 3550 / 1000 = 3.55.
    EXPECT_FLOAT_EQ(z.Ramp[2], 3.55f);
}

TEST(RampCalculation, DriveConstantsReadOnceAndEqualValuesFallBack)
{
    struct Case {
        QString p202, p106;
        float frequency;
        int32_t speed;
        bool freqRead, speedRead;
    };
    // In order: both constants read, the frequency unanswered, and both answered with the same
    // number. In the last case the flags are still true, because the reads themselves succeeded.
    const Case cases[] = {
        {"60", "1750", 60.f, 1750, true, true},
        {"", "1750", 75.1f, 1750, false, true},
        {"75", "75", 75.1f, 3550, true, true},  // both from the settings
    };
    for (const auto& c : cases) {
        // A new calculator for each case, since the read flags last as long as the object.
        RampCalculator calc;
        int reads = 0;
        auto reader = [&](int p) {
            ++reads;
            return p == 202 ? c.p202 : c.p106;
        };
        CycleSteps s = Steps({1000, 2000});
        ASSERT_TRUE(calc.CalculateRampNumbers(s, 2, kSettings, true, reader));
        EXPECT_FLOAT_EQ(calc.DriveMaxFrequency(), c.frequency) << c.p202.toStdString();
        EXPECT_EQ(calc.DriveRatedSpeed(), c.speed);
        EXPECT_EQ(calc.MaxFrequencyRead(), c.freqRead);
        EXPECT_EQ(calc.RatedSpeedRead(), c.speedRead);
        // Cleared so that only the second call is counted: it asks again just for a constant that
        // came back empty, which is one read in the second case and none in the others.
        reads = 0;
        calc.CalculateRampNumbers(s, 2, kSettings, true, reader);
        EXPECT_EQ(reads, (c.freqRead ? 0 : 1) + (c.speedRead ? 0 : 1));
    }
}

TEST(RampCalculation, ACallWhileReadingChangesNothing)
{
    RampCalculator calc;
    CycleSteps inner = Steps({1000, 2000});
    bool innerResult = true;
    auto reader = [&](int) {
        // Runs while the outer call waits for its parameter, so the guard refuses it before its
        // null reader matters.
        innerResult = calc.CalculateRampNumbers(inner, 2, kSettings, true, nullptr);
        return QString("60");
    };
    CycleSteps s = Steps({1000, 2000});
    EXPECT_TRUE(calc.CalculateRampNumbers(s, 2, kSettings, true, reader));
    EXPECT_FALSE(innerResult);
    // Had the nested call calculated, this would be 3.55 from the settings.
    EXPECT_EQ(inner.Ramp[2], 0.f);
}

// A read that gets no answer gives "", never the answer of the read before it, so the ramps fall back
// to the settings value for that constant.
class RampDriveRead : public testdrive::DriveFixture {
protected:
    void SetUp() override {
        testdrive::DriveFixture::SetUp();
        // The link is built on the fixture's control, so the base setup has to come first.
        driveLink = std::make_unique<drive::DriveControlLink>(*control);
    }
    std::unique_ptr<drive::DriveControlLink> driveLink;
};

TEST_F(RampDriveRead, AFailedReadIsNotTheLinksEarlierValue)
{
    drive.values[106] = 1750;
    const QString speed = ReadDriveParameter(driveLink.get(), 106);
    ASSERT_FALSE(speed.isEmpty());
    // Makes sure the control now holds an earlier answer that a failed read could wrongly hand
    // out.
    ASSERT_EQ(control->Value(), speed);
    drive.onRead = [](int p) -> std::optional<int32_t> {
        if (p == 202)
            return std::nullopt;  // no answer
        return 1750;
    };
    EXPECT_EQ(ReadDriveParameter(driveLink.get(), 202), QString());
    EXPECT_EQ(control->Value(), speed);  // the link keeps its stale value
    EXPECT_EQ(ReadDriveParameter(nullptr, 202), QString());

    RampCalculator calc;
    CycleSteps s = Steps({1000, 2000});
    ASSERT_TRUE(calc.CalculateRampNumbers(s, 2, kSettings, true,
                                          [this](int p) { return ReadDriveParameter(driveLink.get(), p); }));
    EXPECT_FLOAT_EQ(calc.DriveMaxFrequency(), 75.1f);
    // The frequency alone would not reveal a stale answer: 1750 for both constants would count as
    // equal and also bring back 75.1. This flag and the speed below tell the two apart.
    EXPECT_FALSE(calc.MaxFrequencyRead());
    EXPECT_TRUE(calc.RatedSpeedRead());
    // Compared with the text read earlier; the fallback for equal constants would have given 3550
    // instead.
    EXPECT_EQ(calc.DriveRatedSpeed(), static_cast<int32_t>(vb::Val(speed)));
    EXPECT_FLOAT_EQ(s.RampNoFeedback[2], 7.99f);
}
