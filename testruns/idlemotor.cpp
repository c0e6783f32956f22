// The motor at every moment with no motion of this run's own (no test in hand, the end of a test's
// confirmed stop: its pump's run-on and save question, a test paused at rest): shown as the drive
// tells it at every beat of its reading, and a motor the drive says turns, that no test of this run
// set turning, is told and stopped through the one stop.
#include "testruns/testrunsubsystem.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/readingage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace testruns {

using namespace basMorvanel;

bool TestRunSubsystem::NoTestInHand() const {
    const ports::RunPhase p = Phase();
    return (p == ports::RunPhase::Idle || p == ports::RunPhase::Ended) && !DriveCommanded() && !stop_.Pending() &&
           !stop_.HoldsLine() && runDepth_ == 0;
}

bool TestRunSubsystem::MotorReadAtRest() const {
    // The drive confirmed this run's stop, whose end runs or waits (a box, a run frame returning): the
    // motor is at rest, and read as such.
    if (stop_.ConfirmedAtRest() && !DriveCommanded()) return true;
    // This run's own motion: a starter, step or run on the stack, a speed commanded, a stop of the
    // motor the drive has not confirmed.
    if (runDepth_ > 0 || DriveCommanded() || stop_.MotorStopping()) return false;
    // A stop holds the motor until the drive confirms it; its end (the pump's run-on, the save
    // question) has the motor at rest, and with no stop under way none may be asked either.
    const bool noStopHolds = stop_.Pending() ? stop_.Ending() : !stop_.HoldsLine();
    switch (Phase()) {
        case ports::RunPhase::Idle:
        case ports::RunPhase::Ended:
        case ports::RunPhase::RunningOn: return noStopHolds;
        // Paused by the pause that stops the drive, once the drive confirmed that stop.
        case ports::RunPhase::Paused: return TestPaused() && noStopHolds;
        default: return false;
    }
}

void TestRunSubsystem::MotorBeat() {
    if (FormUnloading || ValveTrainOnlyNoDrive || !drive_.DriveConnected()) return;
    if (!MotorReadAtRest()) {
        ownMotion_ = true;
        ownStart_.Reset();
        // The beat runs under any box: a speed the line swallowed goes again as soon as the drive answers.
        ResendOwedSpeed();
        // The items on the drive's readings follow them at every beat, whether or not a display pass
        // runs (a real-time test has none before its first step's end, nor in a dwell): the actual
        // speed as its owner tells it, the others as last read, marked old or unread.
        ShowMotorAsTold(driveOperation_.Motor());
        if (DriveCommanded())
            for (int signal = 11; signal <= 14; ++signal) screens_.ShowDriveReading(signal, DriveSignalValue(signal));
        return;
    }
    // The drive confirmed this run's stop: its motor came down, and a speed from here is a start.
    if (drive_.Stopped()) ownStart_.AtRest(common::TickCount());
    const drive::MotorReading m = driveOperation_.Motor();
    ShowMotorAsTold(m);
    if (!m.Turning() || !display::ReadingFresh(m.tick)) {
        if (m.Known() && display::ReadingFresh(m.tick)) {
            foundTurningTold_ = false;
            ownMotion_ = false;
        }
        return;
    }
    if (ownMotion_) {
        // Coming down after this run's own stop, unless the drive says it was started.
        if (!ownStart_.Judge(m, m, -1, drive_.StopTakenTick())) return;
        ownMotion_ = false;
    }
    StopFoundTurning(m);
}

void TestRunSubsystem::ShowMotorAsTold(const drive::MotorReading& m) {
    const auto rpm = static_cast<int16_t>(std::clamp(std::round(m.rpm), 0.0, 32767.0));
    // Unknown (tick -1) or old: the read-outs are hatched over the value.
    // The items as a display pass shows them (unrounded): a band's edge is judged alike.
    screens_.ShowDriveReading(10, static_cast<float>(std::clamp(m.rpm, 0.0, 32767.0)));
    if (cycleToolbox_ && CyclePageShown()) cycleToolbox_->ShowMotor(rpm, m.tick);
}

QString TestRunSubsystem::FoundTurningText(double rpm) {
    return QStringLiteral("The drive reports the motor turning at %1 RPM, and no test of this run started it: it was "
                          "left turning by an earlier run or started at the drive.")
               .arg(std::lround(rpm)) +
           QStringLiteral("\r\n") + StopSequence::StoppingWords();
}

QString TestRunSubsystem::StartedAtDriveText(double rpm) {
    return QStringLiteral("The drive reports the motor turning faster again, at %1 RPM, while it was being stopped: it "
                          "was started at the drive. The stop command was sent again.")
               .arg(std::lround(rpm)) +
           QStringLiteral("\r\n") + StopSequence::StoppingWords();
}

void TestRunSubsystem::StopFoundTurning(const drive::MotorReading& m) {
    // The one stop, as Stop gives it; with no test in hand it ends once the drive confirms. A stop
    // before it (and its confirmation) is not this one's, as a start clears it for a test.
    RequestStop(ports::StopReason::FoundTurning);
    TellTurning(FoundTurningText(m.rpm));
}

void TestRunSubsystem::TellStartedAtDrive(double rpm) { TellTurning(StartedAtDriveText(rpm)); }

void TestRunSubsystem::TellTurning(const QString& told) {
    if (std::exchange(foundTurningTold_, true)) return;
    // Told once the stop is asked, at once, in the window and by a box nothing waits for (it may open
    // under any wait or box: the dialogs give it to the main window, not to the box in front).
    shell_.ShowMessage(told);
    if (foundBox_ && foundBox_->IsOpen()) foundBox_->Close();
    foundBox_ = dialogs::ShowNotice(told, dialogs::vbExclamation, AppTitle);
    foundTold_ = told;
}

void TestRunSubsystem::TellFoundStopConfirmed() {
    // The motor is at rest: a stop from here is no motor found turning until a beat finds one.
    foundTurningTold_ = false;
    const QString confirmed = StopSequence::AsConfirmed(foundTold_);
    if (confirmed.isEmpty()) return;
    // The bar's word of a stop under way gives way to its confirmation; what it said since stays.
    shell_.ReplaceMessage(foundTold_, confirmed);
    if (foundBox_ && foundBox_->IsOpen()) foundBox_->SetText(confirmed);
    foundTold_ = confirmed;
}

}  // namespace testruns
