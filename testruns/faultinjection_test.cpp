// Fault injection: every mode of the test runs on the fake clock, with the shell's timers firing as
// the event loop turns, a drive that ramps and confirms its stop (or stops answering, or refuses for a
// while), and at a seeded moment one or two of: Stop, Esc, Pause, Pause then Stop, a board time-out,
// the drive silent, the drive refusing, the window closed. After each run the invariants of the one
// way out are checked; a failing run prints its seed.
#include "testruns/runs_testing.h"

#include "platform/dialogs/scripteddialogs.h"
#include "testruns/frmpausetest.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;

namespace {

enum class Mode { Manual, Automatic, RealTime, RealTimeExtraPause, ValveTrain, ValveTrainNoDrive };
enum class Fault { Stop, Esc, Pause, PauseThenStop, BoardTimeOut, DriveSilent, DriveRefuses, WindowClosed };

const char* Name(Mode m) {
    static const char* names[] = {"manual", "automatic", "real time", "real time with extra pause", "valve train",
                                  "valve train without drive"};
    return names[static_cast<int>(m)];
}
const char* Name(Fault f) {
    static const char* names[] = {"Stop", "Esc", "Pause", "Pause then Stop", "board time-out", "drive silent",
                                  "drive refuses", "window closed"};
    return names[static_cast<int>(f)];
}

constexpr qint64 kStep = 10;           // ms of fake time per event-loop turn
constexpr qint64 kRetryMs = 1000;      // MillisecondsBeforeRetryStopDrive
constexpr qint64 kSilentMs = 9000;     // a silent drive answers again after this
constexpr qint64 kRefusingMs = 1500;   // a refusing drive takes commands again after this
constexpr int kMaxPollsPerTurn = 50;   // drive reads between two event-loop turns

// The shell's timers on the fake clock: a timer due fires at the next turn, never inside its own tick.
class TimedShell : public FakeShell {
public:
    explicit TimedShell(common::FakeClock& c) : clock(c) {}
    void StartTimer(core::ShellTimer t) override {
        FakeShell::StartTimer(t);
        due[static_cast<size_t>(t)] = clock.NowMs() + std::max(1, interval[static_cast<size_t>(t)]);
    }
    void Fire(qint64 now) {
        for (size_t i = 0; i < active.size(); ++i) {
            if (!active[i] || firing[i] || now < due[i] || !handlers[i]) continue;
            due[i] = now + std::max(1, interval[i]);
            firing[i] = true;
            handlers[i]();
            firing[i] = false;
        }
    }
    void StopAll() { active.fill(false); }

    common::FakeClock& clock;
    std::array<qint64, 6> due{};
    std::array<bool, 6> firing{};
};

// A drive on the fake clock: it reaches its reference 200 ms after a command and confirms a stop
// 300 ms after the command, unless it is silent or refusing.
class SimDrive : public FakeDrive {
public:
    explicit SimDrive(common::FakeClock& c) : clock(c) {}
    qint64 Now() const { return clock.NowMs(); }
    bool Silent() const { return Now() < silentUntil; }
    bool Refusing() const { return Now() < refusingUntil; }
    bool Answering() const { return !Silent() && !Refusing(); }
    // A stop asked as the runs see it: the flags of the shell, the window or the drive.
    bool StopSeen() const { return StopRequested || FormUnloading || (!ValveTrainOnlyNoDrive && stopRequest); }

