// The motor with no test in hand, on the simulated rig: a motor left turning by an earlier run (or
// started at the drive) is read from the program's first second, shown, told and stopped through the
// one stop; between tests the read-outs show what the drive says, hatched when it says nothing.
#include "testrun_rig.h"

#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/signalscan.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "testruns/cycletoolbox.h"
#include "checkinfo/frmsavetestinfo.h"
#include "common/clock.h"
#include "common/testing.h"
#include "core/registrysettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QThread>
#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <gtest/gtest.h>

namespace {

// What a run command at the drive's keypad, or one an earlier run left, does: the motor turns at
// `share` of the drive's maximum reference with no ramp.
void TurnAtTheDrive(rigsim::PtyRig& rig, double share) {
    rig.Model().SetValue(207, 0);
    rig.Model().Handle(basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kRunClockwise,
                                                             static_cast<int32_t>(share * 16384)),
                       rig.NowMs());
}

bool Told(TestRunRig& rig) {
    for (const QString& t : rig.Dialogs().MessageTexts())
        if (t.contains(QStringLiteral("no test of this run started it"))) return true;
    return false;
}

// A motor started at the drive at a moment with no motion of the run's own, watched from a timer (the
// moment's own wait or box runs the event loop): the read-outs at rest, then the start, the speed ACT
// RPM shows, the stop telegram and the rest again.
struct StartAtTheDrive {
    StartAtTheDrive(TestRunRig& r, testruns::frmCycleToolbox* b) : rig(r), box(b) {}
    // At rest: `current` says the read-outs are the drive's now. The motor is started once they were
    // seen at 0, or after patienceMs all the same (the test then fails on currentAtRest).
    void LookAtRest(bool current, qint64 patienceMs) {
        if (!since.isValid()) since.start();
        if (current && !display::ShownStale(box->ActRPM)) currentAtRest = box->ActRPM->Value() == 0;
        if (!currentAtRest && since.elapsed() < patienceMs) return;
        stopsBefore = static_cast<int>(rig.StopTelegramTimes().size());
        if (stopRamp > 0) rig.Rig().Model().SetValue(210, stopRamp);
        TurnAtTheDrive(rig.Rig(), 0.25);
        started = true;
    }
    void LookTurning() {
        shown = std::max(shown, static_cast<int>(box->ActRPM->Value()));
        stopped = stopped || rig.StopTelegramTimes().size() > stopsBefore;
    }
    bool AtRestAgain() const { return stopped && rig.Rig().MotorRPM() < 1; }

    TestRunRig& rig;
    testruns::frmCycleToolbox* box;
    QElapsedTimer since;
    double stopRamp = 0;  // the drive's stop ramp (210, s) set with the start; 0: as it is
    bool currentAtRest = false;  // ACT RPM and the Actual RPM reading shown current, at 0
    bool started = false;
    int stopsBefore = 0;
    int shown = 0;
    bool stopped = false;
};

TEST(IdleMotorOnTheRig, AMotorLeftTurningIsReadShownToldAndStoppedFromStartUp) {
    TestRunRig rig;
    rig.onRigStarted = [](rigsim::PtyRig& r) {
        TurnAtTheDrive(r, 0.5);
        r.Model().SetValue(210, 4);  // a stop ramp long enough to click Start meanwhile
    };
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    const double turning = rig.Rig().MotorRPM();
    ASSERT_GT(turning, 100);
    // Read and shown: the actual speed as the drive says, not 0.
    int shown = 0;
    EXPECT_TRUE(rig.WaitFor([&] {
        shown = std::max<int>(shown, static_cast<int>(std::lround(rig.Window().Ports().drive->Motor().rpm)));
        return !rig.StopTelegramTimes().isEmpty();
    }, 3000));
    EXPECT_NEAR(shown, turning, turning * 0.02);
    // Told, and at rest through the one stop; Start meanwhile is refused with the reason.
    EXPECT_TRUE(rig.WaitFor([&] { return Told(rig); }, 3000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    rig.Click(QStringLiteral("Cycle"));
    ASSERT_TRUE(rig.Settle());
    ASSERT_GT(rig.Rig().MotorRPM(), 1);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.Settle());
    EXPECT_TRUE(rig.Dialogs().MessageTexts().last().startsWith(QStringLiteral("The drive is being stopped")))
        << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_EQ(rig.Runs().Phase(), ports::RunPhase::Stopping);
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 15000));
    EXPECT_TRUE(rig.WaitFor([&] { return !rig.Runs().Drive().StopHoldsLine(); }, 15000));
    // Told once for the one finding.
    const QStringList texts = rig.Dialogs().MessageTexts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("no test of this run started it")); }),
              1);
}

