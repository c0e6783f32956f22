/*
 * Runs the analog board driver against a simulated data acquisition board loaded as a library, and
 * checks what the driver returns, publishes and asks of the board. The fixture resets the driver,
 * the run state and the simulator around each test, and replaces the clock, message boxes, shell
 * and test options with fakes. A test usually opens the board, feeds samples or faults through the
 * simulator's control API, calls the driver, then compares its public arrays and flags with the
 * simulator's call log. Driver and simulator keep their state globally, so a test that skipped the
 * resets would see what the previous one left behind.
 */
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/neighbours_testing.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/clock.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/dasshl32/simdas.h"
#include "platform/dialogs/scripteddialogs.h"

namespace {

// The simulated board's control API, taken from the same library the program binds.
struct SimDas {
    // Each pointer takes its type from the simulator header, so a changed signature there shows up
    // here at compile time.
    decltype(&simdas_reset) reset = nullptr;
    decltype(&simdas_set_channel) set_channel = nullptr;
    decltype(&simdas_queue_counts) queue_counts = nullptr;
    decltype(&simdas_queue_raw) queue_raw = nullptr;
    decltype(&simdas_set_digital_inputs) set_digital_inputs = nullptr;
    decltype(&simdas_output_history) output_history = nullptr;
    decltype(&simdas_call_count) call_count = nullptr;
    decltype(&simdas_call) call = nullptr;
    decltype(&simdas_clear_calls) clear_calls = nullptr;
    decltype(&simdas_freed_while_running) freed_while_running = nullptr;
    decltype(&simdas_open_frames) open_frames = nullptr;
    decltype(&simdas_set_faults) set_faults = nullptr;
    decltype(&simdas_set_motor_rpm) set_motor_rpm = nullptr;
    decltype(&simdas_set_virtual_time) set_virtual_time = nullptr;

    // Fills the table once, on first use; later fixtures share the same pointers, and with them
    // the same simulator state.
    static SimDas& Get() {
        static SimDas s = [] {
            SimDas d;
            static QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath("dasshl32"));
            EXPECT_TRUE(lib.load()) << lib.errorString().toStdString();
            // The cast takes its type from the field passed in, so the compiler cannot tell when
            // the name belongs to another function. Field and string must be kept in step by hand.
            auto r = [](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(name)); };
            r(d.reset, "simdas_reset");
            r(d.set_channel, "simdas_set_channel");
            r(d.queue_counts, "simdas_queue_counts");
            r(d.queue_raw, "simdas_queue_raw");
            r(d.set_digital_inputs, "simdas_set_digital_inputs");
            r(d.output_history, "simdas_output_history");
            r(d.call_count, "simdas_call_count");
            r(d.call, "simdas_call");
            r(d.clear_calls, "simdas_clear_calls");
            r(d.freed_while_running, "simdas_freed_while_running");
            r(d.open_frames, "simdas_open_frames");
            r(d.set_faults, "simdas_set_faults");
            r(d.set_motor_rpm, "simdas_set_motor_rpm");
            r(d.set_virtual_time, "simdas_set_virtual_time");
            return d;
        }();
        return s;
    }
    // Asks for at most 64 words and shrinks the vector to the number reported. The reported number
    // is capped at 64, so a longer history never makes the vector claim entries the buffer had no
    // room for.
    std::vector<int32_t> Outputs() const {
        std::vector<int32_t> h(64);
        h.resize(static_cast<size_t>(std::min(64, output_history(h.data(), 64))));
        return h;
    }
    QStringList Calls() const {
        QStringList c;
        for (int i = 0; i < call_count(); ++i) c << QString::fromLatin1(call(i));
        return c;
    }
};

namespace bad = basAnalogDriver;

