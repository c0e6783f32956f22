// The real-time cycle run: every cycle of the step table in one loop, timed by the clock, with the
// learned dwell and the pause every N minutes or N cycles.
#include "testruns/testrunsubsystem.h"

#include "common/clock.h"
#include "common/eventwait.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"

#include <algorithm>
#include <cmath>

namespace testruns {

using namespace basMorvanel;

namespace {
// How long a held step waits before it looks at the drive and the pause again.
constexpr qint64 kHeldPollMs = 50;

template <typename T>
T At(const std::vector<T>& table, int i) {
    return i >= 0 && i < static_cast<int>(table.size()) ? table[static_cast<size_t>(i)] : T{};
}
}  // namespace

void TestRunSubsystem::CycleRealTimeTest() { RunRealTime(false); }

void TestRunSubsystem::RunRealTime(bool resume) {
    const RunScope scope(runDepth_);
    BeginRun(resume);
    auto& info = Cycle().info;
    const auto& steps = Cycle().steps;
    const bool collect = screens_.StripChartOnScreen();
    if (!RealTimeRunStarts(collect)) return;
    const std::vector<float> ramps = DriveFeedbackOn ? steps.Ramp : steps.RampNoFeedback;
    float lastUp = 0;
    float lastDown = 0;
    const int cycles = info.NumberOfCycles;
    for (int cycle = st_.RealTimeStartCycle; cycle <= cycles; ++cycle) {
        st_.CycleStartTick = common::TickCount();
        qint64 pausedMs = 0;  // time this cycle was held by the pause: not cycle time
        const int lastStep = info.NumberOfSteps;
        int counted = 0;  // the last step of this cycle counted as run in this call
        for (int step = st_.RealTimeStartStep; step <= lastStep; ++step) {
            ShowPosition(cycle, step);
            const int16_t stepRPM = At(steps.RPM, step);
            if (!drive_.DriveReady() || ShowsPaused() || StopBandHolds(stepRPM)) {
                // Held: the same step is tried again once the drive is free, the pause lifted and no
                // stop band holds a faster speed back.
                --step;
                const bool paused = ShowsPaused();
                const qint64 heldFrom = common::TickCount();
                const bool goOn = WaitUnlessStopped(
                    kHeldPollMs, [this, stepRPM] { return !ShowsPaused() && drive_.DriveReady() && !StopBandHolds(stepRPM); });
                if (paused) pausedMs += common::TickCount() - heldFrom;
                if (!goOn) break;
                continue;
            }
            if (RefusedNotUsable()) break;
            drive_.SetReferenceRPM(QString::number(stepRPM));
            bool sent = false;  // the step's speed went to the drive
            const bool firstStep = step == st_.RealTimeStartStep && cycle <= st_.RealTimeStartCycle;
            if (firstStep) {
                if (!StopAsked()) {
                    drive_.SetRampUpValue(Cycle().CycleInitialRamp);
                    if (!StopAsked()) {
                        drive_.ChangeRPM();
                        MotorCommanded();
                        sent = true;
                    }
                }
                if (!sent || !WaitForReference(std::max(Cycle().CycleInitialRamp, info.RampDownTime))) break;
                const qint64 now = common::TickCount();
                if (Run().resuming) {
                    st_.PauseDuration = now - st_.PauseStartTick;
                    st_.TestStartTick += st_.PauseDuration;
                    st_.PauseCheckTick = now;
                } else {
                    st_.TestStartTick = now;
                    st_.PauseCheckTick = now;
                    screens_.UpdatelblTextElapsedCycleTime(0);
                }
                st_.ElapsedTimeRunning = true;
                st_.RealTimeReached = true;
                st_.CycleStartTick = now;
                pausedMs = 0;
            } else {
                // The step before (or the held step's wait) ended without a stop, and nothing has
                // run since.
                const float r = At(ramps, step);
                if (r > 0 && r != lastUp) {
                    drive_.SetRampUpValue(r);
                    lastUp = r;
                } else if (r < 0 && r != lastDown) {
                    drive_.SetRampDownValue(-r);
                    lastDown = r;
                }
                if (!StopAsked()) {
                    drive_.SetHighPriorityRequest(true);
                    drive_.ChangeRPM();
                    MotorCommanded();
                    sent = true;
                }
            }
            drive_.SetHighPriorityRequest(false);
            // A step whose speed was never sent does not count as run; one the line swallowed goes out
            // again once the drive answers, and is reached before its dwell (or the loss is told).
            if (!sent) break;
            if (!firstStep && !drive_.SpeedAnswered() &&
                !WaitForReference(std::max({std::abs(At(ramps, step)), info.RampUpTime, info.RampDownTime})))
                break;
            StepSent(step);
            NoteCommand(firstStep ? Cycle().CycleInitialRamp : std::abs(At(ramps, step)));
            if (RealTimeStepDwelled(cycle, step, collect)) counted = step;
            screens_.ShowRPMGraphStep(step);
            if (StopAsked()) break;
            if (Run().resuming && step == info.NumberOfSteps) st_.RealTimeStartStep = 1;
            if (info.CycleStopStyle == records::StopByMinutes && EnableExtraPauseCycleTest && info.StopMinute > 0) {
                const qint64 s = (common::TickCount() - st_.PauseCheckTick) / 1000;
                if (s / 60.0 >= info.StopMinute) PauseDrive();
            }
        }
        if (!Run().resuming && !EnableCycleNumberSeconds && !StopAsked()) {
            st_.CycleDuration = common::TickCount() - st_.CycleStartTick - pausedMs;
            ReCalculateDelayTime();
        }
        // Complete only when its last step ran in this call (not by a count left from the cycle before).
        if (counted == info.NumberOfSteps) info.NumberCyclesComplete = static_cast<int16_t>(cycle);
        if (StopAsked()) break;
        if (info.CycleStopStyle == records::StopByCycles && EnableExtraPauseCycleTest && info.StopCycle > 0 &&
            cycle % info.StopCycle == 0)
            PauseDrive();
    }
    st_.RealTimeStartCycle = st_.CurrentCycle;
    st_.RealTimeStartStep = st_.CurrentStep;
    EndRealTimeRun();
}

// The run's start, fresh or resumed: refused or ended (false) before the pump or the drive moves when
// it cannot go on; else the pump on, the drive initialised and the strip chart set up.
bool TestRunSubsystem::RealTimeRunStarts(bool collect) {
    auto& info = Cycle().info;
    // A paused test that never reached its first step has no place to resume: it starts afresh.
    if (Run().resuming && !st_.RealTimeReached) run_.ResumeAfresh();
    if (!Run().resuming) {
        // A fresh test that could not be stored is refused before the pump or the drive moves.
        if (collect && !DimensionCycleData()) {
            RefuseStart();
            return false;
        }
        // Its place and counters are its own from the start, whatever ends the run.
        st_.RealTimeReached = false;
        st_.RealTimeStartCycle = 1;
        st_.RealTimeStartStep = 1;
        info.NumberStepsComplete = 0;
        info.NumberCyclesComplete = 0;
    }
    if (!drive_.DriveConnected()) return false;
    // The drive's scale is read again also when a paused test resumes (the pause may have been long):
    // a fresh test refused is undone; a resume refused, or a stop meanwhile, ends the run through the
    // stop sequence, which keeps what the test holds.
    if (!driveOperation_.ScaleCheckedBeforeMotion([this] { return StopAsked(); }) || StopAsked()) {
        if (!Run().resuming && !StopAsked()) RefuseStart();
        else EndRealTimeRun();
        return false;
    }
    TellDataAtStart(true);
    if (AnalogDriversReady) shell_.StopTimer(core::ShellTimer::CycleAnalog);
    // A stop during the pump's wait ends the run at once, through the stop sequence.
    const bool pumpWaited = PumpOnAndWait();
    if (!drive_.DriveConnected()) return false;
    if (!pumpWaited) {
        EndRealTimeRun();
        return false;
    }
    // The pump's wait ended without a stop; this writes nothing once one is asked.
    driveOperation_.InitializeDrive(info.RampUpTime, info.RampDownTime, [this] { return StopAsked(); });
    if (collect) {
        st_.CollectingCycleData = true;
        if (!Run().resuming) screens_.SetupStripChart();
    } else if (!Run().resuming) {
        screens_.SetupStripChart();
    }
    st_.StepTimes.assign(static_cast<size_t>(std::max<int>(0, NumToAvgForDwellBetweenRPMs)) + 1, 0.0f);
    return true;
}

// The step's dwell, with its reads; true when it ran out and the step was stored (a stop that cut it
// short leaves its values 0, and the counts name the step before).
bool TestRunSubsystem::RealTimeStepDwelled(int cycle, int step, bool collect) {
    const auto& steps = Cycle().steps;
    qint64 dwell = 0;
    if (EnableCycleNumberSeconds) {
        dwell = static_cast<qint64>(At(steps.DwellTime, step)) * 1000;
    } else {
        LapTimeBetweenRPMs = SavedRegistryInfo.LapTimeBetweenRPMs;
        dwell = static_cast<qint64>(vb::RoundHalfEven(static_cast<double>(LapTimeBetweenRPMs) * 1000.0));
    }
    const qint64 readEvery = EnableCycleNumberSeconds
                                 ? std::max<qint64>(1, static_cast<qint64>(MilliSecBtwnReadSigForEnableCycleNumSec))
                                 : 0;
    const bool dwelled = WaitUnlessStopped(dwell + 1, {}, readEvery, readEvery, [this] {
        live_.ReadEverySignal();
        JudgeCycleScreen();
    });
    if (!EnableCycleNumberSeconds && !StopAsked()) {
        live_.ReadEverySignal();
        JudgeCycleScreen();
    }
    if (!dwelled || StopAsked()) return false;
    if (collect) UpdateCycleData(cycle, step);
    Cycle().info.NumberStepsComplete = static_cast<int16_t>(step);
    return true;
}

// However the run ended, the stop sequence ends the test.
void TestRunSubsystem::EndRealTimeRun() { RequestStop(ports::StopReason::RealTimeEnded); }

void TestRunSubsystem::ReCalculateDelayTime() {
    auto& t = st_.StepTimes;
    const int n = static_cast<int>(t.size()) - 1;
    if (n < 1) return;
    const int c = st_.CurrentCycle;
    const float T = static_cast<float>(st_.CycleDuration) / 1000.0f;
    float sum = 0;
    float average = 0;
    if (c <= n) {
        if (c < 1) return;
        t[static_cast<size_t>(c)] = T;
        for (int i = 1; i <= c; ++i) sum += t[static_cast<size_t>(i)];
        if (c == n) {
            sum += t[static_cast<size_t>(n)];
            average = sum / static_cast<float>(n + 1);
        } else {
            average = sum / static_cast<float>(c);
        }
    } else {
        for (int i = 1; i < n; ++i) t[static_cast<size_t>(i)] = t[static_cast<size_t>(i + 1)];
        t[static_cast<size_t>(n)] = T;
        for (int i = 1; i <= n; ++i) sum += t[static_cast<size_t>(i)];
        sum += t[static_cast<size_t>(n)];
        average = sum / static_cast<float>(n + 1);
    }
    if (average <= 0) return;
    LapTimeBetweenRPMs = static_cast<float>(Cycle().info.NumberOfSteps) / average * LapTimeBetweenRPMs;
    SavedRegistryInfo.LapTimeBetweenRPMs = LapTimeBetweenRPMs;
}

}  // namespace testruns
