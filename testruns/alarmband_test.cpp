// The alarm stop of a screen item while a test collects (no display pass of the timer then): the run's
// waits judge the bands, the stop comes its stop time after the first reading in the band, and no
// faster step goes to the drive while a stop band holds.
#include "testruns/runs_testing.h"

#include "platform/dialogs/scripteddialogs.h"
#include "core/basanalogdriver.h"
#include "core/registryinfo.h"
#include "core/signalscan.h"

#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<WatchedDialogs<dialogs::ScopedScriptedDialogs>>;

namespace {

constexpr float kRpmPerSecond = 1000;  // the motor's ramp

// A motor that ramps at kRpmPerSecond to each speed commanded; at its reference once there.
class MotorDrive : public FakeDrive {
public:
    explicit MotorDrive(common::FakeClock& c) : clock(c) {}
    void ChangeRPM() override {
        if (StopHoldsLine()) return;
        from = SpeedNow();
        since = clock.NowMs();
        target = rpm.toInt();
        FakeDrive::ChangeRPM();
    }
    bool AtReference() override { return SpeedNow() == target; }
    int SpeedNow() const { return SpeedAt(clock.NowMs()); }
    // The speed at `t`, on the ramp to the speed last commanded.
    int SpeedAt(qint64 t) const {
        const double moved = static_cast<double>(std::max<qint64>(0, t - since)) * kRpmPerSecond / 1000.0;
        return target >= from ? static_cast<int>(std::min<double>(target, from + moved))
                              : static_cast<int>(std::max<double>(target, from - moved));
    }
    common::FakeClock& clock;
    int from = 0, target = 0;
    qint64 since = 0;
};

// A screen with one read-out on Actual RPM whose high band (from 1800) stops the test, judged by the
// display pass and by the band pass alike; a band pass never adds a strip-chart point.
class BandScreen : public FakeScreens {
public:
    explicit BandScreen(SignalScan& s) : scan(s) { stripChart = true; }
    int AlarmBandWatch() const override { return HasAlarmActions | WatchesDrive; }
    void UpdateCycleScreen() override {
        ++chartPoints;
        Judge();
    }
    void UpdateAlarmBands() override { Judge(); }
    void Judge() {
        const bool inBand = DriveCommanded() && rpm >= 1800;
        if (inBand && firstInBand < 0) firstInBand = common::TickCount();
        if (!inBand && firstInBand < 0) lastClear = common::TickCount();
        scan.AlarmStopRequest = inBand && holdsBand;
        scan.AlarmStopReadingTick = inBand && readAge > 0 ? common::TickCount() - readAge : -1;
        if (DriveCommanded()) scan.UpdateOutputStates();
    }
    SignalScan& scan;
    bool holdsBand = true;  // false: the band's action is dropped (the reading leaves it)
    qint64 readAge = 0;     // the reading judged was given this long before the pass (0: by the pass)
    int rpm = 0;            // the actual speed the pass judges
    qint64 firstInBand = -1;
    qint64 lastClear = -1;  // the last judging that found the band not held, before it first held
    int chartPoints = 0;
};

struct AlarmFixture : RunsFixture {
    MotorDrive motor{clock};
    SignalScan scan;
    BandScreen bandScreen{scan};
    qint64 stopAt = -1;
    AlarmFixture() {
        AnalogDriversReady = true;
        AlarmStopTime = 2000;
        scan.Settings = [] {
            OutputSettings s;
            s.AlarmStopTime = AlarmStopTime;
            return s;
        };
        scan.RequestStop = [this] {
            if (stopAt < 0) stopAt = clock.NowMs();
            shell.AlarmStop();
        };
        live.ReadAllSignals = [this] { bandScreen.rpm = static_cast<int>(motor.SpeedNow()); };
        live.ReadDriveSignals = live.ReadAllSignals;
        live.AlarmStopRequest = [this] { return scan.AlarmStopRequest; };
        live.AlarmStopSince = [this] { return scan.AlarmStopSince(); };
        live.AlarmStoppedTest = [this] { return scan.AlarmStoppedTest; };
        live.ClearAlarmStopRequest = [this] {
            scan.AlarmStopRequest = false;
            scan.AlarmStoppedTest = false;
        };
    }
    ~AlarmFixture() { AnalogDriversReady = false; }
    TestRunSubsystem& Make() {
        runs = std::make_unique<TestRunSubsystem>(shell, motor, RunPorts{&driveOperation, &bandScreen, &checks, &database, &live});
        shell.runs = runs.get();
        return *runs;
    }
    // When the motor passed 1800 RPM on its way to 2000 (commanded after 1000).
    qint64 CrossedAt() const {
        return motor.target >= 2000 && motor.from < 1800 ? motor.since + (1800 - motor.from) * 1000 / static_cast<int>(kRpmPerSecond)
                                                          : -1;
    }
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) {
        }
    }
};

}  // namespace

