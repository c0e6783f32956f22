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

// A start and an Exit with a valid settings file of about 50 MB (keys of a section the program does
// not read): the start reads and judges it, the Exit judges it and backs it up.
static void BM_StartAndExitWithA50MBSettingsFile(benchmark::State& state) {
    QByteArray settings = "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n[Rig]\r\n";
    settings.reserve(50 * 1024 * 1024 + 64);
    for (int n = 0; settings.size() < 50 * 1024 * 1024; ++n)
        settings += "Note" + QByteArray::number(n) + "=Bench 7 cams, kept by hand\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        ProgramRun run;
        run.SetPollInterval(1);
        if (!run.StartRig()) {
            state.SkipWithError("the rig simulator did not start");
            return;
        }
        run.WriteFile(QStringLiteral("MORVANEL.REG"), settings);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        run.Start({QStringLiteral("/DEBUG:1")});
        if (!run.WaitForTrace(QStringLiteral("End"), 120000)) {
            state.SkipWithError("start-up did not end");
            return;
        }
        state.counters["startup_ms"] = static_cast<double>(t.elapsed());
        t.restart();
        run.Terminate();
        if (!run.WaitForExit(120000)) {
            state.SkipWithError("the program did not end");
            return;
        }
        state.counters["exit_ms"] = static_cast<double>(t.elapsed());
        if (!run.Exists(QStringLiteral("Morvanel Backup/Morvanel.reg"))) state.SkipWithError("Exit made no backup");
    }
}
BENCHMARK(BM_StartAndExitWithA50MBSettingsFile)->Unit(benchmark::kMillisecond)->Iterations(2);
