// Seeded fault injection over the real drive link for the speed read-outs: the runs command the drive
// control and its serial layer, which speak FC telegrams over an in-process line to the simulated
// drive, all on the fake clock, while the line dies and comes back at random moments (in every kind of
// cycle test, and in the stop that an operator's Stop at a random moment brings). The window's scan
// reads the drive's speed as the program's does. On every turn: no read-out shows a speed older than
// 1 s as fresh (ACT RPM of the tool box, the drive reading the screen's items show), and a drive
// that has left a telegram unanswered for 2 s during a test is told, also after a page switch rewrote
// the caption; no caption says it twice or loses the program's title, and none says it at rest. A
// failing run prints its seed.
#include "testruns/runs_testing.h"
#include "testruns/faultruns_testing.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"
#include "core/driveinitialize.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "core/signalscan.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "platform/serial/fakeseriallink.h"
#include "sim/drivemodel.h"
#include "testruns/cycletoolbox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using basMorvanelSerial::LinkState;

namespace {

enum class Mode { Manual, Automatic, RealTime };
const char* Name(Mode m) {
    static const char* names[] = {"manual", "automatic", "real time"};
    return names[static_cast<int>(m)];
}

constexpr qint64 kStep = 5;          // ms of fake time per event-loop turn
constexpr qint64 kWatchMs = 100;     // the drive control's stop watch
constexpr qint64 kMarksMs = 100;     // the read-outs' marks are judged this often
constexpr qint64 kSilenceMs = 250;   // the silence watch
constexpr qint64 kBeatMs = 250;      // the motor's beat
constexpr qint64 kAttemptMs = 50;    // a reply is taken at the end of its attempt
constexpr int16_t kMaxRPM = 10000;

int Word(const QByteArray& t, int i) { return static_cast<uint8_t>(t.at(i)) * 256 + static_cast<uint8_t>(t.at(i + 1)); }

class ReadoutRun {
public:
    ReadoutRun(Mode mode, uint32_t seed)
        : mode_(mode), rng_(seed), shell_(clock_), scoped_(clock_), control_((Prepare(), nullptr)),
          controlLink_(control_), guarded_(controlLink_), readings_(control_) {
        ResetRunFlags();
        MaxRPM = kMaxRPM;
        MillisecondsBeforeRetryStopDrive = 1000;
        OilPumpTimeOnDelay = 0.3f;
        OilPumpTimeOffDelay = 0.2f;
        StopRampTime = 2;
        LapTimeBetweenRPMs = 0.4f;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.4f;
        LastCycleDataDirectory = folder_.path();
        control_.SetManualStopWatch(true);
        control_.setDriveConnected(true);
        control_.setCommPort(QStringLiteral("1"));
        control_.setDriveAddress(QStringLiteral("01"));
        control_.setMaxRPM(kMaxRPM);
        control_.OpenSerialPort();
        model_.SetRawValue(210, 100);  // the stop ramp: 1 s
        shell_.SetPageCaption(QStringLiteral("Morvanel"));
        driveOperation_.oilPump = [](bool, float seconds) {
            if (seconds > 0) common::Wait(static_cast<qint64>(seconds * 1000.0f));
        };
        // The stop watch's frequency in the simulated drive's scale.
        driveOperation_.maxFrequency = 50;
        driveOperation_.driveScale = kMaxRPM;
        screens_.stripChart = true;
        checks_.saveTest = [](bool) { return false; };
        scan_.Drive = &readings_;
        scan_.DriveSignalRPMTurnedOn = true;
        // The motor's owner as it composes the reading: the last reply's actual value in the drive's
        // scale, or the speed read when that is the last reply.
        driveOperation_.motorNow = [this] {
            const drive::DriveLink::StatusReply reply = controlLink_.LastStatusReply();
            drive::MotorReading m;
            if (reply.tick < 0) return m;
            m.tick = reply.tick;
            m.running = (reply.status & 0x0800) != 0;
            m.rpm = std::round(std::abs(static_cast<double>(static_cast<int16_t>(reply.mainActual))) / 16384.0 * kMaxRPM);
            if (controlLink_.AnsweredTick(517) >= reply.tick) m.rpm = std::abs(static_cast<double>(controlLink_.MeasuredRPM()));
            return m;
        };
        live_.ReadAllSignals = [this] { scan_.ReadAllSignals(false); };
        live_.ReadDriveSignals = [this] { scan_.ReadAllSignals(false); };
        runs_ = std::make_unique<TestRunSubsystem>(shell_, guarded_, RunPorts{&driveOperation_, &screens_, &checks_, nullptr, &live_});
        shell_.runs = runs_.get();
        shell_.SetTimerHandler(core::ShellTimer::StopDrive, [this] { runs_->StopPass(); });
        shell_.SetTimerHandler(core::ShellTimer::CycleAnalog, [this] { runs_->CycleAnalogPass(); });
        link_->SetResponder([this](const QByteArray& t) { return Answer(t); });
        Configure();
        clock_.SetStep(kStep);
        clock_.onIdle = [this](qint64 now) { Turn(now); };
        start_ = clock_.NowMs();
        // The line dies and comes back two to four times in the first 12 s.
        const int cuts = std::uniform_int_distribution<int>(2, 4)(rng_);
        for (int i = 0; i < cuts; ++i) {
            const qint64 at = start_ + std::uniform_int_distribution<qint64>(0, 12000)(rng_);
            cuts_.emplace_back(at, at + std::uniform_int_distribution<qint64>(150, 4000)(rng_));
        }
        stopAt_ = start_ + std::uniform_int_distribution<qint64>(2000, 14000)(rng_);
        // Once, the caption is put back to the page's own title, as a page switch does.
        retitleAt_ = start_ + std::uniform_int_distribution<qint64>(0, 14000)(rng_);
    }
    ~ReadoutRun() {
        clock_.onIdle = {};
        runs_.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
    }

