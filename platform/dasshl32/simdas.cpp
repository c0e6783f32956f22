// The simdas_* control API of the simulated board.
#include "platform/dasshl32/simdas.h"

#include <algorithm>

#include "platform/dasshl32/simboard.h"

using simdas::Board;
using simdas::SimBoard;

namespace {
// Guards the indexing of the board's eight-element channel arrays; the setters silently ignore a
// channel that fails it.
bool ValidChannel(int ch) { return ch >= 0 && ch < 8; }
}  // namespace

extern "C" {

// Takes no lock here because Reset locks by itself.
void simdas_reset(void) { Board().Reset(); }

void simdas_set_channel(int channel, int count) {
    std::lock_guard lock(Board().mu);
    if (!ValidChannel(channel)) return;
    // Samples still queued for the channel are taken before this count appears.
    Board().fixed[channel] = std::clamp(count, 0, 4095);
    Board().source[channel] = SIMDAS_SRC_FIXED;
}

void simdas_set_channel_source(int channel, int source) {
    std::lock_guard lock(Board().mu);
    // The range check relies on LIFT being the lowest source value and FIXED the highest. Choosing
    // FIXED here brings back the count last stored for the channel.
    if (!ValidChannel(channel) || source < SIMDAS_SRC_LIFT || source > SIMDAS_SRC_FIXED) return;
    Board().source[channel] = source;
}

// Packs each count as TakeSample does, limited to 12 bits first: 5000 on channel 2 becomes 4095
// and then 0xFFF2.
void simdas_queue_counts(int channel, const int* counts, int n) {
    std::lock_guard lock(Board().mu);
    if (!ValidChannel(channel) || !counts) return;
    for (int i = 0; i < n; ++i)
        Board().queued[channel].push_back(
            static_cast<int16_t>(static_cast<uint16_t>((std::clamp(counts[i], 0, 4095) << 4) | channel)));
}

void simdas_queue_raw(int channel, const int16_t* raw, int n) {
    std::lock_guard lock(Board().mu);
    if (!ValidChannel(channel) || !raw) return;
    // The words keep their own channel bits, even if these differ from channel; a negative n adds
    // nothing.
    Board().queued[channel].insert(Board().queued[channel].end(), raw, raw + std::max(0, n));
}

void simdas_set_digital_inputs(int32_t word) {
    std::lock_guard lock(Board().mu);
    Board().inputWord = word;
}

int32_t simdas_output_word(void) {
    std::lock_guard lock(Board().mu);
    return Board().outputWord;
}

int simdas_output_history(int32_t* words, int max) {
    std::lock_guard lock(Board().mu);
    const auto& h = Board().outputHistory;
    if (words)
        for (int i = 0; i < max && i < static_cast<int>(h.size()); ++i) words[i] = h[static_cast<size_t>(i)];
    // The full size, even above max, so a call with null words asks how much room is needed.
    return static_cast<int>(h.size());
}

void simdas_clear_output_history(void) {
    std::lock_guard lock(Board().mu);
    Board().outputHistory.clear();
}

int simdas_call_count(void) {
    std::lock_guard lock(Board().mu);
    return static_cast<int>(Board().calls.size());
}

const char* simdas_call(int index) {
    std::lock_guard lock(Board().mu);
    const auto& c = Board().calls;
    if (index < 0 || index >= static_cast<int>(c.size())) return "";
    // Points into the log itself: clearing, resetting or a further logged call can invalidate it,
    // so the caller copies the text if it must last.
    return c[static_cast<size_t>(index)].c_str();
}

void simdas_clear_calls(void) {
    std::lock_guard lock(Board().mu);
    Board().calls.clear();
}

int simdas_freed_while_running(void) {
    std::lock_guard lock(Board().mu);
    return Board().freedWhileRunning;
}

int simdas_open_frames(void) {
    std::lock_guard lock(Board().mu);
    // Counts frames whether they are running or finished.
    return static_cast<int>(Board().frames.size());
}

int simdas_open_buffers(void) {
    std::lock_guard lock(Board().mu);
    return static_cast<int>(Board().buffers.size());
}

void simdas_set_faults(int faults) {
    std::lock_guard lock(Board().mu);
    // Replaces the whole set: to combine a hang with a stall, pass 8 | 16 = 24 in one call.
    Board().faults = faults;
}

void simdas_set_motor_rpm(double rpm) {
    std::lock_guard lock(Board().mu);
    // Settles the time passed so far at the old speed; otherwise the new speed would apply to it
    // as well.
    Board().Advance();
    Board().rpmOverride = rpm;
}

double simdas_motor_rpm(void) {
    std::lock_guard lock(Board().mu);
    return Board().MotorRpm();
}

void simdas_set_virtual_time(int enabled, int64_t us_per_status) {
    std::lock_guard lock(Board().mu);
    SimBoard& b = Board();
    // Settles the elapsed time on the old clock before the switch.
    b.Advance();
    b.virtualTime = enabled != 0;
    b.usPerStatus = std::max<int64_t>(0, us_per_status);
    // Restarts the measurement on the new clock; without this the gap between the two clocks would
    // count as elapsed time and turn the encoder. The virtual clock goes on from its stored value.
    b.lastAdvanceUs = b.NowUs();
}

void simdas_advance_us(int64_t us) {
    std::lock_guard lock(Board().mu);
    // In real time the call does nothing, since NowUs would not read virtualUs.
    if (!Board().virtualTime) return;
    Board().virtualUs += std::max<int64_t>(0, us);
    Board().Advance();
}

int64_t simdas_now_us(void) {
    std::lock_guard lock(Board().mu);
    return Board().NowUs();
}

void simdas_set_cam(double peakDeg, double liftCounts, double bounceRpm, double noiseCounts) {
    std::lock_guard lock(Board().mu);
    auto& cam = Board().cam;
    cam.peakDeg = peakDeg;
    cam.liftCounts = liftCounts;
    // LiftFraction divides by bounceRpm, so zero or a negative value keeps the present one.
    cam.bounceRpm = bounceRpm > 0 ? bounceRpm : cam.bounceRpm;
    cam.noiseCounts = std::max(0.0, noiseCounts);
}

}  // extern "C"
