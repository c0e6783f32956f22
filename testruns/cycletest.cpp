// The manual and automatic cycle tests: starters, the stepping pass, the speed step, and the data
// array they fill.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "common/eventwait.h"
#include "common/operation.h"
#include "common/vbtext.h"
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/readingage.h"
#include "testruns/cycletoolbox.h"
#include "testruns/runwatch.h"
#include "testruns/valvetraintoolbox.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace testruns {

using namespace basMorvanel;

namespace {
constexpr qint64 kDwellRefreshMs = 200;

// The RPM of step i of the table, 0 outside it.
int16_t StepRPM(const records::CycleSteps& steps, int i) {
    return i >= 1 && i <= steps.Count() ? steps.RPM[static_cast<size_t>(i)] : 0;
}
}  // namespace

void TestRunSubsystem::BeginRun(bool resume) {
    // Nothing of the test before carries into this one: its typed and commanded speeds, a step it
    // held or had due.
    run_.Start(resume);
    st_.ManualRPM = 0;
    st_.CommandedRPM = 0;
    if (!resume) st_.SentStepRPM.clear();
    // A fresh test owns its pump from here; a resumed one finds it as its pause left it.
    if (!resume) pumpOffInPause_ = false;
    stepHeld_ = false;
    pauseBeat_ = false;
    stepDue_ = false;
    stepRun_.Cancel();
    nextBandPass_ = 0;
    stopBandSince_ = -1;
    unreadBandSince_ = -1;
    // Nor its drive readings: the bands see none until the drive gives one in this test.
    DriveSignals = {};
    DriveSignals.Since = common::TickCount();
    ShowPaused();
    if (!silenceWatch_->isActive()) silenceWatch_->start();
}

TestRunSubsystem::StepScope::StepScope(TestRunSubsystem& r) : runs(r) {
    runs.stepInProgress_ = true;
    runs.UpdateToolBoxControls();
}

TestRunSubsystem::StepScope::~StepScope() {
    runs.stepInProgress_ = false;
    if (std::exchange(runs.stepDue_, false) && !runs.StopAsked()) {
        if (runs.Run().StepsHeld()) runs.stepHeld_ = true;
        else runs.shell_.StartTimer(core::ShellTimer::ChangeRPM);
    }
    runs.UpdateToolBoxControls();
}

void TestRunSubsystem::SpeedCommanded(int16_t rpm, qint64 sentAt) {
    st_.CommandedRPM = rpm;
    NoteCommand();
    if (cycleToolbox_ && CyclePageShown()) cycleToolbox_->SpeedCommanded(sentAt);
}

void TestRunSubsystem::MotorCommanded() { run_.Commanded(); }

void TestRunSubsystem::JudgeDriveSilence() {
    const bool watching = (DriveCommanded() || PausedAtRest()) && !ValveTrainOnlyNoDrive && !FormUnloading;
    // Watched from a test's start until it is at rest, and while paused at rest.
    if (!watching && TestStopped()) silenceWatch_->stop();
    // The drive link tells whether the drive answers; told once its last answer is no longer fresh.
    // While the stop tells that the drive does not answer, it is said there alone.
    const bool silent = watching && !stop_.TellsSilence() && drive_.DriveSilent() &&
                        !display::ReadingFresh(drive_.LastAnswerTick());
    QString told;
    if (silent) {
        told = QStringLiteral("The drive does not answer: speed unknown");
        if (st_.CollectingCycleData) told += QStringLiteral("; steps are stored without drive readings");
        told += QStringLiteral(" - ");
    }
    // Told at the caption's start, again over a caption rewritten meanwhile (a page switch).
    shell_.SetCaptionPart(core::CaptionPart::Silence, told);
}

bool TestRunSubsystem::StopAsked() const {
    return Run().StopAskedInTest() || FormUnloading || (!ValveTrainOnlyNoDrive && stop_.HoldsLine());
}

