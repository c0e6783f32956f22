#pragma once
// The stop sequence: every way of stopping the test's motor or leaving it passes through here. It
// alone sends the stop, follows its confirmation, tells a stop the drive does not confirm and ends
// the run once the drive confirms.

#include "common/clock.h"
#include "core/ports/drivelink.h"
#include "core/ports/testruns.h"
#include "core/runkeeper.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <limits>
#include <memory>

namespace core {
class Shell;
}
namespace dialogs {
class Notice;
}
namespace ports {
class DriveOperation;
}

namespace testruns {

// What the stop sequence asks of the run it stops (the run's state it asks of the keeper): what it shows of the test
// in hand and the end of the test's page.
class StoppedRun {
public:
    virtual void RequestStop(ports::StopReason reason, const QString& why) = 0;
    // The test no longer reads as paused.
    virtual void ShowNotPaused() = 0;
    // From the stop's command on, no speed is commanded and the elapsed time stands.
    virtual void ShowNoSpeedCommanded() = 0;
    virtual void StopElapsedTime() = 0;
    // The drive at rest once its stop was confirmed.
    virtual void ShowDriveAtRest() = 0;
    virtual void JudgeDriveSilence() = 0;
    // A starter, a step or the real-time run is on the stack.
    virtual bool RunInProgress() const = 0;
    // The tool box and the step timer of the test in hand are reset.
    virtual void ClearToolBoxAndTimer() = 0;
    // The motor rose to rpm while the stop held it; a box of a motor found turning says the confirmation.
    virtual void TellStartedAtDrive(double rpm) = 0;
    virtual void TellFoundStopConfirmed() = 0;
    // The run's step timer, its priority request and its simple pause back at rest.
    virtual void RunAtRest() = 0;
    virtual void ResumeLivePass() = 0;
    // The end of the test's page (the pump's run-on, the save question).
    virtual void EndCyclePage(bool pumpOff) = 0;
    virtual void EndValveTrainPage(bool pumpOff) = 0;
    // What that end would store.
    virtual bool CycleTestToBeStored() const = 0;
    virtual bool ValveTrainTestToBeStored() const = 0;
    // What a pass queued for a free stack lives with: gone with it, the pass never runs.
    virtual QObject* Lifetime() = 0;

protected:
    ~StoppedRun() = default;
};

// The motor a stop brings down, judged by the readings since the stop's last command (a reading
// judged again changes nothing): it was started at the drive when its speed rises above the lowest
// read since (a reading's jitter aside), or, whatever its speed, when the drive's status says it runs
// after it said the motor was at rest, or says it runs at a reference after the drive took the stop
// (whose reference is 0). Before the drive took it, a ramp ending at the reference it had is no start.
class StartAtDrive {
public:
    void Reset() { *this = StartAtDrive(); }
    // speed: the motor's speed as shown; status: the drive's last status reply; takenAt: when the
    // drive's reply to a stop command last showed the stop taken (-1: never), counted from `since`
    // on. True on a start, from when it is judged against what the motor does after the stop sent again.
    bool Judge(const drive::MotorReading& speed, const drive::MotorReading& status, qint64 since, qint64 takenAt);
    // The drive's own watch confirmed the stop at `at`: the motor came down to rest, and a reading
    // from before counts for nothing. Only the first confirmation's time is kept.
    void AtRest(qint64 at) {
        if (lowest_ > 0) restAt_ = at;
        lowest_ = std::min(lowest_, 0.0);
    }
    // The speed of the last start judged.
    double StartedRpm() const { return startedRpm_; }

private:
    double lowest_ = std::numeric_limits<double>::infinity();
    qint64 restAt_ = -1;      // when the drive confirmed the stop
    bool restSaid_ = false;   // a status since the stop's command said the motor is at rest
    qint64 takenAt_ = -1;     // the reply that showed the stop taken (-1: none since the command)
    double startedRpm_ = 0;
};

class StopSequence {
public:
    StopSequence(StoppedRun& run, core::RunKeeper& keeper, core::Shell& shell, drive::DriveLink& drive,
                 ports::DriveOperation& motor)
        : r_(run), keeper_(keeper), shell_(shell), drive_(drive), motor_(motor) {}

