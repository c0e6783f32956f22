/*
 * Simulates the acquisition board by catching up with the clock on demand: Advance measures the
 * time since its last run, turns the encoder by the motor speed and gives the running frames their
 * pulses or clock ticks. Each of these becomes a TakeSample call, which writes one word to the
 * frame's buffer and stops the frame at its count. Apart from Reset, the methods here do not lock,
 * so callers hold mu around them.
 */
#include "platform/dasshl32/simboard.h"

#include <chrono>
#include <cmath>

#include "platform/dasshl32/simdas.h"

namespace simdas {

SimBoard& SimBoard::Instance() {
    static SimBoard board;
    return board;
}

SimBoard::SimBoard() { Reset(); }

void SimBoard::Reset() {
    // The mutex is recursive, so a caller that already holds it may reset too.
    std::lock_guard lock(mu);
    driverOpen = deviceOpen = false;
    faults = 0;
    frames.clear();
    buffers.clear();
    nextFrame = 1;
    nextBuffer = 1;
    source = {SIMDAS_SRC_LIFT,     SIMDAS_SRC_VELOCITY, SIMDAS_SRC_OIL_PRESSURE, SIMDAS_SRC_OIL_TEMP,
              SIMDAS_SRC_HEAD_TEMP, SIMDAS_SRC_FIXED,   SIMDAS_SRC_FIXED,        SIMDAS_SRC_FIXED};
    fixed.fill(kZeroCount);
    for (auto& q : queued) q.clear();
    cam = CamModel{};
    inputWord = 0x0F;
    outputWord = 0;
    outputHistory.clear();
    calls.clear();
    freedWhileRunning = 0;
    rpmOverride = -1.0;
    rig.Close();
    virtualTime = false;
    usPerStatus = 1000;
    virtualUs = 0;
    // Must follow virtualTime = false, so that the starting point comes from the real clock that
    // the next Advance will read.
    lastAdvanceUs = NowUs();
    encoderPos = 0.0;
    encoderWhole = 0;
}

void SimBoard::Log(std::string call) { calls.push_back(std::move(call)); }

int64_t SimBoard::NowUs() {
    if (virtualTime) return virtualUs;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

double SimBoard::MotorRpm() {
    if (rpmOverride >= 0.0) return rpmOverride;
    // No rig, or a negative speed from it, counts as 0, so the encoder never turns backwards.
    return std::max(0.0, rig.Rpm().value_or(0.0));
}

SimBoard::Frame* SimBoard::FindFrame(int32_t handle) {
    auto it = frames.find(handle);
    // The pointer stays valid while other entries come and go, until this one is erased.
    return it == frames.end() ? nullptr : &it->second;
}

SimBoard::Buffer* SimBoard::FindBuffer(int16_t handle) {
    auto it = buffers.find(handle);
    return it == buffers.end() ? nullptr : &it->second;
}

int SimBoard::SampleCount(int channel, int pos, int64_t rev, double rpm) {
    switch (source[channel]) {
    case SIMDAS_SRC_LIFT: return LiftCount(cam, pos, rev, rpm);
    case SIMDAS_SRC_VELOCITY: return VelocityCount(cam, pos, rev, rpm);
    case SIMDAS_SRC_OIL_PRESSURE: return OilPressureCount(rpm);
    case SIMDAS_SRC_OIL_TEMP: return OilTempCount(rpm);
    case SIMDAS_SRC_HEAD_TEMP: return HeadTempCount(rpm);
    default: return fixed[channel];
    }
}

void SimBoard::TakeSample(Frame& f, int pos, int64_t rev, double rpm) {
    // The address holds the buffer's handle in units of 2^32: 3 * 2^32 gives handle 3.
    Buffer* b = FindBuffer(static_cast<int16_t>(f.address / kAddressStep));
    const int nch = f.stopChannel - f.startChannel + 1;
    const int ch = f.startChannel + f.nextChannel;
    // Channels take turns: 2 to 4 gives 2, 3, 4, 2. This needs a stopChannel not below
    // startChannel, both within 0..7.
    f.nextChannel = (f.nextChannel + 1) % nch;
    int16_t raw;
    if (!queued[ch].empty()) {
        raw = queued[ch].front();
        queued[ch].pop_front();
    } else {
        // The count fills the upper 12 bits and the channel the lower 4: 2048 on channel 3 gives
        // 0x8003, negative as int16_t.
        raw = static_cast<int16_t>(static_cast<uint16_t>((SampleCount(ch, pos, rev, rpm) & 0xFFF) << 4 | ch));
    }
    // A sample without room or without a buffer is dropped but still counted, so the transfer ends
    // all the same.
    if (b && f.taken < static_cast<int32_t>(b->samples.size())) b->samples[f.taken] = raw;
    if (++f.taken >= f.count) {
        f.running = false;
        if (b) b->frame = 0;
    }
}

void SimBoard::Advance() {
    const int64_t now = NowUs();
    const int64_t dt = std::max<int64_t>(0, now - lastAdvanceUs);
    lastAdvanceUs = now;
    // One speed covers the whole interval, so a change of speed must be preceded by an Advance.
    const double rpm = MotorRpm();
    const double oldPos = encoderPos;
    // At 1000 RPM, 1000 us add 1000 * 1000 * 720 / 60e6 = 12 pulses.
    encoderPos += static_cast<double>(dt) * rpm * kPulsesPerRev / 60e6;
    const int64_t newWhole = static_cast<int64_t>(std::floor(encoderPos));
    const bool stalled = faults & SIMDAS_FAULT_ENCODER_STALL;
    const bool hang = faults & SIMDAS_FAULT_DMA_HANG;

    for (auto& [handle, f] : frames) {
        if (!f.running || hang) continue;
        if (f.clockSource == 1) {
            // The encoder position still moves on, so pulses missed during a stall are not
            // delivered later.
            if (stalled) continue;
            for (int64_t p = encoderWhole + 1; p <= newWhole && f.running; ++p) {
                const int pos = static_cast<int>(p % kPulsesPerRev);
                if (f.waitingForIndex) {
                    if (pos != 0) continue;
                    f.waitingForIndex = false;
                }
                TakeSample(f, pos, p / kPulsesPerRev, rpm);
            }
        } else {
            const double ticks = f.clockAcc + static_cast<double>(dt) * f.rate / 1e6;
            const int64_t n = static_cast<int64_t>(std::floor(ticks));
            // At 10000 Hz, 250 us make 2.5 ticks: two samples now, and 0.5 kept for the next call.
            f.clockAcc = ticks - static_cast<double>(n);
            for (int64_t i = 1; i <= n && f.running; ++i) {
                // Spreads the ticks evenly over the turn: from 100 to 112 with n = 4 they fall at
                // 103, 106, 109 and 112.
                const double at = oldPos + (encoderPos - oldPos) * static_cast<double>(i) / static_cast<double>(n);
                const auto whole = static_cast<int64_t>(std::floor(at));
                if (f.waitingForIndex) {
                    // The index pulse is the encoder's position 0; a stalled encoder gives none.
                    const auto before = static_cast<int64_t>(std::floor(
                        oldPos + (encoderPos - oldPos) * static_cast<double>(i - 1) / static_cast<double>(n)));
                    // A tick rarely hits position 0 itself, so a new revolution number marks the
                    // index: 719 to 721 goes from 0 to 1, and this tick is the first sample.
                    if (stalled || whole / kPulsesPerRev == before / kPulsesPerRev) continue;
                    f.waitingForIndex = false;
                }
                TakeSample(f, static_cast<int>(whole % kPulsesPerRev), whole / kPulsesPerRev, rpm);
            }
        }
    }
    // Set after the loop, so that each encoder-clocked frame sees the same range of pulses.
    encoderWhole = newWhole;
}

}  // namespace simdas
