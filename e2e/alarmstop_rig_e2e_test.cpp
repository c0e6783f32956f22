// The alarm stop of a read-out on Actual RPM while a test collects, on the simulated rig: a band from
// 1800 RPM that stops the test with AlarmStopTime 2000 ms puts the stop command on the line within
// 2.75 s of the motor reaching 1800 RPM, in a real-time test of 1 s steps and in an automatic test of
// steps 500, 1000, 2000, 3000, and no faster speed than 2000 RPM is commanded meanwhile. One try of
// each; MORVANEL_X_TRIES runs more. An automatic test that the alarm stops after three steps offers
// them and stores them.
#include "alarmscreen_testing.h"
#include "programtime.h"
#include "testrun_rig.h"

#include "common/clock.h"
#include "common/vbtext.h"
#include "controls/velocor/drivecontrol.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "records/cyclefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <gtest/gtest.h>

using namespace basMorvanel;
using alarmtrial::AlarmScreen;
using alarmtrial::Steps;

namespace {

constexpr qint64 kBoundMs = 2750;

struct Outcome {
    qint64 belowAt = -1;    // the last look at the motor below 1800 RPM before it was at or above (rig ms)
    qint64 stopAt = -1;     // the first stop command of the test (rig ms)
    qint64 readyWaitMs = 0;  // of that span, what the program waited for a processor
    qint64 toldAt = -1;      // when the drive gave the first speed of 1800 RPM or more the program read (rig ms)
    double highestReference = 0;
};

// eachLook runs at every look, before it is taken (the operator's hand during the test).
Outcome RunUntilStopped(TestRunRig& rig, const std::function<void()>& eachLook = {}) {
    Outcome o;
    const int stopsBefore = static_cast<int>(rig.StopTelegramTimes().size());
    bool reached = false;
    // (rig ms, the program's wait for a processor so far), a look at a time.
    QList<QPair<qint64, qint64>> waits;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (eachLook) eachLook();
        const qint64 now = rig.Rig().NowMs();
        if (o.toldAt < 0 && DriveCommanded()) {
            const drive::MotorReading m = rig.Window().Ports().drive->Motor();
            if (m.tick >= 0 && m.rpm >= 1800) o.toldAt = m.tick + (now - common::TickCount());
        }
        waits.append({now, std::max<qint64>(0, programtime::ReadyWaitMs())});
        if (!reached) {
            if (rig.Rig().MotorRPM() >= 1800) reached = true;
            else o.belowAt = now;
        }
        // The speeds this test commands (the reference of the test before stays until its first).
        if (DriveCommanded() && !rig.Window().Ui().Drive->StopHoldsLine())
            o.highestReference = std::max(o.highestReference, vb::Val(rig.Window().Ui().Drive->RPM()));
    });
    look.start(5);
    rig.AnswerSaveDialog(false);
    rig.Click(QStringLiteral("Start"));
    rig.WaitFor([] { return TestStopped(); }, 60000);
    look.stop();
    const QList<qint64> stops = rig.StopTelegramTimes();
    if (stops.size() > stopsBefore) o.stopAt = stops.at(stopsBefore);
    // The wait by the last look at or before a moment (the first look when none was before it).
    const auto waitAt = [&](qint64 at) {
        qint64 w = waits.isEmpty() ? 0 : waits.first().second;
        for (const auto& [t, waited] : waits)
            if (t <= at) w = waited;
        return w;
    };
    if (o.belowAt >= 0 && o.stopAt >= 0) o.readyWaitMs = waitAt(o.stopAt) - waitAt(o.belowAt);
    return o;
}

// The rig started on a screen whose read-out on Actual RPM stops the test from 1800 RPM after 2 s, on
// the cycle page, steps following one another without pauses.
void StartOnTheAlarmScreen(TestRunRig& rig) {
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& folder) { AlarmScreen(folder); })) << error.toStdString();
    ASSERT_EQ(AlarmStopTime, 2000.0f);
    rig.Click(QStringLiteral("Cycle"));
    SavedRegistryInfo.LapTimeBetweenRPMs = 1;
    EnableCycleNumberSeconds = false;
    EnableExtraPauseCycleTest = false;
}

}  // namespace

TEST(AlarmStopOnTheRig, StopBandStopsACollectingTestOnTimeWithoutAFasterStep) {
    const int tries = std::max(1, qEnvironmentVariableIntValue("MORVANEL_X_TRIES"));
    TestRunRig rig;
    ASSERT_NO_FATAL_FAILURE(StartOnTheAlarmScreen(rig));
    for (int i = 0; i < tries; ++i) {
        for (const int16_t mode : {records::RealTime, records::AutomaticStep}) {
            const char* name = mode == records::RealTime ? "real time, 1 s steps 1000 .. 6000" : "automatic, steps 500 1000 2000 3000";
            SCOPED_TRACE(testing::Message() << name << ", try " << i);
            if (mode == records::RealTime) Steps(rig.Runs().Cycle(), mode, {1000, 2000, 3000, 4000, 5000, 6000});
            else Steps(rig.Runs().Cycle(), mode, {500, 1000, 2000, 3000});
            const Outcome o = RunUntilStopped(rig);
            ASSERT_TRUE(TestStopped()) << "the test did not end";
            ASSERT_GE(o.belowAt, 0);
            ASSERT_GE(o.stopAt, 0) << "no stop command: the alarm never stopped the test";
            EXPECT_LE(o.stopAt - o.belowAt - o.readyWaitMs, kBoundMs) << o.readyWaitMs << " ms waiting for a processor";
            EXPECT_LE(o.highestReference, 2000);
            std::printf("%s: stop %lld ms after the motor reached 1800 RPM (%lld of them waiting for a processor), highest speed commanded %.0f\n",
                        name, static_cast<long long>(o.stopAt - o.belowAt), static_cast<long long>(o.readyWaitMs),
                        o.highestReference);
            // The screen's test is stopped by the alarm; the next one starts from rest.
            ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 10000));
        }
    }
}

