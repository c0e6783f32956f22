// The stop sequence (tmrStopDrive).
#include "testruns/stopsequence.h"

#include "common/clock.h"
#include "common/operation.h"
#include "common/stopkey.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/cerrhandler.h"
#include "core/leftuntold.h"
#include "core/ports/driveoperation.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/frmpausetest.h"

#include <QScopedValueRollback>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace testruns {

using namespace basMorvanel;

namespace {
// Unanswered stop commands after which the operator is told that the drive does not confirm.
constexpr int kUnansweredStopsBeforeMessage = 2;
// The stop's own telegrams in a row without an answer (its command, its polls) after which the drive
// counts as silent: each is a whole exchange of its attempts, about half a second.
constexpr int kSilentReadsBeforeWord = 2;
// A motor still turning this long after the first stop command of a stop is told as unconfirmed too
// (the drive control's own watch starts again with every command sent).
constexpr qint64 kTurningLimitMs = 40000;
QString CaptionText(StopSequence::Words words) {
    switch (words) {
        case StopSequence::Words::Stopping: return QStringLiteral(" - Stopping the drive...");
        case StopSequence::Words::Silent:
            return QStringLiteral(" - The drive does not answer; the stop command keeps being sent...");
        case StopSequence::Words::None: break;
    }
    return {};
}
// The record the next start tells when the session ended on a stop the drive had not confirmed.
const QString kUnconfirmedStopRecord = QStringLiteral("Stop");
}  // namespace

void StopSequence::Arm(bool testInHand) {
    // Read only while the stop is asked and not yet under way (the keeper arms no stop under way).
    armedInHand_ = testInHand;
    keeper_.StopArmed();
}

void StopSequence::Pass() {
    // Under the last stop's box only the stop command goes out, again until the drive confirms it.
    if (lastBox_) {
        LastPass();
        return;
    }
    // A tick that comes while this pass waits on the drive or the pump is passed over, but for the
    // stop of a motor found turning in the end (the pump's run-on, the save question): its passes run
    // over the end's wait or box.
    if (busy_) {
        if (Ending() && MotorStopping() && !overEnd_) {
            overEnd_ = true;
            if (FollowMotor()) {
                shell_.StopTimer(core::ShellTimer::StopDrive);
                r_.ShowDriveAtRest();
            }
            overEnd_ = false;
        }
        return;
    }
    busy_ = true;
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{busy_};
    PassOnce();
}

void StopSequence::ForLeaving() {
    r_.RequestStop(ports::StopReason::Leaving, {});
    Pass();
}

void StopSequence::TellWhy(const QString& why) {
    if (why_ && why_->IsOpen()) why_->Close();
    why_ = dialogs::ShowNotice(why + QStringLiteral("\r\n") + QStringLiteral("Stopping Test!"), dialogs::vbCritical, AppTitle);
}

