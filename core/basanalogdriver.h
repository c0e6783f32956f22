#pragma once
// Access to the data-acquisition board through the driver shell libdasshl32, bound by name at the
// first call: opening and closing, one-shot DMA acquisitions, digital inputs and outputs.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/basmorvanel.h"

namespace core {
class Shell;
}
namespace ports {
class TestRuns;
}

namespace basAnalogDriver {

// Values of the original's Boolean flags as stored in DigitalOutputState.
inline constexpr int16_t kOutputOn = 0;
inline constexpr int16_t kOutputOff = -1;

// Board state (the open flag is basMorvanel::AnalogDriversReady). DMASamples holds indexes 0..count
// of the last acquisition (raw words); AnalogValues holds 12-bit counts, slots 0..7 the channels
// after a scan.
struct BoardState {
    QString AnalogConfigFile;       // AppPath + "/ANALOG.CFG"; only the driver reads it
    int32_t DriverHandle = 0;
    int32_t DeviceHandle = 0;
    int32_t FrameHandle = 0;
    uint64_t BufferAddress = 0;     // opaque address id of the running acquisition's buffer
    int16_t BufferHandle = 0;
    int16_t AcquisitionStatus = 0;  // 1 while samples are being taken
    int32_t AcquisitionCount = 0;
    bool AcquisitionBusy = false;
    std::vector<int16_t> DMASamples;
    std::vector<float> AnalogValues = std::vector<float>(8, 0.0f);
    int32_t SampleCount = 0;
    std::array<bool, 4> DigitalInput{};  // True when the line reads 0
    // Last state written per output: 0 on, any other value off. Outputs start off.
    std::array<int16_t, 4> DigitalOutputState{kOutputOff, kOutputOff, kOutputOff, kOutputOff};
};
inline BoardState Board;

// The fields under their own names.
inline QString& AnalogConfigFile = Board.AnalogConfigFile;
inline int32_t& DriverHandle = Board.DriverHandle;
inline int32_t& DeviceHandle = Board.DeviceHandle;
inline int32_t& FrameHandle = Board.FrameHandle;
inline uint64_t& BufferAddress = Board.BufferAddress;
inline int16_t& BufferHandle = Board.BufferHandle;
inline int16_t& AcquisitionStatus = Board.AcquisitionStatus;
inline int32_t& AcquisitionCount = Board.AcquisitionCount;
inline bool& AcquisitionBusy = Board.AcquisitionBusy;
inline std::vector<int16_t>& DMASamples = Board.DMASamples;
inline std::vector<float>& AnalogValues = Board.AnalogValues;
inline int32_t& SampleCount = Board.SampleCount;
inline std::array<bool, 4>& DigitalInput = Board.DigitalInput;
inline std::array<int16_t, 4>& DigitalOutputState = Board.DigitalOutputState;

// The neighbours the board reads, bound by the main window: the shell closes its start-up splash
// before the board's failure box; the test runs give the options in force (cycle type, readings to
// average). Unbound, no splash is closed and the board takes cycle type 0 and one reading.
void BindShell(core::Shell* shell);
void BindTestRuns(const ports::TestRuns* runs);
// The options in force as bound: CycleType (2 real time) and NumberToAverage.
int16_t CycleType();
int16_t NumberToAverage();

// Hooks left beside the bound neighbours.
struct Hooks {
    // The run's one way into a stop (a board fault's). A hook: it is the signal scan's own stop hook,
    // handed on by the window.
    std::function<void()> RequestStop;
    // A test seam: the time-out of an acquisition in milliseconds; default the settings file's.
    std::function<float()> EncoderPulseFailSeconds;
};
inline Hooks BoardHooks;

// The largest sample count of one K_MoveDataBuf call; longer acquisitions are moved in parts.
inline constexpr int32_t kMaxMoveCount = 32767;
// NumberToAverage as the scan uses it: 1 to 4095 (8 x 4095 samples is the longest scan).
int16_t EffectiveNumberToAverage();

// Opens the driver and board (the load handler passes 0). Shows the failure box when it cannot.
void InitializeAnalogDrivers(int16_t board);
// Closes the board; AnalogDriversReady is cleared, so nothing uses it afterwards.
void CloseAnalogDrivers();
// One blocking acquisition of count samples into DMASamples. True when all samples were taken;
// false when refused (board absent, another acquisition running, count < 1), when no frame was
// free, on a time-out, or when the program is closing.
bool AcquireAnalogDMA(int32_t count, int16_t startChannel, int16_t stopChannel, int16_t clockSource,
                      int16_t triggerSource);
void ReadDigitalInputs();
// Stores the state of output index (0..3; others are ignored) and writes all four outputs. The oil
// pump held by the run is not switched off meanwhile (HoldOilPump).
void SetDigitalOutput(int16_t index, int16_t state);
// Start-up: all four outputs off in one write.
void SwitchAllOutputsOff();
// The program's end: the alarm outputs (2 and 3) off in one write, as nothing times them any more.
void SwitchAlarmOutputsOff();
// Output 1 drives the oil pump. The run holds it on while the motor may turn (from the pump's start
// to the end of its run-on): meanwhile nothing switches it off, whatever an output's timing or a
// released toggle asks; the run's own switching off lets the hold go first.
inline constexpr int16_t kOilPumpOutput = 1;
void HoldOilPump(bool held);
// It is held too while `stopping` holds: a stop of the motor asked and not confirmed by the drive
// (a motor found turning with no test in hand). One keeper, the stop sequence; empty: none.
void HoldOilPumpWhile(std::function<bool()> stopping);
bool OilPumpHeld();

// The driver library's name or path ("dasshl32" by default); setting it drops the current binding.
void SetDriverLibrary(const QString& nameOrPath);

}  // namespace basAnalogDriver

namespace basMorvanel {
// One acquisition of a channel range turned into 12-bit values in basAnalogDriver::AnalogValues,
// averaged per channel. Leaves the values untouched when the acquisition did not complete.
void ReadAnalogChannels(int32_t count, int16_t startChannel, int16_t stopChannel, int16_t clockSource,
                        int16_t triggerSource);
// The raw-word conversion: raw / 16 rounded half to even, low 12 bits.
int RawToCount(int16_t raw);
}  // namespace basMorvanel