class BoardAccess : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: it empties the hooks and the run state, so it would wipe the hooks,
        // the bindings and the debug level set below.
        ResetModule();
        sim.reset();
        sim.set_virtual_time(1, 1000);  // one board poll = one ms, as the fake clock's step
        // Notes how many boxes had been shown when the stop was requested, which lets a test prove
        // that the stop came before the message.
        bad::BoardHooks.RequestStop = [this] {
            ++stopSequences;
            boxesBeforeStop = boxes.MessageBoxes().size();
        };
        bad::BoardHooks.EncoderPulseFailSeconds = [] { return 50.0f; };
        bad::BindShell(&shell);
        bad::BindTestRuns(&runs);
        // DebugMessage passes a trace on only when its level equals DebugLevel, and ResetRunState
        // has put that back to 0, which is off. With 1, the level 1 traces reach the caption hook
        // and land in traces.
        basMorvanel::DebugLevel = 1;
        basMorvanel::SetCaptionHook([this](const QString& m) { traces << m; });
    }
    void TearDown() override {
        // The hooks capture this fixture and the driver holds pointers to its shell and runs, so
        // they must be dropped before those members are destroyed.
        ResetModule();
        sim.reset();
    }
    static void ResetModule() {
        bad::SetDriverLibrary("dasshl32");
        bad::BoardHooks = {};
        bad::BindShell(nullptr);
        bad::BindTestRuns(nullptr);
        basMorvanel::SetCaptionHook({});
        basMorvanel::ResetRunState();
    }
    // Clears the call log after opening, so the sequences a test compares begin with its own first
    // call.
    void Open() {
        bad::InitializeAnalogDrivers(0);
        ASSERT_TRUE(basMorvanel::AnalogDriversReady);
        sim.clear_calls();
    }

    SimDas& sim = SimDas::Get();
    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    dialogs::ScopedScriptedDialogs boxes;
    int stopSequences = 0;
    // Stays at -1 until a stop is requested, which tells "no stop" apart from "stop with no box
    // shown yet".
    qsizetype boxesBeforeStop = -1;  // message boxes shown when the stop was asked
    core::FakeShell shell;
    core::OptionsInForce runs;
    // These references are bound into shell and runs, so they have to be declared after them.
    int& splashUnloads = shell.splashUnloads;
    int16_t& cycleType = runs.cycleType;
    int16_t& numberToAverage = runs.numberToAverage;
    QStringList traces;
};

// Compared character for character with the box the driver shows, spelling and line breaks
// included.
const QString kOpenFailure = QStringLiteral(
    "The Data Aquisition Board did not initialize correct!\r\n\r\nMake sure that Interrupt 5 is not being used!\r\n\r\n"
    "Make sure that DMA channel 1 is not being used!\r\n\r\nThe Software will not work correctly until this is fixed!\r\n");

TEST_F(BoardAccess, OpensTheBoardAndTracesTheStatuses) {
    bad::InitializeAnalogDrivers(0);
    EXPECT_TRUE(basMorvanel::AnalogDriversReady);
    EXPECT_EQ(traces, QStringList({"OpenDriver:=0", "GetDevHandle:=0"}));
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_EQ(splashUnloads, 0);
}

// Four different causes must end alike: flag down, splash unloaded once, one critical box. Each
// pass also uses the board afterwards, and the empty output history at the end shows that no
// digital word got out in any of them.
TEST_F(BoardAccess, FailedOpenShowsTheCriticalBoxAndLeavesTheBoardOut) {
    struct Case {
        const char* what;
        QString library;
        int faults;
    };
    const Case cases[] = {
        {"open refused", "dasshl32", SIMDAS_FAULT_OPEN},
        {"no board", "dasshl32", SIMDAS_FAULT_BOARD},
        {"library missing", "dasshl32_not_installed", 0},
        {"function missing", "dasshl32_partial", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        splashUnloads = 0;
        sim.set_faults(c.faults);
        bad::SetDriverLibrary(c.library);
        basMorvanel::AnalogDriversReady = false;
        bad::InitializeAnalogDrivers(0);
        EXPECT_FALSE(basMorvanel::AnalogDriversReady);
        EXPECT_EQ(splashUnloads, 1);
        ASSERT_EQ(boxes.MessageBoxes().size(), 1);
        EXPECT_EQ(boxes.MessageBoxes()[0].text, kOpenFailure);
        EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
        EXPECT_EQ(boxes.MessageBoxes()[0].title, basMorvanel::AppTitle);
        // Nothing later touches the board.
        bad::SetDigitalOutput(1, bad::kOutputOn);
        bad::ReadDigitalInputs();
        EXPECT_FALSE(bad::AcquireAnalogDMA(8, 0, 7, 0, 0));
        EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);
    }
    sim.set_faults(0);
    EXPECT_TRUE(sim.Outputs().empty());
}