    bool DriveReady() override {
        ++polls;
        return true;
    }
    void ChangeRPM() override {
        if (stopSeenLatched && rpm.toInt() > 0) violations << QStringLiteral("speed %1 commanded after the stop").arg(rpm);
        if (stopRequest || !Answering()) return;
        commanded << rpm;
        referenceAt = Now() + 200;
        stoppedAt = -1;
    }
    bool AtReference() override {
        ++polls;
        return !stopRequest && Answering() && referenceAt >= 0 && Now() >= referenceAt;
    }
    void Stop() override {
        stopTimes << Now();
        answered << Answering();
        if (Answering()) {
            stoppedAt = Now() + 300;
            unansweredAt = -1;
        } else {
            unansweredAt = Now() + 300;
        }
    }
    bool Stopped() const override {
        ++polls;
        return stoppedAt >= 0 && Now() >= stoppedAt;
    }
    bool NotResponding() const override {
        ++polls;
        return notResponding || (unansweredAt >= 0 && Now() >= unansweredAt);
    }
    void SetNotResponding(bool on) override {
        notResponding = on;
        if (!on) unansweredAt = -1;
    }
    void SetRampUpValue(float s) override { Write(QStringLiteral("ramp up %1").arg(s)); }
    void SetRampDownValue(float s) override { Write(QStringLiteral("ramp down %1").arg(s)); }
    QString WriteParameter() override {
        Write(parameter + QLatin1Char('=') + writeValue);
        return QString();
    }
    void Write(const QString& what) {
        if (stopSeenLatched) violations << what + QStringLiteral(" written after the stop");
    }

    common::FakeClock& clock;
    qint64 referenceAt = -1;
    qint64 stoppedAt = -1;
    qint64 unansweredAt = -1;
    qint64 silentUntil = -1;
    qint64 refusingUntil = -1;
    qint64 recoveredAt = -1;  // when the last silent or refusing spell ends
    bool stopSeenLatched = false;
    mutable int polls = 0;  // the reads, counted also by the const ones
    QList<qint64> stopTimes;
    QList<bool> answered;
    QStringList violations;
};

// Records, with each message, whether the bar was unlocked when it came.
class WatchedDialogs : public dialogs::ScopedScriptedDialogs {
public:
    std::function<void(const QString&)> onMessage;

protected:
    void OnRecord(const dialogs::Record& r) override {
        if (onMessage && r.kind == QLatin1String("msgbox")) onMessage(r.text);
    }
};

struct Injection {
    Fault fault;
    qint64 at;
    bool done = false;
};

class FaultRun {
public:
    FaultRun(Mode mode, uint32_t seed) : mode_(mode), rng_(seed), shell_(clock_), drive_(clock_), scoped_(clock_) {
        ResetRunFlags();
        MillisecondsBeforeRetryStopDrive = static_cast<int16_t>(kRetryMs);
        OilPumpTimeOnDelay = 0.4f;
        OilPumpTimeOffDelay = 0.2f;
        DriveFeedbackOn = true;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.3f;
        LapTimeBetweenRPMs = 0.3f;
        EnableExtraPauseCycleTest = mode == Mode::RealTimeExtraPause;
        ValveTrainOnlyNoDrive = mode == Mode::ValveTrainNoDrive;
        driveOperation_.oilPump = [this](bool on, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
            (on ? pumpOn_ : pumpOff_)++;
        };
        screens_.stripChart = true;
        checks_.saveTest = [this](bool) {
            ++saveQuestions_;
            return false;
        };
        hooks_.ReadAllSignals = [this] { clock_.Advance(5); };  // a board read takes time, runs no events
        runs_ = std::make_unique<TestRunSubsystem>(shell_, drive_, RunPorts{&driveOperation_, &screens_, &checks_}, hooks_);
        // As the window wires its stop timer.
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopDrive(); });
        Configure();
        dialogs_.onMessage = [this](const QString& text) {
            if (text.contains(QLatin1String("does not confirm"))) {
                ++unconfirmedMessages_;
                if (shell_.testLock) failures_ << QStringLiteral("the bar stays locked with the unconfirmed stop");
                if (TestStopped) failures_ << QStringLiteral("Start accepted before the drive confirmed");
            }
        };
        clock_.SetStep(kStep);
        clock_.onIdle = [this](qint64 now) { Turn(now); };
        // One or two faults at random moments of the test.
        const int count = std::uniform_int_distribution<int>(1, 2)(rng_);
        for (int i = 0; i < count; ++i) {
            const auto f = static_cast<Fault>(std::uniform_int_distribution<int>(0, 7)(rng_));
            injections_.push_back({f, clock_.NowMs() + std::uniform_int_distribution<qint64>(0, 4000)(rng_)});
        }
        start_ = clock_.NowMs();
    }

    // The test from Start to rest; the failures found (empty when sound).
    QStringList Run() {
        Start();
        const qint64 limit = start_ + 60000;
        while (clock_.NowMs() < limit && !AtRest()) clock_.Idle();
        Check();
        return failures_;
    }

    std::string Describe() {
        std::ostringstream s;
        s << Name(mode_) << " with";
        for (const Injection& i : injections_) s << " " << Name(i.fault) << " at " << (i.at - start_) << " ms";
        s << " [ended at " << (clock_.NowMs() - start_) << " ms, speeds " << drive_.commanded.join(',').toStdString()
          << ", " << drive_.stopTimes.size() << " stop commands, " << saveQuestions_ << " save questions]";
        return s.str();
    }

