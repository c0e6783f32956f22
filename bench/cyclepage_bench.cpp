// Peak memory of the database page with the largest cycle file a test may hold: 127 steps x 32 767
// cycles (a 256 MB data block) drawn in 20 traces. One pass opens it, draws the first and the last
// cycle and rewrites it in place. peak_per_file_MB is the peak resident memory the pass added, per
// megabyte of file (target: 1.2 at most). Then the same file moved to another folder and back.
#include "database/databasepage.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/strip.h"
#include "records/cyclefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace records;

namespace {

// The file, written once through the program's writer.
QString LargestCycleFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        constexpr int kSteps = 127, kCycles = 32767;
        CycleFile f;
        StampCycleHeader(f.info, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        f.info.Version = vb::FixedText(QStringLiteral("3.3"), 10);
        f.info.NumberOfSteps = f.info.NumberStepsComplete = kSteps;
        f.info.NumberOfCycles = f.info.NumberCyclesComplete = kCycles;
        f.info.NumberOfControls = 1;
        ControlInfo chart;
        chart.ChildType = QStringLiteral("StripChart");
        chart.NumSignals = kDataSets;
        for (int k = 1; k <= kDataSets; ++k) {
            chart.DataSetSignal(k) = static_cast<int16_t>((k - 1) % 14);
            chart.DataSetLow(k) = 0;
            chart.DataSetHigh(k) = 5000;
        }
        f.controls = {chart};
        f.stepRPM.assign(kSteps, 1000);
        f.collectData.assign(kSteps, true);
        if (!f.data.Dimension(kSteps, kCycles)) return QString();
        for (int v = 0; v < kCycleValues; ++v)
            for (int s = 1; s <= kSteps; ++s)
                for (int c = 1; c <= kCycles; ++c) f.data.Set(v, s, c, float((v * 31 + s * 7 + c) % 4096));
        const QString p = dir.filePath(QStringLiteral("LARGEST.CYC"));
        return WriteCycleFile(p, f, nullptr) ? p : QString();
    }();
    return path;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak over from the present resident memory.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void BM_LargestCycleFileOnThePage(benchmark::State& state) {
    const QString path = LargestCycleFile();
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const double fileMB = double(QFile(path).size()) / (1 << 20);
    basMorvanel::DatabaseVersionNumber = 5;
    dialogs::ScopedScriptedDialogs dialogs;
    double peakMB = 0;
    for (auto _ : state) {
        DatabasePage page;
        page.resize(950, 600);
        ResetPeak();
        const long base = StatusKilobytes("VmRSS");
        if (!page.OpenCycleFile(path)) {
            state.SkipWithError("the file did not open");
            return;
        }
        benchmark::DoNotOptimize(page.StrStripChartdb->grab());
        page.dbScroll->setValue(page.dbScroll->maximum());
        benchmark::DoNotOptimize(page.StrStripChartdb->grab());
        page.Document().SetChanged(true);
        if (!page.SaveDatabaseFile()) state.SkipWithError("the file was not rewritten");
        peakMB = (StatusKilobytes("VmHWM") - base) / 1024.0;
    }
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["peak_per_file_MB"] = peakMB / fileMB;
}
BENCHMARK(BM_LargestCycleFileOnThePage)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Move File To Folder" of the same file to another folder and back: the peak the moves added per
// megabyte of file (target: near 0, a small buffer).
void BM_MoveLargestCycleFile(benchmark::State& state) {
    const QString path = LargestCycleFile();
    QTemporaryDir other;
    if (path.isEmpty() || !other.isValid()) {
        state.SkipWithError("no file to move");
        return;
    }
    const double fileMB = double(QFile(path).size()) / (1 << 20);
    dialogs::ScopedScriptedDialogs dialogs;
    double peakMB = 0;
    for (auto _ : state) {
        ResetPeak();
        const long base = StatusKilobytes("VmRSS");
        int32_t result = 0;
        const QString moved = QDir(other.path()).filePath(QFileInfo(path).fileName());
        basMorvanel::ShellFileOperation(path, moved, result, basMorvanel::FO_MOVE);
        if (result == 0) basMorvanel::ShellFileOperation(moved, path, result, basMorvanel::FO_MOVE);
        if (result != 0) state.SkipWithError("the move failed");
        peakMB = (StatusKilobytes("VmHWM") - base) / 1024.0;
    }
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["peak_per_file_MB"] = peakMB / fileMB;
}
BENCHMARK(BM_MoveLargestCycleFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
