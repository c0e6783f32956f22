// The stop sequence: one stop command, the wait for the drive's confirmation, the re-send after the
// retry time, the drive that never answers, the pump run-on, and the pause with its dialog.
#include "testruns/runs_testing.h"

#include "common/modal.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/numled.h"
#include "testruns/frmpausetest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

TEST(StopSequence, SendsOnceWaitsForTheDriveAndResendsOnlyAfterTheRetryTime) {
    struct Case {
        qint64 stopsAfterMs;  // the drive confirms this long after the first command
        int expectedCommands;
    };
    // Retry time 5000 ms, passes every 50 ms: a re-send at the first pass past 5000 ms.
    for (const Case c : {Case{3000, 1}, Case{7000, 2}, Case{12000, 3}}) {
        RunsFixture f;
        f.Make();
        f.shell.testLock = true;
        f.shell.PressStop();
        qint64 firstCommand = -1;
        f.drive.onStop = [&] {
            if (firstCommand < 0) firstCommand = f.clock.NowMs();
        };
        f.onPass = [&](qint64 now) {
            if (firstCommand >= 0 && now - firstCommand >= c.stopsAfterMs) f.drive.stopped = true;
        };
        f.RunStopSequence();
        EXPECT_EQ(f.drive.stopCommands, c.expectedCommands) << c.stopsAfterMs;
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        EXPECT_FALSE(f.shell.testLock);
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.drive.StopHoldsLine());
        EXPECT_FALSE(DriveCommanded());
    }
}

TEST(StopSequence, BusyDriveLinkDelaysTheCommandToTheNextFreePass) {
    RunsFixture f;
    f.Make();
    f.drive.ready = false;
    f.shell.PressStop();
    for (int i = 0; i < 5; ++i) f.runs->StopPass();
    EXPECT_EQ(f.drive.stopCommands, 0);
    EXPECT_TRUE(f.drive.StopHoldsLine());
    f.drive.ready = true;
    f.runs->StopPass();
    EXPECT_EQ(f.drive.stopCommands, 1);
}

// The retry time passes while the line is busy, and the drive confirms the stop before the line is
// free again: the confirmation ends the stop; no second command clears it.
TEST(StopSequence, ConfirmationAfterABusyRetryPassEndsTheStop) {
    RunsFixture f;
    f.Make();
    f.shell.testLock = true;
    f.shell.PressStop();
    f.runs->StopPass();
    ASSERT_EQ(f.drive.stopCommands, 1);
    f.clock.Advance(5100);
    f.drive.ready = false;
    f.runs->StopPass();
    EXPECT_EQ(f.drive.stopCommands, 1);
    f.drive.stopped = true;
    f.drive.ready = true;
    f.clock.Advance(50);
    f.runs->StopPass();
    EXPECT_EQ(f.drive.stopCommands, 1);
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
}

// A drive that leaves its stop unconfirmed gets the command again every retry period, without end;
// the operator is told once, Start stays refused and Exit reachable; the drive's late answer ends it.
TEST(StopSequence, DriveThatDoesNotConfirmGetsTheStopAgainUntilItDoes) {
    RunsFixture f;
    f.Make();
    f.shell.testLock = true;
    f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
    f.drive.onStop = [&] { f.drive.notResponding = true; };
    f.shell.PressStop();
    EXPECT_EQ(f.RunStopSequence(400), 400);  // 20 s: the sequence never gives up
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    EXPECT_GE(f.drive.stopCommands, 4);
    EXPECT_LE(f.drive.stopCommands, 5);  // one per retry period, not one per pass
    EXPECT_EQ(f.shell.caption, "Morvanel - Test - Cycle - Stopping the drive...");
    ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.MessageTexts().first().contains("does not confirm the stop"));
    EXPECT_FALSE(TestStopped());       // Start refused
    EXPECT_TRUE(f.drive.StopHoldsLine());
    EXPECT_FALSE(f.shell.testLock);  // Exit reachable
    EXPECT_TRUE(f.runs->StopUnconfirmed());
    EXPECT_TRUE(f.pump.isEmpty());   // the motor may still turn: the pump stays on
    // The drive answers at last.
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.drive.notResponding = false;
    f.RunStopSequence();
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.drive.StopHoldsLine());
    EXPECT_FALSE(f.runs->StopUnconfirmed());
    EXPECT_EQ(f.shell.caption, "Morvanel - Test - Cycle");
    EXPECT_EQ(f.pump.size(), 1);
    // The critical word gives way to the confirmation, with its own icon.
    ASSERT_EQ(f.dialogs.MessageBoxes().size(), 2);
    EXPECT_TRUE(f.dialogs.MessageBoxes()[1].text.contains("now confirms the stop"));
    EXPECT_EQ(f.dialogs.MessageBoxes()[1].icon, "information");
    EXPECT_EQ(f.dialogs.OpenNotices(), QStringList{f.dialogs.MessageBoxes()[1].text});
}

// The unconfirmed stop is told at once, in the caption and in a box nothing waits for, whatever is
// open meanwhile (another box, the stop's own poll of a silent line): the passes go on under it and
// send the command every retry time, and it says so when the drive confirms, however soon the line
// comes back.
TEST(StopSequence, AnUnconfirmedStopIsToldAtOnceUnderAnOpenBoxAndSaysWhenTheDriveConfirms) {
    for (const bool lineBackSoon : {true, false}) {
        SCOPED_TRACE(lineBackSoon ? "the line back within a second" : "the line back after 20 s");
        RunsFixture f;
        f.Make();
        f.shell.testLock = true;
        f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
        f.shell.PressStop();
        {
            common::ModalScope otherBox;
            f.runs->StopPass();
            // Two of the stop's polls silent, about a second.
            f.drive.stopRead(false);
            f.drive.stopRead(false);
            EXPECT_EQ(f.dialogs.OpenNotices().size(), 1);
            ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
            EXPECT_TRUE(f.dialogs.MessageTexts().first().contains("does not confirm the stop"));
            EXPECT_TRUE(f.shell.caption.contains("the stop command keeps being sent")) << f.shell.caption.toStdString();
            if (!lineBackSoon) {
                f.drive.onStop = [&] { f.drive.notResponding = true; };
                const int before = f.drive.stopCommands;
                f.RunStopSequence(400);
                EXPECT_GE(f.drive.stopCommands - before, 3);  // 20 s at a retry time of 5 s
            }
            f.drive.onStop = {};
            f.drive.notResponding = false;
            f.drive.stopRead(true);
            f.drive.stopped = true;
            f.RunStopSequence(5);
            ASSERT_EQ(f.dialogs.MessageTexts().size(), 2);
            EXPECT_TRUE(f.dialogs.MessageTexts()[1].contains("now confirms the stop"));
            EXPECT_FALSE(f.shell.caption.contains("Stopping")) << f.shell.caption.toStdString();
        }
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(f.dialogs.MessageTexts().size(), 2);
    }
}