    // The words that tell a stop under way (a motor found turning) and its confirmation.
    static QString StoppingWords() { return QStringLiteral("Stopping the drive!"); }
    static QString ConfirmedWords() { return QStringLiteral("The drive now confirms the stop: the motor is at rest."); }
    // A motor read at rpm rose from the lowest speed it came down to (a reading's jitter aside): it
    // was started again.
    static bool Rises(double lowest, double rpm) { return rpm > lowest + std::max(kRiseRpm, lowest * 0.05); }
    // `told` with its word of a stop under way given way to the confirmation; empty when it has none.
    static QString AsConfirmed(const QString& told) {
        return told.endsWith(StoppingWords()) ? told.chopped(StoppingWords().size()) + ConfirmedWords() : QString();
    }

    // A pass of the sequence (tmrStopDrive): begins it when none is under way. A tick that comes while
    // a pass waits on the drive or the pump is passed over.
    void Pass();
    // As Stop: the stop requested, then its first pass at once.
    void ForLeaving();
    // A stop was asked; the sequence it begins ends the test in hand when there is one.
    void Arm(bool testInHand);
    // Why the stop was asked (the watch, a speed not reached): told at once, as a box nothing waits on,
    // so that it is the first word of the stop whatever was queued before it.
    void TellWhy(const QString& why);
    // The stop command once more as the program ends; false when the drive did not confirm it (told
    // then, or kept for the next start at the session's end). While its box is open the command goes
    // out again until the drive confirms it; true when it did.
    bool Last(bool commanded);
    // A telegram of the drive's own stop (its command, its polls) ended: a drive silent for two of them
    // in a row is told at once in the caption (and by a box shown without a modal loop).
    void ReadReplied(bool answered);
    // A stop asked while the end of a confirmed stop runs (a motor found turning in the pump's run-on
    // or under the save question): the motor is stopped again by passes that run over the end's wait
    // or box; the run-on goes on once the drive confirms, the save question is left as it is. Before
    // the end (its wait) the passes stop the motor again, and the end follows once the drive confirms.
    void StopInEnd();
    // The stops asked in ends so far: the run-on begins again after each.
    int RunOnStops() const { return runOnStops_; }
    // The question the close box and Exit ask while a stop is under way (empty: none).
    QString LeaveQuestion() const;