    QStringList Run() {
        PressStart(shell_);
        switch (mode_) {
            case Mode::Manual: runs_->CycleManualTest(); break;
            case Mode::Automatic: runs_->CycleAutoTest(); break;
            case Mode::RealTime: runs_->CycleRealTimeTest(); break;
        }
        const qint64 limit = start_ + 120000;
        while (clock_.NowMs() < limit && !AtRest()) clock_.Idle();
        if (!TestStopped()) failures_ << QStringLiteral("the test never ended");
        CheckCaptions();
        // The drive answered the stop and the motor is at rest: no silence told.
        if (shell_.caption.contains(QLatin1String("does not answer")))
            failures_ << QStringLiteral("at rest the caption says \"%1\"").arg(shell_.caption);
        failures_.removeDuplicates();
        return failures_;
    }

    std::string Describe() {
        std::ostringstream s;
        s << Name(mode_) << ", line cut";
        for (const auto& [from, to] : cuts_) s << " " << (from - start_) << "-" << (to - start_) << " ms";
        s << ", Stop at " << (stopAt_ - start_) << " ms, ended at " << (clock_.NowMs() - start_) << " ms";
        return s.str();
    }

private:
    void Prepare() {
        basMorvanelSerial::ResetLinkState();
        link_ = std::make_shared<serial::FakeSerialLink>();
        DriveControl::SetLinkFactory([this] { return link_; });
    }

    bool LineDead(qint64 now) const {
        return std::any_of(cuts_.begin(), cuts_.end(), [now](const auto& c) { return now >= c.first && now < c.second; });
    }

    void Configure() {
        auto& c = runs_->Cycle();
        c.info.NumberOfSteps = 3;
        c.info.NumberOfCycles = mode_ == Mode::Automatic ? 1 : 3;
        c.info.CycleType = mode_ == Mode::Manual      ? records::ManualStep
                           : mode_ == Mode::Automatic ? records::AutomaticStep
                                                      : records::RealTime;
        c.info.DelayBeforeRead = 1.5f;
        c.info.RampUpTime = 1;
        c.info.RampDownTime = 1;
        c.info.CycleStopStyle = records::StopByCycles;
        c.CycleInitialRamp = 1;
        c.steps.Resize(3);
        const int16_t rpm[] = {0, 1000, 3000, 2000};
        for (int i = 1; i <= 3; ++i) {
            c.steps.RPM[static_cast<size_t>(i)] = rpm[i];
            c.steps.CollectData[static_cast<size_t>(i)] = true;
            c.steps.Ramp[static_cast<size_t>(i)] = 1;
            c.steps.RampNoFeedback[static_cast<size_t>(i)] = 1;
        }
        shell_.page = QStringLiteral("Cycle");
        if (mode_ != Mode::RealTime) runs_->LoadCycleToolbox();
    }

