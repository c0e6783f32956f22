// What a run shows is what it does: the simple pause holds the steps of every mode until it ends, a
// Stop after Continue ends the paused test, a typed speed stays in its own test, paused time is not
// learned as cycle time, and a valve-train collection cut short is never kept.
#include "testruns/runs_testing.h"

#include "common/scopedvalue_testing.h"
#include "core/basmorvanel_helpers.h"
#include "platform/dialogs/scripteddialogs.h"
#include "core/basanalogdriver.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/valvetraintoolbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

namespace {

void Steps(records::CycleConfiguration& c, int16_t mode, std::initializer_list<int16_t> rpm, int cycles = 1) {
    SetCycleSteps(c, mode, rpm, cycles);
}

struct HoldFixture : RunsFixture {
    QTemporaryDir folder;
    HoldFixture() {
        MaxRPM = 10000;
        EnableEscapeKeyStop = false;
        drive.onStop = [this] { drive.stopped = true; };
        checks.saveTest = [](bool) {
            TestFileName = QStringLiteral("HOLD.CYC");
            return true;
        };
        LastCycleDataDirectory = folder.path();
    }
    // Ticks of the stepping timer, each a little later, until it stays off.
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) clock.Advance(1);
    }
    // Stop on the bar or Esc, as the window takes them.
    void OperatorStop() {
        if (TestRunning()) shell.PressStop();
        else if (TestPaused()) runs->StopPausedTest();
    }
};

// A valve-train test of 1000, 2000 and 3000 RPM started on its page and taken to its second step.
frmValveTrainToolbox* SecondValveTrainStep(HoldFixture& f, TestRunSubsystem& runs) {
    runs.ValveTrain().info.NumberOfSteps = 3;
    runs.ValveTrain().info.ConfigType = records::NormalTest;
    runs.ValveTrain().stepRPM = {0, 1000, 2000, 3000};
    f.shell.page = QStringLiteral("Valve Train");
    runs.LoadValveTrainToolbox();
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    PressStart(f.shell);
    runs.ValveTrainTest();
    tb->btnNext->click();
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    return tb;
}

}  // namespace

// Automatic steps 1000/2000/3000/4000 with 1 s dwells: Pause in the dwell of step 1, or between two
// steps with the stepping timer armed, holds every later step (6 s without a speed command); the
// second Pause lets the test go on from the step after the last one run, each step once. Pause and
// its release within one dwell change nothing.
TEST(RunHolds, AutomaticPauseHoldsTheNextStepUntilTheSecondPause) {
    enum class When { InDwell, BetweenSteps, OnAndOffInDwell };
    for (const When when : {When::InDwell, When::BetweenSteps, When::OnAndOffInDwell}) {
        SCOPED_TRACE(static_cast<int>(when));
        HoldFixture f;
        auto& runs = f.Make();
        Steps(runs.Cycle(), records::AutomaticStep, {1000, 2000, 3000, 4000});
        f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
        PressStart(f.shell);
        runs.CycleAutoTest();
        const qint64 start = f.clock.NowMs();
        bool paused = false;
        f.clock.onIdle = [&](qint64 now) {
            if (when == When::BetweenSteps || paused || now - start < 300) return;
            paused = true;
            runs.PauseDrive();
            if (when == When::OnAndOffInDwell) runs.PauseDrive();
        };
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));  // step 1 with its dwell
        f.clock.onIdle = {};
        if (when == When::BetweenSteps) {
            ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
            runs.PauseDrive();
        }
        EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
        if (when == When::OnAndOffInDwell) {
            EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        } else {
            EXPECT_TRUE(f.shell.caption.endsWith(" - Paused"));
            EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
            // A tick that was already due when the pause came takes no step either.
            f.shell.StartTimer(core::ShellTimer::ChangeRPM);
            f.shell.Tick(core::ShellTimer::ChangeRPM);
            f.clock.Advance(6000);
            f.RunSteps();
            EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
            runs.PauseDrive();
            EXPECT_FALSE(f.shell.caption.endsWith(" - Paused"));
        }
        f.RunSteps();
        EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000", "3000", "4000", "4000"}));
        EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 4);
    }
}

