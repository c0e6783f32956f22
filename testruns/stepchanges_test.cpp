// One step change at a time: a test starts with nothing of the test before, the tool boxes offer a
// control exactly while its action can go ahead, a step is never run inside another, and the counts
// and stored files name only the steps that ran and were stored.
#include "testruns/runs_testing.h"

#include "core/basanalogdriver.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/numled.h"
#include "records/cyclefile.h"
#include "records/valvetrainfile.h"
#include "testruns/cycletoolbox.h"
#include "testruns/valvetraintoolbox.h"
#include "testruns/vttrace.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;

namespace {

using Fixture = BasicRunsFixture<WatchedDialogs<dialogs::ScopedScriptedDialogs>>;

constexpr int kBase = 1000;

// A rig whose board gives a cam of span 5 x lift counts per revolution, raised by a tenth of the
// speed the motor turns at when the samples are taken (the last speed that reached its reference).
struct RigFixture : Fixture {
    QTemporaryDir folder;
    int motorRPM = 0;
    int liftScale = 5;
    int referencePolls = 0;  // AtReference reads false this many times after each command
    int pollsLeft = 0;
    std::function<void()> duringRamp;
    RigFixture() {
        MaxRPM = 10000;
        EnableEscapeKeyStop = false;
        ShowValveTrainExtraInfo = false;
        EnableLaserVelocityFeatures = false;
        AnalogDriversReady = true;
        drive.onStop = [this] {
            drive.stopped = true;
            motorRPM = 0;
        };
        drive.atReference = [this] {
            if (pollsLeft > 0) {
                --pollsLeft;
                if (duringRamp) duringRamp();
                return false;
            }
            motorRPM = drive.rpm.toInt();
            return true;
        };
        live.AcquireEncoderSamples = [this](int32_t count, int16_t) {
            return CamSamples(count, kBase + motorRPM / 10, liftScale);
        };
        checks.saveTest = [](bool) {
            TestFileName = QStringLiteral("STEPS.DAT");
            return true;
        };
        LastCycleDataDirectory = folder.path();
        LastValveTrainDataDirectory = folder.path();
    }
    ~RigFixture() { AnalogDriversReady = false; }
    TestRunSubsystem& MakeValveTrain() {
        shell.page = QStringLiteral("Valve Train");
        auto& runs = Make();
        SetValveTrainSteps(runs.ValveTrain());
        runs.LoadValveTrainToolbox();
        return runs;
    }
    TestRunSubsystem& MakeCycle(int16_t mode, std::initializer_list<int16_t> rpm, int cycles = 1) {
        auto& runs = Make();
        SetCycleSteps(runs.Cycle(), mode, rpm, cycles, 0.5f);
        if (mode != records::RealTime) runs.LoadCycleToolbox();
        return runs;
    }
    // The speed a stored column was collected at.
    static int SpeedOf(const records::SampleArray& data, int column) { return (data.At(column, 0) - kBase) * 10; }
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) clock.Advance(1);
    }
    void Stop() {
        shell.PressStop();
        RunStopSequence();
    }
};

// Which of the tool box's controls are enabled, as a text: "N P C S" (Next, Prev, Collect Data or
// the RPM entry, Stop), "-" for a disabled one.
QString Enabled(QWidget* next, QWidget* prev, QWidget* third, QWidget* stop) {
    QString s;
    for (QWidget* w : {next, prev, third, stop}) s += w->isEnabled() ? QStringLiteral("+") : QStringLiteral("-");
    return s;
}
QString Enabled(frmValveTrainToolbox* tb) { return Enabled(tb->btnNext, tb->btnPrev, tb->btnCollectData, tb->btnStop); }
QString Enabled(frmCycleToolbox* tb) { return Enabled(tb->btnNext, tb->btnPrev, tb->txtRPM, tb->btnStop); }

}  // namespace

