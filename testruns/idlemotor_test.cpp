// The motor with no test in hand: each beat of the motor's reading shows it as the drive tells it, and
// a motor the drive says turns is told and stopped through the one stop, at every moment no test is in
// hand and at none where one is.
#include "testruns/runs_testing.h"

#include "core/basanalogdriver.h"
#include "core/signalscan.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QCoreApplication>

#include <random>

#include <gtest/gtest.h>

namespace {

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

struct IdleFixture : RunsFixture {
    IdleFixture() {
        ScopedRunRecord::Set(ports::RunPhase::Idle);
        Make();
    }
    // The drive told `rpm` just now.
    void Tells(double rpm) {
        driveOperation.motor = drive::MotorReading{clock.NowMs(), rpm, rpm > 0, false};
    }
    void Beat() {
        ASSERT_TRUE(driveOperation.beat);
        driveOperation.beat();
        QCoreApplication::processEvents();
    }
    int Told() const {
        int n = 0;
        for (const QString& t : dialogs.MessageTexts()) n += t.contains(QStringLiteral("no test of this run started it"));
        return n;
    }
};

// Every moment the motor can turn with no test in hand is watched; a test in hand (or its stop) is not
// the beat's to judge.
TEST(IdleMotor, AMotorTurningWithNoTestInHandIsToldAndStoppedAtEveryMoment) {
    const struct {
        const char* moment;
        std::function<void(IdleFixture&)> before;
        bool stopped;
    } cases[] = {
        {"start-up", [](IdleFixture&) {}, true},
        {"after the end of a stop", [](IdleFixture& f) {
             f.Tells(900);
             f.Beat();
             f.drive.onStop = [&f] { f.drive.stopped = true; };
             f.RunStopSequence();
             f.Tells(0);
             f.Beat();
             EXPECT_TRUE(f.runs->NoTestInHand());
             f.drive.stopCommands = 0;
         }, true},
        {"a test commands the motor", [](IdleFixture&) { ScopedRunRecord::Set(ports::RunPhase::Running, true); }, false},
        // A test's own motor coming down after its stop is this run's; a rise is another's start.
        {"coming down after this run's own stop", [](IdleFixture& f) {
             ScopedRunRecord::Set(ports::RunPhase::Running, true);
             f.Beat();
             ScopedRunRecord::Set(ports::RunPhase::Ended, false);
             for (const double rpm : {2500.0, 2100.0}) {
                 f.Tells(rpm);
                 f.Beat();
             }
             EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
         }, false},
        {"raised at the drive while it came down", [](IdleFixture& f) {
             ScopedRunRecord::Set(ports::RunPhase::Running, true);
             f.Beat();
             ScopedRunRecord::Set(ports::RunPhase::Ended, false);
             for (const double rpm : {2500.0, 1500.0}) {
                 f.Tells(rpm);
                 f.Beat();
             }
         }, true},
        // Once the drive confirmed the test's stop, the motor came down: a speed after that is a start.
        {"started at the drive once the test's stop was confirmed", [](IdleFixture& f) {
             ScopedRunRecord::Set(ports::RunPhase::Running, true);
             f.Beat();
             f.drive.stopped = true;
             ScopedRunRecord::Set(ports::RunPhase::Ended, false);
         }, true},
        {"a stop is under way", [](IdleFixture& f) { f.drive.stopRequest = true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        IdleFixture f;
        c.before(f);
        const int toldBefore = f.Told();
        f.Tells(2000);
        f.Beat();
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::StopDrive), c.stopped);
        EXPECT_EQ(f.Told() - toldBefore, c.stopped ? 1 : 0);
        // From the finding to the drive's confirmation no output's timing switches the pump off.
        EXPECT_EQ(basAnalogDriver::OilPumpHeld(), c.stopped);
        if (!c.stopped) continue;
        const QString told = TestRunSubsystem::FoundTurningText(2000);
        EXPECT_EQ(f.shell.message, told);
        // Through the one stop: its sequence sends the command and ends once the drive confirms.
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.runs->StopPass();
        EXPECT_TRUE(basAnalogDriver::OilPumpHeld()) << "released before the drive confirmed";
        EXPECT_EQ(f.shell.message, told);
        f.RunStopSequence();
        // The bar's "Stopping the drive!" gives way to the confirmation; why the drive was stopped stays.
        EXPECT_EQ(f.shell.message, told.chopped(QStringLiteral("Stopping the drive!").size()) +
                                       QStringLiteral("The drive now confirms the stop: the motor is at rest."));
        EXPECT_EQ(f.drive.stopCommands, 1);
        EXPECT_FALSE(f.drive.stopRequest);
        EXPECT_TRUE(f.runs->NoTestInHand());
        EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
    }
    {
        // Words the bar took meanwhile are not the stop's: its confirmation leaves them.
        IdleFixture f;
        f.Tells(2000);
        f.Beat();
        f.shell.ShowMessage(QStringLiteral("The test was saved."));
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.RunStopSequence();
        EXPECT_TRUE(f.runs->NoTestInHand());
        EXPECT_EQ(f.shell.message, QStringLiteral("The test was saved."));
    }
    // The run subsystem gone (the program's end) while its stop runs: the board no longer asks it.
    IdleFixture f;
    f.Tells(2000);
    f.Beat();
    ASSERT_TRUE(basAnalogDriver::OilPumpHeld());
    f.shell.runs = nullptr;
    f.runs.reset();
    EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
}

// The pump's run-on after a test's stop: the read-outs show the drive's reading as it comes (never
// the rest assumed at the stop), and a motor the drive says turns there is told and stopped through
// the one stop, its passes running over the run-on's wait; the pump stays on until the drive confirms
// and runs on its whole time from then; the window going before the drive confirmed leaves it on.
TEST(IdleMotor, TheRunOnShowsTheDrivesReadingAndStopsAMotorFoundTurningThere) {
    constexpr qint64 kConfirmsAfterMs = 5000;  // the motor found turning rests this long after its stop
    const struct {
        const char* what;
        bool turns;
        bool windowGoes;  // the program unloads 1 s into that stop
        bool otherStop;   // another stop is asked in the run-on (an alarm, the window's double-click)
        bool seenAtRest = true;  // the run-on's first reading has the motor at rest
    } cases[] = {{"at rest", false, false, false},
                 {"another stop asked at rest", false, false, true},
                 {"started at the drive during the run-on", true, false, false},
                 {"started at the drive before the run-on's first reading", true, false, false, false},
                 {"the window goes while it stops", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool turns = c.turns;
        IdleFixture f;
        ScopedRunRecord::Set(ports::RunPhase::Running, true);
        f.Beat();
        qint64 restopAt = -1;
        qint64 runOnAt = -1;
        f.drive.onStop = [&] {
            if (f.runs->Phase() == ports::RunPhase::RunningOn) restopAt = f.clock.NowMs();
            else f.drive.stopped = true;
        };
        // The window's stop timer while the run-on waits: a pass every 50 ms.
        qint64 lastPass = 0;
        f.clock.onIdle = [&](qint64 now) {
            if (restopAt >= 0 && now - restopAt >= kConfirmsAfterMs) f.drive.stopped = true;
            if (c.windowGoes && restopAt >= 0 && now - restopAt >= 1000) FormUnloading = true;
            // The test's limit: a run-on that never ends is ended as the window going ends it.
            if (runOnAt >= 0 && now - runOnAt >= 60000) FormUnloading = true;
            if (!f.shell.TimerActive(core::ShellTimer::StopDrive) || now - lastPass < 50) return;
            lastPass = now;
            f.runs->StopPass();
        };
        QList<QPair<bool, qint64>> switched;  // the pump's switching: on, and when
        qint64 confirmedAt = -1;
        qint64 runOnMs = 0;
        const auto pump = f.driveOperation.oilPump;
        f.driveOperation.oilPump = [&](bool on, float seconds) {
            if (!on && switched.isEmpty()) {
                runOnAt = f.clock.NowMs();
                runOnMs = static_cast<qint64>(seconds * 1000.0f);
                EXPECT_EQ(f.runs->Phase(), ports::RunPhase::RunningOn);
                if (c.seenAtRest) {
                    f.Tells(0);
                    f.Beat();
                    EXPECT_EQ(f.screens.readings.last(), qMakePair(10, 0.0f));
                    EXPECT_EQ(DriveSignalTick(10), f.driveOperation.motor.tick) << "the reading is not shown as current";
                }
                if (c.otherStop) {
                    // The motor is at rest: nothing to stop, and the run-on goes on as it was.
                    f.shell.AlarmStop();
                    f.runs->RequestStop(ports::StopReason::Gesture);
                    f.runs->StopPass();
                    EXPECT_EQ(f.drive.stopCommands, 1);
                }
                if (turns) {
                    f.clock.Advance(250);
                    f.Tells(1500);
                    const int before = f.drive.stopCommands;
                    f.Beat();
                    EXPECT_EQ(f.screens.readings.last(), qMakePair(10, 1500.0f));
                    EXPECT_EQ(f.shell.messages.filter(QStringLiteral("no test of this run started it")).size(), 1);
                    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
                    f.runs->StopPass();  // the window's timer, over the run-on's wait
                    EXPECT_EQ(f.drive.stopCommands, before + 1);
                    EXPECT_TRUE(f.runs->LeaveQuestion().startsWith(QStringLiteral("The motor is stopping.")))
                        << f.runs->LeaveQuestion().toStdString();
                    // While that stop runs its passes show the speed: a beat leaves the read-outs to them.
                    const qsizetype shown = f.screens.readings.size();
                    f.Tells(1400);
                    f.Beat();
                    EXPECT_EQ(f.screens.readings.size(), shown);
                }
            }
            if (f.drive.stopped && restopAt >= 0 && confirmedAt < 0) confirmedAt = f.clock.NowMs();
            pump(on, seconds);
            switched << qMakePair(on, f.clock.NowMs());
        };
        f.shell.PressStop();
        f.RunStopSequence();
        f.clock.onIdle = {};
        const bool limitReached = FormUnloading;
        FormUnloading = false;
        if (c.windowGoes) {
            // The motor may turn: the pump stays on, as for any stop the drive has not confirmed.
            ASSERT_FALSE(switched.isEmpty());
            EXPECT_TRUE(f.driveOperation.output.isEmpty()) << "the pump went off";
            EXPECT_LT(confirmedAt, 0);
            continue;
        }
        ASSERT_FALSE(limitReached) << "the run-on never ended";
        if (c.otherStop) {
            // The run-on ran once (what that stop does after it is the sequence's, as before).
            EXPECT_EQ(switched.size(), 1);
            continue;
        }
        EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
        EXPECT_FALSE(f.drive.stopRequest);
        ASSERT_FALSE(switched.isEmpty());
        EXPECT_FALSE(switched.last().first);
        if (!turns) {
            EXPECT_EQ(switched.size(), 1);
            EXPECT_EQ(f.drive.stopCommands, 1);
            continue;
        }
        // The run-on's wait ends where the motor is found turning, with the pump kept on; the pump
        // goes off once, a whole run-on after the drive confirmed.
        ASSERT_EQ(switched.size(), 2);
        ASSERT_GT(runOnMs, 250);
        ASSERT_GE(restopAt, 0);
        EXPECT_EQ(switched[0].second, restopAt) << "the run-on's wait went on under the motor found turning";
        ASSERT_GE(confirmedAt, restopAt + kConfirmsAfterMs);
        EXPECT_GE(switched[1].second, confirmedAt + runOnMs);
        ASSERT_EQ(f.driveOperation.output.size(), 1);
        EXPECT_EQ(f.driveOperation.output[0], qMakePair(false, switched[1].second));
        EXPECT_EQ(f.drive.stopCommands, 2);
    }
}

// Seeded: the motor started at the drive at a random moment of the run-on (or never), its stop there
// confirmed after a random time, another stop asked at a random moment, reads from every beat. The
// pump's output never goes off, not even for an instant, from a beat that told the motor turning
// until the drive confirmed it at rest; no speed goes out once the stop began, and the run-on ends.
TEST(IdleMotor, SeededRunOnsNeverSwitchThePumpOffUnderAMotorToldTurning) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Into the run-on (before its first reading, or about it); -1: never.
        const int when = draw(0, 5);
        const qint64 startsAfter = when == 0 ? -1 : when == 1 ? 0 : when == 2 ? draw(0, 300) : draw(0, 6000);
        const qint64 restsAfter = draw(100, 8000);                         // after a stop command there
        const qint64 otherStopAfter = draw(0, 1) == 0 ? -1 : draw(0, 6000);
        const qint64 beatEvery = draw(100, 600);
        IdleFixture f;
        ScopedRunRecord::Set(ports::RunPhase::Running, true);
        f.Beat();
        qint64 runOnAt = -1;
        qint64 stopAt = -1;
        bool turning = false;
        bool toldTurning = false;  // a beat read the motor turning, and the drive has not confirmed it at rest since
        bool started = false;
        bool otherAsked = false;
        bool hung = false;
        f.drive.onStop = [&] {
            if (runOnAt < 0) f.drive.stopped = true;
            else if (stopAt < 0) stopAt = f.clock.NowMs();  // the motor rests that long after the first
        };
        qint64 lastPass = 0;
        qint64 lastBeat = 0;
        f.clock.onIdle = [&](qint64 now) {
            if (runOnAt >= 0 && now - runOnAt >= 120000) {
                hung = true;
                FormUnloading = true;
            }
            if (runOnAt >= 0 && startsAfter >= 0 && !started && now - runOnAt >= startsAfter) started = turning = true;
            if (turning && stopAt >= 0 && now - stopAt >= restsAfter) {
                turning = toldTurning = false;
                f.drive.stopped = true;
            }
            if (runOnAt >= 0 && otherStopAfter >= 0 && !otherAsked && now - runOnAt >= otherStopAfter) {
                otherAsked = true;
                f.runs->RequestStop(ports::StopReason::Gesture);
            }
            if (now - lastBeat >= beatEvery) {
                lastBeat = now;
                f.Tells(turning ? 1500 : 0);
                if (turning) toldTurning = true;
                f.Beat();
            }
            if (!f.shell.TimerActive(core::ShellTimer::StopDrive) || now - lastPass < 50) return;
            lastPass = now;
            f.runs->StopPass();
        };
        const auto pump = f.driveOperation.oilPump;
        int offUnderTurning = 0;  // the output switched off while a motor told turning was not confirmed at rest
        f.driveOperation.oilPump = [&](bool on, float seconds) {
            if (!on && runOnAt < 0) runOnAt = f.clock.NowMs();
            pump(on, seconds);  // off: once it ran on its time, or ended with the pump kept on
            if (!on && !f.driveOperation.KeptOn(on) && toldTurning) ++offUnderTurning;
        };
        f.shell.PressStop();
        const qsizetype speeds = f.drive.commanded.size();
        f.RunStopSequence();
        f.clock.onIdle = {};
        FormUnloading = false;
        ASSERT_FALSE(hung) << "the run-on never ended";
        EXPECT_EQ(f.drive.commanded.size(), speeds) << "a speed went out after the stop began";
        ASSERT_FALSE(f.driveOperation.output.isEmpty());
        EXPECT_FALSE(f.driveOperation.output.last().first);
        EXPECT_EQ(offUnderTurning, 0) << "the pump went off under a motor told turning";
        EXPECT_FALSE(turning && toldTurning) << "left turning";
    }
}

