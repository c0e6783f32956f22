// Fault injection: every mode of the test runs on the fake clock against a drive whose every call
// takes line time and lets events run inside it, as the real exchange does (attempts of 50 ms,
// replies after a delay; a silent drive, a slow one, a busy one, one that refuses, one that never
// reaches its speed, one that keeps turning after its stop). The shell's timers fire as the event
// loop turns, inside drive calls as well as inside the runs' waits; the operator's input is held
// while an exchange holds the line, as the window holds it. At seeded moments one or two of: Stop,
// Esc, Pause, Pause then Stop, Pause then Continue, the tool box's Stop, Next and Prev, an alarm's
// STOP action, the double-click, a page switch, a second Start, a board time-out, the drive's faults,
// the line cut as a step goes out, the window closed; in a quarter of the runs a signal that ends the
// program (SIGINT as the close box, SIGTERM, SIGHUP and SIGQUIT as the session's end); in half the
// manual and valve-train runs the line cut around a step change by Next (from the click, from its
// telegram, or just after its reply); in a third of the runs with a drive its keypad starts the motor
// during the test's stop, before it rests (a third of them within a reading's jitter of its speed), and in a quarter its speed scale is changed at the keypad
// to one that cannot be used (no speed goes out from then). After each run the invariants of the one way out (never an end
// with the motor turning untold among them) are checked: no speed after the stop, a speed the line
// swallowed taken again once the drive answers (the drive holds the speed last commanded when the
// stop begins), no stop for a step's speed on a run whose drive fell silent only briefly, a motor
// started at the keypad stopped and told within 1 s of its rise while the line answers; the stored
// file is read back, and a failing run prints its seed. A cycle test stopped by an alarm offers the steps
// it stored, or its alarm box says they are lost (a quarter of the cycle runs set no step to collect).
#include "testruns/runs_testing.h"
#include "testruns/faultruns_testing.h"

#include "core/driveinitialize.h"
#include "core/leftuntold.h"
#include "platform/dialogs/scripteddialogs.h"
#include "records/cyclefile.h"
#include "records/valvetrainfile.h"
#include "platform/display/numled.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/valvetraintoolbox.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sstream>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;

namespace {

enum class Mode { Manual, Automatic, RealTime, RealTimeExtraPause, ValveTrain, ValveTrainNoDrive };
enum class Fault {
    Stop, Esc, Pause, PauseThenStop, PauseThenContinue, ToolboxStop, ToolboxNext, ToolboxPrev, AlarmStop,
    DoubleClick, PageSwitch, SecondStart, BoardTimeOut, DriveSilent, DriveSlow, DriveBusy, DriveRefuses,
    NeverReaches, KeepsTurning, WindowClosed, ToolboxCollect, ToolboxTyped, CutAtStep, Count
};

const char* Name(Mode m) {
    static const char* names[] = {"manual", "automatic", "real time", "real time with extra pause", "valve train",
                                  "valve train without drive"};
    return names[static_cast<int>(m)];
}
const char* Name(Fault f) {
    static const char* names[] = {"Stop", "Esc", "Pause", "Pause then Stop", "Pause then Continue",
                                  "tool box Stop", "tool box Next", "tool box Prev", "alarm STOP", "double-click",
                                  "page switch", "second Start", "board time-out", "drive silent", "drive slow",
                                  "drive busy", "drive refuses", "speed never reached", "motor keeps turning",
                                  "window closed", "tool box Collect Data", "tool box typed RPM", "line cut at a step"};
    return names[static_cast<int>(f)];
}
// The operator's own input: held while an exchange holds the line.
bool IsInput(Fault f) {
    switch (f) {
        case Fault::Stop: case Fault::Esc: case Fault::Pause: case Fault::PauseThenStop: case Fault::PauseThenContinue:
        case Fault::ToolboxStop: case Fault::ToolboxNext: case Fault::ToolboxPrev: case Fault::DoubleClick:
        case Fault::PageSwitch: case Fault::SecondStart: case Fault::WindowClosed: case Fault::ToolboxCollect:
        case Fault::ToolboxTyped: return true;
        default: return false;
    }
}

constexpr qint64 kStep = 10;            // ms of fake time per event-loop turn
constexpr qint64 kAttemptMs = 50;       // one attempt of an exchange
constexpr int kAttempts = 4;            // attempts before an exchange gives up
constexpr qint64 kRetryMs = 1000;       // MillisecondsBeforeRetryStopDrive
constexpr qint64 kSilentMs = 9000;      // a silent drive answers again after this
constexpr qint64 kSlowMs = 6000;        // a slow drive answers late for this long
constexpr qint64 kBusyMs = 1500;        // the drive not ready for this long
constexpr qint64 kRefusingMs = 1500;    // a refusing drive takes commands again after this
constexpr qint64 kTurningMs = 45000;    // a motor that keeps turning after its stop rests after this
constexpr qint64 kTurningLimitMs = 40000;
constexpr int kMaxPollsPerTurn = 50;    // drive reads between two event-loop turns
constexpr int kBoardBase = 1000;        // the board's count at zero lift and a resting motor
// A speed the line swallowed is taken again this soon after the drive answers again: the wait's poll
// and two exchanges.
constexpr qint64 kTakenAgainMs = 1000;

// The typed RPM texts, and the speed Enter is to command for each (0: none).
struct Typed {
    const char* text;
    int rpm;
};
constexpr Typed kTyped[] = {{"", 0}, {"abc", 0}, {"0", 0}, {"0.3", 0}, {"1500", 1500}, {"12000", 10000}, {"-5", 1}};

// A valve-train collection as the board took it.
struct Collection {
    int step;            // the step in hand
    int motorRPM;        // the motor's speed then
    bool again = false;  // by Collect Data (no step counted)
    bool cut = false;    // a stop came while its range check asked
};

// A drive behind a serial line on the fake clock. Every call that talks to the drive is an exchange:
// the line is held, and the reply comes after a delay (later when slow, never when silent) while the
// event loop turns; a call made while the line is held gets no answer and sends nothing. The motor
// reaches a commanded speed 200 ms after the command and rests 300 ms after a confirmed stop.
class LineDrive : public FakeDrive {
public:
    LineDrive(common::FakeClock& c, std::mt19937& r) : clock(c), rng(r) {}
    qint64 Now() const { return clock.NowMs(); }
    bool Silent() const { return Now() < silentUntil; }
    bool Refusing() const { return Now() < refusingUntil; }
    // A stop asked as the runs see it: the flags of the shell, the window or the drive.
    bool StopSeen() const { return StopRequested() || FormUnloading || (!ValveTrainOnlyNoDrive && StopHoldsLine()); }
    void Latch() {
        if (StopSeen() && !stopSeenLatched) StopBegins();
    }
    // The stop begins: the drive holds the speed last commanded, unless the line swallowed it and
    // was not back long enough to take it again. What it holds from then on is the stop's.
    void StopBegins() {
        if (!stopSeenLatched && swallowed && backAt >= 0 && Now() - backAt > kTakenAgainMs && notReadyUntil < backAt)
            violations << QStringLiteral("the drive held %1 RPM %2 ms after the line came back, %3 RPM commanded")
                              .arg(target)
                              .arg(Now() - backAt)
                              .arg(rpm);
        stopSeenLatched = true;
        swallowed = false;
        backAt = -1;
    }
    // The motor: at the speed last taken once it has reached it, at rest once stopped.
    int MotorRPM() const {
        if (stoppedAt >= 0 && Now() >= stoppedAt) return 0;
        return referenceAt >= 0 && Now() >= referenceAt ? target : from;
    }

    // The status's "at reference": the motor turns at the speed last taken, and no stop holds it.
    bool StatusAtReference() const { return stoppedAt < 0 && referenceAt >= 0 && Now() >= referenceAt && target > 0; }