// Manual test 1: 5000 typed and commanded, Next used, Stop. Manual test 2: COM RPM shows only what
// went to the drive, Prev stays off at step 1, and Enter on the emptied entry, "abc" or "0" commands
// nothing.
TEST(StepChanges, EachStartClearsTheSpeedsOfTheTestBefore) {
    RigFixture f;
    auto& runs = f.MakeCycle(records::ManualStep, {1000, 2000, 3000});
    frmCycleToolbox* tb = runs.CycleToolboxWindow();
    PressStart(f.shell);
    runs.CycleManualTest();
    tb->btnNext->click();
    f.RunSteps();
    tb->txtRPM->setText(QStringLiteral("5000"));
    tb->txtRPM_Enter();
    f.RunSteps();
    ASSERT_EQ(f.drive.commanded, (QStringList{"1000", "2000", "5000"}));
    ASSERT_TRUE(tb->EnableButton);
    f.Stop();
    ASSERT_TRUE(TestStopped());
    EXPECT_EQ(tb->txtRPM->text(), "");
    EXPECT_EQ(tb->ComRPM->Value(), 0.0);

    f.drive.commanded.clear();
    OilPumpTimeOnDelay = 0.5f;
    bool looked = false;
    f.clock.onIdle = [&](qint64) {
        if (looked) return;
        looked = true;
        tb->UpdateRPMDisplay();  // before the first command: nothing went to the drive yet
        EXPECT_EQ(tb->ComRPM->Value(), 0.0);
    };
    PressStart(f.shell);
    runs.CycleManualTest();
    f.clock.onIdle = {};
    OilPumpTimeOnDelay = 0;
    EXPECT_TRUE(looked);
    EXPECT_EQ(runs.State().ManualRPM, 0);
    EXPECT_EQ(tb->ComRPM->Value(), 1000.0);
    EXPECT_EQ(Enabled(tb), "+-++");
    // What is no speed from 1 to MaxRPM commands nothing; the entry keeps the text as typed.
    for (const char* typed : {"", "abc", "0", "-500", "20000"}) {
        tb->txtRPM->setText(QString::fromLatin1(typed));
        EXPECT_EQ(tb->txtRPM->text(), QString::fromLatin1(typed));
        tb->txtRPM_Enter();
        f.RunSteps();
        EXPECT_EQ(f.drive.commanded, QStringList{"1000"}) << typed;
        EXPECT_EQ(tb->ComRPM->Value(), 1000.0) << typed;
        tb->UpdateRPMDisplay();
        EXPECT_EQ(tb->ComRPM->Value(), 1000.0) << typed;
    }
    tb->PrevRPM();  // disabled at step 1, and a press held meanwhile re-sends step 1 only
    f.RunSteps();
    EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "1000"}));
    f.Stop();
}

// Valve train: Start, Pause during the pump's wait, Pause again, then Next, Prev and Collect Data
// pressed during the first ramp, and a stray tick of the stepping timer inside it. Step 1 is held
// with the tool box showing only Stop, runs once the pause ends, is never nested, and its baseline
// comes from its own speed; the stored file has each column from its own step.
TEST(StepChanges, PauseInThePumpWaitHoldsTheFirstValveTrainStepAndNothingNests) {
    RigFixture f;
    auto& runs = f.MakeValveTrain();
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    OilPumpTimeOnDelay = 1;
    const qint64 start = f.clock.NowMs();
    bool paused = false;
    f.clock.onIdle = [&](qint64 now) {
        if (paused || now - start < 500) return;
        paused = true;
        runs.PauseDrive();
        EXPECT_EQ(Enabled(tb), "---+");
    };
    PressStart(f.shell);
    runs.ValveTrainTest();
    f.clock.onIdle = {};
    ASSERT_TRUE(paused);
    EXPECT_TRUE(f.drive.commanded.isEmpty());
    EXPECT_EQ(Enabled(tb), "---+");  // step 1 is held: no step and no collection
    tb->NextRPM();
    tb->CollectData();
    EXPECT_FALSE(runs.CollectDataAgain());
    EXPECT_EQ(runs.State().ValveTrainStepIndex, 1);
    EXPECT_EQ(runs.State().ValveTrainData.At(0, 360), 0);
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));

    runs.PauseDrive();
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(Enabled(tb), "---+");
    f.pollsLeft = 5;
    int inRamp = 0;
    f.duringRamp = [&] {
        if (++inRamp != 2) return;
        EXPECT_EQ(Enabled(tb), "---+");
        tb->NextRPM();
        tb->PrevRPM();
        tb->CollectData();
        EXPECT_FALSE(runs.CollectDataAgain());
        f.shell.StartTimer(core::ShellTimer::ChangeRPM);
        f.shell.Tick(core::ShellTimer::ChangeRPM);
        EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
        EXPECT_EQ(runs.State().ValveTrainStepIndex, 1);
    };
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    f.duringRamp = {};
    EXPECT_EQ(inRamp, 5);
    EXPECT_EQ(runs.ValveTrain().info.NumberStepsComplete, 1);
    EXPECT_EQ(RigFixture::SpeedOf(runs.State().ValveTrainData, 0), 1000);
    EXPECT_EQ(runs.State().ValveTrainData.At(1, 360), 0);
    // The tick that came inside the step is taken once it has ended: step 1 again, not a nested one.
    f.RunSteps();
    EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "1000"}));
    EXPECT_EQ(Enabled(tb), "+-++");

    tb->btnNext->click();
    f.RunSteps();
    EXPECT_EQ(runs.ValveTrain().info.NumberStepsComplete, 2);
    f.Stop();
    records::ValveTrainFile file;
    QString error;
    ASSERT_TRUE(records::ReadValveTrainFile(QDir(f.folder.path()).filePath("STEPS.DAT"), file, &error))
        << error.toStdString();
    ASSERT_EQ(file.info.NumberStepsComplete, 1);  // the last stored column
    for (int column = 0; column <= 1; ++column) EXPECT_EQ(RigFixture::SpeedOf(file.data, column), 1000 * (column + 1));
    OilPumpTimeOnDelay = 0;
}

