#pragma once
// Fakes for the test-run tests: a shell that records its timers and locks (and one whose timers fire
// on the fake clock), a drive that answers as scripted, the neighbours' ports with scripted answers,
// and a fixture that installs the fake clock and the scripted dialogs. The dialogs are a parameter so
// that only the test files include their seam:
//   using RunsFixture = testruns::testing::BasicRunsFixture<dialogs::ScopedScriptedDialogs>;
#include "common/clock.h"
#include "core/basmorvanel.h"
#include "core/neighbours_testing.h"
#include "core/runkeeper_testing.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "core/ports/drivelink.h"
#include "testruns/testrunsubsystem.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <type_traits>
#include <utility>

namespace testruns::testing {

class FakeShell : public core::Shell {
public:
    // Stop on the bar (or Esc, a tool box's Stop), as the window takes it.
    void PressStop() {
        if (runs) runs->RequestStop(ports::StopReason::Operator);
    }
    // The scan's alarm stop or a board fault, as the window hands it on.
    void AlarmStop() {
        if (runs) runs->RequestStop(ports::StopReason::Alarm);
    }
    void SetTestLock(bool on) override { testLock = on; }
    void SetEditLock(bool on) override { editLock = on; }
    void StartTimer(core::ShellTimer t) override { active[static_cast<size_t>(t)] = true; }
    void StopTimer(core::ShellTimer t) override { active[static_cast<size_t>(t)] = false; }
    bool TimerActive(core::ShellTimer t) const override { return active[static_cast<size_t>(t)]; }
    void SetTimerHandler(core::ShellTimer t, std::function<void()> h) override { handlers[static_cast<size_t>(t)] = std::move(h); }
    void SetTimerInterval(core::ShellTimer t, int ms) override { interval[static_cast<size_t>(t)] = ms; }
    QString Caption() const override { return caption; }
    // As the window: the parts composed, the caption written when it changed.
    void SetCaptionPart(core::CaptionPart part, const QString& words) override {
        if (!captionWords.Set(part, words)) return;
        caption = captionWords.Text();
        captions << caption;
    }
    QString CaptionPartWords(core::CaptionPart part) const override { return captionWords.Words(part); }
    // A page's caption, as the window's pages hand it.
    void SetPageCaption(const QString& words) { SetCaptionPart(core::CaptionPart::Page, words); }
    core::CaptionWords captionWords;
    void ShowMessage(const QString& m) override {
        message = m;
        messages << m;
    }
    QString Message() const override { return message; }
    QString CurrentPage() const override { return page; }
    QWidget* PageHost(const QString&) const override { return pageHost; }
    QWidget* Window() override { return window; }
    CErrHandler* ErrorHandler() override { return nullptr; }
    void FormKeyHandler(int, int) override {}
    void UnloadSplash() override {}
    void Exit() override {}

    // Runs one tick of an active timer with a handler; false when the timer is off.
    bool Tick(core::ShellTimer t) {
        if (!TimerActive(t) || !handlers[static_cast<size_t>(t)]) return false;
        handlers[static_cast<size_t>(t)]();
        return true;
    }

    std::array<bool, 6> active{};
    std::array<std::function<void()>, 6> handlers{};
    std::array<int, 6> interval{250, 100, 50, 200, 500, 1};  // as the window loads them
    bool testLock = false;
    bool editLock = false;
    QString caption;
    QStringList captions;  // every caption set, in order
    QString message;       // the message bar's words
    QStringList messages;  // every message shown, in order
    QString page = QStringLiteral("Cycle");
    QWidget* pageHost = nullptr;  // every page's panel
    QWidget* window = nullptr;    // the main window, parent of the tool windows
    // The runs the window hands its stops to.
    ports::TestRuns* runs = nullptr;
};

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

class FakeDrive : public drive::DriveLink {
public:
    // Set-up: nothing the runs use.
    void SetDriveType(int) override {}
    void SetCommPort(const QString&) override {}
    void SetDriveAddress(const QString&) override {}
    void SetDriveConnected(bool on) override { connected = on; }
    void SetSpeedRPMdelta(float) override {}
    void SetMaxRPM(int16_t) override {}
    void SetFeedbackRPM(int16_t) override {}
    void SetRotateClockwise(bool) override {}
    bool OpenSerialPort() override { return true; }
    bool FeedBackOn() override { return true; }
    void SetFeedBackOn(bool) override {}
    QString ReadParameter() override { return QString(); }
    QString Value() const override { return QString(); }
    void OnMaximumReference(MaximumReferenceReplied) override {}  // 205 is never read here

