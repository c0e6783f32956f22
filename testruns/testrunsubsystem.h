#pragma once
// The test runs behind the test-runs port: the cycle tests in their three modes, the valve-train
// test, the stop sequence and the pause, the data files they store, the tool boxes and the live
// valve-train traces. The configuration members of the port go to the configuration side when one
// is given.
#include "common/clock.h"
#include "core/basmorvanel.h"
#include "core/ports/checkinfo.h"
#include "core/ports/database.h"
#include "core/ports/drivelink.h"
#include "core/ports/driveoperation.h"
#include "core/ports/livesignals.h"
#include "core/ports/testruns.h"
#include "core/ports/testscreens.h"
#include "core/runkeeper.h"
#include "core/toolplacement.h"
#include "platform/dialogs/dialogs.h"
#include "core/shell.h"
#include "testruns/runcontext.h"
#include "testruns/stopsequence.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/valvetraintoolbox.h"
#include "testruns/vttrace.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace core {
class Shell;
}

namespace testruns {

class RunWatch;

class TestRunSubsystem : public QObject, public ports::TestRuns, private StoppedRun {
    Q_OBJECT
public:
    // neighbours: the ports of the drive operation, screens, check info, database and live signals
    // (null ones do nothing). configSide: the port of the configurations (files, options pages); may be null.
    // configs: the configurations in force; a null pointer is replaced by the subsystem's own copy.
    TestRunSubsystem(core::Shell& shell, drive::DriveLink& drive, RunPorts neighbours,
                     RunConfigs configs = {}, ports::TestRuns* configSide = nullptr, QObject* parent = nullptr);
    ~TestRunSubsystem() override;

    // ---- ports::TestRuns ----
    bool ReadCycleInfo(const QString& path) override;
    bool ReadValveTrainInformation(const QString& path) override;
    int CycleType() const override;
    int NumberToAverage() const override;
    float TotalTravel() const override;
    int64_t TestStartTick() const override { return st_.TestStartTick; }
    bool ElapsedTimeRunning() const override { return st_.ElapsedTimeRunning; }
    void CycleManualTest() override;
    void CycleAutoTest() override;
    void CycleRealTimeTest() override;
    void ValveTrainTest() override;
    void PauseDrive() override;
    void SetupCycleConfigurations(bool clearList) override;
    void SetupValveTrainConfigurations(bool clearList) override;
    bool CheckChangesCycleOptions() override;
    bool CheckChangesValveTrainOptions() override;
    void LoadValveTrainProperties() override;
    void UpdateVTStripChartsLabels(bool delta, bool database, float yMax, float xMax) override;
    void UpdateValveTrainLabels(float, float) override {}
    ports::RunStatus Run() const override { return core::RunKeeper::State(); }
    ports::RunPhase Phase() const override;
    void UnloadBegun() override;
    void RequestStop(ports::StopReason reason, const QString& why = {}) override;
    void StopPass() override;
    void StopForLeaving() override;
    bool LastStop(bool commanded) override;
    void CycleAnalogPass() override;
    bool StopPausedTest() override;
    bool StopUnconfirmed() const override { return stop_.UnconfirmedTold(); }
    bool StopBetweenTests() const override { return Phase() == ports::RunPhase::Stopping && !stop_.EndsTest(); }
    QString LeaveQuestion() const override;
    QWidget* CycleToolbox() override;
    QWidget* ValveTrainToolbox() override;
    bool IsToolBoxStop(const QWidget* w) const override;
    bool PauseStopsDrive() override;
    void PauseFromGesture() override;
    bool IsPausedAbort(const QWidget* w) const override;
    void AbortFromGesture() override;
    QWidget* PauseTest() override;
    QWidget* DynamicDuration() override;
    QWidget* DebugWindow() override;
    void LoadCycleToolbox() override;
    void LoadValveTrainToolbox() override;
    // Places the valve-train tool box at a remembered place (twips), or by the opening rule at (0, 0).
    void PlaceValveTrainToolbox(double leftTwips, double topTwips);
    // Where the valve-train page's tool windows open when nothing is remembered: beside the main window
    // where the screen has room, else over a corner of the live chart's plot.
    core::ToolWindowRoom ValveTrainRoom() const;
    void UnloadToolWindows() override;