// The tool boxes through a test: Stop from the start, the steps only once the step in hand has
// reached its speed, none while a step is asked, held or paused, Prev once a step above 1 ran. The
// read-outs show the commanded speed and the drive's from the first speed command on.
TEST(StepChanges, ToolBoxControlsAreEnabledExactlyWhileTheirActionCanGoAhead) {
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "manual");
        RigFixture f;
        auto& runs = valveTrain ? f.MakeValveTrain() : f.MakeCycle(records::ManualStep, {8200, 2000, 3000});
        if (valveTrain) runs.ValveTrain().stepRPM = {0, 8200, 2000, 3000};
        frmValveTrainToolbox* vt = runs.ValveTrainToolboxWindow();
        frmCycleToolbox* cy = runs.CycleToolboxWindow();
        const auto state = [&] { return valveTrain ? Enabled(vt) : Enabled(cy); };
        QToolButton* next = valveTrain ? vt->btnNext : cy->btnNext;
        f.pollsLeft = 3;
        QStringList inRamp;
        f.duringRamp = [&] {
            inRamp << state();
            if (!cy) return;
            EXPECT_EQ(cy->ComRPM->Value(), 8200.0);
            EXPECT_TRUE(cy->tmrRPM->isActive());
            f.driveOperation.motor = drive::MotorReading{common::TickCount(), 1817, true};
            f.driveOperation.AnnounceMotor();
            EXPECT_EQ(cy->ActRPM->Value(), 1817.0);
        };
        PressStart(f.shell);
        if (valveTrain) runs.ValveTrainTest();
        else runs.CycleManualTest();
        EXPECT_EQ(inRamp, (QStringList{"---+", "---+", "---+"}));  // the first ramp
        EXPECT_EQ(state(), "+-++");
        next->click();
        EXPECT_EQ(state(), "---+");  // asked
        runs.PauseDrive();
        EXPECT_EQ(state(), "---+");  // held
        runs.PauseDrive();
        EXPECT_EQ(state(), "---+");  // asked again
        f.RunSteps();
        EXPECT_EQ(state(), "++++");
        runs.PauseDrive();
        EXPECT_EQ(state(), "---+");  // paused
        runs.PauseDrive();
        EXPECT_EQ(state(), "++++");
        f.Stop();
        EXPECT_EQ(state(), "----");
        // The next test starts with Prev off again.
        PressStart(f.shell);
        if (valveTrain) runs.ValveTrainTest();
        else runs.CycleManualTest();
        EXPECT_EQ(state(), "+-++");
        if (valveTrain) {
            vt->btnCollectData->click();
            EXPECT_EQ(state(), "+-++");
        }
        f.Stop();
    }
}