// While paused the tool boxes' Next, Prev and typed RPM ask nothing, and the end of the pause sends
// nothing that was not asked: the valve-train page and the manual mode alike.
TEST(RunHolds, PausedToolBoxesAskNoStepAndTheReleaseSendsNothing) {
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "manual");
        HoldFixture f;
        auto& runs = f.Make();
        Steps(runs.Cycle(), records::ManualStep, {1000, 2000, 3000});
        runs.ValveTrain().info.NumberOfSteps = 3;
        runs.ValveTrain().info.ConfigType = records::NormalTest;
        runs.ValveTrain().stepRPM = {0, 5000, 6000, 7000};
        f.shell.page = valveTrain ? QStringLiteral("Valve Train") : QStringLiteral("Cycle");
        QToolButton* next = nullptr;
        QToolButton* prev = nullptr;
        const auto step = [&] { return valveTrain ? runs.State().ValveTrainStepIndex : runs.State().CycleStepIndex; };
        PressStart(f.shell);
        if (valveTrain) {
            runs.LoadValveTrainToolbox();
            runs.ValveTrainTest();
            next = runs.ValveTrainToolboxWindow()->btnNext;
            prev = runs.ValveTrainToolboxWindow()->btnPrev;
        } else {
            runs.LoadCycleToolbox();
            runs.CycleManualTest();
            next = runs.CycleToolboxWindow()->btnNext;
            prev = runs.CycleToolboxWindow()->btnPrev;
        }
        next->click();
        f.shell.Tick(core::ShellTimer::ChangeRPM);
        const QStringList before = f.drive.commanded;
        ASSERT_EQ(before.size(), 2);
        ASSERT_EQ(step(), 2);
        runs.PauseDrive();
        // The step controls show unavailable, and their handlers ask nothing (a click held meanwhile).
        for (QToolButton* b : {next, prev}) EXPECT_FALSE(b->isEnabled());
        if (valveTrain) {
            frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
            EXPECT_FALSE(tb->btnCollectData->isEnabled());
            EXPECT_TRUE(tb->btnStop->isEnabled());
            tb->NextRPM();
            tb->PrevRPM();
            tb->CollectData();
        } else {
            frmCycleToolbox* tb = runs.CycleToolboxWindow();
            EXPECT_FALSE(tb->txtRPM->isEnabled());
            EXPECT_TRUE(tb->btnStop->isEnabled());
            tb->NextRPM();
            tb->PrevRPM();
            tb->txtRPM->setText(QStringLiteral("2500"));
            tb->txtRPM_Enter();
            EXPECT_FALSE(basMorvanel::Run().speedTyped);
        }
        EXPECT_EQ(step(), 2);
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        runs.PauseDrive();
        EXPECT_TRUE(next->isEnabled());
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        f.RunSteps();
        EXPECT_EQ(f.drive.commanded, before);
        // A step asked before the pause whose tick had not come goes when the pause ends.
        next->click();
        runs.PauseDrive();
        f.RunSteps();
        EXPECT_EQ(f.drive.commanded, before);
        runs.PauseDrive();
        f.RunSteps();
        EXPECT_EQ(f.drive.commanded.mid(before.size()), QStringList{valveTrain ? "7000" : "3000"});
        f.shell.PressStop();
        f.RunStopSequence();
    }
}

// A speed typed in that the drive does not answer is told; one it answers is not.
TEST(RunHolds, ATypedSpeedTheDriveDoesNotAnswerIsTold) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        HoldFixture f;
        auto& runs = f.Make();
        Steps(runs.Cycle(), records::ManualStep, {1000, 2000});
        runs.LoadCycleToolbox();
        frmCycleToolbox* tb = runs.CycleToolboxWindow();
        PressStart(f.shell);
        runs.CycleManualTest();
        f.dialogs.Clear();
        f.drive.silent = silent;
        tb->txtRPM->setText(QStringLiteral("4000"));
        tb->txtRPM_Enter();
        f.shell.Tick(core::ShellTimer::ChangeRPM);
        ASSERT_EQ(f.drive.commanded.last(), "4000");
        const QStringList told = f.dialogs.MessageTexts();
        EXPECT_EQ(told.contains("The drive did not answer the speed of 4000 RPM typed in: it may not have taken it."), silent)
            << told.join('|').toStdString();
        // In a box nothing waits on: the run goes on under it.
        EXPECT_EQ(f.dialogs.OpenNotices().contains("The drive did not answer the speed of 4000 RPM typed in: it may not have "
                                                   "taken it."),
                  silent)
            << f.dialogs.OpenNotices().join('|').toStdString();
        f.drive.silent = false;
        f.OperatorStop();
        f.RunStopSequence();
    }
}

