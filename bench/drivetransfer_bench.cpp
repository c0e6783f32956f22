// A full parameter download (176 writes, each read back) and a full upload (176 reads) against the
// simulated drive paced at 9600 baud. A drive that stops answering cannot stretch a run past its
// deadline: exchanges after it return at once and the run is reported as an error.
#include "core/basmorvanel.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "core/drivecontrollink.h"
#include "drive/drivetransfer.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"
#include "sim/ptyrig.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A paced full download takes about 18 s, an upload about 9 s.
constexpr qint64 kDeadlineMs = 60000;

// The drive control as the transfer's link, refusing every exchange once the deadline has passed.
class DeadlineLink : public drive::DriveControlLink {
public:
    using DriveControlLink::DriveControlLink;
    QString WriteParameter() override { return Expired() ? QString() : DriveControlLink::WriteParameter(); }
    QString ReadParameter() override { return Expired() ? QString() : DriveControlLink::ReadParameter(); }
    bool expired = false;

private:
    bool Expired() {
        if (!timer_.isValid()) timer_.start();
        expired = expired || timer_.elapsed() > kDeadlineMs;
        return expired;
    }
    QElapsedTimer timer_;
};

struct Rig {
    rigsim::PtyRig rig{rigsim::RigOptions{1, true, {}, {}}};
    std::unique_ptr<DriveControl> control;
    std::unique_ptr<DeadlineLink> link;
    std::unique_ptr<drive::DriveTransfer> transfer;
    dialogs::ScopedScriptedDialogs boxes;

    bool Open() {
        basMorvanelSerial::ResetLinkState();
        if (!rig.Start()) return false;
        qputenv("MORVANEL_COM7", rig.SlavePath().toLocal8Bit());
        control = std::make_unique<DriveControl>();
        control->setDriveConnected(true);
        control->setCommPort(QStringLiteral("7"));
        control->setDriveAddress(QStringLiteral("01"));
        link = std::make_unique<DeadlineLink>(*control);
        transfer = std::make_unique<drive::DriveTransfer>(*link);
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            basMorvanel::WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        basMorvanel::DriveParamsChanged = false;
        if (!control->OpenSerialPort()) return false;
        control->setParameter(QStringLiteral("100"));
        return !control->ReadParameter().isEmpty();  // the drive answers
    }
    ~Rig() {
        transfer.reset();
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
    for (auto _ : state) r.transfer->DownloadAllGroupParameters();
    if (r.link->expired) state.SkipWithError("deadline passed");
    state.counters["exchanges"] = 352;
    state.counters["errors"] = r.boxes.MessageBoxes().size();
}

void BM_UploadAllGroups(benchmark::State& state) {
    Rig r;
    if (!r.Open()) {
        state.SkipWithError("simulated drive not available");
        return;
    }
    for (auto _ : state) r.transfer->UploadAllGroupParameters();
    if (r.link->expired) state.SkipWithError("deadline passed");
    state.counters["exchanges"] = 176;
    state.counters["errors"] = r.boxes.MessageBoxes().size();
}

BENCHMARK(BM_DownloadAllGroups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadAllGroups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
