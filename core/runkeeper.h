#pragma once
// The run's state and its one owner: every change of the run is one of the keeper's transitions,
// each a compare-then-emit of the old and new value. The value is the program's one run; the
// keeper's readers (basMorvanel's TestRunning() and its kin, the port) ask State().
#include "core/ports/testruns.h"

#include <QObject>

namespace basMorvanel {
void ResetRunState();
}

namespace core {

class RunKeeper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static const ports::RunStatus& State() { return value_; }

    // ---- A test's start ----
    // A test starts (resume: the paused real-time test goes on from where it paused): no stop asked,
    // no speed commanded or typed, no pause.
    void Start(bool resume);
    // A start refused before the drive moved: the phase goes back to what it was.
    void RefuseStart();
    // A resumed run that cannot resume (it never reached its first step) starts afresh.
    void ResumeAfresh();
    // A speed went to the drive: a starting test runs.
    void Commanded();
    // The tool box's typed speed is in force (typed), or the steps' again.
    void SpeedTyped(bool typed);

    // ---- The pauses ----
    // The steps held: the test reads as paused (only a test running pauses).
    void PauseStep();
    // The steps' hold ends: back to running once a speed went out (or the test runs without a drive).
    void ResumeStep(bool withoutDrive);
    // A step hold ends with the test (its stop, its end): the phase is the stop's.
    void DropStepHold();
    // The pause that stops the drive (of a test running).
    void PauseWithStop();
    // Its Continue: the pause lifted, a resumed start follows.
    void Resume();
    // Its Abort Test (or a Stop at rest): the test ended.
    void AbortPaused();
    // A Stop while its drive still stops: the pause becomes the stop sequence's.
    void PauseBecomesStop();

    // ---- The stop ----
    // A stop asked before the sequence's first pass.
    void StopArmed();
    // A stop asked (latch: the waits see it at once, not only the run's own end): the phase says
    // Stopping unless the pause that stops the drive holds or the stop's end runs.
    void StopAsked(bool latch);
    // A stop seen from outside the run (the window's unload begun): kept until the next start, even
    // when the unload is called off.
    void StopSeen();
    // The sequence's first pass: the stop under way, a step hold dropped.
    void StopUnderWay();
    // The motor turns again after its confirmation (started at the drive, found turning in the end).
    void StopAgain();
    // The drive confirmed the stop: the motor at rest, no longer commanded.
    void StopConfirmed();
    // The drive confirmed the program's last stop (no sequence runs under its box).
    void DriveAtRest();
    // The confirmed stop's end (the run-on, the save question, the page's reset) runs, or returned.
    void EndRuns(bool on);
    // The pump runs on with the motor at rest, and stops.
    void RunOn();
    void RunOnEnded();
    // The sequence ended with no test in hand: back to the phase at rest (a pause at rest goes on).
    void StopEndedBetweenTests();
    // A motor found turning in the end keeps the sequence under way as a stop between tests.
    void StopGoesOnBetweenTests();
    // The sequence ended its test: Ended (a test paused at rest stays paused).
    void End();

signals:
    // One change of the value (State() gives the new one).
    void Changed(const ports::RunStatus& now, const ports::RunStatus& before);

private:
    void Set(const ports::RunStatus& next);
    static inline ports::RunStatus value_;
    friend void basMorvanel::ResetRunState();
    friend class RunStates;  // the tests' way to the program's start (runkeeper_testing.h)
};

}  // namespace core
