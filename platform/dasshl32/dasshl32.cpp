// The K_* entry points of the driver shell over the simulated board.
#include "platform/dasshl32/dasshl32.h"

#include <cstring>
#include <string>

#include "platform/dasshl32/simboard.h"
#include "platform/dasshl32/simdas.h"

using simdas::Board;
using simdas::SimBoard;

namespace {

// Formats the numbers for the call log, as in "(2,4)"; an empty list gives "()".
std::string Args(std::initializer_list<long long> values) {
    std::string s = "(";
    bool first = true;
    for (long long v : values) {
        if (!first) s += ",";
        s += std::to_string(v);
        first = false;
    }
    return s + ")";
}

// Runs body on an existing frame that is not transferring, or returns the error.
template <class F>
int16_t WithIdleFrame(int32_t frame, F body) {
    // The caller already holds the board's mutex, which keeps the frame from being erased while
    // body works on it. An unknown handle is reported before a busy frame.
    SimBoard::Frame* f = Board().FindFrame(frame);
    if (!f) return DAS_ERR_HANDLE;
    if (f->running) return DAS_ERR_BUSY;
    return body(*f);
}

}  // namespace

extern "C" {

int16_t K_OpenDriver(const char* driverName, const char* configFile, int32_t* driverHandle) {
    SimBoard& b = Board();
    // The lock is held for the whole call, as in each entry point here, so a call sees and changes
    // the board as one step.
    std::lock_guard lock(b.mu);
    // Logged before the arguments are checked, so refused calls appear in the log too. Null names
    // are logged as empty text.
    b.Log(std::string("K_OpenDriver(") + (driverName ? driverName : "") + "," + (configFile ? configFile : "") + ")");
    if (!driverHandle) return DAS_ERR_ARG;
    // The name must match exactly, including case. A null or different name is refused like the
    // injected fault and leaves a zero handle.
    if ((b.faults & SIMDAS_FAULT_OPEN) || !driverName || std::strcmp(driverName, "DAS1600") != 0) {
        *driverHandle = 0;
        return DAS_ERR_OPEN;
    }
    // Opens are not counted: a repeated open succeeds with the same handle, and a single
    // K_CloseDriver ends them all.
    b.driverOpen = true;
    *driverHandle = SimBoard::kDriver;
    return DAS_OK;
}

int16_t K_GetDevHandle(int32_t driverHandle, int16_t board, int32_t* deviceHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_GetDevHandle" + Args({board}));
    if (!deviceHandle) return DAS_ERR_ARG;
    *deviceHandle = 0;
    if (!b.driverOpen || driverHandle != SimBoard::kDriver) return DAS_ERR_NOT_OPEN;
    // Board 0 is the only one present; the driver must be open before its number is looked at.
    if ((b.faults & SIMDAS_FAULT_BOARD) || board != 0) return DAS_ERR_BOARD;
    b.deviceOpen = true;
    *deviceHandle = SimBoard::kDevice;
    return DAS_OK;
}

int16_t K_GetADFrame(int32_t deviceHandle, int32_t* frameHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_GetADFrame()");
    if (!frameHandle) return DAS_ERR_ARG;
    *frameHandle = 0;
    if (!b.DeviceOk(deviceHandle)) return DAS_ERR_HANDLE;
    // Four frames may exist at a time; a fifth request fails until K_FreeFrame or K_CloseDriver
    // removes one.
    if ((b.faults & SIMDAS_FAULT_NO_FRAME) || b.frames.size() >= 4) return DAS_ERR_NOFRAME;
    const int32_t h = b.nextFrame++;
    // A new frame starts from the default settings, with nothing carried over from a freed one.
    b.frames[h] = SimBoard::Frame{};
    *frameHandle = h;
    return DAS_OK;
}

// The frame handle only has to exist. The buffer is not tied to that frame until K_SetDMABuf
// stores its address there.
int16_t K_DMAAlloc(int32_t frameHandle, int32_t count, das_addr_t* bufferAddress, int16_t* bufferHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DMAAlloc" + Args({count}));
    if (!bufferAddress || !bufferHandle) return DAS_ERR_ARG;
    *bufferAddress = 0;
    *bufferHandle = 0;
    if (!b.FindFrame(frameHandle)) return DAS_ERR_HANDLE;
    if (count < 1 || count > (1 << 24)) return DAS_ERR_ARG;
    // Keeps numbering from starting at zero or below, because 0 is the handle left in the output
    // when allocation fails.
    if (b.nextBuffer <= 0) b.nextBuffer = 1;
    const int16_t h = b.nextBuffer++;
    // Samples start at 0, so a part the transfer has not reached reads as 0. The address returned
    // below is the handle times kAddressStep: dividing by the step gives the handle back, and the
    // remainder is a byte offset.
    b.buffers[h].samples.assign(static_cast<size_t>(count), 0);
    *bufferHandle = h;
    *bufferAddress = static_cast<das_addr_t>(h) * SimBoard::kAddressStep;
    return DAS_OK;
}

int16_t K_SetDMABuf(int32_t frameHandle, das_addr_t bufferAddress, int32_t count) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetDMABuf" + Args({count}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        SimBoard::Buffer* buf = b.FindBuffer(static_cast<int16_t>(bufferAddress / SimBoard::kAddressStep));
        // A transfer must begin at the start of a buffer; addresses with an offset are for
        // K_MoveDataBuf.
        if (!buf || bufferAddress % SimBoard::kAddressStep != 0) return DAS_ERR_HANDLE;
        // The transfer may be shorter than the buffer but not longer, which keeps the sample count
        // within the allocated storage.
        if (count < 1 || count > static_cast<int32_t>(buf->samples.size())) return DAS_ERR_ARG;
        f.address = bufferAddress;
        f.count = count;
        return DAS_OK;
    });
}

