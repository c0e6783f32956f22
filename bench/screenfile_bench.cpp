// A full test screen (400 items, every kind, four data sets each) saved to its screen file and read
// back, as the screen pages save and load it. Meant to stay under 50 ms each in a Release build.
#include "screens/screenfile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using records::ControlInfo;

namespace {

records::ControlArray FullScreen() {
    records::ControlArray active;
    active.Resize(screens::kMaxControls);
    for (int i = 1; i <= screens::kMaxControls; ++i) {
        ControlInfo& r = active(i);
        r.ContainerInfoGood = true;
        r.ChildType = records::KindText(static_cast<records::ControlKind>((i - 1) % records::kControlKindCount));
        r.ChildIndex = static_cast<int16_t>(i);
        r.Left = static_cast<float>((i % 20) * 1500);
        r.Top = static_cast<float>((i / 20) * 1100);
        r.Width = 1450;
        r.Height = 1050;
        r.Signal = static_cast<int16_t>(i % 8);
        r.NumSignals = 3;
        for (int d = 1; d <= 4; ++d) {
            r.DataSetSignal(d) = static_cast<int16_t>(d - 1);
            r.DataSetColor(d) = 255 << (d * 2);
        }
    }
    return active;
}

void SaveFullScreen(benchmark::State& st) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Full.SCR"));
    const records::ControlArray active = FullScreen();
    for (auto _ : st)
        if (!screens::WriteControlsINI(file, active, screens::kMaxControls)) st.SkipWithError("the save failed");
}
BENCHMARK(SaveFullScreen)->Unit(benchmark::kMillisecond);

void ReadFullScreen(benchmark::State& st) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Full.SCR"));
    if (!screens::WriteControlsINI(file, FullScreen(), screens::kMaxControls)) st.SkipWithError("the save failed");
    for (auto _ : st) {
        records::ControlArray read;
        int count = 0;
        screens::ReadControlsINI(file, read, count);
        if (count != screens::kMaxControls) st.SkipWithError("not every item was read");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(ReadFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace
