// The end of a run once its drive stopped: the pump's run-on, the page's end, the readings at rest.
#include "testruns/testrunsubsystem.h"

#include "common/eventwait.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "testruns/frmpausetest.h"

#include <algorithm>
#include <cmath>

namespace testruns {

using namespace basMorvanel;

namespace {
const QString kPumpRunOnCaption = QStringLiteral(" - Oil pump running on for %1 s...");
constexpr qint64 kRunOnStopPassMs = 50;  // as the window's stop timer
}  // namespace


float PumpRunOnSeconds(bool driveFeedbackOn, float offDelay, float maxFrequency, int16_t stopRampTime) {
    if (driveFeedbackOn) return offDelay;
    return offDelay + maxFrequency / 60.0f * static_cast<float>(stopRampTime);
}

float TestRunSubsystem::PumpRunOnSeconds() const {
    return testruns::PumpRunOnSeconds(DriveFeedbackOn, OilPumpTimeOffDelay, MaxFrequency, StopRampTime);
}

void TestRunSubsystem::PumpOffAfterRunOn() {
    const float seconds = PumpRunOnSeconds();
    shell_.SetCaptionPart(core::CaptionPart::RunOn, seconds > 0 ? kPumpRunOnCaption.arg(std::ceil(seconds)) : QString());
    run_.RunOn();
    // A motor found turning meanwhile ends the wait with the pump left on: it runs while that motor
    // is stopped, and its whole run-on again from the drive's confirmation. The window going ends the
    // run-on at once, but not before the drive confirmed that stop.
    bool off = false;
    for (;;) {
        const int restops = stop_.RunOnStops();
        off = driveOperation_.OilPump(false, seconds, [this, restops] { return stop_.RunOnStops() != restops; });
        if (off) break;
        // The run-on's own wait runs the stop's passes too: the window's timer may not come while its
        // own pass waits here.
        while (stop_.MotorStopping() && !WindowGoes()) {
            stop_.Pass();
            if (!stop_.MotorStopping()) break;
            common::WaitForEvents(kRunOnStopPassMs, [this] { return !stop_.MotorStopping() || WindowGoes(); });
        }
        // The window goes before the drive confirmed: the pump stays on, as for any stop not confirmed.
        if (stop_.MotorStopping()) break;
    }
    // The motor is at rest and the pump off: a test paused so waits for Continue, any other ended
    // (its save question comes after this).
    if (off && TestPaused()) pumpOffInPause_ = true;
    run_.RunOnEnded();
    shell_.SetCaptionPart(core::CaptionPart::RunOn, QString());
}

void TestRunSubsystem::ShowDriveAtRest() {
    // The drive confirmed the stop: at rest until its next reading says otherwise.
    screens_.ShowDriveReading(10, 0);
    if (cycleToolbox_ && CyclePageShown()) cycleToolbox_->ShowActualRPM(0, -1);
    // Current, horsepower and voltage are 0 at rest; the heat sink keeps its temperature.
    for (int signal = 11; signal <= 13; ++signal) screens_.ShowDriveReading(signal, 0);
}

void TestRunSubsystem::RunAtRest() {
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    if (!ValveTrainOnlyNoDrive) drive_.SetHighPriorityRequest(false);
    run_.DropStepHold();
    stepHeld_ = false;
    pauseBeat_ = false;
    ShowPaused();
}

void TestRunSubsystem::EndCyclePage(bool pumpOff) {
    // A later stop of a test paused at rest (a board fault, the double-click, a motor found turning,
    // its Stop) finds the pump off since the pause's run-on: it is not run on and switched off again.
    if (pumpOff && !pumpOffInPause_) PumpOffAfterRunOn();
    if (WindowGoes()) return;
    // Only the pause that stops the drive holds the test; the simple toggle's hold ends with it.
    if (TestPaused()) {
        stop_.LetLineGo();
        live_.ClearAlarmStop();
        if (pause_) pause_->EnableButtons();
        return;
    }
    ShowNotPaused();
    ResumeLivePass();
    SaveCycleTest();
    // A motor found turning under the question was stopped by a stop of its own, which took the line.
    stop_.LetLineGo();
    live_.ClearAlarmStop();
    screens_.ResetCycleScreenValues();
    shell_.SetTestLock(false);
}

void TestRunSubsystem::ResumeLivePass() {
    // Before the save question: while it waits, the screen and the alarm outputs follow the motor at rest.
    stop_.LetLineGo();
    st_.CollectingCycleData = false;
    if (AnalogDriversReady) shell_.StartTimer(core::ShellTimer::CycleAnalog);
}

void TestRunSubsystem::EndValveTrainPage(bool pumpOff) {
    if (!ValveTrainOnlyNoDrive && pumpOff) {
        PumpOffAfterRunOn();
        DebugMessage(QStringLiteral("Oil Pump Shut Off"), 5);
    }
    if (WindowGoes()) return;
    ShowNotPaused();
    if (ValveTrainTestToBeStored()) {
        DebugMessage(QStringLiteral("Before Save dialog"), 2);
        SaveTestUntilSettled(false);
        DebugMessage(QStringLiteral("End Save dialog"), 2);
    } else {
        TellTestEndedWithoutData(DataNotKeptText(QStringLiteral("it stopped before any step was stored")));
    }
    shell_.SetTestLock(false);
    DebugMessage(QStringLiteral("Unlock controls"), 2);
    stop_.LetLineGo();
}

// Every step collected is kept: a test with one step (the baseline alone, a one-step configuration)
// is offered as well.
bool TestRunSubsystem::ValveTrainTestToBeStored() const { return configs_.valveTrain->info.NumberStepsComplete >= 1; }

}  // namespace testruns