// Steps up through 1800 RPM with 1 s dwells, in the automatic and the real-time mode: the stop comes
// the stop time after the first reading in the band, at most a pass (250 ms) after the crossing, and
// 3000 RPM never goes to the drive.
TEST(AlarmBand, StopBandStopsACollectingTestOnTimeAndHoldsTheSpeed) {
    for (const int16_t mode : {records::AutomaticStep, records::RealTime}) {
        SCOPED_TRACE(mode == records::RealTime ? "real time" : "automatic");
        AlarmFixture f;
        auto& runs = f.Make();
        if (mode == records::RealTime) {
            SetCycleSteps(runs.Cycle(), mode, {1000, 2000, 3000, 4000, 5000, 6000});
            SavedRegistryInfo.LapTimeBetweenRPMs = 1;
        } else {
            SetCycleSteps(runs.Cycle(), mode, {500, 1000, 2000, 3000});
        }
        PressStart(f.shell);
        qint64 crossedAt = -1;
        f.clock.onIdle = [&](qint64) {
            if (crossedAt < 0) crossedAt = f.CrossedAt();
        };
        if (mode == records::RealTime) {
            runs.CycleRealTimeTest();
        } else {
            runs.CycleAutoTest();
            f.RunSteps();
        }
        ASSERT_GE(crossedAt, 0);
        ASSERT_GE(f.stopAt, 0) << "the alarm never stopped the test";
        ASSERT_GE(f.bandScreen.firstInBand, crossedAt);
        EXPECT_LE(f.bandScreen.firstInBand - crossedAt, 250 + 10);
        EXPECT_GE(f.stopAt - f.bandScreen.firstInBand, 2000);
        EXPECT_LE(f.stopAt - f.bandScreen.firstInBand, 2000 + 10);
        EXPECT_FALSE(f.motor.commanded.contains(QStringLiteral("3000"))) << f.motor.commanded.join(' ').toStdString();
        EXPECT_EQ(f.motor.commanded.last(), QStringLiteral("2000"));
        EXPECT_TRUE(StopRequested());
        EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        // The strip chart got a point at each step's reading only.
        EXPECT_LE(f.bandScreen.chartPoints, 3);
        if (mode == records::RealTime) continue;
        // The drive confirms; under the alarm's box that ends the test the line is free for the drive's
        // polls (the step the band held left the speed's priority on it).
        int alarmBoxes = 0;
        bool lineHeld = false;
        f.dialogs.onMessage = [&](const QString& text) {
            if (!text.startsWith(QLatin1String("Test STOPPED because of Alarm Action of a Control!"))) return;
            ++alarmBoxes;
            lineHeld = f.motor.HighPriorityRequest();
        };
        f.motor.onStop = [&f] { f.motor.stopped = true; };
        f.RunStopSequence();
        EXPECT_EQ(alarmBoxes, 1);
        EXPECT_FALSE(lineHeld) << "the drive's polls were kept off the line under the alarm's box";
    }
}