// A drive busy when the start asks step 1: the step is retried until it runs, and until then the
// tool box offers no step and no collection.
TEST(StepChanges, FirstStepOfABusyDriveIsRetriedBeforeTheToolBoxOffersSteps) {
    RigFixture f;
    auto& runs = f.MakeValveTrain();
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    f.drive.ready = false;
    PressStart(f.shell);
    runs.ValveTrainTest();
    EXPECT_TRUE(f.drive.commanded.isEmpty());
    EXPECT_EQ(Enabled(tb), "---+");
    tb->CollectData();
    EXPECT_EQ(runs.State().ValveTrainData.At(0, 360), 0);
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    f.drive.ready = true;
    f.RunSteps();
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
    EXPECT_EQ(RigFixture::SpeedOf(runs.State().ValveTrainData, 0), 1000);
    EXPECT_EQ(Enabled(tb), "+-++");
    f.Stop();
}

// A stop that comes while the baseline's range-check question is up: the collection is not drawn
// and its step does not count; the tool box then offers nothing.
TEST(StepChanges, StopDuringTheRangeCheckQuestionKeepsNothingOfThatStep) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "Collect Data at step 1" : "step 1");
        RigFixture f;
        f.liftScale = 1;  // a span of 360 counts: the question is asked
        auto& runs = f.MakeValveTrain();
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        int questions = 0;
        bool stopInQuestion = !again;
        f.dialogs.onMessage = [&](const QString& text) {
            if (!text.startsWith(QLatin1String("The Data Failed Range Checking!"))) return;
            ++questions;
            if (stopInQuestion) f.shell.PressStop();
        };
        f.dialogs.QueueAnswer(dialogs::vbNo);
        f.dialogs.QueueAnswer(dialogs::vbNo);
        float drawn = runs.Trace()->BaselineMinCount();
        PressStart(f.shell);
        runs.ValveTrainTest();
        if (again) {
            ASSERT_EQ(runs.ValveTrain().info.NumberStepsComplete, 1);
            ASSERT_NE(runs.Trace()->BaselineMinCount(), drawn);
            drawn = runs.Trace()->BaselineMinCount();
            stopInQuestion = true;
            f.motorRPM = 1500;  // a collection that, if it were drawn, would move the baseline
            tb->btnCollectData->click();
        }
        EXPECT_EQ(questions, again ? 2 : 1);
        EXPECT_EQ(runs.ValveTrain().info.NumberStepsComplete, again ? 1 : 0);
        EXPECT_EQ(runs.Trace()->BaselineMinCount(), drawn);
        EXPECT_EQ(Enabled(tb), "----");
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(Enabled(tb), "----");
    }
}

// Real time, 3 steps x 2 cycles, stopped 0.2 s into a step: the counts and the stored file name only
// the steps whose dwell ran out; the step cut short stays 0.
TEST(StepChanges, RealTimeStopInsideAStepCountsOnlyTheStepsThatRan) {
    struct Case {
        int cycle, step;  // where the stop comes (0: none)
        int cycles, steps;
    };
    for (const Case c : {Case{1, 3, 0, 2}, Case{2, 1, 1, 3}, Case{2, 2, 1, 1}, Case{2, 3, 1, 2}, Case{0, 0, 2, 3}}) {
        SCOPED_TRACE(::testing::Message() << "cycle " << c.cycle << " step " << c.step);
        RigFixture f;
        f.screens.stripChart = true;
        auto& runs = f.MakeCycle(records::RealTime, {1000, 2000, 3000}, 2);
        SavedRegistryInfo.LapTimeBetweenRPMs = 1;
        LapTimeBetweenRPMs = 1;
        qint64 stepFrom = -1;
        f.clock.onIdle = [&](qint64 now) {
            if (Form.CurrentCycle != c.cycle || Form.CurrentStep != c.step || !TestRunning()) return;
            if (stepFrom < 0) stepFrom = now;
            if (now - stepFrom >= 200) f.shell.PressStop();
        };
        PressStart(f.shell);
        runs.CycleRealTimeTest();
        f.clock.onIdle = {};
        f.RunStopSequence();
        records::CycleFile file;
        QString error;
        ASSERT_TRUE(records::ReadCycleFile(QDir(f.folder.path()).filePath("STEPS.DAT"), file, &error))
            << error.toStdString();
        EXPECT_EQ(file.info.NumberCyclesComplete, c.cycles);
        EXPECT_EQ(file.info.NumberStepsComplete, c.steps);
        for (int cycle = 1; cycle <= 2; ++cycle)
            for (int step = 1; step <= 3; ++step) {
                const bool ran = c.cycle == 0 || cycle < c.cycle || (cycle == c.cycle && step < c.step);
                EXPECT_EQ(file.data.At(15, step, cycle), ran ? 1000.0f * step : 0.0f) << cycle << " " << step;
                EXPECT_EQ(file.data.At(9, step, cycle), ran ? static_cast<float>(step) : 0.0f) << cycle << " " << step;
            }
        SavedRegistryInfo.LapTimeBetweenRPMs = 0;
        LapTimeBetweenRPMs = 0;
    }
}

