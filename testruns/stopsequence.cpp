// The stop sequence (tmrStopDrive), the pause and the pause dialog's poll.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/frmpausetest.h"

namespace testruns {

using namespace basMorvanel;

namespace {
// Stop commands in a row the drive may leave unconfirmed before the sequence gives up.
constexpr int kUnansweredStopsBeforeGivingUp = 2;
}  // namespace

float PumpRunOnSeconds(bool driveFeedbackOn, float offDelay, float maxFrequency, int16_t stopRampTime) {
    if (driveFeedbackOn) return offDelay;
    return offDelay + maxFrequency / 60.0f * static_cast<float>(stopRampTime);
}

float TestRunSubsystem::PumpRunOnSeconds() const {
    return testruns::PumpRunOnSeconds(DriveFeedbackOn, OilPumpTimeOffDelay, MaxFrequency, StopRampTime);
}

void TestRunSubsystem::StopDrive() {
    // A tick that comes while this pass waits on the drive or the pump is passed over.
    if (stopBusy_) return;
    stopBusy_ = true;
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{stopBusy_};

    if (ValveTrainOnlyNoDrive) {
        ClearToolBoxAndTimer();
        shell_.StopTimer(core::ShellTimer::StopDrive);
        DriveCommanded = false;
        DriveHasStopped(false);
        return;
    }
    drive_.SetStopDriveRequest(true);
    if (ClearToolBoxOnStop) {
        ClearToolBoxAndTimer();
        ClearToolBoxOnStop = false;
    }
    if (StopCommandSent) {
        if (drive_.Stopped()) {
            shell_.StopTimer(core::ShellTimer::StopDrive);
            DriveCommanded = false;
            st_.UnansweredStops = 0;
            DriveHasStopped(true);
            return;
        }
        if (common::TickCount() - st_.StopSentTick > MillisecondsBeforeRetryStopDrive) StopCommandSent = false;
    }
    if (drive_.DriveReady() && !StopCommandSent) {
        // Cleared before the command, so that a command the drive does not confirm is seen below.
        drive_.SetNotResponding(false);
        drive_.StopDrive();
        st_.StopSentTick = common::TickCount();
        StopCommandSent = true;
        st_.ElapsedTimeRunning = false;
    }
    if (StopCommandSent && drive_.NotResponding()) {
        StopCommandSent = false;
        if (++st_.UnansweredStops >= kUnansweredStopsBeforeGivingUp) GiveUpStop();
    }
}

// The drive does not answer the stop: the test ends with a message and an unlocked bar; the oil pump
// stays on, since the motor may still turn.
void TestRunSubsystem::GiveUpStop() {
    shell_.StopTimer(core::ShellTimer::StopDrive);
    st_.UnansweredStops = 0;
    DriveCommanded = false;
    dialogs::MsgBox(QStringLiteral("The drive did not confirm the stop command!") + QStringLiteral("\r\n") +
                        QStringLiteral("The oil pump is left on. Check the drive before working on the rig."),
                    dialogs::vbCritical, AppTitle);
    DriveHasStopped(false);
}

void TestRunSubsystem::DriveHasStopped(bool pumpOff) {
    if (CyclePageShown()) EndCyclePage(pumpOff);
    else if (ValveTrainPageShown()) EndValveTrainPage(pumpOff);
    else {
        drive_.SetStopDriveRequest(false);
        shell_.SetTestLock(false);
    }
    TestStopped = true;
}

void TestRunSubsystem::EndCyclePage(bool pumpOff) {
    if (pumpOff && hooks_.OilPump) hooks_.OilPump(false, PumpRunOnSeconds());
    if (!TestPaused) SaveCycleTest();
    drive_.SetStopDriveRequest(false);
    if (hooks_.ClearAlarmStopRequest) hooks_.ClearAlarmStopRequest();
    if (TestPaused) {
        if (pause_) pause_->EnableButtons();
        return;
    }
    if (hooks_.ResetCycleScreenValues) hooks_.ResetCycleScreenValues();
    st_.CollectingCycleData = false;
    if (AnalogDriversReady) shell_.StartTimer(core::ShellTimer::CycleAnalog);
    shell_.SetTestLock(false);
}

void TestRunSubsystem::EndValveTrainPage(bool pumpOff) {
    if (!ValveTrainOnlyNoDrive && pumpOff) {
        if (hooks_.OilPump) hooks_.OilPump(false, PumpRunOnSeconds());
        DebugMessage(QStringLiteral("Oil Pump Shut Off"), 5);
    }
    if (ValveTrain().info.NumberStepsComplete > 1) {
        DebugMessage(QStringLiteral("Before Save dialog"), 2);
        const bool save = hooks_.ShowSaveTestInfo && hooks_.ShowSaveTestInfo(false);
        DebugMessage(QStringLiteral("End Save dialog"), 2);
        if (save) SaveValveTrainFile();
    }
    shell_.SetTestLock(false);
    DebugMessage(QStringLiteral("Unlock controls"), 2);
    if (!ValveTrainOnlyNoDrive) drive_.SetStopDriveRequest(false);
}

// ---- Pause ---------------------------------------------------------------------------------------

void TestRunSubsystem::PauseDrive() {
    if (CyclePageShown()) {
        const int mode = Cycle().info.CycleType;
        if (EnableExtraPauseCycleTest && mode == records::RealTime) {
            st_.PauseDuration = 0;
            st_.PauseStartTick = common::TickCount();
            if (!pause_) pause_ = new frmPauseTest(shell_.Window());
            pause_->Prepare(&st_.PauseTestAnswer, [] {
                TestPaused = false;
                ResumingTest = true;
            }, [] { ResumingTest = false; });
            CenterForm(pause_);
            SetTopMost(pause_, true);
            pause_->show();
            shell_.SetEditLock(true);
            TestRunning = false;
            TestPaused = true;
            StopRequested = true;
            drive_.SetStopDriveRequest(true);
            shell_.StartTimer(core::ShellTimer::StopDrive);
            shell_.StartTimer(core::ShellTimer::PausedTest);
            return;
        }
        if (st_.StepPaused) {
            if (mode == records::AutomaticStep) shell_.StartTimer(core::ShellTimer::ChangeRPM);
            if (mode == records::RealTime) TestPaused = false;
            st_.StepPaused = false;
        } else {
            if (mode == records::AutomaticStep) shell_.StopTimer(core::ShellTimer::ChangeRPM);
            if (mode == records::RealTime) TestPaused = true;
            st_.StepPaused = true;
        }
    } else if (ValveTrainPageShown()) {
        if (st_.StepPaused) shell_.StartTimer(core::ShellTimer::ChangeRPM);
        else shell_.StopTimer(core::ShellTimer::ChangeRPM);
        st_.StepPaused = !st_.StepPaused;
    }
}

void TestRunSubsystem::PausedTestTick() {
    shell_.StopTimer(core::ShellTimer::PausedTest);
    switch (st_.PauseTestAnswer) {
        case 0: shell_.StartTimer(core::ShellTimer::PausedTest); break;
        case 1:
            st_.PauseTestAnswer = 0;
            TestStopped = false;
            TestRunning = true;
            StopRequested = false;
            StopCommandSent = false;
            ClearToolBoxOnStop = true;
            shell_.SetEditLock(false);
            shell_.SetTestLock(true);
            CycleRealTimeTest();
            break;
        case 3:
            st_.PauseTestAnswer = 0;
            SaveCycleTest();
            drive_.SetStopDriveRequest(false);
            if (hooks_.ClearAlarmStopRequest) hooks_.ClearAlarmStopRequest();
            if (hooks_.ResetCycleScreenValues) hooks_.ResetCycleScreenValues();
            st_.CollectingCycleData = false;
            if (AnalogDriversReady) shell_.StartTimer(core::ShellTimer::CycleAnalog);
            shell_.SetEditLock(false);
            shell_.SetTestLock(false);
            TestPaused = false;
            break;
        default: break;
    }
}

}  // namespace testruns
