#pragma once
// A stand-in for the run in tests that have no test runs of their own (a fake port): the record as a
// run in that phase has it, put back when the scope ends.
#include "core/basmorvanel.h"

namespace basMorvanel {

struct ScopedRunRecord {
    explicit ScopedRunRecord(ports::RunPhase phase, bool driveCommanded = false, bool pauseStopsDrive = false)
        : before(RunKeeper::record_) {
        Set(phase, driveCommanded, pauseStopsDrive);
    }
    ~ScopedRunRecord() { RunKeeper::record_ = before; }
    ScopedRunRecord(const ScopedRunRecord&) = delete;
    ScopedRunRecord& operator=(const ScopedRunRecord&) = delete;
    // The run moves on (a test's start, its stop, its end).
    static void Set(ports::RunPhase phase, bool driveCommanded = false, bool pauseStopsDrive = false) {
        RunKeeper::record_ = {phase, pauseStopsDrive, driveCommanded};
    }
    RunRecord before;
};

}  // namespace basMorvanel
