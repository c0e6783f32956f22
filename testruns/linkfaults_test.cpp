// Fault injection over the real drive link: the runs command the drive control and its serial layer,
// which speak FC telegrams over an in-process line to the simulated drive, all on the fake clock. An
// attempt of an exchange waits its full 50 ms, an unanswered telegram goes out again (a silent drive
// costs 11 sends and 500 ms), a late reply misses its attempt, and a command asked for while another
// exchange holds the line is not sent. The window's timers, the drive control's stop watch and the
// board's and alarms' stops fire as the event loop turns, inside exchanges too; the operator's input
// is held while an exchange holds the line and handed out when the hold ends. The line dies both ways
// and comes back at random moments, in the test and in its stop, and every message box stays open a
// while (its own loop turning the clock) before it takes its answer. After each test: no step the run
// counts as commanded was dropped, nothing but a stop went out after a stop request, the test ended
// once, and the stored file counts only what ran. While the stop waits for the drive a stop telegram
// goes out at least every retry time whatever box is open, and a drive cut off from the first stop
// telegram on is told within 6 s. The run watch beats through every run: a 205, 202 or 100 changed at
// the drive's keypad while the motor runs stops the test within 3 s while the line answers; parameter
// reads silenced while the drive answers control telegrams stop it within 6 s; the motor never turns
// above 1.05 times the speed shown beyond the ramp's allowance (from the speed shown falling, or the
// line's return after a cut, some around a step) for 5 s with no stop; the watch stops no test whose
// scale held and whose motor kept to the speed shown; no speed the line swallowed is told as a speed
// the drive does not reach, and each is taken once the line is back: a stop finds the drive holding
// the speed last sent. A failing run prints its seed.
#include "testruns/runs_testing.h"
#include "testruns/faultruns_testing.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"
#include "core/driveinitialize.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "core/leftuntold.h"
#include "common/modal.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/fakeseriallink.h"
#include "common/vbtext.h"
#include "records/cyclefile.h"
#include "sim/drivemodel.h"
#include "testruns/cycletoolbox.h"
#include "testruns/runwatch.h"
#include "testruns/frmpausetest.h"
#include "testruns/toolwindow.h"
#include "testruns/valvetraintoolbox.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <sstream>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using basMorvanelSerial::LinkState;

namespace {

enum class Mode { Manual, Automatic, RealTime, RealTimeExtraPause, ValveTrain };
enum class Fault {
    Stop, Pause, PauseThenPause, PauseThenStop, PauseThenContinue, ContinueThenStop, ToolboxNext, ToolboxPrev,
    TypedRPM, CollectData, AlarmStop, AlarmThenPause, BoardTimeOut, DriveSilent, DriveLate, NeverReaches,
    LineCut, ScaleChanged, FrequencyChanged, FeedbackOff, ReadsSilenced, CutAtStep, Count
};

const char* Name(Mode m) {
    static const char* names[] = {"manual", "automatic", "real time", "real time with extra pause", "valve train"};
    return names[static_cast<int>(m)];
}
const char* Name(Fault f) {
    static const char* names[] = {"Stop",         "Pause",        "Pause twice",  "Pause then Stop",
                                  "Pause then Continue", "Continue then Stop", "tool box Next", "tool box Prev",
                                  "typed RPM",    "Collect Data", "alarm STOP",   "alarm STOP then Pause",
                                  "board time-out", "drive silent", "drive late",
                                  "speed never reached", "line cut", "205 changed at the keypad",
                                  "202 changed at the keypad", "100 set to 0 at the keypad", "parameter reads silenced",
                                  "line cut at a step"};
    return names[static_cast<int>(f)];
}
// The operator's own input, which the window holds while an exchange holds the line.
bool IsInput(Fault f) {
    return f != Fault::AlarmStop && f != Fault::AlarmThenPause && f != Fault::BoardTimeOut &&
           f != Fault::DriveSilent && f != Fault::DriveLate && f != Fault::NeverReaches && f != Fault::LineCut &&
           f != Fault::ScaleChanged && f != Fault::FrequencyChanged && f != Fault::FeedbackOff &&
           f != Fault::ReadsSilenced && f != Fault::CutAtStep;
}

constexpr qint64 kStep = 5;          // ms of fake time per event-loop turn
constexpr qint64 kWatchMs = 100;     // the drive control's stop watch
constexpr qint64 kSilentMs = 3000;   // a silent drive answers again after this
constexpr qint64 kLateMs = 3000;     // replies miss their attempt for this long
constexpr int16_t kMaxRPM = 10000;
constexpr qint64 kRetryMs = 1000;      // the stop sequence's retry time here
// What a stop telegram may wait past the retry time: the stop pass's tick and one whole exchange of
// the stop watch's that holds the line (11 attempts).
constexpr qint64 kStopSlackMs = 800;
constexpr qint64 kToldWithinMs = 6000;  // a drive that does not answer the stop is told by then
constexpr qint64 kScaleToldWithinMs = 3000;  // a 205, 202 or 100 changed at the keypad stops the test by then
constexpr qint64 kReadsToldWithinMs = 6000;  // reads silenced while the drive answers stop the test by then
constexpr qint64 kOverspeedToldWithinMs = 5000;  // a motor faster than shown past its ramp is stopped by then
constexpr qint64 kTakenAgainMs = 2000;  // a swallowed speed is taken by then once the line is back
// The program's own words when its watch stops a test.
const QStringList kWatchStops = {QStringLiteral("faster than the"), QStringLiteral("gives no value for its maximum reference"),
                                 QStringLiteral("settings that scale its speed")};
const QString kSilentWord = QStringLiteral("does not answer");
const QString kTitle = QStringLiteral("Morvanel - Test - Cycle");

// The drive control on its line at address 1, its stop watch ticked by the test's loop.
void ConnectOverTheLine(DriveControl& control) {
    control.SetManualStopWatch(true);
    control.setDriveConnected(true);
    control.setCommPort(QStringLiteral("1"));
    control.setDriveAddress(QStringLiteral("01"));
    control.setMaxRPM(kMaxRPM);
    control.OpenSerialPort();
}

// Message boxes that stay open a while, their own loop turning the clock, before they take their
// answer: what must go on under a box goes on, or the box holds it up.
class LingeringDialogs : public dialogs::ScopedScriptedDialogs {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        if (opened) opened(prompt);
        const int answer = ScopedScriptedDialogs::MsgBox(prompt, style, title);
        if (openMs) common::Wait(openMs());
        return answer;
    }
    std::function<qint64()> openMs;
    std::function<void(const QString&)> opened;
};

int Word(const QByteArray& t, int i) { return static_cast<uint8_t>(t.at(i)) * 256 + static_cast<uint8_t>(t.at(i + 1)); }

// A fresh line for the drive control made next, which takes its line from the factory when it is made.
std::shared_ptr<serial::FakeSerialLink> NewControlLine() {
    basMorvanelSerial::ResetLinkState();
    auto link = std::make_shared<serial::FakeSerialLink>();
    DriveControl::SetLinkFactory([link] { return link; });
    return link;
}

// One of the simulated drive's faults on or off.
void SetModelFault(rigsim::DriveModel& model, bool rigsim::Faults::*fault, bool on) {
    rigsim::Faults faults = model.GetFaults();
    faults.*fault = on;
    model.SetFaults(faults);
}

// The runs' drive: the program's own link, watched for speed commands the line cannot take.
class WatchedLink : public drive::GuardedDriveLink {
public:
    using GuardedDriveLink::GuardedDriveLink;
    void ChangeRPM() override {
        if (basMorvanelSerial::ExchangeInProgress() && !LinkState().StopHeld())
            dropped << QStringLiteral("speed %1 asked while the line was held").arg(ReferenceRPM());
        GuardedDriveLink::ChangeRPM();
    }
    QStringList dropped;
};