// The learned cycle time of a real-time run: a drive busy for 3 s in cycle 1 is cycle time; a simple
// pause of 3 s, in cycle 1 or before the first step reached its speed, is not, in that cycle or the next.
TEST(StepChanges, RealTimeCycleTimeKeepsBusyTimeAndLeavesOutPausedTime) {
    enum class Hold { None, Busy, Paused, PausedBeforeFirstStep };
    float times[4][2] = {};
    for (const Hold hold : {Hold::None, Hold::Busy, Hold::Paused, Hold::PausedBeforeFirstStep}) {
        SCOPED_TRACE(static_cast<int>(hold));
        RigFixture f;
        auto& runs = f.MakeCycle(records::RealTime, {1000, 2000}, 2);
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
        LapTimeBetweenRPMs = 0.5f;
        OilPumpTimeOnDelay = hold == Hold::PausedBeforeFirstStep ? 1 : 0;
        const qint64 start = f.clock.NowMs();
        qint64 heldAt = -1;
        qint64 firstStepAt = -1;
        f.clock.onIdle = [&](qint64 now) {
            // The hold comes in the dwell of step 1 and holds step 2 of cycle 1.
            if (firstStepAt < 0 && Form.CurrentCycle == 1 && Form.CurrentStep == 1) firstStepAt = now;
            const bool due = hold == Hold::PausedBeforeFirstStep ? now - start >= 500
                                                                 : firstStepAt >= 0 && now - firstStepAt >= 300;
            if (heldAt < 0 && due && hold != Hold::None) {
                heldAt = now;
                if (hold == Hold::Busy) f.drive.ready = false;
                else runs.PauseDrive();
            } else if (heldAt >= 0 && now - heldAt >= 3000 && (Phase() == ports::RunPhase::Paused || !f.drive.ready)) {
                if (hold == Hold::Busy) f.drive.ready = true;
                else runs.PauseDrive();
            }
        };
        PressStart(f.shell);
        runs.CycleRealTimeTest();
        f.clock.onIdle = {};
        ASSERT_EQ(f.drive.commanded.size(), 4);
        times[static_cast<int>(hold)][0] = runs.State().StepTimes[1];
        times[static_cast<int>(hold)][1] = runs.State().StepTimes[2];
        f.RunStopSequence();
        OilPumpTimeOnDelay = 0;
    }
    EXPECT_NEAR(times[0][0], 1.0f, 0.1f);
    EXPECT_NEAR(times[1][0], times[0][0] + 2.8f, 0.1f);  // held from 0.2 s before the dwell ended
    for (const int paused : {2, 3}) {
        EXPECT_NEAR(times[paused][0], times[0][0], 0.1f) << paused;
        EXPECT_NEAR(times[paused][1], times[0][1], 0.1f) << paused;
    }
}

