// Time from process start to the end of the start-up sequence (TestStopped set, trace "End"), with /NS
// on the simulated rig: one that answers at once (0), and one whose bytes take their time on the line
// at 9600 baud as a real drive's do (1).
#include "e2e/programrun.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

static void BM_StartUpOnSimulatedRig(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ProgramRun run;
        run.SetPollInterval(1);
        const QStringList rigArgs = state.range(0) ? QStringList{QStringLiteral("--pace")} : QStringList{};
        if (!run.StartRig(rigArgs)) {
            state.SkipWithError("the rig simulator did not start");
            return;
        }
        run.WriteFile(QStringLiteral("MORVANEL.REG"),
                      "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // Level-1 trace messages: "End" is written right after TestStopped.
        run.Start({QStringLiteral("/DEBUG:1")});
        if (!run.WaitForTrace(QStringLiteral("End"), 60000)) {
            state.SkipWithError("start-up did not end");
            return;
        }
        state.counters["startup_ms"] = static_cast<double>(t.elapsed());
        state.PauseTiming();
        run.Terminate();
        run.WaitForExit(20000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpOnSimulatedRig)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
