#pragma once
// The stop sequence: every way of stopping the test's motor or leaving it passes through here. It
// alone sends the stop, follows its confirmation, tells a stop the drive does not confirm and ends
// the run once the drive confirms.

#include "common/clock.h"

#include <QString>
#include <memory>

namespace dialogs {
class Notice;
}

namespace testruns {

class TestRunSubsystem;

class StopSequence {
public:
    explicit StopSequence(TestRunSubsystem& runs) : r_(runs) {}

    // A pass of the sequence (tmrStopDrive): begins it when none is under way. A tick that comes while
    // a pass waits on the drive or the pump is passed over.
    void Drive();
    // As Stop: the sequence armed (its flags and its timer), then its first pass at once.
    void ForLeaving();
    // The stop command once more as the program ends; false when the drive did not confirm it (told
    // then, or kept for the next start at the session's end).
    bool Last(bool commanded);
    // A read of the drive's own stop polls ended: a drive silent for two of them in a row is told at
    // once in the caption (and by a box shown once the handlers and waits have returned).
    void ReadReplied(bool answered);
    // The question the close box and Exit ask while a stop is under way (empty: none).
    QString LeaveQuestion() const;

    bool Pending() const { return pending_; }   // under way: first pass made, not ended
    bool Busy() const { return busy_; }         // a pass is on the stack
    // The caption's stop words say that the drive does not answer.
    bool TellsSilence() const;
    // The drive does not confirm the stop as things stand: its last command unanswered after others,
    // its stop polls silent, or the motor turning past the limit.
    bool UnconfirmedNow() const;

private:
    void Pass();
    void Begin();
    void TellUnconfirmed();
    // The drive confirmed the stop: the unconfirmed stop's box, when open, says so.
    void TellConfirmed();
    // Puts `told` as the caption's stop words in place of the ones shown (empty: none).
    void ShowCaption(const QString& told);
    // The end (the run-on, the save question, the page's reset) runs only with no run, no wait and
    // no box on the stack; until then the passes go on.
    bool EndMayRunNow() const;
    // True when the end cannot run now: it is queued until the stack is free (or the passes go on).
    bool EndWaits();
    void DriveHasStopped(bool pumpOff);

    TestRunSubsystem& r_;
    bool busy_ = false;
    bool pending_ = false;
    bool motorStopping_ = false;  // waits for the drive to confirm the stop
    int silentReads_ = 0;         // the stop's polls in a row the drive did not answer
    bool boxQueued_ = false;      // the unconfirmed stop's box waits for the handlers and waits
    std::shared_ptr<dialogs::Notice> box_;  // that box, shown without a modal loop
    QString page_;                // the page of the test the sequence ends
    common::FreeStackRun endRun_;
};

}  // namespace testruns