// A drive that takes every stop command but keeps turning: the turning limit counts from the first
// command of the stop, not from each re-send; the operator is told once, the bar unlocks for Exit and
// Start stays refused until the motor rests.
TEST(StopSequence, MotorStillTurningFortySecondsAfterTheFirstCommandIsToldOnce) {
    RunsFixture f;
    f.Make();
    f.shell.testLock = true;
    qint64 firstCommand = -1;
    f.drive.onStop = [&] {
        if (firstCommand < 0) firstCommand = f.clock.NowMs();
    };
    qint64 toldAt = -1;
    f.onPass = [&](qint64 now) {
        if (toldAt < 0 && !f.dialogs.MessageTexts().isEmpty()) toldAt = now;
    };
    f.shell.PressStop();
    EXPECT_EQ(f.RunStopSequence(1200), 1200);  // 60 s: still turning, the sequence goes on
    EXPECT_GE(f.drive.stopCommands, 8);        // re-sent every retry period
    ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.MessageTexts().first().contains("does not confirm the stop"));
    EXPECT_GE(toldAt - firstCommand, 40000);
    EXPECT_LE(toldAt - firstCommand, 40200);
    EXPECT_FALSE(f.shell.testLock);  // Exit reachable
    EXPECT_FALSE(TestStopped());       // Start refused
    EXPECT_TRUE(f.runs->StopUnconfirmed());
    EXPECT_TRUE(f.pump.isEmpty());
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.runs->StopUnconfirmed());
    ASSERT_EQ(f.dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(f.dialogs.MessageTexts()[1].contains("now confirms the stop"));
}

// A healthy drive whose motor takes three retry periods to come to rest: the command is sent again
// while it ramps down, but nobody is told that the drive does not confirm, and the end is the usual one.
TEST(StopSequence, SlowRampDownIsRetriedWithoutTheUnconfirmedMessage) {
    RunsFixture f;
    f.Make();
    f.shell.testLock = true;
    f.shell.PressStop();
    const qint64 restAt = f.clock.NowMs() + 3 * MillisecondsBeforeRetryStopDrive + 500;
    f.onPass = [&](qint64 now) { f.drive.stopped = now >= restAt; };
    f.RunStopSequence();
    EXPECT_GE(f.drive.stopCommands, 3);
    EXPECT_TRUE(f.dialogs.MessageTexts().filter("does not confirm").isEmpty());
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.runs->StopUnconfirmed());
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_EQ(f.pump.size(), 1);
}

TEST(StopSequence, PumpRunsOnForItsDelayAndTheStopRampWithoutFeedback) {
    struct Case {
        bool feedback;
        qint64 expectedMs;
        const char* page;
        const char* waiting;  // the caption during the run-on
    };
    // 3 + 75.1 / 60 x 10 = 15.516 s without feedback; the off delay alone with it.
    for (const Case c : {Case{false, 15517, "Cycle", "Morvanel - Test - Oil pump running on for 16 s..."},
                         Case{true, 3000, "Valve Train", "Morvanel - Test - Oil pump running on for 3 s..."}}) {
        RunsFixture f;
        f.Make();
        DriveFeedbackOn = c.feedback;
        f.shell.page = QLatin1String(c.page);
        f.shell.SetPageCaption(QStringLiteral("Morvanel - Test"));
        f.drive.onStop = [&] { f.drive.stopped = true; };
        QStringList during;
        f.clock.onIdle = [&](qint64) {
            if (f.pump.isEmpty() && f.drive.stopped && !during.contains(f.shell.caption)) during << f.shell.caption;
        };
        f.shell.PressStop();
        f.RunStopSequence();
        EXPECT_TRUE(during.contains(QLatin1String(c.waiting))) << during.join('|').toStdString();
        EXPECT_EQ(f.shell.caption, "Morvanel - Test") << "told only while it waits";
        ASSERT_EQ(f.pump.size(), 1);
        const qint64 ms = f.pump.first().section(' ', 1).toLongLong();
        EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(c.expectedMs), 2.0) << f.pump.first().toStdString();
        EXPECT_TRUE(f.pump.first().startsWith("off"));
    }
    EXPECT_NEAR(PumpRunOnSeconds(false, 3, 75.1f, 10), 15.5167f, 0.001f);
}