// The drive operation: the oil pump waits with events; the drive's set-up is the program's own.
class LinkDriveOperation : public FakeDriveOperation {
public:
    explicit LinkDriveOperation(drive::DriveLink& d) : link(d) {}
    void InitializeDrive(float up, float down, const std::function<bool()>& stopAsked) override {
        drive::InitializeDrive(link, up, down, stopAsked);
    }
    // As the keeper: 205, 202 and 100 read over the line, and what moved since the values kept.
    QString ScaleMovedDuringRun() override {
        QStringList moved;
        for (auto& [number, kept] : kept_) {
            link.SetParameter(QString::number(number));
            const QString text = link.ReadParameter();
            if (text.isEmpty()) break;
            if (vb::Val(text) == kept) continue;
            moved << QStringLiteral("%1: %2, was %3").arg(number).arg(vb::Val(text)).arg(kept);
            kept = vb::Val(text);
        }
        return moved.join(QStringLiteral("\r\n"));
    }
    // As the motor's owner tells it: the last reply's actual value in the 205 kept.
    drive::MotorReading Motor() const override {
        const drive::DriveLink::StatusReply r = link.LastStatusReply();
        return {r.tick, r.mainActual / 16384.0 * kept_.front().second, (r.status & 0x0800) != 0, (r.status & 0x0008) != 0};
    }
    drive::DriveLink& link;
    // The values kept of 205, 202 and 100, as the simulated drive starts.
    std::vector<std::pair<int, double>> kept_{{205, kMaxRPM}, {202, 132}, {100, 1}};
};

struct Injection {
    Fault fault;
    qint64 at;
    int exchange = -1;         // inside this exchange of the test instead
    bool onReference = false;  // counting only the reads of the status that tell the reference
    bool done = false;
};

class LinkRun {
public:
    // checkResends: a telegram sent again within its exchange after a stop request counts as a fault.
    LinkRun(Mode mode, uint32_t seed, bool checkResends = false)
        : mode_(mode), rng_(seed), shell_(clock_), scoped_(clock_), control_((Prepare(), nullptr)),
          controlLink_(control_), watched_(controlLink_), driveOperation_(watched_) {
        ResetRunFlags();
        checkResends_ = checkResends;
        MaxRPM = kMaxRPM;
        MillisecondsBeforeRetryStopDrive = kRetryMs;
        OilPumpTimeOnDelay = 0.3f;
        OilPumpTimeOffDelay = 0.2f;
        StopRampTime = 2;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.4f;
        LapTimeBetweenRPMs = 0.4f;
        EnableExtraPauseCycleTest = mode == Mode::RealTimeExtraPause;
        LastCycleDataDirectory = folder_.path();
        LastValveTrainDataDirectory = folder_.path();
        ConnectOverTheLine(control_);
        model_.SetRawValue(210, 100);  // the stop ramp: 1 s
        shell_.SetPageCaption(kTitle);
        saveYes_ = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
        driveOperation_.oilPump = [this](bool on, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
            (on ? pumpOn_ : pumpOff_)++;
        };
        screens_.stripChart = true;
        checks_.saveTest = [this](bool) {
            ++saveQuestions_;
            TestFileName = QStringLiteral("LINK.DAT");
            return saveYes_;
        };
        // The scan reads the drive's speed when the line is free, as the window's scan does.
        live_.ReadAllSignals = [this] {
            if (DriveCommanded() && !LinkState().StopHeld() && watched_.DriveReady()) watched_.Speed();
        };
        live_.AcquireEncoderSamples = [this](int32_t count, int16_t) {
            common::Wait(20);
            std::vector<int16_t> raw(static_cast<size_t>(count), static_cast<int16_t>(2048 << 4));
            if (!boardTimeOut_) return raw;
            boardTimeOut_ = false;
            // As the board does when the encoder stops: the stop, then the message, half the samples.
            shell_.AlarmStop();
            dialogs::MsgBox(QStringLiteral("Stopping Test!\r\nNot Reading Encoder Pulses"), dialogs::vbOKOnly, AppTitle);
            raw.resize(static_cast<size_t>(count / 2));
            return raw;
        };
        live_.AlarmStopRequest = [this] { return alarm_; };
        live_.ClearAlarmStopRequest = [this] { alarm_ = false; };
        AnalogDriversReady = mode == Mode::ValveTrain;
        runs_ = std::make_unique<TestRunSubsystem>(shell_, watched_, RunPorts{&driveOperation_, &screens_, &checks_, nullptr, &live_});
        shell_.runs = runs_.get();
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopPass(); });
        shell_.SetTimerHandler(core::ShellTimer::CycleAnalog, [this] { runs_->CycleAnalogPass(); });
        shell_.SetTimerHandler(core::ShellTimer::PausedTest, [this] {
            // Continue starts a new part of the test: what was asked before it is over.
            if (runs_->State().PauseTestAnswer == 1 && watched_.DriveReady()) {
                stopLatched_ = false;
                continuing_ = true;
            }
            runs_->PausedTestTick();
            continuing_ = false;
        });
        link_->SetResponder([this](const QByteArray& t) { return Answer(t); });
        dialogsSeam_.openMs = [this] { return std::uniform_int_distribution<qint64>(0, 8000)(rng_); };
        // A speed the line swallowed is told as the line's loss, never as a speed not reached.
        dialogsSeam_.opened = [this](const QString& text) {
            const qint64 now = clock_.NowMs();
            if (text.contains(QStringLiteral("does not reach")) && (LineCut(now) || now < silentUntil_))
                failures_ << QStringLiteral("\"%1\" told while the line was down").arg(text.section('\r', 0, 0));
            // No stop of the watch in a run whose drive kept its scale readable and unchanged and
            // whose motor never turned above the speed shown.
            for (const QString& words : kWatchStops)
                if (text.contains(words) && !scaleFault_ && !motorAboveShown_)
                    failures_ << QStringLiteral("a false stop: \"%1\"").arg(text.section('\r', 0, 0));
        };
        Configure();
        clock_.SetStep(kStep);
        clock_.onIdle = [this](qint64 now) { Turn(now); };
        const int count = std::uniform_int_distribution<int>(1, 2)(rng_);
        for (int i = 0; i < count; ++i) {
            const auto f = static_cast<Fault>(std::uniform_int_distribution<int>(0, static_cast<int>(Fault::Count) - 1)(rng_));
            injections_.push_back({f, clock_.NowMs() + std::uniform_int_distribution<qint64>(0, 5000)(rng_)});
        }
        // In half the runs a stop that timers bring comes inside one of the first exchanges, or inside
        // one of the reference polls.
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 1) {
            const Fault f = std::uniform_int_distribution<int>(0, 1)(rng_) ? Fault::BoardTimeOut : Fault::AlarmStop;
            const bool onReference = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
            injections_.push_back({f, 0, std::uniform_int_distribution<int>(1, onReference ? 6 : 60)(rng_), onReference});
        }
        // In a third of the runs the replies come late from the start (each exchange then takes
        // several attempts).
        late_ = std::uniform_int_distribution<int>(0, 2)(rng_) == 0;
        if (late_) lateUntil_ = clock_.NowMs() + kLateMs;
        // In half the runs the line dies around the first stop request too, for up to 15 s.
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 1) {
            cutAtStopAfter_ = std::uniform_int_distribution<qint64>(-300, 1500)(rng_);
            cutAtStopFor_ = std::uniform_int_distribution<qint64>(1000, 15000)(rng_);
        }
        start_ = clock_.NowMs();
    }
    ~LinkRun() {
        clock_.onIdle = {};
        runs_.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
        AnalogDriversReady = false;
    }

    QStringList Run() {
        Start();
        TurnUntilAtRest(clock_, start_ + 180000, [this] { return AtRest(); });
        Check();
        return failures_;
    }

    std::string Describe() {
        std::ostringstream s;
        s << Name(mode_) << (saveYes_ ? " (saved)" : "") << " with";
        DescribeInjections(s, injections_, start_, [](Fault f) { return Name(f); },
                           [](const Injection& i) { return i.onReference ? " in reference poll " : " in exchange "; });
        if (late_) s << " replying late from the start";
        if (cutAtStopFor_ > 0) s << " line cut " << cutAtStopAfter_ << " ms from the stop for " << cutAtStopFor_ << " ms";
        s << " [ended at " << (clock_.NowMs() - start_) << " ms, speeds " << speeds_.join(',').toStdString() << ", "
          << stops_ << " stop telegrams, " << saveQuestions_ << " save questions]";
        return s.str();
    }

