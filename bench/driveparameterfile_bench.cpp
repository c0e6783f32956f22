// The drive parameter file's reader over a whole file: start-up's sequence (the load's damage check,
// then the start-up read with its own check and the read), the damage check alone and the plain read.
// Each iteration meets bytes not seen before (a numbered comment line heads the file), as start-up
// does, so that no cache of an earlier read serves it.
#include "controls/cordalis/cordalis.h"
#include "core/basmorvanel.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct WholeFile {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;  // the factory values as the program writes them
    int written = 0;
    WholeFile() {
        static Cordalis ini;
        basMorvanel::DriveParamsIniControl = &ini;
        basMorvanel::AppPath = dir.path();
        path = dir.filePath(QStringLiteral("DriveParametersInfo.dat"));
        basMorvanel::SavedDriveParameters = drive::FactoryDefaults();
        basMorvanel::WriteDriveInfoFile(path);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    // The file anew, with bytes no earlier iteration had.
    void Rewrite() {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("; " + QByteArray::number(++written) + "\r\n" + bytes);
    }
};

WholeFile& File() {
    static WholeFile file;
    return file;
}

// Times read(path) on a file rewritten before each iteration (untimed).
template <class Read>
void OnNewBytes(benchmark::State& state, Read read) {
    WholeFile& file = File();
    for (auto _ : state) {
        state.PauseTiming();
        file.Rewrite();
        state.ResumeTiming();
        read(file.path);
    }
}

void BM_StartUpReadOfTheDriveFile(benchmark::State& state) {
    OnNewBytes(state, [](const QString& path) {
        benchmark::DoNotOptimize(basMorvanel::DriveInfoFileDamage(path));
        benchmark::DoNotOptimize(basMorvanel::ReadDriveInfoFileAtStartUp(path));
    });
}
BENCHMARK(BM_StartUpReadOfTheDriveFile)->Unit(benchmark::kMicrosecond);

void BM_DriveInfoFileDamage(benchmark::State& state) {
    OnNewBytes(state, [](const QString& path) { benchmark::DoNotOptimize(basMorvanel::DriveInfoFileDamage(path)); });
}
BENCHMARK(BM_DriveInfoFileDamage)->Unit(benchmark::kMicrosecond);

void BM_ReadDriveInfoFile(benchmark::State& state) {
    OnNewBytes(state, [](const QString& path) { basMorvanel::ReadDriveInfoFile(path); });
}
BENCHMARK(BM_ReadDriveInfoFile)->Unit(benchmark::kMicrosecond);

}  // namespace
