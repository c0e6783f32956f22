// The stop sequence (tmrStopDrive), the pause and the pause dialog's poll.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "common/operation.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/cerrhandler.h"
#include "core/leftuntold.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/frmpausetest.h"

#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace testruns {

using namespace basMorvanel;

namespace {
// Unanswered stop commands after which the operator is told that the drive does not confirm.
constexpr int kUnansweredStopsBeforeMessage = 2;
// The stop's own polls in a row without an answer after which the drive counts as silent (each is a
// whole exchange of its attempts, about half a second).
constexpr int kSilentReadsBeforeWord = 2;
// A motor still turning this long after the first stop command of a stop is told as unconfirmed too
// (the drive control's own watch starts again with every command sent).
constexpr qint64 kTurningLimitMs = 40000;
const QString kStoppingCaption = QStringLiteral(" - Stopping the drive...");
const QString kSilentCaption = QStringLiteral(" - The drive does not answer; the stop command keeps being sent...");
// The record the next start tells when the session ended on a stop the drive had not confirmed.
const QString kUnconfirmedStopRecord = QStringLiteral("Stop");
const QString kPumpRunOnCaption = QStringLiteral(" - Oil pump running on for %1 s...");
// The program unloads (the pump's run-on ended early for it): the test goes with the window, as when
// the window is left while the drive stops, and nothing more runs against the page.
bool Leaving() { return FormUnloading; }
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
    caption_.Set(CaptionWords::Part::RunOn, seconds > 0 ? kPumpRunOnCaption.arg(std::ceil(seconds)) : QString());
    runOn_ = true;
    NotePhase();
    driveOperation_.OilPump(false, seconds);
    runOn_ = false;
    NotePhase();
    caption_.Set(CaptionWords::Part::RunOn, QString());
}

void TestRunSubsystem::StopDrive() {
    // A tick that comes while this pass waits on the drive or the pump is passed over.
    if (stopBusy_) return;
    stopBusy_ = true;
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{stopBusy_};
    StopPass();
}

void TestRunSubsystem::StopForLeaving() {
    // As Stop: the sequence armed (its flags and its timer), then its first pass at once.
    shell_.ArmStop();
    StopDrive();
}

bool TestRunSubsystem::LastStop(bool commanded) {
    if (ValveTrainOnlyNoDrive || !drive_.DriveConnected()) return true;
    // A stop under way gets its command once more too, whatever the drive said to the earlier ones.
    if (!commanded && !(stopPending_ && motorStopping_)) return true;
    drive_.SetStopDriveRequest(true);
    // Cleared before the command: only this command's answer counts.
    drive_.SetNotResponding(false);
    drive_.Stop();
    if (!drive_.NotResponding()) return true;
    const QString told = QStringLiteral("The drive has not confirmed the stop. The stop command was sent once more;") +
                         QStringLiteral("\r\n") + QStringLiteral("the oil pump is left on.");
    if (!dialogs::SessionEnding()) {
        dialogs::MsgBox(told, dialogs::vbExclamation, AppTitle);
        return false;
    }
    // No box can wait at the session's end: the error log, and the next start tells it.
    const QString logged = QStringLiteral("The session ended while the drive had not confirmed the stop: ") + told;
    if (CErrHandler* log = shell_.ErrorHandler()) log->HandleError(0, logged);
    else qWarning("%s", qPrintable(logged));
    core::KeepUntold(kUnconfirmedStopRecord,
                     QStringLiteral("The program ended with the session while the drive had not confirmed the stop "
                                    "command; the oil pump was left on.") +
                         QStringLiteral("\r\n") + QStringLiteral("Make sure the motor is at rest."));
    return false;
}

void TestRunSubsystem::TellStopUnconfirmed() {
    if (st_.StopUnconfirmedTold) return;
    // The motor may still turn: the pump stays on and Start refused, but Exit is reachable.
    st_.StopUnconfirmedTold = true;
    shell_.SetTestLock(false);
    // Shown once the handlers and waits have returned (the stop's own poll is one), and the passes go
    // on retrying under it. One box queued at a time, whichever stop queued it.
    if (std::exchange(unconfirmedBoxQueued_, true)) return;
    common::AfterWaits(this, [this] {
        unconfirmedBoxQueued_ = false;
        // Held back meanwhile (another box, a wait): not when the drive confirms again by now, or the
        // stop ended, or the program unloads. Told again if the drive stops confirming once more.
        if (!stopPending_ || !motorStopping_ || Leaving() || !StopUnconfirmedNow()) {
            st_.StopUnconfirmedTold = false;
            return;
        }
        // Nothing waits for its OK: the stop, the test's end and the pump's run-on go on under it, and
        // it says so when the drive confirms.
        if (unconfirmedBox_ && unconfirmedBox_->IsOpen()) unconfirmedBox_->Close();
        unconfirmedBox_ = dialogs::ShowNotice(QStringLiteral("The drive does not confirm the stop command!") +
                                                  QStringLiteral("\r\n") +
                                                  QStringLiteral("The stop command keeps being sent; Start stays refused "
                                                                 "until the drive confirms. Exit leaves the oil pump on."),
                                              dialogs::vbCritical, AppTitle);
    });
}