    // The drive's side of the line: silent while the line is cut, else the simulated drive. The moments
    // the program can have taken a speed (517) or an output frequency (518) are noted.
    std::optional<serial::FakeSerialLink::Reply> Answer(const QByteArray& t) {
        const qint64 now = clock_.NowMs();
        const bool read = t.size() == basMorvanelSerial::kLongLength && (Word(t, 3) >> 12) == (basMorvanelSerial::kTaskRead >> 12);
        // Every telegram asks a reply.
        if (t.size() == basMorvanelSerial::kShortLength && (Word(t, 3) & 0x0040) && firstSpeed_ < 0) firstSpeed_ = now;
        if (LineDead(now)) {
            if (firstUnanswered_ <= lastReply_) firstUnanswered_ = now;
            return std::nullopt;
        }
        const QByteArray reply = model_.Handle(t, now);
        if (reply.isEmpty()) return std::nullopt;
        const qint64 delay = std::uniform_int_distribution<qint64>(2, 30)(rng_);
        lastReply_ = now + delay;
        const int pnu = Word(t, 3) & 0x7FF;
        if (read && (pnu == 517 || pnu == 518)) lastSpeed_ = now + delay;
        return serial::FakeSerialLink::Reply{reply, delay};
    }

    void Turn(qint64 now) {
        if (control_.StopWatchRunning() && !watchFiring_ && now >= watchDue_) {
            watchDue_ = now + kWatchMs;
            watchFiring_ = true;
            control_.tmrStopDrive_Timer();
            watchFiring_ = false;
        } else if (!control_.StopWatchRunning()) {
            watchDue_ = now + kWatchMs;
        }
        if (!stopped_ && now >= stopAt_ && !common::UserInputHeld()) {
            stopped_ = true;
            OperatorStop(*runs_);
        }
        if (mode_ == Mode::Manual && TestRunning() && !common::UserInputHeld() && now - lastNext_ >= 1500) {
            lastNext_ = now;
            if (auto* tb = runs_->CycleToolboxWindow()) ClickIfEnabled(tb->btnNext);
        }
        if (auto* tb = runs_->CycleToolboxWindow(); tb && tb->tmrRPM->isActive() && now >= refreshDue_) {
            refreshDue_ = now + tb->tmrRPM->interval();
            if (!refreshing_) {
                refreshing_ = true;
                tb->UpdateRPMDisplay();
                refreshing_ = false;
            }
        }
        if (now >= beatDue_) {
            // The motor's beat announces each new reading.
            beatDue_ = now + kBeatMs;
            driveOperation_.AnnounceMotor();
        }
        if (now >= silenceDue_) {
            silenceDue_ = now + kSilenceMs;
            runs_->JudgeDriveSilence();
        }
        if (now >= marksDue_) {
            marksDue_ = now + kMarksMs;
            display::JudgeReadingAges();
        }
        if (retitleAt_ >= 0 && now >= retitleAt_) {
            retitleAt_ = -1;
            retitled_ = now;
            shell_.SetPageCaption(QStringLiteral("Morvanel"));
        }
        shell_.Fire(now);
        CheckCaptions();
        Check(now);
    }

    // Every caption set says the silence at most once and keeps the program's title.
    void CheckCaptions() {
        for (; captionsSeen_ < shell_.captions.size(); ++captionsSeen_) {
            const QString& c = shell_.captions.at(captionsSeen_);
            if (c.count(QLatin1String("does not answer")) > 1 || !c.contains(QLatin1String("Morvanel")))
                failures_ << QStringLiteral("the caption says \"%1\"").arg(c);
        }
    }

