// A fall of the working maximum holds every configured step above it: the configurations in force,
// the options pages' working copies, their lists and graphs and the test screen's step graph, told
// as the read of a configuration file tells the steps it holds.
#include "testruns/optionspages_testing.h"

#include "controls/plotvane/graph.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"

#include <QFile>
#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QPushButton>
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

std::vector<int> Column(const StepListView* list) { return Pages::Column(list); }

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
    // The steps both configuration files hold, as set (read past any working maximum).
    struct Written {
        std::vector<int16_t> cycle, valveTrain;
    };
    Written FilesAsSet() {
        records::CycleConfiguration cycle;
        CycleFileContext context = cfg->FileContext();
        context.maxRPM = 30000;
        EXPECT_EQ(ReadCycleInfo(basMorvanel::CycleConfigurationsFile, cycle, context), CycleRead::Read);
        records::ValveTrainConfiguration valveTrain;
        EXPECT_EQ(records::ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile, valveTrain,
                                                     cfg->DefaultValveTrainRpm(), 30000),
                  records::ConfigRead::Read);
        return {cycle.steps.RPM, valveTrain.stepRPM};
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
    fx.cfg->HoldStepsToMaximum(6000);

    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(fx.cp().Steps().Rpm(), (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(Column(fx.cp().StepParts().List()), (std::vector<int>{1000, 5000, 6000}));
    EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, (std::vector<int16_t>{0, 2000, 6000, 6000}));
    EXPECT_EQ(fx.vp().Steps().Rpm(), (std::vector<int16_t>{0, 2000, 6000, 6000}));
    EXPECT_EQ(Column(fx.vp().StepParts().List()), (std::vector<int>{2000, 6000, 6000}));
    EXPECT_EQ(screens.stepRPM, (std::vector<int16_t>{1000, 5000, 6000}));
    ExpectWithinFrame(fx.cp().StepParts().StepGraph(), 3);
    ExpectWithinFrame(fx.vp().StepParts().StepGraph(), 3);
    EXPECT_LT(fx.cp().StepParts().StepGraph()->Ymax(), 10000.0f);  // the frame follows the lower maximum
    EXPECT_LT(fx.vp().StepParts().StepGraph()->Ymax(), 10000.0f);
    EXPECT_FALSE(fx.cp().CycleOptionsChanged);  // the file keeps its steps until the options are saved
    EXPECT_FALSE(fx.vp().ValveTrainOptionsChanged);

    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith("The configuration file\r\n" + QDir::toNativeSeparators(basMorvanel::CycleConfigurationsFile)));
    EXPECT_TRUE(told[0].endsWith("held to it while it stands, and a save of the options keeps them as set:\r\n"
                                 "RPMStepInfoSet1/Step_3_RPM=8000: used as 6000"))
        << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("The configuration file\r\n" + QDir::toNativeSeparators(basMorvanel::ValveTrainConfigurationsFile)));
    EXPECT_TRUE(told[1].endsWith(":\r\n[RPM Step Info Set 1] Step 2 RPM=7000: used as 6000\r\n"
                                 "[RPM Step Info Set 1] Step 3 RPM=9000: used as 6000"))
        << told[1].toStdString();

    fx.scripted.Clear();
    const int refreshes = screens.refreshes;
    fx.cfg->HoldStepsToMaximum(6000);
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());
    EXPECT_EQ(screens.refreshes, refreshes);
    basMorvanel::MaxRPM = 10000;
}

// A fall at start-up comes before the configuration files are named and read: the defaults in force
// are held, and nothing is told without a file to name (the read that follows tells the file's steps).
TEST(StepsHold, AFallBeforeTheFilesAreReadTellsNothing) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    const QString cycleFile = basMorvanel::CycleConfigurationsFile;
    const QString valveTrainFile = basMorvanel::ValveTrainConfigurationsFile;
    basMorvanel::CycleConfigurationsFile.clear();
    basMorvanel::ValveTrainConfigurationsFile.clear();
    basMorvanel::MaxRPM = 6000;
    fx.cfg->HoldStepsToMaximum(6000);
    basMorvanel::CycleConfigurationsFile = cycleFile;
    basMorvanel::ValveTrainConfigurationsFile = valveTrainFile;
    basMorvanel::MaxRPM = 10000;

    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty()) << fx.scripted.MessageTexts().join('|').toStdString();
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, (std::vector<int16_t>{0, 2000, 6000, 6000}));
}

// A page with unsaved edits has steps of its own: they are held too and listed apart; a page whose
// steps are all below the maximum is left as it was.
TEST(StepsHold, UnsavedStepsOnAPageAreHeldAndListedApart) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    fx.cp().Steps().SetRpm(1, 9000);  // typed on the page, not saved
    fx.cp().CycleOptionsChanged = true;
    basMorvanel::MaxRPM = 7000;
    fx.cfg->HoldStepsToMaximum(7000);

    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 7000}));
    EXPECT_EQ(fx.cp().Steps().Rpm(), (std::vector<int16_t>{0, 7000, 5000, 7000}));
    EXPECT_EQ(Column(fx.cp().StepParts().List()), (std::vector<int>{7000, 5000, 7000}));
    EXPECT_TRUE(fx.cp().CycleOptionsChanged);
    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].endsWith(":\r\nRPMStepInfoSet1/Step_3_RPM=8000: used as 7000\r\n\r\n"
                                 "The options page's unsaved steps are held as well:\r\n"
                                 "RPMStepInfoSet1/Step_1_RPM=9000: used as 7000\r\n"
                                 "RPMStepInfoSet1/Step_3_RPM=8000: used as 7000"))
        << told[0].toStdString();
    // The valve-train page has no edits of its own: it shows the configuration in force, told once.
    EXPECT_FALSE(told[1].contains("unsaved")) << told[1].toStdString();
    basMorvanel::MaxRPM = 10000;
}

// Only a page's unsaved step lies above the maximum: the page's list shows it held, and only that
// page's lines are told.
TEST(StepsHold, AnUnsavedStepAloneAboveTheMaximumIsHeldOnItsPage) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    fx.SetSteps({1000, 5000, 6000}, {0, 2000, 6000, 6000});
    fx.cp().Steps().SetRpm(2, 9000);  // typed on the page, not saved
    fx.cp().CycleOptionsChanged = true;
    fx.scripted.Clear();
    basMorvanel::MaxRPM = 7000;
    fx.cfg->HoldStepsToMaximum(7000);
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 6000}));
    EXPECT_EQ(Column(fx.cp().StepParts().List()), (std::vector<int>{1000, 7000, 6000}));
    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].endsWith("RPMStepInfoSet1/Step_2_RPM=9000: used as 7000")) << told[0].toStdString();
    basMorvanel::MaxRPM = 10000;
}

// Held to 4000 and then raised: each held step takes back what was set, up to the new maximum, in
// force and on the pages, and that is told; a step edited on the page since keeps the edit.
TEST(StepsHold, ARiseGivesBackWhatWasSetUpToTheNewMaximum) {
    GraphedScreens screens;
    HoldFixture fx(&screens);
    basMorvanel::MaxRPM = 4000;
    fx.cfg->HoldStepsToMaximum(4000);
    fx.vp().Steps().SetRpm(3, 3000);  // typed on the page after the hold
    fx.vp().ValveTrainOptionsChanged = true;
    fx.scripted.Clear();
    const struct {
        int32_t maximum;
        std::vector<int16_t> cycle, valveTrain, valveTrainPage;
        int boxes;
        QStringList told;  // checked when given
    } rises[] = {
        {6000, {0, 1000, 5000, 6000}, {0, 2000, 6000, 6000}, {0, 2000, 6000, 3000}, 2,
         {"The working maximum rose to 6000 RPM: the steps of the configuration file\r\n" +
              QDir::toNativeSeparators(basMorvanel::CycleConfigurationsFile) +
              "\r\nheld below what was set are given back:\r\nRPMStepInfoSet1/Step_2_RPM=5000: used as set\r\n"
              "RPMStepInfoSet1/Step_3_RPM=8000: used as 6000",
          "The working maximum rose to 6000 RPM: the steps of the configuration file\r\n" +
              QDir::toNativeSeparators(basMorvanel::ValveTrainConfigurationsFile) +
              "\r\nheld below what was set are given back:\r\n[RPM Step Info Set 1] Step 2 RPM=7000: used as 6000\r\n"
              "[RPM Step Info Set 1] Step 3 RPM=9000: used as 6000\r\n\r\n"
              "The options page's unsaved steps held below what was set are given back as well:\r\n"
              "[RPM Step Info Set 1] Step 2 RPM=7000: used as 6000"}},
        {10000, {0, 1000, 5000, 8000}, {0, 2000, 7000, 9000}, {0, 2000, 7000, 3000}, 2, {}},
        {10000, {0, 1000, 5000, 8000}, {0, 2000, 7000, 9000}, {0, 2000, 7000, 3000}, 0, {}},  // nothing left to give
    };
    for (const auto& r : rises) {
        SCOPED_TRACE(r.maximum);
        basMorvanel::MaxRPM = r.maximum;
        fx.cfg->GiveBackSteps(r.maximum);
        EXPECT_EQ(fx.cfg->Cycle().steps.RPM, r.cycle);
        EXPECT_EQ(fx.cp().Steps().Rpm(), r.cycle);
        EXPECT_EQ(Column(fx.cp().StepParts().List()), std::vector<int>(r.cycle.begin() + 1, r.cycle.end()));
        EXPECT_EQ(screens.stepRPM, std::vector<int16_t>(r.cycle.begin() + 1, r.cycle.end()));
        EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, r.valveTrain);
        EXPECT_EQ(fx.vp().Steps().Rpm(), r.valveTrainPage);
        EXPECT_EQ(fx.scripted.MessageTexts().size(), r.boxes) << fx.scripted.MessageTexts().join('|').toStdString();
        if (!r.told.isEmpty()) EXPECT_EQ(fx.scripted.MessageTexts(), r.told);
        fx.scripted.Clear();
    }
    basMorvanel::MaxRPM = 10000;
}