TEST_F(BoardAccess, RawWordsConvertToTwelveBitCounts) {
    // The word is read as unsigned and divided by 16, rounded rather than cut off. So -32768 is
    // 32768 and gives 2048, -9 is 65527 and gives 4095, while 24 is 1.5 and gives 2, and 56 is 3.5
    // and gives 4.
    const std::pair<int16_t, int> table[] = {{-32768, 2048}, {32752, 2047}, {-9, 4095}, {24, 2}, {56, 4}, {0, 0}, {16, 1}};
    for (auto [raw, count] : table) EXPECT_EQ(basMorvanel::RawToCount(raw), count) << raw;

    // The same through the board: one queued raw word per channel, real-time mode.
    Open();
    cycleType = 2;
    for (int ch = 0; ch < 5; ++ch) sim.queue_raw(ch, &table[ch].first, 1);
    basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
    for (int ch = 0; ch < 5; ++ch) EXPECT_EQ(bad::AnalogValues[static_cast<size_t>(ch)], table[ch].second) << ch;
    EXPECT_EQ(bad::SampleCount, 8);
}

TEST_F(BoardAccess, AveragesEachChannelOverTheScans) {
    Open();
    // Four scans of eight channels make the 32 samples requested below. Channel 3 averages (10 +
    // 20 + 30 + 41) / 4 = 25.25, a fraction that integer division would lose.
    numberToAverage = 4;
    const int ch3[] = {10, 20, 30, 41};
    sim.queue_counts(3, ch3, 4);
    sim.set_channel(6, 4000);
    basMorvanel::ReadAnalogChannels(32, 0, 7, 0, 0);
    EXPECT_FLOAT_EQ(bad::AnalogValues[3], 101.0f / 4);
    EXPECT_FLOAT_EQ(bad::AnalogValues[6], 4000.0f);
    // The array has one element more than the number of samples requested.
    EXPECT_EQ(bad::AnalogValues.size(), 33u);

    // Real-time mode: single samples whatever NumberToAverage says.
    cycleType = 2;
    // numberToAverage is still 4 here, yet cycle type 2 must give the single sample 77 undivided.
    const int one[] = {77};
    sim.queue_counts(3, one, 1);
    basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
    EXPECT_FLOAT_EQ(bad::AnalogValues[3], 77.0f);
    EXPECT_FLOAT_EQ(bad::AnalogValues[6], 4000.0f);
}

// The setting is held between 1 and 4095: 0 and -3 become 1, and 30000 becomes 4095. The last part
// proves that a setting of 0 still yields the plain reading from a real scan.
TEST_F(BoardAccess, NumberToAverageBelowOneCountsAsOne) {
    for (int16_t n : {int16_t(0), int16_t(-3)}) {
        numberToAverage = n;
        EXPECT_EQ(bad::EffectiveNumberToAverage(), 1);
    }
    numberToAverage = 30000;
    EXPECT_EQ(bad::EffectiveNumberToAverage(), 4095);
    Open();
    numberToAverage = 0;
    sim.set_channel(2, 1234);
    basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
    EXPECT_FLOAT_EQ(bad::AnalogValues[2], 1234.0f);
}

TEST_F(BoardAccess, AcquisitionCallSequence) {
    Open();
    // The order matters as much as the calls: the frame is set up completely before the start, and
    // the transfer is stopped before its data is moved and its memory and frame are released.
    const QStringList common = {"K_GetADFrame()", "K_DMAAlloc(16)", "K_SetDMABuf(16)", "K_SetStartStopChn(0,7)",
                                "K_ClrADFreeRun()", "K_SetClk(0)", "K_SetClkRate(10000)", "K_ClrContRun()"};
    const QStringList tail = {"K_DMAStart()", "K_DMAStop()", "K_MoveDataBuf(16)", "K_DMAFree()", "K_FreeFrame()"};
    EXPECT_TRUE(bad::AcquireAnalogDMA(16, 0, 7, 0, 0));
    const QStringList now = {"K_SetTrig(0)"};
    EXPECT_EQ(sim.Calls(), common + now + tail);
    EXPECT_EQ(bad::DMASamples.size(), 17u);

    sim.clear_calls();
    sim.set_motor_rpm(3000);
    QStringList encoder = common;
    // Only the channel range at index 3 and the clock source at index 5 differ from the internally
    // clocked run. Inserting a call into the common list shifts these indexes.
    encoder[3] = "K_SetStartStopChn(2,2)";
    encoder[5] = "K_SetClk(1)";
    EXPECT_TRUE(bad::AcquireAnalogDMA(16, 2, 2, 1, 1));
    const QStringList trig = {"K_SetTrig(1)", "K_SetDITrig(2,0,0)"};
    EXPECT_EQ(sim.Calls(), encoder + trig + tail);
    EXPECT_FALSE(bad::AcquisitionBusy);
    EXPECT_EQ(sim.open_frames(), 0);
}

// The message depends on the timing source: if either the clock or the trigger argument is 1,
// encoder pulses are blamed, and only 0 with 0 blames the DMA. Each case must request exactly one
// further stop.
TEST_F(BoardAccess, TimeOutStopsTheTransferBeforeFreeingAndNamesTheCause) {
    Open();
    sim.set_faults(SIMDAS_FAULT_DMA_HANG);
    struct Case {
        int16_t clock, trigger;
        QString text;
    };
    const Case cases[] = {{0, 0, "DMA Not Responding\r\nStopping Test!"},
                          {0, 1, "Not Reading Encoder Pulses\r\nStopping Test!"},
                          {1, 0, "Not Reading Encoder Pulses\r\nStopping Test!"},
                          {1, 1, "Not Reading Encoder Pulses\r\nStopping Test!"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.clock) + std::to_string(c.trigger));
        boxes.Clear();
        sim.clear_calls();
        const qint64 start = clock.NowMs();
        EXPECT_FALSE(bad::AcquireAnalogDMA(8, 0, 7, c.clock, c.trigger));
        // The limit of 50 from the hook is used up in 50 to 52 milliseconds of the fake clock,
        // whatever unit the hook's name suggests. The slack of 2 covers the clock moving on as it
        // is read.
        EXPECT_GE(clock.NowMs() - start, 50);
        EXPECT_LE(clock.NowMs() - start, 52);
        ASSERT_EQ(boxes.MessageBoxes().size(), 1);
        EXPECT_EQ(boxes.MessageBoxes()[0].text, c.text);
        EXPECT_EQ(boxes.MessageBoxes()[0].style, dialogs::vbOKOnly);
        EXPECT_EQ(stopSequences, ++n);
        EXPECT_EQ(boxesBeforeStop, 0);  // the stop is asked before the message waits for OK
        const QStringList calls = sim.Calls();
        EXPECT_LT(calls.indexOf("K_DMAStop()"), calls.indexOf("K_DMAFree()"));
        // Exactly three calls follow the stop, as many as in a successful run, so a time-out still
        // goes through the release steps.
        EXPECT_EQ(calls.indexOf("K_DMAStop()"), calls.size() - 4);
    }
    EXPECT_EQ(sim.freed_while_running(), 0);
    EXPECT_FALSE(bad::AcquisitionBusy);
}

// An acquisition can fail for want of a frame, by timing out, or because the form is unloading. In
// all three cases the values from the last good scan must remain, not zeros or a partial result.
TEST_F(BoardAccess, LiveValuesSurviveAnAcquisitionThatDidNotRun) {
    Open();
    bad::AnalogValues.assign(8, 0.0f);
    for (size_t k = 0; k < 8; ++k) bad::AnalogValues[k] = 100.0f + static_cast<float>(k);
    const std::vector<float> before = bad::AnalogValues;
    for (int fault : {SIMDAS_FAULT_NO_FRAME, SIMDAS_FAULT_DMA_HANG}) {
        sim.set_faults(fault);
        basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
        EXPECT_EQ(bad::AnalogValues, before) << fault;
    }
    sim.set_faults(0);
    basMorvanel::FormUnloading = true;
    basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
    EXPECT_EQ(bad::AnalogValues, before);
}

// A provider that starts a second acquisition from inside the time-out box, as a timer would.
class ReenteringDialogs : public dialogs::ScopedScriptedDialogs {
public:
    std::function<void()> duringBox;

protected:
    void OnRecord(const dialogs::Record& r) override {
        if (r.kind == "msgbox" && duringBox) duringBox();
    }
};