// From the stop on the commanded speed shows 0. The speed shown while the drive stops is each reading
// the motor's owner announces (the stop watch's polls are replies too), coming down; at rest the speed,
// current, horsepower and voltage read 0 before the pump's run-on; the heat sink keeps its reading.
TEST(StopSequence, TheSpeedShownFollowsTheWatchDownAndTheReadingsAreZeroBeforeTheRunOn) {
    RunsFixture f;
    f.Make();
    f.shell.page = QStringLiteral("Cycle");
    f.drive.ready = false;  // the first passes find the line busy
    qint64 firstCommand = -1;
    f.drive.onStop = [&] {
        if (firstCommand < 0) firstCommand = f.clock.NowMs();
    };
    f.onPass = [&](qint64 now) {
        if (now > 1300) f.drive.ready = true;
        if (firstCommand < 0) return;
        const qint64 t = now - firstCommand;
        // The watch's first reply 100 ms after the command, 5000 RPM, then a 2 s ramp and 2 s at rest.
        if (t >= 100)
            f.driveOperation.motor =
                drive::MotorReading{now, std::max(0.0, 5000.0 - 2500.0 * static_cast<double>(t - 100) / 1000.0), t < 2100};
        if (t > 4100) f.drive.stopped = true;
    };
    QList<QPair<int, float>> atPumpOff;
    const auto pump = f.driveOperation.oilPump;
    f.driveOperation.oilPump = [&](bool on, float seconds) {
        atPumpOff = f.screens.readings;
        pump(on, seconds);
    };
    f.shell.PressStop();
    f.RunStopSequence();
    ASSERT_TRUE(TestStopped());
    ASSERT_EQ(f.pump.size(), 1);

    ASSERT_FALSE(atPumpOff.isEmpty());
    EXPECT_EQ(atPumpOff.first(), qMakePair(15, 0.0f));  // nothing commanded from the stop on
    QList<float> speeds;
    for (const auto& r : atPumpOff)
        if (r.first == 10) speeds << r.second;
    ASSERT_FALSE(speeds.isEmpty());
    EXPECT_EQ(speeds.last(), 0.0f);
    EXPECT_EQ(speeds.first(), 5000.0f);
    EXPECT_TRUE(std::any_of(speeds.begin(), speeds.end(), [](float v) { return v > 100 && v < 4900; }));
    for (int i = 1; i < speeds.size(); ++i) EXPECT_LE(speeds[i], speeds[i - 1]);
    for (int signal = 11; signal <= 13; ++signal) EXPECT_TRUE(atPumpOff.contains(qMakePair(signal, 0.0f))) << signal;
    EXPECT_TRUE(std::none_of(atPumpOff.begin(), atPumpOff.end(), [](const auto& r) { return r.first == 14; }));
}

// While the drive reaches a speed, the items show the speed commanded and the motor's reading each
// reference poll's reply gave, with speed feedback or without.
TEST(StopSequence, TheFirstRampShowsTheCommandedAndTheMeasuredSpeed) {
    for (const bool feedback : {true, false}) {
        SCOPED_TRACE(feedback);
        RunsFixture f;
        f.shell.page = QStringLiteral("Cycle");
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), records::ManualStep, {3000});
        DriveFeedbackOn = feedback;
        f.drive.measured = 8199;  // left from the test before
        runs.LoadCycleToolbox();
        frmCycleToolbox* tb = runs.CycleToolboxWindow();
        ASSERT_NE(tb, nullptr);
        int polls = 0;
        QList<double> act;  // the tool box's ACT RPM as each poll begins
        f.drive.atReference = [&] {
            act << tb->ActRPM->Value();
            f.drive.measured = 1000 * ++polls;
            f.driveOperation.motor = drive::MotorReading{f.clock.NowMs() + polls, f.drive.measured * 1.0, true};
            f.drive.ready = false;  // the polls keep the line: the tool box's own reads find it busy
            return polls == 3;
        };
        PressStart(f.shell);
        runs.CycleManualTest();
        f.drive.ready = true;
        ASSERT_EQ(polls, 3);
        QList<float> commanded, measured;
        for (const auto& r : f.screens.readings) (r.first == 15 ? commanded : measured) << r.second;
        EXPECT_EQ(commanded, QList<float>(3, 3000.0f));
        EXPECT_EQ(measured, (QList<float>{1000, 2000, 3000}));
        // ACT RPM follows the polls as the items do.
        act << tb->ActRPM->Value();
        EXPECT_EQ(act, (QList<double>{0, 1000, 2000, 3000}));
    }
}

// The question before leaving says what leaving does at each stage of a test: while it runs the
// window asks its own (stop the motor); then the motor stopping, at rest with the pump running on
// (a test that is not to be stored, a manual one or one with nothing to store yet: only the pump
// goes off), a pause with the motor at rest.
TEST(StopSequence, TheLeaveQuestionSaysWhatLeavingDoesNow) {
    const QString stopping = "The motor is stopping.\r\nLeave now and lose the test?";
    const QString runOnStored = "The motor is at rest; the oil pump is running on.\r\nLeave now, switch the pump off and lose the test?";
    const QString runOnManual = "The motor is at rest; the oil pump is running on.\r\nLeave now and switch the pump off?";
    const QString pausedAtRest = "The test is paused; the motor is at rest.\r\nLeave now and lose the test?";
    struct Case {
        const char* what;
        int16_t mode;
        bool pause;  // the real-time pause that stops the drive, instead of Stop
        int stepsStored;
        QString runOn;
    };
    const Case cases[] = {{"manual test stopped", records::ManualStep, false, 0, runOnManual},
                          {"automatic test stopped", records::AutomaticStep, false, 1, runOnStored},
                          {"automatic test stopped before its step", records::AutomaticStep, false, 0, runOnManual},
                          {"real-time test paused", records::RealTime, true, 1, runOnManual}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunsFixture f;
        f.checks.saveTest = [](bool) { return false; };
        f.screens.stripChart = true;
        f.Make();
        SetCycleSteps(f.runs->Cycle(), c.mode, {1000});
        f.runs->Cycle().info.NumberStepsComplete = static_cast<int16_t>(c.stepsStored);
        EnableExtraPauseCycleTest = c.pause;
        f.shell.testLock = true;
        EXPECT_EQ(f.runs->LeaveQuestion(), QString()) << "running";
        QStringList asked;
        f.onPass = [&](qint64 now) {
            if (f.shell.TimerActive(core::ShellTimer::StopDrive)) asked << f.runs->LeaveQuestion();
            if (now > 500) f.drive.stopped = true;
        };
        const auto pump = f.driveOperation.oilPump;
        f.driveOperation.oilPump = [&](bool on, float seconds) {
            asked << f.runs->LeaveQuestion();
            pump(on, seconds);
        };
        if (c.pause) f.runs->PauseDrive();
        else f.shell.PressStop();
        f.RunStopSequence();
        ASSERT_EQ(f.pump.size(), 1);
        asked.removeDuplicates();
        EXPECT_EQ(asked.join('|').toStdString(), (QStringList{stopping, c.runOn}).join('|').toStdString());
        if (c.pause) {
            ASSERT_TRUE(TestPaused());
            EXPECT_EQ(f.runs->LeaveQuestion().toStdString(), pausedAtRest.toStdString());
            f.runs->StopPausedTest();
        }
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(f.runs->LeaveQuestion(), QString()) << "ended";
    }
}