// A stop band held shorter than its stop time holds the next, faster step back until it drops; then
// the test goes on to its end.
TEST(AlarmBand, FasterStepWaitsWhileAStopBandHoldsAndGoesOnOnceItDrops) {
    AlarmFixture f;
    AlarmStopTime = 10000;
    auto& runs = f.Make();
    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000, 3000});
    PressStart(f.shell);
    qint64 droppedAt = -1;
    qint64 sentAt = -1;
    f.clock.onIdle = [&](qint64 now) {
        // The band's action is dropped 3 s after the first reading in it (2000's dwell has ended).
        if (droppedAt < 0 && f.bandScreen.firstInBand >= 0 && now - f.bandScreen.firstInBand >= 3000) {
            droppedAt = now;
            f.bandScreen.holdsBand = false;
        }
        if (sentAt < 0 && f.motor.commanded.contains(QStringLiteral("3000"))) sentAt = now;
    };
    runs.CycleAutoTest();
    f.RunSteps();
    ASSERT_GE(droppedAt, 0);
    ASSERT_GE(sentAt, 0);
    EXPECT_GE(sentAt, droppedAt);
    EXPECT_LE(sentAt - droppedAt, 250 + 50 + 10);
    EXPECT_EQ(f.motor.commanded, (QStringList{"1000", "2000", "3000", "3000"}));
    EXPECT_LT(f.stopAt, 0);
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 3);
}

// Under a stop band that holds, only a faster step waits: a step to the same speed or a slower one
// goes on at once, and the test ends before the band's stop time.
TEST(AlarmBand, SameOrSlowerStepGoesOnWhileAStopBandHolds) {
    AlarmFixture f;
    AlarmStopTime = 10000;
    auto& runs = f.Make();
    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000, 2000, 1900, 1500});
    PressStart(f.shell);
    runs.CycleAutoTest();
    f.RunSteps();
    ASSERT_GE(f.bandScreen.firstInBand, 0) << "the band never held";
    EXPECT_LT(f.stopAt, 0) << "the test waited for the band until its stop time";
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 5);
    EXPECT_TRUE(f.motor.commanded.contains(QStringLiteral("1500"))) << f.motor.commanded.join(' ').toStdString();
}

namespace {

constexpr qint64 kReadMs = 60;  // what one scan of the signals takes

// The shell's timers on the fake clock with the display pass on the analog timer, as the window
// runs it, and scans that take their time.
struct TimedAlarmFixture : AlarmFixture {
    TimedShell timed{clock};
    qint64 crossedAt = -1;
    TimedAlarmFixture() {
        scan.RequestStop = [this] {
            if (stopAt < 0) stopAt = clock.NowMs();
            timed.AlarmStop();
        };
        live.ReadAllSignals = [this] {
            clock.Advance(kReadMs);
            bandScreen.rpm = static_cast<int>(motor.SpeedNow());
        };
        live.ReadDriveSignals = live.ReadAllSignals;
        clock.onIdle = [this](qint64 now) {
            if (crossedAt < 0) crossedAt = CrossedAt();
            timed.Fire(now);
        };
    }
    TestRunSubsystem& MakeTimed() {
        runs = std::make_unique<TestRunSubsystem>(timed, motor, RunPorts{&driveOperation, &bandScreen, &checks, &database, &live});
        timed.runs = runs.get();
        timed.SetTimerHandler(core::ShellTimer::CycleAnalog, [this] { runs->CycleAnalogPass(); });
        // The cycle page's set-up runs the display pass.
        timed.StartTimer(core::ShellTimer::CycleAnalog);
        return *runs;
    }
    // Lets the timers run (outside any wait, as the window's event loop does) until the alarm stops
    // the test or 30 s have passed.
    void RunUntilStopped() {
        const qint64 end = clock.NowMs() + 30000;
        while (stopAt < 0 && clock.NowMs() < end) clock.Idle();
    }
};

}  // namespace