    // Where the stop stands is the run's state (core::RunKeeper): asked, under way, confirmed, ending.
    bool Pending() const { return Run().StopPending(); }  // under way: first pass made, not ended
    // The stop holds the line (no speed, read or write goes to the drive): from its request (the
    // run's own end: from its first pass, the last stop: from its command) until its end lets the
    // line go.
    bool HoldsLine() const { return lineHeld_; }
    // A stop asked other than by the run's own end holds the line at once.
    void HoldLine() { lineHeld_ = true; }
    // The end lets the line go, but not while a motor found turning in it is still stopping.
    void LetLineGo() {
        if (!MotorStopping()) lineHeld_ = false;
    }
    // A stop asked or under way that the drive has not confirmed: the motor may turn.
    bool MotorMayTurn() const { return Run().MotorMayTurn(); }
    // Asked (its first pass still to come) or under way.
    bool Asked() const { return Run().StopInHand(); }
    // The drive confirmed the stop and its end is on the stack: the pump's run-on, the save question,
    // the page's reset.
    bool Ending() const { return Run().stopEnding; }
    // The stop asked or under way ends a test (else it is a stop between tests).
    bool EndsTest() const { return Run().stop == ports::StopStage::Asked ? armedInHand_ : endsTest_; }
    bool Busy() const { return busy_; }         // a pass is on the stack
    // The drive has not confirmed the stop under way.
    bool MotorStopping() const { return Run().MotorStopping(); }
    // The drive confirmed the stop, and the sequence has not ended (its end runs, or waits for a box
    // or a run frame to return): the motor is at rest.
    bool ConfirmedAtRest() const { return Run().StopConfirmedAtRest(); }
    // The caption's stop words: none, the stop under way, a drive that does not answer it.
    enum class Words { None, Stopping, Silent };
    // The caption's stop words say that the drive does not answer.
    bool TellsSilence() const { return words_ == Words::Silent; }
    // The operator was told that the drive does not confirm the stop under way.
    bool UnconfirmedTold() const { return Pending() && unconfirmedTold_; }
    // The drive does not confirm the stop as things stand: its last command unanswered after others,
    // its stop polls silent, or the motor turning past the limit.
    bool UnconfirmedNow() const;

private:
    static constexpr double kRiseRpm = 50;  // a reading's jitter on a motor coming down
    static const ports::RunStatus& Run() { return core::RunKeeper::State(); }
    void PassOnce();
    // A pass under the last stop's box: the command sent again while the drive does not answer it
    // (or its retry time ran out), and its confirmation told.
    void LastPass();
    // The motor as the stop reads it, each reading since its last command once: true when it was
    // started at the drive (told then).
    bool MotorRose();
    // The motor's half of a pass: the stop command sent, sent again and followed; true once the drive
    // confirms the stop.
    bool FollowMotor();
    void Begin();
    void TellUnconfirmed();
    // The drive's last answer had the motor at rest (the stop watch's output frequency 0, or with no
    // read of the watch yet the motor as last told): a silence since is the line's, not a stop the
    // drive refuses.
    bool AtRestWhenLastHeard() const;
    // The line is told lost (not a stop the drive does not confirm): the drive does not answer, and
    // the motor was at rest when it last did.
    bool LineLostAtRest() const;
    // The drive confirmed the stop: the unconfirmed stop's box, when open, says so.
    void TellConfirmed();
    // Puts `words` as the caption's stop words in place of the ones shown.
    void ShowCaption(Words words);
    // The end (the run-on, the save question, the page's reset) runs only with no run, no wait and
    // no box on the stack; until then the passes go on.
    bool EndMayRunNow() const;
    // True when the end cannot run now: it is queued until the stack is free (or the passes go on).
    bool EndWaits();
    // The drive confirms the stop: the motor is no longer commanded, and the caption and the notice say so.
    void Confirmed();
    void DriveHasStopped(bool pumpOff);

    StoppedRun& r_;
    core::RunKeeper& keeper_;
    core::Shell& shell_;
    drive::DriveLink& drive_;
    ports::DriveOperation& motor_;
    bool busy_ = false;
    bool endsTest_ = false;       // began with a test in hand (else a stop between tests)
    bool armedInHand_ = false;    // a request came before the first pass: it said whether a test is in hand
    bool commandSent_ = false;    // the last stop command went out and its retry time has not run out
    int silentReads_ = 0;         // the stop's telegrams in a row the drive did not answer
    qint64 sentTick_ = 0;         // when the last stop command went out
    int unansweredStops_ = 0;     // stop commands in a row the drive did not confirm
    qint64 firstSentTick_ = -1;   // the first stop command of the stop under way (-1: none yet)
    bool unconfirmedTold_ = false;  // the operator was told that the drive does not confirm it
    StartAtDrive start_;          // the motor as the stop brings it down
    bool lastStop_ = false;       // the program's last stop command is on the line
    bool lastBox_ = false;        // the last stop's box is open: its passes send the command again
    bool lastBusy_ = false;       // such a pass is on the stack
    bool lastConfirmed_ = false;  // the drive confirmed the last stop under its box
    qint64 lastSentTick_ = -1;    // when the last stop's command last went out
    bool overEnd_ = false;        // a pass runs over the end (the pump's run-on, the save question)
    bool lineHeld_ = false;       // the line is the stop's
    Words words_ = Words::None;   // the caption's stop words as this sequence put them
    int runOnStops_ = 0;
    std::shared_ptr<dialogs::Notice> box_;  // that box, shown without a modal loop
    std::shared_ptr<dialogs::Notice> why_;  // the reason of the stop, shown without a modal loop
    QString page_;                // the page of the test the sequence ends
    common::FreeStackRun endRun_;
};

}  // namespace testruns