TEST(StopSequence, NoDriveModeEndsAtOnceWithoutPumpOrStopCommand) {
    RunsFixture f;
    f.Make();
    ValveTrainOnlyNoDrive = true;
    f.shell.page = QStringLiteral("Valve Train");
    f.shell.PressStop();
    EXPECT_TRUE(f.drive.StopHoldsLine());
    f.runs->StopPass();
    EXPECT_EQ(f.drive.stopCommands, 0);
    EXPECT_TRUE(f.pump.isEmpty());
    EXPECT_TRUE(TestStopped());
    // Ended: the line is let go as with a drive.
    EXPECT_FALSE(f.drive.StopHoldsLine());
}

// Stop while a paused real-time test's drive has stopped but its pump still runs on: the test is
// stored once and the bar unlocked once the sequence has ended.
TEST(StopSequence, StopDuringThePausedStopsPumpRunOnEndsTheTestOnce) {
    RunsFixture f;
    int questions = 0;
    f.checks.saveTest = [&](bool) {
        ++questions;
        return false;
    };
    f.screens.stripChart = true;
    f.Make();
    auto& c = f.runs->Cycle();
    c.info.CycleType = records::RealTime;
    c.info.NumberOfSteps = 1;
    c.steps.Resize(1);
    c.steps.CollectData[1] = true;
    c.info.NumberStepsComplete = 1;  // its step was stored before the pause
    EnableExtraPauseCycleTest = true;
    f.shell.testLock = true;
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.runs->PauseDrive();
    ASSERT_TRUE(TestPaused());
    bool stopped = false;
    f.clock.onIdle = [&](qint64) {
        if (stopped || f.pump.isEmpty() == false) return;
        stopped = f.runs->StopPausedTest();  // inside the pump's run-on
        EXPECT_TRUE(f.shell.testLock);
    };
    f.RunStopSequence();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_FALSE(f.shell.editLock);
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(TestPaused());
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
}

// Continue starts the run only on a free line: the run takes the line at once.
TEST(StopSequence, ContinueWaitsForTheLineToBeFree) {
    RunsFixture f;
    PauseOneStepRealTime(f);
    f.RunStopSequence();
    ASSERT_NE(f.runs->PauseWindow(), nullptr);
    f.runs->PauseWindow()->btnContinue->click();
    f.drive.ready = false;  // an exchange holds the line (for a while, should the run wait for it)
    int turns = 0;
    f.clock.onIdle = [&](qint64) {
        if (++turns > 1000) f.drive.ready = true;
    };
    f.shell.Tick(core::ShellTimer::PausedTest);
    EXPECT_TRUE(f.drive.commanded.isEmpty());
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::PausedTest));
    f.drive.ready = true;
    f.shell.Tick(core::ShellTimer::PausedTest);
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
}

// Work the timers start runs only with nothing on the stack: a box opened meanwhile (another page's
// dialog, the close box's question) holds the end of the stop sequence and Continue's resume; both
// go on once it has closed, and the stop passes themselves go on under it.
TEST(StopSequence, TheEndAndTheResumeWaitForABoxOnTheStack) {
    RunsFixture f;
    PauseOneStepRealTime(f);
    {
        const common::ModalScope box;
        f.RunStopSequence(20);
        EXPECT_GE(f.drive.stopCommands, 1);  // the stop goes out under the box
        EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        EXPECT_TRUE(f.pump.isEmpty());  // the end (the run-on, the page's reset) waits
    }
    f.RunStopSequence();
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    ASSERT_NE(f.runs->PauseWindow(), nullptr);
    f.runs->PauseWindow()->btnContinue->click();
    {
        const common::ModalScope box;
        f.shell.Tick(core::ShellTimer::PausedTest);
        EXPECT_TRUE(f.drive.commanded.isEmpty());
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::PausedTest));  // queued, not polled inside
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.drive.commanded.isEmpty());
    }
    QCoreApplication::processEvents();  // the queue runs the poll's answer once the box has closed
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
}

// "Abort Test" of a paused test asks first (No by default), and No gives the pause back; asked under
// a box, the question waits for the box. Yes stores the test, with the caption no longer "Paused".
TEST(StopSequence, AbortOfAPausedTestAsksAndNoKeepsThePause) {
    RunsFixture f;
    int saves = 0;
    QString captionAtSave;
    f.checks.saveTest = [&](bool) {
        ++saves;
        captionAtSave = f.shell.caption;
        return false;
    };
    f.screens.stripChart = true;
    f.Make();
    auto& c = f.runs->Cycle();
    c.info.CycleType = records::RealTime;
    c.info.NumberOfSteps = 1;
    c.steps.Resize(1);
    c.steps.CollectData[1] = true;
    c.info.NumberStepsComplete = 1;  // a step was stored before the pause
    EnableExtraPauseCycleTest = true;
    f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
    f.shell.testLock = true;
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.runs->PauseDrive();
    f.RunStopSequence();
    frmPauseTest* w = f.runs->PauseWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(w->btnAbort->isEnabled());
    const QString question = QStringLiteral("The test is paused; the motor is at rest.\r\nAbort the test here?");

    f.dialogs.QueueAnswer(dialogs::vbNo);
    w->btnAbort->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->btnAbort->isEnabled());  // no second answer while it is asked
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
    ASSERT_EQ(f.dialogs.MessageBoxes().size(), 1);
    EXPECT_EQ(f.dialogs.MessageBoxes()[0].text, question);
    EXPECT_EQ(f.dialogs.MessageBoxes()[0].style, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(TestPaused());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->btnAbort->isEnabled());
    EXPECT_TRUE(w->btnContinue->isEnabled());
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::PausedTest));
    EXPECT_TRUE(f.shell.caption.contains(QStringLiteral("Paused")));

    w->btnAbort->click();
    {
        const common::ModalScope box;  // another box is up when the poll comes
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
        QCoreApplication::processEvents();
        EXPECT_EQ(f.dialogs.MessageBoxes().size(), 1) << "asked under another box";
        EXPECT_TRUE(TestPaused());
    }
    f.dialogs.QueueAnswer(dialogs::vbYes);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.dialogs.MessageTexts(), QStringList({question, question}));
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(captionAtSave.contains(QStringLiteral("Paused"))) << captionAtSave.toStdString();
    EXPECT_FALSE(TestPaused());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_FALSE(f.shell.editLock);
}

