// The run's phase: one value, kept here, told by a signal when it changes.
#include "testruns/testrunsubsystem.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"

namespace testruns {

using namespace basMorvanel;
using ports::RunPhase;

RunPhase TestRunSubsystem::Phase() const { return phase_; }

RunPhase TestRunSubsystem::PhaseOfTheRun() const {
    // The pause that stops the drive is a pause, also while its drive stops.
    if (pauseWithStop_ && TestPaused) return RunPhase::Paused;
    if (stop_.Pending()) return RunPhase::Stopping;
    if (TestPaused || st_.StepPaused) return RunPhase::Paused;
    if (TestRunning) return ValveTrainOnlyNoDrive || DriveCommanded ? RunPhase::Running : RunPhase::Starting;
    // A stop asked whose sequence has not made its first pass yet.
    if (!TestStopped && started_) return RunPhase::Stopping;
    return started_ ? RunPhase::Ended : RunPhase::Idle;
}

void TestRunSubsystem::NotePhase() {
    // The run-on is held until its owner ends it.
    if (phase_ != RunPhase::RunningOn) SetPhase(PhaseOfTheRun());
}

void TestRunSubsystem::SetPhase(RunPhase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit PhaseChanged(phase);
}

}  // namespace testruns