void TestRunSubsystem::TellStopConfirmed() {
    if (!unconfirmedBox_) return;
    if (unconfirmedBox_->IsOpen())
        unconfirmedBox_->SetText(QStringLiteral("The drive now confirms the stop: the motor is at rest."));
    unconfirmedBox_.reset();
}

void TestRunSubsystem::StopReadReplied(bool answered) {
    if (!stopPending_ || !motorStopping_ || ValveTrainOnlyNoDrive) {
        silentStopReads_ = 0;
        return;
    }
    if (answered) {
        silentStopReads_ = 0;
        ShowStopCaption(kStoppingCaption);
        return;
    }
    if (++silentStopReads_ < kSilentReadsBeforeWord) return;
    ShowStopCaption(kSilentCaption);
    TellStopUnconfirmed();
}

void TestRunSubsystem::ShowStopCaption(const QString& told) {
    using Part = CaptionWords::Part;
    if (told == caption_.Words(Part::Stop)) return;
    // The read-outs' word goes with the same caption: the silence is never said twice.
    if (told == kSilentCaption) caption_.Set({{Part::Silence, QString()}, {Part::Stop, told}});
    else caption_.Set(Part::Stop, told);
    JudgeDriveSilence();
}

// The caption's words are told again over a caption rewritten meanwhile (a page switch): the stop's
// words say it as long as they are its words.
bool TestRunSubsystem::StopTellsSilence() const { return caption_.Words(CaptionWords::Part::Stop) == kSilentCaption; }

void TestRunSubsystem::StopSequenceBegins() {
    stopPending_ = true;
    stopAsked_ = true;
    TestRunning = false;
    StopRequested = true;
    st_.UnansweredStops = 0;
    st_.FirstStopTick = -1;
    st_.StopUnconfirmedTold = false;
    silentStopReads_ = 0;
    stopPage_ = shell_.CurrentPage();
    motorStopping_ = true;
    // A step held by the simple pause never comes now: the test no longer reads as paused.
    if (!pauseWithStop_) ShowNotPaused();
    shell_.TestStateChanged();
    // From the stop on no speed is commanded.
    screens_.ShowDriveReading(15, 0);
    if (!ValveTrainOnlyNoDrive && caption_.Words(CaptionWords::Part::Stop).isEmpty()) ShowStopCaption(kStoppingCaption);
    NotePhase();
}