// The click on "Abort Test" answers by its press and again by its release; the question can come
// between the two on a loaded machine. No then still gives the pause back, its buttons enabled and
// its poll running, and a later Abort asks again.
TEST(StopSequence, AnAbortClickThatAnswersAgainWhileAskedLeavesNoStuckPause) {
    BasicRunsFixture<WatchedDialogs<dialogs::ScopedScriptedDialogs>> f;
    PauseOneStepRealTime(f);
    f.RunStopSequence();
    frmPauseTest* w = f.runs->PauseWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(f.runs->IsPausedAbort(w->btnAbort));
    const QString question = QStringLiteral("The test is paused; the motor is at rest.\r\nAbort the test here?");
    f.dialogs.onMessage = [&](const QString& text) {
        if (text == question) f.runs->AbortFromGesture();  // the release, come while the question is up
    };
    f.dialogs.QueueAnswer(dialogs::vbNo);
    f.runs->AbortFromGesture();  // the press
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
    EXPECT_EQ(f.dialogs.MessageTexts(), QStringList{question});
    EXPECT_TRUE(TestPaused());
    EXPECT_TRUE(w->btnAbort->isEnabled());
    EXPECT_TRUE(w->btnContinue->isEnabled());
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::PausedTest));
    EXPECT_EQ(f.runs->State().PauseTestAnswer, 0);
    // No second question from that click; the next one asks.
    f.dialogs.onMessage = {};
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
    EXPECT_EQ(f.dialogs.MessageTexts().size(), 1);
    f.dialogs.QueueAnswer(dialogs::vbNo);
    w->btnAbort->click();
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
    EXPECT_EQ(f.dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(TestPaused());
    ResetRunFlags();
}

// Return on the pause window continues the test whichever of its buttons has the focus: Abort is
// never pressed by the key alone.
TEST(PauseWindow, ReturnContinuesAndNeverAborts) {
    for (const bool focusOnAbort : {false, true}) {
        SCOPED_TRACE(focusOnAbort ? "focus on Abort" : "focus as shown");
        frmPauseTest w;
        int answer = -1;
        QObject::connect(&w, &frmPauseTest::continueAnswered, [&] { answer = 1; });
        QObject::connect(&w, &frmPauseTest::abortAnswered, [&] { answer = 3; });
        w.Prepare();
        w.show();
        w.EnableButtons();
        if (focusOnAbort) w.btnAbort->setFocus();
        QWidget* to = focusOnAbort ? static_cast<QWidget*>(w.btnAbort) : (w.focusWidget() ? w.focusWidget() : &w);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        EXPECT_NE(answer, 3);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(w.btnContinue->isDefault());
    }
}

// The end of the stop sequence waits in the queue while a box is up, and runs once it has closed
// without a further pass.
TEST(StopSequence, TheEndRunsFromTheQueueOnceTheBoxHasClosed) {
    RunsFixture f;
    f.Make();
    f.shell.testLock = true;
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.shell.PressStop();
    {
        const common::ModalScope box;
        f.RunStopSequence(5);
        EXPECT_TRUE(f.pump.isEmpty());
        EXPECT_FALSE(TestStopped());
    }
    f.shell.StopTimer(core::ShellTimer::StopDrive);  // no pass from here on
    QCoreApplication::processEvents();
    EXPECT_TRUE(TestStopped());
    EXPECT_EQ(f.pump.size(), 1);
    EXPECT_FALSE(f.shell.testLock);
}

// The stop's own polls: one silent poll says nothing yet (a single lost answer is no silent drive),
// but the leave question already speaks of the pump left on; the second tells the caption and the
// notice at once.
TEST(StopSequence, TheSecondSilentPollTellsTheSilenceAndTheFirstChangesTheLeaveQuestion) {
    RunsFixture f;
    f.Make();
    f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
    f.shell.PressStop();
    f.runs->StopPass();
    f.drive.stopRead(false);
    EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty());
    EXPECT_FALSE(f.shell.caption.contains("does not answer")) << f.shell.caption.toStdString();
    EXPECT_TRUE(f.runs->LeaveQuestion().contains("with the oil pump left on")) << f.runs->LeaveQuestion().toStdString();
    f.drive.stopRead(false);
    EXPECT_TRUE(f.shell.caption.contains("does not answer")) << f.shell.caption.toStdString();
    ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.MessageTexts().first().contains("does not confirm the stop"));
}

// The program's last stop with no stop before it (leaving while the motor is commanded): the line is
// the stop's from its command on, and no speed goes out after it.
TEST(StopSequence, TheLastStopHoldsTheLineFromItsCommand) {
    RunsFixture f;
    f.Make();
    RunOf(*f.runs).Running();
    f.drive.SetSpeed(1000);
    ASSERT_FALSE(f.drive.StopHoldsLine());
    bool heldAtCommand = false;
    f.drive.onStop = [&] {
        heldAtCommand = f.drive.StopHoldsLine();
        f.drive.stopped = true;
    };
    EXPECT_TRUE(f.runs->LastStop(true));
    EXPECT_EQ(f.drive.stopCommands, 1);
    EXPECT_TRUE(heldAtCommand);
    EXPECT_TRUE(f.drive.StopHoldsLine());
    f.drive.SetSpeed(2000);
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
}