bool StopSequence::Last(bool commanded) {
    if (ValveTrainOnlyNoDrive || !drive_.DriveConnected()) return true;
    // A stop under way gets its command once more too, whatever the drive said to the earlier ones.
    if (!commanded && !MotorStopping()) return true;
    // The sequence's last word: no pass runs after it, nor under its box.
    shell_.StopTimer(core::ShellTimer::StopDrive);
    lineHeld_ = true;
    // Cleared before the command: only this command's answer counts.
    drive_.SetNotResponding(false);
    lastStop_ = true;
    drive_.Stop(common::StopKey());
    lastStop_ = false;
    if (!drive_.NotResponding()) return true;
    // The box below says it all: a notice of the sequence gives way to it.
    if (box_ && box_->IsOpen()) box_->Close();
    const QString nl = QStringLiteral("\r\n");
    const bool atRest = LineLostAtRest();
    const QString told =
        atRest ? QStringLiteral("The line to the drive was lost: the drive does not answer. The motor was at rest when "
                                "the drive last answered; the stop command was sent once more;") +
                     nl + QStringLiteral("the oil pump is left on.")
               : QStringLiteral("The drive has not confirmed the stop. The stop command was sent once more;") + nl +
                     QStringLiteral("the oil pump is left on.");
    if (!dialogs::SessionEnding()) {
        // The box waits for OK; under it the stop command keeps going out until the drive confirms
        // it (the stop's passes do nothing else), and the caption and a notice say when it does.
        lastBox_ = true;
        lastConfirmed_ = false;
        lastSentTick_ = common::TickCount();
        ShowCaption(Words::Silent);
        shell_.StartTimer(core::ShellTimer::StopDrive);
        dialogs::MsgBox(told + nl +
                            QStringLiteral("The stop command keeps being sent while this box is open; you are told "
                                           "when the drive confirms the stop."),
                        dialogs::vbExclamation, AppTitle);
        shell_.StopTimer(core::ShellTimer::StopDrive);
        lastBox_ = false;
        return lastConfirmed_;
    }
    // No box can wait at the session's end: the error log, and the next start tells it.
    const QString logged = QStringLiteral("The session ended while the drive had not confirmed the stop: ") + told;
    if (CErrHandler* log = shell_.ErrorHandler()) log->LogUntold(QStringLiteral("StopSequence::Last"), logged);
    else qWarning("%s", qPrintable(logged));
    core::KeepUntold(kUnconfirmedStopRecord,
                     (atRest ? QStringLiteral("The program ended with the session while the line to the drive was lost "
                                              "(the motor was at rest when the drive last answered); the oil pump was "
                                              "left on.")
                             : QStringLiteral("The program ended with the session while the drive had not confirmed the "
                                              "stop command; the oil pump was left on.")) +
                         nl + QStringLiteral("Make sure the motor is at rest."));
    return false;
}

void StopSequence::LastPass() {
    if (lastBusy_ || lastConfirmed_) return;
    const QScopedValueRollback<bool> busy(lastBusy_, true);
    if (!drive_.NotResponding()) {
        // The drive answered the last command: its watch tells when the motor rests.
        if (drive_.Stopped()) {
            lastConfirmed_ = true;
            shell_.StopTimer(core::ShellTimer::StopDrive);
            ShowCaption(Words::None);
            keeper_.DriveAtRest();
            if (box_ && box_->IsOpen()) box_->Close();
            box_ = dialogs::ShowNotice(ConfirmedWords(), dialogs::vbInformation, AppTitle);
            return;
        }
        if (common::TickCount() - lastSentTick_ <= MillisecondsBeforeRetryStopDrive) return;
    }
    if (!drive_.DriveReady()) return;
    drive_.SetNotResponding(false);
    lastSentTick_ = common::TickCount();
    const QScopedValueRollback<bool> last(lastStop_, true);
    drive_.Stop(common::StopKey());
}

void StopSequence::TellUnconfirmed() {
    if (unconfirmedTold_) return;
    // The motor may still turn: the pump stays on and Start refused, but Exit is reachable.
    unconfirmedTold_ = true;
    shell_.SetTestLock(false);
    shell_.SetEditLock(false);
    // The last stop's own box tells it as the program ends.
    if (lastStop_) return;
    // Told at once, however long the stop's own poll of a silent line still takes and however soon
    // the line comes back: a box nothing waits for (the stop, the test's end and the pump's run-on go
    // on under it), changed when the drive confirms.
    if (box_ && box_->IsOpen()) box_->Close();
    const QString nl = QStringLiteral("\r\n");
    box_ = LineLostAtRest()
               ? dialogs::ShowNotice(QStringLiteral("The line to the drive was lost: the drive does not answer.") + nl +
                                         QStringLiteral("The motor was at rest when the drive last answered. The stop "
                                                        "command keeps being sent; Start stays refused until the drive "
                                                        "answers."),
                                     dialogs::vbExclamation, AppTitle)
               : dialogs::ShowNotice(QStringLiteral("The drive does not confirm the stop command!") + nl +
                                         QStringLiteral("The stop command keeps being sent; Start stays refused "
                                                        "until the drive confirms. Exit leaves the oil pump on."),
                                     dialogs::vbCritical, AppTitle);
}

bool StopSequence::LineLostAtRest() const {
    // A drive that answers its control telegrams (the stop's command among them) is no lost line: it
    // does not confirm the stop.
    return !drive_.AnswersWithoutValues() && AtRestWhenLastHeard();
}