    // One exchange; false when no answer came (or the line was held by another).
    bool Exchange() {
        if (busy) {
            ++nested;
            return false;
        }
        busy = true;
        ++exchanges;
        const qint64 limit = kAttempts * kAttemptMs;
        const qint64 replyAt = Silent() ? limit + 1
                                        : std::uniform_int_distribution<qint64>(5, Now() < slowUntil ? 180 : 30)(rng);
        for (qint64 waited = 0; waited < std::min(replyAt, limit);) {
            const qint64 part = std::min(kAttemptMs, std::min(replyAt, limit) - waited);
            common::Wait(part);
            waited += part;
        }
        busy = false;
        const bool answered = replyAt <= limit;
        (answered ? answerTick : silenceTick) = Now();
        if (answered && swallowed && backAt < 0) backAt = Now();
        return answered;
    }
    // A write: checked against the stop at the moment it is asked for, then sent when the line is free.
    bool Write(const QString& what) {
        Latch();
        if (stopSeenLatched) violations << what + QStringLiteral(" written after the stop");
        if (busy) {
            ++nested;
            if (!StopHoldsLine()) violations << what + QStringLiteral(" dropped: the line was held");
            return false;
        }
        writes << what;
        return Exchange();
    }

    bool DriveReady() override {
        ++polls;
        return !busy && Now() >= notReadyUntil;
    }
    void ChangeRPM() override {
        Latch();
        if (stopSeenLatched && rpm.toInt() > 0) violations << QStringLiteral("speed %1 commanded after the stop").arg(rpm);
        if (busy && !StopHoldsLine()) violations << QStringLiteral("speed %1 dropped: the line was held").arg(rpm);
        if (StopHoldsLine() || busy) return;  // refused by the control, or no line
        speedAnswered = false;
        // A scale that cannot be used: the runs' link sends no speed (the stop and the reads go on).
        if (!usable) return;
        if (onCommand) onCommand();
        // The line cut as this step goes out: the drive neither takes it nor answers for a while.
        if (std::exchange(cutAtNextSpeed, false))
            silentUntil = Now() + std::uniform_int_distribution<qint64>(500, kSilentMs)(rng);
        const bool answered = Exchange();
        // Or cut just after its reply: taken, then nothing answered for a while.
        if (cutAfterReplyFor > 0) silentUntil = std::max(silentUntil, Now() + std::exchange(cutAfterReplyFor, 0));
        sent << rpm;
        speedAnswered = answered;
        swallowed = !answered;
        backAt = -1;
        lastTaken = answered && !Refusing();
        if (!lastTaken) return;
        commanded << rpm;
        from = MotorRPM();
        target = rpm.toInt();
        stoppedAt = -1;
        referenceAt = Now() < neverReachesUntil ? -1 : Now() + 200;
    }
    bool SpeedAnswered() const override { return speedAnswered; }
    int64_t LastAnswerTick() const override { return answerTick; }
    int64_t LastSilenceTick() const override { return silenceTick; }
    bool AtReference() override {
        ++polls;
        const bool answered = Exchange();
        return answered && !StopHoldsLine() && referenceAt >= 0 && Now() >= referenceAt;
    }
    int32_t Speed() override { return Exchange() && referenceAt >= 0 ? rpm.toInt() : 0; }
    void Stop(common::StopKey) override {
        stopTimes << Now();
        if (busy) {
            violations << QStringLiteral("a stop command given while the line was held");
            answered << false;
            return;
        }
        const bool ok = Exchange() && !Refusing();
        answered << ok;
        if (ok) {
            stopTakenTick = Now();
            // A stop sent again while the motor comes down does not begin its ramp again.
            const qint64 rest = std::max(Now() + restMs, turningUntil);
            stoppedAt = stoppedAt >= 0 && Now() < stoppedAt ? std::min(stoppedAt, rest) : rest;
            unansweredAt = -1;
        } else {
            unansweredAt = Now();
        }
    }
    bool Stopped() const override {
        ++polls;
        return stoppedAt >= 0 && Now() >= stoppedAt;
    }
    // The drive's keypad starts the motor towards rpm: no telegram, and no stop it answered before
    // holds it any more.
    void KeypadStart(int rpm) {
        from = MotorRPM();
        target = rpm;
        stoppedAt = -1;
        referenceAt = Now() + 200;
    }
    // The stop watch's poll of the output frequency while a stop it answered has not rested the motor.
    void WatchPoll() {
        if (busy || stoppedAt < 0 || Now() >= stoppedAt || Now() - watchedAt < 150) return;
        watchedAt = Now();
        Exchange();
    }
    bool NotResponding() const override {
        ++polls;
        return notResponding || (unansweredAt >= 0 && Now() >= unansweredAt);
    }
    void SetNotResponding(bool on) override {
        notResponding = on;
        if (!on) unansweredAt = -1;
    }
    void SetRampUpValue(float s) override {
        if (Write(QStringLiteral("ramp up %1").arg(s))) Exchange();  // the read-back
    }
    void SetRampDownValue(float s) override {
        if (Write(QStringLiteral("ramp down %1").arg(s))) Exchange();
    }
    QString WriteParameter() override {
        Write(parameter + QLatin1Char('=') + writeValue);
        return QString();
    }
    QString ReadParameter() override { return Exchange() ? QStringLiteral("0") : QString(); }