    // ---- Cycle tests ----
    // One tick of tmrChangeRPM: the step pass, now when nothing is on the stack, else once it is free.
    void StepTimerTick();
    // The next step of the test on the page shown.
    void ChangeDriveSpeed();
    void CycleChangeDriveSpeed();
    void NextCycleAutoRPM();
    void ClearToolBoxAndTimer() override;
    // The 16 values of one step and cycle into the data array.
    void UpdateCycleData(int cycle, int step);
    // The real-time run's dwell correction from the last cycle's duration.
    void ReCalculateDelayTime();
    // Store rule, save dialog and file; true when a file was written.
    bool SaveCycleTest();
    bool SaveCycleFile();
    // The save-test dialog, then the test's file; after a write that failed the dialog comes back
    // until the file is written or the operator confirms that the test's data goes. True when written.
    // The window then says where the data went, or that it is not saved.
    bool SaveTestUntilSettled(bool cycleTest);
    bool OfferSaveUntilSettled(bool cycleTest);
    // Where the save writes the test (the folder chosen and TestFileName).
    static QString TestFilePath(bool cycleTest);
    // One tick of tmrPausedTest.
    void PausedTestTick();
    // Whether the test in hand is paused (the step toggle, or the pause that stopped the drive), and
    // its showing: the main window's caption and the tool boxes say "Paused" until it ends.
    bool ShowsPaused() const;
    // The showing, and the tool boxes' controls with it: for a step held, due or let go, which the
    // phase does not tell.
    void ShowPaused();

    // ---- Valve-train test ----
    void NormalValveTrainChangeDriveSpeed();
    // One collection of the step in hand; false when it was not taken (a stop, an acquisition that
    // did not complete): nothing is then averaged, stored or drawn.
    bool CollectValveTrainData(bool useVelocityChannel);
    // The tool box's Collect Data: the step's collection again, as part of the run (a stop asked
    // meanwhile completes only after it); true when the test goes on.
    bool CollectDataAgain();
    void FindShiftValue();
    bool SaveValveTrainFile();
    void DrawValveTrainTrace(bool baselineTrace);
    void DrawValveTrainTraceVelocity(bool baselineTrace);
    // The tool box's "Show/Update Raw Data": the data window opened or refilled.
    void ShowRawData();