bool StopSequence::AtRestWhenLastHeard() const {
    // The motor as the drive last told it (the stop watch's polls are replies too).
    const drive::MotorReading motor = motor_.Motor();
    return motor.Known() && !motor.Turning();
}

void StopSequence::TellConfirmed() {
    if (!box_) return;
    // The critical word gives way to the confirmation, with its own icon.
    if (box_->IsOpen()) {
        box_->Close();
        box_ = dialogs::ShowNotice(ConfirmedWords(), dialogs::vbInformation, AppTitle);
    }
    box_.reset();
}

void StopSequence::ReadReplied(bool answered) {
    if (!MotorStopping() || ValveTrainOnlyNoDrive) {
        silentReads_ = 0;
        return;
    }
    if (answered) {
        silentReads_ = 0;
        ShowCaption(Words::Stopping);
        return;
    }
    if (++silentReads_ < kSilentReadsBeforeWord) return;
    ShowCaption(Words::Silent);
    TellUnconfirmed();
}

void StopSequence::ShowCaption(Words words) {
    using Part = core::CaptionPart;
    if (std::exchange(words_, words) == words) return;
    // The read-outs' word goes with the same caption: the silence is never said twice.
    if (words == Words::Silent) shell_.SetCaptionPart(Part::Silence, QString());
    shell_.SetCaptionPart(Part::Stop, CaptionText(words));
    r_.JudgeDriveSilence();
}

void StopSequence::Begin() {
    // A test in hand: its tool box and step timer are reset once, and the sequence ends the test.
    endsTest_ = Run().stop == ports::StopStage::Asked ? armedInHand_ : !TestStopped();
    // The stop under way from here, and the phase its: a step held by the simple pause never comes
    // now (the test no longer reads as paused). The pause that stops the drive stays a pause. A
    // pass begun by the timer alone (a stop asked before the window's timer reached here) is the
    // stop sequence's too.
    keeper_.StopUnderWay();
    if (endsTest_ && !ValveTrainOnlyNoDrive) r_.ClearToolBoxAndTimer();
    commandSent_ = false;
    unansweredStops_ = 0;
    firstSentTick_ = -1;
    unconfirmedTold_ = false;
    silentReads_ = 0;
    start_.Reset();
    page_ = shell_.CurrentPage();
    if (!TestPaused()) r_.ShowNotPaused();
    // From the stop on no speed is commanded.
    r_.ShowNoSpeedCommanded();
    if (!ValveTrainOnlyNoDrive && words_ == Words::None) ShowCaption(Words::Stopping);
}

void StopSequence::PassOnce() {
    if (!Pending()) Begin();
    if (ValveTrainOnlyNoDrive) {
        r_.ClearToolBoxAndTimer();
        if (EndWaits()) return;
        shell_.StopTimer(core::ShellTimer::StopDrive);
        DriveHasStopped(false);
        return;
    }
    if (!FollowMotor()) return;
    // The run still on the stack returns first (its waits end on the stop); then the end.
    if (EndWaits()) return;
    shell_.StopTimer(core::ShellTimer::StopDrive);
    DriveHasStopped(true);
}

bool StartAtDrive::Judge(const drive::MotorReading& speed, const drive::MotorReading& status, qint64 since,
                         qint64 takenAt) {
    bool started = false;
    double rpm = 0;
    since = std::max(since, restAt_);
    // The drive's own reply to a stop command of this stop showed it taken: its reference is 0 from
    // then until something at the drive starts the motor again.
    if (takenAt_ < 0 && takenAt >= since) takenAt_ = takenAt;
    if (speed.Known() && speed.tick >= since) {
        if (StopSequence::Rises(lowest_, speed.rpm)) {
            started = true;
            rpm = speed.rpm;
        } else {
            lowest_ = std::min(lowest_, speed.rpm);
        }
    }
    if (!started && status.Known() && status.tick >= since) {
        // At a reference in a reply after the one that showed the stop taken: started again.
        const bool atReferenceSinceTaken = takenAt_ >= 0 && status.tick > takenAt_ && status.atReference;
        if (status.running && (restSaid_ || atReferenceSinceTaken)) {
            started = true;
            rpm = std::max(status.rpm, speed.Known() ? speed.rpm : 0.0);
        }
        if (!status.Turning()) restSaid_ = true;
    }
    if (!started) return false;
    // The stop goes again: what the motor does from here is judged anew.
    lowest_ = rpm;
    restSaid_ = false;
    takenAt_ = -1;
    startedRpm_ = rpm;
    return true;
}