// Paused just after its first speed, an automatic test's stop band still stops it on time: the motor
// passes 1800 RPM on its way to the 2000 commanded while the test is paused, and the stop command
// follows within the stop time and 300 ms of that.
TEST(AlarmStopOnTheRig, StopBandStopsAPausedAutomaticTestOnTime) {
    const int tries = std::max(3, qEnvironmentVariableIntValue("MORVANEL_X_TRIES"));
    TestRunRig rig;
    ASSERT_NO_FATAL_FAILURE(StartOnTheAlarmScreen(rig));
    for (int i = 0; i < tries; ++i) {
        SCOPED_TRACE(testing::Message() << "try " << i);
        Steps(rig.Runs().Cycle(), records::AutomaticStep, {2000, 3000});
        bool paused = false;
        const Outcome o = RunUntilStopped(rig, [&] {
            if (paused || !DriveCommanded() || vb::Val(rig.Window().Ui().Drive->RPM()) != 2000) return;
            paused = true;
            rig.Click(QStringLiteral("Pause"));
        });
        ASSERT_TRUE(paused);
        ASSERT_TRUE(TestStopped()) << "the test did not end";
        ASSERT_GE(o.belowAt, 0);
        ASSERT_GE(o.stopAt, 0) << "no stop command: the alarm never stopped the paused test";
        // The stop time counts from the drive's first speed in the band, never less; the stop follows
        // within 300 ms of it, whatever the pause holds.
        ASSERT_GE(o.toldAt, 0);
        EXPECT_GE(o.stopAt - o.toldAt, 2000);
        EXPECT_LE(o.stopAt - o.toldAt - o.readyWaitMs, 2000 + 300) << o.readyWaitMs << " ms waiting for a processor";
        EXPECT_LE(o.highestReference, 2000);
        std::printf("paused: stop %lld ms after the motor reached 1800 RPM, %lld ms after the drive told it (%lld of them "
                    "waiting for a processor)\n",
                    static_cast<long long>(o.stopAt - o.belowAt), static_cast<long long>(o.stopAt - o.toldAt),
                    static_cast<long long>(o.readyWaitMs));
        ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 10000));
    }
}

// A test that ends otherwise while the stop band holds (the motor above 1800 RPM, the band's 10 s
// not run out): an automatic test by its last step, a manual test by Stop. Neither is told as
// stopped by an alarm.
TEST(AlarmStopOnTheRig, ATestEndedOtherwiseWhileTheBandHoldsIsNotToldAsAlarmStopped) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& folder) { AlarmScreen(folder, 10000); })) << error.toStdString();
    ASSERT_EQ(AlarmStopTime, 10000.0f);
    rig.Click(QStringLiteral("Cycle"));
    EnableCycleNumberSeconds = false;
    EnableExtraPauseCycleTest = false;
    for (const int16_t mode : {records::AutomaticStep, records::ManualStep}) {
        const bool manual = mode == records::ManualStep;
        SCOPED_TRACE(manual ? "manual, ended by Stop" : "automatic, ended by its last step");
        Steps(rig.Runs().Cycle(), mode, {2500});
        rig.AnswerSaveDialog(false);
        const int boxesBefore = static_cast<int>(rig.Dialogs().MessageTexts().size());
        programtime::Timer inBand;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!inBand.isValid() && TestRunning() && rig.Rig().MotorRPM() >= 1900) inBand.start();
            // Stop, once the band has held a while.
            if (manual && inBand.isValid() && inBand.elapsed() > 1500 && TestRunning()) rig.Click(QStringLiteral("Stop"));
        });
        look.start(5);
        rig.Click(QStringLiteral("Start"));
        ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
        look.stop();
        ASSERT_TRUE(inBand.isValid()) << "the motor never stood in the band";
        EXPECT_LT(inBand.elapsed(), 10000) << "the band's stop time ran out";
        const QStringList boxes = rig.Dialogs().MessageTexts().mid(boxesBefore);
        EXPECT_TRUE(boxes.filter(QStringLiteral("Alarm Action")).isEmpty()) << boxes.join('|').toStdString();
        ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 15000));
    }
}

// Steps 500, 1000 and 1500 with 5 s dwells, then 2500 through the band: the alarm stops the test in
// the fourth step's dwell. The alarm's box comes, then the save dialog, and the file holds the three
// steps read, the fourth empty.
TEST(AlarmStopOnTheRig, AnAutomaticTestStoppedAfterThreeStepsOffersWhatItStored) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& folder) { AlarmScreen(folder); })) << error.toStdString();
    rig.Click(QStringLiteral("Cycle"));
    EnableCycleNumberSeconds = false;
    EnableExtraPauseCycleTest = false;
    Steps(rig.Runs().Cycle(), records::AutomaticStep, {500, 1000, 1500, 2500});
    rig.Runs().Cycle().info.DelayBeforeRead = 5;  // the alarm cuts the fourth dwell seconds short
    LastCycleDataDirectory = rig.DataPath(QStringLiteral("cycle data"));
    QDir().mkpath(LastCycleDataDirectory);
    rig.AnswerSaveDialog(true);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    alarmtrial::ExpectThreeStepsOfFourStored(rig.Dialogs().MessageTexts(), LastCycleDataDirectory);
    EXPECT_FALSE(rig.TestLocked());
}