namespace {
// Message boxes answered at once, but for one: while it is up, what the test scripts happens under it.
struct HeldBoxDialogs : dialogs::ScopedScriptedDialogs {
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        const int answer = ScopedScriptedDialogs::MsgBox(prompt, style, title);
        if (prompt == held && underTheBox) underTheBox();
        return answer;
    }
    QString held;
    std::function<void()> underTheBox;
};
}  // namespace

// A typed speed the line swallowed goes out again as soon as the drive answers, while another box is
// open over the wait for its speed: the motor's beat sends it, not the wait once the box is answered.
TEST(RunHolds, ASwallowedTypedSpeedGoesAgainOnceTheDriveAnswersWhateverBoxIsOpen) {
    BasicRunsFixture<HeldBoxDialogs> f;
    MaxRPM = 10000;
    f.drive.onStop = [&f] { f.drive.stopped = true; };
    auto& runs = f.Make();
    Steps(runs.Cycle(), records::ManualStep, {1000, 2000});
    runs.LoadCycleToolbox();
    frmCycleToolbox* tb = runs.CycleToolboxWindow();
    ASSERT_NE(tb, nullptr);
    PressStart(f.shell);
    runs.CycleManualTest();
    f.drive.silent = true;
    f.dialogs.held = QStringLiteral("Another window's question?");
    int sentUnderTheBox = -1;
    f.dialogs.underTheBox = [&] {
        // The drive answers again (a poll of the motor's beat), and the beat comes, all under the box.
        f.drive.silent = false;
        f.clock.Advance(300);
        f.drive.PollStatus();
        f.driveOperation.beat();
        sentUnderTheBox = static_cast<int>(f.drive.commanded.count(QStringLiteral("4000")));
    };
    // The exchange of a speed lets the beat's timer run, as the drive control's does.
    f.drive.onSpeed = [&] { f.driveOperation.beat(); };
    bool asked = false;
    f.clock.onIdle = [&](qint64) {
        if (asked || f.drive.commanded.count(QStringLiteral("4000")) != 1) return;
        asked = true;
        dialogs::MsgBox(f.dialogs.held, dialogs::vbYesNo + dialogs::vbQuestion);
    };
    tb->txtRPM->setText(QStringLiteral("4000"));
    tb->txtRPM_Enter();
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    f.clock.onIdle = {};
    ASSERT_TRUE(asked);
    EXPECT_EQ(sentUnderTheBox, 2) << "the speed waited for the box";
    EXPECT_EQ(f.drive.commanded.count(QStringLiteral("4000")), 2);
    EXPECT_TRUE(TestRunning());
    f.shell.PressStop();
    f.RunStopSequence();
}

// A speed typed in a manual test is not the speed of the next test: every step of a following
// automatic test is commanded, shown and stored at its own RPM.
TEST(RunHolds, TypedSpeedStaysInItsOwnTest) {
    HoldFixture f;
    f.screens.stripChart = true;
    auto& runs = f.Make();
    Steps(runs.Cycle(), records::ManualStep, {1000, 2000});
    runs.LoadCycleToolbox();
    frmCycleToolbox* tb = runs.CycleToolboxWindow();
    PressStart(f.shell);
    runs.CycleManualTest();
    tb->txtRPM->setText(QStringLiteral("5000"));
    tb->txtRPM_Enter();
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    ASSERT_EQ(f.drive.commanded.last(), "5000");
    f.OperatorStop();
    f.RunStopSequence();
    ASSERT_TRUE(TestStopped());

    Steps(runs.Cycle(), records::AutomaticStep, {8200, 8300, 6000, 8350});
    runs.Cycle().info.DelayBeforeRead = 0.2f;
    f.drive.commanded.clear();
    PressStart(f.shell);
    runs.CycleAutoTest();
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(tb->ComRPM->Value(), 8200.0);
    f.RunSteps();
    EXPECT_EQ(f.drive.commanded, (QStringList{"8200", "8300", "6000", "8350", "8350"}));
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ(runs.State().CycleTestData.At(15, step, 1), static_cast<float>(runs.Cycle().steps.RPM[step]));
    f.RunStopSequence();
}

