#pragma once
// The cycle test as the screens read it. The screens are made before the test runs, so this reads
// them at each call: the options of the configurations in force (once bound), the run's type and
// elapsed time through the window's test-runs port, and the position the run keeps in the form.
#include "core/ports/cycletest.h"

namespace ports {
struct Ports;
}
namespace testruns {
class Configurations;
}

class CycleTestPort : public ports::CycleTest {
public:
    // ports: the window's ports table (its test-runs port is set after the screens are made).
    explicit CycleTestPort(const ports::Ports& ports) : ports_(ports) {}
    // The test runs' configurations, once made.
    void Bind(testruns::Configurations& configurations) { configurations_ = &configurations; }

    std::optional<ports::CycleOptions> Options() const override;
    int CycleType() const override;
    int CurrentCycle() const override;
    int CurrentStep() const override;
    int64_t TestStartTick() const override;
    bool ElapsedTimeRunning() const override;

private:
    const ports::Ports& ports_;
    testruns::Configurations* configurations_ = nullptr;
};
