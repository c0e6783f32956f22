// The run's phase: one value, kept here, told by a signal when it changes.
#include "testruns/testrunsubsystem.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"

namespace testruns {

using namespace basMorvanel;
using ports::RunPhase;

RunPhase TestRunSubsystem::Phase() const {
    if (runOn_) return RunPhase::RunningOn;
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
    const RunPhase now = Phase();
    if (now == toldPhase_) return;
    toldPhase_ = now;
    emit PhaseChanged(now);
}

}  // namespace testruns