    // The invariants of the read-outs on this turn.
    void Check(qint64 now) {
        if (!DriveCommanded()) return;
        // A speed shown as fresh came from the drive within 1 s (and the attempt that took it, and
        // the marks' judging beat); at the test's start the rest shown holds for 1 s from the first speed.
        // Every reply carries the motor's actual value.
        const qint64 newest = std::max(lastReply_, firstSpeed_);
        const bool fresh = newest >= 0 && now - newest <= display::kFreshReadingMs + kAttemptMs + kMarksMs;
        if (auto* tb = runs_->CycleToolboxWindow(); tb && !display::ShownStale(tb->ActRPM) && !fresh)
            failures_ << QStringLiteral("ACT RPM shows %1 as fresh, %2 ms after the drive last gave a speed")
                             .arg(tb->ActRPM->Value())
                             .arg(newest < 0 ? -1 : now - newest);
        const drive::MotorReading motor = driveOperation_.Motor();
        if (display::ReadingFresh(motor.tick) && !(lastReply_ >= 0 && now - lastReply_ <= display::kFreshReadingMs + kAttemptMs))
            failures_ << QStringLiteral("the screen's Actual RPM holds %1 as fresh, %2 ms after the drive last gave a speed")
                             .arg(motor.rpm)
                             .arg(lastReply_ < 0 ? -1 : now - lastReply_);
        // Left unanswered for 2 s since it was first asked: told (by the stop, while it tells it), and
        // told again by the next look of the silence watch after the caption was rewritten.
        const bool rewritten = retitled_ >= 0 && now - retitled_ <= kSilenceMs;
        if (LineDead(now) && firstUnanswered_ > lastReply_ && now - firstUnanswered_ >= 2000 && !rewritten &&
            !shell_.caption.startsWith(QLatin1String("The drive does not answer: speed unknown")) &&
            !shell_.caption.contains(QLatin1String("The drive does not answer; the stop command keeps being sent")))
            failures_ << QStringLiteral("the drive silent for %1 ms is not told (caption \"%2\")").arg(now - firstUnanswered_).arg(shell_.caption);
    }

    bool AtRest() {
        return TestStopped() && !TestRunning() && !runs_->RunInProgress() && !shell_.TimerActive(core::ShellTimer::StopDrive) &&
               !shell_.TimerActive(core::ShellTimer::ChangeRPM) && !basMorvanelSerial::ExchangeInProgress() && stopped_;
    }

    Mode mode_;
    std::mt19937 rng_;
    common::FakeClock clock_{10000000, kStep};
    TimedShell shell_;
    common::ScopedClock scoped_;
    dialogs::ScopedScriptedDialogs dialogs_;
    std::shared_ptr<serial::FakeSerialLink> link_;
    rigsim::DriveModel model_{1};
    DriveControl control_;
    drive::DriveControlLink controlLink_;
    drive::GuardedDriveLink guarded_;
    DriveReadingsOf<DriveControl> readings_;
    SignalScan scan_;
    FakeDriveOperation driveOperation_;
    FakeScreens screens_;
    FakeChecks checks_;
    core::ScriptedSignals live_;
    QTemporaryDir folder_;
    std::unique_ptr<TestRunSubsystem> runs_;
    std::vector<std::pair<qint64, qint64>> cuts_;
    QStringList failures_;
    qint64 start_ = 0;
    qint64 stopAt_ = 0;
    bool stopped_ = false;
    qint64 retitleAt_ = -1;
    qint64 retitled_ = -1;
    qsizetype captionsSeen_ = 0;
    qint64 lastNext_ = 0;
    qint64 firstSpeed_ = -1;      // the first speed telegram
    qint64 lastSpeed_ = -1;       // the last reply giving the speed or the output frequency, as it arrived
    qint64 lastReply_ = -1;       // the last reply of any kind, as it arrived
    qint64 firstUnanswered_ = -1;  // the first telegram the cut line left unanswered since the last reply
    bool watchFiring_ = false;
    bool refreshing_ = false;
    qint64 watchDue_ = 0, refreshDue_ = 0, silenceDue_ = 0, marksDue_ = 0, beatDue_ = 0;
};

}  // namespace

// Every kind of cycle test with the line dying and coming back at random moments, through its stop.
TEST(ReadoutFaults, NoReadoutShowsAnOldSpeedAsCurrentAndSilenceIsTold) {
    const QByteArray only = qgetenv("MORVANEL_FAULT_SEED");
    const uint32_t first = only.isEmpty() ? 1 : only.toUInt();
    const uint32_t last = only.isEmpty() ? 40 : first;
    int failed = 0;
    for (Mode mode : {Mode::Manual, Mode::Automatic, Mode::RealTime}) {
        for (uint32_t seed = first; seed <= last && failed < 5; ++seed) {
            ReadoutRun run(mode, seed * 7919u + static_cast<uint32_t>(mode));
            const QStringList failures = run.Run();
            if (failures.isEmpty()) continue;
            ++failed;
            ADD_FAILURE() << "seed " << seed << ": " << run.Describe() << ": " << failures.mid(0, 3).join("; ").toStdString();
        }
    }
}
