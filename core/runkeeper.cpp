/*
 * Keeps the state of a test run in one RunStatus value and announces its changes. Each event
 * method copies the value, alters the copy and passes it to Set, so listeners see one complete
 * step and no half-changed state. Phase, kind of pause and stage of stop are separate fields, and
 * a pause made with a stop turns the end of that stop into Paused.
 */
#include "core/runkeeper.h"

namespace core {

using ports::PauseKind;
using ports::RunPhase;
using ports::RunStatus;
using ports::StopStage;

// An equal value emits nothing, so repeating an event is silent. The new value is stored before
// the signal, so a slot that asks the keeper already finds it.
void RunKeeper::Set(const RunStatus& next) {
    if (next == value_) return;
    const RunStatus before = value_;
    value_ = next;
    emit Changed(value_, before);
}

void RunKeeper::Start(bool resume) {
    RunStatus v = value_;
    // Must come before atRest is overwritten, as RefuseStart goes back to this phase. A resume
    // keeps the one saved earlier.
    if (!resume) v.beforeStart = v.atRest;
    v.atRest = RunPhase::Ended;
    v.phase = RunPhase::Starting;
    v.pause = PauseKind::None;
    v.driveCommanded = false;
    v.speedTyped = false;
    v.stopAsked = false;
    v.resuming = resume;
    Set(v);
}

void RunKeeper::RefuseStart() {
    RunStatus v = value_;
    v.phase = v.beforeStart;
    Set(v);
}

void RunKeeper::ResumeAfresh() {
    RunStatus v = value_;
    v.resuming = false;
    Set(v);
}

void RunKeeper::Commanded() {
    RunStatus v = value_;
    v.driveCommanded = true;
    // Only Starting moves on; a command given while pausing or stopping leaves the phase as it is.
    if (v.phase == RunPhase::Starting) v.phase = RunPhase::Running;
    Set(v);
}

void RunKeeper::SpeedTyped(bool typed) {
    RunStatus v = value_;
    v.speedTyped = typed;
    Set(v);
}

void RunKeeper::PauseStep() {
    RunStatus v = value_;
    if (!v.TestRunning()) return;
    v.pause = PauseKind::StepHeld;
    v.phase = RunPhase::Paused;
    Set(v);
}

void RunKeeper::ResumeStep(bool withoutDrive) {
    RunStatus v = value_;
    if (v.pause != PauseKind::StepHeld) return;
    v.pause = PauseKind::None;
    // Without a commanded drive the phase falls back to Starting, and Commanded later makes it
    // Running.
    v.phase = v.driveCommanded || withoutDrive ? RunPhase::Running : RunPhase::Starting;
    Set(v);
}

void RunKeeper::DropStepHold() {
    RunStatus v = value_;
    if (v.pause == PauseKind::StepHeld) v.pause = PauseKind::None;
    Set(v);
}

void RunKeeper::PauseWithStop() {
    RunStatus v = value_;
    if (!v.TestRunning()) return;
    v.pause = PauseKind::WithStop;
    v.phase = RunPhase::Paused;
    v.resuming = false;
    Set(v);
}

void RunKeeper::Resume() {
    RunStatus v = value_;
    if (v.pause == PauseKind::WithStop) v.pause = PauseKind::None;
    Set(v);
}

void RunKeeper::AbortPaused() {
    RunStatus v = value_;
    v.pause = PauseKind::None;
    v.phase = RunPhase::Ended;
    Set(v);
}

void RunKeeper::PauseBecomesStop() {
    RunStatus v = value_;
    v.pause = PauseKind::None;
    v.phase = RunPhase::Stopping;
    Set(v);
}

void RunKeeper::StopArmed() {
    RunStatus v = value_;
    // A stop already under way or confirmed is not set back to Asked.
    if (v.stop == StopStage::None) v.stop = StopStage::Asked;
    Set(v);
}

void RunKeeper::StopAsked(bool latch) {
    RunStatus v = value_;
    if (latch) v.stopAsked = true;
    // A pause with stop keeps showing Paused while its stop runs, and so does the phase while
    // stopEnding is set.
    const bool pauseHolds = v.phase == RunPhase::Paused && v.pause == PauseKind::WithStop;
    if (!pauseHolds && !v.stopEnding) v.phase = RunPhase::Stopping;
    Set(v);
}

void RunKeeper::StopSeen() {
    RunStatus v = value_;
    v.stopAsked = true;
    Set(v);
}

void RunKeeper::StopUnderWay() {
    RunStatus v = value_;
    v.stop = StopStage::UnderWay;
    v.stopAsked = true;
    if (v.pause == PauseKind::StepHeld) v.pause = PauseKind::None;
    if (!(v.phase == RunPhase::Paused && v.pause == PauseKind::WithStop)) v.phase = RunPhase::Stopping;
    Set(v);
}

void RunKeeper::StopAgain() {
    RunStatus v = value_;
    if (v.stop == StopStage::Confirmed) v.stop = StopStage::UnderWay;
    Set(v);
}

void RunKeeper::StopConfirmed() {
    RunStatus v = value_;
    // Counts only for a stop under way; after StopAgain a further confirmation is accepted.
    if (v.stop != StopStage::UnderWay) return;
    v.stop = StopStage::Confirmed;
    v.driveCommanded = false;
    Set(v);
}

void RunKeeper::DriveAtRest() {
    RunStatus v = value_;
    v.driveCommanded = false;
    Set(v);
}

void RunKeeper::EndRuns(bool on) {
    RunStatus v = value_;
    v.stopEnding = on;
    Set(v);
}

void RunKeeper::RunOn() {
    RunStatus v = value_;
    v.phase = RunPhase::RunningOn;
    Set(v);
}

void RunKeeper::RunOnEnded() {
    RunStatus v = value_;
    v.phase = v.pause == PauseKind::WithStop ? RunPhase::Paused : RunPhase::Ended;
    Set(v);
}

void RunKeeper::StopEndedBetweenTests() {
    RunStatus v = value_;
    v.stop = StopStage::None;
    // Between tests the phase returns to atRest, where End gives Ended.
    v.phase = v.pause == PauseKind::WithStop ? RunPhase::Paused : v.atRest;
    Set(v);
}

void RunKeeper::StopGoesOnBetweenTests() {
    RunStatus v = value_;
    // The stop stage is kept here, unlike in StopEndedBetweenTests, because the stop is not over.
    v.phase = v.pause == PauseKind::WithStop ? RunPhase::Paused : RunPhase::Stopping;
    Set(v);
}

void RunKeeper::End() {
    RunStatus v = value_;
    v.stop = StopStage::None;
    v.phase = v.pause == PauseKind::WithStop ? RunPhase::Paused : RunPhase::Ended;
    Set(v);
}

}  // namespace core
