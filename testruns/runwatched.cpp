// What the test runs tell the run watch, and how its stop goes.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/runwatch.h"

#include <algorithm>

namespace testruns {

using namespace basMorvanel;

void TestRunSubsystem::MakeRunWatch() {
    RunWatch::Hooks hooks;
    hooks.inHand = [this] { return !TestStopped() || PausedAtRest(); };
    hooks.running = [this] { return TestRunning() && DriveCommanded() && !ValveTrainOnlyNoDrive && !StopAsked(); };
    hooks.pausedAtRest = [this] { return !ValveTrainOnlyNoDrive && !FormUnloading && PausedAtRest(); };
    hooks.stop = [this](const QString& why) { StopForWatch(why); };
    hooks.judged = [this] { JudgeDriveSilence(); };
    watch_ = new RunWatch(drive_, driveOperation_, std::move(hooks), this);
    // A test starts or resumes: the watch begins with it.
    connect(this, &TestRunSubsystem::PhaseChanged, watch_, [this](ports::RunPhase phase) {
        if (phase == ports::RunPhase::Starting) watch_->Begin();
    });
}

bool TestRunSubsystem::PausedAtRest() const { return TestPaused() && !Run().StopPending(); }

void TestRunSubsystem::NoteCommand(float rampSeconds) {
    const float ramp = CyclePageShown() ? std::max(Cycle().info.RampUpTime, Cycle().info.RampDownTime)
                                        : std::max(ValveTrain().info.RampUpTime, ValveTrain().info.RampDownTime);
    // A speed the line swallowed is not taken: the ramp's time runs from when the drive takes it.
    watch_->Commanded(drive_.ReferenceRPM().toInt(), common::TickCount(), std::max(ramp, rampSeconds), drive_.SpeedAnswered());
}

bool TestRunSubsystem::RefusedNotUsable() {
    if (ValveTrainOnlyNoDrive) return false;
    const QString why = driveOperation_.NotUsable();
    if (why.isEmpty()) return false;
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    StopForWatch(why);
    return true;
}

void TestRunSubsystem::StopForWatch(const QString& why, ports::StopReason reason) {
    if (StopAsked()) return;
    // The stop and its reason at once, before any word the watch's reads queued: the motor comes down
    // while the operator reads.
    RequestStop(reason, why);
}

}  // namespace testruns