bool TestRunSubsystem::WaitUnlessStopped(qint64 ms, const std::function<bool()>& done, qint64 every, qint64 first,
                                         const std::function<void()>& tick) {
    const qint64 t0 = common::TickCount();
    qint64 next = t0 + first;
    const auto stopOrDone = [&] { return StopAsked() || (done && done()); };
    while (!StopAsked()) {
        if (done && done()) return true;
        const qint64 now = common::TickCount();
        if (now - t0 >= ms) return true;
        const bool bandPasses = BandPassesOn();
        if (bandPasses && now >= nextBandPass_) {
            AlarmBandPass();
            continue;
        }
        if (tick && every > 0 && now >= next) {
            tick();
            next = common::TickCount() + every;
            continue;
        }
        qint64 until = t0 + ms;
        if (tick && every > 0) until = std::min(until, next);
        if (bandPasses) until = std::min(until, nextBandPass_);
        common::WaitForEvents(std::max<qint64>(1, until - now), stopOrDone);
    }
    return false;
}

bool TestRunSubsystem::BandsJudged() {
    return TestRunning() && DriveCommanded() && AnalogDriversReady && CyclePageShown() && screens_.AlarmBandWatch() != 0;
}

bool TestRunSubsystem::BandPassesOn() { return BandsJudged() && !shell_.TimerActive(core::ShellTimer::CycleAnalog); }

bool TestRunSubsystem::BandsWhilePaused() { return Run().StepsHeld() && BandsJudged() && !StopAsked(); }

qint64 TestRunSubsystem::StopBandDue() const {
    return stopBandSince_ + static_cast<qint64>(std::ceil(std::max(0.0f, AlarmStopTime)));
}

bool TestRunSubsystem::JudgeRunOutStopBand() {
    if (stopBandSince_ < 0 || !live_.AlarmStopAsked() || StopAsked()) return false;
    if (common::TickCount() < StopBandDue()) return false;
    // The pass that finds a stop band's time run out judges it before its reads: an exchange with the
    // drive would come before the stop.
    screens_.UpdateAlarmBands();
    return StopAsked();
}

void TestRunSubsystem::AlarmBandPass() {
    // The passes keep their beat from their starts, whatever their reads take.
    nextBandPass_ = common::TickCount() + kBandPassMs;
    if (JudgeRunOutStopBand()) return;
    const int watch = screens_.AlarmBandWatch();
    if (watch & ports::TestScreens::WatchesBoard) {
        live_.ReadEverySignal();
    } else if (watch & ports::TestScreens::WatchesDrive) {
        live_.ReadDriveReadings();
    }
    if (StopAsked()) return;
    screens_.UpdateAlarmBands();
    NoteStopBand();
}

void TestRunSubsystem::JudgeCycleScreen() {
    screens_.UpdateCycleScreen();
    NoteStopBand();
}

void TestRunSubsystem::NoteUnreadStopBand() {
    const QString signal = screens_.UnreadStopBand();
    const qint64 now = common::TickCount();
    if (signal.isEmpty() || !DriveCommanded() || StopAsked()) {
        unreadBandSince_ = -1;
        return;
    }
    if (unreadBandSince_ < 0) unreadBandSince_ = now;
    if (now - unreadBandSince_ < kUnreadBandMs) return;
    unreadBandSince_ = -1;
    StopForWatch(QStringLiteral("%1 cannot be read from the drive while the motor turns: the alarm band that stops "
                                "the test on it cannot be judged.")
                     .arg(signal),
                 ports::StopReason::UnreadBand);
}