// A stop begun with no speed commanded (the window's double-click, a board fault between tests) on a
// silent line: leaving sends the stop command once more and tells it unconfirmed.
TEST(StopSequence, LeavingSendsTheLastStopOfAStopBegunWithNoSpeedCommanded) {
    RunsFixture f;
    f.Make();
    RunOf(*f.runs).Ended();  // between tests
    f.drive.onStop = [&] { f.drive.notResponding = true; };
    f.runs->RequestStop(ports::StopReason::Gesture);
    f.runs->StopPass();
    const int before = f.drive.stopCommands;
    EXPECT_FALSE(f.runs->LastStop(false));
    EXPECT_EQ(f.drive.stopCommands, before + 1);
    ASSERT_FALSE(f.dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(f.dialogs.MessageTexts().last().contains("has not confirmed the stop")) << f.dialogs.MessageTexts().join('|').toStdString();
}

// Paused at rest in a real-time test, the line lost: the drive's last answer had the motor at rest,
// so the word is the line's, not a stop the drive refuses, and Exit stays reachable. The last answer
// is the motor's reading as its owner tells it (the watch's polls are replies too).
TEST(StopSequence, ALineLostWithTheMotorAtRestIsToldAsThatAndLeavesExitReachable) {
    struct Row {
        const char* what;
        double rpm;
        bool running;
        bool atRest;
    };
    for (const Row& row : {Row{"the last reply had the motor at rest", 0, false, true},
                           Row{"the last reply had the motor turning", 650, true, false},
                           Row{"the last reply's status says running", 0, true, false}}) {
        SCOPED_TRACE(row.what);
        RunsFixture f;
        PauseOneStepRealTime(f);
        f.drive.onStop = {};
        f.clock.Advance(1000);
        f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), row.rpm, row.running, false};
        f.runs->StopPass();
        f.drive.stopRead(false);
        f.drive.stopRead(false);
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
        const QString told = f.dialogs.MessageTexts().first();
        EXPECT_EQ(told.contains("The line to the drive was lost"), row.atRest) << told.toStdString();
        EXPECT_EQ(told.contains("does not confirm"), !row.atRest) << told.toStdString();
        if (!row.atRest) continue;
        EXPECT_FALSE(f.shell.editLock);  // Exit reachable
        EXPECT_FALSE(f.shell.testLock);
    }
}

// The program's last stop on a cut line: its box alone tells it (no notice of the sequence beside
// it), the passes end with it, and its words follow the drive's last answer: a motor told turning is
// an unconfirmed stop, a motor told at rest (a test paused at rest, left) a line lost. The stop that
// leaving began says the same while it runs, though it has read nothing itself yet.
TEST(StopSequence, TheLastStopOnACutLineSaysWhatTheDriveLastTold) {
    struct Case {
        const char* what;
        bool pausedAtRest;
        const char* told;
        const char* notTold;
    };
    for (const Case& c : {Case{"a test stopping, the motor turning", false, "has not confirmed the stop", "line to the drive"},
                          Case{"a test paused at rest, left", true, "line to the drive was lost", "has not confirmed"}}) {
        SCOPED_TRACE(c.what);
        RunsFixture f;
        if (c.pausedAtRest) {
            PauseOneStepRealTime(f);
            f.RunStopSequence();
            ASSERT_TRUE(TestPaused());
            f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 0, false, false};
        } else {
            f.Make();
            f.shell.testLock = true;
            f.shell.PressStop();
            f.runs->StopPass();  // the drive took the command; the motor comes down
            f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 1500, true, false};
        }
        // The line cut: every telegram of the stop (the command, the poll) goes unanswered.
        f.drive.stopWatchFrequency = -1;
        f.drive.onStop = [&] {
            f.drive.notResponding = true;
            f.drive.stopRead(false);
            f.drive.stopRead(false);
        };
        if (c.pausedAtRest) {
            f.runs->StopForLeaving();
            ASSERT_EQ(f.dialogs.OpenNotices().size(), 1);
            EXPECT_TRUE(f.dialogs.OpenNotices().first().contains("The line to the drive was lost"))
                << f.dialogs.OpenNotices().first().toStdString();
        }
        ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        f.dialogs.Clear();
        EXPECT_FALSE(f.runs->LastStop(true));
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive)) << "a pass would run under the last box";
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1) << f.dialogs.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(f.dialogs.MessageTexts().first().contains(c.told)) << f.dialogs.MessageTexts().first().toStdString();
        EXPECT_FALSE(f.dialogs.MessageTexts().first().contains(c.notTold));
        EXPECT_TRUE(f.dialogs.OpenNotices().isEmpty()) << "the notice stayed beside the last box";
    }
}