int16_t K_SetStartStopChn(int32_t frameHandle, int16_t startChannel, int16_t stopChannel) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetStartStopChn" + Args({startChannel, stopChannel}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        // Channels run from 0 to 7 and the range may not wrap: 2 to 4 is accepted, 4 to 2 refused.
        // A refused range leaves the earlier one in force.
        if (startChannel < 0 || stopChannel > 7 || startChannel > stopChannel) return DAS_ERR_ARG;
        f.startChannel = startChannel;
        f.stopChannel = stopChannel;
        return DAS_OK;
    });
}

int16_t K_ClrADFreeRun(int32_t frameHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_ClrADFreeRun()");
    // Stores nothing; the call only tells whether the frame exists and is idle.
    return WithIdleFrame(frameHandle, [](SimBoard::Frame&) -> int16_t { return DAS_OK; });
}

int16_t K_SetClk(int32_t frameHandle, int16_t clockSource) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetClk" + Args({clockSource}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        if (clockSource != 0 && clockSource != 1) return DAS_ERR_ARG;
        f.clockSource = clockSource;
        return DAS_OK;
    });
}

int16_t K_SetClkRate(int32_t frameHandle, int32_t rate) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetClkRate" + Args({rate}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        // The rate is checked and kept whichever clock source is selected, so K_SetClk and
        // K_SetClkRate may come in either order.
        if (rate < 1 || rate > 100000) return DAS_ERR_ARG;
        f.rate = rate;
        return DAS_OK;
    });
}

int16_t K_ClrContRun(int32_t frameHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_ClrContRun()");
    // Like K_ClrADFreeRun, this changes no setting and reports only an unknown or busy frame.
    return WithIdleFrame(frameHandle, [](SimBoard::Frame&) -> int16_t { return DAS_OK; });
}

int16_t K_SetTrig(int32_t frameHandle, int16_t triggerSource) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetTrig" + Args({triggerSource}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        if (triggerSource != 0 && triggerSource != 1) return DAS_ERR_ARG;
        // Takes effect at K_DMAStart, which makes source 1 wait for the index pulse.
        f.triggerSource = triggerSource;
        return DAS_OK;
    });
}

int16_t K_SetDITrig(int32_t frameHandle, int16_t mode, int16_t channel, int16_t pattern) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_SetDITrig" + Args({mode, channel, pattern}));
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        // Records that a digital trigger was set up; mode, channel and pattern go to the log
        // alone. Waiting is decided by the source given to K_SetTrig.
        f.diTrigger = true;
        return DAS_OK;
    });
}

int16_t K_DMAStart(int32_t frameHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DMAStart()");
    return WithIdleFrame(frameHandle, [&](SimBoard::Frame& f) -> int16_t {
        // Looked up again because the buffer may have been freed since K_SetDMABuf. A frame that
        // was never given a buffer is refused here too.
        SimBoard::Buffer* buf = b.FindBuffer(static_cast<int16_t>(f.address / SimBoard::kAddressStep));
        if (!buf || f.count < 1) return DAS_ERR_ARG;
        // Brings the simulation up to the present before the frame runs, so that time already
        // passed yields no samples for the new transfer.
        b.Advance();
        f.running = true;
        f.waitingForIndex = f.triggerSource == 1;
        // Progress is cleared on each start, so a stopped frame can run again from its first
        // sample and first channel.
        f.taken = 0;
        f.clockAcc = 0.0;
        f.nextChannel = 0;
        // Marks the buffer as in use, which is how K_DMAFree recognises a transfer that was not
        // stopped.
        buf->frame = frameHandle;
        return DAS_OK;
    });
}

int16_t K_DMAStatus(int32_t frameHandle, int16_t* status, int32_t* count) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    // In virtual time each poll moves the clock itself, so a polling loop progresses without
    // sleeping. At 1000 us per poll and 10000 samples per second, a poll brings about 10 samples.
    if (b.virtualTime) b.virtualUs += b.usPerStatus;
    b.Advance();
    SimBoard::Frame* f = b.FindFrame(frameHandle);
    if (!f) return DAS_ERR_HANDLE;
    // Either output may be null when the caller does not need it.
    if (status) *status = f->running ? DAS_STATUS_RUNNING : DAS_STATUS_IDLE;
    if (count) *count = f->taken;
    return DAS_OK;
}

