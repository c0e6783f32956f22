#pragma once
// Port of the test runs (testruns/): configurations, starters, pause, options pages, the stop
// sequence, tool windows. The defaults do nothing.
#include <QString>
#include <cstdint>

class QWidget;

namespace ports {

// The run's phase: no test since the start (Idle), the test's start before its first speed (Starting),
// the motor commanded (Running), a pause (Paused), the stop sequence under way (Stopping), the pump
// running on with the motor at rest (RunningOn), the last test ended (Ended).
enum class RunPhase { Idle, Starting, Running, Paused, Stopping, RunningOn, Ended };

// The pause in force: none, the steps held (the motor keeps its speed), or the pause that stops the drive.
enum class PauseKind { None, StepHeld, WithStop };

// Where the stop sequence stands: none, asked before its first pass, under way with the drive not
// confirming yet, or confirmed with the motor at rest and its end (the run-on, the save) to run.
enum class StopStage { None, Asked, UnderWay, Confirmed };

// The run's state: one value, written by the run keeper's transitions alone. Every question the pages,
// the bar, the tool boxes, the link and the scan ask of the run is a const function of it.
struct RunStatus {
    RunPhase phase = RunPhase::Idle;
    PauseKind pause = PauseKind::None;
    bool driveCommanded = false;  // a speed went to the drive and no stop it confirmed came since
    bool speedTyped = false;      // the speed typed in the tool box is in force, not the step's
    bool stopAsked = false;       // a stop was asked or seen since the test's start
    bool resuming = false;        // the run resumes a paused test (the pause window's Continue)
    StopStage stop = StopStage::None;
    bool stopEnding = false;                 // the confirmed stop's end runs (the run-on, the save question)
    RunPhase atRest = RunPhase::Idle;        // the phase with no test in hand: Idle until a test starts
    RunPhase beforeStart = RunPhase::Idle;   // where a start refused goes back to

    bool operator==(const RunStatus&) const = default;

