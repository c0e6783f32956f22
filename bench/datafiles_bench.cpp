// Time of the valve-train sample processing (720 samples x 100 revolutions: drop, average, smooth,
// centre), of listing a data folder of 10 000 test-data files of mixed kinds (target: under 1 s), and
// time and peak memory of opening a 97 MB cycle file (target: the open's memory near the file's size).
#include "records/cyclefile.h"
#include "records/datafolder.h"
#include "records/datafolder_fixtures.h"
#include "records/valvetrainanalysis.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>
#include <sys/resource.h>

using namespace records;

namespace {

void BM_ProcessCollection(benchmark::State& state) {
    constexpr int kDegrees = 720, kRevolutions = 100;
    std::vector<float> samples(kDegrees * kRevolutions);
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        const int d = i % kDegrees;
        samples[i] = std::floor(2000 + 1500 * std::sin(d * 3.14159265 / kDegrees) + (i * 7919 % 13));
    }
    SampleProcessor::Settings s;
    s.pointsDrop = 2;
    s.cyclesToAverage = kRevolutions - 4;
    s.smoothingNumber = 5;
    SampleArray data;
    for (auto _ : state) {
        SampleProcessor p;
        p.StartBaseline();
        p.SetupAverages(samples, static_cast<int>(samples.size()), s);
        p.CenterHighPoint(s, 1, data, data);
        p.SetupAverages(samples, static_cast<int>(samples.size()), s);
        p.CenterHighPoint(s, 2, data, data);
        benchmark::DoNotOptimize(data.At(1, 360));
    }
}
BENCHMARK(BM_ProcessCollection)->Unit(benchmark::kMillisecond);

// 10 000 files: cycle, valve-train, older valve-train, and files of other kinds, made once.
QString MixedFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        const QByteArray cycle = fixtures::CycleFile(1, 5, 3);
        const QByteArray vlt = fixtures::ValveTrainFile(10, 4, 720, true, [](int c, int d) { return c + d; });
        const QByteArray old = fixtures::OldValveTrainFile(4, 4, 720, [](int s, int d) { return s + d; });
        const QByteArray other(3000, 'x');
        for (int i = 0; i < 10000; ++i) {
            const char* ext[] = {"CYC", "VLT", "VLT", "DAT"};
            const QByteArray* bytes[] = {&cycle, &vlt, &old, &other};
            fixtures::WriteFile(dir.filePath(QStringLiteral("T%1.%2").arg(i).arg(ext[i % 4])), *bytes[i % 4]);
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

void BM_ListDataFolder(benchmark::State& state) {
    const QString folder = MixedFolder();
    size_t rows = 0;
    for (auto _ : state) {
        rows = ListDataFolder(folder, 5).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListDataFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// A cycle file of 100 steps and 15 000 cycles (97 MB of values), its data block left sparse.
QString LargeCycleFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        constexpr int kSteps = 100, kCycles = 15000;
        QByteArray head = fixtures::CycleFile(1, kSteps, 0);
        head.truncate(2362 + 3836 + 4 * kSteps);
        qToLittleEndian<int16_t>(kCycles, head.data() + 102);
        qToLittleEndian<int16_t>(kCycles, head.data() + 104);
        const QString p = dir.filePath(QStringLiteral("large.CYC"));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(head);
            f.resize(head.size() + 64LL * (kSteps + 1) * (kCycles + 1));
        }
        return p;
    }();
    return path;
}

long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_OpenLargeCycleFile(benchmark::State& state) {
    const QString path = LargeCycleFile();
    const double fileMB = static_cast<double>(QFile(path).size()) / (1 << 20);
    const long before = PeakKilobytes();
    for (auto _ : state) {
        CycleFile f;
        QString error;
        if (!ReadCycleFile(path, f, &error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(f.data.Values().data());
    }
    // The peak the opens added, per megabyte of file: 1 means the values and nothing else.
    state.counters["file_MB"] = fileMB;
    state.counters["peak_per_file_MB"] = (PeakKilobytes() - before) / 1024.0 / fileMB;
}
BENCHMARK(BM_OpenLargeCycleFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
