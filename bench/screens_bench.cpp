// The test screen at its fullest: 20 items of every kind (300 items, 20 strip charts and RPM graphs
// included). Times building the whole screen from its records, and one live pass over it with the
// surface painted, as the 250 ms scan runs it.
#include "screens/itemsetup.h"
#include "screens/livedisplay.h"
#include "screens/screenitems.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

using records::ControlInfo;
using records::ControlKind;

namespace {

// Records are numbered from 1 and come in blocks of 20 per kind: items 1 to 20 get kind 0, items
// 21 to 40 kind 1. NumberControls is set here, while ControlCount is left to the caller.
void FillFullScreen(screens::ScreenState& state) {
    const int n = records::kControlKindCount * 20;
    state.ActiveControls.Resize(n);
    for (int i = 1; i <= n; ++i) {
        const auto kind = static_cast<ControlKind>((i - 1) / 20);
        ControlInfo& r = state.ActiveControls(i);
        r.ContainerInfoGood = true;
        r.ChildType = records::KindText(kind);
        // Kinds with a display element are numbered 1 to 20 within their block, so item 21 starts
        // again at 1; the others get 0.
        r.ChildIndex = static_cast<int16_t>(records::HasDisplayElement(kind) ? (i - 1) % 20 + 1 : 0);
        r.ContainerBorderStyle = 2;
        // One row per kind, 20 columns wide: item 22 stands at Left 1500, Top 1100. With a size of
        // 1450 by 1050, neighbours keep a gap of 50 and do not overlap.
        r.Left = static_cast<float>(((i - 1) % 20) * 1500);
        r.Top = static_cast<float>(((i - 1) / 20) * 1100);
        r.Width = 1450;
        r.Height = 1050;
        r.Signal = static_cast<int16_t>(i % 8);
        r.LowAlarm = 6000;
        r.HighAlarm = 8000;
        r.HighValue = 10000;
        r.NormalColor = 32768;
        r.LowAlarmColor = 65535;
        r.HighAlarmColor = 255;
        r.Behavior2 = 1;
        r.AlarmAction2 = 2;
        r.NumSignals = 4;
        for (int d = 1; d <= 4; ++d) {
            r.DataSetSignal(d) = static_cast<int16_t>(d - 1);
            r.DataSetHigh(d) = 10000;
            // The shift gives each data set its own colour: 1020, 4080, 16320 and 65280 for d = 1
            // to 4.
            r.DataSetColor(d) = 255 << (d * 2);
        }
        r.PictureState2 = QStringLiteral(MORVANEL_SOURCE_DIR "/data/images/pb1d.bmp");
    }
    state.NumberControls = n;
}

// Answers the live pass with constants, except AnalogValue and DigitalInput, which follow tick.
// The setters do nothing, so a pass measures the display and no output work.
class BenchHost : public screens::LiveHost {
public:
    bool AnalogDriversReady() override { return true; }
    // The remainder keeps the reading within 0 to 4095 while each tick moves it by 37: channel 1
    // reads 537 at tick 1 and, after wrapping, 104 at tick 100.
    float AnalogValue(int channel) override { return static_cast<float>((tick * 37 + channel * 500) % 4096); }
    bool DigitalInput(int n) override { return (tick + n) % 2 == 0; }
    bool DigitalOutputOff(int) override { return true; }
    float DriveSignal(int) override { return 1500; }
    drive::MotorReading Motor() override { return {0, 1500}; }
    bool DriveCommanded() override { return true; }
    bool EnableOutputsWithDriveNotRunning() override { return false; }
    bool EnableOutput1() override { return true; }
    int CurrentCycle() override { return 1; }
    int CurrentStep() override { return 1; }
    int CycleType() override { return 1; }
    bool StopHoldsLine() override { return false; }
    bool DriveConnected() override { return true; }
    QString DriveRPM() override { return QStringLiteral("1500"); }
    int64_t TestStartTick() override { return 0; }
    int64_t TickCount() override { return 0; }
    bool ElapsedTimeRunning() override { return false; }
    void SetSecondsElapsed(int32_t) override {}
    void UpdateOutputStates(const screens::PassFlags&) override {}
    void SetDigitalOutput(int, bool) override {}
    int tick = 0;
};

// Times SetupDesignScreen alone: unloading the last build and refilling the records happen while
// the timer is paused.
void BuildFullScreen(benchmark::State& st) {
    QWidget design, cycle;
    design.resize(1920, 1200);
    screens::ScreenState state;
    screens::ScreenItems items(state, &design, &cycle);
    items.Env() = screens::DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
    // The step count matches the ten speeds in cycleStepRPM; change them together.
    items.Env().numberOfSteps = 10;
    items.Env().cycleStepRPM = {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000};
    for (auto _ : st) {
        st.PauseTiming();
        items.UnloadAll();
        state.ControlCount = 0;
        FillFullScreen(state);
        st.ResumeTiming();
        items.SetupDesignScreen();
    }
    st.counters["items"] = state.ControlCount;
}
BENCHMARK(BuildFullScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The live pass alone (arg 0) and with the cycle page painted (arg 1). The scan runs every 250 ms;
// the painted pass is meant to stay under 10 ms.
void LivePass(benchmark::State& st) {
    QWidget design, cycle;
    design.resize(1920, 1200);
    cycle.resize(1920, 1200);
    screens::ScreenState state;
    screens::ScreenItems items(state, &design, &cycle);
    items.Env() = screens::DefaultPaletteEnv(QStringLiteral(MORVANEL_SOURCE_DIR "/data"));
    items.SetLog([](const QString&) {});
    FillFullScreen(state);
    items.SetupDesignScreen();
    items.TransferControls(true);
    BenchHost host;
    screens::LiveDisplay live(state, items, host);
    QImage target(cycle.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        // Moves the simulated readings on; without it each pass would get the same values as the
        // one before.
        ++host.tick;
        live.UpdateCycleScreen();
        // Paints into an off-screen image of the page's size, so the windows need not be shown.
        if (st.range(0)) cycle.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(LivePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