bool StopSequence::MotorRose() {
    if (firstSentTick_ < 0) return false;
    const drive::MotorReading m = motor_.Motor();
    if (!start_.Judge(m, m, sentTick_, drive_.StopTakenTick())) return false;
    r_.TellStartedAtDrive(start_.StartedRpm());
    return true;
}

bool StopSequence::FollowMotor() {
    lineHeld_ = true;
    // Shown at once: the screen's pass leaves the line to the stop.
    if (firstSentTick_ >= 0) motor_.AnnounceMotor();
    // A motor that rises while it is stopped was started at the drive: the stop goes again at once.
    const bool rose = MotorRose();
    if (rose) {
        // A stop the drive had confirmed (its end waits) is under way again, told again when it ends.
        if (ConfirmedAtRest()) {
            keeper_.StopAgain();
            unconfirmedTold_ = false;
            silentReads_ = 0;
            ShowCaption(Words::Stopping);
        }
        commandSent_ = false;
        unansweredStops_ = 0;
    }
    // Once a command of this stop went out, its confirmation counts also when the pass before let
    // the command go again (the line was busy then): a command sent anew would clear it.
    if (!rose && (commandSent_ || unansweredStops_ > 0 || firstSentTick_ >= 0)) {
        if (drive_.Stopped()) {
            // The motor is at rest: said at once, whatever still waits on the stack.
            Confirmed();
            return true;
        }
        // A motor still ramping down gets the command again after the retry time; only a command the
        // drive did not answer (or a watch that gave up) counts towards the message.
        const bool unanswered = commandSent_ && drive_.NotResponding();
        if (unanswered || (commandSent_ && common::TickCount() - sentTick_ > MillisecondsBeforeRetryStopDrive)) {
            commandSent_ = false;
            if (unanswered) ++unansweredStops_;
        }
    }
    // An unanswered command goes out again once the retry time has passed since the last one.
    const bool due =
        unansweredStops_ == 0 || common::TickCount() - sentTick_ > MillisecondsBeforeRetryStopDrive;
    if (drive_.DriveReady() && !commandSent_ && due) {
        // Cleared before the command, so that a command the drive does not confirm is seen.
        drive_.SetNotResponding(false);
        // Counted from the command's start: its confirmation can take the drive's whole poll of a
        // silent line, and the limits and the retry time run from the telegram.
        sentTick_ = common::TickCount();
        if (firstSentTick_ < 0) firstSentTick_ = sentTick_;
        drive_.Stop(common::StopKey());
        commandSent_ = true;
        r_.StopElapsedTime();
    }
    if (UnconfirmedNow()) TellUnconfirmed();
    return false;
}

void StopSequence::StopInEnd() {
    if (!ConfirmedAtRest()) return;
    ++runOnStops_;
    keeper_.StopAgain();
    commandSent_ = false;
    unansweredStops_ = 0;
    firstSentTick_ = -1;
    unconfirmedTold_ = false;
    silentReads_ = 0;
    start_.Reset();
    ShowCaption(Words::Stopping);
}

bool StopSequence::UnconfirmedNow() const {
    if (ValveTrainOnlyNoDrive || drive_.Stopped()) return false;
    const bool turningTooLong = firstSentTick_ >= 0 && common::TickCount() - firstSentTick_ > kTurningLimitMs;
    // Unanswered commands count while the last one is unanswered too: a drive that answered again is
    // not told as one that does not.
    return turningTooLong || silentReads_ >= kSilentReadsBeforeWord ||
           (unansweredStops_ >= kUnansweredStopsBeforeMessage && drive_.NotResponding());
}

bool StopSequence::EndMayRunNow() const { return !r_.RunInProgress() && common::StackFree(); }

bool StopSequence::EndWaits() {
    if (EndMayRunNow()) {
        endRun_.Cancel();
        return false;
    }
    // A run frame below without a wait or a box of its own: the next pass looks again.
    if (common::StackFree()) return true;
    // The end runs from the queue the unload uses once the stack is free (or from a pass that finds
    // it free first).
    endRun_.Run(r_.Lifetime(), [this] {
        if (Pending()) Pass();
    });
    return true;
}

