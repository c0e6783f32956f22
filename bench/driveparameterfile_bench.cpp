// The drive parameter file's reader over a whole file: start-up's sequence (the load's damage check,
// then the start-up read with its own check and the read), the damage check alone and the plain read.
// Each iteration meets bytes not seen before (a numbered comment line heads the file), as start-up
// does, so that no cache of an earlier read serves it.
#include "controls/cordalis/cordalis.h"
#include "core/basmorvanel.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

#include <QDir>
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
    // The file anew, with bytes no earlier iteration had; `cut` stops it inside its last key's line,
    // as a save a crash cut short leaves it, and removes the copies the read before kept aside.
    void Rewrite(bool cut = false) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("; " + QByteArray::number(++written) + "\r\n" + (cut ? bytes.left(bytes.size() - 4) : bytes));
        if (cut)
            for (const QString& kept : QDir(dir.path()).entryList({QStringLiteral("*.damaged*")}, QDir::Files))
                QFile::remove(dir.filePath(kept));
    }
};

WholeFile& File() {
    static WholeFile file;
    return file;
}

// Times read(path) on a file rewritten before each iteration (untimed).
template <class Read>
void OnNewBytes(benchmark::State& state, Read read, bool cut = false) {
    WholeFile& file = File();
    for (auto _ : state) {
        state.PauseTiming();
        file.Rewrite(cut);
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

// Start-up on a file cut inside its last line (what most damaged files are): the file is kept aside,
// the cut line dropped, the parameter refilled and the message made.
void BM_StartUpReadOfACutDriveFile(benchmark::State& state) {
    OnNewBytes(
        state,
        [](const QString& path) {
            benchmark::DoNotOptimize(basMorvanel::DriveInfoFileDamage(path));
            benchmark::DoNotOptimize(basMorvanel::ReadDriveInfoFileAtStartUp(path));
        },
        true);
}
BENCHMARK(BM_StartUpReadOfACutDriveFile)->Unit(benchmark::kMicrosecond);

void BM_DriveInfoFileDamage(benchmark::State& state) {
    OnNewBytes(state, [](const QString& path) { benchmark::DoNotOptimize(basMorvanel::DriveInfoFileDamage(path)); });
}
BENCHMARK(BM_DriveInfoFileDamage)->Unit(benchmark::kMicrosecond);

void BM_ReadDriveInfoFile(benchmark::State& state) {
    OnNewBytes(state, [](const QString& path) { basMorvanel::ReadDriveInfoFile(path); });
}
BENCHMARK(BM_ReadDriveInfoFile)->Unit(benchmark::kMicrosecond);

}  // namespace
