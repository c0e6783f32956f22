/*
 * Runs the data-acquisition board through a driver library loaded at run time.
 * InitializeAnalogDrivers binds the library, opens the board and sets AnalogDriversReady; the
 * calls that touch the board afterwards need both that flag and a live binding, and otherwise do
 * nothing. ReadAnalogChannels has AcquireAnalogDMA fill DMASamples with raw words, then turns them
 * into counts in AnalogValues and averages them per channel. Outputs go through
 * DigitalOutputState, from which WriteOutputs builds one word for all four lines. The oil pump has
 * a hold of its own that SetDigitalOutput obeys.
 */
#include "core/basanalogdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/basmorvanel_helpers.h"
#include "core/ports/testruns.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "common/clock.h"
#include "common/vbtext.h"
#include "platform/dasshl32/dasshl32.h"
#include "platform/dialogs/dialogs.h"

namespace basAnalogDriver {
namespace {

// The driver's entry points, resolved by name.
struct Driver {
    // decltype takes each signature from the driver's header without referring to the function
    // itself, so the program links without the library. A new entry point needs a field here and a
    // line in ResolveAll.
    decltype(&K_OpenDriver) OpenDriver = nullptr;
    decltype(&K_GetDevHandle) GetDevHandle = nullptr;
    decltype(&K_GetADFrame) GetADFrame = nullptr;
    decltype(&K_DMAAlloc) DMAAlloc = nullptr;
    decltype(&K_SetDMABuf) SetDMABuf = nullptr;
    decltype(&K_SetStartStopChn) SetStartStopChn = nullptr;
    decltype(&K_ClrADFreeRun) ClrADFreeRun = nullptr;
    decltype(&K_SetClk) SetClk = nullptr;
    decltype(&K_SetClkRate) SetClkRate = nullptr;
    decltype(&K_ClrContRun) ClrContRun = nullptr;
    decltype(&K_SetTrig) SetTrig = nullptr;
    decltype(&K_SetDITrig) SetDITrig = nullptr;
    decltype(&K_DMAStart) DMAStart = nullptr;
    decltype(&K_DMAStatus) DMAStatus = nullptr;
    decltype(&K_DMAStop) DMAStop = nullptr;
    decltype(&K_MoveDataBuf) MoveDataBuf = nullptr;
    decltype(&K_DMAFree) DMAFree = nullptr;
    decltype(&K_FreeFrame) FreeFrame = nullptr;
    decltype(&K_DIRead) DIRead = nullptr;
    decltype(&K_DOWrite) DOWrite = nullptr;
    decltype(&K_FreeDevHandle) FreeDevHandle = nullptr;
    decltype(&K_CloseDriver) CloseDriver = nullptr;
};

// This and the three functions below keep their state in function-local statics, built at first
// use, so a call made during another file's static initialisation still finds them ready.
QString& LibraryName() {
    static QString name = QStringLiteral("dasshl32");
    return name;
}

std::unique_ptr<QLibrary>& Library() {
    static std::unique_ptr<QLibrary> lib;
    return lib;
}

Driver& Calls() {
    static Driver d;
    return d;
}

bool& Bound() {
    static bool bound = false;
    return bound;
}

// The cast trusts the declared type, as a symbol found by name carries no signature. A name paired
// with the wrong field would still resolve.
template <class F>
bool Resolve(QLibrary& lib, F& fn, const char* name) {
    fn = reinterpret_cast<F>(lib.resolve(name));
    return fn != nullptr;
}

// The &= does not short-circuit, so each entry is tried even after one has failed, and a single
// missing one makes the result false.
bool ResolveAll(QLibrary& lib, Driver& d) {
    bool ok = true;
    ok &= Resolve(lib, d.OpenDriver, "K_OpenDriver");
    ok &= Resolve(lib, d.GetDevHandle, "K_GetDevHandle");
    ok &= Resolve(lib, d.GetADFrame, "K_GetADFrame");
    ok &= Resolve(lib, d.DMAAlloc, "K_DMAAlloc");
    ok &= Resolve(lib, d.SetDMABuf, "K_SetDMABuf");
    ok &= Resolve(lib, d.SetStartStopChn, "K_SetStartStopChn");
    ok &= Resolve(lib, d.ClrADFreeRun, "K_ClrADFreeRun");
    ok &= Resolve(lib, d.SetClk, "K_SetClk");
    ok &= Resolve(lib, d.SetClkRate, "K_SetClkRate");
    ok &= Resolve(lib, d.ClrContRun, "K_ClrContRun");
    ok &= Resolve(lib, d.SetTrig, "K_SetTrig");
    ok &= Resolve(lib, d.SetDITrig, "K_SetDITrig");
    ok &= Resolve(lib, d.DMAStart, "K_DMAStart");
    ok &= Resolve(lib, d.DMAStatus, "K_DMAStatus");
    ok &= Resolve(lib, d.DMAStop, "K_DMAStop");
    ok &= Resolve(lib, d.MoveDataBuf, "K_MoveDataBuf");
    ok &= Resolve(lib, d.DMAFree, "K_DMAFree");
    ok &= Resolve(lib, d.FreeFrame, "K_FreeFrame");
    ok &= Resolve(lib, d.DIRead, "K_DIRead");
    ok &= Resolve(lib, d.DOWrite, "K_DOWrite");
    ok &= Resolve(lib, d.FreeDevHandle, "K_FreeDevHandle");
    ok &= Resolve(lib, d.CloseDriver, "K_CloseDriver");
    return ok;
}

// Binds the driver: beside the program first, then the default search. False when the library or
// one of its entry points is missing.
bool Bind() {
    // Only success is remembered; after a failure the next call searches again.
    if (Bound()) return true;
    const QString name = LibraryName();
    QStringList candidates;
    // A name with a slash is a path and is used as given. The program's directory is known only
    // once the application object exists. QLibrary adds the platform's prefix and suffix itself,
    // so dasshl32 can match libdasshl32.so.
    if (!name.contains(QLatin1Char('/')) && QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    candidates << name;
    for (const QString& candidate : candidates) {
        auto lib = std::make_unique<QLibrary>(candidate);
        if (!lib->load()) continue;
        Driver d;
        // A library that loads but lacks an entry ends the search, and the next candidate is not
        // tried. Resolving into a local Driver keeps a half-filled set out of Calls().
        if (!ResolveAll(*lib, d)) return false;
        Calls() = d;
        Library() = std::move(lib);
        Bound() = true;
        return true;
    }
    return false;
}

void Trace(const QString& message, int level) { basMorvanel::DebugMessage(message, level); }

core::Shell*& BoundShell() {
    static core::Shell* shell = nullptr;
    return shell;
}
const ports::TestRuns*& BoundRuns() {
    static const ports::TestRuns* runs = nullptr;
    return runs;
}

// The lines are inverted: a set bit means off. All four off gives 1 + 2 + 4 + 8 = 15; with only
// output 1 on it is 13. Callers check the binding first, since DOWrite is null without one.
void WriteOutputs() {
    int32_t word = 0;
    for (int n = 0; n < 4; ++n)
        if (DigitalOutputState[static_cast<size_t>(n)] != kOutputOn) word += 1 << n;
    Calls().DOWrite(DeviceHandle, 0, word);
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// AnalogDriversReady is not touched here, so it can still be true while the entry points are null.
// That is why the board calls test Bound() as well.
void SetDriverLibrary(const QString& nameOrPath) {
    LibraryName() = nameOrPath;
    Calls() = Driver{};
    Library().reset();  // the library stays loaded; only our binding is dropped
    Bound() = false;
}

void BindShell(core::Shell* shell) { BoundShell() = shell; }
void BindTestRuns(const ports::TestRuns* runs) { BoundRuns() = runs; }
int16_t CycleType() { return BoundRuns() ? static_cast<int16_t>(BoundRuns()->CycleType()) : 0; }
int16_t NumberToAverage() { return BoundRuns() ? static_cast<int16_t>(BoundRuns()->NumberToAverage()) : 1; }

// The lower limit keeps the divisor of the average from being zero, so 0 becomes 1. The upper one
// turns 5000 into 4095, and 8 x 4095 = 32760 samples still fit in one K_MoveDataBuf call.
int16_t EffectiveNumberToAverage() {
    const int16_t n = NumberToAverage();
    return std::clamp<int16_t>(n, 1, 4095);
}

// The result of GetDevHandle decides success; the one of OpenDriver is only traced, and for board
// 0 alone. A failed binding and a refused board end in the same message box.
void InitializeAnalogDrivers(int16_t board) {
    if (Bind()) {
        // Kept in a named local so that the pointer passed to the driver stays valid during the
        // call.
        const QByteArray config = vb::ToCp1252(AnalogConfigFile);
        const int16_t open = Calls().OpenDriver("DAS1600", config.constData(), &DriverHandle);
        if (board == 0) Trace(QStringLiteral("OpenDriver:=") + QString::number(open), 1);
        const int16_t dev = Calls().GetDevHandle(DriverHandle, board, &DeviceHandle);
        if (board == 0) Trace(QStringLiteral("GetDevHandle:=") + QString::number(dev), 1);
        if (dev == 0) {
            basMorvanel::AnalogDriversReady = true;
            return;
        }
    }
    if (BoundShell()) BoundShell()->UnloadSplash();
    dialogs::MsgBox(QStringLiteral("The Data Aquisition Board did not initialize correct!") + kCrLf + kCrLf +
                        QStringLiteral("Make sure that Interrupt 5 is not being used!") + kCrLf + kCrLf +
                        QStringLiteral("Make sure that DMA channel 1 is not being used!") + kCrLf + kCrLf +
                        QStringLiteral("The Software will not work correctly until this is fixed!") + kCrLf,
                    dialogs::vbCritical, basMorvanel::AppTitle);
}

// A second call returns at once because the first has cleared the flag. The binding stays, so
// InitializeAnalogDrivers can open the board again without loading the library anew.
void CloseAnalogDrivers() {
    if (!basMorvanel::AnalogDriversReady || !Bound()) return;
    // Nothing reads or writes the board once it is closed.
    basMorvanel::AnalogDriversReady = false;
    Calls().FreeDevHandle(DeviceHandle);
    Calls().CloseDriver(DriverHandle);
}

bool AcquireAnalogDMA(int32_t count, int16_t startChannel, int16_t stopChannel, int16_t clockSource,
                      int16_t triggerSource) {
    // A second acquisition (while the first one's time-out box is open) leaves the first one alone.
    if (AcquisitionBusy || !basMorvanel::AnalogDriversReady || !Bound() || count < 1) return false;
    DMASamples.assign(static_cast<size_t>(count) + 1, 0);
    // Set only after the refusals above, so a refused call cannot clear the flag of the
    // acquisition in progress. The destructor clears it on every way out, the early return below
    // included.
    AcquisitionBusy = true;
    struct Release {
        ~Release() { AcquisitionBusy = false; }
    } release;
    // The poll runs no events; a window close that comes in its time-out box waits until it returned.
    const common::InputHold hold;

    const Driver& k = Calls();
    // Returning is still harmless here, as no frame is held. Once one is, the code runs through to
    // DMAFree and FreeFrame at the end; an early return added in between would leak both.
    if (k.GetADFrame(DeviceHandle, &FrameHandle) != 0) return false;
    k.DMAAlloc(FrameHandle, count, &BufferAddress, &BufferHandle);
    k.SetDMABuf(FrameHandle, BufferAddress, count);
    k.SetStartStopChn(FrameHandle, startChannel, stopChannel);
    k.ClrADFreeRun(FrameHandle);
    k.SetClk(FrameHandle, clockSource);
    // 1 / 0.0001 is 10000; rounding keeps a quotient just below that from being cut to 9999.
    k.SetClkRate(FrameHandle, static_cast<int32_t>(std::lround(1.0 / 0.0001)));
    k.ClrContRun(FrameHandle);
    k.SetTrig(FrameHandle, triggerSource);
    if (triggerSource == 1) k.SetDITrig(FrameHandle, 2, 0, 0);
    k.DMAStart(FrameHandle);

    // Compared directly with a difference of tick counts, so the setting is in milliseconds
    // despite its name.
    const double failMs =
        BoardHooks.EncoderPulseFailSeconds ? BoardHooks.EncoderPulseFailSeconds() : basMorvanel::EncoderPulseFailSeconds;
    AcquisitionStatus = 1;
    bool running = true;  // the board may still be writing into the buffer
    bool timedOut = false;
    const qint64 start = common::TickCount();
    qint64 elapsed = 0;
    while (AcquisitionStatus == 1 && !basMorvanel::FormUnloading) {
        // The status is asked for before the time is looked at, so an acquisition that finished
        // during the last wait counts as finished, not as timed out.
        k.DMAStatus(FrameHandle, &AcquisitionStatus, &AcquisitionCount);
        if (AcquisitionStatus != 1) {
            k.DMAStop(FrameHandle, &AcquisitionStatus, &AcquisitionCount);
            running = false;
        } else if (static_cast<double>(elapsed) >= failMs) {
            // Stop the transfer before anything else runs, so the buffer is never freed under it.
            int16_t status = 0;
            // A local takes the status, so AcquisitionStatus still reads 1 while the stop is
            // requested and the box is open.
            k.DMAStop(FrameHandle, &status, &AcquisitionCount);
            running = false;
            timedOut = true;
            const QString reason = (clockSource == 1 || triggerSource == 1)
                                       ? QStringLiteral("Not Reading Encoder Pulses")
                                       : QStringLiteral("DMA Not Responding");
            // The stop first: the motor comes down while the operator reads the message.
            if (BoardHooks.RequestStop) BoardHooks.RequestStop();
            dialogs::MsgBox(reason + kCrLf + QStringLiteral("Stopping Test!"), dialogs::vbOKOnly, basMorvanel::AppTitle);
            // Ends the loop, now that the operator has closed the box.
            AcquisitionStatus = 0;
        } else {
            elapsed = common::TickCount() - start;
            common::CurrentClock().Idle();
        }
    }
    if (running) {  // left the poll because the program is closing
        int16_t status = 0;
        // The transfer has to be at rest before its buffer is copied and freed below.
        k.DMAStop(FrameHandle, &status, &AcquisitionCount);
    }

    // Move in parts the driver's 16-bit count can carry, never past DMASamples.
    const int32_t total = std::min<int32_t>(count, static_cast<int32_t>(DMASamples.size()));
    // A count of 40000 moves as 32767 and then 7233 samples. The source offset is in bytes, two
    // per sample, so the second part starts at 65534. This also runs after a time-out, so
    // DMASamples then holds an incomplete acquisition and only the return value tells.
    for (int32_t done = 0; done < total;) {
        const int32_t part = std::min(kMaxMoveCount, total - done);
        k.MoveDataBuf(DMASamples.data() + done, BufferAddress + 2 * static_cast<uint64_t>(done), static_cast<int16_t>(part));
        done += part;
    }
    k.DMAFree(BufferHandle);
    k.FreeFrame(FrameHandle);
    return !timedOut && !basMorvanel::FormUnloading && AcquisitionCount >= count;
}

// A refused or failed read leaves DigitalInput as it was. The lines count as active when low: a
// value of 5 (binary 0101) makes inputs 1 and 3 true, 0 and 2 false.
void ReadDigitalInputs() {
    if (!basMorvanel::AnalogDriversReady || !Bound()) return;
    int32_t value = 0;
    if (Calls().DIRead(DeviceHandle, 0, &value) != 0) return;
    for (int n = 0; n < 4; ++n) DigitalInput[static_cast<size_t>(n)] = (value & (1 << n)) == 0;
}

namespace {
bool oilPumpHeld = false;
std::function<bool()> motorStopping;
}  // namespace

void HoldOilPump(bool held) { oilPumpHeld = held; }
void HoldOilPumpWhile(std::function<bool()> stopping) { motorStopping = std::move(stopping); }
// Two independent reasons hold the pump, the run's own flag and the stop condition asked afresh at
// each call. Releasing one does not release the other.
bool OilPumpHeld() { return oilPumpHeld || (motorStopping && motorStopping()); }

void SetDigitalOutput(int16_t index, int16_t state) {
    if (index < 0 || index > 3) return;
    // This stands before the state is stored. Stored as off, the pump would go off with the next
    // write for any other output. The refused request is dropped, not kept for later, so it must
    // be made again once the hold has gone.
    if (index == kOilPumpOutput && state != kOutputOn && OilPumpHeld()) return;
    if (!basMorvanel::AnalogDriversReady || !Bound()) return;
    DigitalOutputState[static_cast<size_t>(index)] = state;
    WriteOutputs();
}

// Writes the states directly, so the pump goes off without OilPumpHeld being asked. The run's hold
// is cleared even when the board is absent; a condition given to HoldOilPumpWhile stays in place.
void SwitchAllOutputsOff() {
    // A new start: no run holds the pump.
    oilPumpHeld = false;
    if (!basMorvanel::AnalogDriversReady || !Bound()) return;
    DigitalOutputState.fill(kOutputOff);
    WriteOutputs();
}

void SwitchAlarmOutputsOff() {
    if (!basMorvanel::AnalogDriversReady || !Bound()) return;
    // The write carries all four lines, so outputs 0 and 1 are sent again with their stored states
    // and do not change.
    DigitalOutputState[2] = DigitalOutputState[3] = kOutputOff;
    WriteOutputs();
}

}  // namespace basAnalogDriver

namespace basMorvanel {

// Ties go to the even number: raw 24 is 1.5 and gives 2, raw 8 is 0.5 and gives 0. The mask wraps
// negative words into 0 to 4095, so -16 becomes -1 and then 4095, and -32768 becomes 2048.
int RawToCount(int16_t raw) { return static_cast<int>(vb::RoundHalfEven(raw / 16.0)) & 0xFFF; }

void ReadAnalogChannels(int32_t count, int16_t startChannel, int16_t stopChannel, int16_t clockSource,
                        int16_t triggerSource) {
    using namespace basAnalogDriver;
    if (!AnalogDriversReady || FormUnloading) return;
    if (!AcquireAnalogDMA(count, startChannel, stopChannel, clockSource, triggerSource)) return;
    SampleCount = count;
    // The vector is replaced, with count + 1 elements, so its size follows the last acquisition
    // and pointers into it do not survive a read. The extra last element stays 0.
    AnalogValues.assign(static_cast<size_t>(count) + 1, 0.0f);
    for (int32_t i = 0; i < count; ++i) AnalogValues[static_cast<size_t>(i)] = static_cast<float>(RawToCount(DMASamples[static_cast<size_t>(i)]));
    const int16_t cycleType = CycleType();
    const int16_t average = NumberToAverage();
    // Cycle type 2 keeps the samples as they came, as does an average of one or less.
    if (cycleType == 2 || average <= 1) return;
    const int16_t divisor = EffectiveNumberToAverage();
    // Samples lie interleaved eight to a scan, so slot k sums k, k + 8, k + 16 and so on. Writing
    // the result into slot k is harmless, as no later slot reads it. The divisor is the option,
    // not the number of values summed, so the caller must ask for 8 x that many samples: 80 for an
    // average of 10.
    for (int32_t k = 0; k < 8 && k < count; ++k) {
        double sum = 0.0;
        for (int32_t i = k; i < count; i += 8) sum += AnalogValues[static_cast<size_t>(i)];
        AnalogValues[static_cast<size_t>(k)] = static_cast<float>(sum / divisor);
    }
}

}  // namespace basMorvanel