void StopSequence::Confirmed() {
    if (!MotorStopping()) return;
    keeper_.StopConfirmed();
    TellConfirmed();
    ShowCaption(Words::None);
    r_.TellFoundStopConfirmed();
}

void StopSequence::DriveHasStopped(bool pumpOff) {
    Confirmed();
    // The motor is at rest: its readings say so from here, through the run-on and the save question.
    if (pumpOff) r_.ShowDriveAtRest();
    // The run has returned and no speed goes from here: a step that left the speed's priority on the
    // line (one a stop band held) no longer keeps the drive's polls off it through the end.
    if (!ValveTrainOnlyNoDrive) drive_.SetHighPriorityRequest(false);
    if (!endsTest_) {
        // A pass with no test in hand (the window's double-click, a board fault between tests, a motor
        // found turning while a test was paused at rest: the pause goes on).
        lineHeld_ = false;
        r_.RunAtRest();
        // The screen's pass left the line to the stop and was not armed again: with no test in hand
        // it runs once more (a pause keeps its own).
        if (!TestPaused()) r_.ResumeLivePass();
        keeper_.StopEndedBetweenTests();
        return;
    }
    // The page's end (the run-on, the save question) is the test's own, whatever the phase says
    // meanwhile: the bar stays locked and nothing else starts until it has returned.
    const common::Operation ending(common::OperationKind::Test);
    keeper_.EndRuns(true);
    if (page_ == QLatin1String("Cycle")) r_.EndCyclePage(pumpOff);
    else if (page_ == QLatin1String("Valve Train")) r_.EndValveTrainPage(pumpOff);
    else {
        LetLineGo();
        shell_.SetTestLock(false);
    }
    keeper_.EndRuns(false);
    r_.RunAtRest();
    if (MotorStopping()) {
        // A motor found turning in the end is not at rest yet: its stop goes on as a stop between
        // tests (the test ended as the operator answered).
        endsTest_ = false;
        keeper_.StopGoesOnBetweenTests();
        shell_.StartTimer(core::ShellTimer::StopDrive);
        return;
    }
    // Pending up to here: a Stop during the pump's run-on or the save finds the sequence under way.
    // Paused at rest, the test waits for Continue or its end; else it ended.
    keeper_.End();
}

QString StopSequence::LeaveQuestion() const {
    const QString nl = QStringLiteral("\r\n");
    const bool paused = TestPaused();
    if (Run().phase == ports::RunPhase::RunningOn && !MotorStopping()) {
        // What the end of the sequence would store (a manual test never is; a paused one not yet).
        const bool stored = page_ == QLatin1String("Valve Train") ? r_.ValveTrainTestToBeStored()
                                                                       : !paused && r_.CycleTestToBeStored();
        return QStringLiteral("The motor is at rest; the oil pump is running on.") + nl +
               (stored ? QStringLiteral("Leave now, switch the pump off and lose the test?")
                       : QStringLiteral("Leave now and switch the pump off?"));
    }
    // Stopping only while the drive answers: a silent drive or an unanswered stop is no motor known
    // to be stopping. A stop that ends no test (a motor found turning between tests, or after the
    // save question was answered) has no test to lose; a pause's has.
    const bool test = EndsTest() || paused;
    if (MotorStopping() && (UnconfirmedNow() || silentReads_ > 0 || (unansweredStops_ > 0 && drive_.NotResponding())))
        return QStringLiteral("The drive does not confirm the stop command!") + nl +
               (test ? QStringLiteral("Leave now, with the oil pump left on, and lose the test?")
                     : QStringLiteral("Leave now, with the oil pump left on?"));
    if (MotorStopping())
        return QStringLiteral("The motor is stopping.") + nl +
               (test ? QStringLiteral("Leave now and lose the test?") : QStringLiteral("Leave now?"));
    if (paused) return QStringLiteral("The test is paused; the motor is at rest.") + nl + QStringLiteral("Leave now and lose the test?");
    if (Pending()) return QStringLiteral("The motor is at rest.") + nl + QStringLiteral("Leave now and lose the test?");
    return {};
}

}  // namespace testruns