TEST_F(BoardAccess, SecondAcquisitionDuringTheTimeOutBoxLeavesTheFirstAlone) {
    Open();
    ReenteringDialogs nested;
    sim.set_faults(SIMDAS_FAULT_DMA_HANG);
    bad::AnalogValues.assign(8, 5.0f);
    // Starts as true, and sizeDuring as 0, so the checks below fail if the callback never runs.
    bool secondResult = true;
    size_t sizeDuring = 0;
    nested.duringBox = [&] {
        const size_t firstSize = bad::DMASamples.size();
        // Had this request been accepted, the shared sample buffer would have been resized for
        // 50000 samples while the first acquisition still owned it. It must stay at 101, the first
        // request's 100 plus one.
        secondResult = bad::AcquireAnalogDMA(50000, 0, 7, 0, 0);
        basMorvanel::ReadAnalogChannels(8, 0, 7, 0, 0);
        sizeDuring = bad::DMASamples.size();
        EXPECT_EQ(sizeDuring, firstSize);
    };
    EXPECT_FALSE(bad::AcquireAnalogDMA(100, 0, 7, 0, 0));
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(sizeDuring, 101u);
    EXPECT_EQ(bad::DMASamples.size(), 101u);
    EXPECT_EQ(bad::AnalogValues, std::vector<float>(8, 5.0f));
    EXPECT_EQ(sim.open_frames(), 0);
}

TEST_F(BoardAccess, LongAcquisitionsMoveInParts) {
    Open();
    sim.set_channel(4, 321);
    bad::BoardHooks.EncoderPulseFailSeconds = [] { return 10000.0f; };  // 40000 samples take 4 s
    EXPECT_TRUE(bad::AcquireAnalogDMA(40000, 4, 4, 0, 0));
    ASSERT_EQ(bad::DMASamples.size(), 40001u);
    // A raw word carries the count in its upper twelve bits and here the channel in the lower
    // four: 321 * 16 + 4 = 5140.
    EXPECT_EQ(bad::DMASamples[0], (321 << 4) | 4);
    // Index 32767 is the first sample of the second part, so a wrong offset between the parts
    // shows here. Index 40000 is the spare element and stays 0.
    EXPECT_EQ(bad::DMASamples[32767], (321 << 4) | 4);
    EXPECT_EQ(bad::DMASamples[39999], (321 << 4) | 4);
    EXPECT_EQ(bad::DMASamples[40000], 0);
    const QStringList moves = {"K_MoveDataBuf(32767)", "K_MoveDataBuf(7233)"};
    EXPECT_EQ(sim.Calls().filter("K_MoveDataBuf"), moves);
    sim.clear_calls();
    // A count of zero or less is refused before the board is called at all.
    EXPECT_FALSE(bad::AcquireAnalogDMA(0, 0, 7, 0, 0));
    EXPECT_FALSE(bad::AcquireAnalogDMA(-5, 0, 7, 0, 0));
    EXPECT_EQ(sim.call_count(), 0);
}

TEST_F(BoardAccess, OutputsStartOffAndSwitchWithOneWordPerCall) {
    // An output that is off is stored as -1 and one that is on as 0.
    EXPECT_EQ(bad::DigitalOutputState, (std::array<int16_t, 4>{-1, -1, -1, -1}));
    bad::SetDigitalOutput(1, bad::kOutputOn);  // board not open yet
    EXPECT_EQ(bad::DigitalOutputState[1], bad::kOutputOff);

    Open();
    bad::SwitchAllOutputsOff();
    EXPECT_EQ(sim.Outputs(), std::vector<int32_t>({15}));
    bad::SetDigitalOutput(1, bad::kOutputOn);
    bad::SetDigitalOutput(3, bad::kOutputOn);
    bad::SetDigitalOutput(4, bad::kOutputOn);   // ignored
    bad::SetDigitalOutput(-1, bad::kOutputOn);  // ignored
    bad::SetDigitalOutput(1, bad::kOutputOff);
    // Each bit is one output, and a cleared bit means on. From 15 (1111), output 1 on gives 13
    // (1101), output 3 on gives 5 (0101), and output 1 off gives 7 (0111). The ignored numbers 4
    // and -1 add no word.
    EXPECT_EQ(sim.Outputs(), std::vector<int32_t>({15, 13, 5, 7}));
    EXPECT_EQ(bad::DigitalOutputState, (std::array<int16_t, 4>{-1, -1, -1, 0}));
}

TEST_F(BoardAccess, DigitalInputsAreActiveLow) {
    Open();
    // 14 is 1110, so only input 0 is low and reads true. 5 is 0101, which makes inputs 1 and 3
    // true.
    sim.set_digital_inputs(14);
    bad::ReadDigitalInputs();
    EXPECT_EQ(bad::DigitalInput, (std::array<bool, 4>{true, false, false, false}));
    sim.set_digital_inputs(5);
    bad::ReadDigitalInputs();
    EXPECT_EQ(bad::DigitalInput, (std::array<bool, 4>{false, true, false, true}));
}