private:
    // The drive control takes its line from the factory when it is made.
    void Prepare() { link_ = NewControlLine(); }

    bool CycleMode() const { return mode_ != Mode::ValveTrain; }
    bool RealTimeMode() const { return mode_ == Mode::RealTime || mode_ == Mode::RealTimeExtraPause; }
    QPair<int, int> Position() {
        if (RealTimeMode()) return {Form.CurrentCycle, Form.CurrentStep};
        return {1, CycleMode() ? runs_->State().CycleStepIndex : runs_->State().ValveTrainStepIndex};
    }

    // The drive's side of the line: every telegram checked against the stop, then answered by the
    // simulated drive (silent or late while those faults last).
    std::optional<serial::FakeSerialLink::Reply> Answer(const QByteArray& t) {
        ++telegrams_;
        Latch();
        // The same telegram again within one exchange: a re-send of an unanswered one.
        const bool resend = !lineFreed_ && t == lastTelegram_;
        lineFreed_ = false;
        lastTelegram_ = t;
        QString after;  // what went out after the stop request
        int speed = -1;  // the speed this telegram commands (-1: none)
        if (t.size() == basMorvanelSerial::kShortLength) {
            const int word = Word(t, 3);
            if (!(word & 0x0400)) {
                ++statusPolls_;  // the drive acts on nothing
            } else if (word & 0x0040) {
                const int rpm = static_cast<int>(std::lround(Word(t, 5) / 16384.0 * kMaxRPM));
                // A cut around this step: from the telegram on (it is swallowed) or just after its reply.
                if (std::exchange(cutAtNextSpeed_, false)) {
                    const qint64 from = clock_.NowMs() + std::uniform_int_distribution<qint64>(0, 1)(rng_) * 40;
                    cuts_.emplace_back(from, from + std::uniform_int_distribution<qint64>(500, 12000)(rng_));
                }
                speeds_ << QString::number(rpm);
                speed = sentRPM_ = rpm;
                ran_.insert(Position());
                after = QStringLiteral("speed %1").arg(rpm);
            } else {
                ++stops_;
                StopTelegramOut(clock_.NowMs());
            }
        } else if ((Word(t, 3) >> 12) == 14) {
            after = QStringLiteral("parameter %1 written").arg(Word(t, 3) & 0x7FF);
        } else if ((Word(t, 3) & 0x7FF) == 512) {
            if (!resend) ++referenceReads_;
            inReferenceRead_ = true;
        }
        if (stopLatched_ && !after.isEmpty()) {
            if (!resend) failures_ << after + QStringLiteral(" after the stop request");
            else if (checkResends_) failures_ << after + QStringLiteral(" sent again after the stop request");
        }
        if (clock_.NowMs() < silentUntil_ || LineCut(clock_.NowMs())) return std::nullopt;
        // What the drive takes: a speed, or, with a speed swallowed before, the line back.
        if (speed >= 0) heldRPM_ = speed, backAt_ = -1;
        else if (heldRPM_ != sentRPM_ && backAt_ < 0) backAt_ = clock_.NowMs();
        const QByteArray reply = model_.Handle(t, clock_.NowMs());
        if (reply.isEmpty()) return std::nullopt;
        const qint64 delay = clock_.NowMs() < lateUntil_ ? std::uniform_int_distribution<qint64>(30, 120)(rng_)
                                                        : std::uniform_int_distribution<qint64>(2, 30)(rng_);
        return serial::FakeSerialLink::Reply{reply, delay};
    }

    // A stop asked as the runs see it: the window's flags or the drive's stop request.
    void Latch() {
        const bool asked = StopRequested() || FormUnloading || LinkState().StopHeld();
        if (continuing_ && StopRequested() && !FormUnloading && !LinkState().StopHeld()) return;
        continuing_ = false;
        if (asked && !stopLatched_) StopBegins();
        if (asked && cutAtStopFor_ > 0 && !cutAtStopPlaced_) {
            cutAtStopPlaced_ = true;
            const qint64 from = clock_.NowMs() + cutAtStopAfter_;
            cuts_.emplace_back(from, from + cutAtStopFor_);
        }
    }

    // The stop begins: the drive holds the speed last sent, unless the line swallowed it and was not
    // back long enough (and working since) to take it again.
    void StopBegins() {
        stopLatched_ = true;
        const qint64 now = clock_.NowMs();
        if (heldRPM_ == sentRPM_ || backAt_ < 0 || now - backAt_ <= kTakenAgainMs) return;
        for (qint64 t = backAt_; t <= now; t += kStep)
            if (LineFailed(t)) return;
        failures_ << QStringLiteral("the drive held %1 RPM %2 ms after the line came back, %3 RPM commanded")
                         .arg(heldRPM_)
                         .arg(now - backAt_)
                         .arg(sentRPM_);
    }

    bool LineCut(qint64 now) const {
        return std::any_of(cuts_.begin(), cuts_.end(), [now](const auto& c) { return now >= c.first && now < c.second; });
    }

    // The stop sequence waits for the drive: its timer runs, the drive's stop request is set and the
    // drive has not reported the motor at rest.
    bool StopAwaited() const {
        return shell_.TimerActive(core::ShellTimer::StopDrive) && LinkState().StopHeld() && !LinkState().Stopped;
    }

    void StopTelegramOut(qint64 now) {
        lastStopOut_ = now;
        if (stopAwaited_ && firstStopOut_ < 0) firstStopOut_ = now;
    }

    // While the stop is awaited a stop telegram goes out at least every retry time; a drive cut off
    // from the first stop telegram on is told within 6 s in the caption.
    void CheckStop(qint64 now) {
        if (!StopAwaited()) {
            stopAwaited_ = false;
            firstStopOut_ = -1;
            return;
        }
        if (!stopAwaited_) {
            stopAwaited_ = true;
            lastStopOut_ = now;
        }
        if (now - lastStopOut_ > kRetryMs + kStopSlackMs && !gapTold_) {
            gapTold_ = true;
            failures_ << QStringLiteral("no stop telegram for %1 ms at %2 ms with %3 open")
                             .arg(now - lastStopOut_)
                             .arg(now - start_)
                             .arg(common::ModalOpen() ? QStringLiteral("a box") : QStringLiteral("no box"));
        }
        if (firstStopOut_ >= 0 && now - firstStopOut_ >= kToldWithinMs && !toldChecked_) {
            bool cutThroughout = true;
            for (qint64 t = firstStopOut_; t <= now && cutThroughout; t += kStep) cutThroughout = LineCut(t);
            if (cutThroughout) {
                toldChecked_ = true;
                if (!shell_.caption.contains(kSilentWord))
                    failures_ << QStringLiteral("the drive cut off at the stop was not told within %1 ms (caption \"%2\")")
                                     .arg(kToldWithinMs)
                                     .arg(shell_.caption);
            }
        }
    }

    void Configure() {
        SetSeededCycle(runs_->Cycle(), Kind(), mode_ == Mode::Automatic ? 1 : 2, 0.4f, 1, {1000, 2000, 1500}, {1, -1, 0}, true);
        auto& v = runs_->ValveTrain();
        v.info.NumberOfSteps = 3;
        v.info.RampUpTime = 1;
        v.info.RampDownTime = 1;
        v.info.ConfigType = records::NormalTest;
        v.stepRPM = {0, 1000, 2000, 1500};
        v.info.NumberOfSamplesToCollect = 720;
        v.info.EncoderResolution = 720;
        shell_.page = CycleMode() ? QStringLiteral("Cycle") : QStringLiteral("Valve Train");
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

    // One turn of the event loop: the drive control's stop watch, the faults due, the operator (whose
    // input waits for the end of a hold), and the window's timers.
    void Turn(qint64 now) {
        if (!basMorvanelSerial::ExchangeInProgress()) lineFreed_ = true, inReferenceRead_ = false;
        Latch();
        if (control_.StopWatchRunning() && !watchFiring_ && now >= watchDue_) {
            watchDue_ = now + kWatchMs;
            watchFiring_ = true;
            control_.tmrStopDrive_Timer();
            watchFiring_ = false;
        } else if (!control_.StopWatchRunning()) {
            watchDue_ = now + kWatchMs;
        }
        for (Injection& i : injections_) {
            if (i.done) continue;
            const bool due = i.exchange < 0          ? now >= i.at
                             : i.onReference ? inReferenceRead_ && referenceReads_ >= i.exchange
                                             : basMorvanelSerial::ExchangeInProgress() && telegrams_ >= i.exchange;
            if (!due) continue;
            i.done = true;
            Deliver([this, f = i.fault] { Inject(f); }, IsInput(i.fault));
        }
        for (auto it = later_.begin(); it != later_.end();) {
            if (now < it->first) {
                ++it;
                continue;
            }
            Deliver(it->second, true);
            it = later_.erase(it);
        }
        Operator(now);
        shell_.Fire(now);
        if (now >= watchBeatDue_ && !watchBeating_) {
            watchBeating_ = true;
            runs_->Watch().Tick();
            watchBeatDue_ = now + runs_->Watch().NextBeatMs();
            watchBeating_ = false;
        }
        Latch();
        CheckStop(now);
        CheckScaleWatch(now);
        CheckReadsWatch(now);
        CheckMotorAgainstShown(now);
        CheckCaption();
    }

    void SetFault(bool rigsim::Faults::*fault, bool on) { SetModelFault(model_, fault, on); }

    bool ReadsSilenced(qint64 t) const {
        return std::any_of(readsSilenced_.begin(), readsSilenced_.end(),
                           [t](const auto& r) { return t >= r.first && t < r.second; });
    }
    // The line failed at t: cut, silent or late.
    bool LineFailed(qint64 t) const { return LineCut(t) || t < silentUntil_ || t < lateUntil_; }

    // A fault that came at `at` while the motor ran has stopped the test within `within`, unless the
    // test stopped otherwise first or `excused` holds at some moment since; told once as `what`.
    void CheckStoppedWithin(qint64 now, qint64 at, bool& judged, qint64 within, const std::function<bool(qint64)>& excused,
                            const QString& what) {
        if (at < 0 || judged) return;
        if (stopLatched_) {
            judged = true;
            return;
        }
        if (now - at <= within) return;
        judged = true;
        for (qint64 t = at; t <= now; t += kStep)
            if (excused(t)) return;
        failures_ << QStringLiteral("%1 at %2 ms: no stop within %3 ms").arg(what).arg(at - start_).arg(within);
    }

    // A 205, 202 or 100 changed at the keypad while the motor ran stops the test within 3 s, unless
    // the line failed meanwhile (cut, silent, late) or reads were silenced: the watch reads only a
    // drive that answers, and a scale it cannot read stops the test by the reads' own bound.
    void CheckScaleWatch(qint64 now) {
        CheckStoppedWithin(now, scaleChangedAt_, scaleJudged_, kScaleToldWithinMs,
                           [this](qint64 t) { return LineFailed(t) || ReadsSilenced(t); },
                           QStringLiteral("the drive's scale changed at the keypad"));
    }

    // Parameter reads silenced while the motor ran and the drive answered control telegrams stop the
    // test within 6 s, unless the reads came back sooner or the line failed meanwhile.
    void CheckReadsWatch(qint64 now) {
        CheckStoppedWithin(now, readsSilencedAt_, readsJudged_, kReadsToldWithinMs,
                           [this](qint64 t) { return LineFailed(t) || !ReadsSilenced(t); },
                           QStringLiteral("parameter reads silenced"));
    }

    // The motor never turns above 1.05 times the speed shown beyond the ramp's allowance (from the
    // speed shown falling, and from the line's return) for long with no stop asked.
    void CheckMotorAgainstShown(qint64 now) {
        const double shown = vb::Val(LinkState().RPM);
        if (shown < shown_) allowedUntil_ = std::max(allowedUntil_, now + 2000);
        shown_ = shown;
        if (LineFailed(now)) allowedUntil_ = std::max(allowedUntil_, now + 2000);
        const double motor = model_.MotorRPM(now);
        const bool above = TestRunning() && DriveCommanded() && !stopLatched_ && motor > std::max(shown * 1.05, shown + 20);
        motorAboveShown_ = motorAboveShown_ || (above && now > allowedUntil_);
        const bool over = above && now > allowedUntil_;
        if (!over) {
            overSince_ = -1;
            return;
        }
        if (overSince_ < 0) overSince_ = now;
        if (now - overSince_ <= kOverspeedToldWithinMs || overTold_) return;
        overTold_ = true;
        failures_ << QStringLiteral("the motor at %1 RPM above the %2 RPM shown for %3 ms at %4 ms with no stop")
                         .arg(std::lround(motor))
                         .arg(shown)
                         .arg(now - overSince_)
                         .arg(now - start_);
    }

    // Every caption set says the silence at most once and keeps the window's title; the pause's word
    // stands while the test shows as paused, and only then.
    void CheckCaption() {
        for (; captionsSeen_ < shell_.captions.size(); ++captionsSeen_) {
            const QString& c = shell_.captions.at(captionsSeen_);
            if (c.count(QLatin1String("does not answer")) > 1 || !c.contains(kTitle))
                failures_ << QStringLiteral("the caption says \"%1\"").arg(c);
        }
        if (runs_->ShowsPaused() != shell_.caption.contains(kPausedCaption) && !pauseWordFailed_) {
            pauseWordFailed_ = true;
            failures_ << QStringLiteral("paused %1 with the caption \"%2\"").arg(runs_->ShowsPaused()).arg(shell_.caption);
        }
    }

    // Input is handed out at once when nothing holds it, else the moment the hold ends.
    void Deliver(std::function<void()> fn, bool input) {
        if (input && common::UserInputHeld()) common::AfterInputHold(&context_, std::move(fn));
        else fn();
    }

    void Inject(Fault f) {
        const qint64 now = clock_.NowMs();
        const auto later = [&](qint64 most, std::function<void()> fn) {
            later_.emplace_back(now + std::uniform_int_distribution<qint64>(0, most)(rng_), std::move(fn));
        };
        switch (f) {
            case Fault::Stop: OperatorStop(); break;
            case Fault::Pause: Pause(); break;
            case Fault::PauseThenPause:
                Pause();
                later(6000, [this] { Pause(); });
                break;
            case Fault::PauseThenStop:
                Pause();
                later(3000, [this] { OperatorStop(); });
                break;
            case Fault::PauseThenContinue:
                Pause();
                continueWanted_ = true;
                break;
            case Fault::ContinueThenStop:
                Pause();
                continueWanted_ = true;
                stopAfterContinue_ = true;
                break;
            case Fault::ToolboxNext: Click(ToolButton(&frmCycleToolbox::btnNext, &frmValveTrainToolbox::btnNext)); break;
            case Fault::ToolboxPrev: Click(ToolButton(&frmCycleToolbox::btnPrev, &frmValveTrainToolbox::btnPrev)); break;
            case Fault::TypedRPM:
                if (auto* tb = runs_->CycleToolboxWindow(); tb && tb->txtRPM->isEnabled()) {
                    tb->txtRPM->setText(QStringLiteral("1800"));
                    tb->txtRPM_Enter();
                }
                break;
            case Fault::CollectData:
                if (auto* tb = runs_->ValveTrainToolboxWindow()) Click(tb->btnCollectData);
                break;
            case Fault::AlarmStop:
                alarm_ = true;
                shell_.AlarmStop();
                break;
            case Fault::AlarmThenPause:
                alarm_ = true;
                shell_.AlarmStop();
                later(40, [this] { Pause(); });
                break;
            case Fault::BoardTimeOut:
                if (mode_ == Mode::ValveTrain) {
                    boardTimeOut_ = true;
                    break;
                }
                shell_.AlarmStop();
                // Told as a timer tells it: once the handlers and waits have returned.
                common::AfterWaits(&context_, [] {
                    dialogs::MsgBox(QStringLiteral("Stopping Test!\r\nDMA Not Responding"), dialogs::vbOKOnly, AppTitle);
                });
                break;
            case Fault::DriveSilent: silentUntil_ = now + kSilentMs; break;
            case Fault::LineCut: {
                const qint64 until = now + std::uniform_int_distribution<qint64>(500, 12000)(rng_);
                cuts_.emplace_back(now, until);
                break;
            }
            case Fault::DriveLate: lateUntil_ = now + kLateMs; break;
            case Fault::ScaleChanged:
            case Fault::FrequencyChanged:
            case Fault::FeedbackOff:
                if (f == Fault::ScaleChanged) model_.SetRawValue(205, 2 * kMaxRPM * 1000);
                else if (f == Fault::FrequencyChanged) model_.SetValue(202, 50);
                else model_.SetRawValue(100, 0);
                scaleFault_ = true;
                if (TestRunning() && DriveCommanded() && !stopLatched_ && scaleChangedAt_ < 0) scaleChangedAt_ = now;
                break;
            case Fault::ReadsSilenced: {
                SetFault(&rigsim::Faults::silentReads, true);
                scaleFault_ = true;
                const qint64 until = now + std::uniform_int_distribution<qint64>(7000, 10000)(rng_);
                readsSilenced_.emplace_back(now, until);
                later_.emplace_back(until, [this] { SetFault(&rigsim::Faults::silentReads, false); });
                if (TestRunning() && DriveCommanded() && !stopLatched_ && readsSilencedAt_ < 0) readsSilencedAt_ = now;
                break;
            }
            case Fault::CutAtStep: cutAtNextSpeed_ = true; break;
            case Fault::NeverReaches: {
                SetFault(&rigsim::Faults::neverReachReference, true);
                later(20000, [this] { SetFault(&rigsim::Faults::neverReachReference, false); });
                break;
            }
            case Fault::Count: break;
        }
    }

    QToolButton* ToolButton(QToolButton* frmCycleToolbox::*cycle, QToolButton* frmValveTrainToolbox::*valveTrain) {
        return ToolboxButton(*runs_, cycle, valveTrain);
    }
    static void Click(QToolButton* b) { ClickIfEnabled(b); }

    // Pause on the bar; once a stop was asked it changes nothing.
    void Pause() {
        Latch();
        const bool afterStop = stopLatched_;
        const auto state = [this] { return std::make_tuple(TestPaused(), basMorvanel::Run().StepsHeld(), runs_->ShowsPaused()); };
        const auto before = state();
        runs_->PauseDrive();
        if (afterStop && state() != before) failures_ << QStringLiteral("Pause took effect after the stop request");
    }

    void OperatorStop() { testruns::testing::OperatorStop(*runs_); }

    // The manual and valve-train steps go on with Next; the pause dialog's Continue once it may be
    // pressed (with, in some runs, a Stop right after it); a test still going after 20 s is stopped.
    void Operator(qint64 now) {
        if (common::UserInputHeld()) return;
        const bool stepping = mode_ == Mode::Manual || mode_ == Mode::ValveTrain;
        if (stepping && TestRunning() && now - lastNext_ >= 900) {
            lastNext_ = now;
            const int step = CycleMode() ? runs_->State().CycleStepIndex : runs_->State().ValveTrainStepIndex;
            if (step < 3) Click(ToolButton(&frmCycleToolbox::btnNext, &frmValveTrainToolbox::btnNext));
        }
        if (continueWanted_) {
            frmPauseTest* p = runs_->PauseWindow();
            if (!EnableExtraPauseCycleTest) {
                continueWanted_ = false;
                Pause();
            } else if (!TestPaused()) {
                continueWanted_ = false;
            } else if (p && p->isVisible() && p->btnContinue->isEnabled()) {
                continueWanted_ = false;
                p->btnContinue->click();
                if (stopAfterContinue_) OperatorStop();
            }
        }
        if (now - start_ >= 20000 && now - lastStop_ >= 3000 && (TestRunning() || TestPaused())) {
            lastStop_ = now;
            OperatorStop();
        }
    }

    bool AtRest() {
        return TestStopped() && !TestRunning() && !TestPaused() && !runs_->RunInProgress() &&
               !shell_.TimerActive(core::ShellTimer::StopDrive) && !shell_.TimerActive(core::ShellTimer::PausedTest) &&
               !shell_.TimerActive(core::ShellTimer::ChangeRPM) && !basMorvanelSerial::ExchangeInProgress() &&
               clock_.NowMs() - start_ > 6000 && later_.empty() && !continueWanted_ &&
               std::all_of(injections_.begin(), injections_.end(), [](const Injection& i) { return i.done || i.exchange >= 0; });
    }

    void Check() {
        auto fail = [this](const QString& what) { failures_ << what; };
        for (const QString& d : watched_.dropped) fail(d);
        if (runs_->RunInProgress()) fail(QStringLiteral("the run never returned"));
        if (!TestStopped()) fail(QStringLiteral("the test never ended"));
        if (shell_.testLock) fail(QStringLiteral("the bar stays locked"));
        if (shell_.editLock) fail(QStringLiteral("the edit lock stays set"));
        if (TestPaused() || basMorvanel::Run().StepsHeld()) fail(QStringLiteral("the pause state stays set"));
        if (LinkState().StopHeld()) fail(QStringLiteral("the stop left the line held"));
        if (LinkState().HighPriorityRequest) fail(QStringLiteral("HighPriorityRequest left set"));
        if (stops_ == 0) fail(QStringLiteral("no stop telegram"));
        if (saveQuestions_ > 1) fail(QStringLiteral("%1 save questions").arg(saveQuestions_));
        const int notReached = static_cast<int>(dialogsSeam_.MessageTexts().filter(QStringLiteral("does not reach")).size());
        if (notReached > 1) fail(QStringLiteral("%1 speed-not-reached messages").arg(notReached));
        CheckCaption();
        if (shell_.caption != kTitle) fail(QStringLiteral("at rest the caption says \"%1\"").arg(shell_.caption));
        if (pumpOff_ != pumpOn_) fail(QStringLiteral("the pump switched off %1 times, on %2").arg(pumpOff_).arg(pumpOn_));
        // After the stop the tool boxes offer no step until the next Start.
        if (auto* tb = runs_->CycleToolboxWindow())
            for (const auto& [w, name] : {std::pair<QWidget*, const char*>{tb->btnNext, "Next"}, {tb->btnPrev, "Prev"},
                                          {tb->txtRPM, "the RPM entry"}})
                if (w->isEnabled()) fail(QStringLiteral("the cycle tool box offers %1 after the stop").arg(QLatin1String(name)));
        if (auto* tb = runs_->ValveTrainToolboxWindow())
            for (QToolButton* b : {tb->btnNext, tb->btnPrev, tb->btnCollectData})
                if (b->isEnabled()) fail(QStringLiteral("the valve-train tool box offers %1 after the stop").arg(b->text()));
        int expected = 0;
        switch (mode_) {
            case Mode::Manual: break;
            case Mode::Automatic: expected = runs_->Cycle().info.NumberStepsComplete >= 3; break;
            case Mode::RealTime:
            case Mode::RealTimeExtraPause:  // offered once a step was stored
                expected = runs_->Cycle().info.NumberStepsComplete > 0 || runs_->Cycle().info.NumberCyclesComplete > 0;
                break;
            case Mode::ValveTrain: expected = saveQuestions_ > 0 ? 1 : runs_->ValveTrain().info.NumberStepsComplete >= 1; break;
        }
        if (saveQuestions_ != expected) fail(QStringLiteral("%1 save questions where %2 were due").arg(saveQuestions_).arg(expected));
        CheckCounts();
    }

    // The completed counts of the test, and of the stored file read back, name only steps whose speed
    // went out on the line in this test.
    void CheckCounts() {
        if (!CycleMode() || mode_ == Mode::Manual) return;
        CheckCompleteCounts(runs_->Cycle().info, RealTimeMode(), ran_, QStringLiteral("the test"), failures_);
        if (!saveYes_ || saveQuestions_ == 0) return;
        records::CycleFile file;
        CheckStoredCycleFile(QDir(folder_.path()).filePath(QStringLiteral("LINK.DAT")), RealTimeMode(), ran_, failures_, file);
    }

    Mode mode_;
    std::mt19937 rng_;
    common::FakeClock clock_{10000000, kStep};
    TimedShell shell_;
    common::ScopedClock scoped_;
    LingeringDialogs dialogsSeam_;
    std::shared_ptr<serial::FakeSerialLink> link_;
    rigsim::DriveModel model_{1};
    DriveControl control_;
    drive::DriveControlLink controlLink_;
    WatchedLink watched_;
    LinkDriveOperation driveOperation_;
    FakeScreens screens_;
    FakeChecks checks_;
    core::ScriptedSignals live_;
    QTemporaryDir folder_;
    QObject context_;
    std::unique_ptr<TestRunSubsystem> runs_;
    std::vector<Injection> injections_;
    std::vector<std::pair<qint64, std::function<void()>>> later_;
    StepsOut ran_;
    QStringList speeds_;
    QStringList failures_;
    bool saveYes_ = false;
    bool stopLatched_ = false;
    bool continuing_ = false;
    bool continueWanted_ = false;
    bool stopAfterContinue_ = false;
    bool alarm_ = false;
    bool boardTimeOut_ = false;
    bool watchFiring_ = false;
    qint64 watchDue_ = 0;
    bool watchBeating_ = false;
    qint64 watchBeatDue_ = 0;
    qint64 scaleChangedAt_ = -1;  // 205, 202 or 100 changed at the keypad while the motor ran (-1: not)
    bool scaleJudged_ = false;
    bool scaleFault_ = false;     // the drive's scale changed or its reads silenced in this run
    std::vector<std::pair<qint64, qint64>> readsSilenced_;  // parameter reads unanswered from first to second
    qint64 readsSilencedAt_ = -1;  // reads silenced while the motor ran (-1: not)
    bool readsJudged_ = false;
    bool cutAtNextSpeed_ = false;  // the line is cut around the next speed telegram
    int sentRPM_ = -1;             // the speed of the last speed telegram
    int heldRPM_ = -1;             // the speed of the last one the drive took
    qint64 backAt_ = -1;           // the drive's first answer after a speed it did not take
    double shown_ = 0;             // the speed shown as commanded
    qint64 allowedUntil_ = 0;      // the motor may be faster than shown until then
    qint64 overSince_ = -1;
    bool overTold_ = false;
    bool motorAboveShown_ = false;  // the motor turned above the speed shown past its allowance
    qint64 silentUntil_ = -1;
    qint64 lateUntil_ = -1;
    bool late_ = false;
    std::vector<std::pair<qint64, qint64>> cuts_;  // the line is cut from first to second
    qint64 cutAtStopAfter_ = 0;
    qint64 cutAtStopFor_ = 0;
    bool cutAtStopPlaced_ = false;
    bool stopAwaited_ = false;
    qint64 lastStopOut_ = 0;
    qint64 firstStopOut_ = -1;
    bool gapTold_ = false;
    bool toldChecked_ = false;
    int referenceReads_ = 0;
    bool inReferenceRead_ = false;
    qint64 start_ = 0;
    qint64 lastNext_ = 0;
    qint64 lastStop_ = 0;
    bool checkResends_ = false;
    bool lineFreed_ = true;
    QByteArray lastTelegram_;
    int telegrams_ = 0;
    int stops_ = 0;
    int statusPolls_ = 0;
    int saveQuestions_ = 0;
    int pumpOn_ = 0;
    int pumpOff_ = 0;
    qsizetype captionsSeen_ = 0;
    bool pauseWordFailed_ = false;
};

}  // namespace