namespace {
// The drive set-up's box about the drive's feedback waits, as the operator leaves it open, until the
// drive has had a stop telegram or 5 s have passed; what happened meanwhile is kept.
struct WaitingFeedbackBox : dialogs::ScopedScriptedDialogs {
    explicit WaitingFeedbackBox(TestRunRig& r) : rig(r) {}
    void OnRecord(const dialogs::Record& r) override {
        if (r.kind != QLatin1String("msgbox")) return;
        if (r.text.contains(QStringLiteral("no test of this run started it"))) toldUnderBox = toldUnderBox || waiting;
        if (!r.text.contains(QStringLiteral("Drive Feedback is turned off")) || waiting) return;
        waiting = true;
        QElapsedTimer open;
        open.start();
        while (rig.StopTelegramTimes().isEmpty() && open.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        stoppedUnderBox = !rig.StopTelegramTimes().isEmpty();
        QCoreApplication::processEvents();
        waiting = false;
        waited = true;
    }
    TestRunRig& rig;
    bool waiting = false, waited = false, stoppedUnderBox = false, toldUnderBox = false;
};
}  // namespace

// A motor left turning is read, told and stopped while the drive set-up's box waits for the operator.
TEST(IdleMotorOnTheRig, AMotorLeftTurningIsStoppedWhileTheSetUpsBoxWaits) {
    TestRunRig rig;
    rig.onRigStarted = [](rigsim::PtyRig& r) {
        r.Model().SetRawValue(100, 0);  // feedback off: the set-up says so in a box
        r.Model().SetRawValue(202, 751);
        TurnAtTheDrive(r, 0.5);
    };
    WaitingFeedbackBox box(rig);
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_TRUE(box.waited);
    EXPECT_TRUE(box.stoppedUnderBox);
    EXPECT_TRUE(box.toldUnderBox);
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 15000));
}

TEST(IdleMotorOnTheRig, BetweenTestsActRpmIsTheDrivesAndHatchedWhenTheDriveIsSilent) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.Click(QStringLiteral("Cycle"));
    ASSERT_TRUE(rig.Settle());
    auto* box = rig.Runs().CycleToolboxWindow();
    ASSERT_NE(box, nullptr);
    // At rest, as the drive says: 0, current.
    EXPECT_TRUE(rig.WaitFor([&] { return !display::ShownStale(box->ActRPM); }, 3000));
    EXPECT_EQ(box->ActRPM->Value(), 0);

    // Started at the drive: ACT RPM shows it, and the one stop brings it to rest.
    TurnAtTheDrive(rig.Rig(), 0.25);
    int shown = 0;
    EXPECT_TRUE(rig.WaitFor([&] {
        shown = std::max(shown, static_cast<int>(box->ActRPM->Value()));
        return !rig.StopTelegramTimes().isEmpty();
    }, 3000));
    EXPECT_GT(shown, 100);
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1 && !rig.Runs().Drive().StopHoldsLine(); }, 15000));
    EXPECT_TRUE(rig.WaitFor([&] { return Told(rig); }, 3000));

    // The line cut: the drive tells nothing, and ACT RPM is hatched over its last value.
    rigsim::Faults cut;
    cut.lineCut = true;
    rig.Rig().Model().SetFaults(cut);
    EXPECT_TRUE(rig.WaitFor([&] { return display::ShownStale(box->ActRPM); }, 5000));
    rig.Rig().Model().SetFaults({});
    EXPECT_TRUE(rig.WaitFor([&] { return !display::ShownStale(box->ActRPM); }, 5000));
}