private:
    void Configure() {
        auto& c = runs_->Cycle();
        c.info.NumberOfSteps = 3;
        c.info.NumberOfCycles = mode_ == Mode::Automatic ? 1 : 3;
        c.info.CycleType = mode_ == Mode::Manual      ? records::ManualStep
                           : mode_ == Mode::Automatic ? records::AutomaticStep
                                                      : records::RealTime;
        c.info.DelayBeforeRead = 0.3f;
        c.info.CycleStopStyle = records::StopByCycles;
        c.info.StopCycle = 0;  // only the injected pause
        c.CycleInitialRamp = 2;
        c.steps.Resize(3);
        const int16_t rpm[] = {0, 1000, 2000, 3000};
        const float ramp[] = {0, 2, -2, 3};
        for (int i = 1; i <= 3; ++i) {
            c.steps.RPM[static_cast<size_t>(i)] = rpm[i];
            c.steps.CollectData[static_cast<size_t>(i)] = true;
            c.steps.Ramp[static_cast<size_t>(i)] = ramp[i];
            c.steps.RampNoFeedback[static_cast<size_t>(i)] = ramp[i];
        }
        auto& v = runs_->ValveTrain();
        v.info.NumberOfSteps = 3;
        v.stepRPM = {0, 1000, 2000, 3000};
        v.info.NumberOfSamplesToCollect = 0;
        const bool valveTrain = mode_ == Mode::ValveTrain || mode_ == Mode::ValveTrainNoDrive;
        shell_.page = valveTrain ? QStringLiteral("Valve Train") : QStringLiteral("Cycle");
        drive_.connected = mode_ != Mode::ValveTrainNoDrive;
    }

    void Start() {
        // As "Start" on the bar does.
        TestStopped = false;
        TestRunning = true;
        StopRequested = false;
        ResumingTest = false;
        StopCommandSent = false;
        ClearToolBoxOnStop = true;
        shell_.testLock = true;
        switch (mode_) {
            case Mode::Manual: runs_->CycleManualTest(); break;
            case Mode::Automatic: runs_->CycleAutoTest(); break;
            case Mode::RealTime:
            case Mode::RealTimeExtraPause: runs_->CycleRealTimeTest(); break;
            case Mode::ValveTrain:
            case Mode::ValveTrainNoDrive: runs_->ValveTrainTest(); break;
        }
    }

    // One turn of the event loop: the drive's reads since the last turn are counted, the shell's
    // timers due fire, and the faults and the operator act.
    void Turn(qint64 now) {
        maxPolls_ = std::max(maxPolls_, drive_.polls);
        drive_.polls = 0;
        // The bar stays locked until the test has ended (or the operator was told of the unconfirmed stop).
        if (!shell_.testLock && !TestStopped && unconfirmedMessages_ == 0 && !closed_ && !unlockedEarly_) {
            unlockedEarly_ = true;
            failures_ << QStringLiteral("the bar unlocked before the test ended");
        }
        if (drive_.StopSeen()) drive_.stopSeenLatched = true;
        if (closed_) return;
        for (Injection& i : injections_) {
            if (i.done || now < i.at) continue;
            i.done = true;
            Inject(i.fault);
            if (closed_) return;
        }
        if (stopAfterPauseAt_ >= 0 && now >= stopAfterPauseAt_) {
            stopAfterPauseAt_ = -1;
            OperatorStop();
        }
        Operator(now);
        shell_.Fire(now);
        if (drive_.StopSeen()) drive_.stopSeenLatched = true;
    }

    void Inject(Fault f) {
        const qint64 now = clock_.NowMs();
        switch (f) {
            case Fault::Stop:
            case Fault::Esc: OperatorStop(); break;
            case Fault::Pause: runs_->PauseDrive(); break;
            case Fault::PauseThenStop:
                runs_->PauseDrive();
                stopAfterPauseAt_ = now + std::uniform_int_distribution<qint64>(0, 2000)(rng_);
                break;
            case Fault::BoardTimeOut:
                // As the board's acquisition does on a time-out.
                drive_.stopRequest = true;
                shell_.StartStopSequence();
                break;
            case Fault::DriveSilent:
                drive_.silentUntil = now + kSilentMs;
                drive_.recoveredAt = std::max(drive_.recoveredAt, drive_.silentUntil);
                break;
            case Fault::DriveRefuses:
                drive_.refusingUntil = now + kRefusingMs;
                drive_.recoveredAt = std::max(drive_.recoveredAt, drive_.refusingUntil);
                break;
            case Fault::WindowClosed:
                // As the window's unload does: the waits end, the motor gets its stop, the timers go.
                closed_ = true;
                closedAt_ = now;
                FormUnloading = true;
                drive_.stopSeenLatched = true;
                if (TestRunning || DriveCommanded || !TestStopped) drive_.Stop();
                shell_.StopAll();
                break;
        }
    }

    // Stop on the bar or Esc, as the window handles them.
    void OperatorStop() {
        if (TestRunning) shell_.ArmStop();
        else if (TestPaused) runs_->StopPausedTest();
    }

    // The operator takes the manual and valve-train steps one by one, and stops a test that is
    // still going 8 s after the start (or paused).
    void Operator(qint64 now) {
        const bool atStep = TestRunning && !runs_->RunInProgress() && !shell_.TimerActive(core::ShellTimer::ChangeRPM);
        if (atStep && now - lastNext_ >= 700 && (mode_ == Mode::Manual || mode_ == Mode::ValveTrain ||
                                                mode_ == Mode::ValveTrainNoDrive)) {
            lastNext_ = now;
            auto& st = runs_->State();
            if (mode_ == Mode::Manual && st.CycleStepIndex < 3) ++st.CycleStepIndex;
            if (mode_ != Mode::Manual && st.ValveTrainStepIndex < 3) ++st.ValveTrainStepIndex;
            shell_.StartTimer(core::ShellTimer::ChangeRPM);
        }
        if (now - start_ >= 8000 && now - lastOperatorStop_ >= 3000 && (TestRunning || TestPaused)) {
            lastOperatorStop_ = now;
            OperatorStop();
        }
    }

    bool AtRest() {
        if (closed_) return clock_.NowMs() - closedAt_ > 3000;
        return TestStopped && !TestRunning && !TestPaused && !runs_->RunInProgress() &&
               !shell_.TimerActive(core::ShellTimer::StopDrive) && clock_.NowMs() - start_ > 5000 &&
               std::all_of(injections_.begin(), injections_.end(), [](const Injection& i) { return i.done; });
    }

    void Check() {
        auto fail = [this](const QString& what) { failures_ << what; };
        for (const QString& v : drive_.violations) fail(v);
        if (maxPolls_ > kMaxPollsPerTurn) fail(QStringLiteral("%1 drive reads without an event turn").arg(maxPolls_));
        if (runs_->RunInProgress()) fail(QStringLiteral("the run never returned"));
        if (saveQuestions_ > 1) fail(QStringLiteral("%1 save questions").arg(saveQuestions_));
        if (pumpOff_ > 1) fail(QStringLiteral("the pump switched off %1 times").arg(pumpOff_));
        if (unconfirmedMessages_ > 1) fail(QStringLiteral("%1 unconfirmed-stop messages").arg(unconfirmedMessages_));
        // While unconfirmed the command goes out again every retry period, never faster.
        const QList<qint64>& stops = drive_.stopTimes;
        for (int i = 1; i < stops.size() && !closed_; ++i) {
            if (drive_.answered[i - 1]) continue;
            const qint64 gap = stops[i] - stops[i - 1];
            if (gap < kRetryMs) fail(QStringLiteral("stop commands %1 ms apart").arg(gap));
            if (gap > kRetryMs + 200) fail(QStringLiteral("no stop command for %1 ms").arg(gap));
        }
        if (closed_) return;
        if (!TestStopped) fail(QStringLiteral("the test never ended"));
        if (shell_.testLock) fail(QStringLiteral("the bar stays locked"));
        if (shell_.editLock) fail(QStringLiteral("the edit lock stays set"));
        if (TestPaused || runs_->State().StepPaused) fail(QStringLiteral("the pause state stays set"));
        for (auto t : {core::ShellTimer::ChangeRPM, core::ShellTimer::StopDrive, core::ShellTimer::PausedTest})
            if (shell_.TimerActive(t)) fail(QStringLiteral("timer %1 still runs").arg(static_cast<int>(t)));
        if (drive_.highPriority) fail(QStringLiteral("HighPriorityRequest left set"));
        // One save question when there is something to store: a real-time test with its strip chart
        // however it ended, an automatic test that reached its last step, a valve-train test past step 1.
        int expected = 0;
        switch (mode_) {
            case Mode::Manual: break;
            case Mode::Automatic: expected = runs_->Cycle().info.NumberStepsComplete >= 3 ? 1 : 0; break;
            case Mode::RealTime:
            case Mode::RealTimeExtraPause: expected = 1; break;
            case Mode::ValveTrain:
            case Mode::ValveTrainNoDrive: expected = runs_->ValveTrain().info.NumberStepsComplete > 1 ? 1 : 0; break;
        }
        if (saveQuestions_ != expected)
            fail(QStringLiteral("%1 save questions where %2 were due").arg(saveQuestions_).arg(expected));
        if (mode_ == Mode::ValveTrainNoDrive) return;
        if (drive_.stopRequest) fail(QStringLiteral("the drive's stop request left set"));
        if (stops.isEmpty()) fail(QStringLiteral("no stop command"));
        if (pumpOff_ != 1) fail(QStringLiteral("the pump switched off %1 times").arg(pumpOff_));
    }

    Mode mode_;
    std::mt19937 rng_;
    common::FakeClock clock_{1000, kStep};
    TimedShell shell_;
    SimDrive drive_;
    common::ScopedClock scoped_;
    WatchedDialogs dialogs_;
    FakeDriveOperation driveOperation_;
    FakeScreens screens_;
    FakeChecks checks_;
    RunHooks hooks_;
    std::unique_ptr<TestRunSubsystem> runs_;
    std::vector<Injection> injections_;
    qint64 start_ = 0;
    qint64 stopAfterPauseAt_ = -1;
    qint64 lastNext_ = 0;
    qint64 lastOperatorStop_ = 0;
    bool closed_ = false;
    bool unlockedEarly_ = false;
    qint64 closedAt_ = 0;
    int saveQuestions_ = 0;
    int pumpOn_ = 0;
    int pumpOff_ = 0;
    int unconfirmedMessages_ = 0;
    int maxPolls_ = 0;
    QStringList failures_;
};

}  // namespace

// Replay one seed with MORVANEL_FAULT_SEED=<seed> (all modes).
TEST(FaultInjection, EveryModeEndsThroughOneStopWhateverHappensWhen) {
    const QByteArray only = qgetenv("MORVANEL_FAULT_SEED");
    const uint32_t first = only.isEmpty() ? 1 : only.toUInt();
    const uint32_t last = only.isEmpty() ? 150 : first;
    int failed = 0;
    for (Mode mode : {Mode::Manual, Mode::Automatic, Mode::RealTime, Mode::RealTimeExtraPause, Mode::ValveTrain,
                      Mode::ValveTrainNoDrive}) {
        for (uint32_t seed = first; seed <= last && failed < 5; ++seed) {
            FaultRun run(mode, seed * 7919u + static_cast<uint32_t>(mode));
            const QStringList failures = run.Run();
            if (failures.isEmpty()) continue;
            ++failed;
            ADD_FAILURE() << "seed " << seed << ": " << run.Describe() << ": " << failures.join("; ").toStdString();
        }
    }
}