void TestRunSubsystem::NoteStopBand() {
    NoteUnreadStopBand();
    const qint64 now = common::TickCount();
    // The drive's speed the pass judged is older than its read would have given (the line was held by
    // another exchange): the next pass comes as soon as that exchange's answer may have brought a
    // newer one, not a beat later. A drive silent for longer (a cut line) keeps the passes' beat.
    const qint64 speedTick = driveOperation_.Motor().tick;
    if ((screens_.AlarmBandWatch() & ports::TestScreens::WatchesDrive) && DriveCommanded() && speedTick >= 0 &&
        now - speedTick > kStaleBandReadingMs && now - speedTick < 2 * kBandPassMs)
        nextBandPass_ = std::min(nextBandPass_, now + kBandHoldPollMs);
    if (!live_.AlarmStopAsked()) {
        stopBandSince_ = -1;
        return;
    }
    // A stop band holds: the pass that finds its stop time run out comes when it does, not a beat later.
    // The time counts from when the scan counts it (the reading that showed the band held).
    const qint64 since = live_.AlarmStopCountsFrom();
    if (since >= 0) stopBandSince_ = since;
    else if (stopBandSince_ < 0) stopBandSince_ = now;
    const qint64 due = StopBandDue();
    if (due > now && due < nextBandPass_) nextBandPass_ = due;
}

void TestRunSubsystem::ArmAnalogTimer() {
    // The first pass of a run that has judged nothing yet comes a beat on.
    const qint64 wait = nextBandPass_ > 0 ? nextBandPass_ - common::TickCount() : kBandPassMs;
    shell_.SetTimerInterval(core::ShellTimer::CycleAnalog, static_cast<int>(std::clamp<qint64>(wait, 1, kBandPassMs)));
    shell_.StartTimer(core::ShellTimer::CycleAnalog);
}

bool TestRunSubsystem::StopBandHolds(int rpm) {
    if (!DriveCommanded() || !live_.AlarmStopAsked()) return false;
    // Only a band that passes keep judging holds a step: none would ever let it go.
    if (!BandPassesOn() && !shell_.TimerActive(core::ShellTimer::CycleAnalog)) return false;
    return rpm > vb::Val(drive_.ReferenceRPM());
}

bool TestRunSubsystem::WaitWhileStopBandHolds(int rpm) {
    while (StopBandHolds(rpm))
        if (!WaitUnlessStopped(kBandHoldPollMs)) return false;
    return !StopAsked();
}

bool TestRunSubsystem::ResendOwedSpeed() {
    if (!owed_.owed || owed_.resending || StopAsked()) return false;
    if (drive_.LastAnswerTick() <= owed_.since || !drive_.DriveReady()) return false;
    if (RefusedNotUsable()) return false;
    owed_.resending = true;
    const bool priority = drive_.HighPriorityRequest();
    drive_.SetHighPriorityRequest(true);
    drive_.ChangeRPM();
    drive_.SetHighPriorityRequest(priority);
    owed_.resending = false;
    // The ramp's time runs from here.
    owed_.since = common::TickCount();
    owed_.owed = !drive_.SpeedAnswered();
    if (!owed_.owed) NoteCommand(owed_.rampSeconds);
    return true;
}

