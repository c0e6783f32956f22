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
    // The run's phase as the test runs keep it.
    virtual RunPhase Phase() const { return RunPhase::Idle; }
    // The one way a stop begins, whatever asked it: the line held, the sequence's timer and
    // the phase. `why`, when given, is told before anything else (a box nothing waits on).
    virtual void RequestStop(StopReason /*reason*/, const QString& /*why*/ = {}) {}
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