// The real-time pause dialog: a Stop or Esc after Continue, before the run has taken up again, ends
// the test as Abort Test does; the motor is never started again.
TEST(RunHolds, StopAfterContinueEndsThePausedTest) {
    HoldFixture f;
    f.screens.stripChart = true;
    auto& runs = f.Make();
    Steps(runs.Cycle(), records::RealTime, {1000, 2000, 3000}, 3);
    runs.Cycle().info.CycleStopStyle = records::StopByCycles;
    runs.Cycle().info.StopCycle = 1;
    EnableExtraPauseCycleTest = true;
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
    PressStart(f.shell);
    runs.CycleRealTimeTest();
    ASSERT_TRUE(TestPaused());
    f.RunStopSequence();
    ASSERT_TRUE(runs.PauseWindow()->btnContinue->isEnabled());
    const QStringList before = f.drive.commanded;
    runs.PauseWindow()->btnContinue->click();
    EXPECT_TRUE(runs.ShowsPaused());  // held until the run takes up again
    f.OperatorStop();
    f.shell.Tick(core::ShellTimer::PausedTest);
    f.RunStopSequence();
    EXPECT_EQ(f.drive.commanded, before);
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(TestPaused());
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_FALSE(f.shell.editLock);
    EXPECT_TRUE(QFile::exists(QDir(f.folder.path()).filePath(QStringLiteral("HOLD.CYC"))));
}

// 4 steps by 3 cycles with a dwell of 0.9 s: a simple pause of 10 s in the middle of cycle 1 leaves
// the learned dwell where the same test without the pause leaves it.
TEST(RunHolds, PausedTimeIsNotLearnedAsCycleTime) {
    float learned[2] = {};
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "paused" : "not paused");
        HoldFixture f;
        auto& runs = f.Make();
        Steps(runs.Cycle(), records::RealTime, {1000, 2000, 3000, 4000}, 3);
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.9f;
        LapTimeBetweenRPMs = 0.9f;
        qint64 pausedAt = -1;
        f.clock.onIdle = [&](qint64 now) {
            if (!pause || Form.CurrentCycle != 1) return;
            if (pausedAt < 0 && Form.CurrentStep == 3) {
                pausedAt = now;
                runs.PauseDrive();
            } else if (pausedAt >= 0 && Phase() == ports::RunPhase::Paused && now - pausedAt >= 10000) {
                runs.PauseDrive();
            }
        };
        PressStart(f.shell);
        runs.CycleRealTimeTest();
        f.clock.onIdle = {};
        EXPECT_EQ(f.drive.commanded.size(), 12);
        EXPECT_EQ(pausedAt >= 0, pause);
        learned[pause ? 1 : 0] = SavedRegistryInfo.LapTimeBetweenRPMs;
        f.RunStopSequence();
    }
    EXPECT_GT(learned[0], 0.5f);
    EXPECT_NEAR(learned[1], learned[0], 0.02f);
}

// Without a drive the stop passes that come while a step's collection is on the stack (the board's
// time-out, the window's double-click) leave the test in hand: the bar stays locked and nothing is
// saved under the collection; the test ends once the run has returned.
TEST(RunHolds, NoDriveStopPassesInsideTheCollectionEndTheTestOnlyAfterIt) {
    HoldFixture f;
    f.shell.page = QStringLiteral("Valve Train");
    AnalogDriversReady = true;
    ValveTrainOnlyNoDrive = true;
    int questions = 0;
    f.checks.saveTest = [&](bool) {
        ++questions;
        return false;
    };
    bool stopInside = false;
    bool endedInside = false;
    f.live.AcquireEncoderSamples = [&](int32_t count, int16_t) {
        if (stopInside) {
            f.shell.PressStop();
            f.RunStopSequence(20);
            endedInside = TestStopped() || !f.shell.testLock || questions > 0;
        }
        return std::vector<int16_t>(static_cast<size_t>(count), static_cast<int16_t>(1000 << 4));
    };
    auto& runs = f.Make();
    auto& info = runs.ValveTrain().info;
    info.EncoderResolution = 720;
    info.NumberOfSamplesToCollect = 3600;
    info.NumberCyclesToAverage = 5;
    frmValveTrainToolbox* tb = SecondValveTrainStep(f, runs);
    ASSERT_EQ(info.NumberStepsComplete, 2);
    stopInside = true;
    tb->btnCollectData->click();
    EXPECT_FALSE(endedInside);
    EXPECT_FALSE(TestStopped());
    EXPECT_TRUE(f.shell.testLock);
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    f.RunStopSequence();
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_FALSE(f.drive.StopHoldsLine());  // the end let the line go
    EXPECT_EQ(questions, 1);  // two steps done: asked once, after the run
    AnalogDriversReady = false;
    ValveTrainOnlyNoDrive = false;
}

