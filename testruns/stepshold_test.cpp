// A fall of the working maximum holds every configured step above it: the configurations in force,
// the options pages' working copies, their lists and graphs and the test screen's step graph, told
// as the read of a configuration file tells the steps it holds.
#include "testruns/optionspages_testing.h"

#include "controls/plotvane/graph.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace testruns;
using testruns::testing::Pages;

namespace {

// The test screen's step graphs, as the last refresh gave them.
struct GraphedScreens : ports::TestScreens {
    std::vector<int16_t> stepRPM;
    int refreshes = 0;
    void UpdateRPMGraphs(int steps, const std::vector<int16_t>& rpm, bool) override {
        ++refreshes;
        stepRPM.assign(rpm.begin() + 1, rpm.begin() + 1 + steps);
    }
};

std::vector<int> Column(QTreeWidget* list) {
    std::vector<int> rpm;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rpm.push_back(list->topLevelItem(i)->text(1).toInt());
    return rpm;
}

// Every point of the step graph lies within its frame (0 to Ymax).
void ExpectWithinFrame(Graph* g, int points) {
    g->setDataSetNumber(1);
    for (int i = 1; i <= points; ++i) {
        g->setDataPointNumber(i);
        EXPECT_LE(g->YValue(), g->Ymax()) << "point " << i;
    }
}

struct HoldFixture : Pages {
    explicit HoldFixture(GraphedScreens* screens) : Pages(screens) {
        SetSteps({1000, 5000, 8000}, {0, 2000, 7000, 9000});
    }
    void SetSteps(std::vector<int16_t> cycle, std::vector<int16_t> valveTrain) {
        auto& c = cfg->Cycle();
        c.info.NumberOfSteps = static_cast<int16_t>(cycle.size());
        c.steps.Resize(static_cast<int>(cycle.size()));
        for (size_t i = 0; i < cycle.size(); ++i) c.steps.RPM[i + 1] = cycle[i];
        auto& v = cfg->ValveTrain();
        v.info.NumberOfSteps = static_cast<int16_t>(valveTrain.size() - 1);
        v.stepRPM = std::move(valveTrain);
        ShowValveTrain();
        ShowCycle();
        cfg->SetupCycleConfigurations(true);
        cfg->SetupValveTrainConfigurations(true);
    }
};

}  // namespace

// Lowered to 6000 RPM: the steps above it are held in force and on both pages at once, the lists,
// the graphs and the test screen follow, and each configuration is told in the read's words. A second
// call holds nothing and tells nothing.
TEST(StepsHold, AFallHoldsEveryStepAboveItInForceAndOnThePages) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    basMorvanel::MaxRPM = 6000;
    fx.cfg->HoldSteps(6000);

    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(fx.cp().Edit.steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(Column(fx.cp().lvCycleRPMSteps), (std::vector<int>{1000, 5000, 6000}));
    EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, (std::vector<int16_t>{0, 2000, 6000, 6000}));
    EXPECT_EQ(fx.vp().VTdbRPM, (std::vector<int16_t>{0, 2000, 6000, 6000}));
    EXPECT_EQ(Column(fx.vp().lvVTRPMSteps), (std::vector<int>{2000, 6000, 6000}));
    EXPECT_EQ(screens.stepRPM, (std::vector<int16_t>{1000, 5000, 6000}));
    ExpectWithinFrame(fx.cp().CycleGraph, 3);
    ExpectWithinFrame(fx.vp().ValveTrainGraph, 3);
    EXPECT_LT(fx.cp().CycleGraph->Ymax(), 10000.0f);  // the frame follows the lower maximum
    EXPECT_LT(fx.vp().ValveTrainGraph->Ymax(), 10000.0f);
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);  // the file keeps its steps until the options are saved
    EXPECT_FALSE(fx.vp().ValveTrainOptionsChanged);

    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith("The configuration file\r\n" + QDir::toNativeSeparators(basMorvanel::CycleConfigurationsFile)));
    EXPECT_TRUE(told[0].endsWith("used as shown until the options are saved:\r\nRPMStepInfoSet1/Step_3_RPM=8000: used as 6000"))
        << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("The configuration file\r\n" + QDir::toNativeSeparators(basMorvanel::ValveTrainConfigurationsFile)));
    EXPECT_TRUE(told[1].endsWith(":\r\n[RPM Step Info Set 1] Step 2 RPM=7000: used as 6000\r\n"
                                 "[RPM Step Info Set 1] Step 3 RPM=9000: used as 6000"))
        << told[1].toStdString();

    fx.scripted.Clear();
    const int refreshes = screens.refreshes;
    fx.cfg->HoldSteps(6000);
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());
    EXPECT_EQ(screens.refreshes, refreshes);
    basMorvanel::MaxRPM = 10000;
}

// A page with unsaved edits has steps of its own: they are held too and listed apart; a page whose
// steps are all below the maximum is left as it was.
TEST(StepsHold, UnsavedStepsOnAPageAreHeldAndListedApart) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    fx.cp().Edit.steps.RPM[1] = 9000;  // typed on the page, not saved
    fx.cp().CycleOptionsChanged = true;
    basMorvanel::MaxRPM = 7000;
    fx.cfg->HoldSteps(7000);

    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 7000}));
    EXPECT_EQ(fx.cp().Edit.steps.RPM, (std::vector<int16_t>{0, 7000, 5000, 7000}));
    EXPECT_EQ(Column(fx.cp().lvCycleRPMSteps), (std::vector<int>{7000, 5000, 7000}));
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].endsWith(":\r\nRPMStepInfoSet1/Step_3_RPM=8000: used as 7000\r\n\r\n"
                                 "The options page's unsaved steps are held as well:\r\n"
                                 "RPMStepInfoSet1/Step_1_RPM=9000: used as 7000\r\n"
                                 "RPMStepInfoSet1/Step_3_RPM=8000: used as 7000"))
        << told[0].toStdString();
    basMorvanel::MaxRPM = 10000;
}