namespace {
// Runs every mode for the seeds; a failing run prints its seed, at most five.
void RunSeeds(uint32_t count, bool checkResends) {
    testruns::testing::RunSeeds({Mode::Manual, Mode::Automatic, Mode::RealTime, Mode::RealTimeExtraPause, Mode::ValveTrain}, count,
                      104729u, [checkResends](Mode mode, uint32_t seed, std::string* description) {
                          LinkRun run(mode, seed, checkResends);
                          const QStringList failures = run.Run();
                          *description = run.Describe();
                          return failures;
                      });
}
}  // namespace

TEST(LinkFaults, EveryModeOverTheRealDriveLinkEndsAsItShows) { RunSeeds(150, false); }

// Nothing but the stop goes out after a stop request, also inside an exchange under way: an
// unanswered write or speed is not sent again once the stop is asked (the exchange's own stop check
// before each re-send).
TEST(LinkFaults, NothingIsSentAgainAfterTheStopRequest) { RunSeeds(150, true); }

namespace {
// One stop over the real drive link, the line cut both ways from just before the stop and given back
// while every box is still open; the window's timers and the drive's stop watch fire as the loop turns.
class CutLineStop {
public:
    CutLineStop() : scoped_(clock_), control_((Prepare(), nullptr)), controlLink_(control_), guarded_(controlLink_) {
        ResetRunFlags();
        MaxRPM = kMaxRPM;
        MillisecondsBeforeRetryStopDrive = 5000;
        OilPumpTimeOffDelay = 0.2f;
        ConnectOverTheLine(control_);
        model_.SetRawValue(207, 100);  // ramps of 1 s
        model_.SetRawValue(210, 100);
        shell_.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
        boxes_.openMs = [] { return qint64{20000}; };
        driveOperation_.oilPump = [](bool, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
        };
        runs_ = std::make_unique<TestRunSubsystem>(shell_, guarded_, RunPorts{&driveOperation_, &screens_, &checks_, nullptr, &live_});
        shell_.runs = runs_.get();
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopPass(); });
        link_->SetResponder([this](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            const bool stop = t.size() == basMorvanelSerial::kShortLength && !(Word(t, 3) & 0x0040);
            if (stop && firstStop < 0) firstStop = clock_.NowMs();
            if (stop && lastStop >= 0 && firstStopReached < 0) longestGap = std::max(longestGap, clock_.NowMs() - lastStop);
            if (stop) lastStop = clock_.NowMs();
            if (cut) return std::nullopt;
            if (stop && firstStopReached < 0) firstStopReached = clock_.NowMs();
            const QByteArray reply = model_.Handle(t, clock_.NowMs());
            if (reply.isEmpty()) return std::nullopt;
            return serial::FakeSerialLink::Reply{reply, 5};
        });
        clock_.SetStep(kStep);
    }
    ~CutLineStop() {
        clock_.onIdle = {};
        runs_.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
    }

    // The motor at 3000 RPM in a manual test.
    void RunAt3000() {
        guarded_.SetSpeed(3000);
        clock_.Advance(2000);
        PressStart(shell_);
        RunOf(*runs_).Running();
    }

    // Turns the loop until `until` says so or ms have passed; each turn runs `each` first.
    void Turn(qint64 ms, const std::function<bool()>& until = {}) {
        clock_.onIdle = [this](qint64 now) {
            if (control_.StopWatchRunning() && !watchFiring_ && now >= watchDue_) {
                watchDue_ = now + kWatchMs;
                watchFiring_ = true;
                control_.tmrStopDrive_Timer();
                watchFiring_ = false;
            }
            if (each) each(now);
            shell_.Fire(now);
        };
        const qint64 end = clock_.NowMs() + ms;
        while (clock_.NowMs() < end && !(until && until())) {
            clock_.Idle();
            QCoreApplication::processEvents();
        }
    }

    void Prepare() { link_ = NewControlLine(); }

    common::FakeClock clock_{10000000, kStep};
    TimedShell shell_{clock_};
    common::ScopedClock scoped_;
    LingeringDialogs boxes_;
    std::shared_ptr<serial::FakeSerialLink> link_;
    rigsim::DriveModel model_{1};
    DriveControl control_;
    drive::DriveControlLink controlLink_;
    drive::GuardedDriveLink guarded_;
    FakeDriveOperation driveOperation_;
    FakeScreens screens_;
    FakeChecks checks_;
    core::ScriptedSignals live_;
    std::unique_ptr<TestRunSubsystem> runs_;
    std::function<void(qint64)> each;
    bool watchFiring_ = false;
    qint64 watchDue_ = 0;
    bool cut = false;
    qint64 firstStop = -1;         // the first stop telegram the program sent
    qint64 firstStopReached = -1;  // the first that reached the drive
    qint64 lastStop = -1;
    qint64 longestGap = 0;         // between stop telegrams until one reached the drive
};
}  // namespace

