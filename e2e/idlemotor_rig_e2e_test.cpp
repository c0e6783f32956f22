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

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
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
        shown = std::max<int>(shown, basMorvanel::DriveSignalRPM);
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
    EXPECT_TRUE(rig.WaitFor([&] { return !rig.Runs().Drive().StopDriveRequest(); }, 15000));
    // Told once for the one finding.
    const QStringList texts = rig.Dialogs().MessageTexts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("no test of this run started it")); }),
              1);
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
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1 && !rig.Runs().Drive().StopDriveRequest(); }, 15000));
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
// and stopped through the one stop; the pump runs on until it is at rest, and the test ends.
TEST(IdleMotorOnTheRig, InTheRunOnActRpmIsTheDrivesAndAMotorStartedThereIsStopped) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    basMorvanel::OilPumpTimeOffDelay = 4;
    rig.OneManualStep(300);
    rig.Click(QStringLiteral("Cycle"));
    auto* box = rig.Runs().CycleToolboxWindow();
    ASSERT_NE(box, nullptr);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 100; }, 10000)) << rig.Rig().MotorRPM();
    rig.Click(QStringLiteral("Stop"));

    // The run-on waits inside the stop's pass: what it shows is looked at from a timer, as the window
    // runs its own there.
    const auto runningOn = [&] { return rig.Runs().Phase() == ports::RunPhase::RunningOn; };
    enum { BeforeRunOn, AtRest, Turning } stage = BeforeRunOn;
    QElapsedTimer inStage;
    bool currentAtRest = false;  // ACT RPM and the Actual RPM reading shown current, at 0
    int stopsBefore = 0;
    int shown = 0;
    bool stopped = false, restedInRunOn = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        switch (stage) {
            case BeforeRunOn:
                if (!runningOn()) return;
                stage = AtRest;
                inStage.start();
                return;
            case AtRest:
                if (basMorvanel::DriveSignalTick(10) >= 0 && !display::ShownStale(box->ActRPM) && runningOn())
                    currentAtRest = box->ActRPM->Value() == 0;
                if (!currentAtRest && inStage.elapsed() < 3000) return;
                // Started at the drive.
                stopsBefore = static_cast<int>(rig.StopTelegramTimes().size());
                TurnAtTheDrive(rig.Rig(), 0.25);
                stage = Turning;
                return;
            case Turning:
                shown = std::max(shown, static_cast<int>(box->ActRPM->Value()));
                stopped = stopped || rig.StopTelegramTimes().size() > stopsBefore;
                if (stopped && rig.Rig().MotorRPM() < 1 && runningOn()) restedInRunOn = true;
                return;
        }
    });
    look.start(10);
    EXPECT_TRUE(rig.WaitFor([&] {
        return stage == Turning && !runningOn() && basMorvanel::TestStopped() && !rig.Runs().Drive().StopDriveRequest();
    }, 40000));
    look.stop();
    EXPECT_TRUE(currentAtRest) << "ACT RPM is hatched in the run-on";
    EXPECT_GT(shown, 100);
    EXPECT_TRUE(stopped);
    // Told in the window at once, and by a box once the run-on's wait has returned.
    EXPECT_TRUE(rig.WaitFor([&] { return Told(rig); }, 3000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(restedInRunOn) << "the run-on ended before the motor was at rest";
    EXPECT_LT(rig.Rig().MotorRPM(), 1);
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
    bool asked = false, currentAtRest = false, stopped = false, rested = false, toldUnder = false;
    int shown = 0;
    rig.Dialogs().QueueModal([&](QDialog& d) {
        auto* f = qobject_cast<checkinfo::frmSaveTestInfo*>(&d);
        if (!f) return 0;
        asked = true;
        QElapsedTimer inStage;
        inStage.start();
        enum { AtRest, Turning } stage = AtRest;
        int stopsBefore = 0;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (inStage.elapsed() > 30000) {
                f->btnCancel_Click();  // the test's limit: the question is not left open
                return;
            }
            switch (stage) {
                case AtRest:
                    // Read there, not a reading left from the run-on: current well into the question.
                    if (inStage.elapsed() >= 1500 && !display::ShownStale(box->ActRPM) &&
                        basMorvanel::DriveSignalTick(10) >= 0 && common::TickCount() - basMorvanel::DriveSignalTick(10) < 1000)
                        currentAtRest = box->ActRPM->Value() == 0;
                    if (!currentAtRest && inStage.elapsed() < 4000) return;
                    stopsBefore = static_cast<int>(rig.StopTelegramTimes().size());
                    TurnAtTheDrive(rig.Rig(), 0.25);
                    stage = Turning;
                    return;
                case Turning:
                    shown = std::max(shown, static_cast<int>(box->ActRPM->Value()));
                    toldUnder = toldUnder || Told(rig);
                    stopped = stopped || rig.StopTelegramTimes().size() > stopsBefore;
                    if (!stopped || rig.Rig().MotorRPM() >= 1) return;
                    rested = true;
                    f->txtTestName->setText(QStringLiteral("answered after the stop"));
                    f->btnOk_Click();
                    return;
            }
        });
        look.start(10);
        return d.exec();
    });
    rig.Click(QStringLiteral("Start"));
    EXPECT_TRUE(rig.WaitFor([&] { return asked && basMorvanel::TestStopped() && !rig.Runs().Drive().StopDriveRequest(); },
                            90000));
    EXPECT_TRUE(asked) << "the save question never came";
    EXPECT_TRUE(currentAtRest) << "ACT RPM is not the drive's under the save question";
    EXPECT_GT(shown, 100);
    EXPECT_TRUE(toldUnder) << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(rested) << "the question was answered before the motor was at rest";
    EXPECT_LT(rig.Rig().MotorRPM(), 1);
    // The answer stands: the test is saved.
    const QStringList files = QDir(basMorvanel::LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(rig.Runs().Phase(), ports::RunPhase::Ended);
}

}  // namespace