// A save of the options while steps are held writes what was set, not the hold; the options in force
// stay held, and a later rise still gives them back.
TEST(StepsHold, ASaveWritesTheStepsAsSet) {
    HoldFixture fx(nullptr);
    basMorvanel::MaxRPM = 4000;
    fx.cfg->HoldStepsToMaximum(4000);
    ASSERT_EQ(fx.cp().SaveCycleOptions(), core::WriteResult::Written);
    ASSERT_EQ(fx.cfg->SaveValveTrainOptions(), core::WriteResult::Written);
    const HoldFixture::Written written = fx.FilesAsSet();
    EXPECT_EQ(written.cycle, (std::vector<int16_t>{0, 1000, 5000, 8000}));
    EXPECT_EQ(written.valveTrain, (std::vector<int16_t>{0, 2000, 7000, 9000}));
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 4000, 4000}));
    EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, (std::vector<int16_t>{0, 2000, 4000, 4000}));

    basMorvanel::MaxRPM = 10000;
    fx.cfg->GiveBackSteps(10000);
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, (std::vector<int16_t>{0, 1000, 5000, 8000}));
    EXPECT_EQ(fx.cfg->ValveTrain().stepRPM, (std::vector<int16_t>{0, 2000, 7000, 9000}));
}

// A first start makes the configuration files with their default steps: those above the working
// maximum are held and told as at any start, and the files keep the defaults.
TEST(StepsHold, AFirstStartTellsTheDefaultStepsItHolds) {
    HoldFixture fx(nullptr);
    QFile::remove(basMorvanel::CycleConfigurationsFile);
    QFile::remove(basMorvanel::ValveTrainConfigurationsFile);
    basMorvanel::MaxRPM = 5000;
    fx.scripted.Clear();
    ASSERT_TRUE(fx.cfg->ReadCycleInfo(basMorvanel::CycleConfigurationsFile));
    ASSERT_TRUE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    const QStringList told = fx.scripted.MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    for (const QString& t : told) {
        EXPECT_TRUE(t.contains("holds steps above the working maximum of 5000 RPM")) << t.toStdString();
        EXPECT_TRUE(t.contains(": used as 5000")) << t.toStdString();
    }
    for (const int16_t rpm : fx.cfg->Cycle().steps.RPM) EXPECT_LE(rpm, 5000);
    for (const int16_t rpm : fx.cfg->ValveTrain().stepRPM) EXPECT_LE(rpm, 5000);
    records::CycleConfiguration cycle;
    CycleFileContext context = fx.cfg->FileContext();
    context.maxRPM = 30000;
    ASSERT_EQ(ReadCycleInfo(basMorvanel::CycleConfigurationsFile, cycle, context), CycleRead::Read);
    EXPECT_GT(*std::max_element(cycle.steps.RPM.begin(), cycle.steps.RPM.end()), 5000);
    basMorvanel::MaxRPM = 10000;
}