// A manual test at 3000 RPM, the line cut both ways, Esc: the caption tells within 6 s of the first
// stop telegram that the drive does not answer, and the box follows once the handlers and waits have
// returned. The line given back with the box left open: a stop telegram reaches the drive within 3 s,
// the motor comes to rest and the caption is the window's own again. Until then a stop telegram went
// out at least every retry time.
TEST(LinkFaults, ADriveCutOffAtTheStopIsToldAndTheStopGoesOnUnderTheBox) {
    CutLineStop r;
    r.RunAt3000();
    ASSERT_GT(r.model_.MotorRPM(r.clock_.NowMs()), 2900);
    r.cut = true;
    r.shell_.PressStop();
    qint64 toldAt = -1;
    qint64 boxAt = -1;
    qint64 givenBack = -1;
    r.each = [&](qint64 now) {
        if (toldAt < 0 && r.shell_.caption.contains(kSilentWord)) toldAt = now;
        if (boxAt < 0 && !r.boxes_.OpenNotices().isEmpty()) boxAt = now;
        // Given back 2 s into the box.
        if (boxAt >= 0 && givenBack < 0 && now - boxAt >= 2000) {
            givenBack = now;
            r.cut = false;
        }
    };
    r.Turn(60000, [&] { return TestStopped(); });
    ASSERT_GE(r.firstStop, 0);
    ASSERT_GE(toldAt, 0) << "never told";
    EXPECT_LE(toldAt - r.firstStop, kToldWithinMs);
    // The box waits until the drive's own stop poll has returned (it would hold that poll's waits).
    ASSERT_GE(boxAt, 0);
    ASSERT_GE(givenBack, 0);
    ASSERT_GE(r.firstStopReached, givenBack);
    EXPECT_LE(r.firstStopReached - givenBack, 3000) << "the stop waited for the box";
    // The retry time counts from the start of each command, which waits out the drive's whole poll.
    EXPECT_LE(r.longestGap, MillisecondsBeforeRetryStopDrive);
    EXPECT_TRUE(TestStopped());
    EXPECT_LT(r.model_.MotorRPM(r.clock_.NowMs()), 1);
    EXPECT_EQ(r.shell_.caption, "Morvanel - Test - Cycle");
    // The unconfirmed stop's box, then the confirmation in its place.
    ASSERT_EQ(r.boxes_.MessageTexts().size(), 2);
    EXPECT_TRUE(r.boxes_.MessageTexts().first().startsWith("The drive does not confirm the stop command!"));
    EXPECT_TRUE(r.boxes_.MessageTexts()[1].contains("now confirms the stop"));
}

