#include "core/signalscan.h"
#include "core/runkeeper_testing.h"

#include "core/neighbours_testing.h"
#include "core/registryinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <gtest/gtest.h>

#include "common/clock.h"
#include "platform/dasshl32/simdas.h"
#include "platform/dialogs/scripteddialogs.h"

namespace {

namespace bad = basAnalogDriver;

class FakeDrive : public DriveReadings {
public:
    bool stop = false, connected = true, ready = true;
    int32_t rpm = 0;
    float hp = 0, current = 0, voltage = 0, heat = 0;
    QStringList reads;
    bool StopHoldsLine() override { return stop; }
    bool DriveConnected() override { return connected; }
    bool DriveReady() override { return ready; }
    int32_t ReadRPMNow() override { return reads << "rpm", rpm; }
    float HorsePower() override { return reads << "hp", hp; }
    float MotorAmps() override { return reads << "current", current; }
    float Voltage() override { return reads << "voltage", voltage; }
    float HeatSinkTemp() override { return reads << "heat", heat; }
    qint64 AnsweredTick(int) override { return answered; }
    qint64 answered = 0;  // every read answered
};

QLibrary& SimLibrary() {
    static QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath("dasshl32"));
    lib.load();
    return lib;
}
template <class F>
F Sim(const char* name) {
    return reinterpret_cast<F>(SimLibrary().resolve(name));
}

class Scan : public ::testing::Test {
protected:
    void SetUp() override {
        Sim<decltype(&simdas_reset)>("simdas_reset")();
        Sim<decltype(&simdas_set_virtual_time)>("simdas_set_virtual_time")(1, 1000);
        bad::SetDriverLibrary("dasshl32");
        bad::BoardHooks = {};
        bad::BindTestRuns(&runs);
        basMorvanel::ResetRunState();
        core::TestRun().Running();
        scan.Drive = &drive;
        scan.Settings = [this] { return settings; };
        scan.RequestStop = [this] {
            ++stops;
            core::TestRun().Stopping();  // as the runs take it
        };
    }
    void TearDown() override {
        bad::BoardHooks = {};
        bad::BindTestRuns(nullptr);
        basMorvanel::ResetRunState();
        Sim<decltype(&simdas_reset)>("simdas_reset")();
    }
    void OpenBoard() {
        bad::InitializeAnalogDrivers(0);
        ASSERT_TRUE(basMorvanel::AnalogDriversReady);
    }
    // One display pass every 250 ms; returns the time since the first pass.
    qint64 Pass() {
        if (passes++ > 0) clock.Advance(250);
        scan.UpdateOutputStates();
        return clock.NowMs() - first;
    }

    // A scan of its own with this fixture's settings, in a running test that its stop stops; no stop yet.
    void Watch(SignalScan& s) {
        s.Settings = [this] { return settings; };
        s.RequestStop = [this] {
            ++stops;
            core::TestRun().Stopping();  // as the runs take it
        };
        core::TestRun().Running();
        stops = 0;
    }

    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    dialogs::ScopedScriptedDialogs boxes;
    qint64 first = 1000;
    int passes = 0;
    FakeDrive drive;
    SignalScan scan;
    OutputSettings settings;
    int stops = 0;
    core::OptionsInForce runs;
    int16_t& cycleType = runs.cycleType;
    int16_t& numberToAverage = runs.numberToAverage;
};

TEST_F(Scan, HeldStopRequestStopsTheRunningTestOnceAfterTheHoldTime) {
    scan.AlarmStopRequest = true;
    qint64 stoppedAt = -1;
    for (int i = 0; i < 20; ++i) {
        const qint64 t = Pass();
        if (stops == 1 && stoppedAt < 0) stoppedAt = t;
    }
    EXPECT_EQ(stoppedAt, 2000);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(basMorvanel::TestRunning());
    EXPECT_TRUE(basMorvanel::StopRequested());
}