// The start told the steps it holds; No to saving the options (at Exit or leaving the page) reads
// the file again and holds them again, telling nothing it told before.
TEST(StepsHold, NoToSavingTheOptionsDoesNotTellTheHeldStepsAgain) {
    HoldFixture fx(nullptr);
    QFile::remove(basMorvanel::CycleConfigurationsFile);
    QFile::remove(basMorvanel::ValveTrainConfigurationsFile);
    basMorvanel::MaxRPM = 5000;
    ASSERT_TRUE(fx.cfg->ReadCycleInfo(basMorvanel::CycleConfigurationsFile));
    ASSERT_TRUE(fx.cfg->ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile));
    fx.cfg->SetupCycleConfigurations(true);
    fx.cfg->SetupValveTrainConfigurations(true);
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        fx.scripted.Clear();
        (valveTrain ? fx.vp().ValveTrainOptionsChanged : fx.cp().CycleOptionsChanged) = true;
        fx.scripted.QueueAnswer(dialogs::vbNo);
        EXPECT_TRUE(valveTrain ? fx.cfg->CheckChangesValveTrainOptions() : fx.cfg->CheckChangesCycleOptions());
        const QStringList told = fx.scripted.MessageTexts();
        ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("Do you want to save the changes"))) << told.first().toStdString();
        for (const int16_t rpm : fx.cfg->Cycle().steps.RPM) EXPECT_LE(rpm, 5000);
        for (const int16_t rpm : fx.cfg->ValveTrain().stepRPM) EXPECT_LE(rpm, 5000);
    }
    // Held steps the file did not hold before are news: told.
    basMorvanel::MaxRPM = 4000;
    fx.scripted.Clear();
    fx.cp().CycleOptionsChanged = true;
    fx.scripted.QueueAnswer(dialogs::vbNo);
    EXPECT_TRUE(fx.cfg->CheckChangesCycleOptions());
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 2) << fx.scripted.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(fx.scripted.MessageTexts().last().contains("above the working maximum of 4000 RPM"));
    basMorvanel::MaxRPM = 10000;
}

namespace {

void Pick(QComboBox* box, const char* text)
{
    const int index = box->findText(QLatin1String(text));
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

}  // namespace

// What the operator does to held steps on the pages is what was set now: a speed typed (even the one
// held to), a step deleted, inserted or added, the defaults. A save writes that, and the held steps
// that were not touched as set, wherever they moved.
TEST(StepsHold, EditsOnThePagesAreKeptAsTypedAndHoldsMoveWithTheirSteps) {
    const struct {
        const char* what;
        std::function<void(CycleOptionsPage&)> cycle;
        std::function<void(ValveTrainOptionsPage&)> valveTrain;
        std::vector<int16_t> cycleFile, valveTrainFile;
    } cases[] = {
        {"step 2 typed as held", [](CycleOptionsPage& p) { Pages::TypeStep(p.StepParts().List(), 2, "2000"); },
         [](ValveTrainOptionsPage& p) { Pages::TypeStep(p.StepParts().List(), 2, "2000"); }, {0, 1000, 2000, 8000},
         {0, 2000, 2000, 9000}},
        {"step 2 deleted",
         [](CycleOptionsPage& p) {
             p.StepParts().List()->SetCurrentStep(2);
             p.StepParts().DeleteButton()->click();
         },
         [](ValveTrainOptionsPage& p) {
             p.StepParts().List()->SetCurrentStep(2);
             p.StepParts().DeleteButton()->click();
         },
         {0, 1000, 8000}, {0, 2000, 9000}},
        {"a copy of step 2 inserted",
         [](CycleOptionsPage& p) {
             p.StepParts().List()->SetCurrentStep(2);
             p.StepParts().InsertButton()->click();
         },
         [](ValveTrainOptionsPage& p) {
             p.StepParts().List()->SetCurrentStep(2);
             p.StepParts().InsertButton()->click();
         },
         {0, 1000, 5000, 2000, 8000}, {0, 2000, 7000, 2000, 9000}},
        {"the count cut to 2 and set back to 3",
         [](CycleOptionsPage& p) {
             Pick(p.cmbCycleNumberSteps, "2");
             Pick(p.cmbCycleNumberSteps, "3");
         },
         [](ValveTrainOptionsPage& p) {
             Pick(p.cmbVTNumberSteps, "2");
             Pick(p.cmbVTNumberSteps, "3");
         },
         {0, 1000, 5000, 2000}, {0, 2000, 7000, 2000}},
        {"the defaults", [](CycleOptionsPage& p) { p.ClearCycleOptionScreen(); },
         [](ValveTrainOptionsPage& p) { p.ClearValveTrainOptionScreen(); }, {0, 1000, 2000, 3000, 4000, 5000},
         {0, 1000, 2000, 3000, 4000, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HoldFixture fx(nullptr);
        basMorvanel::MaxRPM = 2000;
        fx.cfg->HoldStepsToMaximum(2000);
        ASSERT_EQ(fx.cp().Steps().Rpm(), (std::vector<int16_t>{0, 1000, 2000, 2000}));
        ASSERT_EQ(fx.vp().Steps().Rpm(), (std::vector<int16_t>{0, 2000, 2000, 2000}));
        fx.scripted.Clear();
        c.cycle(fx.cp());
        c.valveTrain(fx.vp());
        ASSERT_EQ(fx.cp().SaveCycleOptions(), core::WriteResult::Written);
        ASSERT_EQ(fx.cfg->SaveValveTrainOptions(), core::WriteResult::Written);
        const HoldFixture::Written written = fx.FilesAsSet();
        EXPECT_EQ(written.cycle, c.cycleFile);
        EXPECT_EQ(written.valveTrain, c.valveTrainFile);
        basMorvanel::MaxRPM = 10000;
    }
}

// Steps held, the count then cut on the pages (saved or not) and the maximum lowered again: the message
// names only the steps in use, each with the value set; a step past the count is no step.
TEST(StepsHold, AHoldTellsOnlyTheStepsInUseWithTheValuesSet) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "unsaved");
        HoldFixture fx(nullptr);
        fx.SetSteps({1000, 8350, 8350}, {0, 2000, 8350, 8350});
        basMorvanel::MaxRPM = 6000;
        fx.cfg->HoldStepsToMaximum(6000);
        Pick(fx.cp().cmbCycleNumberSteps, "2");
        Pick(fx.vp().cmbVTNumberSteps, "2");
        if (saved) {
            ASSERT_EQ(fx.cp().SaveCycleOptions(), core::WriteResult::Written);
            ASSERT_EQ(fx.cfg->SaveValveTrainOptions(), core::WriteResult::Written);
        }
        fx.scripted.Clear();
        basMorvanel::MaxRPM = 4000;
        fx.cfg->HoldStepsToMaximum(4000);
        const QStringList told = fx.scripted.MessageTexts();
        ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
        const QString cycleStep2 = "RPMStepInfoSet1/Step_2_RPM=8350: used as 4000";
        const QString valveTrainStep2 = "[RPM Step Info Set 1] Step 2 RPM=8350: used as 4000";
        if (saved) {
            EXPECT_TRUE(told[0].endsWith(":\r\n" + cycleStep2)) << told[0].toStdString();
            EXPECT_TRUE(told[1].endsWith(":\r\n" + valveTrainStep2)) << told[1].toStdString();
        } else {
            // In force the three steps stand; the page's unsaved list has the two in use.
            EXPECT_TRUE(told[0].endsWith("The options page's unsaved steps are held as well:\r\n" + cycleStep2))
                << told[0].toStdString();
            EXPECT_TRUE(told[1].endsWith("The options page's unsaved steps are held as well:\r\n" + valveTrainStep2))
                << told[1].toStdString();
        }
        for (const QString& t : told) EXPECT_FALSE(t.contains("=6000")) << t.toStdString();
        basMorvanel::MaxRPM = 10000;
    }
}