// The line cut and given back twice while the motor ramps down slowly, the boxes open a while: the
// caption tells each silence within 6 s and goes back to the stop in progress each time the drive
// answers again; the motor comes to rest and the caption is the window's own again.
TEST(LinkFaults, TheCaptionFollowsTheLineCutAndGivenBackDuringTheStop) {
    CutLineStop r;
    r.model_.SetRawValue(210, 6000);
    r.boxes_.openMs = [] { return qint64{3000}; };
    r.RunAt3000();
    ASSERT_GT(r.model_.MotorRPM(r.clock_.NowMs()), 2900);
    const QString stopping = QStringLiteral("Morvanel - Test - Cycle - Stopping the drive...");
    r.shell_.PressStop();
    r.Turn(1000);
    for (int cut = 0; cut < 2; ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_GT(r.model_.MotorRPM(r.clock_.NowMs()), 100) << "the motor rested before the cut";
        EXPECT_EQ(r.shell_.caption, stopping);
        r.cut = true;
        r.Turn(kToldWithinMs, [&] { return r.shell_.caption.contains(kSilentWord); });
        EXPECT_TRUE(r.shell_.caption.contains(kSilentWord)) << r.shell_.caption.toStdString();
        r.cut = false;
        r.Turn(MillisecondsBeforeRetryStopDrive + 3000, [&] { return r.shell_.caption == stopping; });
        EXPECT_EQ(r.shell_.caption, stopping);
    }
    r.Turn(120000, [&] { return TestStopped(); });
    EXPECT_TRUE(TestStopped());
    EXPECT_EQ(r.shell_.caption, "Morvanel - Test - Cycle");
}