// The stop time counts from the first reading in the band and is judged at every reading, however far
// apart they come: the stop comes at the first reading once it ran out, not a reading later.
TEST_F(Scan, StopComesAtTheFirstReadingOnceTheStopTimeRanOut) {
    struct Case {
        qint64 every;
        qint64 stopTime;
        qint64 stopsAt;
    };
    for (const Case c : {Case{1000, 2000, 2000}, Case{700, 2000, 2100}, Case{250, 1500, 1500}, Case{400, 1000, 1200}}) {
        SignalScan fresh;
        settings.AlarmStopTime = static_cast<float>(c.stopTime);
        Watch(fresh);
        const qint64 t0 = clock.NowMs();
        fresh.AlarmStopRequest = true;
        qint64 stoppedAt = -1;
        for (int i = 0; i < 40 && stoppedAt < 0; ++i) {
            if (i) clock.Advance(c.every);
            fresh.UpdateOutputStates();
            if (stops) stoppedAt = clock.NowMs() - t0;
        }
        EXPECT_EQ(stoppedAt, c.stopsAt) << "readings " << c.every << " ms apart, stop time " << c.stopTime;
    }
}

// A pass may judge a reading the drive gave a while before: the stop time counts from that reading,
// never from before the last pass that found the band not held, and from the pass itself when the
// reading's time is not known or no pass found the band clear before.
TEST_F(Scan, TheStopTimeCountsFromTheReadingThatShowedTheBandHeld) {
    struct Case {
        const char* what;
        bool clearBefore;  // passes at 0, 250 and 500 ms found no band held
        qint64 readAt;     // when the reading judged at 750 ms was taken (-1: not known)
        qint64 stopsAt;
    };
    for (const Case& c : {Case{"read after the last clear pass", true, 600, 2600},
                          Case{"read before the last clear pass", true, 300, 2500},
                          Case{"the reading's time not known", true, -1, 2750},
                          Case{"no clear pass before", false, 600, 2750}}) {
        SCOPED_TRACE(c.what);
        SignalScan fresh;
        Watch(fresh);
        const qint64 t0 = clock.NowMs();
        if (c.clearBefore)
            for (int i = 0; i < 3; ++i) {
                if (i) clock.Advance(250);
                fresh.UpdateOutputStates();
            }
        clock.Advance(t0 + 750 - clock.NowMs());
        fresh.AlarmStopRequest = true;
        fresh.AlarmStopReadingTick = c.readAt < 0 ? -1 : t0 + c.readAt;
        qint64 stoppedAt = -1;
        for (int i = 0; i < 100 && stoppedAt < 0; ++i) {
            if (i) clock.Advance(50);
            fresh.UpdateOutputStates();
            if (stops) stoppedAt = clock.NowMs() - t0;
        }
        EXPECT_EQ(stoppedAt, c.stopsAt);
        EXPECT_EQ(fresh.AlarmStopSince(), t0 + c.stopsAt - 2000);
    }
}

TEST_F(Scan, MissedPassRestartsTheStopTiming) {
    qint64 stoppedAt = -1;
    for (int i = 0; i < 30 && stoppedAt < 0; ++i) {
        scan.AlarmStopRequest = i != 5;  // the request drops for the pass at 1250 ms
        const qint64 t = Pass();
        if (stops) stoppedAt = t;
    }
    EXPECT_EQ(stoppedAt, 1500 + 2000);
}

TEST_F(Scan, StopRequestWithoutARunningTestChangesNothing) {
    core::TestRun().Ended();
    scan.AlarmStopRequest = true;
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(basMorvanel::StopRequested());
}

TEST_F(Scan, TimersSurviveLargeTickCounts) {
    // Past the 32-bit wrap and after months of uptime.
    for (qint64 start : {qint64(0xFFFFFFFFLL) - 600, qint64(90) * 24 * 3600 * 1000}) {
        SignalScan fresh;
        Watch(fresh);
        common::FakeClock c(start, 1);
        common::ScopedClock s(c);
        fresh.AlarmStopRequest = true;
        qint64 stoppedAt = -1;
        for (int i = 0; i < 20 && stoppedAt < 0; ++i) {
            if (i) c.Advance(250);
            fresh.UpdateOutputStates();
            if (stops) stoppedAt = c.NowMs() - start;
        }
        EXPECT_EQ(stoppedAt, 2000) << start;
    }
}

