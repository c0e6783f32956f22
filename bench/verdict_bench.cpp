// Each kind's reader judging a valid file of about 50 MB, as the start-up and Exit judge it, and Exit's
// copy of such a file: each should be linear in the file's size (a few hundred ms in a Release build).
#include "common/backupkeeper.h"
#include "core/registryinfo.h"
#include "records/valvetraininfo.h"
#include "screens/screenfile.h"
#include "testruns/cycleconfigfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kSize = 50 * 1024 * 1024;

// An INI file of that size: its sections, then keys of a section the reader does not ask for.
QByteArray LargeIni(const QByteArray& head) {
    QByteArray bytes = head + "[Rig]\r\n";
    bytes.reserve(kSize + 64);
    for (int n = 0; bytes.size() < kSize; ++n) bytes += "Note" + QByteArray::number(n) + "=Bench 7 cams, kept by hand\r\n";
    return bytes;
}

QByteArray LargeXml() {
    QByteArray bytes = "<CycleConfigData>\r\n<CycleOptions>\r\n<Description>Bench 7</Description>\r\n</CycleOptions>\r\n<Notes>\r\n";
    bytes.reserve(kSize + 64);
    for (int n = 0; bytes.size() < kSize; ++n) bytes += "<Note" + QByteArray::number(n) + ">Bench 7 cams</Note" + QByteArray::number(n) + ">\r\n";
    return bytes + "</Notes>\r\n</CycleConfigData>\r\n";
}

template <common::ReadVerdict (*Read)(const QByteArray&)>
void Judge(benchmark::State& st, const QByteArray& bytes) {
    for (auto _ : st) {
        const common::ReadVerdict verdict = Read(bytes);
        if (!verdict.damage.isEmpty()) st.SkipWithError(qPrintable(verdict.damage));
        benchmark::DoNotOptimize(verdict);
    }
    st.SetBytesProcessed(st.iterations() * bytes.size());
}

void Settings(benchmark::State& st) { Judge<basMorvanel::SettingsVerdict>(st, LargeIni("[Configurations]\r\nMaxRPM=5000\r\n")); }
BENCHMARK(Settings)->Unit(benchmark::kMillisecond);

void ValveTrain(benchmark::State& st) {
    Judge<records::ValveTrainVerdict>(st, LargeIni("[ValveTrain Configurations]\r\nNumberOfSteps=1\r\n[ValveTrain Options]\r\n"
                                                   "TestTime=10\r\n[RPM Step Info Set 1]\r\nStep1=1000\r\n[Check Info]\r\nOperator=A\r\n"));
}
BENCHMARK(ValveTrain)->Unit(benchmark::kMillisecond);

void Screen(benchmark::State& st) { Judge<screens::ScreenVerdict>(st, LargeIni("[Controls Information]\r\nNumberControls=0\r\n")); }
BENCHMARK(Screen)->Unit(benchmark::kMillisecond);

void Cycle(benchmark::State& st) { Judge<testruns::CycleVerdict>(st, LargeXml()); }
BENCHMARK(Cycle)->Unit(benchmark::kMillisecond);

// Exit's judgement and copy of a valve-train configuration of that size, read in this run.
void ExitCopy(benchmark::State& st) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ValveTrain Configurations.dat"));
    const QByteArray bytes = LargeIni("[ValveTrain Configurations]\r\nNumberOfSteps=1\r\n[ValveTrain Options]\r\nTestTime=10\r\n"
                                      "[RPM Step Info Set 1]\r\nStep1=1000\r\n[Check Info]\r\nOperator=A\r\n");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) st.SkipWithError("the file could not be written");
    out.close();
    for (auto _ : st) {
        QDir(dir.filePath(QStringLiteral("Backup"))).removeRecursively();
        common::KeepBackups(dir.filePath(QStringLiteral("Backup")),
                            {{file, QStringLiteral("ValveTrain Configurations.dat"), QStringLiteral("valve-train configuration"),
                              records::ValveTrainVerdict, common::FileKind::ValveTrainConfiguration}});
        common::NoteFileAsRead(file);
        common::BeginUnload();
        if (!common::BackUpAll().isEmpty()) st.SkipWithError("the copy failed");
    }
    st.SetBytesProcessed(st.iterations() * bytes.size());
}
BENCHMARK(ExitCopy)->Unit(benchmark::kMillisecond);

}  // namespace
