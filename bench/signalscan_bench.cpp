// One full signal scan on the simulated rig in real time, beside the 250 ms scan period: the board's
// eight channels averaged and four inputs, then five drive readings through DriveControl from the
// simulated drive on a pseudo-terminal, paced at 9600 baud, its motor running at 1500 RPM.
#include <benchmark/benchmark.h>

#include "core/runkeeper_testing.h"

#include <memory>
#include <string>
#include <unistd.h>

#include "core/basanalogdriver.h"
#include "core/ports/testruns.h"
#include "core/signalscan.h"
#include "common/clock.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/serial/seriallink.h"
#include "sim/ptyrig.h"

namespace {

constexpr double kRpm = 1500;

// The simulated rig with its speed published to the board and its drive on the line of COM8.
struct Rig {
    std::string shmName = "/morvanel-rig-bench-" + std::to_string(getpid());
    std::unique_ptr<rigshm::RigShmPublisher> speed;
    rigsim::PtyRig rig{rigsim::RigOptions{1, true, {}, {}}};
    std::unique_ptr<DriveControl> control;

    bool Start() {
        setenv("MORVANEL_RIG_SHM", shmName.c_str(), 1);
        speed = std::make_unique<rigshm::RigShmPublisher>(shmName);
        rig.SetSpeedListener([this](double rpm) { speed->Publish(rpm); });
        if (!speed->IsOpen() || !rig.Start()) return false;
        basMorvanelSerial::ResetLinkState();
        qputenv("MORVANEL_COM8", rig.SlavePath().toLocal8Bit());
        control = std::make_unique<DriveControl>();
        control->setCommPort(QStringLiteral("8"));
        control->setDriveAddress(QStringLiteral("01"));
        control->setDriveConnected(true);
        control->setMaxRPM(10000);
        if (!control->OpenSerialPort()) return false;
        control->setRPM(QString::number(kRpm));
        control->ChangeRPM();
        rigshm::RigShmReader board;
        const auto running = [&] { return board.Rpm().value_or(0.0) >= kRpm - 2; };
        common::Wait(3000, running);
        return running();
    }
    ~Rig() {
        if (control && control->SerialPort().PortOpen()) control->CloseSerialPort();
        control.reset();
        rig.Stop();
        speed.reset();
        basMorvanelSerial::ResetLinkState();
        unsetenv("MORVANEL_RIG_SHM");
    }
};

void ScanOnce(benchmark::State& state) {
    const auto numberToAverage = static_cast<int16_t>(state.range(0));
    Rig rig;
    if (!rig.Start()) {
        state.SkipWithError("simulated rig not available");
        return;
    }
    // The options in force: an automatic cycle averaging numberToAverage readings.
    struct Options : ports::TestRuns {
        int CycleType() const override { return 1; }
        int NumberToAverage() const override { return n; }
        int16_t n = 1;
    } options;
    options.n = numberToAverage;
    basAnalogDriver::BindTestRuns(&options);
    struct Unbind {
        ~Unbind() { basAnalogDriver::BindTestRuns(nullptr); }
    } unbind;
    if (!basMorvanel::AnalogDriversReady) basAnalogDriver::InitializeAnalogDrivers(0);
    if (!basMorvanel::AnalogDriversReady) {
        state.SkipWithError("board driver not found");
        return;
    }
    DriveReadingsOf<DriveControl> drive(*rig.control);
    SignalScan scan;
    scan.Drive = &drive;
    scan.DriveSignalRPMTurnedOn = scan.DriveSignalMotorAmpsTurnedOn = scan.DriveSignalHorsePowerTurnedOn = true;
    scan.DriveSignalVoltageTurnedOn = scan.DriveSignalHeatSinkTempTurnedOn = true;
    core::TestRun().Running();

    for (auto _ : state) {
        scan.ReadAllSignals();
        benchmark::DoNotOptimize(basAnalogDriver::AnalogValues.data());
    }
    state.counters["scan_period_ms"] = 250;
    state.counters["samples"] = 8.0 * numberToAverage;
    state.counters["drive_rpm"] = basMorvanel::DriveSignalRPM;
}

}  // namespace

// A few scans each: one takes about as long as the scan period.
BENCHMARK(ScanOnce)->Arg(1)->Arg(4)->Arg(16)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