int16_t K_DMAStop(int32_t frameHandle, int16_t* status, int32_t* count) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DMAStop()");
    // Samples due up to this moment are taken first, so the reported count includes them.
    b.Advance();
    SimBoard::Frame* f = b.FindFrame(frameHandle);
    if (!f) return DAS_ERR_HANDLE;
    // Stopping an idle frame is allowed and still reports the samples taken.
    f->running = false;
    // Releases the buffer, so that a K_DMAFree after the stop is not counted as a free under a
    // running transfer.
    if (SimBoard::Buffer* buf = b.FindBuffer(static_cast<int16_t>(f->address / SimBoard::kAddressStep))) buf->frame = 0;
    if (status) *status = DAS_STATUS_IDLE;
    if (count) *count = f->taken;
    return DAS_OK;
}

int16_t K_MoveDataBuf(int16_t* dest, das_addr_t bufferAddress, int16_t count) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_MoveDataBuf" + Args({count}));
    // A sample takes two bytes, so an odd address names none. The 16-bit count limits one call to
    // 32767 samples; larger buffers are moved in parts.
    if (!dest || count < 1 || bufferAddress % 2 != 0) return DAS_ERR_ARG;
    SimBoard::Buffer* buf = b.FindBuffer(static_cast<int16_t>(bufferAddress / SimBoard::kAddressStep));
    if (!buf) return DAS_ERR_HANDLE;
    // Turns the byte offset into a sample index: an offset of 65534 names sample 32767.
    const uint64_t first = (bufferAddress % SimBoard::kAddressStep) / 2;
    // The sum is made in 64 bits. With 40000 samples, 1000 from index 39000 just fit and 1001 are
    // refused.
    if (first + static_cast<uint64_t>(count) > buf->samples.size()) return DAS_ERR_ARG;
    std::memcpy(dest, buf->samples.data() + first, static_cast<size_t>(count) * sizeof(int16_t));
    return DAS_OK;
}

int16_t K_DMAFree(int16_t bufferHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DMAFree()");
    SimBoard::Buffer* buf = b.FindBuffer(bufferHandle);
    if (!buf) return DAS_ERR_HANDLE;
    if (buf->frame != 0) {
        // Freed under a running transfer: the transfer goes on into released memory.
        ++b.freedWhileRunning;
        // Stops the frame before its storage goes. A K_FreeFrame that follows then finds it idle,
        // so the transfer is counted once.
        if (SimBoard::Frame* f = b.FindFrame(buf->frame)) f->running = false;
    }
    b.buffers.erase(bufferHandle);
    return DAS_OK;
}

int16_t K_FreeFrame(int32_t frameHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_FreeFrame()");
    SimBoard::Frame* f = b.FindFrame(frameHandle);
    if (!f) return DAS_ERR_HANDLE;
    if (f->running) ++b.freedWhileRunning;
    // Removes the frame alone; its buffer stays allocated until K_DMAFree or K_CloseDriver.
    b.frames.erase(frameHandle);
    return DAS_OK;
}

int16_t K_DIRead(int32_t deviceHandle, int16_t port, int32_t* value) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DIRead" + Args({port}));
    // On any error the caller's value stays as it was. On success it receives the low four input
    // lines.
    if (!value) return DAS_ERR_ARG;
    if (!b.DeviceOk(deviceHandle)) return DAS_ERR_HANDLE;
    if (port != 0) return DAS_ERR_ARG;
    *value = b.inputWord & 0x0F;
    return DAS_OK;
}

int16_t K_DOWrite(int32_t deviceHandle, int16_t port, int32_t value) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_DOWrite" + Args({port, value}));
    if (!b.DeviceOk(deviceHandle)) return DAS_ERR_HANDLE;
    if (port != 0) return DAS_ERR_ARG;
    // Only four output lines exist: writing 29 sets 13. Each accepted write joins the history,
    // even if it repeats the last word.
    b.outputWord = value & 0x0F;
    b.outputHistory.push_back(b.outputWord);
    return DAS_OK;
}

int16_t K_FreeDevHandle(int32_t deviceHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_FreeDevHandle()");
    if (!b.DeviceOk(deviceHandle)) return DAS_ERR_HANDLE;
    // Frames and buffers survive this call; K_CloseDriver is what drops them.
    b.deviceOpen = false;
    return DAS_OK;
}

int16_t K_CloseDriver(int32_t driverHandle) {
    SimBoard& b = Board();
    std::lock_guard lock(b.mu);
    b.Log("K_CloseDriver()");
    if (!b.driverOpen || driverHandle != SimBoard::kDriver) return DAS_ERR_HANDLE;
    // Closing the driver also closes the device and discards all frames and buffers, running ones
    // included, without adding to freedWhileRunning.
    b.driverOpen = b.deviceOpen = false;
    b.frames.clear();
    b.buffers.clear();
    return DAS_OK;
}

}  // extern "C"