// A motor started at the drive while its stop holds it: the pass that reads the start sends the stop
// again (not after the retry time) and the operator is told, in the window and by a box that says
// when the drive confirms. A start is a speed that rises, or, whatever the speed, a status that says
// the drive runs after it said the motor was at rest, or that it runs at a reference after the drive's
// reply to the stop command showed the stop taken. A motor coming down, with its readings' jitter, is
// no start, nor a drive that ends its ramp at the reference it had before it took the stop (the
// command's reply lost or not yet come): that stop is still confirmed.
TEST(StopSequence, AMotorStartedAtTheDriveDuringItsStopGetsTheStopAgainAtOnceAndIsTold) {
    struct Reading {
        double rpm;
        bool atReference = false;
    };
    struct Case {
        const char* what;
        std::vector<Reading> readings;  // 200 ms apart from the first command (after a start the drive
                                        // takes the stop sent again)
        int risesAt;                    // the reading that tells the start (-1: none)
        int takenAt = 0;  // the reading before which the drive's reply showed the stop taken (0: the
                          // command's own reply; -1: none of them)
        bool rampedBefore = false;  // the last reply before the command had the motor ramping up to 2000
        bool againLost = false;     // the reply to the stop sent again is lost
    };
    const bool R = true;  // the status says "at reference"
    for (const Case& c : {Case{"coming down, a reading 40 RPM up", {{2000}, {1600}, {1640}, {1200}, {800}, {300}}, -1},
                          Case{"started at the keypad as it comes down", {{2000}, {1600}, {1400}, {1700}, {1500}, {900}}, 3},
                          Case{"at rest, then started", {{2000}, {900}, {0}, {0}, {300}, {200}}, 4},
                          Case{"at rest, then started 30 RPM", {{2000}, {900}, {0}, {0}, {30}, {30}}, 4},
                          Case{"started 20 RPM above it as it comes down", {{2000}, {1600}, {1400}, {1420, R}, {1420}, {1420}}, 3},
                          Case{"started below it as it comes down", {{2000}, {1600}, {1400}, {1000, R}, {1000}, {1000}}, 3},
                          Case{"started below it, the reply to the stop sent again lost",
                               {{2000}, {1600}, {1400}, {1000, R}, {1000, R}, {1000, R}}, 3, 0, false, true},
                          Case{"started at its speed once the stop was taken late", {{2000, R}, {2000, R}, {1600}, {1600, R}}, 3, 2},
                          Case{"at its reference, the stop not taken yet", {{2000, R}, {2000, R}, {2000, R}, {1600}, {900}, {0}}, -1, 3},
                          Case{"at rest, at its reference of 0", {{2000}, {900}, {0, R}, {0, R}, {0, R}, {0, R}}, -1},
                          Case{"at its reference, a ramp read before the command", {{2000, R}, {2000, R}, {2000, R}, {2000, R}}, -1, -1, true},
                          Case{"ramping up, the command's reply lost, then at its reference",
                               {{1980}, {2000, R}, {2000, R}, {2000, R}}, -1, -1, true},
                          Case{"ramping up, then at its reference before the drive took the stop",
                               {{1960}, {1990}, {2000, R}, {2000, R}, {1500}, {600}, {0}}, -1, 4, true}}) {
        SCOPED_TRACE(c.what);
        RunsFixture f;
        f.Make();
        f.shell.testLock = true;
        if (c.rampedBefore) f.driveOperation.motor = drive::MotorReading{f.clock.NowMs() - 100, 1900, true, false, false};
        f.shell.PressStop();
        f.runs->StopPass();
        ASSERT_EQ(f.drive.stopCommands, 1);
        if (c.takenAt != 0) f.drive.stopTakenTick = -1;
        if (c.againLost) f.drive.onStop = [&f] { f.drive.notResponding = f.drive.stopCommands > 1; };
        // A pass before the drive's next reply: the one before the command is still the last.
        f.clock.Advance(50);
        f.runs->StopPass();
        int commandsAtRise = -1;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            f.clock.Advance(100);
            if (static_cast<int>(i) == c.takenAt && i > 0) f.drive.stopTakenTick = f.clock.NowMs();
            f.clock.Advance(100);
            const Reading& r = c.readings[i];
            f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), r.rpm, r.rpm > 0, false, r.atReference};
            f.runs->StopPass();
            QCoreApplication::processEvents();
            if (static_cast<int>(i) == c.risesAt) commandsAtRise = f.drive.stopCommands;
        }
        const auto told = [](const QStringList& texts) { return texts.filter(QStringLiteral("started at the drive")); };
        if (c.risesAt < 0) {
            EXPECT_EQ(f.drive.stopCommands, 1);
            // The drive confirms the stop: the test ends, and no start was told.
            f.drive.stopped = true;
            f.RunStopSequence();
            EXPECT_TRUE(TestStopped());
            EXPECT_TRUE(told(f.shell.messages).isEmpty());
            EXPECT_TRUE(told(f.dialogs.MessageTexts()).isEmpty());
            continue;
        }
        // Sent again in the very pass that read the rise, once, and told once.
        EXPECT_EQ(commandsAtRise, 2);
        EXPECT_EQ(f.drive.stopCommands, 2);
        EXPECT_EQ(told(f.shell.messages).size(), 1);
        ASSERT_EQ(told(f.dialogs.OpenNotices()).size(), 1) << f.dialogs.OpenNotices().join('|').toStdString();
        EXPECT_TRUE(told(f.dialogs.OpenNotices()).first().contains(QString::number(c.readings[static_cast<size_t>(c.risesAt)].rpm)));
        // The drive confirms the stop: the box says so.
        f.drive.stopped = true;
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.dialogs.OpenNotices().filter(StopSequence::ConfirmedWords()).isEmpty())
            << f.dialogs.OpenNotices().join('|').toStdString();
    }
}