// A stop band from 1800 RPM acts in the same window in every kind of cycle test, whether the display
// pass on the analog timer judges the band (manual, automatic without a strip chart) or the run's
// band passes do (collecting, real time): its first judging at most a beat (and a scan) after the
// crossing, the stop its stop time after that, judged before the pass reads, also with a stop time that is
// not a whole number of beats (the pass that finds it run out is brought forward, not a beat late).
TEST(AlarmBand, AStopBandActsOnTimeInEveryKindOfTest) {
    enum Kind { Manual, Automatic, Collecting, RealTime };
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{Manual, "manual"}, {Automatic, "automatic without a strip chart"}, {Collecting, "automatic collecting"},
                 {RealTime, "real time"}};
    for (const int stopTime : {2000, 2100}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(::testing::Message() << k.name << ", stop time " << stopTime << " ms");
            TimedAlarmFixture f;
            AlarmStopTime = static_cast<float>(stopTime);
            f.bandScreen.stripChart = k.kind != Automatic;
            auto& runs = f.MakeTimed();
            PressStart(f.timed);
            switch (k.kind) {
                case Manual:
                    SetCycleSteps(runs.Cycle(), records::ManualStep, {1000, 2000});
                    runs.CycleManualTest();
                    // Next: the second step.
                    runs.State().CycleStepIndex = 2;
                    f.timed.StartTimer(core::ShellTimer::ChangeRPM);
                    f.RunUntilStopped();
                    break;
                case Automatic:
                case Collecting:
                    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000, 3000}, 1, 5);
                    runs.CycleAutoTest();
                    f.RunUntilStopped();
                    break;
                case RealTime:
                    SetCycleSteps(runs.Cycle(), records::RealTime, {1000, 2000, 3000, 4000});
                    SavedRegistryInfo.LapTimeBetweenRPMs = 5;
                    runs.CycleRealTimeTest();
                    break;
            }
            ASSERT_GE(f.crossedAt, 0);
            ASSERT_GE(f.stopAt, 0) << "the alarm never stopped the test";
            ASSERT_GE(f.bandScreen.firstInBand, f.crossedAt);
            EXPECT_LE(f.bandScreen.firstInBand - f.crossedAt, 250 + kReadMs + 10);
            EXPECT_GE(f.stopAt - f.bandScreen.firstInBand, stopTime);
            EXPECT_LE(f.stopAt - f.bandScreen.firstInBand, stopTime + 10);
            EXPECT_FALSE(f.motor.commanded.contains(QStringLiteral("3000"))) << f.motor.commanded.join(' ').toStdString();
            EXPECT_TRUE(StopRequested());
        }
    }
}

// Actual RPM read late: the line held by other exchanges, the drive's speed reaches the program only
// every 400 ms, each reading stamped when it came. A stop band from 1800 RPM with a stop time of 0 or
// 100 ms on an automatic test that collects: a pass that finds its speed reading old comes again soon
// (not a beat later), so the stop comes within the stop time and 50 ms after the first reading in the
// band came, whatever the readings' phase against the passes. All on the fake clock.
TEST(AlarmBand, AStopBandOnALateSpeedActsWithinFiftyMillisecondsOfItsStopTime) {
    for (const int stopTime : {0, 100})
    for (const qint64 phase : {0, 90, 170, 260, 330}) {
        SCOPED_TRACE(::testing::Message() << "stop time " << stopTime << " ms, readings at " << phase << " ms past 400");
        TimedAlarmFixture f;
        AlarmStopTime = static_cast<float>(stopTime);
        qint64 firstInBand = -1;  // when the first reading in the band came
        f.live.ReadAllSignals = [&] {
            const qint64 now = f.clock.NowMs();
            const qint64 came = now - ((now - phase) % 400 + 400) % 400;
            const int speed = f.motor.SpeedAt(came);
            if (speed >= 1800 && firstInBand < 0) firstInBand = came;
            f.bandScreen.rpm = speed;
            f.driveOperation.motor = drive::MotorReading{came, static_cast<double>(speed), speed > 0, false};
            f.bandScreen.readAge = now - came;
        };
        f.live.ReadDriveSignals = f.live.ReadAllSignals;
        auto& runs = f.MakeTimed();
        PressStart(f.timed);
        SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000, 3000}, 1, 5);
        runs.CycleAutoTest();
        f.RunUntilStopped();
        ASSERT_GE(firstInBand, 0);
        ASSERT_GE(f.stopAt, 0) << "the alarm never stopped the test";
        EXPECT_GE(f.stopAt - firstInBand, stopTime);
        EXPECT_LE(f.stopAt - firstInBand, stopTime + 50);
        EXPECT_FALSE(f.motor.commanded.contains(QStringLiteral("3000"))) << f.motor.commanded.join(' ').toStdString();
    }
}