bool TestRunSubsystem::WaitForReference(float rampSeconds) {
    drive_.SetAtReference(false);
    const qint64 limit = static_cast<qint64>(std::ceil(std::max(0.0f, rampSeconds) * 1000.0f)) + kReferenceMarginMs;
    // A speed the line swallowed (no answer to it) is owed until the drive takes it; it goes out again
    // once the drive answers again, from here or from the motor's beat (which runs under any box).
    owed_ = {!drive_.SpeedAnswered(), common::TickCount(), rampSeconds};
    const struct Settled {
        OwedSpeed& o;
        ~Settled() { o.owed = false; }
    } settled{owed_};
    for (;;) {
        if (StopAsked()) return false;
        if (ResendOwedSpeed()) continue;
        const bool answered = !owed_.owed;
        const qint64 t0 = owed_.since;
        const bool reached = drive_.AtReference();
        ShowRampSpeed();
        // A drive that never took the speed is at its reference for the one before: the speed goes
        // out again first.
        if (reached && answered) return !StopAsked();
        if (common::TickCount() - t0 > limit) {
            // The stop first, then the message: the motor comes down while the operator reads.
            const QString rpm = drive_.ReferenceRPM();
            RequestStop(ports::StopReason::Watch);
            // A speed that never reached the drive, or a drive silent now, says why: the line, not the motor.
            const bool lineLost = !answered || drive_.DriveSilent();
            // Under feedback the reference is judged from the speed read: a drive that gives no values
            // leaves it unknown.
            const bool unread = !lineLost && DriveFeedbackOn && drive_.AnswersWithoutValues();
            const QString why = unread ? QStringLiteral("The drive answers, but gives no reading of its speed: whether the "
                                                        "motor is at %1 RPM cannot be known.")
                                             .arg(rpm)
                                : !lineLost ? QStringLiteral("The drive does not reach %1 RPM!").arg(rpm)
                                : !answered
                                    ? QStringLiteral("The line to the drive was lost: the drive does not answer, and the "
                                                     "speed of %1 RPM may not have reached it.")
                                          .arg(rpm)
                                    : QStringLiteral("The line to the drive was lost: the drive does not answer, and the "
                                                     "motor may not be at %1 RPM.")
                                          .arg(rpm);
            dialogs::MsgBox(why + QStringLiteral("\r\n") + QStringLiteral("Stopping Test!"), dialogs::vbCritical, AppTitle);
            return false;
        }
        WaitUnlessStopped(kReferencePollMs);
    }
}

void TestRunSubsystem::ShowRampSpeed() {
    // No display pass runs in some waits for a speed (the manual start, a collecting test): the items
    // show the speed commanded and the one the drive last measured, as the tool box does.
    if (!DriveCommanded() || StopAsked()) return;
    screens_.ShowDriveReading(15, static_cast<float>(vb::Val(drive_.ReferenceRPM())));
    // Each reference poll's reply carries the motor's speed: shown at once, on the items and ACT RPM.
    driveOperation_.AnnounceMotor();
}

bool TestRunSubsystem::PumpOnAndWait() {
    driveOperation_.OilPump(true, 0);
    pumpOffInPause_ = false;
    return WaitUnlessStopped(static_cast<qint64>(std::ceil(OilPumpTimeOnDelay * 1000.0f)));
}

bool TestRunSubsystem::DimensionCycleData() {
    const auto& info = Cycle().info;
    QString message;
    if (!records::CheckCycleDataSize(info.NumberOfSteps, info.NumberOfCycles, &message) ||
        !st_.CycleTestData.Dimension(info.NumberOfSteps, info.NumberOfCycles)) {
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The test was not started."),
                                             message.isEmpty() ? QStringLiteral("The test data of this configuration cannot be kept.")
                                                               : message),
                        dialogs::vbCritical, AppTitle);
        return false;
    }
    return true;
}

void TestRunSubsystem::RefuseStart() {
    run_.RefuseStart();
    shell_.SetTestLock(false);
}

bool TestRunSubsystem::ScaleCheckedAtStart() {
    if (ValveTrainOnlyNoDrive) return true;
    if (driveOperation_.ScaleCheckedBeforeMotion([this] { return StopAsked(); })) return !StopAsked();
    // A stop asked during the reads ends the test through the stop sequence, as any stop.
    if (!StopAsked()) RefuseStart();
    return false;
}