TEST_F(Scan, AlarmOutputSwitchesOnAndOffAfterItsHoldTimes) {
    OpenBoard();
    // A request of one pass switches nothing.
    scan.Output2Request = true;
    Pass();
    scan.Output2Request = false;
    for (int i = 0; i < 12; ++i) Pass();
    EXPECT_EQ(bad::DigitalOutputState[2], bad::kOutputOff);

    // Held 2.5 s: on about 2250 ms after it began, off about 2250 ms after it dropped.
    first = clock.NowMs() + 250;
    passes = 1;
    qint64 onAt = -1, offAt = -1;
    for (int i = 0; i < 30; ++i) {
        scan.Output2Request = i < 10;
        const qint64 t = Pass();
        if (onAt < 0 && bad::DigitalOutputState[2] == bad::kOutputOn) onAt = t;
        if (onAt >= 0 && offAt < 0 && bad::DigitalOutputState[2] == bad::kOutputOff) offAt = t;
    }
    EXPECT_EQ(onAt, 2250);
    EXPECT_EQ(offAt, 2500 + 2250);
    EXPECT_EQ(bad::DigitalOutputState[3], bad::kOutputOff);
    auto history = Sim<decltype(&simdas_output_history)>("simdas_output_history");
    std::vector<int32_t> words(8);
    words.resize(static_cast<size_t>(history(words.data(), 8)));
    EXPECT_EQ(words, std::vector<int32_t>({11, 15}));
}

TEST_F(Scan, OutputOneOnlyWhenEnabled) {
    OpenBoard();
    scan.Output1Request = true;
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);

    settings.EnableOutput1 = true;  // TurnOnTime1 0: on in the first pass that asks
    Pass();
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOn);
    scan.Output1Request = false;
    Pass();
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);
}

// The cause of a stop is recorded where the alarm makes it: a band held while no test runs (one that
// ended otherwise, a Stop already asked) records nothing, and the passes after the stop keep it.
TEST_F(Scan, AlarmStopRecordsItsCauseOnlyWhenItStopsTheTest) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "test running" : "test ended otherwise");
        running ? core::TestRun().Running() : core::TestRun().Stopping();
        scan.AlarmStopRequest = true;
        scan.AlarmStoppedTest = false;
        stops = 0;
        for (int i = 0; i < 40; ++i) {
            Pass();
            EXPECT_EQ(scan.AlarmStoppedTest, stops > 0) << i;
        }
        EXPECT_EQ(stops, running ? 1 : 0);
        scan.AlarmStopRequest = false;
        Pass();
        EXPECT_EQ(scan.AlarmStoppedTest, running) << "kept for the test's end";
    }
}

TEST_F(Scan, SettingsDefaultToTheSettingsFileValues) {
    OpenBoard();
    scan.Settings = nullptr;
    basMorvanel::EnableOutput1 = true;
    basMorvanel::TurnOnTime1 = 500;
    scan.Output1Request = true;
    for (int i = 0; i < 3; ++i) Pass();  // 0, 250, 500 ms
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);
    Pass();  // 750 ms: the first pass after the 500 ms hold
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOn);
    basMorvanel::EnableOutput1 = false;
    basMorvanel::TurnOnTime1 = 0;
}

// DriveControl's getter names.
struct GetterDrive {
    bool StopHoldsLine() const { return false; }
    bool DriveConnected() const { return true; }
    bool DriveReady() const { return true; }
    int ReadRPMNow() const { return 2400; }
    float HorsePower() const { return 1.5f; }
    float MotorAmps() const { return 2.5f; }
    float Voltage() const { return 230.0f; }
    float HeatSinkTemp() const { return 80.0f; }
    qint64 AnsweredTick(int) const { return 0; }
};

// A reading keeps the time the drive gave it: a read left unanswered (the drive control then gives the
// last answer's value) or answered with 0 leaves value and time as they were.
TEST_F(Scan, ADriveReadingKeepsTheTimeTheDriveGaveIt) {
    basMorvanel::DriveSignals = {};
    scan.DriveSignalRPMTurnedOn = scan.DriveSignalMotorAmpsTurnedOn = true;
    struct Case {
        int32_t rpm;
        float current;
        qint64 answered;  // the drive's last answer
        float keptCurrent;
        qint64 keptTick;
    } const cases[] = {
        {1200, 3.5f, 5000, 3.5f, 5000},  // answered
        {1200, 3.5f, 5000, 3.5f, 5000},  // unanswered: the same answer
        {0, 0.0f, 7000, 3.5f, 5000},     // 0: kept as it was
        {1300, 4.0f, 9000, 4.0f, 9000},
        {1300, 4.0f, -1, 4.0f, 9000},    // never answered (a drive control made anew)
    };
    for (const Case& c : cases) {
        drive.rpm = c.rpm;
        drive.current = c.current;
        drive.answered = c.answered;
        scan.ReadAllSignals(false);
        EXPECT_FLOAT_EQ(basMorvanel::DriveSignalMotorAmps, c.keptCurrent) << c.answered;
        EXPECT_EQ(basMorvanel::DriveSignalTick(11), c.keptTick) << c.answered;
    }
    EXPECT_EQ(basMorvanel::DriveSignalTick(12), -1);  // not read: none
}