void TestRunSubsystem::StopPass() {
    if (!stopPending_) StopSequenceBegins();
    if (ValveTrainOnlyNoDrive) {
        ClearToolBoxAndTimer();
        if (StopEndWaits()) return;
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
    if (st_.FirstStopTick >= 0) ShowSpeedWhileStopping();
    // Once a command of this stop went out, its confirmation counts also when the pass before let
    // the command go again (the line was busy then): a command sent anew would clear it.
    if (StopCommandSent || st_.UnansweredStops > 0 || st_.FirstStopTick >= 0) {
        if (drive_.Stopped()) {
            // The run still on the stack returns first (its waits end on the stop); then the end.
            if (StopEndWaits()) return;
            shell_.StopTimer(core::ShellTimer::StopDrive);
            DriveCommanded = false;
            DriveHasStopped(true);
            return;
        }
        // A motor still ramping down gets the command again after the retry time; only a command the
        // drive did not answer (or a watch that gave up) counts towards the message.
        const bool unanswered = StopCommandSent && drive_.NotResponding();
        if (unanswered || (StopCommandSent && common::TickCount() - st_.StopSentTick > MillisecondsBeforeRetryStopDrive)) {
            StopCommandSent = false;
            if (unanswered) ++st_.UnansweredStops;
        }
    }
    // An unanswered command goes out again once the retry time has passed since the last one.
    const bool due =
        st_.UnansweredStops == 0 || common::TickCount() - st_.StopSentTick > MillisecondsBeforeRetryStopDrive;
    if (drive_.DriveReady() && !StopCommandSent && due) {
        // Cleared before the command, so that a command the drive does not confirm is seen.
        drive_.SetNotResponding(false);
        // Counted from the command's start: its confirmation can take the drive's whole poll of a
        // silent line, and the limits and the retry time run from the telegram.
        st_.StopSentTick = common::TickCount();
        if (st_.FirstStopTick < 0) st_.FirstStopTick = st_.StopSentTick;
        drive_.Stop();
        StopCommandSent = true;
        st_.ElapsedTimeRunning = false;
    }
    if (StopUnconfirmedNow()) TellStopUnconfirmed();
}

bool TestRunSubsystem::StopUnconfirmedNow() const {
    if (ValveTrainOnlyNoDrive || drive_.Stopped()) return false;
    const bool turningTooLong = st_.FirstStopTick >= 0 && common::TickCount() - st_.FirstStopTick > kTurningLimitMs;
    // Unanswered commands count while the last one is unanswered too: a drive that answered again is
    // not told as one that does not.
    return turningTooLong || silentStopReads_ >= kSilentReadsBeforeWord ||
           (st_.UnansweredStops >= kUnansweredStopsBeforeMessage && drive_.NotResponding());
}

bool TestRunSubsystem::StopEndMayRunNow() const { return runDepth_ == 0 && common::StackFree(); }

bool TestRunSubsystem::StopEndWaits() {
    if (StopEndMayRunNow()) {
        stopEndRun_.Cancel();
        return false;
    }
    // A run frame below without a wait or a box of its own: the next pass looks again.
    if (common::StackFree()) return true;
    // The end runs from the queue the unload uses once the stack is free (or from a pass that finds
    // it free first).
    stopEndRun_.Run(this, [this] {
        if (stopPending_) StopDrive();
    });
    return true;
}

void TestRunSubsystem::DriveHasStopped(bool pumpOff) {
    motorStopping_ = false;
    TellStopConfirmed();
    ShowStopCaption(QString());
    // The motor is at rest: its readings say so from here, through the run-on and the save question.
    if (pumpOff) ShowDriveAtRest();
    if (TestStopped) {
        // A pass with no test in hand (the window's double-click, a board fault between tests).
        if (!ValveTrainOnlyNoDrive) drive_.SetStopDriveRequest(false);
        RunAtRest();
        stopPending_ = false;
        NotePhase();
        return;
    }
    if (stopPage_ == QLatin1String("Cycle")) EndCyclePage(pumpOff);
    else if (stopPage_ == QLatin1String("Valve Train")) EndValveTrainPage(pumpOff);
    else {
        drive_.SetStopDriveRequest(false);
        shell_.SetTestLock(false);
    }
    TestStopped = true;
    RunAtRest();
    // Pending up to here: a Stop during the pump's run-on or the save finds the sequence under way.
    stopPending_ = false;
    NotePhase();
}

QString TestRunSubsystem::LeaveQuestion() const {
    const QString nl = QStringLiteral("\r\n");
    const bool paused = pauseWithStop_ && TestPaused;
    if (runOn_) {
        // What the end of the sequence would store (a manual test never is; a paused one not yet).
        const bool stored = stopPage_ == QLatin1String("Valve Train") ? ValveTrainTestToBeStored()
                                                                       : !paused && CycleTestToBeStored();
        return QStringLiteral("The motor is at rest; the oil pump is running on.") + nl +
               (stored ? QStringLiteral("Leave now, switch the pump off and lose the test?")
                       : QStringLiteral("Leave now and switch the pump off?"));
    }
    // Stopping only while the drive answers: a silent drive or an unanswered stop is no motor known
    // to be stopping.
    if (motorStopping_ && (StopUnconfirmedNow() || silentStopReads_ > 0 || (st_.UnansweredStops > 0 && drive_.NotResponding())))
        return QStringLiteral("The drive does not confirm the stop command!") + nl +
               QStringLiteral("Leave now, with the oil pump left on, and lose the test?");
    if (motorStopping_)
        return QStringLiteral("The motor is stopping.") + nl + QStringLiteral("Leave now and lose the test?");
    if (paused) return QStringLiteral("The test is paused; the motor is at rest.") + nl + QStringLiteral("Leave now and lose the test?");
    if (stopPending_) return QStringLiteral("The motor is at rest.") + nl + QStringLiteral("Leave now and lose the test?");
    return {};
}

void TestRunSubsystem::ShowSpeedWhileStopping() {
    // The display pass and the scan leave the line to the stop: the speed comes from the watch's
    // output frequency, in the drive's own scale (its 205 at its 202), whatever the working maximum.
    const float frequency = drive_.StopWatchFrequency();
    if (frequency < 0) return;
    const double rpm = driveOperation_.SpeedOfOutputFrequency(frequency);
    if (rpm < 0) return;
    ShowActualRPM(static_cast<int16_t>(std::clamp(std::round(rpm), 0.0, 32767.0)), drive_.AnsweredTick(518));
}

void TestRunSubsystem::ShowDriveAtRest() {
    ShowActualRPM(0);
    // Current, horsepower and voltage are 0 at rest; the heat sink keeps its temperature.
    for (int signal = 11; signal <= 13; ++signal) screens_.ShowDriveReading(signal, 0);
}

void TestRunSubsystem::ShowActualRPM(int16_t rpm, qint64 tick) {
    NoteDriveSignal(10, rpm, tick);
    screens_.ShowDriveReading(10, rpm);
    if (cycleToolbox_ && CyclePageShown()) cycleToolbox_->ShowActualRPM(rpm, tick);
}

void TestRunSubsystem::RunAtRest() {
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    if (!ValveTrainOnlyNoDrive) drive_.SetHighPriorityRequest(false);
    TestRunning = false;
    st_.StepPaused = false;
    stepHeld_ = false;
    if (!pauseWithStop_) TestPaused = false;
    ShowPaused();
    shell_.TestStateChanged();
}

void TestRunSubsystem::EndCyclePage(bool pumpOff) {
    if (pumpOff) PumpOffAfterRunOn();
    if (Leaving()) return;
    // Only the pause that stops the drive holds the test; the simple toggle's hold ends with it.
    const bool paused = pauseWithStop_ && TestPaused;
    if (!paused) {
        ShowNotPaused();
        SaveCycleTest();
    }
    drive_.SetStopDriveRequest(false);
    if (hooks_.ClearAlarmStopRequest) hooks_.ClearAlarmStopRequest();
    if (paused) {
        if (pause_) pause_->EnableButtons();
        return;
    }
    screens_.ResetCycleScreenValues();
    st_.CollectingCycleData = false;
    if (AnalogDriversReady) shell_.StartTimer(core::ShellTimer::CycleAnalog);
    shell_.SetTestLock(false);
}

void TestRunSubsystem::EndValveTrainPage(bool pumpOff) {
    if (!ValveTrainOnlyNoDrive && pumpOff) {
        PumpOffAfterRunOn();
        DebugMessage(QStringLiteral("Oil Pump Shut Off"), 5);
    }
    if (Leaving()) return;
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
    if (!ValveTrainOnlyNoDrive) drive_.SetStopDriveRequest(false);
}

// Every step collected is kept: a test with one step (the baseline alone, a one-step configuration)
// is offered as well.
bool TestRunSubsystem::ValveTrainTestToBeStored() const { return configs_.valveTrain->info.NumberStepsComplete >= 1; }

// ---- Pause ---------------------------------------------------------------------------------------

void TestRunSubsystem::PauseDrive() {
    // Only a test under way pauses: after its stop was asked, Pause does nothing.
    if (!TestRunning || StopLatched()) return;
    if (PauseStopsDrive()) {
        ArmPauseWithStop();
        ShowPauseWindow();
        return;
    }
    if (CyclePageShown()) {
        if (Cycle().info.CycleType == records::RealTime) TestPaused = !st_.StepPaused;
        HoldStepTimer(!st_.StepPaused);
    } else if (ValveTrainPageShown()) {
        HoldStepTimer(!st_.StepPaused);
    }
    ShowPaused();
}

bool TestRunSubsystem::PauseStopsDrive() {
    return TestRunning && !StopLatched() && CyclePageShown() && EnableExtraPauseCycleTest &&
           Cycle().info.CycleType == records::RealTime;
}

// The pause that stops the drive, but for its window: the dialog loaded, the flags and the timers.
void TestRunSubsystem::ArmPauseWithStop() {
    st_.PauseDuration = 0;
    // A resumed run paused again before its first reference: the pause still runs from the earlier
    // one (the elapsed time stopped with that pause's stop command).
    if (st_.ElapsedTimeRunning || !st_.RealTimeReached) st_.PauseStartTick = common::TickCount();
    if (!pause_) pause_ = new frmPauseTest(shell_.Window());
    // Continue keeps the test paused until the pause timer resumes it, so that a Stop in between
    // still ends it.
    pause_->Prepare(&st_.PauseTestAnswer, [] { ResumingTest = true; }, [] { ResumingTest = false; });
    shell_.SetEditLock(true);
    pauseWithStop_ = true;
    TestRunning = false;
    TestPaused = true;
    StopRequested = true;
    drive_.SetStopDriveRequest(true);
    shell_.StartTimer(core::ShellTimer::StopDrive);
    shell_.StartTimer(core::ShellTimer::PausedTest);
    ShowPaused();
}

void TestRunSubsystem::ShowPauseWindow() {
    // Not when the pause ended meanwhile (a Stop, the window closed).
    if (!pause_ || !pauseWithStop_ || !TestPaused) return;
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
           pauseWithStop_ && TestPaused;
}

void TestRunSubsystem::AbortFromGesture() {
    // As "Abort Test": the answer the pause timer acts on.
    if (!pauseWithStop_ || !TestPaused) return;
    st_.PauseTestAnswer = kPauseAbort;
    ResumingTest = false;
}

// The simple pause: a step due now waits (the step in progress ends first); the step held goes when
// the pause ends.
void TestRunSubsystem::HoldStepTimer(bool hold) {
    st_.StepPaused = hold;
    if (hold) {
        if (shell_.TimerActive(core::ShellTimer::ChangeRPM)) stepHeld_ = true;
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
    } else if (std::exchange(stepHeld_, false)) {
        shell_.StartTimer(core::ShellTimer::ChangeRPM);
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
    // Continue starts a whole run, Abort asks and stores: neither inside a wait or under a box (the
    // close box's question opened meanwhile). The poll goes on from the queue the unload uses.
    if (!common::StackFree()) {
        pauseRun_.Run(this, [this] {
            if (pauseWithStop_ && TestPaused) PausedTestTick();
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
            pauseWithStop_ = false;
            TestPaused = false;
            TestStopped = false;
            TestRunning = true;
            StopRequested = false;
            StopCommandSent = false;
            ClearToolBoxOnStop = true;
            shell_.SetEditLock(false);
            shell_.SetTestLock(true);
            ShowPaused();
            CycleRealTimeTest();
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

// "Abort Test" ends the test for good: asked first, No by default, so that a stray Return or click
// keeps the pause. No gives the pause window back.
bool TestRunSubsystem::AbortConfirmed() {
    const int sure = dialogs::MsgBox(QStringLiteral("The test is paused; the motor is at rest.") + QStringLiteral("\r\n") +
                                         QStringLiteral("Abort the test here?"),
                                     dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, AppTitle);
    // Meanwhile the pause may have ended otherwise (Stop, the window closing): that way wins.
    if (!pauseWithStop_ || !TestPaused || FormUnloading || st_.PauseTestAnswer != 0) return false;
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
    TestPaused = false;
    st_.StepPaused = false;
    stepHeld_ = false;
    ShowPaused();
}

// "Abort Test" of a paused test whose drive has stopped: stored, and the page reset as a stop would.
void TestRunSubsystem::AbortPausedTest() {
    if (pause_) pause_->hide();
    pauseWithStop_ = false;
    // Ended, no longer paused: the caption says so over the save question.
    ShowNotPaused();
    SaveCycleTest();
    drive_.SetStopDriveRequest(false);
    if (hooks_.ClearAlarmStopRequest) hooks_.ClearAlarmStopRequest();
    screens_.ResetCycleScreenValues();
    st_.CollectingCycleData = false;
    if (AnalogDriversReady) shell_.StartTimer(core::ShellTimer::CycleAnalog);
    shell_.SetEditLock(false);
    shell_.SetTestLock(false);
    RunAtRest();
}

bool TestRunSubsystem::StopPausedTest() {
    if (!pauseWithStop_ || !TestPaused) return false;
    shell_.StopTimer(core::ShellTimer::PausedTest);
    pauseRun_.Cancel();
    st_.PauseTestAnswer = 0;
    if (pause_) pause_->hide();
    if (stopPending_ || runDepth_ > 0 || shell_.TimerActive(core::ShellTimer::StopDrive)) {
        // The drive is still stopping: the pause becomes a stop, which ends with the save question
        // (a sequence already ending stores the test instead of holding it).
        pauseWithStop_ = false;
        TestPaused = false;
        shell_.SetEditLock(false);
        if (!stopBusy_) shell_.StartTimer(core::ShellTimer::StopDrive);
        ShowPaused();
        return true;
    }
    // At rest: ended as "Abort Test" ends it, without its question (Stop was asked), through the poll,
    // so that the store runs with nothing on the stack.
    st_.PauseTestAnswer = kPauseStopped;
    PausedTestTick();
    return true;
}

}  // namespace testruns