void TestRunSubsystem::CycleManualTest() {
    if (!drive_.DriveConnected()) return;
    const RunScope scope(runDepth_);
    BeginRun();
    if (!ScaleCheckedAtStart()) return;
    TellDataAtStart(true);
    auto& info = Cycle().info;
    info.NumberStepsComplete = 0;
    info.NumberCyclesComplete = 0;
    shell_.StopTimer(core::ShellTimer::CycleAnalog);
    st_.StartingManualTest = true;
    st_.CollectingCycleData = false;
    // Stop is offered from the start; the steps once the first one has run.
    if (cycleToolbox_) cycleToolbox_->TestStarting();
    // The first drive call of the test (it writes nothing once a stop is asked).
    driveOperation_.InitializeDrive(info.RampUpTime, info.RampDownTime, [this] { return StopAsked(); });
    screens_.SetupStripChart();
    SetRamps(info.RampUpTime, info.RampDownTime);
    if (!StopAsked()) drive_.SetHighPriorityRequest(true);
    run_.SpeedTyped(false);
    st_.CycleStepIndex = 1;
    if (PumpOnAndWait()) ChangeDriveSpeed();
    if (cycleToolbox_ && !StopAsked()) cycleToolbox_->InitializeToolBox();
    st_.StartingManualTest = false;
    ArmAnalogTimer();
}

void TestRunSubsystem::CycleAutoTest() {
    if (!drive_.DriveConnected()) return;
    const RunScope scope(runDepth_);
    BeginRun();
    auto& info = Cycle().info;
    const bool collect = screens_.StripChartOnScreen();
    if (collect && !DimensionCycleData()) {
        RefuseStart();
        return;
    }
    if (!ScaleCheckedAtStart()) return;
    TellDataAtStart(true);
    info.NumberStepsComplete = 0;
    info.NumberCyclesComplete = 0;
    // The first drive call of the test (it writes nothing once a stop is asked).
    driveOperation_.InitializeDrive(info.RampUpTime, info.RampDownTime, [this] { return StopAsked(); });
    st_.StartingManualTest = false;
    if (collect) {
        st_.CollectingCycleData = true;
        shell_.StopTimer(core::ShellTimer::CycleAnalog);
    }
    screens_.SetupStripChart();
    SetRamps(info.RampUpTime, info.RampDownTime);
    st_.CycleStepIndex = 1;
    // A stop during the pump's wait leaves the stepping timer off.
    if (!PumpOnAndWait()) return;
    // The steps follow each other at once; the interval stays so for later tests.
    shell_.SetTimerInterval(core::ShellTimer::ChangeRPM, 1);
    shell_.StartTimer(core::ShellTimer::ChangeRPM);
}

void TestRunSubsystem::SetRamps(float up, float down) {
    if (!StopAsked()) drive_.SetRampUpValue(up);
    if (!StopAsked()) drive_.SetRampDownValue(down);
}

void TestRunSubsystem::StepTimerTick() {
    // A step is new work: not inside a wait or under a box (the close box's question), where it would
    // command a speed the operator cannot see and hold up what the box decides. It is taken once they
    // have returned; a stop asked meanwhile ends it there.
    if (common::StackFree()) {
        ChangeDriveSpeed();
        return;
    }
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    stepRun_.Run(this, [this] {
        ChangeDriveSpeed();
        UpdateToolBoxControls();
    });
    UpdateToolBoxControls();
}

void TestRunSubsystem::ChangeDriveSpeed() {
    // After a stop was asked no step is taken and the stepping ends.
    if (StopAsked()) {
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        return;
    }
    // One step at a time: a tick inside a step (or a collection) is taken when that one has ended.
    if (stepInProgress_) {
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        stepDue_ = true;
        return;
    }
    // While paused no step starts: it is taken when the pause ends.
    if (Run().StepsHeld()) {
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        stepHeld_ = true;
        UpdateToolBoxControls();
        return;
    }
    const RunScope scope(runDepth_);
    // A drive not connected or busy: the step is tried again on the next tick (also when the start
    // asked it directly), so that it is never left unrun with the tool box offering the next one.
    if (!drive_.DriveConnected() && !ValveTrainOnlyNoDrive) {
        shell_.StartTimer(core::ShellTimer::ChangeRPM);
        return;
    }
    if (RefusedNotUsable()) return;
    if (!ValveTrainOnlyNoDrive) drive_.SetHighPriorityRequest(true);
    if (!drive_.DriveReady() && !ValveTrainOnlyNoDrive) {
        shell_.StartTimer(core::ShellTimer::ChangeRPM);
        return;
    }
    const StepScope step(*this);
    // The steps send their speed at once: nothing has run since the stop was looked at above.
    if (CyclePageShown()) CycleChangeDriveSpeed();
    else if (ValveTrainPageShown()) NormalValveTrainChangeDriveSpeed();
}