// Leaving on a cut line: under the last stop's box the stop command keeps going out at the passes of
// the stop's timer, and goes out as soon as the line is back; the drive's confirmation is told while
// the box is still open (the caption's silence goes, a notice says it), and the last stop counts as
// confirmed. The stop's timer is off once the box is closed.
TEST(StopSequence, UnderTheLastStopsBoxTheStopGoesOutAsSoonAsTheLineIsBack) {
    BasicRunsFixture<WatchedDialogs<dialogs::ScopedScriptedDialogs>> f;
    f.Make();
    f.shell.testLock = true;
    f.shell.PressStop();
    f.runs->StopPass();  // the drive took the command; the motor comes down
    f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 3000, true, false};
    bool cut = true;
    f.drive.onStop = [&] { f.drive.notResponding = cut; };
    int sentUnderCut = -1;
    qint64 sentAfterBack = -1;
    QStringList notices;
    QString caption;
    // What the window's timer does: a pass at each tick while the stop's timer runs.
    const auto tick = [&] {
        if (f.shell.TimerActive(core::ShellTimer::StopDrive)) f.runs->StopPass();
        f.clock.Advance(50);
    };
    f.dialogs.onMessage = [&](const QString& text) {
        if (!text.contains(QStringLiteral("has not confirmed the stop"))) return;
        const int before = f.drive.stopCommands;
        for (int i = 0; i < 45000 / 50; ++i) tick();  // 45 s of a cut line under the box
        sentUnderCut = f.drive.stopCommands - before;
        cut = false;
        const qint64 back = f.clock.NowMs();
        for (int i = 0; i < 40 && sentAfterBack < 0; ++i) {
            const int n = f.drive.stopCommands;
            tick();
            if (f.drive.stopCommands > n) sentAfterBack = f.clock.NowMs() - back;
        }
        f.drive.stopped = true;  // the drive's watch finds the motor at rest
        for (int i = 0; i < 5; ++i) tick();
        notices = f.dialogs.OpenNotices();
        caption = f.shell.caption;
    };
    EXPECT_TRUE(f.runs->LastStop(true));
    EXPECT_GT(sentUnderCut, 1) << "the stop command keeps being sent under the box";
    EXPECT_GE(sentAfterBack, 0) << "no stop went out once the line was back";
    EXPECT_LE(sentAfterBack, 1000);
    EXPECT_FALSE(notices.filter(StopSequence::ConfirmedWords()).isEmpty()) << notices.join('|').toStdString();
    EXPECT_FALSE(caption.contains(QStringLiteral("does not answer"))) << caption.toStdString();
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
}

// The drive confirms the stop, but the end waits for a box on the stack; the motor is then started
// at the keypad. The motor is still read meanwhile (its poll may go: the drive says it is at rest),
// and a rise is a stop under way again: the stop goes out, the operator is told, the caption and the
// leave question say the motor is stopping, and the box says when the drive confirms again.
TEST(StopSequence, AMotorStartedAfterTheConfirmationBeforeTheEndIsStoppedAgainAndToldConfirmed) {
    for (const bool fromBeat : {false, true}) {
        SCOPED_TRACE(fromBeat ? "seen by the motor's beat" : "seen by the stop's pass");
        RunsFixture f;
        f.Make();
        f.shell.testLock = true;
        f.shell.PressStop();
        f.runs->StopPass();
        ASSERT_EQ(f.drive.stopCommands, 1);
        f.clock.Advance(200);
        f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 1500, true, false};
        const common::ModalScope box;  // the end waits for it
        f.drive.stopped = true;
        f.clock.Advance(200);
        // (The beat's case: the drive's watch confirmed before the pass read the motor at rest, so the
        // start below, slower than the stop's last reading, is no rise to the pass.)
        if (!fromBeat) f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 0, false, false};
        f.RunStopSequence(5);
        ASSERT_FALSE(TestStopped());
        EXPECT_TRUE(f.runs->MotorReadAtRest()) << "the motor at rest is not read while the end waits";
        // The keypad starts the motor.
        f.clock.Advance(300);
        f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 700, true, false};
        if (fromBeat) {
            ASSERT_TRUE(f.driveOperation.beat);
            f.driveOperation.beat();
        }
        f.RunStopSequence(2);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.drive.stopCommands, 2);
        const QStringList told = f.dialogs.OpenNotices().filter(StopSequence::StoppingWords());
        ASSERT_EQ(told.size(), 1) << f.dialogs.OpenNotices().join('|').toStdString();
        EXPECT_TRUE(told.first().contains(QStringLiteral("700 RPM"))) << told.first().toStdString();
        EXPECT_TRUE(f.shell.caption.contains(QStringLiteral("Stopping the drive"))) << f.shell.caption.toStdString();
        EXPECT_TRUE(f.runs->LeaveQuestion().startsWith(QStringLiteral("The motor is stopping."))) << f.runs->LeaveQuestion().toStdString();
        EXPECT_FALSE(f.runs->MotorReadAtRest());
        // The drive confirms again.
        f.drive.stopped = true;
        f.clock.Advance(200);
        f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 0, false, false};
        f.RunStopSequence(5);
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.dialogs.OpenNotices().filter(StopSequence::ConfirmedWords()).isEmpty())
            << f.dialogs.OpenNotices().join('|').toStdString();
        EXPECT_FALSE(f.shell.caption.contains(QStringLiteral("Stopping the drive"))) << f.shell.caption.toStdString();
        EXPECT_EQ(f.drive.stopCommands, 2);
    }
}

// The pause's run-on switched the pump off: a later stop of the test paused at rest (a board fault, the
// double-click, or its Stop while that stop still runs) neither runs the pump on again nor switches it
// off a second time, and the pause holds as it did.
TEST(StopSequence, AStopOfATestPausedAtRestLeavesThePumpAsThePauseLeftIt) {
    struct Case {
        const char* name;
        ports::StopReason reason;
        bool stopPressed;  // the bar's Stop while that stop is under way
    };
    for (const Case c : {Case{"board fault", ports::StopReason::Alarm, false},
                         Case{"double-click", ports::StopReason::Gesture, false},
                         Case{"then Stop", ports::StopReason::Alarm, true}}) {
        SCOPED_TRACE(c.name);
        RunsFixture f;
        PauseOneStepRealTime(f);
        f.RunStopSequence();
        const QStringList pausedPump = f.pump;  // the pause's run-on
        ASSERT_EQ(pausedPump.size(), 1);
        ASSERT_TRUE(pausedPump.front().startsWith(QStringLiteral("off ")));
        ASSERT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
        f.drive.stopped = false;  // the new stop's command is what confirms it
        f.runs->RequestStop(c.reason);
        if (c.stopPressed) EXPECT_TRUE(f.runs->StopPausedTest());
        f.RunStopSequence();
        EXPECT_EQ(f.pump, pausedPump);
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        if (c.stopPressed) {
            EXPECT_TRUE(TestStopped());
        } else {
            EXPECT_TRUE(TestPaused());
            EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
        }
    }
}
