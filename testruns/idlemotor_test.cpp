// The motor with no test in hand: each beat of the motor's reading shows it as the drive tells it, and
// a motor the drive says turns is told and stopped through the one stop, at every moment no test is in
// hand and at none where one is.
#include "testruns/runs_testing.h"

#include "common/modal.h"
#include "common/operation.h"
#include "core/basanalogdriver.h"
#include "core/signalscan.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/readingage.h"
#include "testruns/frmpausetest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

namespace {

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<WatchedDialogs<dialogs::ScopedScriptedDialogs>>;

struct IdleFixture : RunsFixture {
    IdleFixture() {
        core::TestRun().Idle();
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
    QTemporaryDir folder;  // where a test is saved
    int Told() const {
        int n = 0;
        for (const QString& t : dialogs.MessageTexts()) n += t.contains(QStringLiteral("no test of this run started it"));
        return n;
    }
};

// What one beat found at a moment, and the stop that followed.
struct Probe {
    bool ran = false;
    bool read = false;       // the read-outs show the drive's speed, as current
    bool told = false;       // in the window and by a box, at once
    bool stopped = false;    // through the one stop: one command, which the drive confirms
};

// At the moment: the drive says 2000 RPM. One beat of the reading, with no event loop turned after
// it (what is told is told at once, under whatever wait or box is up), then the window's stop timer
// while it runs (the drive confirms at the first command), then a beat that finds the motor at rest.
void ProbeNow(IdleFixture& f, Probe& p) {
    p.ran = true;
    const int toldBefore = f.Told();
    const qsizetype messagesBefore = f.shell.messages.size();
    const int stopsBefore = f.drive.stopCommands;
    const auto onStop = f.drive.onStop;
    f.drive.onStop = [&f] { f.drive.stopped = true; };
    f.clock.Advance(10);
    f.Tells(2000);
    f.driveOperation.beat();
    // Read: the line is free for the drive's polls, and the read-outs show what came.
    p.read = !f.drive.HighPriorityRequest() && !f.screens.readings.isEmpty() &&
             f.screens.readings.last() == qMakePair(10, 2000.0f);
    const bool toldInWindow =
        f.shell.messages.mid(messagesBefore).filter(QStringLiteral("no test of this run started it")).size() == 1;
    p.told = toldInWindow && f.Told() == toldBefore + 1;
    for (int i = 0; i < 5 && f.shell.TimerActive(core::ShellTimer::StopDrive); ++i) {
        f.runs->StopPass();
        f.clock.Advance(50);
    }
    p.stopped = f.drive.stopCommands == stopsBefore + 1 && f.drive.stopped;
    f.drive.onStop = onStop;
    f.Tells(0);
    f.driveOperation.beat();
}

// A cycle test that asks to be stored: one real-time step at 1000 RPM, collected, on a strip chart.
void OneStoredStep(IdleFixture& f) {
    f.screens.stripChart = true;
    SetCycleSteps(f.runs->Cycle(), records::RealTime, {1000});
    f.runs->Cycle().info.NumberStepsComplete = 1;
}

// The test runs, beats of the reading included, and Stop ends it; the drive confirms its stop.
void RunAndStop(IdleFixture& f) {
    RunOf(*f.runs).Running();
    f.Tells(1000);
    f.Beat();
    f.drive.onStop = [&f] { f.drive.stopped = true; };
    f.shell.PressStop();
    f.RunStopSequence();
}

// Every moment the motor can turn with no motion of this run's own: the drive is read there, and a
// motor started at the drive is told at once and stopped through the one stop, whatever the moment
// has open (a wait, the save question); what the moment was doing goes on as it was. A test in hand
// (or its stop) is not the beat's to judge, nor is this run's own motor coming down.
TEST(IdleMotor, AMotorTurningWithNoMotionOfTheRunsOwnIsReadToldAndStoppedAtEveryMoment) {
    using At = std::function<void()>;
    const struct {
        const char* moment;
        std::function<void(IdleFixture&, const At&)> run;  // calls at() at the moment
        bool found;
        std::function<void(IdleFixture&)> after = {};
    } cases[] = {
        {"start-up", [](IdleFixture&, const At& at) { at(); }, true},
        {"under a box at start-up", [](IdleFixture&, const At& at) {
             const common::ModalScope box;
             at();
         }, true},
        {"between tests, after a stop of none", [](IdleFixture& f, const At& at) {
             f.drive.onStop = [&f] { f.drive.stopped = true; };
             f.runs->RequestStop(ports::StopReason::Gesture);
             f.RunStopSequence();
             ASSERT_TRUE(f.runs->NoTestInHand());
             at();
         }, true},
        {"after a test's end", [](IdleFixture& f, const At& at) {
             RunAndStop(f);
             ASSERT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
             at();
         }, true},
        {"in the pump's run-on", [](IdleFixture& f, const At& at) {
             const auto pump = f.driveOperation.oilPump;
             f.driveOperation.oilPump = [&f, at, pump](bool on, float seconds) {
                 if (!on && f.pump.isEmpty()) {
                     const common::WaitScope wait;
                     at();
                 }
                 pump(on, seconds);
             };
             RunAndStop(f);
         }, true, [](IdleFixture& f) { EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended); }},
        {"under the save question of a cycle test", [](IdleFixture& f, const At& at) {
             LastCycleDataDirectory = f.folder.path();
             OneStoredStep(f);
             f.checks.saveTest = [&f, at](bool) {
                 const common::ModalScope box;
                 EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
                 at();
                 TestFileName = QStringLiteral("TEST.CYC");
                 return true;
             };
             RunAndStop(f);
         }, true, [](IdleFixture& f) {
             // As answered: saved.
             EXPECT_TRUE(QFile::exists(QDir(LastCycleDataDirectory).filePath(QStringLiteral("TEST.CYC"))));
             EXPECT_TRUE(f.shell.message.startsWith(QStringLiteral("The test has ended. Its data is saved in")))
                 << f.shell.message.toStdString();
             EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
             EXPECT_FALSE(f.shell.testLock);
         }},
        {"under the alarm's end-of-test box", [](IdleFixture& f, const At& at) {
             OneStoredStep(f);
             f.runs->Cycle().info.NumberStepsComplete = 0;  // nothing stored: the box alone
             auto alarmed = std::make_shared<bool>(true);
             f.live.AlarmStoppedTest = [alarmed] { return *alarmed; };
             f.live.ClearAlarmStopRequest = [alarmed] { *alarmed = false; };
             f.runs.reset();  // a fresh subsystem: none of the step above in force
             f.Make();
             // As a step the alarm's band held leaves it when the stop comes: the request that gives
             // the speed commands the line (the drive's polls give way to it).
             f.drive.SetHighPriorityRequest(true);
             f.dialogs.onMessage = [&f, at](const QString& text) {
                 if (!text.startsWith(QLatin1String("Test STOPPED because of Alarm Action of a Control!"))) return;
                 const common::ModalScope box;
                 EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
                 at();
             };
             RunAndStop(f);
         }, true, [](IdleFixture& f) {
             EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
             EXPECT_FALSE(f.shell.testLock);
         }},
        {"under the save question of a valve-train test", [](IdleFixture& f, const At& at) {
             f.shell.page = QStringLiteral("Valve Train");
             SetValveTrainSteps(f.runs->ValveTrain());
             f.runs->ValveTrain().info.NumberStepsComplete = 1;
             f.checks.saveTest = [&f, at](bool cycleTest) {
                 EXPECT_FALSE(cycleTest);
                 const common::ModalScope box;
                 at();
                 return false;  // Cancel
             };
             RunAndStop(f);
         }, true, [](IdleFixture& f) {
             EXPECT_EQ(f.shell.message, QStringLiteral("The test has ended. Its data is not saved."));
             EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Ended);
         }},
        {"paused at rest", [](IdleFixture& f, const At& at) {
             RunOf(*f.runs).Starting();
             PauseOneStepRealTime(f);
             f.RunStopSequence();
             ASSERT_TRUE(TestPaused());
             at();
         }, true, [](IdleFixture& f) {
             // Still a pause, and Continue resumes it.
             EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
             EXPECT_TRUE(TestPaused());
             EXPECT_TRUE(f.runs->PauseWindow()->btnContinue->isEnabled());
             f.runs->PauseWindow()->btnContinue->click();
             f.shell.Tick(core::ShellTimer::PausedTest);
             EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
         }},
        {"after a refused start", [](IdleFixture& f, const At& at) {
             f.driveOperation.checkScale = [](const std::function<bool()>&) { return false; };
             PressStart(f.shell);
             f.runs->CycleManualTest();
             ASSERT_EQ(f.runs->Phase(), ports::RunPhase::Idle);
             at();
         }, true},
        {"a test commands the motor", [](IdleFixture& f, const At& at) {
             RunOf(*f.runs).Running();
             at();
         }, false},
        {"a stop is asked", [](IdleFixture& f, const At& at) {
             f.runs->RequestStop(ports::StopReason::Operator);
             at();
         }, false},
        {"paused while the pause's stop brings the motor down", [](IdleFixture& f, const At& at) {
             RunOf(*f.runs).Starting();
             PauseOneStepRealTime(f);
             f.drive.onStop = {};
             f.runs->StopPass();
             at();
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        IdleFixture f;
        Probe p;
        c.run(f, [&] { ProbeNow(f, p); });
        ASSERT_TRUE(p.ran);
        EXPECT_EQ(p.told, c.found);
        if (c.found) {
            EXPECT_TRUE(p.read);
            EXPECT_TRUE(p.stopped);
        }
        if (!c.found) continue;
        // The found motor's stop has ended: the stop's request is gone, nothing stops again.
        f.RunStopSequence();
        EXPECT_FALSE(f.drive.StopHoldsLine());
        if (c.after) c.after(f);
    }
}

// A test's own motor coming down after its stop is this run's: only a rise above the lowest speed
// it came down to is another's start, and once the drive confirmed that stop any speed is one.
TEST(IdleMotor, ARunsOwnMotorComingDownIsNotStoppedButARiseOrASpeedAfterTheConfirmationIs) {
    const struct {
        const char* what;
        std::vector<double> comingDown;  // read after the test's end, before 2000
        bool confirmed;                  // the drive confirmed the test's stop
        bool stopped;
    } cases[] = {
        {"coming down", {2500, 2100}, false, false},
        {"raised at the drive while it came down", {2500, 1500}, false, true},
        {"started at the drive once the test's stop was confirmed", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleFixture f;
        RunOf(*f.runs).Running();
        f.Beat();
        f.drive.stopped = c.confirmed;
        RunOf(*f.runs).Ended();
        for (const double rpm : c.comingDown) {
            f.Tells(rpm);
            f.Beat();
        }
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        f.Tells(2000);
        f.Beat();
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::StopDrive), c.stopped);
        EXPECT_EQ(f.Told(), c.stopped ? 1 : 0);
    }
}

// The drive's confirmation that the test's motor came to rest outweighs what the drive told before it:
// a speed read while the motor still came down (the line held by the stop since) is no start found at
// the next beat, whether the beat comes at once or a moment later; a speed told after the confirmation
// is, also when it comes between two beats that each find the drive still confirming.
TEST(IdleMotor, ASpeedReadBeforeTheStopsConfirmationIsNoMotorFoundTurning) {
    const struct {
        const char* what;
        double readBefore;  // the drive's last reading while the test's stop brought the motor down
        int beatAfterMs;    // from that reading to the first beat after the confirmation
        bool toldAfter;     // a new reading after the confirmation says 2000
        bool betweenBeats = false;  // it comes 100 ms after that beat, 100 ms before the next
    } cases[] = {
        {"coming down, the beat at once", 300, 100, false},
        {"at full speed when the stop held the line", 2000, 400, false},
        {"started after the confirmation", 300, 100, true},
        {"started between two beats after the confirmation", 300, 100, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleFixture f;
        RunOf(*f.runs).Running();
        f.Tells(c.readBefore);
        f.Beat();
        f.clock.Advance(c.beatAfterMs);
        f.drive.stopped = true;
        RunOf(*f.runs).Ended();
        if (c.toldAfter && !c.betweenBeats) f.Tells(2000);
        f.Beat();
        f.clock.Advance(100);
        if (c.betweenBeats) f.Tells(2000);
        f.clock.Advance(100);
        f.Beat();
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::StopDrive), c.toldAfter);
        EXPECT_EQ(f.Told(), c.toldAfter ? 1 : 0);
    }
}