// The read-outs show what the drive said, with when it said it: its speed, or nothing known (hatched).
// A reading that is old or unknown stops nothing.
TEST(IdleMotor, TheReadOutsShowTheDrivesReadingAndAnOldOneStopsNothing) {
    IdleFixture f;
    f.Tells(1500);
    f.clock.Advance(5000);
    f.Beat();
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    ASSERT_FALSE(f.screens.readings.isEmpty());
    EXPECT_EQ(f.screens.readings.last(), qMakePair(10, 1500.0f));
    EXPECT_EQ(DriveSignalTick(10), f.driveOperation.motor.tick);

    f.driveOperation.motor = {};
    f.Beat();
    EXPECT_EQ(DriveSignalTick(10), -1);
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    EXPECT_EQ(f.Told(), 0);
}

// A band that stops the test on a drive reading the drive no longer gives, while the motor is
// commanded: the test stops through the one stop a few seconds on and says why; a reading that comes
// back in time stops nothing.
TEST(IdleMotor, AStopBandThatCannotBeReadWhileTheMotorTurnsStopsTheTest) {
    for (const bool comesBack : {false, true}) {
        SCOPED_TRACE(comesBack);
        RunsFixture f;
        f.shell.page = QStringLiteral("Cycle");
        f.Make();
        ScopedRunRecord::Set(ports::RunPhase::Running, true);
        f.screens.unreadStopBand = QStringLiteral("Actual RPM");
        f.runs->CycleAnalogPass();
        f.clock.Advance(TestRunSubsystem::kUnreadBandMs - 1);
        f.runs->CycleAnalogPass();
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        if (comesBack) f.screens.unreadStopBand.clear();
        f.clock.Advance(1);
        f.runs->CycleAnalogPass();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::StopDrive), !comesBack);
        const QStringList texts = f.dialogs.MessageTexts();
        EXPECT_EQ(texts.size(), comesBack ? 0 : 1);
        if (!comesBack && !texts.isEmpty())
            EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Actual RPM cannot be read from the drive while the motor turns")))
                << texts.first().toStdString();
    }
}

}  // namespace
