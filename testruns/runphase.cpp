// The run's state: one value, written by its keeper's transitions alone and told by a signal when it
// changes; what follows it (the bar, the tool boxes, the caption, the watch) listens.
#include "testruns/testrunsubsystem.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "testruns/runwatch.h"

namespace testruns {

using namespace basMorvanel;
using ports::RunPhase;

RunPhase TestRunSubsystem::Phase() const { return Run().phase; }

void TestRunSubsystem::OnRunChanged(const ports::RunStatus& now, const ports::RunStatus& before) {
    // The tool boxes take the phase from the signal themselves.
    if (now.phase != before.phase) emit PhaseChanged(now.phase);
    if (now.phase != before.phase || now.pause != before.pause) ShowPauseWords();
}

void TestRunSubsystem::UnloadBegun() { run_.StopSeen(); }

void TestRunSubsystem::RequestStop(ports::StopReason reason, const QString& why) {
    // Whether the sequence ends a test is known here, before the phase says Stopping. A motor found
    // turning is no test's: its stop ends none (a test paused at rest stays paused).
    const bool found = reason == ports::StopReason::FoundTurning;
    if (Phase() != RunPhase::Stopping) stop_.Arm(!found && !TestStopped());
    // The run's own end (its steps, the real-time run) has returned its last wait: the sequence's
    // first pass asks the drive. Every other stop holds the line and the waits at once.
    const bool runEnded = reason == ports::StopReason::StepsEnded || reason == ports::StopReason::RealTimeEnded;
    if (!runEnded) stop_.HoldLine();
    // Once the drive confirmed the stop (its end, the pump's run-on and the save question, or the wait
    // for it) the motor is at rest: only a motor found turning then is stopped again (any other stop
    // asked then has nothing to stop), and the end stays where it is.
    if (found) stop_.StopInEnd();
    shell_.StartTimer(core::ShellTimer::StopDrive);
    // The pause that stops the drive stays a pause while its drive stops; every other stop of a test
    // in hand, or one with none in hand (the window's double-click, a board fault between tests), is
    // the stop sequence's from here.
    run_.StopAsked(!runEnded);
    // The reason first, before any word queued meanwhile: the motor comes down while the operator reads.
    if (!why.isEmpty()) stop_.TellWhy(why);
}

}  // namespace testruns