// After a test's stop, in the oil pump's run-on: ACT RPM and the Actual RPM reading are the drive's
// (current, not the rest assumed at the stop), and a motor started at the drive then is shown, told
// and stopped through the one stop; the pump runs on until it is at rest, and the test ends. The
// board's pump output (output 1) is not written off once that stop went out until the motor is at
// rest, also when the stop outlasts the run-on's time.
TEST(IdleMotorOnTheRig, InTheRunOnActRpmIsTheDrivesAndAMotorStartedThereIsStopped) {
    const struct {
        const char* what;
        double stopRampAtDrive;  // seconds from full speed to rest (210); 0: as the test left it
    } rows[] = {{"a quick stop", 0}, {"a stop that outlasts the run-on's time", 24}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestRunRig rig;
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        ASSERT_TRUE(rig.BoardCallsReadable());
        // The board's output writes since the calls were cleared, each with whether it has the pump off.
        const auto pumpWrites = [&] {
            QList<bool> offs;
            for (const QString& c : rig.BoardCalls().filter(QStringLiteral("K_DOWrite"))) offs << TestRunRig::PumpOffIn(c);
            return offs;
        };
        basMorvanel::OilPumpTimeOffDelay = 4;
        rig.OneManualStep(300);
        rig.Click(QStringLiteral("Cycle"));
        auto* box = rig.Runs().CycleToolboxWindow();
        ASSERT_NE(box, nullptr);
        rig.Click(QStringLiteral("Start"));
        ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 100; }, 10000)) << rig.Rig().MotorRPM();
        rig.Click(QStringLiteral("Stop"));

        // The run-on waits inside the stop's pass: what it shows is looked at from a timer, as the
        // window runs its own there.
        const auto runningOn = [&] { return rig.Runs().Phase() == ports::RunPhase::RunningOn; };
        StartAtTheDrive watch(rig, box);
        watch.stopRamp = row.stopRampAtDrive;
        bool restedInRunOn = false, cleared = false;
        QList<bool> writesWhileStopping;  // from the stop's command to the motor at rest
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!watch.since.isValid() && !runningOn()) return;
            if (!watch.started) {
                watch.LookAtRest(rig.Window().Ports().drive->Motor().tick >= 0 && runningOn(), 3000);
                return;
            }
            watch.LookTurning();
            if (watch.stopped && !std::exchange(cleared, true)) rig.ClearBoardCalls();
            if (!restedInRunOn && watch.AtRestAgain() && runningOn()) {
                restedInRunOn = true;
                writesWhileStopping = pumpWrites();
            }
        });
        look.start(10);
        EXPECT_TRUE(rig.WaitFor([&] {
            return watch.started && !runningOn() && basMorvanel::TestStopped() && !rig.Runs().Drive().StopHoldsLine();
        }, 40000));
        look.stop();
        EXPECT_TRUE(watch.currentAtRest) << "ACT RPM is hatched in the run-on";
        EXPECT_GT(watch.shown, 100);
        EXPECT_TRUE(watch.stopped);
        // Told in the window and by a box at once.
        EXPECT_TRUE(rig.WaitFor([&] { return Told(rig); }, 3000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
        EXPECT_TRUE(restedInRunOn) << "the run-on ended before the motor was at rest";
        EXPECT_LT(rig.Rig().MotorRPM(), 1);
        EXPECT_FALSE(writesWhileStopping.contains(true)) << "the pump went off under the motor being stopped";
        // The run-on ended with the pump off.
        const QList<bool> writes = pumpWrites();
        ASSERT_FALSE(writes.isEmpty());
        EXPECT_TRUE(writes.last()) << "the pump was left on";
    }
}

// Under the save question after a test (the motor at rest, the drive's stop confirmed): the drive is
// read there (ACT RPM current), and a motor started at the drive while the question is open is shown,
// told and stopped through the one stop before the question is answered; the answer then stands.
TEST(IdleMotorOnTheRig, UnderTheSaveQuestionAMotorStartedAtTheDriveIsReadToldAndStopped) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    basMorvanel::OilPumpTimeOffDelay = 1;
    rig.OneStepToStore(600);
    auto* box = rig.Runs().CycleToolboxWindow();
    ASSERT_NE(box, nullptr);
    const testing_support::RealModalWindows real;
    StartAtTheDrive watch(rig, box);
    bool asked = false, rested = false, toldUnder = false;
    rig.Dialogs().QueueModal([&](QDialog& d) {
        auto* f = qobject_cast<checkinfo::frmSaveTestInfo*>(&d);
        if (!f) return 0;
        asked = true;
        QElapsedTimer open;
        open.start();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (open.elapsed() > 30000) {
                f->btnCancel_Click();  // the test's limit: the question is not left open
                return;
            }
            if (!watch.started) {
                // Read there, not a reading left from the run-on: current well into the question.
                const qint64 tick = rig.Window().Ports().drive->Motor().tick;
                watch.LookAtRest(open.elapsed() >= 1500 && tick >= 0 && common::TickCount() - tick < 1000, 4000);
                return;
            }
            watch.LookTurning();
            toldUnder = toldUnder || Told(rig);
            if (!watch.AtRestAgain()) return;
            rested = true;
            f->txtTestName->setText(QStringLiteral("answered after the stop"));
            f->btnOk_Click();
        });
        look.start(10);
        return d.exec();
    });
    rig.Click(QStringLiteral("Start"));
    EXPECT_TRUE(rig.WaitFor([&] { return asked && basMorvanel::TestStopped() && !rig.Runs().Drive().StopHoldsLine(); },
                            90000));
    EXPECT_TRUE(asked) << "the save question never came";
    EXPECT_TRUE(watch.currentAtRest) << "ACT RPM is not the drive's under the save question";
    EXPECT_GT(watch.shown, 100);
    EXPECT_TRUE(toldUnder) << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(watch.stopped);
    EXPECT_TRUE(rested) << "the question was answered before the motor was at rest";
    EXPECT_LT(rig.Rig().MotorRPM(), 1);
    // The answer stands: the test is saved.
    const QStringList files = QDir(basMorvanel::LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(rig.Runs().Phase(), ports::RunPhase::Ended);
}

}  // namespace
