#pragma once
// Port of the cycle test as the test screens read it (testruns/): the cycle options in force and
// where the running test is. The defaults give no options and no test.
#include <cstdint>
#include <optional>
#include <vector>

namespace ports {

// The cycle options in force, as the screens lay out their RPM graph and position items.
struct CycleOptions {
    int numberOfSteps = 0;
    int numberOfCycles = 0;
    std::vector<int16_t> stepRPM;  // element i - 1 is the RPM of step i
};

class CycleTest {
public:
    virtual ~CycleTest() = default;
    // The options in force; none before the configurations are read.
    virtual std::optional<CycleOptions> Options() const { return std::nullopt; }
    // CycleType of the options in force: 0 manual, 1 automatic, 2 real time.
    virtual int CycleType() const { return 0; }
    // The running test's cycle and step (from 1; 0 before the first).
    virtual int CurrentCycle() const { return 0; }
    virtual int CurrentStep() const { return 0; }
    // The elapsed time of a real-time test: the tick it counts from (pauses excluded) and whether it
    // counts.
    virtual int64_t TestStartTick() const { return 0; }
    virtual bool ElapsedTimeRunning() const { return false; }
};

}  // namespace ports