    common::FakeClock& clock;
    std::mt19937& rng;
    bool busy = false;
    int exchanges = 0;  // begun so far
    int nested = 0;
    qint64 referenceAt = -1;
    qint64 stoppedAt = -1;
    qint64 unansweredAt = -1;
    qint64 silentUntil = -1;
    qint64 slowUntil = -1;
    qint64 notReadyFrom = -1;
    qint64 notReadyUntil = -1;
    qint64 refusingUntil = -1;
    qint64 neverReachesUntil = -1;
    qint64 turningUntil = -1;
    qint64 restMs = 300;     // an answered stop rests the motor this much later
    bool usable = true;      // the drive's speed scale can be used for commanding
    qint64 watchedAt = -1;   // the stop watch's last poll
    bool stopSeenLatched = false;
    bool cutAtNextSpeed = false;  // the line is cut as the next speed goes out
    qint64 cutAfterReplyFor = 0;  // the line is cut this long just after the next speed's reply
    bool speedAnswered = false;   // the drive answered the last speed command
    bool swallowed = false;       // the last speed command went unanswered and was not sent again
    qint64 backAt = -1;           // the drive's first answer since then
    int from = 0;             // the motor's speed before the last command taken
    int target = 0;           // the speed of the last command taken
    bool lastTaken = true;    // the last speed command was answered and taken
    QStringList sent;         // the speed commands that went out, taken or not
    mutable int polls = 0;  // the reads, counted also by the const ones
    QList<qint64> stopTimes;
    QList<bool> answered;
    QStringList writes;
    QStringList violations;
    std::function<void()> onCommand;
};


// The drive operation: the oil pump waits with events; InitializeDrive is the program's own.
class LineDriveOperation : public FakeDriveOperation {
public:
    explicit LineDriveOperation(LineDrive& d) : link(d) {}
    void InitializeDrive(float up, float down, const std::function<bool()>& stopAsked) override {
        drive::InitializeDrive(link, up, down, stopAsked);
    }
    // Where the motor is read: as the drive last answered (the speed it turns at then).
    drive::MotorReading Motor() const override {
        if (!readMotor || link.answerTick < 0) return FakeDriveOperation::Motor();
        const int rpm = link.MotorRPM();
        return drive::MotorReading{link.answerTick, static_cast<double>(rpm), rpm > 0, false, link.StatusAtReference()};
    }
    LineDrive& link;
    bool readMotor = false;
};

// A fault at a moment of the test, or inside its n-th exchange with the drive.
struct Injection {
    Fault fault;
    qint64 at;
    int exchange = -1;
    bool done = false;
};

class FaultRun {
public:
    FaultRun(Mode mode, uint32_t seed)
        : mode_(mode), rng_(seed), shell_(clock_), drive_(clock_, rng_), scoped_(clock_), driveOperation_(drive_) {
        ResetRunFlags();
        MillisecondsBeforeRetryStopDrive = static_cast<int16_t>(kRetryMs);
        OilPumpTimeOnDelay = 0.4f;
        OilPumpTimeOffDelay = 0.2f;
        DriveFeedbackOn = true;
        MaxRPM = 10000;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.3f;
        LapTimeBetweenRPMs = 0.3f;
        EnableExtraPauseCycleTest = mode == Mode::RealTimeExtraPause;
        ValveTrainOnlyNoDrive = mode == Mode::ValveTrainNoDrive;
        LastCycleDataDirectory = folder_.path();
        LastValveTrainDataDirectory = folder_.path();
        saveYes_ = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
        // Drawn apart, so that each seed's other draws stay as they were.
        noCollect_ = CycleMode() && std::mt19937(seed ^ 0x5bd1e995u)() % 4 == 0;
        // In half the manual and valve-train runs the line is cut around the change to step 2 or 3 by
        // Next: from the click on, from the step's speed telegram on (it is swallowed), or from just
        // after its reply.
        if (mode == Mode::Manual || mode == Mode::ValveTrain) {
            std::mt19937 draws(seed ^ 0x9e3779b9u);
            if (draws() % 2 == 0) {
                cutStep_ = 2 + static_cast<int>(draws() % 2);
                cutPlace_ = static_cast<CutPlace>(draws() % 3);
                cutForMs_ = 500 + static_cast<qint64>(draws() % (kSilentMs - 500));
            }
        }
        // In a quarter of the runs a signal that ends the program comes at a random moment of the
        // first 6 s: SIGINT closes the window as its close box does (asked, Yes), SIGTERM, SIGHUP and
        // SIGQUIT end it as the session's end does (nothing asked, no box).
        {
            std::mt19937 draws(seed ^ 0x27d4eb2fu);
            if (draws() % 4 == 0) {
                constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
                signal_ = kSignals[draws() % 4];
                signalAt_ = clock_.NowMs() + static_cast<qint64>(draws() % 6000);
            }
        }
        // In a third of the runs with a drive the drive's keypad starts the motor during the test's
        // stop (before it rests): the stop watch polls and the motor is read as the drive answers.
        if (mode != Mode::ValveTrainNoDrive) {
            std::mt19937 draws(seed ^ 0x85ebca6bu);
            if (draws() % 3 == 0) {
                keypadAfterMs_ = 100 + static_cast<qint64>(draws() % 600);
                keypadRPM_ = 500 + static_cast<int>(draws() % 2500);
                // A third of them within a reading's jitter of the speed it turns at.
                if (keypadRPM_ % 3 == 0) keypadRPM_ = keypadRPM_ % 80 - 40;
                drive_.restMs = 900;  // within the retry time
                driveOperation_.readMotor = true;
            }
        }
        // In a quarter of the runs with a drive its scale is changed at the keypad to one that cannot
        // be used, at a random moment of the first 6 s.
        if (mode != Mode::ValveTrainNoDrive) {
            std::mt19937 draws(seed ^ 0xc2b2ae35u);
            if (draws() % 4 == 0) unusableAt_ = clock_.NowMs() + static_cast<qint64>(draws() % 6000);
        }
        driveOperation_.oilPump = [this](bool on, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
            (on ? pumpOn_ : pumpOff_)++;
        };
        screens_.stripChart = true;
        checks_.saveTest = [this](bool) {
            ++saveQuestions_;
            TestFileName = QStringLiteral("FAULT.DAT");
            return saveYes_;
        };
        // The valve-train board: a cam of span 5 x lift counts (1 x in a third of the runs, so that the
        // range check asks), raised by a tenth of the motor's speed when the samples are taken.
        AnalogDriversReady = !CycleMode();
        liftScale_ = std::uniform_int_distribution<int>(0, 2)(rng_) == 0 ? 1 : 5;
        stopInQuestion_ = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
        live_.AcquireEncoderSamples = [this](int32_t count, int16_t) {
            const int step = runs_->State().ValveTrainStepIndex;
            const int rpm = ValveTrainOnlyNoDrive ? 0 : drive_.MotorRPM();
            if (drive_.StopSeen()) failures_ << QStringLiteral("step %1 collected after the stop").arg(step);
            // A step is collected at its own speed, unless the drive did not take its command.
            const int own = StepRPMOf(step);
            if (!ValveTrainOnlyNoDrive && drive_.lastTaken && (drive_.target != own || rpm != own))
                failures_ << QStringLiteral("step %1 collected at %2 RPM").arg(step).arg(rpm);
            collections_.push_back({step, rpm, collectingAgain_});
            clock_.Advance(20);
            return CamSamples(count, kBoardBase + rpm / 10, liftScale_);
        };
        // A board read takes time and runs no events; the scan then reads the drive while it is free.
        live_.ReadAllSignals = [this] {
            if (inAnalogPass_ && drive_.StopHoldsLine()) drive_.violations << QStringLiteral("the analog pass read during a stop");
            clock_.Advance(5);
            if (alarmDue_) {
                alarmDue_ = false;
                Alarm();
            }
            if (DriveCommanded() && !drive_.StopHoldsLine() && drive_.DriveReady()) drive_.Speed();
        };
        live_.AlarmStopRequest = [this] { return alarm_; };
        live_.AlarmStoppedTest = [this] { return alarmStopped_; };
        live_.ClearAlarmStopRequest = [this] { alarm_ = alarmStopped_ = false; };
        runs_ = std::make_unique<TestRunSubsystem>(shell_, drive_, RunPorts{&driveOperation_, &screens_, &checks_, nullptr, &live_});
        shell_.runs = runs_.get();
        // As the window wires its timers; Continue takes effect in the pause timer's tick.
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopPass(); });
        shell_.SetTimerHandler(core::ShellTimer::CycleAnalog, [this] {
            inAnalogPass_ = true;
            runs_->CycleAnalogPass();
            inAnalogPass_ = false;
        });
        shell_.SetTimerHandler(core::ShellTimer::PausedTest, [this] {
            // Continue begins a new part of the test: the pause's stop holds until this tick.
            if (runs_->State().PauseTestAnswer == 1 && !drive_.busy) {
                drive_.stopSeenLatched = false;
                partStart_ = clock_.NowMs();
            }
            runs_->PausedTestTick();
        });
        drive_.onCommand = [this] {
            ran_.insert(Position());
            if (cutStep_ == 0 || cutPlaced_ || Position().second != cutStep_) return;
            cutPlaced_ = true;
            if (cutPlace_ == CutPlace::AtTelegram) drive_.silentUntil = std::max(drive_.silentUntil, clock_.NowMs() + cutForMs_);
            else if (cutPlace_ == CutPlace::AfterReply) drive_.cutAfterReplyFor = cutForMs_;
        };
        Configure();
        dialogs_.onMessage = [this](const QString& text) {
            if (text.startsWith(QLatin1String("The Data Failed Range Checking!"))) {
                if (drive_.StopSeen()) failures_ << QStringLiteral("the range check asked after the stop");
                // A stop while the question is up (an alarm, Esc on the bar as the window takes it).
                if (stopInQuestion_ && !collections_.empty()) {
                    collections_.back().cut = true;
                    OperatorStop();
                }
            }
            if (text.contains(QLatin1String("does not reach"))) ++notReachedMessages_;
            if (keypadAt_ >= 0 && keypadToldAt_ < 0 && text.contains(QLatin1String("started at the drive")))
                keypadToldAt_ = clock_.NowMs();
            // (The stop's own words of a line lost with the motor at rest, which only a run that reads
            // the motor has, are no step's stop.)
            if (text.contains(QLatin1String("does not reach")) ||
                text.startsWith(QLatin1String("The line to the drive was lost: the drive does not answer, and")))
                stepStops_ << text.section(QLatin1Char('\r'), 0, 0);
            if (text.startsWith(QLatin1String("Test STOPPED because of Alarm Action of a Control!"))) {
                ++alarmBoxes_;
                alarmBoxToldLost_ = text.contains(QLatin1String("Its data is not kept"));
            }
            if (text.startsWith(QLatin1String("The test has ended.\r\nIts data is not kept: "))) ++endedBoxes_;
            if (text.contains(QLatin1String("does not confirm")) ||
                text.startsWith(QLatin1String("The line to the drive was lost: the drive does not answer.\r\n"))) {
                ++unconfirmedMessages_;
                unconfirmedAt_ = clock_.NowMs();
                if (shell_.testLock) failures_ << QStringLiteral("the bar stays locked with the unconfirmed stop");
                if (TestStopped()) failures_ << QStringLiteral("Start accepted before the drive confirmed");
            }
        };
        clock_.SetStep(kStep);
        clock_.onIdle = [this](qint64 now) { Turn(now); };
        // One or two faults at random moments of the test, a third of them in its first 600 ms (the
        // pump's wait and the drive's set-up).
        const int count = std::uniform_int_distribution<int>(1, 2)(rng_);
        for (int i = 0; i < count; ++i) {
            const auto f = static_cast<Fault>(std::uniform_int_distribution<int>(0, static_cast<int>(Fault::Count) - 1)(rng_));
            const qint64 span = std::uniform_int_distribution<int>(0, 2)(rng_) == 0 ? 600 : 4000;
            injections_.push_back({f, clock_.NowMs() + std::uniform_int_distribution<qint64>(0, span)(rng_)});
        }
        // Pause in the pump's wait, then Continue, in a third of the runs with the pause dialog.
        if (EnableExtraPauseCycleTest && std::uniform_int_distribution<int>(0, 2)(rng_) == 0)
            injections_.push_back({Fault::PauseThenContinue, clock_.NowMs() + std::uniform_int_distribution<qint64>(0, 400)(rng_)});
        // In half the runs a stop that timers bring (a board time-out, an alarm's STOP action) comes
        // inside one of the first exchanges, between the checks and the writes they guard.
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 1) {
            const Fault f = std::uniform_int_distribution<int>(0, 1)(rng_) ? Fault::BoardTimeOut : Fault::AlarmStop;
            injections_.push_back({f, 0, std::uniform_int_distribution<int>(1, 25)(rng_)});
        }
        start_ = partStart_ = clock_.NowMs();
    }

    // The test from Start to rest; the failures found (empty when sound).
    QStringList Run() {
        Start();
        TurnUntilAtRest(clock_, start_ + 90000, [this] { return AtRest(); });
        Check();
        return failures_;
    }

    std::string Describe() {
        std::ostringstream s;
        s << Name(mode_) << (saveYes_ ? " (saved)" : "") << (noCollect_ ? " (no step to collect)" : "")
          << (alarmMadeStop_ ? " (stopped by the alarm)" : "") << " with";
        if (signalAt_ > 0) s << " signal " << signalAt_ - start_ << " ms";
        if (unusableAt_ >= 0) s << " scale unusable at " << unusableAt_ - start_ << " ms";
        if (keypadAfterMs_ >= 0)
            s << " keypad start (" << (keypadRPM_ >= 0 ? "+" : "") << keypadRPM_ << " RPM) " << keypadAfterMs_ << " ms into the stop"
              << (keypadAt_ >= 0 ? " at " + std::to_string(keypadAt_ - start_) + " ms" : std::string(" (never reached)"));
        if (cutStep_ > 0) {
            static const char* places[] = {"from the click", "from its telegram", "after its reply"};
            s << " line cut " << places[static_cast<int>(cutPlace_)] << " at step " << cutStep_ << " for " << cutForMs_ << " ms"
              << (cutPlaced_ ? "" : " (never reached)");
        }
        DescribeInjections(s, injections_, start_, [](Fault f) { return Name(f); }, [](const Injection&) { return " in exchange "; });
        s << " [ended at " << (clock_.NowMs() - start_) << " ms, speeds " << drive_.commanded.join(',').toStdString()
          << ", " << drive_.stopTimes.size() << " stop commands, " << saveQuestions_ << " save questions]";
        return s.str();
    }

private:
    bool CycleMode() const { return mode_ != Mode::ValveTrain && mode_ != Mode::ValveTrainNoDrive; }
    bool RealTimeMode() const { return mode_ == Mode::RealTime || mode_ == Mode::RealTimeExtraPause; }
    QString Page() const { return CycleMode() ? QStringLiteral("Cycle") : QStringLiteral("Valve Train"); }
    int StepRPMOf(int step) const { return step >= 1 && step <= 3 ? 1000 * step : 0; }
    // The cycle and step a speed command belongs to.
    QPair<int, int> Position() {
        if (RealTimeMode()) return {Form.CurrentCycle, Form.CurrentStep};
        return {1, CycleMode() ? runs_->State().CycleStepIndex : runs_->State().ValveTrainStepIndex};
    }

    void Configure() {
        auto& c = runs_->Cycle();
        SetSeededCycle(c, Kind(), mode_ == Mode::Automatic ? 1 : 3, 0.3f, 2, {1000, 2000, 3000}, {2, -2, 3}, !noCollect_);
        // As the test before this one left the place, the counts and the elapsed time.
        c.info.NumberStepsComplete = 3;
        c.info.NumberCyclesComplete = 3;
        auto& st = runs_->State();
        st.RealTimeStartCycle = 3;
        st.RealTimeStartStep = 3;
        st.TestStartTick = clock_.NowMs() - 3600000;
        st.RealTimeReached = true;
        auto& v = runs_->ValveTrain();
        SetValveTrainSteps(v);
        v.info.RampUpTime = 1;
        v.info.RampDownTime = 1;
        shell_.page = Page();
        drive_.connected = mode_ != Mode::ValveTrainNoDrive;
        LoadToolbox();
    }

    void LoadToolbox() {
        if (mode_ == Mode::Manual || mode_ == Mode::Automatic) runs_->LoadCycleToolbox();
        else if (!CycleMode()) runs_->LoadValveTrainToolbox();
    }

    RunKind Kind() const {
        switch (mode_) {
            case Mode::Manual: return RunKind::Manual;
            case Mode::Automatic: return RunKind::Automatic;
            case Mode::RealTime:
            case Mode::RealTimeExtraPause: return RunKind::RealTime;
            default: return RunKind::ValveTrain;
        }
    }
    void Start() { StartSeededTest(shell_, *runs_, Kind()); }

    // One turn of the event loop: the drive's reads since the last turn are counted, the faults and
    // the operator act (the operator only while the line is free), and the shell's timers due fire.
    void Turn(qint64 now) {
        maxPolls_ = std::max(maxPolls_, drive_.polls);
        drive_.polls = 0;
        // The bar stays locked until the test has ended (or the operator was told of the unconfirmed stop).
        // A stop after that end (a double-click, a board fault) has no test in hand: the bar stays free.
        if (Phase() == ports::RunPhase::Ended) ended_ = true;
        else if (TestRunning()) ended_ = false;
        if (!shell_.testLock && !TestStopped() && unconfirmedMessages_ == 0 && !closed_ && !unlockedEarly_ &&
            !TestPaused() && !ended_) {
            unlockedEarly_ = true;
            failures_ << QStringLiteral("the bar unlocked before the test ended");
        }
        drive_.Latch();
        if (closed_) return;
        // COM RPM shows what went to the drive (0 before the first command and after the stop).
        if (auto* tb = runs_->CycleToolboxWindow(); tb && !comRPMWrong_) {
            const double shown = tb->ComRPM->Value();
            if (shown != 0 && (drive_.sent.isEmpty() || shown != drive_.sent.last().toDouble())) {
                comRPMWrong_ = true;
                failures_ << QStringLiteral("COM RPM shows %1 where %2 went to the drive")
                                 .arg(shown)
                                 .arg(drive_.sent.isEmpty() ? QStringLiteral("nothing") : drive_.sent.last());
            }
        }
        const bool inputHeld = drive_.busy;
        if (keypadAfterMs_ >= 0) Keypad(now);
        // (Between telegrams: a speed on the line went out before.)
        if (unusableAt_ >= 0 && now >= unusableAt_ && drive_.usable && !drive_.busy) {
            drive_.usable = false;
            driveOperation_.notUsable = QStringLiteral("The drive is not used: speeds cannot be commanded in its scale.");
            lineFault_ = true;  // a speed not reached may stop the test
            sentWhenUnusable_ = static_cast<int>(drive_.sent.size());
        }
        // A signal reaches the window from the event loop, never inside an exchange's own code.
        if (signal_ != 0 && now >= signalAt_ && !inputHeld) {
            Leave(signal_ != SIGINT);
            return;
        }
        for (Injection& i : injections_) {
            if (i.done || (inputHeld && IsInput(i.fault))) continue;
            if (i.exchange >= 0 ? !(drive_.busy && drive_.exchanges >= i.exchange) : now < i.at) continue;
            i.done = true;
            if (i.exchange >= 0 && i.fault == Fault::AlarmStop) Alarm();
            else Inject(i.fault);
            if (closed_) return;
        }
        if (!inputHeld) {
            if (stopAfterPauseAt_ >= 0 && now >= stopAfterPauseAt_) {
                stopAfterPauseAt_ = -1;
                OperatorStop();
            }
            if (continueAt_ >= 0 && now >= continueAt_) Continue();
            if (pageBackAt_ >= 0 && now >= pageBackAt_) PageBack();
            Operator(now);
        }
        shell_.Fire(now);
        drive_.Latch();
    }

    // The keypad's start during the test's first stop, once that stop's command was answered and
    // before the motor rests; the stop watch polls meanwhile.
    void Keypad(qint64 now) {
        // (A stop command under way has its time but not yet its answer.)
        if (keypadAt_ < 0 && !closed_ && stopAnsweredAt_ < 0 && !drive_.answered.isEmpty() &&
            drive_.answered.size() == drive_.stopTimes.size() && drive_.answered.last() && drive_.stopTimes.last() >= partStart_)
            stopAnsweredAt_ = drive_.stopTimes.last();
        if (keypadAt_ < 0 && stopAnsweredAt_ >= 0 && !closed_ && now - stopAnsweredAt_ >= keypadAfterMs_ && !drive_.busy &&
            !drive_.Stopped() && drive_.stoppedAt >= 0) {
            keypadAt_ = now;
            keypadStops_ = static_cast<int>(drive_.stopTimes.size());
            drive_.KeypadStart(std::max(1, drive_.MotorRPM() + keypadRPM_));
        }
        drive_.WatchPoll();
    }

    void Inject(Fault f) {
        const qint64 now = clock_.NowMs();
        const auto later = [&](qint64 most) { return now + std::uniform_int_distribution<qint64>(0, most)(rng_); };
        switch (f) {
            case Fault::Stop:
            case Fault::Esc: OperatorStop(); break;
            case Fault::Pause: runs_->PauseDrive(); break;
            case Fault::PauseThenStop:
                runs_->PauseDrive();
                stopAfterPauseAt_ = later(2000);
                break;
            case Fault::PauseThenContinue:
                runs_->PauseDrive();
                continueAt_ = later(3000);
                break;
            case Fault::ToolboxStop: Click(ToolButton(&frmCycleToolbox::btnStop, &frmValveTrainToolbox::btnStop)); break;
            case Fault::ToolboxNext: Click(ToolButton(&frmCycleToolbox::btnNext, &frmValveTrainToolbox::btnNext)); break;
            case Fault::ToolboxPrev: Click(ToolButton(&frmCycleToolbox::btnPrev, &frmValveTrainToolbox::btnPrev)); break;
            case Fault::ToolboxCollect: Press(2, true); break;
            case Fault::ToolboxTyped: Press(3, true); break;
            case Fault::AlarmStop:
                // The next signal scan finds an item's STOP action (inside a step, a dwell or the pass).
                alarmDue_ = true;
                break;
            case Fault::DoubleClick:
                // The window's double-click: one stop pass, carried through when it asked a stop.
                runs_->StopPass();
                if (drive_.StopHoldsLine()) shell_.StartTimer(core::ShellTimer::StopDrive);
                break;
            case Fault::PageSwitch:
                // Another page chosen on the bar (only while it is unlocked): the tool windows go.
                if (shell_.testLock || shell_.editLock) break;
                runs_->UnloadToolWindows();
                shell_.StopTimer(core::ShellTimer::CycleAnalog);
                shell_.page = QStringLiteral("Configuration");
                pageBackAt_ = later(500);
                break;
            case Fault::SecondStart:
                // The window takes Start only with the bar unlocked and the last test at rest: a test
                // under way must refuse it (at rest it would be a new test, not a fault).
                if (TestStopped() && !shell_.testLock && !shell_.editLock && !drive_.StopHoldsLine() &&
                    (TestRunning() || TestPaused() || runs_->RunInProgress() || shell_.TimerActive(core::ShellTimer::StopDrive)))
                    failures_ << QStringLiteral("a second Start accepted while the test was under way");
                break;
            case Fault::BoardTimeOut:
                // As the board's acquisition does on a time-out: the stop, then the message.
                shell_.AlarmStop();
                dialogs::MsgBox(QStringLiteral("Not Reading Encoder Pulses\r\nStopping Test!"), dialogs::vbOKOnly,
                                AppTitle);
                break;
            case Fault::DriveSilent:
                lineFault_ = true;
                drive_.silentUntil = now + kSilentMs;
                break;
            case Fault::DriveSlow: drive_.slowUntil = now + kSlowMs; break;
            case Fault::DriveBusy:
                drive_.notReadyFrom = now;
                drive_.notReadyUntil = now + kBusyMs;
                break;
            case Fault::DriveRefuses:
                lineFault_ = true;
                drive_.refusingUntil = now + kRefusingMs;
                break;
            case Fault::NeverReaches:
                lineFault_ = true;
                drive_.neverReachesUntil = now + 60000;
                break;
            case Fault::CutAtStep: drive_.cutAtNextSpeed = true; break;
            case Fault::KeepsTurning:
                keepsTurning_ = true;
                drive_.turningUntil = now + kTurningMs;
                break;
            case Fault::WindowClosed: Leave(std::uniform_int_distribution<int>(0, 2)(rng_) == 0); break;
            case Fault::Count: break;
        }
    }

    // Leaving as the window leaves: the close box or Exit (asked, and Yes: the stop sequence's leaving
    // stop when a test is under way), or the session's end (nothing asked, no box can show); then the
    // unload: the waits end, the sequence's last stop, the timers go. In half the runs the line is cut
    // at the leaving and given back at a random moment (or not before the end). Whatever the last stop
    // found is told: a box, or at the session's end a record for the next start.
    void Leave(bool sessionEnd) {
        const qint64 now = clock_.NowMs();
        closed_ = true;
        closedAt_ = now;
        signal_ = 0;
        sessionEnd_ = sessionEnd;
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 1)
            drive_.silentUntil = std::max(drive_.silentUntil, now + std::uniform_int_distribution<qint64>(0, 30000)(rng_));
        if (!sessionEnd_ && (TestRunning() || !TestStopped() || TestPaused())) runs_->StopForLeaving();
        FormUnloading = true;
        drive_.StopBegins();
        const int stopsBefore = static_cast<int>(drive_.stopTimes.size());
        const int boxesBefore = static_cast<int>(dialogs_.MessageTexts().size());
        const QString appPath = std::exchange(AppPath, folder_.path());  // the record's data folder
        dialogs::SetSessionEnding(sessionEnd_);
        const bool confirmed = runs_->LastStop(TestRunning() || DriveCommanded() || !TestStopped());
        dialogs::SetSessionEnding(false);
        shell_.StopAll();
        const bool sent = drive_.stopTimes.size() > stopsBefore;
        const bool answered = sent && drive_.answered.last();
        const bool boxed = !dialogs_.MessageTexts().mid(boxesBefore).filter(QStringLiteral("command was sent once more")).isEmpty();
        const bool kept = !core::KeptUntold(QStringLiteral("Stop")).isEmpty();
        AppPath = appPath;
        if (sent && !answered && !boxed && !kept)
            failures_ << QStringLiteral("the program ended in silence with the last stop unconfirmed");
        if (sent && !answered && sessionEnd_ && !kept) failures_ << QStringLiteral("the session's end kept no word of the unconfirmed stop");
        if (sent && !answered && sessionEnd_ && boxed) failures_ << QStringLiteral("a box at the session's end");
        if ((answered || !sent) && (boxed || kept)) failures_ << QStringLiteral("a confirmed last stop told as unconfirmed");
        if (confirmed != (!sent || answered)) failures_ << QStringLiteral("the last stop's result is not what the drive answered");
        if (!sent && mode_ != Mode::ValveTrainNoDrive && DriveCommanded()) failures_ << QStringLiteral("no last stop with the drive commanded");
        // Never an end with the motor turning untold: it was stopped and the drive confirmed it, or
        // the end told (a box) or kept (a record) that it had not.
        const bool turning = mode_ != Mode::ValveTrainNoDrive && drive_.MotorRPM() > 0 && drive_.stoppedAt < 0;
        if (turning && !answered && !boxed && !kept) failures_ << QStringLiteral("the program ended with the motor turning untold");
    }

    // A screen item's STOP action, as the scan takes it: the alarm flag, and the stop sequence of a
    // test under way, which the alarm then made. The valve-train page judges no band: there it stands
    // for a stop a timer brings, with no alarm as its cause.
    void Alarm() {
        if (CycleMode()) {
            if (!TestRunning()) return;
            alarm_ = true;
            alarmStopped_ = true;
            alarmMadeStop_ = true;
        }
        shell_.AlarmStop();
    }

    QToolButton* ToolButton(QToolButton* frmCycleToolbox::*cycle, QToolButton* frmValveTrainToolbox::*valveTrain) {
        return ToolboxButton(*runs_, cycle, valveTrain);
    }
    static void Click(QToolButton* b) { ClickIfEnabled(b); }

    // One of the tool box's step controls pressed: 0 Next, 1 Prev, 2 Collect Data, 3 a typed RPM and
    // Enter. A click reaches only an enabled control; a press held while the control was enabled
    // reaches its handler whatever the control shows by then.
    void Press(int control, bool click) {
        frmCycleToolbox* cy = runs_->CycleToolboxWindow();
        frmValveTrainToolbox* vt = runs_->ValveTrainToolboxWindow();
        switch (control) {
            case 0:
                if (cy) click ? ClickIfEnabled(cy->btnNext) : cy->NextRPM();
                if (vt) click ? ClickIfEnabled(vt->btnNext) : vt->NextRPM();
                break;
            case 1:
                if (cy) click ? ClickIfEnabled(cy->btnPrev) : cy->PrevRPM();
                if (vt) click ? ClickIfEnabled(vt->btnPrev) : vt->PrevRPM();
                break;
            case 2:
                collectingAgain_ = true;
                if (vt) click ? ClickIfEnabled(vt->btnCollectData) : vt->CollectData();
                collectingAgain_ = false;
                break;
            default: {
                if (!cy || (click && !cy->txtRPM->isEnabled())) break;
                const Typed& t = kTyped[std::uniform_int_distribution<size_t>(0, std::size(kTyped) - 1)(rng_)];
                cy->txtRPM->setText(QString::fromLatin1(t.text));
                if (t.rpm > 0) typedRPMs_.insert(t.rpm);
                cy->txtRPM_Enter();
                break;
            }
        }
    }

    // Continue of the pause dialog once its buttons are enabled (the pause toggle again in the modes
    // without the dialog).
    void Continue() {
        if (!EnableExtraPauseCycleTest) {
            continueAt_ = -1;
            runs_->PauseDrive();
            return;
        }
        frmPauseTest* p = runs_->PauseWindow();
        if (!TestPaused() || !p || !p->isVisible()) {
            if (!TestPaused()) continueAt_ = -1;
            return;
        }
        if (!p->btnContinue->isEnabled()) return;
        continueAt_ = -1;
        p->btnContinue->click();
    }

    void PageBack() {
        pageBackAt_ = -1;
        if (shell_.testLock || shell_.editLock) return;
        shell_.page = Page();
        LoadToolbox();
        if (CycleMode()) shell_.StartTimer(core::ShellTimer::CycleAnalog);
    }

    void OperatorStop() { testruns::testing::OperatorStop(*runs_); }

    // The operator takes the manual and valve-train steps with the tool box's Next, and stops a test
    // that is still going 15 s after the start (or paused).
    void Operator(qint64 now) {
        // Once the line was cut around a step change the operator waits at that step until the stop.
        const bool stepping =
            (mode_ == Mode::Manual || mode_ == Mode::ValveTrain || mode_ == Mode::ValveTrainNoDrive) && !cutPlaced_;
        if (stepping && TestRunning() && now - lastNext_ >= 700) {
            lastNext_ = now;
            const int step = CycleMode() ? runs_->State().CycleStepIndex : runs_->State().ValveTrainStepIndex;
            QToolButton* next = ToolButton(&frmCycleToolbox::btnNext, &frmValveTrainToolbox::btnNext);
            if (step < 3 && step + 1 == cutStep_ && cutPlace_ == CutPlace::AtClick && !cutPlaced_ && next && next->isEnabled()) {
                cutPlaced_ = true;
                drive_.silentUntil = std::max(drive_.silentUntil, now + cutForMs_);
            }
            if (step < 3) Click(next);
        }
        // Now and then another control, at whatever moment (a ramp, a held step, a collection).
        if (stepping && TestRunning() && now >= nextPress_) {
            nextPress_ = now + std::uniform_int_distribution<qint64>(100, 900)(rng_);
            Press(std::uniform_int_distribution<int>(0, 3)(rng_), std::uniform_int_distribution<int>(0, 3)(rng_) > 0);
        }
        if (now - start_ >= 15000 && now - lastOperatorStop_ >= 3000 && (TestRunning() || TestPaused())) {
            lastOperatorStop_ = now;
            OperatorStop();
        }
    }

    bool AtRest() {
        if (closed_) return clock_.NowMs() - closedAt_ > 3000;
        return TestStopped() && !TestRunning() && !TestPaused() && !runs_->RunInProgress() &&
               !shell_.TimerActive(core::ShellTimer::StopDrive) && !shell_.TimerActive(core::ShellTimer::PausedTest) &&
               clock_.NowMs() - start_ > 5000 && pageBackAt_ < 0 && continueAt_ < 0 && stopAfterPauseAt_ < 0 &&
               std::all_of(injections_.begin(), injections_.end(),
                           [](const Injection& i) { return i.done || i.exchange >= 0; });
    }

    void Check() {
        auto fail = [this](const QString& what) { failures_ << what; };
        for (const QString& v : drive_.violations) fail(v);
        if (maxPolls_ > kMaxPollsPerTurn) fail(QStringLiteral("%1 drive reads without an event turn").arg(maxPolls_));
        if (runs_->RunInProgress()) fail(QStringLiteral("the run never returned"));
        if (saveQuestions_ > 1) fail(QStringLiteral("%1 save questions").arg(saveQuestions_));
        if (pumpOff_ > pumpOn_) fail(QStringLiteral("the pump switched off %1 times, on %2").arg(pumpOff_).arg(pumpOn_));
        if (unconfirmedMessages_ > 1) fail(QStringLiteral("%1 unconfirmed-stop messages").arg(unconfirmedMessages_));
        if (notReachedMessages_ > 1) fail(QStringLiteral("%1 speed-not-reached messages").arg(notReachedMessages_));
        // Cuts shorter than a step's ramp allowance stop no test: a run whose drive neither fell silent
        // for long, refused, nor failed to reach a speed has no such stop.
        if (!lineFault_ && !stepStops_.isEmpty()) fail(QStringLiteral("a false stop: \"%1\"").arg(stepStops_.first()));
        // While unconfirmed the command goes out again every retry period, never faster.
        const QList<qint64>& stops = drive_.stopTimes;
        for (int i = 1; i < stops.size() && !closed_; ++i) {
            if (drive_.answered[i - 1]) continue;
            // A motor the keypad started is stopped again as soon as it is seen to rise.
            if (keypadAt_ >= 0 && stops[i] >= keypadAt_ && stops[i] - keypadAt_ <= 1500) continue;
            const qint64 gap = stops[i] - stops[i - 1];
            if (gap < kRetryMs) fail(QStringLiteral("stop commands %1 ms apart").arg(gap));
            const bool busyBetween = drive_.notReadyFrom <= stops[i] && drive_.notReadyUntil >= stops[i - 1];
            if (gap > kRetryMs + 800 && !busyBetween) fail(QStringLiteral("no stop command for %1 ms").arg(gap));
        }
        // A motor still turning 40 s after the first command of its stop is told once, on time.
        const auto first = std::find_if(stops.begin(), stops.end(), [this](qint64 t) { return t >= partStart_; });
        if (first != stops.end()) {
            if (keepsTurning_ && !closed_ && unconfirmedMessages_ == 0 && clock_.NowMs() - *first > kTurningLimitMs + 1000 &&
                drive_.turningUntil - *first > kTurningLimitMs + 1000)
                fail(QStringLiteral("the motor kept turning past the limit untold"));
            if (unconfirmedMessages_ == 1 && unconfirmedAt_ - *first > kTurningLimitMs + 1000)
                fail(QStringLiteral("the unconfirmed stop told %1 ms after the first command").arg(unconfirmedAt_ - *first));
        }
        CheckKeypadStart();
        if (!drive_.usable && drive_.sent.size() > sentWhenUnusable_)
            fail(QStringLiteral("speed %1 went out in a scale that cannot be used").arg(drive_.sent.last()));
        CheckCounts();
        if (closed_) return;
        if (!TestStopped()) fail(QStringLiteral("the test never ended"));
        if (shell_.testLock) fail(QStringLiteral("the bar stays locked"));
        if (shell_.editLock) fail(QStringLiteral("the edit lock stays set"));
        if (TestPaused() || basMorvanel::Run().StepsHeld()) fail(QStringLiteral("the pause state stays set"));
        for (auto t : {core::ShellTimer::ChangeRPM, core::ShellTimer::StopDrive, core::ShellTimer::PausedTest})
            if (shell_.TimerActive(t)) fail(QStringLiteral("timer %1 still runs").arg(static_cast<int>(t)));
        if (drive_.highPriority) fail(QStringLiteral("HighPriorityRequest left set"));
        // One save question when there is something to store, as what ran says: a real-time test with
        // its strip chart that stored a step however it ended, an automatic test whose every step was
        // stored or that the alarm stopped after it stored a step (a step set to collect in each), a
        // valve-train test that collected a step.
        int expected = 0;
        const bool stored = StoredSteps(1) > 0;
        switch (mode_) {
            case Mode::Manual: break;
            case Mode::Automatic: expected = !noCollect_ && (StoredSteps(1) == 3 || (alarmMadeStop_ && stored)) ? 1 : 0; break;
            case Mode::RealTime:
            case Mode::RealTimeExtraPause: expected = !noCollect_ && stored ? 1 : 0; break;
            case Mode::ValveTrain:
            case Mode::ValveTrainNoDrive: expected = StepsCollected() > 0 ? 1 : 0; break;
        }
        if (saveQuestions_ != expected)
            fail(QStringLiteral("%1 save questions where %2 were due").arg(saveQuestions_).arg(expected));
        // The alarm's box once when the alarm made the stop; the steps it stored are offered, or the
        // box says no data is kept. Without the alarm, a test that keeps no data says so in a box of
        // its own (a manual test, which never keeps any, does not).
        if (alarmBoxes_ != (alarmMadeStop_ ? 1 : 0))
            fail(QStringLiteral("%1 alarm boxes where the alarm %2 the stop").arg(alarmBoxes_).arg(alarmMadeStop_ ? "made" : "did not make"));
        if (alarmMadeStop_ && saveQuestions_ == 0 && !alarmBoxToldLost_)
            fail(QStringLiteral("the alarm stop kept no data without a word"));
        if (alarmBoxToldLost_ && saveQuestions_ > 0) fail(QStringLiteral("the alarm's box says the data is lost where it was offered"));
        const bool toldAlone = !alarmMadeStop_ && mode_ != Mode::Manual && saveQuestions_ == 0;
        if (endedBoxes_ != (toldAlone ? 1 : 0))
            fail(QStringLiteral("%1 boxes saying no data is kept where %2 was due").arg(endedBoxes_).arg(toldAlone ? 1 : 0));
        if (mode_ == Mode::ValveTrainNoDrive) return;
        if (drive_.StopHoldsLine()) fail(QStringLiteral("the stop left the line held"));
        if (stops.isEmpty()) fail(QStringLiteral("no stop command"));
        // Off after each run that switched it on (a pause's stop, then the end).
        if (pumpOff_ < 1 || pumpOff_ != pumpOn_) fail(QStringLiteral("the pump switched off %1 times, on %2").arg(pumpOff_).arg(pumpOn_));
    }

    // Never a motor turning untold for more than 1 s while the line answers: a motor the keypad
    // started during the stop gets an answered stop command within 1 s of its rise, and is told.
    void CheckKeypadStart() {
        if (keypadAt_ < 0) return;
        const qint64 rose = keypadAt_ + 200;  // the drive reports it at its new speed from here
        qint64 answeredAt = -1;
        for (int i = keypadStops_; i < drive_.answered.size() && answeredAt < 0; ++i)
            if (drive_.answered[i]) answeredAt = drive_.stopTimes[i];
        // A line that fell silent, or a program that left, meanwhile: the stop goes once it answers.
        const bool lineLost = drive_.silentUntil > keypadAt_ || drive_.refusingUntil > keypadAt_ ||
                              (drive_.notReadyUntil > keypadAt_ && drive_.notReadyFrom < rose + 1000) || closed_;
        if (answeredAt < 0 && !lineLost) {
            failures_ << QStringLiteral("the motor started at the keypad %1 ms into the stop was never stopped")
                             .arg(keypadAt_ - stopAnsweredAt_);
            return;
        }
        if (!lineLost && answeredAt - rose > 1000)
            failures_ << QStringLiteral("the motor started at the keypad got its stop %1 ms after it rose").arg(answeredAt - rose);
        if (!lineLost && keypadToldAt_ < 0 && shell_.messages.filter(QStringLiteral("started at the drive")).isEmpty())
            failures_ << QStringLiteral("the motor started at the keypad was stopped untold");
    }

    // The steps 1.. of a cycle stored in the test's data array, each with its own step and RPM.
    int StoredSteps(int cycle) const {
        const auto& d = runs_->State().CycleTestData;
        int n = 0;
        while (n < 3 && d.At(9, n + 1, cycle) == static_cast<float>(n + 1) && d.At(15, n + 1, cycle) == StepRPMOf(n + 1))
            ++n;
        return n;
    }
    // The valve-train steps collected: the highest step whose collection no stop cut short (0: none).
    int StepsCollected() const {
        int n = 0;
        for (const Collection& c : collections_)
            if (!c.again && !c.cut) n = std::max(n, c.step);
        return n;
    }

    // The counts of the test in hand and of its stored file name only steps that ran and were stored;
    // every speed that went out is a step's or a typed one that Enter took.
    void CheckCounts() {
        for (const QString& rpm : drive_.sent) {
            const int r = rpm.toInt();
            if (r != StepRPMOf(1) && r != StepRPMOf(2) && r != StepRPMOf(3) && !typedRPMs_.contains(r)) {
                failures_ << QStringLiteral("speed %1 went to the drive").arg(rpm);
                break;
            }
        }
        if (!CycleMode()) {
            CheckValveTrainCounts();
            return;
        }
        const auto& info = runs_->Cycle().info;
        if (mode_ == Mode::Manual) {
            if (info.NumberStepsComplete != 0 || info.NumberCyclesComplete != 0)
                failures_ << QStringLiteral("a manual test counts %1 steps").arg(info.NumberStepsComplete);
            return;
        }
        CheckCompleteCounts(info, RealTimeMode(), ran_, QStringLiteral("the test"), failures_);
        CheckStoredCounts(info, runs_->State().CycleTestData, RealTimeMode(), QStringLiteral("the test"), failures_);
        // A test that reached its first step counts its elapsed time from then, never from before.
        if (RealTimeMode() && runs_->State().RealTimeReached && runs_->TestStartTick() < start_)
            failures_ << QStringLiteral("the elapsed time counts from %1 ms before the test").arg(start_ - runs_->TestStartTick());
        if (!saveYes_ || saveQuestions_ == 0) return;
        records::CycleFile file;
        if (!CheckStoredCycleFile(QDir(folder_.path()).filePath(QStringLiteral("FAULT.DAT")), RealTimeMode(), ran_, failures_,
                                  file))
            return;
        // An automatic test is stored when every step was read, or, stopped by the alarm, with the
        // steps read before.
        const int read = alarmMadeStop_ ? file.info.NumberStepsComplete : file.info.NumberOfSteps;
        if (mode_ == Mode::Automatic && read < 1) failures_ << QStringLiteral("an automatic test stored with no step read");
        for (int s = 1; mode_ == Mode::Automatic && s <= file.info.NumberOfSteps; ++s)
            if (static_cast<int>(file.data.At(9, s, 1)) != (s <= read ? s : 0))
                failures_ << QStringLiteral("the file holds %1 reading of step %2").arg(s <= read ? "no" : "a").arg(s);
    }

    // The valve-train count is the steps collected; the stored file holds, in each column, the last
    // collection of its own step, the baseline included.
    void CheckValveTrainCounts() {
        const int ran = StepsCollected();
        // A written file lowers the count by one.
        const int counted = runs_->ValveTrain().info.NumberStepsComplete + (saveYes_ && saveQuestions_ > 0 ? 1 : 0);
        if (counted != ran) failures_ << QStringLiteral("%1 valve-train steps counted where %2 ran").arg(counted).arg(ran);
        if (!saveYes_ || saveQuestions_ == 0) return;
        records::ValveTrainFile file;
        QString error;
        if (!records::ReadValveTrainFile(QDir(folder_.path()).filePath(QStringLiteral("FAULT.DAT")), file, &error)) {
            failures_ << QStringLiteral("the stored file does not read back: %1").arg(error);
            return;
        }
        if (file.info.NumberStepsComplete + 1 != ran)
            failures_ << QStringLiteral("the file names %1 steps where %2 ran").arg(file.info.NumberStepsComplete + 1).arg(ran);
        for (int column = 0; column <= file.info.NumberStepsComplete && column < 3; ++column) {
            const auto last = std::find_if(collections_.rbegin(), collections_.rend(),
                                           [&](const Collection& c) { return c.step == column + 1; });
            if (last == collections_.rend()) {
                failures_ << QStringLiteral("column %1 of the file was never collected").arg(column);
                continue;
            }
            const int speed = (file.data.At(column, 0) - kBoardBase) * 10;
            if (speed != last->motorRPM || file.data.At(column, 360) == 0)
                failures_ << QStringLiteral("column %1 of the file holds %2 RPM, its step ran at %3")
                                 .arg(column)
                                 .arg(speed)
                                 .arg(last->motorRPM);
        }
    }

    Mode mode_;
    std::mt19937 rng_;
    common::FakeClock clock_{10000000, kStep};
    TimedShell shell_;
    LineDrive drive_;
    common::ScopedClock scoped_;
    WatchedDialogs<dialogs::ScopedScriptedDialogs> dialogs_;
    LineDriveOperation driveOperation_;
    FakeScreens screens_;
    FakeChecks checks_;
    core::ScriptedSignals live_;
    QTemporaryDir folder_;
    std::unique_ptr<TestRunSubsystem> runs_;
    std::vector<Injection> injections_;
    StepsOut ran_;  // (cycle, step) of every speed command sent in this test
    std::vector<Collection> collections_;
    QSet<int> typedRPMs_;  // the typed speeds Enter may command
    enum class CutPlace { AtClick, AtTelegram, AfterReply };
    int cutStep_ = 0;  // the step whose change by Next the line is cut around (0: none)
    CutPlace cutPlace_ = CutPlace::AtClick;
    qint64 cutForMs_ = 0;
    bool cutPlaced_ = false;
    bool lineFault_ = false;  // the drive fell silent for long, refused or never reached a speed
    QStringList stepStops_;   // the stops of a step that did not reach its speed, as told
    int liftScale_ = 5;
    bool stopInQuestion_ = false;
    bool collectingAgain_ = false;
    bool comRPMWrong_ = false;
    qint64 nextPress_ = 0;
    bool saveYes_ = false;
    bool alarmDue_ = false;
    bool alarm_ = false;         // the band's stop request
    bool alarmStopped_ = false;  // the alarm made the stop (cleared with the request at the end)
    bool alarmMadeStop_ = false; // as above, kept for the checks
    bool noCollect_ = false;     // no step set to collect
    int alarmBoxes_ = 0;
    bool alarmBoxToldLost_ = false;
    int endedBoxes_ = 0;
    bool inAnalogPass_ = false;
    bool keepsTurning_ = false;
    qint64 unusableAt_ = -1;      // the drive's scale cannot be used from then (-1: never)
    int sentWhenUnusable_ = 0;    // the speeds sent before
    qint64 keypadAfterMs_ = -1;  // the keypad starts the motor this long into the test's stop (-1: never)
    int keypadRPM_ = 0;           // by how much faster than it turned (below 0: slower)
    qint64 stopAnsweredAt_ = -1;  // the test's first stop command the drive answered
    qint64 keypadAt_ = -1;        // when the keypad started the motor
    int keypadStops_ = 0;         // the stop commands before it
    qint64 keypadToldAt_ = -1;    // when a box told it
    qint64 start_ = 0;
    qint64 stopAfterPauseAt_ = -1;
    qint64 continueAt_ = -1;
    qint64 pageBackAt_ = -1;
    qint64 lastNext_ = 0;
    qint64 lastOperatorStop_ = 0;
    qint64 unconfirmedAt_ = -1;
    qint64 partStart_ = 0;  // the test's start, or its last Continue
    bool closed_ = false;
    bool sessionEnd_ = false;  // the leaving was the session's end
    int signal_ = 0;           // a signal to come at signalAt_ (0: none)
    qint64 signalAt_ = 0;
    bool unlockedEarly_ = false;
    bool ended_ = false;  // the test in hand ended
    qint64 closedAt_ = 0;
    int saveQuestions_ = 0;
    int pumpOn_ = 0;
    int pumpOff_ = 0;
    int unconfirmedMessages_ = 0;
    int notReachedMessages_ = 0;
    int maxPolls_ = 0;
    QStringList failures_;
};

}  // namespace

// Replay one seed with MORVANEL_FAULT_SEED=<seed> (all modes).
TEST(FaultInjection, EveryModeEndsThroughOneStopWhateverHappensWhen) {
    RunSeeds({Mode::Manual, Mode::Automatic, Mode::RealTime, Mode::RealTimeExtraPause, Mode::ValveTrain, Mode::ValveTrainNoDrive},
             150, 7919u, [](Mode mode, uint32_t seed, std::string* description) {
                 FaultRun run(mode, seed);
                 const QStringList failures = run.Run();
                 *description = run.Describe();
                 return failures;
             });
}
