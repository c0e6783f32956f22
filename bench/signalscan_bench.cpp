// One full signal scan (eight channels averaged, four inputs, five drive readings) on the simulated
// board in real time, beside the 250 ms scan period.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "app/basanalogdriver.h"
#include "app/signalscan.h"
#include "platform/dasshl32/rigshm.h"

namespace {

// Drive readings as a drive answering at once would give them.
class InstantDrive : public DriveReadings {
public:
    bool StopDriveRequest() override { return false; }
    bool DriveConnected() override { return true; }
    bool DriveReady() override { return true; }
    int32_t CurrentRPM() override { return 1500; }
    float HorsePower() override { return 3.5f; }
    float Current() override { return 7.25f; }
    float Voltage() override { return 380.0f; }
    float HeatSinkTemp() override { return 95.0f; }
};

void ScanOnce(benchmark::State& state) {
    const auto numberToAverage = static_cast<int16_t>(state.range(0));
    rigshm::RigShmPublisher rig("/morvanel-rig-bench");
    setenv("MORVANEL_RIG_SHM", "/morvanel-rig-bench", 1);
    rig.Publish(1500);

    basAnalogDriver::BoardHooks.CycleType = [] { return int16_t(1); };
    basAnalogDriver::BoardHooks.NumberToAverage = [numberToAverage] { return numberToAverage; };
    if (!basMorvanel::AnalogDriversReady) basAnalogDriver::InitializeAnalogDrivers(0);
    if (!basMorvanel::AnalogDriversReady) {
        state.SkipWithError("board driver not found");
        return;
    }
    InstantDrive drive;
    SignalScan scan;
    scan.Drive = &drive;
    scan.DriveSignalRPMTurnedOn = scan.DriveSignalCurrentTurnedOn = scan.DriveSignalHorsePowerTurnedOn = true;
    scan.DriveSignalVoltageTurnedOn = scan.DriveSignalHeatSinkTempTurnedOn = true;
    basMorvanel::DriveCommanded = true;

    for (auto _ : state) {
        scan.ReadAllSignals();
        benchmark::DoNotOptimize(basAnalogDriver::AnalogValues.data());
    }
    state.counters["scan_period_ms"] = 250;
    state.counters["samples"] = 8.0 * numberToAverage;
}

}  // namespace

BENCHMARK(ScanOnce)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
