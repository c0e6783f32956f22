/*
 * Forwards each query to its current source and keeps no copy, so successive calls can differ
 * while a test runs.
 */
#include "app/cycletestport.h"

#include "core/basmorvanel.h"
#include "core/ports/ports.h"
#include "testruns/configurations.h"

std::optional<ports::CycleOptions> CycleTestPort::Options() const {
    if (!configurations_) return std::nullopt;
    const records::CycleConfiguration& cycle = configurations_->Cycle();
    ports::CycleOptions o;
    o.numberOfSteps = cycle.info.NumberOfSteps;
    o.numberOfCycles = cycle.info.NumberOfCycles;
    // Element 0 is skipped: RPM {0, 500, 800} gives stepRPM {500, 800}. RPM must hold at least
    // that element.
    o.stepRPM.assign(cycle.steps.RPM.begin() + 1, cycle.steps.RPM.end());
    return o;
}

// The table is held by reference, so a runs port replaced later is the one asked.
int CycleTestPort::CycleType() const { return ports_.runs->CycleType(); }
int CycleTestPort::CurrentCycle() const { return basMorvanel::Form.CurrentCycle; }
int CycleTestPort::CurrentStep() const { return basMorvanel::Form.CurrentStep; }
int64_t CycleTestPort::TestStartTick() const { return ports_.runs->TestStartTick(); }
bool CycleTestPort::ElapsedTimeRunning() const { return ports_.runs->ElapsedTimeRunning(); }