// The bands are duties of the run while it is paused too: an automatic test collecting its steps,
// paused just after its 2000 RPM command, holds 2000 RPM past a stop band from 1800 RPM. The stop comes
// its stop time after the first reading in the band, though no step runs any more; Pause again lets
// the steps go on, and the band passes then belong to them again.
TEST(AlarmBand, AStopBandStopsAPausedTestOnTime) {
    struct Case {
        const char* what;
        bool resumed;
        qint64 readAge;  // the reading in the band was given this long before the pass judged it
    };
    for (const Case& c : {Case{"left paused", false, 0}, Case{"left paused, judged a while after the reading", false, 200},
                          Case{"resumed before its stop time", true, 0}}) {
        SCOPED_TRACE(c.what);
        const bool resumed = c.resumed;
        TimedAlarmFixture f;
        f.bandScreen.readAge = c.readAge;
        AlarmStopTime = resumed ? 10000 : 2000;
        auto& runs = f.MakeTimed();
        f.timed.StopTimer(core::ShellTimer::CycleAnalog);  // a collecting test turns the display pass off
        SetCycleSteps(runs.Cycle(), records::AutomaticStep, {2000, 3000}, 1, 0.5f);
        PressStart(f.timed);
        f.clock.onIdle = [&](qint64 now) {
            if (f.crossedAt < 0) f.crossedAt = f.CrossedAt();
            if (!basMorvanel::Run().StepsHeld() && f.motor.commanded.contains(QStringLiteral("2000")) &&
                !f.motor.commanded.contains(QStringLiteral("3000")))
                runs.PauseDrive();
            f.timed.Fire(now);
        };
        runs.CycleAutoTest();
        if (resumed) {
            const qint64 end = f.clock.NowMs() + 4000;
            while (f.clock.NowMs() < end) f.clock.Idle();
            ASSERT_LT(f.stopAt, 0);
            ASSERT_TRUE(f.timed.TimerActive(core::ShellTimer::CycleAnalog)) << "no band pass runs while paused";
            f.clock.onIdle = [&](qint64 now) { f.timed.Fire(now); };
            runs.PauseDrive();
            EXPECT_FALSE(basMorvanel::Run().StepsHeld());
            EXPECT_FALSE(f.timed.TimerActive(core::ShellTimer::CycleAnalog));
            continue;
        }
        f.RunUntilStopped();
        ASSERT_TRUE(basMorvanel::Run().StepsHeld());
        ASSERT_GE(f.crossedAt, 0);
        ASSERT_GE(f.stopAt, 0) << "the alarm never stopped the paused test";
        EXPECT_LE(f.bandScreen.firstInBand - f.crossedAt, 250 + kReadMs + 10);
        // The stop time counts from the reading, not from the pass that judged it (never from before
        // a judging that found the band clear), and the pass that finds it run out stops before it reads.
        const qint64 readAt = std::max(f.bandScreen.firstInBand - c.readAge, f.bandScreen.lastClear);
        EXPECT_GE(f.stopAt - readAt, 2000);
        EXPECT_LE(f.stopAt - readAt, 2000 + 10);
        EXPECT_EQ(f.motor.commanded, QStringList{"2000"});
        EXPECT_TRUE(StopRequested());
    }
}