// The unconfirmed stop's box holds nothing: with the box left open (no OK), the line given back ends
// the stop, the pump's run-on and the test, and the box then says that the drive confirms the stop.
TEST(LinkFaults, TheUnconfirmedStopsBoxHoldsNoDutyAndSaysWhenTheDriveConfirms) {
    CutLineStop r;
    r.RunAt3000();
    r.cut = true;
    r.shell_.PressStop();
    r.Turn(30000, [&] { return !r.boxes_.OpenNotices().isEmpty(); });
    ASSERT_EQ(r.boxes_.OpenNotices().size(), 1);
    EXPECT_TRUE(r.boxes_.OpenNotices().first().startsWith("The drive does not confirm the stop command!"));
    EXPECT_FALSE(common::ModalOpen());
    r.cut = false;
    r.Turn(20000, [&] { return TestStopped(); });
    EXPECT_TRUE(TestStopped()) << "the end waited for the box";
    EXPECT_LT(r.model_.MotorRPM(r.clock_.NowMs()), 1);
    ASSERT_EQ(r.boxes_.OpenNotices().size(), 1);
    EXPECT_EQ(r.boxes_.OpenNotices().first(), "The drive now confirms the stop: the motor is at rest.");
    EXPECT_EQ(r.shell_.caption, "Morvanel - Test - Cycle");
}