// The drive's scale at 4000 holds steps 2 and 3; Change All adds 500 on both pages: what the page shows
// and the message tells is what the save writes.
TEST(StepsHold, AChangeOfEveryStepSavesWhatItShowsAndTells) {
    HoldFixture fx(nullptr);
    fx.SetSteps({3000, 5000, 8000}, {0, 3000, 5000, 8000});
    basMorvanel::MaxRPM = 4000;
    fx.cfg->HoldStepsToMaximum(4000);
    fx.scripted.Clear();
    fx.cp().StepParts().ChangeAllBox()->setText("500");
    fx.cp().StepParts().ChangeButtons()[2]->click();  // add
    fx.vp().StepParts().ChangeAllBox()->setText("500");
    fx.vp().StepParts().ChangeButtons()[2]->click();
    EXPECT_EQ(fx.scripted.MessageTexts(),
              QStringList(2, QStringLiteral("2 of 3 steps would pass the working maximum and are set to 4000 RPM.")));
    const std::vector<int16_t> shown{0, 3500, 4000, 4000};
    EXPECT_EQ(fx.cp().Steps().Rpm(), shown);
    EXPECT_EQ(fx.vp().Steps().Rpm(), shown);
    ASSERT_EQ(fx.cp().SaveCycleOptions(), core::WriteResult::Written);
    ASSERT_EQ(fx.cfg->SaveValveTrainOptions(), core::WriteResult::Written);
    const HoldFixture::Written written = fx.FilesAsSet();
    EXPECT_EQ(written.cycle, shown);
    EXPECT_EQ(written.valveTrain, shown);
    // Nothing is held any more: a rise gives nothing back.
    fx.scripted.Clear();
    basMorvanel::MaxRPM = 10000;
    fx.cfg->GiveBackSteps(10000);
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty());
    EXPECT_EQ(fx.cfg->Cycle().steps.RPM, shown);
}