    // The state, configurations and windows (tests and the tool boxes).
    RunState& State() { return st_; }
    // The run's state's one owner: its transitions (the tool boxes' typed speed, the tests).
    core::RunKeeper& Keeper() { return run_; }
    records::CycleConfiguration& Cycle() { return *configs_.cycle; }
    records::ValveTrainConfiguration& ValveTrain() { return *configs_.valveTrain; }
    core::Shell& Shell() { return shell_; }
    drive::DriveLink& Drive() { return drive_; }
    frmCycleToolbox* CycleToolboxWindow() { return cycleToolbox_; }
    frmValveTrainToolbox* ValveTrainToolboxWindow() { return vtToolbox_; }
    frmPauseTest* PauseWindow() { return pause_; }
    VTTrace* Trace() { return trace_.get(); }
    // Whether the cycle or the valve-train test page is shown.
    bool CyclePageShown() const;
    bool ValveTrainPageShown() const;
    // The last data-file write failed: its message (empty after a success).
    const QString& LastSaveError() const { return saveError_; }
    // A starter, a step or the real-time run is on the stack (waiting inside the event loop).
    bool RunInProgress() const override { return runDepth_ > 0; }
    // The operator may ask a step or a collection now: the test runs, and no step is under way,
    // asked, held or paused.
    bool StepMayBeAsked() const;
    // The tool boxes' controls as the run's state allows them.
    void UpdateToolBoxControls();
    // Step `step` of a step table (index 0 no step) as a stored test records it: the speed that went
    // to the drive for it in this test, else the table's (0 outside the table).
    int16_t StoredStepRPM(const std::vector<int16_t>& table, int step) const;
    // The table's steps 1 to count as StoredStepRPM gives them.
    std::vector<int16_t> StoredStepRPMs(const std::vector<int16_t>& table, int count) const;
    // While the drive is commanded: a read of the drive went unanswered and none has been answered for
    // longer than a reading stays current. The caption then says that the speed is unknown (and, in
    // a test that stores its steps, that they are stored without drive readings) until an answer comes.
    void JudgeDriveSilence() override;
    bool DriveSilenceTold() const { return !shell_.CaptionPartWords(core::CaptionPart::Silence).isEmpty(); }
    static constexpr int kSilenceWatchMs = 250;
    // A band that stops the test on a drive reading not current for this long while the motor is
    // commanded (a reading is not current a second after it came) stops the test and says why.
    static constexpr qint64 kUnreadBandMs = 2000;
    // What a stored step holds for a drive reading that was not current when it was stored.
    static constexpr float kNoDriveReading = -1.0f;
    // A stop was asked for the test in hand (Stop, Esc, the pause with stop, the stop sequence, a board
    // or drive fault, the window closing; an unload begun and called off stays seen until the next
    // start): the one rule every wait, step and write asks.
    bool StopAsked() const;
    // The watch over the running test (its 205 and its speed; the line while paused).
    RunWatch& Watch() { return *watch_; }
    // One beat of the motor's reading (the drive operation's): while MotorReadAtRest the read-outs
    // show the motor as the drive tells it, and a motor the drive says turns is told and stopped.
    void MotorBeat();
    // No test is in hand: none starts, runs, pauses or stops, and no stop is under way.
    bool NoTestInHand() const;
    // No motion of this run's own, asked of the run's phase and the stop sequence: the motor's beat
    // shows the drive's reading and stops a motor found turning (no test in hand; the end of a test's
    // confirmed stop: its pump's run-on and save question; a test paused at rest). The drive's poll
    // asks it too: a stop's request holds the line but where this says the motor is at rest.
    bool MotorReadAtRest() const;
    // What the operator is told of a motor found turning at rpm, and of one that rose to rpm while
    // it was being stopped.
    static QString FoundTurningText(double rpm);
    static QString StartedAtDriveText(double rpm);

signals:
    // The run's phase changed (Phase() gives the new one).
    void PhaseChanged(ports::RunPhase phase);

private:
    // What a change of the run's state means for the bar, the tool boxes, the caption and the watch.
    void OnRunChanged(const ports::RunStatus& now, const ports::RunStatus& before);
    // The caption's "Paused" and the tool boxes' strip as ShowsPaused says.
    void ShowPauseWords();
    // The real-time run, fresh or resumed (the pause window's Continue): its start, then every cycle
    // of the step table.
    void RunRealTime(bool resume);
    bool RealTimeRunStarts(bool collect);
    // The step's dwell with its reads; true when it ran out and the step was stored.
    bool RealTimeStepDwelled(int cycle, int step, bool collect);
    // The watch is made and told of each speed that went out (the ramp it may take by the page's
    // configuration, or rampSeconds when larger).
    void MakeRunWatch();
    void NoteCommand(float rampSeconds = 0);
    // The watch found the drive not doing what was commanded: the test stops, and says why once the
    // handlers and waits have returned (as `reason`: the watch, or a STOP band it cannot read).
    void StopForWatch(const QString& why, ports::StopReason reason = ports::StopReason::Watch);
    // A new speed is about to be commanded: a drive whose scale cannot be used takes none, and the
    // test stops, told why. True then.
    bool RefusedNotUsable();
    // Paused by the pause that stops the drive, the motor at rest and no stop under way.
    bool PausedAtRest() const;
    void ArmPauseWithStop();
    void ShowPauseWindow();
    // Counts a run's frames on the stack: the stop sequence completes only once none is left.
    struct RunScope {
        explicit RunScope(int& depth) : d(depth) { ++d; }
        ~RunScope() { --d; }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
        int& d;
    };
    // A new test (or a resumed one) begins: no stop asked yet, no typed speed, no held step.
    void BeginRun(bool resume = false);
    // One step or collection under way: a step asked meanwhile waits for it to end.
    struct StepScope {
        explicit StepScope(TestRunSubsystem& r);
        ~StepScope();
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;
        TestRunSubsystem& runs;
    };
    // The speed of the step (or the typed one) went to the drive; its telegram went out at sentAt.
    void SpeedCommanded(int16_t rpm, qint64 sentAt);
    // A speed went to the drive: the motor may turn from here until the stop sequence finds it at rest.
    void MotorCommanded();
    // Step `step` of the test's table went to the drive: the speed the link sent is recorded for it.
    void StepSent(int step);
    // The drive at rest once its stop was confirmed, on the screen's items and the tool box alike.
    void ShowDriveAtRest() override;
    // Each new reading of the motor, as its owner announces it, on the items and the tool box:
    // hatched when unknown or old.
    void ShowMotorAsTold(const drive::MotorReading& m);
    // A motor turning that no test of this run set turning: stopped through the one stop, told once
    // until the drive says it is at rest again.
    void StopFoundTurning(const drive::MotorReading& m);
    // The motor rose to rpm while this run's stop held it: started at the drive (the stop sends its
    // command again itself). Told as a motor found turning is.
    void TellStartedAtDrive(double rpm) override;
    // `told` at once, in the window and by a box nothing waits for, once until the motor is at rest.
    void TellTurning(const QString& told);
    bool foundTurningTold_ = false;
    // The motor this run set turning, until a reading finds it at rest: it comes down after its stop,
    // and only what the stop's judge calls a start at the drive is another's.
    bool ownMotion_ = false;
    StartAtDrive ownStart_;
    std::shared_ptr<dialogs::Notice> foundBox_;
    QString foundTold_;  // what that box and the bar told last
    // The drive confirmed a stop: the box of a motor found turning, still open, says so as the bar does.
    void TellFoundStopConfirmed() override;
    std::shared_ptr<dialogs::Notice> continueRefused_;
    // The items on Commanded and Actual RPM show the speed asked and the one last measured while the
    // drive reaches a speed.
    void ShowRampSpeed();
    float PumpRunOnSeconds() const;
    // Switches the pump off after its run-on; the caption says what the program waits for meanwhile.
    void PumpOffAfterRunOn();
    void EndCyclePage(bool pumpOff) override;
    void EndValveTrainPage(bool pumpOff) override;
    // What the end of the test offers to store: a cycle test by its mode's rule, with a strip chart,
    // a step to collect and step data stored; a valve-train test with a step collected.
    bool CycleTestToBeStored() const override;
    // The test stored step values in its data array (a collecting automatic or real-time test).
    bool CycleStepDataStored() const;
    bool AlarmMadeTheStop() const;
    bool ValveTrainTestToBeStored() const override;
    // Why a cycle test keeps no data ("it stopped before any step was stored"); empty when it is
    // stored. The one rule of what a cycle test keeps.
    QString CycleDataNotKept() const;
    // Why a cycle test will keep no data whatever it runs ("no strip chart is on the test screen"):
    // known at its start. Empty when it may keep data.
    QString CycleDataNeverKept() const;
    // What becomes of the test's data, in the window's message bar (a word that stops nothing): at
    // the start, why a test keeps none (nothing for one that may keep it); at the end, what became of it.
    void TellDataAtStart(bool cycleTest);
    void TellDataAtEnd(const QString& outcome);
    // "Its data is not kept: <why>." The one wording of every kind of test and every stop.
    static QString DataNotKeptText(const QString& why);
    // The end of a test that keeps no data, told on its own (no alarm made the stop): a box, and the
    // window's message bar.
    void TellTestEndedWithoutData(const QString& lost);
    // The run's step timer, its high-priority request and its simple pause back at rest (the stop's
    // own requests are the stop sequence's).
    void RunAtRest() override;
    // The end of a cycle test lets the screen's live pass run again, the line let go by the stop.
    void ResumeLivePass() override;
    // Continue while a motor found turning during the pause is being stopped: told why, and the pause
    // window back for Continue once it is at rest.
    void RefuseContinue();
    void AbortPausedTest();
    // The question before a paused test is aborted; false (and the pause window back) on No.
    bool AbortConfirmed();
    // The test no longer reads as paused (it stops or was aborted).
    void ShowNotPaused() override;
    // The pause window's answers the poll acts on, and the Stop of a test paused at rest.
    static constexpr int kPauseContinue = 1;
    static constexpr int kPauseAbort = 3;
    static constexpr int kPauseStopped = 4;
    // The pause window (or its gesture) answered: Continue resumes once the poll finds the line free.
    void Answered(int answer);
    common::FreeStackRun pauseRun_;  // the poll's answer waits for a free stack
    // The simple pause's hold of the step timer: a step due meanwhile goes when the hold ends.
    void HoldStepTimer(bool hold);
    // Waits up to ms while window events run; false when a stop was asked (at once or meanwhile),
    // true when the time passed or done() held. Every `every` ms (from `first`), tick() runs.
    bool WaitUnlessStopped(qint64 ms, const std::function<bool()>& done = {}, qint64 every = 0, qint64 first = 0,
                           const std::function<void()>& tick = {});
    // Polls AtReference every 0.2 s until it reads true; false when a stop was asked meanwhile, or
    // when the drive has not reached the speed within the ramp time and a margin: then the stop is
    // asked and the operator told which speed was not reached.
    bool WaitForReference(float rampSeconds);
    // A speed the line swallowed while a wait for its reference runs: owed until the drive answers it.
    struct OwedSpeed {
        bool owed = false;
        qint64 since = 0;  // sent last then: the drive's next answer after it lets it go again
        float rampSeconds = 0;
        bool resending = false;
    };
    OwedSpeed owed_;
    // The owed speed sent again once the drive answered after it, asked by the wait and by the motor's
    // beat alike; true when it went out now.
    bool ResendOwedSpeed();
    std::shared_ptr<dialogs::Notice> typedUnanswered_;  // a typed speed the drive did not answer
    // Switches the oil pump on and waits its on-delay; false when a stop was asked meanwhile.
    bool PumpOnAndWait();
    // A test's start, before the pump or any speed: the drive's scale read again (told when it moved).
    // False when the test does not go on: refused (undone, told) or a stop asked meanwhile.
    bool ScaleCheckedAtStart();
    // A test refused before the drive moves: the start is undone.
    void RefuseStart();
    // The ramp times written to the drive unless a stop was asked.
    void SetRamps(float up, float down);
    void EndRealTimeRun();
    // While no display pass runs (a collecting test turns it off) the run's waits judge the alarm
    // bands every kBandPassMs, reading what they watch; a step faster than the speed in force waits
    // while a stop band holds.
    bool BandPassesOn();
    // The bands are judged in this test (a drive commanded, the board, items with alarm actions).
    bool BandsJudged();
    // Paused between steps with no display pass of the analog timer: its beat runs the band passes.
    bool BandsWhilePaused();
    void AlarmBandPass();
    // A stop band held whose stop time has run out is judged before the pass reads anything; true
    // when that stopped the test.
    bool JudgeRunOutStopBand();
    // When the stop time of the stop band held runs out.
    qint64 StopBandDue() const;
    // A display pass of the run (the screen's items and their bands), then NoteStopBand.
    void JudgeCycleScreen();
    // After each judging of the bands: when a stop band began to hold, and the next pass (band or
    // display) brought forward to the moment its stop time runs out.
    void NoteStopBand();
    // Re-arms the display pass for the next pass due.
    void ArmAnalogTimer();
    bool StopBandHolds(int rpm);
    // False when a stop came while a stop band held the step at rpm.
    bool WaitWhileStopBandHolds(int rpm);
    static constexpr qint64 kBandPassMs = 250;
    static constexpr qint64 kBandHoldPollMs = 50;
    static constexpr qint64 kStaleBandReadingMs = 100;  // a speed this old at a pass is read again soon
    qint64 nextBandPass_ = 0;
    qint64 stopBandSince_ = -1;  // the first pass that found a stop band held (-1: none holds)
    // After each judging of the bands: a stop band unread for kUnreadBandMs stops the test.
    void NoteUnreadStopBand();
    qint64 unreadBandSince_ = -1;  // the first pass that found such a band unread (-1: none)
    static constexpr qint64 kReferencePollMs = 200;
    static constexpr qint64 kReferenceMarginMs = 15000;
    // Dimensions the data array for the configuration in force; false (with a message) when it
    // would be too large to keep.
    bool DimensionCycleData();
    // "Cycle Position" and "Test Position".
    void ShowPosition(int cycle, int step);
    // The check-info record stored with a cycle or a valve-train test (empty when there is none).
    records::CheckInfo CheckRecord(bool cycleTest) const;
    void ReportSaveFailure(const QString& message);
    // The error log says where a test closed with the session's end was written (or why not).
    void LogSaveAtSessionEnd(bool cycleTest, bool written);