// Leaving on a cut line (Yes to the question during a manual test at 3000 RPM): the stop sequence
// takes the stop (the caption says so), and the last stop before the line closes tells what it
// found: a box before the window goes, or at the session's end the error log and a record the next
// start tells. A drive that answers that last stop is not told as unconfirmed, whatever the earlier
// stops found. The leave question says the drive does not confirm rather than that the motor stops.
TEST(LinkFaults, LeavingOnACutLineNeverEndsInSilence) {
    struct Case {
        const char* what;
        bool sessionEnd;
        bool givenBackBeforeTheLastStop;
    };
    for (const Case& c : {Case{"close box", false, false}, Case{"session's end", true, false},
                          Case{"line back before the last stop", false, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        CutLineStop r;
        AppPath = data.path();
        r.RunAt3000();
        r.cut = true;
        r.Turn(1500);
        r.runs_->StopForLeaving();
        EXPECT_NE(r.shell_.caption, "Morvanel - Test - Cycle");  // the stop (or the silence) is told
        EXPECT_FALSE(TestRunning());
        r.Turn(8000);
        EXPECT_TRUE(r.shell_.caption.contains(kSilentWord)) << r.shell_.caption.toStdString();
        EXPECT_TRUE(r.runs_->LeaveQuestion().startsWith("The drive does not confirm the stop command!"))
            << r.runs_->LeaveQuestion().toStdString();
        FormUnloading = true;  // the unload: the waits end, the held-back box is dropped
        if (c.givenBackBeforeTheLastStop) {
            r.cut = false;
            r.Turn(1000);
        }
        r.boxes_.Clear();
        r.boxes_.openMs = {};
        dialogs::SetSessionEnding(c.sessionEnd);
        const int stopsBefore = r.lastStop >= 0 ? 1 : 0;
        const bool confirmed = r.runs_->LastStop(true);
        dialogs::SetSessionEnding(false);
        EXPECT_GE(stopsBefore, 1);
        EXPECT_EQ(confirmed, c.givenBackBeforeTheLastStop);
        const bool boxed = !r.boxes_.MessageTexts().filter("The drive has not confirmed the stop.").isEmpty();
        const QString kept = core::KeptUntold(QStringLiteral("Stop"));
        EXPECT_EQ(boxed, !c.sessionEnd && !c.givenBackBeforeTheLastStop);
        EXPECT_EQ(!kept.isEmpty(), c.sessionEnd) << kept.toStdString();
        if (c.sessionEnd) EXPECT_TRUE(kept.contains("had not confirmed the stop")) << kept.toStdString();
        FormUnloading = false;
        AppPath.clear();
    }
}

namespace {
// A manual test over the real drive link with the program's readers of the drive: the tool box's
// refresh, the window's scan, the run watch's beat and the caption's judge of a silent drive, each at
// its own beat as the loop turns on the fake clock; the drive's scale read as its keeper reads it.
class ReadersRun {
public:
    ReadersRun() : scoped_(clock_), control_((Prepare(), nullptr)), controlLink_(control_), guarded_(controlLink_), operation_(guarded_) {
        ResetRunFlags();
        MaxRPM = kMaxRPM;
        MillisecondsBeforeRetryStopDrive = 1000;
        OilPumpTimeOnDelay = 0.3f;
        OilPumpTimeOffDelay = 0.2f;
        StopRampTime = 2;
        ConnectOverTheLine(control_);
        model_.SetRawValue(207, 100);  // ramps of 1 s
        model_.SetRawValue(210, 100);
        shell_.SetPageCaption(kTitle);
        operation_.oilPump = [](bool, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
        };
        checks_.saveTest = [](bool) { return false; };
        live_.ReadAllSignals = [this] {
            if (DriveCommanded() && !LinkState().StopHeld() && guarded_.DriveReady()) guarded_.Speed();
        };
        runs_ = std::make_unique<TestRunSubsystem>(shell_, guarded_, RunPorts{&operation_, &screens_, &checks_, nullptr, &live_});
        shell_.runs = runs_.get();
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopPass(); });
        shell_.SetTimerHandler(core::ShellTimer::CycleAnalog, [this] { runs_->CycleAnalogPass(); });
        link_->SetResponder([this](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            const QByteArray reply = model_.Handle(t, clock_.NowMs());
            if (reply.isEmpty()) return std::nullopt;
            if (t.size() == basMorvanelSerial::kShortLength) lastControlReply_ = clock_.NowMs();
            return serial::FakeSerialLink::Reply{reply, 5};
        });
        SetCycleSteps(runs_->Cycle(), records::ManualStep, {2000, 3000}, 1, 0.4f);
        runs_->LoadCycleToolbox();
        clock_.SetStep(kStep);
        clock_.onIdle = [this](qint64 now) { Turn(now); };
    }
    ~ReadersRun() {
        clock_.onIdle = {};
        runs_.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
    }

    void Turn(qint64 now) {
        if (control_.StopWatchRunning() && !watchFiring_ && now >= watchDue_) {
            watchDue_ = now + kWatchMs;
            watchFiring_ = true;
            control_.tmrStopDrive_Timer();
            watchFiring_ = false;
        }
        if (auto* tb = runs_->CycleToolboxWindow(); tb && tb->tmrRPM->isActive() && now >= refreshDue_) {
            refreshDue_ = now + tb->tmrRPM->interval();
            tb->UpdateRPMDisplay();
        }
        if (!beating_ && now - controlLink_.LastStatusReply().tick >= 400 && guarded_.DriveReady() &&
            !LinkState().StopHeld()) {
            // The motor's beat, whatever its phase: the drive's status asked once nothing came for a while.
            guarded_.PollStatus();
            operation_.AnnounceMotor();
        }
        if (now >= beatDue_ && !beating_) {
            beating_ = true;
            runs_->Watch().Tick();
            beatDue_ = now + runs_->Watch().NextBeatMs();
            beating_ = false;
        }
        if (now >= silenceDue_) {
            silenceDue_ = now + TestRunSubsystem::kSilenceWatchMs;
            runs_->JudgeDriveSilence();
        }
        shell_.Fire(now);
    }
    void TurnFor(qint64 ms, const std::function<bool()>& until = {}) {
        const qint64 end = clock_.NowMs() + ms;
        while (clock_.NowMs() < end && !(until && until())) {
            clock_.Idle();
            QCoreApplication::processEvents();
        }
    }
    void SetFault(bool rigsim::Faults::*fault, bool on) { SetModelFault(model_, fault, on); }
    void Prepare() { link_ = NewControlLine(); }

    common::FakeClock clock_{10000000, kStep};
    TimedShell shell_{clock_};
    common::ScopedClock scoped_;
    dialogs::ScopedScriptedDialogs boxes_;
    std::shared_ptr<serial::FakeSerialLink> link_;
    rigsim::DriveModel model_{1};
    DriveControl control_;
    drive::DriveControlLink controlLink_;
    drive::GuardedDriveLink guarded_;
    LinkDriveOperation operation_;
    FakeScreens screens_;
    FakeChecks checks_;
    core::ScriptedSignals live_;
    std::unique_ptr<TestRunSubsystem> runs_;
    qint64 lastControlReply_ = -1;  // the drive's last answer to a control telegram
    bool watchFiring_ = false, beating_ = false;
    qint64 watchDue_ = 0, refreshDue_ = 0, beatDue_ = 0, silenceDue_ = 0;
};
}  // namespace

// A manual test at 2000 RPM; the drive leaves parameter reads unanswered but answers every control
// telegram, and its 205 is raised at the keypad. The watch stops the test with its own words, and no
// caption on the way says that the drive does not answer: it answers. Nor does the stop that follows,
// which the drive answers but cannot confirm (its confirmation is a read): it is told unconfirmed, not
// as a lost line.
TEST(LinkFaults, ReadsUnansweredWhileTheDriveAnswersItsControlTelegramsAreNoSilence) {
    ReadersRun r;
    StartSeededTest(r.shell_, *r.runs_, RunKind::Manual);
    ASSERT_TRUE(TestRunning());
    r.TurnFor(2000);
    ASSERT_GT(r.model_.MotorRPM(r.clock_.NowMs()), 1900);
    const qsizetype before = r.shell_.captions.size();
    r.SetFault(&rigsim::Faults::silentReads, true);
    r.model_.SetRawValue(205, 2 * kMaxRPM * 1000);
    const auto watchStopped = [&] {
        return !r.boxes_.OpenNotices().filter("gives no value for its maximum reference (parameter 205)").isEmpty();
    };
    r.TurnFor(kReadsToldWithinMs, watchStopped);
    EXPECT_TRUE(watchStopped()) << r.boxes_.OpenNotices().join('|').toStdString();
    EXPECT_TRUE(StopRequested());
    // The stop goes on while reads stay unanswered, then they are answered again.
    const auto unconfirmed = [&] {
        return !r.boxes_.OpenNotices().filter("The drive does not confirm the stop command!").isEmpty();
    };
    r.TurnFor(30000, unconfirmed);
    EXPECT_TRUE(unconfirmed()) << r.boxes_.OpenNotices().join('|').toStdString();
    r.SetFault(&rigsim::Faults::silentReads, false);
    r.TurnFor(30000, [] { return TestStopped(); });
    EXPECT_TRUE(TestStopped());
    for (qsizetype i = before; i < r.shell_.captions.size(); ++i)
        EXPECT_FALSE(r.shell_.captions.at(i).contains(kSilentWord)) << r.shell_.captions.at(i).toStdString();
    for (const QString& told : r.boxes_.MessageTexts() + r.boxes_.OpenNotices())
        EXPECT_FALSE(told.contains(kSilentWord)) << told.toStdString();
    EXPECT_GE(r.lastControlReply_, 0);
}