// A valve-train collection whose acquisition times out (the board's stop, then its message, during
// which the stop sequence's passes run with a drive) is not averaged, kept or drawn, the stop ends
// only after the collection has returned, and the tool box then offers no step. Without a drive the
// board's stop request is not the runs' stop: the short acquisition alone must not be kept.
TEST(RunHolds, TimedOutValveTrainCollectionIsNeverKept) {
    for (const bool noDrive : {false, true})
    for (const bool collectAgain : {false, true}) {
        SCOPED_TRACE(collectAgain ? "Collect Data" : "Next");
        SCOPED_TRACE(noDrive ? "without a drive" : "with a drive");
        HoldFixture f;
        f.shell.page = QStringLiteral("Valve Train");
        AnalogDriversReady = true;
        ValveTrainOnlyNoDrive = noDrive;
        bool timeOut = false;
        int passesInside = 0;
        f.live.AcquireEncoderSamples = [&](int32_t count, int16_t) {
            const int32_t got = timeOut ? count / 3 : count;
            std::vector<int16_t> raw(static_cast<size_t>(got));
            for (int32_t i = 0; i < got; ++i) {
                const int deg = i % 720;
                raw[static_cast<size_t>(i)] = static_cast<int16_t>((1000 + (deg < 360 ? deg : 720 - deg) * 5) << 4);
            }
            if (timeOut) {
                f.shell.AlarmStop();
                if (!noDrive) passesInside = f.RunStopSequence(200);
            }
            return raw;
        };
        auto& runs = f.Make();
        auto& info = runs.ValveTrain().info;
        info.EncoderResolution = 720;
        info.NumberOfSamplesToCollect = 3600;
        info.NumberCyclesToAverage = 5;
        info.Type = 1;
        frmValveTrainToolbox* tb = SecondValveTrainStep(f, runs);
        ASSERT_EQ(info.NumberStepsComplete, 2);
        const records::SampleArray kept = runs.State().ValveTrainData;
        timeOut = true;
        if (collectAgain) {
            tb->btnCollectData->click();
        } else {
            tb->btnNext->click();
            f.shell.Tick(core::ShellTimer::ChangeRPM);
        }
        EXPECT_EQ(passesInside > 0, !noDrive);
        EXPECT_FALSE(TestStopped());  // held until the collection returned
        EXPECT_TRUE(runs.State().ValveTrainData.At(1, 360) == kept.At(1, 360));
        EXPECT_EQ(runs.State().ValveTrainData.At(2, 360), 0);
        EXPECT_EQ(info.NumberStepsComplete, 2);
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.drive.StopHoldsLine());  // the end let the line go
        for (QToolButton* b : {tb->btnPrev, tb->btnNext, tb->btnCollectData}) EXPECT_FALSE(b->isEnabled());
        AnalogDriversReady = false;
        ValveTrainOnlyNoDrive = false;
    }
}

// With trace boxes on (/DEBUG:2), a valve-train test's traces are boxes nothing waits on: the step
// goes on under them, and Stop, from the bar or the tool box, puts the stop on the line while the
// latest one is open.
TEST(RunHolds, TraceBoxesHoldNoStepAndNoStop) {
    for (const bool fromToolBox : {false, true}) {
        SCOPED_TRACE(fromToolBox ? "tool box's Stop" : "bar's Stop");
        HoldFixture f;
        auto& runs = f.Make();
        const testing_support::ScopedValue<int16_t> level(DebugLevel, 2);
        const testing_support::ScopedValue<bool> boxes(ShowDebugMessageBox, true);
        frmValveTrainToolbox* tb = SecondValveTrainStep(f, runs);
        EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000"}));
        // Every trace was a notice, the latest one open: no box was waited on.
        ASSERT_GE(f.dialogs.MessageTexts().size(), 4);
        EXPECT_EQ(f.dialogs.NoticesShown(), f.dialogs.MessageTexts().size()) << f.dialogs.MessageTexts().join('|').toStdString();
        ASSERT_EQ(f.dialogs.OpenNotices().size(), 1);
        const int before = f.drive.stopCommands;
        if (fromToolBox) tb->btnStop->click();
        else f.shell.PressStop();
        f.RunStopSequence();
        EXPECT_GT(f.drive.stopCommands, before);
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000"}));
    }
}
