// One long exchange (a read of parameter 517) against the simulated drive paced at 9600 baud 8E1,
// beside the wire time of its 32 bytes. Real time per exchange includes the link's 50 ms attempt
// wait; CPU time is the program's own thread's (the drive runs on its own thread), also given as
// cpu_ms_per_exchange beside the target of 0.5 ms.
#include "sim/ptyrig.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/serial/seriallink.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_LongExchangePaced(benchmark::State& state) {
    rigsim::RigOptions options;
    options.pacing = true;
    rigsim::PtyRig rig(options);
    QString error;
    if (!rig.Start(&error)) {
        state.SkipWithError(error.toLocal8Bit().constData());
        return;
    }
    qputenv("MORVANEL_COM6", rig.SlavePath().toLocal8Bit());
    basMorvanelSerial::ResetLinkState();
    DriveControl control;
    control.setDriveConnected(true);
    control.setCommPort(QStringLiteral("6"));
    control.setDriveAddress(QStringLiteral("01"));
    if (!control.OpenSerialPort()) {
        state.SkipWithError("port did not open");
        return;
    }
    int failures = 0;
    const double cpuStart = ThreadCpuMs();
    for (auto _ : state) {
        const QString r = basMorvanelSerial::ReadDriveParameter(control.SerialPort(), QStringLiteral("517"));
        if (r == basMorvanelSerial::kNoResponse) ++failures;
        benchmark::DoNotOptimize(r);
    }
    state.counters["cpu_ms_per_exchange"] = (ThreadCpuMs() - cpuStart) / double(state.iterations());
    state.counters["target_cpu_ms"] = 0.5;
    state.counters["wire_ms_32_bytes"] = rigsim::PtyRig::WireMs(32);
    state.counters["no_reply"] = failures;
    control.CloseSerialPort();
    qunsetenv("MORVANEL_COM6");
}
BENCHMARK(BM_LongExchangePaced)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
