// Time per read of one key through Cordalis, on a settings-sized INI file of 28 keys.
#include "controls/cordalis/cordalis.h"

#include "platform/profile/profile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kKeys = 28;

QString KeyName(int i) { return QStringLiteral("Setting%1").arg(i, 2, 10, QLatin1Char('0')); }

void BM_CordalisRead28Keys(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("MORVANEL.REG");
    for (int i = 0; i < kKeys; ++i)
        profile::WritePrivateProfileString("Configurations", KeyName(i), QString::number(i * 37.5), file);
    profile::WritePrivateProfileString("Other", "Note", "a second section after the first", file);

    Cordalis c;
    c.setIniFile(file);
    c.setApplication("Configurations");
    c.setDefaultValue("0");
    c.setUseMaxMin(true);
    c.setMinValue(0);
    c.setMaxValue(30000);
    int64_t reads = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            c.setParameter(KeyName(i));
            benchmark::DoNotOptimize(c.ReadIniFile());
        }
        reads += kKeys;
    }
    state.SetItemsProcessed(reads);
    // Seconds per read (shown with its own unit prefix, e.g. 12.3u).
    state.counters["per_read"] =
        benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CordalisRead28Keys)->Unit(benchmark::kMillisecond);

}  // namespace