    bool DriveConnected() const override { return connected; }
    bool DriveReady() override { return ready; }
    void SetHighPriorityRequest(bool on) override { highPriority = on; }
    bool HighPriorityRequest() const override { return highPriority; }
    // The stop sequence's answer, installed by the runs when they are made.
    bool StopHoldsLine() const override { return holdsLine && holdsLine(); }
    void AskStopHoldsLine(std::function<bool()> holds) override { holdsLine = std::move(holds); }
    void SetReferenceRPM(const QString& r) override { rpm = r; }
    QString ReferenceRPM() const override { return rpm; }
    void ChangeRPM() override {
        if (StopHoldsLine()) return;
        commanded << rpm;
        stopped = false;
        if (onSpeed) onSpeed();
    }
    bool SpeedAnswered() const override { return !silent && !StopHoldsLine(); }
    void SetSpeed(int32_t r) override {
        SetReferenceRPM(QString::number(r));
        ChangeRPM();
    }
    bool AtReference() override { return atReference ? atReference() : true; }
    void SetAtReference(bool) override {}
    // The drive takes the stop unless the command goes unanswered (onStop may say so).
    void Stop(common::StopKey) override {
        ++stopCommands;
        stopped = false;
        if (onStop) onStop();
        if (!notResponding) stopTakenTick = common::TickCount();
    }
    int64_t StopTakenTick() const override { return stopTakenTick; }
    bool Stopped() const override { return stopped; }
    float StopWatchFrequency() const override { return stopWatchFrequency; }
    bool NotResponding() const override { return notResponding; }
    void SetNotResponding(bool on) override { notResponding = on; }
    void OnStopRead(StopReadReplied replied) override { stopRead = std::move(replied); }
    void SetRampUpValue(float s) override { rampUps << s; }
    void SetRampDownValue(float s) override { rampDowns << s; }
    // A read of the speed gives the speed commanded; a silent drive leaves it unanswered, and the
    // last answer's speed comes back, as from the drive control.
    int32_t Speed() override {
        if (silentReads) {
            silenceTick = common::TickCount();
            return lastRead;
        }
        lastRead = rpm.toInt();
        speedTick = answerTick = common::TickCount();
        return lastRead;
    }
    int32_t MeasuredRPM() const override { return measured; }
    int64_t AnsweredTick(int parameter) const override {
        return parameter == 517 ? speedTick : parameter == 518 ? frequencyTick : parameter == 205 ? scaleTick : -1;
    }
    int64_t LastAnswerTick() const override { return answerTick; }
    int64_t LastSilenceTick() const override { return silenceTick; }
    bool AnswersWithoutValues() const override { return answersWithoutValues; }
    bool DriveSilent() const override { return silenceTick > answerTick && !answersWithoutValues; }
    // A telegram that commands nothing: unanswered only by a drive silent to commands; answered, the
    // motor's actual speed (actualRPM) is told anew.
    bool PollStatus() override {
        if (StopHoldsLine()) return false;
        ++statusPolls;
        if (silent) {
            silenceTick = common::TickCount();
            return false;
        }
        actualTick = answerTick = common::TickCount();
        return true;
    }
    void SetParameter(const QString& n) override { parameter = n; }
    void SetWriteValue(const QString& v) override { writeValue = v; }
    QString WriteParameter() override {
        parameters << parameter + QLatin1Char('=') + writeValue;
        return QString();
    }