// The device handle must be given back before the driver is closed. The unchanged call log
// afterwards proves that late users and a second close are turned away by the driver itself.
TEST_F(BoardAccess, CloseReleasesBoardThenDriverAndNothingUsesTheBoardAfterIt) {
    Open();
    bad::CloseAnalogDrivers();
    EXPECT_EQ(sim.Calls(), QStringList({"K_FreeDevHandle()", "K_CloseDriver()"}));
    EXPECT_FALSE(basMorvanel::AnalogDriversReady);
    // The pump's switch-off, the inputs, a scan and a second close that come later do not reach it.
    bad::SetDigitalOutput(1, bad::kOutputOff);
    bad::SwitchAllOutputsOff();
    bad::ReadDigitalInputs();
    basMorvanel::ReadAnalogChannels(1, 0, 7, 0, 0);
    bad::CloseAnalogDrivers();
    EXPECT_EQ(sim.Calls(), QStringList({"K_FreeDevHandle()", "K_CloseDriver()"}));
}

// The encoder clock and the lift follow the speed the rig publishes.
TEST_F(BoardAccess, EncoderClockedAcquisitionFollowsThePublishedMotorSpeed) {
    // The process id keeps test programs running at the same time from sharing one segment.
    const std::string name = "/morvanel-rig-app-test-" + std::to_string(getpid());
    setenv("MORVANEL_RIG_SHM", name.c_str(), 1);
    rigshm::RigShmPublisher rig(name);
    ASSERT_TRUE(rig.IsOpen());
    Open();
    bad::BoardHooks.EncoderPulseFailSeconds = [] { return 2000.0f; };

    struct Run {
        qint64 ms;
        int peakPos;
        int bounce;
    };
    auto collect = [&](double rpm) {
        rig.Publish(rpm);
        const qint64 start = clock.NowMs();
        // At 720 samples a revolution, 3600 samples are five revolutions, and they begin at the
        // index pulse, so a sample's place in the buffer gives its shaft position.
        EXPECT_TRUE(bad::AcquireAnalogDMA(3600, 0, 0, 1, 1));
        Run r{clock.NowMs() - start, 0, 0};
        int best = -1;
        for (int pos = 0; pos < 720; ++pos) {
            const int c = basMorvanel::RawToCount(bad::DMASamples[static_cast<size_t>(pos)]);
            if (c > best) best = c, r.peakPos = pos;
        }
        // Takes the highest reading above mid-scale (2048) in positions 500 to 559 over all five
        // revolutions, so a bounce in any one of them counts.
        for (int rev = 0; rev < 5; ++rev)
            for (int pos = 500; pos < 560; ++pos)
                r.bounce = std::max(r.bounce, basMorvanel::RawToCount(bad::DMASamples[static_cast<size_t>(rev * 720 + pos)]) - 2048);
        return r;
    };
    const Run slow = collect(1000);  // 3600 samples = 5 revolutions = 300 ms, after up to one revolution
    EXPECT_GE(slow.ms, 300);
    EXPECT_LE(slow.ms, 362);
    const Run fast = collect(4000);
    // At 4000 rpm a revolution takes 15 ms: five take 75, and waiting up to one more for the
    // trigger makes 90, with 2 ms of slack. At 1000 rpm the same sum is 300 + 60 + 2.
    EXPECT_GE(fast.ms, 75);
    EXPECT_LE(fast.ms, 92);
    // The peak has to stay at the same shaft position at both speeds, because samples are clocked
    // by the encoder and not by time. Only the bounce may grow with speed.
    EXPECT_NEAR(slow.peakPos, 360, 4);
    EXPECT_NEAR(fast.peakPos, 360, 4);
    EXPECT_LT(slow.bounce, 40);
    EXPECT_GT(fast.bounce, 60);

    rig.Publish(0);  // the motor stands: no encoder pulses
    EXPECT_FALSE(bad::AcquireAnalogDMA(3600, 0, 0, 1, 1));
    // A single box also shows that neither of the two earlier runs timed out.
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes()[0].text, "Not Reading Encoder Pulses\r\nStopping Test!");
    unsetenv("MORVANEL_RIG_SHM");
}

}  // namespace