// Automatic: a stop in the dwell of step 2 leaves that step unread, unstored and uncounted, and the
// stepping timer off when the step returns (no tick after the stop), before any stop pass.
TEST(StepChanges, AutomaticStopInADwellLeavesTheSteppingOff) {
    RigFixture f;
    f.screens.stripChart = true;
    auto& runs = f.MakeCycle(records::AutomaticStep, {1000, 2000, 3000});
    PressStart(f.shell);
    runs.CycleAutoTest();
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    ASSERT_EQ(runs.Cycle().info.NumberStepsComplete, 1);
    f.clock.onIdle = [&](qint64) {
        if (TestRunning()) f.shell.PressStop();
    };
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    f.clock.onIdle = {};
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000"}));
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 1);
    EXPECT_EQ(runs.State().CycleTestData.At(15, 2, 1), 0.0f);
    f.RunStopSequence();
    EXPECT_TRUE(TestStopped());
}

// A finished test whose file cannot be written: the save-test dialog comes back until the file is
// written in a folder that takes it, or the operator confirms that the data goes.
TEST(StepChanges, AFinishedTestWhoseFileCannotBeWrittenIsOfferedAgain) {
    for (const bool valveTrain : {true, false}) {
        for (const bool discard : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (valveTrain ? "valve train" : "real time") << (discard ? " discarded" : " kept"));
            RigFixture f;
            const QString good = f.folder.path(), bad = f.folder.filePath(QStringLiteral("gone"));
            int shown = 0;
            // OK into a folder that is not there, Cancel, then OK into one that is.
            f.checks.saveTest = [&](bool cycleTest) {
                EXPECT_EQ(cycleTest, !valveTrain);
                ++shown;
                (valveTrain ? LastValveTrainDataDirectory : LastCycleDataDirectory) = shown == 1 ? bad : good;
                TestFileName = QStringLiteral("STEPS.DAT");
                return shown != 2;
            };
            f.dialogs.QueueAnswer(dialogs::vbOK);                         // the failure
            f.dialogs.QueueAnswer(discard ? dialogs::vbYes : dialogs::vbNo);  // discard the data?
            if (valveTrain) {
                auto& runs = f.MakeValveTrain();
                PressStart(f.shell);
                runs.ValveTrainTest();
                f.RunSteps();
                runs.ValveTrainToolboxWindow()->btnNext->click();
                f.RunSteps();
                runs.ValveTrainToolboxWindow()->btnNext->click();
                f.RunSteps();
                ASSERT_EQ(runs.ValveTrain().info.NumberStepsComplete, 3);
                f.Stop();
            } else {
                f.screens.stripChart = true;
                auto& runs = f.MakeCycle(records::RealTime, {1000, 2000, 3000}, 1);
                PressStart(f.shell);
                runs.CycleRealTimeTest();
                f.RunStopSequence();
            }
            const auto boxes = f.dialogs.MessageBoxes();
            ASSERT_GE(boxes.size(), 2);
            EXPECT_EQ(boxes[0].icon, QStringLiteral("critical"));
            EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The test was not saved!"))) << boxes[0].text.toStdString();
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Choose another folder or name to keep its data.")));
            EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("Do you want to discard its data?")));
            EXPECT_EQ(boxes[1].style & 0xF00, dialogs::vbDefaultButton2);
            const QString path = QDir(good).filePath(QStringLiteral("STEPS.DAT"));
            EXPECT_EQ(shown, discard ? 2 : 3);
            EXPECT_EQ(QFileInfo::exists(path), !discard);
            EXPECT_FALSE(QFileInfo::exists(bad));
            if (!discard && valveTrain) {
                records::ValveTrainFile file;
                QString error;
                ASSERT_TRUE(records::ReadValveTrainFile(path, file, &error)) << error.toStdString();
                EXPECT_EQ(file.info.NumberStepsComplete, 2) << "every step, also after a failed write";
                for (int column = 0; column <= 2; ++column)
                    EXPECT_EQ(RigFixture::SpeedOf(file.data, column), 1000 * (column + 1));
            }
            if (!discard && !valveTrain) {
                records::CycleFile file;
                QString error;
                ASSERT_TRUE(records::ReadCycleFile(path, file, &error)) << error.toStdString();
                EXPECT_EQ(file.data.At(15, 3, 1), 3000.0f);
            }
            EXPECT_TRUE(TestStopped());
            EXPECT_FALSE(f.shell.testLock);
        }
    }
}