    bool connected = true;
    bool silent = false;  // speed commands go out unanswered
    bool ready = true;
    bool highPriority = false;
    std::function<bool()> holdsLine;
    bool stopped = false;
    bool notResponding = false;
    float stopWatchFrequency = -1;  // what the stop watch read last (Hz)
    int32_t measured = 0;           // the speed the last reading gave
    bool silentReads = false;       // reads of the speed go unanswered
    bool answersWithoutValues = false;  // the link tells reads unanswered while control telegrams are answered
    int32_t lastRead = 0;
    int64_t speedTick = 0;          // when the drive last gave its speed (517)
    int64_t frequencyTick = 0;      // when the stop watch last read the output frequency (518)
    int64_t scaleTick = -1;         // when the drive last gave its maximum reference (205)
    int64_t answerTick = 0, silenceTick = -1;
    double actualRPM = 0;     // the actual speed the replies carry
    int64_t actualTick = -1;  // when a reply last carried it
    int statusPolls = 0;
    QString rpm;
    QStringList commanded;
    int stopCommands = 0;
    int64_t stopTakenTick = -1;  // the drive's reply to a stop command last showed it taken
    QList<float> rampUps;
    QList<float> rampDowns;
    QString parameter;
    QString writeValue;
    QStringList parameters;  // "number=value" as written
    std::function<bool()> atReference;
    std::function<void()> onStop;
    std::function<void()> onSpeed;  // after each speed command that went out
    StopReadReplied stopRead;  // tells the stop sequence whether a read of its polls was answered
};

// The neighbours' ports as the runs reach them; each answer scripted, the rest the ports' defaults.
class FakeDriveOperation : public ports::DriveOperation {
public:
    // The hook waits (or not); the pump is left on when `keepOn` holds as it returns. `output` is
    // the pump's output as switched.
    bool OilPump(bool on, float seconds, const std::function<bool()>& keep) override {
        keepOn = keep;
        if (oilPump) oilPump(on, seconds);
        const bool kept = KeptOn(on);
        keepOn = {};
        if (!kept) output << qMakePair(on, common::TickCount());
        return !kept;
    }
    // During a call: the run's condition that ends the wait with the pump left on.
    bool KeptOn(bool on) const { return !on && keepOn && keepOn(); }
    std::function<bool()> keepOn;
    QList<QPair<bool, qint64>> output;
    bool ScaleCheckedBeforeMotion(const std::function<bool()>& stopAsked) override {
        ++scaleChecks;
        return checkScale ? checkScale(stopAsked) : true;
    }
    // As the keeper converts: 202 gives the drive's 205.
    double SpeedOfOutputFrequency(double hz) const override {
        return maxFrequency > 0 ? hz / maxFrequency * driveScale : -1;
    }
    std::function<void(bool on, float seconds)> oilPump;
    std::function<bool(const std::function<bool()>& stopAsked)> checkScale;
    // The watch's read of the scale during a run: what moved (empty: nothing, or no answer).
    QString ScaleMovedDuringRun() override {
        ++runScaleReads;
        if (scaleAnswered && !scaleAnswered()) return {};
        return scaleMoved ? scaleMoved() : QString();
    }
    std::function<bool()> scaleAnswered;  // whether the drive answers the read (empty: it does)
    QString NotUsable() const override { return notUsable; }
    QString notUsable;  // why the drive's scale cannot be used (empty: it can)
    std::function<QString()> scaleMoved;
    // The motor as the drive last told it: `motorNow` when set, else `motor` (empty: unknown); and the
    // listener of its reading's beat. As the motor's owner, each beat first announces a reading newer
    // than the one announced last.
    drive::MotorReading Motor() const override { return motorNow ? motorNow() : motor; }
    void OnMotorBeat(std::function<void()> b, std::function<bool()> rest = {}) override {
        beat = b ? std::function<void()>([this, b = std::move(b)] {
            if (!basMorvanel::FormUnloading) AnnounceMotor();
            b();
        })
                 : std::function<void()>();
        atRest = std::move(rest);
    }
    void OnMotorReading(std::function<void(const drive::MotorReading&)> r) override { reading = std::move(r); }
    void AnnounceMotor() override {
        const drive::MotorReading m = Motor();
        if (!m.Known() || (m.tick == announced.tick && m.rpm == announced.rpm && m.running == announced.running))
            return;
        announced = m;
        if (reading) reading(m);
    }
    std::function<void(const drive::MotorReading&)> reading;
    drive::MotorReading announced;
    std::function<drive::MotorReading()> motorNow;
    drive::MotorReading motor;
    std::function<void()> beat;
    std::function<bool()> atRest;  // the listener's word that its motor is at rest
    int runScaleReads = 0;
    int scaleChecks = 0;
    double maxFrequency = 132;  // the drive's 202
    double driveScale = 10000;  // the drive's 205
};

class FakeScreens : public ports::TestScreens {
public:
    bool StripChartOnScreen() const override { return stripChart; }
    records::ControlArray* ActiveControls() override { return &controls; }
    int ControlCount() const override { return controls.Count(); }
    void ShowDriveReading(int signal, float value) override { readings << qMakePair(signal, value); }
    QString UnreadStopBand() const override { return unreadStopBand; }
    QString unreadStopBand;  // a stop band whose drive reading is not current (its signal's name)
    bool stripChart = false;
    records::ControlArray controls;  // the screen's items
    QList<QPair<int, float>> readings;  // drive readings shown outside the display pass
};

class FakeChecks : public ports::CheckInfo {
public:
    bool ShowSaveTestInfo(bool cycleTest) override { return saveTest && saveTest(cycleTest); }
    std::function<bool(bool cycleTest)> saveTest;
};

class FakeDatabase : public ports::Database {
public:
    void ShowDataFolder(const QString& folder) override { shownFolders << folder; }
    QWidget* ShowRunningValveTrainData(std::function<ports::RunningValveTrainData()>, bool open,
                                       const core::ToolWindowRoom&) override {
        return showRunningData ? showRunningData(open) : nullptr;
    }
    QStringList shownFolders;
    std::function<QWidget*(bool open)> showRunningData;
};

// The run brought to a state the program reaches by the runs' own keeper: their listeners (the tool
// boxes, the caption, the watch) follow it as in the program.
inline core::RunStates RunOf(TestRunSubsystem& runs) { return core::RunStates(runs.Keeper()); }

// The shared flags and settings as a fresh program has them after Start on the cycle page, before
// the test's starter runs: the run started (a test reached straight by its steps runs).
inline void ResetRunFlags() {
    using namespace basMorvanel;
    core::TestRun().Starting();
    FormUnloading = false;
    ValveTrainOnlyNoDrive = false;
    AnalogDriversReady = false;
    DriveFeedbackOn = true;
    MillisecondsBeforeRetryStopDrive = 5000;
    OilPumpTimeOnDelay = 0;
    OilPumpTimeOffDelay = 3;
    MaxFrequency = 75.1f;
    MaxRPM = 10000;
    DriveSignals = {};
    StopRampTime = 10;
    EnableExtraPauseCycleTest = false;
    EnableCycleNumberSeconds = false;
    NumToAvgForDwellBetweenRPMs = 4;
    TestFileName.clear();
}

// A cycle step table of the given speeds, every step collected, with the mode, cycles and dwell.
inline void SetCycleSteps(records::CycleConfiguration& c, int16_t mode, std::initializer_list<int16_t> rpm, int cycles = 1,
                          float delayBeforeRead = 1) {
    c.info.NumberOfSteps = static_cast<int16_t>(rpm.size());
    c.info.NumberOfCycles = static_cast<int16_t>(cycles);
    c.info.CycleType = mode;
    c.info.DelayBeforeRead = delayBeforeRead;
    c.steps.Resize(static_cast<int>(rpm.size()));
    int i = 1;
    for (const int16_t r : rpm) {
        c.steps.RPM[static_cast<size_t>(i)] = r;
        c.steps.CollectData[static_cast<size_t>(i)] = true;
        ++i;
    }
}

// Three valve-train steps of 1000, 2000 and 3000 RPM, collected as one revolution of 720 samples
// averaged over five, a bipolar signal on channel 0, nothing dropped or smoothed.
inline void SetValveTrainSteps(records::ValveTrainConfiguration& v) {
    v.info.NumberOfSteps = 3;
    v.info.ConfigType = records::NormalTest;
    v.stepRPM = {0, 1000, 2000, 3000};
    v.info.Signal = 0;
    v.info.EncoderResolution = 720;
    v.info.NumberOfSamplesToCollect = 3600;
    v.info.NumberCyclesToAverage = 5;
    v.info.NumberPointsDrop = 0;
    v.info.SmoothingNumber = 0;
    v.info.Type = 1;
    v.info.DoVelocity = false;
}

// count raw board words of a cam, one revolution every 720: level counts at rest, rising by
// liftScale a degree to mid-revolution and falling back.
inline std::vector<int16_t> CamSamples(int32_t count, int level, int liftScale) {
    std::vector<int16_t> raw(static_cast<size_t>(std::max<int32_t>(0, count)));
    for (size_t i = 0; i < raw.size(); ++i) {
        const int deg = static_cast<int>(i % 720);
        raw[i] = static_cast<int16_t>((level + (deg < 360 ? deg : 720 - deg) * liftScale) << 4);
    }
    return raw;
}

// Scripted dialogs (of the test's own seam) that tell each message box's text as it comes, so that a
// test can act while the box is up.
template <class ScriptedDialogs>
class WatchedDialogs : public ScriptedDialogs {
public:
    std::function<void(const QString&)> onMessage;

protected:
    // The seam's record type, as its Records() lists them.
    using Record = typename std::remove_cvref_t<decltype(std::declval<const ScriptedDialogs&>().Records())>::value_type;
    void OnRecord(const Record& r) override {
        if (onMessage && r.kind == QLatin1String("msgbox")) onMessage(r.text);
    }
};

// "Start" on the bar, as the window takes it before it calls the test's starter: the bar locked.
inline void PressStart(FakeShell& shell) { shell.testLock = true; }

// A real-time test of one step at 1000 RPM, the pause that stops the drive asked at its start (the
// drive stops when told). The pause's stop sequence is the caller's to run.
template <class Fixture>
void PauseOneStepRealTime(Fixture& f) {
    f.screens.stripChart = false;
    if (!f.runs) f.Make();
    auto& c = f.runs->Cycle();
    c.info.CycleType = records::RealTime;
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.steps.Resize(1);
    c.steps.RPM[1] = 1000;
    basMorvanel::EnableExtraPauseCycleTest = true;
    f.shell.testLock = true;
    f.drive.onStop = [&f] { f.drive.stopped = true; };
    f.runs->PauseDrive();
}

// One subsystem over the fakes, the fake clock and the scripted dialogs.
template <class ScriptedDialogs>
struct BasicRunsFixture {
    BasicRunsFixture() : scopedClock(clock) {
        ResetRunFlags();
        driveOperation.oilPump = [this](bool on, float seconds) {
            const qint64 t0 = common::TickCount();
            // As the real run-on: it ends when the program unloads, or with the pump kept on.
            if (seconds > 0)
                common::Wait(static_cast<qint64>(seconds * 1000.0f),
                             [this, on] { return basMorvanel::FormUnloading || driveOperation.KeptOn(on); });
            const char* what = on ? "on" : driveOperation.KeptOn(on) ? "kept on" : "off";
            pump << QStringLiteral("%1 %2").arg(what).arg(common::TickCount() - t0);
        };
    }
    TestRunSubsystem& Make() {
        runs = std::make_unique<TestRunSubsystem>(shell, drive, Neighbours());
        shell.runs = runs.get();
        return *runs;
    }
    RunPorts Neighbours() { return RunPorts{&driveOperation, &screens, &checks, &database, &live}; }
    // Runs stop passes, 50 ms apart on the fake clock, until the timer goes off; the passes run.
    // Between them the event loop takes what was posted (a box shown once the handler returned).
    int RunStopSequence(int maxPasses = 2000) {
        int passes = 0;
        while (shell.TimerActive(core::ShellTimer::StopDrive) && passes < maxPasses) {
            runs->StopPass();
            QCoreApplication::processEvents();
            clock.Advance(50);
            if (onPass) onPass(clock.NowMs());
            ++passes;
        }
        return passes;
    }

    common::FakeClock clock{1000, 1};
    common::ScopedClock scopedClock;
    ScriptedDialogs dialogs;
    FakeShell shell;
    FakeDrive drive;
    FakeDriveOperation driveOperation;
    FakeScreens screens;
    FakeChecks checks;
    FakeDatabase database;
    core::ScriptedSignals live;
    QStringList pump;
    std::function<void(qint64)> onPass;
    std::unique_ptr<TestRunSubsystem> runs;
};

}  // namespace testruns::testing