void TestRunSubsystem::CycleChangeDriveSpeed() {
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    auto& info = Cycle().info;
    const auto& steps = Cycle().steps;
    const int pastLast = info.NumberOfSteps + 1;
    // A stop band holds: no faster speed goes out; the step waits for the band to drop or the stop.
    const int target = Run().speedTyped ? st_.ManualRPM
                       : st_.CycleStepIndex != pastLast ? StepRPM(steps, st_.CycleStepIndex) : 0;
    if (!WaitWhileStopBandHolds(target)) return;
    if (Run().speedTyped) {
        drive_.SetReferenceRPM(QString::number(st_.ManualRPM));
    } else if (st_.CycleStepIndex != pastLast) {
        drive_.SetReferenceRPM(QString::number(StepRPM(steps, st_.CycleStepIndex)));
        screens_.ShowRPMGraphStep(st_.CycleStepIndex);
    }
    const qint64 sentAt = common::TickCount();
    drive_.ChangeRPM();
    // A speed typed in that the drive did not answer is told, not dropped without a word: in a box
    // nothing waits on, so that the speed goes again as soon as the drive answers.
    if (Run().speedTyped && !drive_.SpeedAnswered() && !StopAsked()) {
        if (typedUnanswered_ && typedUnanswered_->IsOpen()) typedUnanswered_->Close();
        typedUnanswered_ =
            dialogs::ShowNotice(QStringLiteral("The drive did not answer the speed of %1 RPM typed in: it may not have taken it.")
                                    .arg(st_.ManualRPM),
                                dialogs::vbExclamation, AppTitle);
    }
    MotorCommanded();
    if (!Run().speedTyped && st_.CycleStepIndex != pastLast) StepSent(st_.CycleStepIndex);
    SpeedCommanded(static_cast<int16_t>(drive_.ReferenceRPM().toInt()), sentAt);
    drive_.SetHighPriorityRequest(false);
    if (!WaitForReference(std::max(info.RampUpTime, info.RampDownTime))) return;

    if (info.CycleType == records::ManualStep) {
        if (cycleToolbox_) cycleToolbox_->StepReached();
        return;
    }
    if (st_.CycleStepIndex == pastLast) {
        info.NumberCyclesComplete = 1;
        RequestStop(ports::StopReason::StepsEnded);
        return;
    }
    // Dwell, then read, refresh and store.
    LapTimeBetweenRPMs = info.DelayBeforeRead;
    const qint64 limit = static_cast<qint64>(info.DelayBeforeRead * 1000.0f);
    WaitUnlessStopped(limit + 1, {}, kDwellRefreshMs, 0, [this] {
        if (toolboxRefreshBusy_ || !cycleToolbox_) return;
        toolboxRefreshBusy_ = true;
        cycleToolbox_->UpdateRPMDisplay();
        toolboxRefreshBusy_ = false;
    });
    if (!StopAsked()) {
        live_.ReadEverySignal();
        JudgeCycleScreen();
        if (screens_.StripChartOnScreen()) UpdateCycleData(1, st_.CycleStepIndex);
        // The steps complete are those whose dwell ran out and whose values were stored (a test is
        // stored as complete only when its last step ran), not the step the index moves on to.
        info.NumberStepsComplete = static_cast<int16_t>(st_.CycleStepIndex);
    }
    if (cycleToolbox_) cycleToolbox_->UpdateRPMDisplay();
    NextCycleAutoRPM();
    if (StopAsked()) return;
    // Paused meanwhile: the next step waits for the pause to end.
    if (Run().StepsHeld()) stepHeld_ = true;
    else shell_.StartTimer(core::ShellTimer::ChangeRPM);
}