    core::Shell& shell_;
    drive::DriveLink& drive_;
    // The neighbours' ports, or these defaults where none was given.
    ports::DriveOperation noDriveOperation_;
    ports::TestScreens noScreens_;
    ports::CheckInfo noChecks_;
    ports::Database noDatabase_;
    ports::LiveSignals noLive_;
    ports::DriveOperation& driveOperation_;
    ports::TestScreens& screens_;
    ports::CheckInfo& checks_;
    ports::Database& database_;
    ports::LiveSignals& live_;
    RunConfigs configs_;
    ports::TestRuns* configSide_;
    records::CycleConfiguration ownCycle_;
    records::ValveTrainConfiguration ownValveTrain_;
    RunState st_;
    core::RunKeeper run_;
    QString saveError_;
    int runDepth_ = 0;
    QTimer* silenceWatch_ = nullptr;  // JudgeDriveSilence from a test's start until it is at rest
    bool toolboxRefreshBusy_ = false;
    bool stepHeld_ = false;          // a step was due while the simple pause held: it goes when it ends
    bool pauseBeat_ = false;         // the analog timer runs for the simple pause's band passes
    bool pumpOffInPause_ = false;    // the pause's run-on switched the pump off and no run switched it on since
    bool stepInProgress_ = false;    // a step or a collection is under way
    bool stepDue_ = false;           // a step was due meanwhile: it goes when that one ends
    common::FreeStackRun stepRun_;   // a step ticked inside a wait or under a box waits for them
    QPointer<frmCycleToolbox> cycleToolbox_;
    QPointer<frmValveTrainToolbox> vtToolbox_;
    QPointer<frmPauseTest> pause_;
    QPointer<QWidget> rawData_;
    std::unique_ptr<VTTrace> trace_;
    RunWatch* watch_ = nullptr;
    // What the stop sequence asks of the run besides the above.
    void ShowNoSpeedCommanded() override;
    void StopElapsedTime() override;
    QObject* Lifetime() override { return this; }
    // Every stop and every way out: the one sequence.
    StopSequence stop_{*this, run_, shell_, drive_, driveOperation_};
};

// The program unloads (the pump's run-on ended early for it): the test goes with the window, and
// nothing more runs against the page.
bool WindowGoes();

// Pump run-on after the drive stopped: the off delay, plus the stop ramp's time at full frequency
// when the drive runs without speed feedback.
float PumpRunOnSeconds(bool driveFeedbackOn, float offDelay, float maxFrequency, int16_t stopRampTime);

}  // namespace testruns