    // A test is under way and no stop was asked: starting, running, or held by the steps' pause.
    bool TestRunning() const {
        return phase == RunPhase::Starting || phase == RunPhase::Running ||
               (phase == RunPhase::Paused && pause != PauseKind::WithStop);
    }
    // The pause that stops the drive holds the test (through its stop and its pump's run-on too).
    bool TestPaused() const { return pause == PauseKind::WithStop; }
    // No test in hand: none yet, or the last one ended.
    bool TestStopped() const { return phase == RunPhase::Idle || phase == RunPhase::Ended; }
    // The test in hand was asked to stop: its stop sequence, its pump's run-on, or the pause that stops the drive.
    bool StopRequested() const { return phase == RunPhase::Stopping || phase == RunPhase::RunningOn || TestPaused(); }
    // The steps' pause holds the steps.
    bool StepsHeld() const { return pause == PauseKind::StepHeld; }
    // Either pause: the caption and the tool boxes say "Paused".
    bool ShowsPaused() const { return pause != PauseKind::None; }
    // A stop asked since the start, or one the phase says.
    bool StopAskedInTest() const { return stopAsked || StopRequested(); }
    // A stop asked or under way (a stop in hand).
    bool StopInHand() const { return stop != StopStage::None; }
    // Under way: its first pass made and not ended.
    bool StopPending() const { return stop == StopStage::UnderWay || stop == StopStage::Confirmed; }
    // The drive has not confirmed the stop under way.
    bool MotorStopping() const { return stop == StopStage::UnderWay; }
    // The drive confirmed the stop and its end has not finished: the motor is at rest.
    bool StopConfirmedAtRest() const { return stop == StopStage::Confirmed; }
    // A stop asked or under way that the drive has not confirmed: the motor may turn.
    bool MotorMayTurn() const { return stop == StopStage::Asked || stop == StopStage::UnderWay; }
};

// Where a stop began: the bar's Stop, Esc or a tool box's Stop (Operator), the window's double-click
// (Gesture), an alarm band or a board fault (Alarm), the real-time pause that stops the drive
// (PauseWithStop), the end of the steps (StepsEnded), the real-time run's end (RealTimeEnded), the
// run watch or a speed not reached (Watch), leaving the program (Leaving), a motor the drive says
// turns with no test of this run in hand (FoundTurning), a STOP band whose signal goes unread
// (UnreadBand), and the display or the session lost with the motor commanded (DisplayLost).
enum class StopReason {
    Operator,
    Gesture,
    Alarm,
    PauseWithStop,
    StepsEnded,
    RealTimeEnded,
    Watch,
    Leaving,
    FoundTurning,
    UnreadBand,
    DisplayLost,
};

class TestRuns {
public:
    virtual ~TestRuns() = default;
    virtual bool ReadCycleInfo(const QString& /*path*/) { return false; }
    virtual bool ReadValveTrainInformation(const QString& /*path*/) { return false; }
    // CycleType of the cycle configuration in force: 0 manual, 1 automatic, 2 real time.
    virtual int CycleType() const { return 0; }
    virtual int NumberToAverage() const { return 1; }
    virtual float TotalTravel() const { return 0; }
    // The elapsed time of a real-time cycle test: the tick it counts from (pauses excluded) and
    // whether it counts.
    virtual int64_t TestStartTick() const { return 0; }
    virtual bool ElapsedTimeRunning() const { return false; }
    virtual void CycleManualTest() {}
    virtual void CycleAutoTest() {}
    virtual void CycleRealTimeTest() {}
    virtual void ValveTrainTest() {}
    virtual void PauseDrive() {}
    virtual void SetupCycleConfigurations(bool /*clearList*/) {}
    virtual void SetupValveTrainConfigurations(bool /*clearList*/) {}
    // The save questions of the options; false when a save failed (the action that asked stops).
    virtual bool CheckChangesCycleOptions() { return true; }
    virtual bool CheckChangesValveTrainOptions() { return true; }
    virtual void LoadValveTrainProperties() {}
    virtual void UpdateVTStripChartsLabels(bool /*delta*/, bool /*database*/, float /*yMax*/, float /*xMax*/) {}
    virtual void UpdateValveTrainLabels(float, float) {}
    // The run's state as the test runs keep it, and its phase.
    virtual RunStatus Run() const { return {}; }
    virtual RunPhase Phase() const { return Run().phase; }
    // The one way a stop begins, whatever asked it: the line held, the sequence's timer and
    // the phase. `why`, when given, is told before anything else (a box nothing waits on).
    virtual void RequestStop(StopReason /*reason*/, const QString& /*why*/ = {}) {}
    // The window's unload began (its flag raised): a stop counts as asked for the test in hand until
    // the next start, also when leaving is then refused.
    virtual void UnloadBegun() {}
    // One pass of the stop sequence (tmrStopDrive's tick).
    virtual void StopPass() {}
    // The stop sequence's ways in for leaving the program; nothing else sends the drive a stop.
    // Yes to leaving with a test in hand: the sequence begins as Stop begins it, and its first
    // command goes out now, before the save questions.
    virtual void StopForLeaving() {}
    // The last stop before the line closes at the unload, sent when the drive was commanded or a stop
    // is under way; what the drive answers to this command alone decides. A stop it does not confirm
    // is told: a box before the window goes, or at the session's end (no box can wait) the error log
    // and a record told at the next start. True when confirmed or no stop was due.
    virtual bool LastStop(bool /*commanded*/) { return true; }
    // One pass of the analog timer (tmrCycleAnalog): the signal scan and the live display while the
    // cycle page may read, and the timer re-armed only while it may go on.
    virtual void CycleAnalogPass() {}
    // Stop or Esc while a real-time test is paused: it ends as "Abort Test" would (with its save
    // question). False when no test is paused.
    virtual bool StopPausedTest() { return false; }
    // A stop sequence is under way that the drive has not confirmed: its command left unanswered
    // twice, or the motor still turning past the turning limit (the operator was told).
    virtual bool StopUnconfirmed() const { return false; }
    // The Stopping phase with no test in hand (a motor found turning, a double-click between tests):
    // the pages and Start stay reachable, and Start says why it waits.
    virtual bool StopBetweenTests() const { return false; }
    // The question before leaving while the test in hand is stopping, its pump running on or paused
    // with the motor at rest: what leaving does now. Empty while it runs (or when none is in hand).
    virtual QString LeaveQuestion() const { return {}; }
    // Tool windows, when loaded.
    virtual QWidget* CycleToolbox() { return nullptr; }
    // w is a tool box's Stop button that a click would stop the test with now.
    virtual bool IsToolBoxStop(const QWidget* /*w*/) const { return false; }
    // The bar's Pause would stop the drive now (a real-time test with the extra pause).
    virtual bool PauseStopsDrive() { return false; }
    // That pause asked by input kept during an exchange: its flags and timers at once, its window
    // shown from the event loop.
    virtual void PauseFromGesture() {}
    // w is the pause window's "Abort Test" and a click on it would end the paused test now; the
    // answer given at once by input kept during an exchange.
    virtual bool IsPausedAbort(const QWidget* /*w*/) const { return false; }
    virtual void AbortFromGesture() {}
    virtual QWidget* ValveTrainToolbox() { return nullptr; }
    virtual QWidget* PauseTest() { return nullptr; }
    virtual QWidget* DynamicDuration() { return nullptr; }
    virtual QWidget* DebugWindow() { return nullptr; }
    virtual void LoadCycleToolbox() {}
    virtual void LoadValveTrainToolbox() {}
    virtual void UnloadToolWindows() {}
};

}  // namespace ports
