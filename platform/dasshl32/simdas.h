#pragma once
// Control API of the simulated board, for tests and the rig: channel sources, sample queues, digital
// inputs, the output word history, the call log, fault injection and the board's time base.
#include <cstdint>

#include "platform/dasshl32/dasshl32.h"

#ifdef __cplusplus
extern "C" {
#endif

// Channel sources.
enum {
    SIMDAS_SRC_LIFT = 0,       // valve lift from the cam model
    SIMDAS_SRC_VELOCITY = 1,   // valve velocity from the cam model
    SIMDAS_SRC_OIL_PRESSURE = 2,
    SIMDAS_SRC_OIL_TEMP = 3,
    SIMDAS_SRC_HEAD_TEMP = 4,
    SIMDAS_SRC_FIXED = 5,      // the count set by simdas_set_channel
};

// Faults.
enum {
    SIMDAS_FAULT_OPEN = 1,           // K_OpenDriver fails
    SIMDAS_FAULT_BOARD = 2,          // K_GetDevHandle fails
    SIMDAS_FAULT_NO_FRAME = 4,       // K_GetADFrame fails
    SIMDAS_FAULT_DMA_HANG = 8,       // a started transfer never completes
    SIMDAS_FAULT_ENCODER_STALL = 16, // the encoder gives no pulses
};

// Back to the power-on state: driver closed, default channel sources, no faults, real time, speed from
// the rig's shared memory, histories and queues empty.
DAS_EXPORT void simdas_reset(void);

// A fixed 12-bit count (0..4095) on a channel (0..7); the channel's source becomes SIMDAS_SRC_FIXED.
DAS_EXPORT void simdas_set_channel(int channel, int count);
DAS_EXPORT void simdas_set_channel_source(int channel, int source);
// Queued samples are taken before the channel's source: counts (made into raw words) or raw words as given.
DAS_EXPORT void simdas_queue_counts(int channel, const int* counts, int n);
DAS_EXPORT void simdas_queue_raw(int channel, const int16_t* raw, int n);

// The input port word (bits 0..3 are inputs 0..3, a 0 bit is an active input).
DAS_EXPORT void simdas_set_digital_inputs(int32_t word);
// The last word written to the output port, and the history of every write (oldest first). Returns
// the number of writes; copies at most max of them.
DAS_EXPORT int32_t simdas_output_word(void);
DAS_EXPORT int simdas_output_history(int32_t* words, int max);
DAS_EXPORT void simdas_clear_output_history(void);

// Log of K_* calls, one text per call: the name and its non-handle arguments, e.g. "K_SetClk(1)".
DAS_EXPORT int simdas_call_count(void);
DAS_EXPORT const char* simdas_call(int index);
DAS_EXPORT void simdas_clear_calls(void);
// Number of K_DMAFree / K_FreeFrame calls that hit a transfer still running.
DAS_EXPORT int simdas_freed_while_running(void);
// Frames and buffers currently allocated.
DAS_EXPORT int simdas_open_frames(void);
DAS_EXPORT int simdas_open_buffers(void);

DAS_EXPORT void simdas_set_faults(int faults);

// Motor speed: a value >= 0 overrides the rig; a negative value returns to the rig's shared memory
// (0 RPM when no rig runs).
DAS_EXPORT void simdas_set_motor_rpm(double rpm);
DAS_EXPORT double simdas_motor_rpm(void);

// Time base. Real time by default; in virtual time the board's clock moves only by
// simdas_advance_us and by us_per_status at every K_DMAStatus call.
DAS_EXPORT void simdas_set_virtual_time(int enabled, int64_t us_per_status);
DAS_EXPORT void simdas_advance_us(int64_t us);
DAS_EXPORT int64_t simdas_now_us(void);

// Cam model: crank angle (degrees, 0..360) of the peak lift, peak lift in counts above 2048, speed
// above which the closing bounce grows, per-revolution noise in counts.
DAS_EXPORT void simdas_set_cam(double peakDeg, double liftCounts, double bounceRpm, double noiseCounts);

#ifdef __cplusplus
}
#endif
