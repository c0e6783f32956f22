#pragma once
// The simulated board behind the driver shell: frames, DMA buffers, channels, clocks, trigger,
// digital ports, fault injection and the call log. One instance per process.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dasshl32/dasshl32.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/dasshl32/simsignals.h"

namespace simdas {

class SimBoard {
public:
    static SimBoard& Instance();

    struct Frame {
        int16_t startChannel = 0, stopChannel = 0;
        int16_t clockSource = 0, triggerSource = 0;
        int32_t rate = 10000;
        bool diTrigger = false;
        das_addr_t address = 0;
        int32_t count = 0;
        bool running = false;
        bool waitingForIndex = false;
        int32_t taken = 0;
        int64_t lastUs = 0;
        double clockAcc = 0.0;  // fraction of an internal clock tick carried over
        int nextChannel = 0;
    };
    struct Buffer {
        std::vector<int16_t> samples;
        int32_t frame = 0;  // frame writing into it, 0 when none
    };

    std::recursive_mutex mu;

    // Set-up and state
    void Reset();
    void Log(std::string call);
    int64_t NowUs();
    double MotorRpm();
    // Moves the board's time on to now: turns the encoder and lets running frames take samples.
    void Advance();

    // Helpers for the entry points
    Frame* FindFrame(int32_t handle);
    Buffer* FindBuffer(int16_t handle);
    bool DeviceOk(int32_t device) const { return driverOpen && deviceOpen && device == kDevice; }

    static constexpr int32_t kDriver = 0x0D16;
    static constexpr int32_t kDevice = 0x0B01;
    static constexpr das_addr_t kAddressStep = das_addr_t(1) << 32;

    bool driverOpen = false;
    bool deviceOpen = false;
    int faults = 0;
    std::map<int32_t, Frame> frames;
    std::map<int16_t, Buffer> buffers;
    int32_t nextFrame = 1;
    int16_t nextBuffer = 1;

    std::array<int, 8> source{};
    std::array<int, 8> fixed{};
    std::array<std::deque<int16_t>, 8> queued;
    CamModel cam;

    int32_t inputWord = 0x0F;
    int32_t outputWord = 0;
    std::vector<int32_t> outputHistory;
    std::vector<std::string> calls;
    int freedWhileRunning = 0;

    double rpmOverride = -1.0;
    rigshm::RigShmReader rig;

    bool virtualTime = false;
    int64_t usPerStatus = 1000;
    int64_t virtualUs = 0;
    int64_t lastAdvanceUs = 0;
    double encoderPos = 0.0;  // pulses since power-on, fractional
    int64_t encoderWhole = 0; // whole pulses already handed to the frames

private:
    SimBoard();
    int SampleCount(int channel, int pos, int64_t rev, double rpm);
    void TakeSample(Frame& f, int pos, int64_t rev, double rpm);
};

// The one board of the process.
inline SimBoard& Board() { return SimBoard::Instance(); }

}  // namespace simdas
