// The pause and the pause dialog's poll.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "common/operation.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/frmpausetest.h"

#include <QPushButton>
#include <utility>

namespace testruns {

using namespace basMorvanel;

// ---- Pause ---------------------------------------------------------------------------------------

void TestRunSubsystem::PauseDrive() {
    // Only a test under way pauses: after its stop was asked, Pause does nothing.
    if (!TestRunning() || StopAsked()) return;
    if (PauseStopsDrive()) {
        ArmPauseWithStop();
        ShowPauseWindow();
        return;
    }
    if (CyclePageShown() || ValveTrainPageShown()) HoldStepTimer(!Run().StepsHeld());
}

bool TestRunSubsystem::PauseStopsDrive() {
    return TestRunning() && !StopAsked() && CyclePageShown() && EnableExtraPauseCycleTest &&
           Cycle().info.CycleType == records::RealTime;
}

// The pause that stops the drive, but for its window: the dialog loaded, the flags and the timers.
void TestRunSubsystem::ArmPauseWithStop() {
    st_.PauseDuration = 0;
    // A resumed run paused again before its first reference: the pause still runs from the earlier
    // one (the elapsed time stopped with that pause's stop command).
    if (st_.ElapsedTimeRunning || !st_.RealTimeReached) st_.PauseStartTick = common::TickCount();
    if (!pause_) {
        pause_ = new frmPauseTest(shell_.Window());
        // Continue keeps the test paused until the pause timer resumes it, so that a Stop in between
        // still ends it.
        connect(pause_, &frmPauseTest::continueAnswered, this, [this] { Answered(kPauseContinue); });
        connect(pause_, &frmPauseTest::abortAnswered, this, [this] { Answered(kPauseAbort); });
    }
    st_.PauseTestAnswer = 0;
    pause_->Prepare();
    shell_.SetEditLock(true);
    run_.PauseWithStop();
    RequestStop(ports::StopReason::PauseWithStop);
    shell_.StartTimer(core::ShellTimer::PausedTest);
}

void TestRunSubsystem::ShowPauseWindow() {
    // Not when the pause ended meanwhile (a Stop, the window closed).
    if (!pause_ || !TestPaused()) return;
    CenterForm(pause_);
    SetTopMost(pause_, true);
    pause_->show();
}

void TestRunSubsystem::PauseFromGesture() {
    if (!PauseStopsDrive()) return;
    ArmPauseWithStop();
    QMetaObject::invokeMethod(pause_, [this] { ShowPauseWindow(); }, Qt::QueuedConnection);
}

bool TestRunSubsystem::IsPausedAbort(const QWidget* w) const {
    return w && pause_ && w == pause_->btnAbort && pause_->btnAbort->isEnabled() && pause_->isVisible() &&
           TestPaused();
}

void TestRunSubsystem::AbortFromGesture() {
    // As "Abort Test".
    if (!TestPaused()) return;
    Answered(kPauseAbort);
}

void TestRunSubsystem::Answered(int answer) {
    // The answer the pause timer acts on.
    st_.PauseTestAnswer = answer;
}

// The simple pause: a step due now waits (the step in progress ends first); the step held goes when
// the pause ends.
// The bands stay judged: with no display pass on the analog timer, its beat runs their passes while
// the steps wait, and stops with the pause.
void TestRunSubsystem::HoldStepTimer(bool hold) {
    if (hold) run_.PauseStep();
    else run_.ResumeStep(ValveTrainOnlyNoDrive);
    if (hold) {
        if (shell_.TimerActive(core::ShellTimer::ChangeRPM)) stepHeld_ = true;
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        if (!shell_.TimerActive(core::ShellTimer::CycleAnalog) && BandsWhilePaused()) {
            pauseBeat_ = true;
            ArmAnalogTimer();
        }
    } else {
        if (std::exchange(pauseBeat_, false)) shell_.StopTimer(core::ShellTimer::CycleAnalog);
        if (std::exchange(stepHeld_, false)) shell_.StartTimer(core::ShellTimer::ChangeRPM);
    }
}

void TestRunSubsystem::PausedTestTick() {
    shell_.StopTimer(core::ShellTimer::PausedTest);
    const int answer = st_.PauseTestAnswer;
    if (answer == 0) {
        shell_.StartTimer(core::ShellTimer::PausedTest);
        return;
    }
    if (answer != kPauseContinue && answer != kPauseAbort && answer != kPauseStopped) return;
    // A stop asked during the pause (a motor found turning) runs: Continue is refused with the reason,
    // an abort or a Stop waits until the drive has it at rest.
    if (stop_.Asked()) {
        if (answer == kPauseContinue) RefuseContinue();
        shell_.StartTimer(core::ShellTimer::PausedTest);
        return;
    }
    // Continue starts a whole run, Abort asks and stores: neither inside a wait or under a box (the
    // close box's question opened meanwhile). The poll goes on from the queue the unload uses.
    if (!common::StackFree()) {
        pauseRun_.Run(this, [this] {
            if (TestPaused()) PausedTestTick();
        });
        return;
    }
    switch (answer) {
        case kPauseContinue:
            // The run takes the line at once: it starts only once no exchange holds it.
            if (!drive_.DriveReady()) {
                shell_.StartTimer(core::ShellTimer::PausedTest);
                break;
            }
            st_.PauseTestAnswer = 0;
            run_.Resume();
            shell_.SetEditLock(false);
            shell_.SetTestLock(true);
            RunRealTime(true);
            break;
        case kPauseAbort:
            st_.PauseTestAnswer = 0;
            if (AbortConfirmed()) AbortPausedTest();
            break;
        case kPauseStopped:
            st_.PauseTestAnswer = 0;
            AbortPausedTest();
            break;
        default: break;
    }
}

void TestRunSubsystem::RefuseContinue() {
    st_.PauseTestAnswer = 0;
    // The motor found turning, or a stop asked with the motor at rest (the window's double-click).
    const QString why =
        foundTurningTold_
            ? QStringLiteral("The drive reports the motor turning: the test does not continue until it is at rest.") +
                  QStringLiteral("\r\n") + QStringLiteral("It is being stopped; click Continue again once it is at rest.")
            : QStringLiteral("The drive is being stopped: the test does not continue until the drive confirms the "
                             "motor at rest.") +
                  QStringLiteral("\r\n") + QStringLiteral("Click Continue again once it does.");
    shell_.ShowMessage(why);
    if (continueRefused_ && continueRefused_->IsOpen()) continueRefused_->Close();
    continueRefused_ = dialogs::ShowNotice(why, dialogs::vbExclamation, AppTitle);
    ShowPauseWindow();
}

// "Abort Test" ends the test for good: asked first, No by default, so that a stray Return or click
// keeps the pause. No gives the pause window back.
bool TestRunSubsystem::AbortConfirmed() {
    const int sure = dialogs::MsgBox(QStringLiteral("The test is paused; the motor is at rest.") + QStringLiteral("\r\n") +
                                         QStringLiteral("Abort the test here?"),
                                     dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, AppTitle);
    // The click that asked answers Abort by its press and again by its release: one that came while
    // it was asked is that click, not a second answer.
    if (st_.PauseTestAnswer == kPauseAbort) st_.PauseTestAnswer = 0;
    // Meanwhile the pause may have ended otherwise (Stop, the window closing): that way wins.
    if (!TestPaused() || FormUnloading || st_.PauseTestAnswer != 0) return false;
    if (sure == dialogs::vbYes) return true;
    if (pause_) {
        pause_->EnableButtons();
        // Where the operator left it (it stayed up under the question).
        if (!pause_->isVisible()) ShowPauseWindow();
    }
    shell_.StartTimer(core::ShellTimer::PausedTest);
    return false;
}

void TestRunSubsystem::ShowNotPaused() {
    run_.DropStepHold();
    stepHeld_ = false;
    ShowPaused();
}

// "Abort Test" of a paused test whose drive has stopped: stored, and the page reset as a stop would.
void TestRunSubsystem::AbortPausedTest() {
    // Its save question is the test's own, as at the end of a stop.
    const common::Operation ending(common::OperationKind::Test);
    if (pause_) pause_->hide();
    // Ended, no longer paused: the caption says so over the save question.
    run_.AbortPaused();
    ShowNotPaused();
    ResumeLivePass();
    SaveCycleTest();
    stop_.LetLineGo();
    live_.ClearAlarmStop();
    screens_.ResetCycleScreenValues();
    shell_.SetEditLock(false);
    shell_.SetTestLock(false);
    RunAtRest();
}

bool TestRunSubsystem::StopPausedTest() {
    if (!TestPaused()) return false;
    shell_.StopTimer(core::ShellTimer::PausedTest);
    pauseRun_.Cancel();
    st_.PauseTestAnswer = 0;
    if (pause_) pause_->hide();
    if (stop_.Asked() && !stop_.EndsTest()) {
        // A motor found turning during the pause is being stopped: the test ends as "Abort Test" ends
        // it, without its question, once the drive has it at rest.
        st_.PauseTestAnswer = kPauseStopped;
        shell_.StartTimer(core::ShellTimer::PausedTest);
        return true;
    }
    if (stop_.Pending() || runDepth_ > 0 || shell_.TimerActive(core::ShellTimer::StopDrive)) {
        // The drive is still stopping: the pause becomes a stop, which ends with the save question
        // (a sequence already ending stores the test instead of holding it).
        run_.PauseBecomesStop();
        shell_.SetEditLock(false);
        if (!stop_.Busy()) shell_.StartTimer(core::ShellTimer::StopDrive);
        return true;
    }
    // At rest: ended as "Abort Test" ends it, without its question (Stop was asked), through the poll,
    // so that the store runs with nothing on the stack.
    st_.PauseTestAnswer = kPauseStopped;
    PausedTestTick();
    return true;
}

}  // namespace testruns
