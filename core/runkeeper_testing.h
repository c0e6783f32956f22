#pragma once
// The run brought to a state the program reaches, through the keeper's own transitions from the
// program's start: for tests whose subject reads the run but runs no test of its own (given the
// runs' own keeper, their listeners follow as in the program).
#include "core/runkeeper.h"

namespace core {

class RunStates {
public:
    RunStates() : k_(own_) {}
    explicit RunStates(RunKeeper& keeper) : k_(keeper) {}
    RunStates(const RunStates&) = delete;
    RunStates& operator=(const RunStates&) = delete;

    // The program's start: no test yet.
    void Idle() { k_.Set({}); }
    // A test started; no speed went out yet.
    void Starting() {
        Idle();
        k_.Start(false);
    }
    // A test runs, its speed commanded.
    void Running() {
        Starting();
        k_.Commanded();
    }
    // A test's stop sequence under way, the drive not confirming yet (commanded: a speed went out
    // before the stop).
    void Stopping(bool commanded = true) {
        if (commanded) Running();
        else Starting();
        k_.StopArmed();
        k_.StopAsked(true);
        k_.StopUnderWay();
    }
    // A test ended: its stop confirmed and its end returned.
    void Ended() {
        Stopping();
        Finish();
    }
    // A real-time test paused by the pause that stops the drive, the drive's stop confirmed.
    void PausedAtRest() {
        Running();
        k_.PauseWithStop();
        k_.StopArmed();
        k_.StopAsked(true);
        k_.StopUnderWay();
        Finish();
    }
    // A test whose steps are held by the steps' pause, its speed commanded.
    void StepsHeld() {
        Running();
        k_.PauseStep();
    }

private:
    void Finish() {
        k_.StopConfirmed();
        k_.EndRuns(true);
        k_.EndRuns(false);
        k_.End();
    }
    RunKeeper own_;
    RunKeeper& k_;
};

// The keeper of a test with no runs of its own.
inline RunStates& TestRun() {
    static RunStates states;
    return states;
}

}  // namespace core