// A motor found turning is held and told until the drive confirms its stop: the pump is held against
// any output's timing from the finding to the confirmation, and the bar's "Stopping the drive!" then
// gives way to the confirmation, with why the drive was stopped kept.
TEST(IdleMotor, AMotorFoundTurningHoldsThePumpAndTheBarTellsTheConfirmation) {
    const struct {
        const char* moment;
        std::function<void(IdleFixture&)> before;
    } cases[] = {
        {"start-up", [](IdleFixture&) {}},
        {"after the end of a stop", [](IdleFixture& f) {
             f.Tells(900);
             f.Beat();
             f.drive.onStop = [&f] { f.drive.stopped = true; };
             f.RunStopSequence();
             f.Tells(0);
             f.Beat();
             EXPECT_TRUE(f.runs->NoTestInHand());
             f.drive.stopCommands = 0;
         }},
        {"started at the drive once the test's stop was confirmed", [](IdleFixture& f) {
             RunOf(*f.runs).Running();
             f.Beat();
             f.drive.stopped = true;
             RunOf(*f.runs).Ended();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        IdleFixture f;
        c.before(f);
        EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
        f.Tells(2000);
        f.Beat();
        EXPECT_TRUE(basAnalogDriver::OilPumpHeld());
        // No test is in hand: leaving loses none.
        EXPECT_FALSE(f.runs->LeaveQuestion().contains(QStringLiteral("lose the test")));
        const QString told = TestRunSubsystem::FoundTurningText(2000);
        EXPECT_EQ(f.shell.message, told);
        // Through the one stop: its sequence sends the command and ends once the drive confirms.
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.runs->StopPass();
        EXPECT_TRUE(basAnalogDriver::OilPumpHeld()) << "released before the drive confirmed";
        EXPECT_EQ(f.shell.message, told);
        f.RunStopSequence();
        EXPECT_EQ(f.shell.message, told.chopped(QStringLiteral("Stopping the drive!").size()) +
                                       QStringLiteral("The drive now confirms the stop: the motor is at rest."));
        // Its box, still open, says the same.
        EXPECT_EQ(f.dialogs.OpenNotices(), QStringList{f.shell.message});
        EXPECT_EQ(f.drive.stopCommands, 1);
        EXPECT_FALSE(f.drive.StopHoldsLine());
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

// A stored real-time test paused at rest by the pause that stops the drive; the drive confirms the
// next stop only when the test says so.
void PauseAtRest(IdleFixture& f) {
    RunOf(*f.runs).Starting();
    PauseOneStepRealTime(f);
    OneStoredStep(f);
    f.RunStopSequence();
    f.drive.onStop = {};
}

// Paused at rest, a motor started at the drive is stopped through the one stop and the pause goes
// on: Continue while it is stopped is refused with the reason and the pause window comes back; once
// the drive has it at rest Continue resumes the test. Stop meanwhile ends the test as "Abort Test"
// would, once the motor is at rest, with its save question.
TEST(IdleMotor, APauseAtRestStaysAPauseWhileAMotorFoundTurningIsStopped) {
    const struct {
        const char* what;
        bool stopPressed;
        bool found;  // false: the motor rests, and the window's double-click asked the stop
        const char* refused;
    } cases[] = {
        {"Continue while it is stopped", false, true,
         "The drive reports the motor turning: the test does not continue until it is at rest."},
        {"Stop while it is stopped", true, true, ""},
        {"Continue while a stop asked at rest runs", false, false,
         "The drive is being stopped: the test does not continue until the drive confirms the motor at rest."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool stopPressed = c.stopPressed;
        IdleFixture f;
        int offered = 0;
        f.checks.saveTest = [&](bool) {
            ++offered;
            return false;
        };
        PauseAtRest(f);
        ASSERT_TRUE(TestPaused());
        // Started at the drive: the drive confirms its stop only when told so below.
        if (c.found) {
            f.Tells(1500);
            f.Beat();
            ASSERT_EQ(f.Told(), 1);
        } else {
            f.Tells(0);
            f.Beat();
            f.runs->RequestStop(ports::StopReason::Gesture);
        }
        f.runs->StopPass();
        EXPECT_EQ(f.drive.stopCommands, 2);
        EXPECT_TRUE(TestPaused());
        // The paused test is still in hand: leaving loses it.
        EXPECT_EQ(f.runs->LeaveQuestion(), QStringLiteral("The motor is stopping.\r\nLeave now and lose the test?"));
        frmPauseTest* pause = f.runs->PauseWindow();
        ASSERT_NE(pause, nullptr);
        if (stopPressed) {
            ASSERT_TRUE(f.runs->StopPausedTest());
            f.shell.Tick(core::ShellTimer::PausedTest);
            EXPECT_EQ(offered, 0) << "the test ended under a motor being stopped";
        } else {
            pause->btnContinue->click();
            f.shell.Tick(core::ShellTimer::PausedTest);
            EXPECT_TRUE(f.shell.message.startsWith(QString::fromUtf8(c.refused))) << f.shell.message.toStdString();
            EXPECT_EQ(f.dialogs.MessageTexts().size(), c.found ? 2 : 1);
            EXPECT_TRUE(pause->isVisible());
        }
        EXPECT_TRUE(f.drive.commanded.isEmpty());
        EXPECT_TRUE(TestPaused());
        // At rest.
        f.drive.stopped = true;
        f.RunStopSequence();
        EXPECT_FALSE(f.drive.StopHoldsLine());
        if (stopPressed) {
            f.shell.Tick(core::ShellTimer::PausedTest);
            EXPECT_EQ(offered, 1);
            EXPECT_TRUE(TestStopped());
            continue;
        }
        EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
        EXPECT_TRUE(TestPaused());
        ASSERT_TRUE(pause->btnContinue->isEnabled());
        pause->btnContinue->click();
        f.shell.Tick(core::ShellTimer::PausedTest);
        EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
    }
}

// A real-time test paused at rest by the pause that stops the drive; the motor started at the drive's
// keypad: while its stop runs, unconfirmed, the phase stays Paused (the tool box and the pause window
// say so), and the stop is the paused test's, not one between tests: the window keeps its pages and
// Start locked. Once the drive confirms, the test is still paused.
TEST(IdleMotor, AMotorStartedAtTheKeypadDuringAPauseAtRestKeepsThePauseAndThePagesLocked) {
    IdleFixture f;
    f.checks.saveTest = [](bool) { return false; };
    PauseAtRest(f);
    ASSERT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
    QList<ports::RunPhase> phases;
    QObject::connect(f.runs.get(), &TestRunSubsystem::PhaseChanged, [&](ports::RunPhase p) { phases << p; });
    f.Tells(1500);
    f.Beat();
    ASSERT_EQ(f.Told(), 1);
    const ports::TestRuns& port = *f.runs;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
        EXPECT_TRUE(TestPaused());
        EXPECT_FALSE(TestStopped());
        EXPECT_FALSE(port.StopBetweenTests()) << "the window would free its pages and Start";
        EXPECT_TRUE(f.drive.StopHoldsLine());
        f.runs->StopPass();
        f.clock.Advance(250);
    }
    EXPECT_GE(f.drive.stopCommands, 2);
    EXPECT_TRUE(phases.isEmpty()) << static_cast<int>(phases.first());
    f.drive.stopped = true;
    f.RunStopSequence();
    EXPECT_FALSE(f.drive.StopHoldsLine());
    EXPECT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
    EXPECT_FALSE(port.StopBetweenTests());
    EXPECT_TRUE(f.drive.commanded.isEmpty());
}

// Paused at rest, a motor found turning is stopped and the drive confirms it; a stop asked at rest
// afterwards (the window's double-click) is no motor found turning: Continue under it is refused with
// the words of a stop asked at rest, whether or not a beat read the motor at rest in between.
TEST(IdleMotor, ContinueUnderAStopAskedAfterAFoundStopWasConfirmedSaysTheDriveIsBeingStopped) {
    const struct {
        const char* what;
        bool beatBetween;  // a beat between the two stops, its reading of the motor at rest old
    } cases[] = {{"no beat between", false}, {"an old reading between", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IdleFixture f;
        f.checks.saveTest = [](bool) { return false; };
        PauseAtRest(f);
        ASSERT_TRUE(TestPaused());
        f.Tells(1500);
        f.Beat();
        ASSERT_EQ(f.Told(), 1);
        f.runs->StopPass();
        // The drive confirms: the found stop ends, the pause goes on.
        f.drive.stopped = true;
        f.RunStopSequence();
        ASSERT_EQ(f.runs->Phase(), ports::RunPhase::Paused);
        ASSERT_FALSE(f.drive.StopHoldsLine());
        if (c.beatBetween) {
            f.Tells(0);
            f.clock.Advance(display::kFreshReadingMs + 500);
            f.Beat();
        }
        f.runs->RequestStop(ports::StopReason::Gesture);
        f.runs->StopPass();
        ASSERT_FALSE(f.drive.stopped);
        frmPauseTest* pause = f.runs->PauseWindow();
        ASSERT_NE(pause, nullptr);
        pause->btnContinue->click();
        f.shell.Tick(core::ShellTimer::PausedTest);
        EXPECT_TRUE(f.shell.message.startsWith(QStringLiteral(
            "The drive is being stopped: the test does not continue until the drive confirms the motor at rest.")))
            << f.shell.message.toStdString();
        EXPECT_TRUE(TestPaused());
        f.drive.stopped = true;
        f.RunStopSequence();
    }
}

// A motor found turning under the save question that the drive has not confirmed at rest when the
// question is answered: the answer stands, and the same stop goes on as a stop between tests (no
// second command before its retry time), its request held throughout; the run says it ended only once
// the drive confirms.
TEST(IdleMotor, AStopUnderTheSaveQuestionGoesOnAfterTheAnswerUntilTheDriveConfirms) {
    IdleFixture f;
    bool answered = false;
    bool releasedUnderTheStop = false;  // the end let the stop's request go while the motor turned
    f.live.ClearAlarmStopRequest = [&] { releasedUnderTheStop = releasedUnderTheStop || !f.drive.StopHoldsLine(); };
    f.runs.reset();
    f.Make();
    LastCycleDataDirectory = f.folder.path();
    OneStoredStep(f);
    f.checks.saveTest = [&](bool) {
        const common::ModalScope box;
        f.drive.onStop = {};
        f.Tells(1500);
        f.Beat();
        f.runs->StopPass();
        EXPECT_EQ(f.drive.stopCommands, 2);
        TestFileName = QStringLiteral("TEST.CYC");
        answered = true;
        return true;
    };
    QList<ports::RunPhase> phasesTurning;  // the phases told after the answer, the motor not at rest
    QObject::connect(f.runs.get(), &TestRunSubsystem::PhaseChanged, [&](ports::RunPhase phase) {
        if (answered && !f.drive.stopped) phasesTurning << phase;
    });
    int passesAfter = 0;
    QString leaveAsked;  // the close box's question while the motor still turns: the test is saved
    f.onPass = [&](qint64) {
        if (answered && ++passesAfter == 5) leaveAsked = f.runs->LeaveQuestion();
        if (answered && passesAfter == 10) f.drive.stopped = true;  // at rest half a second on
    };
    RunAndStop(f);
    EXPECT_EQ(leaveAsked, QStringLiteral("The motor is stopping.\r\nLeave now?"));
    EXPECT_TRUE(QFile::exists(QDir(f.folder.path()).filePath(QStringLiteral("TEST.CYC"))));
    EXPECT_FALSE(releasedUnderTheStop);
    EXPECT_EQ(phasesTurning, QList<ports::RunPhase>{ports::RunPhase::Stopping});
    EXPECT_EQ(f.drive.stopCommands, 2);
    EXPECT_FALSE(f.drive.StopHoldsLine());
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_TRUE(TestStopped());
    EXPECT_TRUE(f.runs->NoTestInHand());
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
        RunOf(*f.runs).Running();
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
                    // While that stop runs a beat shows what its passes show: the freshest the drive gave.
                    f.Tells(1400);
                    f.Beat();
                    EXPECT_EQ(f.screens.readings.last(), qMakePair(10, 1400.0f));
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
        EXPECT_FALSE(f.drive.StopHoldsLine());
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

// Seeded: the motor started at the drive at a random moment of the run-on or of the save question
// after it (or never), its stop confirmed after a random time, another stop asked at a random moment,
// the question answered after a random time, reads from every beat. The pump's output never goes off,
// not even for an instant, from a beat that told the motor turning until the drive confirmed it at
// rest; a motor told turning gets its stop command within two of the stop timer's ticks whatever is
// open, no speed goes out once the stop began, the run-on ends and the question's answer stands.
TEST(IdleMotor, SeededRunOnsNeverSwitchThePumpOffUnderAMotorToldTurning) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Into the run-on (before its first reading, or about it, or into the save question); -1: never.
        const int when = draw(0, 6);
        const qint64 startsAfter = when == 0 ? -1 : when == 1 ? 0 : when == 2 ? draw(0, 300) : draw(0, 9000);
        const qint64 saveOpenMs = draw(0, 5000);  // the save question stays open this long
        const qint64 restsAfter = draw(100, 8000);                         // after a stop command there
        const qint64 otherStopAfter = draw(0, 1) == 0 ? -1 : draw(0, 6000);
        const qint64 beatEvery = draw(100, 600);
        const bool priorityLeft = draw(0, 1) == 1;  // a step left the speed's priority on the line
        IdleFixture f;
        OneStoredStep(f);
        int offered = 0;
        bool lineHeldUnderQuestion = false;  // the drive's polls kept off the line under the question
        f.checks.saveTest = [&](bool) {
            ++offered;
            lineHeldUnderQuestion = f.drive.HighPriorityRequest();
            const common::ModalScope box;
            common::Wait(saveOpenMs);
            return false;
        };
        RunOf(*f.runs).Running();
        f.drive.SetHighPriorityRequest(priorityLeft);
        f.Beat();
        qint64 runOnAt = -1;
        qint64 stopAt = -1;
        qint64 toldAt = -1;  // a beat first read the motor started at the drive
        bool turning = false;
        bool toldTurning = false;  // a beat read the motor turning, and the drive has not confirmed it at rest since
        bool started = false;
        bool otherAsked = false;
        bool hung = false;
        f.drive.onStop = [&] {
            if (runOnAt < 0 || !turning) f.drive.stopped = true;
            else if (stopAt < 0) stopAt = f.clock.NowMs();  // the motor rests that long after the first
        };
        qint64 lastPass = 0;
        qint64 lastBeat = 0;
        int unheld = 0;  // moments a motor told turning was not confirmed at rest and an output's timing could switch the pump off
        // The world's time: waits turn it, and so do the stop's passes once nothing waits.
        const std::function<void(qint64)> world = [&](qint64 now) {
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
                if (turning && toldAt < 0) toldAt = now;
                f.Beat();
            }
            if (toldTurning && !basAnalogDriver::OilPumpHeld()) ++unheld;
            if (!f.shell.TimerActive(core::ShellTimer::StopDrive) || now - lastPass < 50) return;
            lastPass = now;
            f.runs->StopPass();
        };
        f.clock.onIdle = world;
        f.onPass = world;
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
        f.onPass = {};
        FormUnloading = false;
        ASSERT_FALSE(hung) << "the run-on never ended";
        EXPECT_EQ(f.drive.commanded.size(), speeds) << "a speed went out after the stop began";
        ASSERT_FALSE(f.driveOperation.output.isEmpty());
        EXPECT_FALSE(f.driveOperation.output.last().first);
        EXPECT_EQ(offUnderTurning, 0) << "the pump went off under a motor told turning";
        EXPECT_EQ(unheld, 0) << "an output's timing could switch the pump off under a motor told turning";
        EXPECT_FALSE(lineHeldUnderQuestion) << "the drive's polls were kept off the line under the save question";
        EXPECT_FALSE(turning && toldTurning) << "left turning";
        if (toldAt >= 0) {
            ASSERT_GE(stopAt, 0) << "no stop command for the motor told turning";
            EXPECT_LE(stopAt - toldAt, 100);
        }
        EXPECT_EQ(offered, 1);
        EXPECT_TRUE(f.shell.messages.contains(QStringLiteral("The test has ended. Its data is not saved.")));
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

    f.driveOperation.motor = {};
    f.Beat();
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
        RunOf(*f.runs).Running();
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

// The beat and the stop's passes show the speed on the screen's items as a display pass does, to the
// fraction of an RPM: a rounded one would take an item across its alarm band's edge (1999.6 under a
// band from 2000) and back at the next push or pass, its colour flickering while no action is asked.
TEST(IdleMotor, TheSpeedIsShownOnTheScreenAsADisplayPassShowsIt) {
    const struct {
        const char* moment;
        bool ownMotion;
        bool stopPass;  // shown by the stop's pass (the beat's otherwise)
    } cases[] = {
        {"the beat in a test's own motion", true, false},
        {"the beat with no test in hand", false, false},
        {"the stop's pass", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        IdleFixture f;
        f.drive.onStop = {};
        if (c.ownMotion) RunOf(*f.runs).Running();
        if (c.stopPass) {
            f.shell.PressStop();
            f.runs->StopPass();
            ASSERT_EQ(f.drive.stopCommands, 1);
            f.clock.Advance(50);
        }
        f.Tells(1999.6);
        if (c.stopPass) f.runs->StopPass();
        else f.Beat();
        const auto speed = std::find_if(f.screens.readings.rbegin(), f.screens.readings.rend(),
                                        [](const QPair<int, float>& r) { return r.first == 10; });
        ASSERT_NE(speed, f.screens.readings.rend());
        // The drive's 1999.6 as told, not rounded to 2000.
        EXPECT_EQ(*speed, qMakePair(10, 1999.6f));
        f.drive.stopped = true;
        f.drive.onStop = [&f] { f.drive.stopped = true; };
        f.RunStopSequence();
    }
}

// The drive's other readings (current, horsepower, voltage, heat sink) follow the beat as noted, an
// unread one as its 0, only while a test's speed is commanded, as a display pass shows them; at no
// other moment, and at none once the window goes.
TEST(IdleMotor, TheDrivesOtherReadingsFollowTheBeatOnlyWhileASpeedIsCommanded) {
    const struct {
        const char* moment;
        ports::RunPhase phase;
        bool commanded;
        bool windowGoes;
        bool others;  // 11 to 14 shown
    } cases[] = {
        {"a speed commanded", ports::RunPhase::Running, true, false, true},
        {"a test before its speed", ports::RunPhase::Starting, false, false, false},
        {"no test in hand", ports::RunPhase::Idle, false, false, false},
        {"the window goes", ports::RunPhase::Running, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        IdleFixture f;
        DriveSignals = {};  // none from a test before
        NoteDriveSignal(11, 12.5f, f.clock.NowMs());
        NoteDriveSignal(12, 3.25f, f.clock.NowMs());
        NoteDriveSignal(13, 398, f.clock.NowMs());
        if (c.commanded) RunOf(*f.runs).Running();
        else if (c.phase == ports::RunPhase::Starting) RunOf(*f.runs).Starting();
        FormUnloading = c.windowGoes;
        f.Tells(1500);
        f.screens.readings.clear();
        f.Beat();
        using Shown = QList<QPair<int, float>>;
        Shown others;
        for (const auto& r : f.screens.readings)
            if (r.first != 10) others << r;
        const Shown noted{{11, 12.5f}, {12, 3.25f}, {13, 398}, {14, 0}};
        EXPECT_EQ(others, c.others ? noted : Shown());
        EXPECT_EQ(f.screens.readings.isEmpty(), c.windowGoes);
        FormUnloading = false;
        RunOf(*f.runs).Idle();
    }
}

// The screen's live pass leaves the line to a stop and comes back once the stop has let it go: after
// a motor found turning between tests, or under the save question, is stopped, the passes run again
// (the items follow their signals and an alarm output the test left on is timed off).
TEST(IdleMotor, TheScreensPassRunsAgainOnceAMotorFoundTurningIsStopped) {
    struct CountingScreens : FakeScreens {
        void UpdateCycleScreen() override { ++passes; }
        int passes = 0;
    };
    enum class At { BetweenTests, UnderTheSaveQuestion };
    for (const At at : {At::BetweenTests, At::UnderTheSaveQuestion}) {
        SCOPED_TRACE(at == At::BetweenTests ? "between tests" : "under the save question");
        IdleFixture f;
        CountingScreens screens;
        screens.stripChart = true;
        screens.controls.Resize(1);
        f.runs.reset();  // the beat is the last one made's
        f.runs = std::make_unique<TestRunSubsystem>(f.shell, f.drive, RunPorts{&f.driveOperation, &screens, &f.checks, &f.database,
                                                                                      &f.live});
        f.shell.runs = f.runs.get();
        f.shell.SetTimerHandler(core::ShellTimer::CycleAnalog, [&f] { f.runs->CycleAnalogPass(); });
        AnalogDriversReady = true;
        LastCycleDataDirectory = f.folder.path();
        SetCycleSteps(f.runs->Cycle(), records::RealTime, {1000});
        f.runs->Cycle().info.NumberStepsComplete = 1;
        // The motor started at the drive: found, its stop takes the line, and a pass comes meanwhile.
        const auto find = [&f] {
            f.Tells(2000);
            f.Beat();
            f.runs->StopPass();
            ASSERT_TRUE(f.drive.StopHoldsLine());
            f.shell.Tick(core::ShellTimer::CycleAnalog);
        };
        f.checks.saveTest = [&](bool) {
            const common::ModalScope box;
            if (at == At::UnderTheSaveQuestion) find();
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        RunAndStop(f);
        if (at == At::BetweenTests) {
            ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::CycleAnalog));
            find();
        }
        f.RunStopSequence();
        ASSERT_FALSE(f.drive.StopHoldsLine());
        ASSERT_TRUE(f.runs->NoTestInHand());
        const int before = screens.passes;
        EXPECT_TRUE(f.shell.Tick(core::ShellTimer::CycleAnalog) && screens.passes > before)
            << "no pass of the screen runs after the stop";
        AnalogDriversReady = false;
    }
}
