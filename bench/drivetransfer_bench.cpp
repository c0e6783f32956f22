// A full parameter download (176 writes, each read back) and a full upload (176 reads) against the
// simulated drive paced at 9600 baud.
#include "app/basmorvanel.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveoperation.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"
#include "sim/ptyrig.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

struct Rig {
    rigsim::PtyRig rig{rigsim::RigOptions{1, true, {}, {}}};
    std::unique_ptr<DriveControl> control;
    Cordalis ini;
    std::unique_ptr<drive::DriveOperation> op;
    dialogs::ScopedScriptedDialogs boxes;

    bool Open() {
        basMorvanelSerial::ResetLinkState();
        if (!rig.Start()) return false;
        qputenv("MORVANEL_COM7", rig.SlavePath().toLocal8Bit());
        control = std::make_unique<DriveControl>();
        control->setDriveConnected(true);
        control->setCommPort(QStringLiteral("7"));
        control->setDriveAddress(QStringLiteral("01"));
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            basMorvanel::CurrentDriveParameters.StoreText(row, drive::DefaultText(row));
        basMorvanel::DriveParamsChanged = false;
        return control->OpenSerialPort();
    }
    ~Rig() {
        op.reset();
        if (control) control->CloseSerialPort();
        control.reset();
        rig.Stop();
        basMorvanelSerial::ResetLinkState();
    }
};

void BM_DownloadAllGroups(benchmark::State& state) {
    Rig r;
    if (!r.Open()) {
        state.SkipWithError("simulated drive not available");
        return;
    }
    for (auto _ : state) r.op->DownloadAllGroupParameters();
    state.counters["exchanges"] = 352;
    state.counters["errors"] = r.boxes.MessageBoxes().size();
}

void BM_UploadAllGroups(benchmark::State& state) {
    Rig r;
    if (!r.Open()) {
        state.SkipWithError("simulated drive not available");
        return;
    }
    for (auto _ : state) r.op->UploadAllGroupParameters();
    state.counters["exchanges"] = 176;
    state.counters["errors"] = r.boxes.MessageBoxes().size();
}

BENCHMARK(BM_DownloadAllGroups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadAllGroups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