TEST_F(Scan, ReadsThroughTheDriveControlGetters) {
    GetterDrive control;
    DriveReadingsOf<GetterDrive> readings(control);
    scan.Drive = &readings;
    scan.DriveSignalRPMTurnedOn = scan.DriveSignalVoltageTurnedOn = true;
    scan.ReadAllSignals();
    EXPECT_FLOAT_EQ(basMorvanel::DriveSignalVoltage, 230.0f);
}

TEST_F(Scan, OutputTimersRunWithoutTheBoardAndSwitchNothing) {
    scan.Output3Request = true;
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(bad::DigitalOutputState[3], bad::kOutputOff);
}

TEST_F(Scan, SelectsTheDriveReadingsTheScreenShows) {
    auto item = [](const char* kind, int signal, bool good = true) {
        ScanItem it;
        it.ContainerInfoGood = good;
        it.ChildType = QString::fromLatin1(kind).leftJustified(50, ' ');
        it.Signal = static_cast<int16_t>(signal);
        return it;
    };
    ScanItem strip = item("StripChart", 0);
    strip.NumSignals = 2;
    strip.DataSetSignal[1] = 3;
    strip.DataSetSignal[2] = 9;  // signal 11, current
    strip.DataSetSignal[3] = 8;  // beyond NumSignals: not looked at
    std::vector<ScanItem> items = {ScanItem{}, strip};
    scan.CheckDriveSignalsTurnedOn(items, 1);
    EXPECT_TRUE(scan.DriveSignalMotorAmpsTurnedOn);
    EXPECT_FALSE(scan.DriveSignalRPMTurnedOn || scan.DriveSignalHorsePowerTurnedOn || scan.DriveSignalVoltageTurnedOn ||
                 scan.DriveSignalHeatSinkTempTurnedOn);

    items = {ScanItem{}, item("LCD", 10), item("Car", 14, false), item("Light", 13), item("Prog3", 12)};
    scan.CheckDriveSignalsTurnedOn(items, 4);
    EXPECT_TRUE(scan.DriveSignalRPMTurnedOn);
    EXPECT_TRUE(scan.DriveSignalHorsePowerTurnedOn);
    EXPECT_FALSE(scan.DriveSignalHeatSinkTempTurnedOn);  // invalid item
    EXPECT_FALSE(scan.DriveSignalVoltageTurnedOn);       // kind without a signal
    EXPECT_TRUE(scan.DriveSignalMotorAmpsTurnedOn);        // never cleared

    ScanItem flashing = item("Light", 0, false);
    flashing.Behavior1 = 1;
    items = {ScanItem{}, item("LED", 1), flashing};
    EXPECT_FALSE(scan.CheckBehaviorTimer(items, 2));
    items[2].ContainerInfoGood = true;
    EXPECT_TRUE(scan.CheckBehaviorTimer(items, 2));
}

TEST_F(Scan, DriveReadingsKeepTheirLastValueAboveZero) {
    scan.DriveSignalRPMTurnedOn = true;
    scan.DriveSignalMotorAmpsTurnedOn = true;
    drive.rpm = 1500;
    drive.current = 12.5f;
    scan.ReadAllSignals();  // no board: the drive is still read
    // The speed is read (its reply goes to the motor's owner through the link), never kept here.
    EXPECT_FLOAT_EQ(basMorvanel::DriveSignalMotorAmps, 12.5f);
    EXPECT_EQ(drive.reads, QStringList({"rpm", "current"}));

    drive.rpm = 0;
    drive.current = -1.0f;
    scan.ReadAllSignals();
    EXPECT_FLOAT_EQ(basMorvanel::DriveSignalMotorAmps, 12.5f);

    // No item shows the speed: it is not read.
    drive.reads.clear();
    scan.DriveSignalRPMTurnedOn = false;
    scan.ReadAllSignals();
    EXPECT_EQ(drive.reads, QStringList({"current"}));

    // Busy, stopping, disconnected or not commanded: nothing is read.
    drive.reads.clear();
    drive.ready = false;
    scan.ReadAllSignals();
    drive.ready = true;
    drive.stop = true;
    scan.ReadAllSignals();
    drive.stop = false;
    drive.connected = false;
    scan.ReadAllSignals();
    drive.connected = true;
    core::TestRun().Ended();
    scan.ReadAllSignals();
    EXPECT_TRUE(drive.reads.isEmpty());
}

TEST_F(Scan, ScanTakesEightTimesNumberToAverageSamplesOrEightInRealTime) {
    OpenBoard();
    auto setChannel = Sim<decltype(&simdas_set_channel)>("simdas_set_channel");
    auto calls = Sim<decltype(&simdas_call_count)>("simdas_call_count");
    auto call = Sim<decltype(&simdas_call)>("simdas_call");
    auto clear = Sim<decltype(&simdas_clear_calls)>("simdas_clear_calls");
    auto setInputs = Sim<decltype(&simdas_set_digital_inputs)>("simdas_set_digital_inputs");
    auto alloc = [&] {
        for (int i = 0; i < calls(); ++i)
            if (QString(call(i)).startsWith("K_DMAAlloc")) return QString(call(i));
        return QString();
    };
    for (int ch = 0; ch < 8; ++ch) setChannel(ch, 100 + ch);
    setInputs(7);
    struct Case {
        int16_t type, n;
        const char* alloc;
    } cases[] = {{1, 4, "K_DMAAlloc(32)"}, {0, 0, "K_DMAAlloc(8)"}, {2, 4, "K_DMAAlloc(8)"}, {1, 5000, "K_DMAAlloc(32760)"}};
    for (const Case& c : cases) {
        cycleType = c.type;
        numberToAverage = c.n;
        clear();
        scan.ReadAllSignals();
        EXPECT_EQ(alloc(), c.alloc);
        for (size_t ch = 0; ch < 8; ++ch) EXPECT_FLOAT_EQ(bad::AnalogValues[ch], 100.0f + static_cast<float>(ch)) << c.alloc;
        EXPECT_EQ(bad::DigitalInput, (std::array<bool, 4>{false, false, false, true}));
    }
}

TEST(SignalList, TextsOfTheSignalNumbers) {
    EXPECT_EQ(SignalListText(0), "Channel 0");
    EXPECT_EQ(SignalListText(7), "Channel 7");
    EXPECT_EQ(SignalListText(10), "Actual RPM");
    EXPECT_EQ(SignalListText(14), "HeatSink Temp.");
    EXPECT_EQ(SignalListText(15), "Commanded RPM");
    EXPECT_EQ(SignalListText(16), "");
}

}  // namespace

// EnableOutput1 with its off time 0 and no item asking for output 1: the oil pump stays on while the
// run holds it, or while a stop of the motor is not confirmed (a motor found turning with no test in
// hand), whatever the timing or a released toggle says; once the hold goes the timing switches it off
// as any output.
TEST_F(Scan, TheOilPumpHeldStaysOnWhateverOutputOnesTimingSays) {
    OpenBoard();
    settings.EnableOutput1 = true;
    for (const bool byTheRun : {true, false}) {
        SCOPED_TRACE(byTheRun ? "the run's hold" : "a stop not confirmed");
        bool stopping = !byTheRun;
        bad::HoldOilPump(byTheRun);
        bad::HoldOilPumpWhile([&] { return stopping; });
        bad::SetDigitalOutput(bad::kOilPumpOutput, bad::kOutputOn);
        for (int i = 0; i < 20; ++i) Pass();
        EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOn);
        bad::SetDigitalOutput(bad::kOilPumpOutput, bad::kOutputOff);  // a toggle released
        EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOn);
        bad::HoldOilPump(false);
        stopping = false;
        Pass();
        EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);
        bad::HoldOilPumpWhile({});
    }
}

// At the program's end the alarm outputs go off in one write; the oil pump stays as it is.
TEST_F(Scan, TheProgramsEndSwitchesTheAlarmOutputsOffAndLeavesThePump) {
    OpenBoard();
    for (int16_t n = 1; n <= 3; ++n) bad::SetDigitalOutput(n, bad::kOutputOn);
    bad::SwitchAlarmOutputsOff();
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOn);
    EXPECT_EQ(bad::DigitalOutputState[2], bad::kOutputOff);
    EXPECT_EQ(bad::DigitalOutputState[3], bad::kOutputOff);
}