// Off during the pass; read only with the cycle page shown, no stop requested and no test step
// taking its own readings; re-armed in the automatic and real-time modes only with the board ready.
// The passes keep the band passes' beat: 250 ms from the start of the one before, sooner when a stop
// band's time runs out.
void TestRunSubsystem::CycleAnalogPass() {
    shell_.StopTimer(core::ShellTimer::CycleAnalog);
    shell_.SetTimerInterval(core::ShellTimer::CycleAnalog, kBandPassMs);
    const auto mayRead = [this] {
        return CyclePageShown() && !stop_.HoldsLine() && !st_.StartingManualTest && !st_.CollectingCycleData;
    };
    if (!mayRead()) {
        // Paused between the steps of a collecting test: the bands are judged as in the steps' waits.
        if (pauseBeat_ && BandsWhilePaused()) {
            AlarmBandPass();
            if (BandsWhilePaused()) ArmAnalogTimer();
        }
        return;
    }
    nextBandPass_ = common::TickCount() + kBandPassMs;
    if (JudgeRunOutStopBand()) return;
    live_.ReadEverySignal();
    JudgeCycleScreen();
    if (!mayRead() || FormUnloading) return;
    if (Cycle().info.CycleType != records::ManualStep && !AnalogDriversReady) return;
    ArmAnalogTimer();
}

void TestRunSubsystem::NextCycleAutoRPM() {
    if (st_.CycleStepIndex + 1 <= Cycle().info.NumberOfSteps + 1) ++st_.CycleStepIndex;
}

void TestRunSubsystem::ClearToolBoxAndTimer() {
    shell_.StopTimer(core::ShellTimer::ChangeRPM);
    stepRun_.Cancel();
    if (CyclePageShown()) {
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        if (cycleToolbox_) cycleToolbox_->ResetToolBox();
    } else if (ValveTrainPageShown()) {
        shell_.StopTimer(core::ShellTimer::ChangeRPM);
        if (vtToolbox_) vtToolbox_->ResetToolBox();
    }
}

void TestRunSubsystem::UpdateCycleData(int cycle, int step) {
    using namespace basAnalogDriver;
    auto& d = st_.CycleTestData;
    for (int v = 0; v < 8; ++v)
        d.Set(v, step, cycle, v < static_cast<int>(AnalogValues.size()) ? AnalogValues[static_cast<size_t>(v)] : 0.0f);
    d.Set(8, step, cycle, static_cast<float>(cycle));
    d.Set(9, step, cycle, static_cast<float>(step));
    // A drive reading that is not current is stored as none: kNoDriveReading, never its last value.
    const auto reading = [](int signal, float value) {
        return display::ReadingFresh(DriveSignalTick(signal)) ? value : kNoDriveReading;
    };
    // The actual speed as the motor's owner tells it, given since the test's start.
    const drive::MotorReading motor = driveOperation_.Motor();
    d.Set(10, step, cycle,
          display::ReadingFresh(motor.tick) && motor.tick >= DriveSignals.Since
              ? static_cast<float>(std::clamp(std::round(motor.rpm), 0.0, 32767.0))
              : kNoDriveReading);
    d.Set(11, step, cycle, reading(11, DriveSignalMotorAmps));
    d.Set(12, step, cycle, reading(12, DriveSignalHorsePower));
    d.Set(13, step, cycle, reading(13, DriveSignalVoltage));
    d.Set(14, step, cycle, reading(14, DriveSignalHeatSinkTemp));
    d.Set(15, step, cycle, static_cast<float>(StoredStepRPM(Cycle().steps.RPM, step)));
}

}  // namespace testruns
