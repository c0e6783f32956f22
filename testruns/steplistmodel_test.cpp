// The step list model: the steps held to the working maximum follow every edit of the steps (typed,
// inserted, deleted, the count, the defaults, a change of every step), on both forms of the list.
#include "testruns/steplistmodel.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testruns;

namespace {

QString Name(int n) { return QStringLiteral("Step %1").arg(n); }

// Both forms of a page's step list over the same speeds: a cycle's steps, a valve-train's RPMs.
struct Lists {
    StepListModel cycleModel{StepListModel::Kind::Cycle};
    StepListModel valveTrainModel{StepListModel::Kind::ValveTrain};

    explicit Lists(const std::vector<int16_t>& rpm)
    {
        records::CycleSteps steps;
        steps.Resize(static_cast<int>(rpm.size()));
        std::copy(rpm.begin(), rpm.end(), steps.RPM.begin() + 1);
        for (StepListModel* m : {&cycleModel, &valveTrainModel})
            m->Replace(steps, static_cast<int>(rpm.size()), {});
    }
};

// Steps 1..count of the list's table as a save would write them, and as a rise to 10000 gives them.
std::vector<int16_t> InUse(const std::vector<int16_t>& table, int count)
{
    return {table.begin() + 1, table.begin() + 1 + count};
}

}  // namespace

TEST(StepListModel, HoldsFollowTheStepsTheyBelongTo)
{
    const struct {
        const char* what;
        std::function<void(StepListModel&)> edit;
        std::vector<int16_t> asSet;
    } cases[] = {
        {"nothing done", [](StepListModel&) {}, {1000, 8000, 9000, 3000}},
        {"step 2 typed as the value it is held to", [](StepListModel& m) { m.SetRpm(2, 6000); }, {1000, 6000, 9000, 3000}},
        {"step 3 typed", [](StepListModel& m) { m.SetRpm(3, 5000); }, {1000, 8000, 5000, 3000}},
        {"step 2 typed through the model's cell",
         [](StepListModel& m) { m.setData(m.index(1, StepListModel::RpmColumn), 6000); }, {1000, 6000, 9000, 3000}},
        {"a copy of step 1 inserted", [](StepListModel& m) { m.InsertAfter(1); }, {1000, 1000, 8000, 9000, 3000}},
        {"a copy of held step 2 inserted: it takes the speed shown",
         [](StepListModel& m) { m.InsertAfter(2); }, {1000, 8000, 6000, 9000, 3000}},
        {"a row inserted through the model's rows", [](StepListModel& m) { m.insertRows(3, 1); },
         {1000, 8000, 9000, 6000, 3000}},
        {"step 1 deleted", [](StepListModel& m) { m.Delete(1); }, {8000, 9000, 3000}},
        {"step 2 deleted", [](StepListModel& m) { m.Delete(2); }, {1000, 9000, 3000}},
        {"step 4 deleted through the model's rows", [](StepListModel& m) { m.removeRows(3, 1); }, {1000, 8000, 9000}},
        {"the count cut to 2", [](StepListModel& m) { m.SetCount(2, false); }, {1000, 8000}},
        {"the count cut to 2 and raised to 4: the new steps copy the speed shown",
         [](StepListModel& m) {
             m.SetCount(2, false);
             m.SetCount(4, true);
         },
         {1000, 8000, 6000, 6000}},
        {"the defaults", [](StepListModel& m) { m.SetDefaults({1000, 2000, 3000, 4000, 5000}); },
         {1000, 2000, 3000, 4000, 5000}},
        {"every step less 1000: the held steps changed",
         [](StepListModel& m) { m.ChangeAll(ChangeOp::Subtract, 1000, 6000, nullptr); }, {1000, 5000, 5000, 2000}},
        {"every step halved and doubled back: what was set now, though at the value held to",
         [](StepListModel& m) {
             m.ChangeAll(ChangeOp::Divide, 2, 6000, nullptr);
             m.ChangeAll(ChangeOp::Multiply, 2, 6000, nullptr);
         },
         {1000, 6000, 6000, 3000}},
        {"every step plus 500: the held steps are set to the maximum, as shown and told",
         [](StepListModel& m) { m.ChangeAll(ChangeOp::Add, 500, 6000, nullptr); }, {1500, 6000, 6000, 3500}},
        {"every step less 20000: no step takes it, the holds stay",
         [](StepListModel& m) { m.ChangeAll(ChangeOp::Subtract, 20000, 6000, nullptr); }, {1000, 8000, 9000, 3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lists lists({1000, 8000, 9000, 3000});
        for (StepListModel* m : {&lists.cycleModel, &lists.valveTrainModel}) {
            SCOPED_TRACE(m == &lists.cycleModel ? "cycle" : "valve train");
            ASSERT_EQ(m->HoldTo(6000, Name).size(), 2);
            c.edit(*m);
            EXPECT_EQ(m->rowCount(), static_cast<int>(c.asSet.size()));
            EXPECT_EQ(InUse(m->AsSet(), m->Count()), c.asSet);
            m->GiveBack(10000, Name);
            EXPECT_EQ(InUse(m->Rpm(), m->Count()), c.asSet);
        }
    }
}

// Only the steps in use are held and told, with the value set; a step past the count is no step.
TEST(StepListModel, OnlyTheStepsInUseAreHeldAndTold)
{
    Lists lists({1000, 8350, 8350});
    StepListModel& m = lists.cycleModel;
    EXPECT_EQ(m.HoldTo(6000, Name), QStringList({"Step 2=8350: used as 6000", "Step 3=8350: used as 6000"}));
    m.SetCount(2, false);
    EXPECT_EQ(m.HoldTo(4000, Name), QStringList({"Step 2=8350: used as 4000"}));
    EXPECT_EQ(m.GiveBack(10000, Name), QStringList({"Step 2=8350: used as set"}));
}

// Held step 2 deleted while step 3, not held, stands at the maximum: step 3 moves up with its own
// value, and nothing of the deleted step's hold goes with it.
TEST(StepListModel, ADeletedHoldGoesWithItsStep)
{
    Lists lists({1000, 8000, 6000, 3000});
    for (StepListModel* m : {&lists.cycleModel, &lists.valveTrainModel}) {
        ASSERT_EQ(m->HoldTo(6000, Name), QStringList{"Step 2=8000: used as 6000"});
        m->Delete(2);
        EXPECT_EQ(InUse(m->AsSet(), m->Count()), (std::vector<int16_t>{1000, 6000, 3000}));
        EXPECT_TRUE(m->GiveBack(10000, Name).isEmpty());
        EXPECT_EQ(InUse(m->Rpm(), m->Count()), (std::vector<int16_t>{1000, 6000, 3000}));
    }
}
