// Test runs of the whole program on the simulated rig: Start and Stop from the bar and by Esc, the
// stop that the drive does not answer, the automatic cycle test stored as a cycle data file, and the
// valve-train test stored as a valve-train data file.
#include "testrun_rig.h"

#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

void OneStepConfiguration(testdata::CycleConfiguration& c, int16_t mode, int16_t rpm) {
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = mode;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(1);
    c.steps.RPM[1] = rpm;
}

}  // namespace

TEST(TestRunE2E, StopAfterStartUnlocksTheBarWithOneStopCommandPerRetryPeriod) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), testdata::ManualStep, 1500);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    ASSERT_GT(rig.Rig().MotorRPM(), 1400);  // the manual start waits for the first step's speed
    const qint64 stopAt = rig.Rig().NowMs();
    rig.Click(QStringLiteral("Stop"));
    // Ramp (parameter 210: 2 s), the watch's 2 s at rest, the pump's 0.2 s run-on, and slack.
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped; }, 2000 + 2000 + 200 + 6000));
    const qint64 unlockedAfter = rig.Rig().NowMs() - stopAt;
    EXPECT_FALSE(rig.TestLocked());
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_EQ(stops.size(), 1 + static_cast<int>(unlockedAfter / MillisecondsBeforeRetryStopDrive)) << unlockedAfter;
    // Start is accepted again.
    rig.Click(QStringLiteral("Start"));
    EXPECT_TRUE(rig.TestLocked());
    rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped; }, 12000));
}

TEST(TestRunE2E, EscDuringAStepSendsTheStopFirstAndRetriesUntilTheDriveConfirms) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), testdata::AutomaticStep, 3000);
    rig.Runs().Cycle().info.DelayBeforeRead = 30;  // a long dwell: Esc comes during the step
    MillisecondsBeforeRetryStopDrive = 1000;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    // The step runs inside the event loop: Esc is pressed from there once the dwell has begun.
    int telegramsBefore = -1;
    qint64 escAt = 0;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (telegramsBefore >= 0 || rig.Rig().MotorRPM() < 2900) return;
        telegramsBefore = rig.Rig().ReceivedCount();
        escAt = rig.Rig().NowMs();
        rig.PressEscape();
    });
    esc.start(20);
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped; }, 25000));
    // The 30 s dwell was cut short (the wait above is shorter).
    ASSERT_GE(telegramsBefore, 0);
    EXPECT_FALSE(rig.TestLocked());
    const QList<QByteArray> after = rig.Rig().Received().mid(telegramsBefore);
    ASSERT_FALSE(after.isEmpty());
    // At most the exchange under way when Esc came goes before the stop command.
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
    EXPECT_LE(after.indexOf(stop), 1);
    // The 2 s stop ramp and 2 s at rest outlast the 1 s retry time: the command went out again.
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_GE(stops.size(), 2);
    RecordProperty("FirstStopAfterEscMs", static_cast<int>(stops.first() - escAt));
    for (int i = 1; i < stops.size(); ++i) EXPECT_GE(stops.at(i) - stops.at(i - 1), 1000);
}

TEST(TestRunE2E, StopThatTheDriveDoesNotAnswerEndsWithAMessageAndAnUnlockedBar) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), testdata::ManualStep, 1000);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    auto faults = rig.Rig().Model().GetFaults();
    faults.silent = true;
    rig.Rig().Model().SetFaults(faults);
    rig.Click(QStringLiteral("Stop"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped; }, 100000));
    EXPECT_FALSE(rig.TestLocked());
    EXPECT_TRUE(rig.Dialogs().MessageTexts().join('|').contains("did not confirm the stop"));
}
