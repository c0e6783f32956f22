#include "operatorsession.h"
#include "xinput_testing.h"

#include "common/xvfb_testing.h"
#include "platform/dasshl32/rigshm.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <optional>
#include <csignal>
#include <sys/types.h>

namespace {

// The test's own connection to the X server (below, apart from Qt: Xlib's macros clash with it).
bool OpenX(const QString& display);
void CloseX();
// A window manager has taken the root window's substructure (openbox is up).
bool WindowManagerRunning();
void ClickAt(QPoint p);
void RightClickAt(QPoint p);
void DoubleClickAt(QPoint p);
// Digits and points typed, then Enter.
void TypeAndEnter(const QString& text);
void ClickAndMoveAway(QPoint p, QPoint away);
void PressEscape(QPoint over);
void PressSpace();
void PressShiftTab();
void SendCloseMessage(unsigned long window);
// The window with the X server's keyboard focus; 0 with none.
unsigned long FocusWindow();

// A telegram line of the rig's log received from the program: its bytes.
QStringList Received(const QString& line) {
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    if (f.size() < 3 || f.at(1) != QLatin1String("RX")) return {};
    return f.mid(2);
}
bool IsStop(const QString& line) {
    const QStringList b = Received(line);
    return b.size() == 8 && b.at(3) == QLatin1String("06") && b.at(4) == QLatin1String("3c");
}
// A stop telegram the rig's cut line swallowed.
bool IsCutStop(const QString& line) {
    const QStringList f = line.simplified().split(QLatin1Char(' '));
    return f.size() == 10 && f.at(1) == QLatin1String("CUT") && f.at(5) == QLatin1String("06") && f.at(6) == QLatin1String("3c");
}
// A control telegram that runs the motor: its word has the start bit (not the stop word, not the
// status poll that commands nothing).
bool IsSpeedCommand(const QString& line) {
    const QStringList b = Received(line);
    return b.size() == 8 && ((b.at(3).toInt(nullptr, 16) << 8 | b.at(4).toInt(nullptr, 16)) & 0x0040) != 0;
}
// A parameter task (long telegram): 1 read, 14 write; 0 for anything else.
int ParameterTask(const QString& line) {
    const QStringList b = Received(line);
    return b.size() == 16 ? b.at(3).toInt(nullptr, 16) >> 4 : 0;
}
bool IsSpeedRead(const QString& line) {
    const QStringList b = Received(line);
    return b.size() == 16 && b.at(3) == QLatin1String("12") && b.at(4) == QLatin1String("05");
}

}  // namespace

const char* OperatorSession::Name(Input input) {
    switch (input) {
        case Input::Escape: return "Esc";
        case Input::StopButton: return "Stop";
        case Input::CloseBox: return "close box";
        case Input::Terminate: return "SIGTERM";
        case Input::SpaceOnStop: return "Space on Stop";
        case Input::ToolBoxClose: return "tool box close";
        case Input::NextThenMove: return "Next and move";
        case Input::Hangup: return "SIGHUP";
        case Input::Quit: return "SIGQUIT";
        case Input::DisplayLost: return "X server lost";
    }
    return "";
}

bool OperatorSession::Ends(Input input) {
    switch (input) {
        case Input::CloseBox: case Input::Terminate: case Input::Hangup: case Input::Quit: case Input::DisplayLost:
            return true;
        default: return false;
    }
}

OperatorSession::OperatorSession(bool windowManager) : withWm_(windowManager) { clock_.start(); }

OperatorSession::~OperatorSession() {
    CloseX();
    if (wm_.state() != QProcess::NotRunning) {
        wm_.terminate();
        wm_.waitForFinished(3000);
    }
    testing_support::StopXvfb(xvfb_);
}

bool OperatorSession::XAvailable(QString* why) {
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("640x480x24"));
    bool ok = !display.isEmpty() && OpenX(display);
    if (why) *why = display.isEmpty() ? QStringLiteral("no X server could start (Xvfb is not installed)")
                                      : QStringLiteral("the X server has no XTEST");
    CloseX();
    testing_support::StopXvfb(xvfb);
    return ok;
}

bool OperatorSession::Start(QString* why) {
    display_ = testing_support::StartXvfb(xvfb_);
    if (display_.isEmpty() || !OpenX(display_)) {
        *why = QStringLiteral("no X server with XTEST");
        return false;
    }
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QString wmWhy;
    if (withWm_ && !openbox.isEmpty() && !testing_support::StartOpenbox(wm_, display_, [] { return WindowManagerRunning(); }, &wmWhy)) {
        *why = QStringLiteral("the window manager did not start: ") + wmWhy;
        return false;
    }
    if (!run_.StartRig({QStringLiteral("--log"), run_.Path(QStringLiteral("rig.log"))})) {
        *why = QStringLiteral("the rig did not start");
        return false;
    }
    qputenv("MORVANEL_RIG_SHM", run_.RigShmName().toLocal8Bit());
    run_.WriteFile(QStringLiteral("MORVANEL.REG"),
                   "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n"
                   "StopRampTime=1\r\nOilPumpTimeOnDelay=1\r\nOilPumpTimeOffDelay=1\r\n" + settings_);
    QByteArray answers;
    for (int i = 0; i < 40; ++i) answers += "yes\n";
    run_.WriteFile(QStringLiteral("dialogs.script"), answers);
    run_.SetEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run_.SetEnv(QStringLiteral("DISPLAY"), display_);
    run_.SetProgram(QStringLiteral("morvanel-operator"));
    run_.Start({QStringLiteral("/NS")});
    clock_.Watch(run_.ProcessId());
    if (!Wait([&] { return window_ && buttons_.contains(QStringLiteral("frmMorvanel Cycle")) && loaded_ && stopped_ && AllExposed(); }, 90000)) {
        *why = QStringLiteral("the program did not come up: ") + Diagnostics();
        return false;
    }
    if (!Click(QStringLiteral("frmMorvanel Cycle")) ||
        !Wait([&] { return buttons_.contains(QStringLiteral("frmMorvanel Start")); }, 10000)) {
        *why = QStringLiteral("no cycle page: ") + Diagnostics();
        return false;
    }
    // The page and its tool box drawn where the window manager put them.
    const auto settled = [&] { return others_.contains(QStringLiteral("testruns::frmCycleToolbox")) && AllExposed(); };
    if (!Wait(settled, 30000)) {
        *why = QStringLiteral("the cycle page and its tool box did not show: ") + Diagnostics();
        return false;
    }
    return true;
}

bool OperatorSession::AllExposed() const {
    return !exposed_.isEmpty() && std::all_of(exposed_.begin(), exposed_.end(), [](bool e) { return e; });
}

bool OperatorSession::ExitByTheBar(QString* why) {
    // A click before the window is drawn where it stands goes to whatever is under the pointer then.
    if (!Wait([&] { return buttons_.contains(QStringLiteral("frmMorvanel Exit")) && AllExposed(); }, 30000) ||
        !Click(QStringLiteral("frmMorvanel Exit"))) {
        *why = QStringLiteral("no Exit on the bar: ") + Diagnostics();
        return false;
    }
    if (!run_.WaitForExit(30000)) {
        *why = QStringLiteral("the program did not end: ") + Diagnostics();
        return false;
    }
    return true;
}

bool OperatorSession::StartAgain(QString* why) {
    out_.clear();
    buttons_.clear();
    window_ = 0;
    loaded_ = false;
    stopped_ = false;
    run_.Start({QStringLiteral("/NS")});
    clock_.Watch(run_.ProcessId());
    if (!Wait([&] { return window_ && buttons_.contains(QStringLiteral("frmMorvanel Cycle")) && loaded_ && stopped_ && AllExposed(); }, 90000)) {
        *why = QStringLiteral("the program did not come up again: ") + Diagnostics();
        return false;
    }
    return true;
}

bool OperatorSession::StartAgainUntilABox(QString* why) {
    out_.clear();
    buttons_.clear();
    others_.clear();
    boxOpen_ = false;
    window_ = 0;
    loaded_ = false;
    stopped_ = false;
    run_.Start({QStringLiteral("/NS")});
    clock_.Watch(run_.ProcessId());
    if (!Wait([&] { return BoxOpen(); }, 90000)) {
        *why = QStringLiteral("no box came at the start-up: ") + Diagnostics();
        return false;
    }
    return true;
}

bool OperatorSession::StartTest(QString* why) {
    const int line = RigLines();
    if (!Click(QStringLiteral("frmMorvanel Start")) || !Wait([&] { return running_; }, 10000)) {
        *why = QStringLiteral("the test did not start: ") + Diagnostics();
        return false;
    }
    const bool commanded = Wait([&] {
        RigLines();
        for (int i = line; i < rigLog_.size(); ++i)
            if (IsSpeedCommand(rigLog_.at(i))) return true;
        return false;
    }, 15000);
    if (!commanded) *why = QStringLiteral("no speed command: ") + Diagnostics();
    return commanded;
}

OperatorSession::Outcome OperatorSession::Trial(Input input, std::mt19937& rng, int boundMs) {
    Outcome o;
    const QString toolBox = QStringLiteral("testruns::frmCycleToolbox");
    if (input == Input::SpaceOnStop || input == Input::ToolBoxClose || input == Input::NextThenMove) {
        // The tool box's buttons come once the first step's speed is reached.
        if (!Wait([&] { return buttons_.contains(toolBox + QStringLiteral(" Stop")) && !NextKey().isEmpty(); }, 30000))
            return o;
    }
    if (input == Input::SpaceOnStop && !FocusToolBoxStop()) return o;
    o.insideRead = silentReads_ || rng() % 2 == 0;
    if (silentReads_) {
        ToggleRigSilence();  // the reads that follow go unanswered
    }
    if (o.insideRead) {
        // Just after a read of the motor speed reached the rig: its exchange is on the line.
        const int from = RigLines();
        Wait([&] {
            for (int i = from; i < RigLines(); ++i)
                if (IsSpeedRead(rigLog_.at(i))) return true;
            return false;
        }, 3000);
        QThread::msleep(2 + rng() % 25);
    } else {
        // A moment the program does not choose: the trial's own randomness, not a wait on the program.
        Wait([] { return false; }, static_cast<int>(rng() % 1500));
    }
    const int line = RigLines();
    const qint64 t0 = clock_.elapsed();
    switch (input) {
        case Input::Escape: PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop"))); break;
        case Input::StopButton: {
            const QString stop = toolBox + QStringLiteral(" Stop");
            Click(buttons_.contains(stop) && rng() % 2 ? stop : QStringLiteral("frmMorvanel Stop"));
            break;
        }
        case Input::CloseBox: SendCloseMessage(window_); break;
        case Input::Terminate: run_.Terminate(); break;
        case Input::Hangup:
        case Input::Quit:
            if (const qint64 pid = run_.ProcessId()) ::kill(static_cast<pid_t>(pid), input == Input::Hangup ? SIGHUP : SIGQUIT);
            break;
        case Input::DisplayLost:
            // This side's own connection goes first: Xlib would end the test on a dead one.
            CloseX();
            xvfb_.kill();
            break;
        case Input::SpaceOnStop: PressSpace(); break;
        case Input::ToolBoxClose: {
            // The close box does nothing during the test: the box and its Stop stay.
            SendCloseMessage(others_.value(toolBox));
            Wait([&] { return !buttons_.contains(toolBox + QStringLiteral(" Stop")); }, 1000);
            o.toolBoxKept = buttons_.contains(toolBox + QStringLiteral(" Stop"));
            Click(toolBox + QStringLiteral(" Stop"));
            break;
        }
        case Input::NextThenMove:
            ClickAndMoveAway(buttons_.value(NextKey()), QPoint(5, 5));
            // Only the read in flight goes unanswered: the click waits out its whole hold. Answered
            // again once that read was sent once more after the click (still in flight, unanswered).
            if (silentReads_) {
                Wait([&] {
                    for (int i = line; i < RigLines(); ++i)
                        if (IsSpeedRead(rigLog_.at(i))) return true;
                    return false;
                }, 1000);
                ToggleRigSilence();
            }
            break;
    }
    if (input == Input::NextThenMove) {
        // The step's speed command, once the hold is over; then Esc ends the test.
        const bool commanded = Wait([&] {
            for (int i = line; i < rigLog_.size(); ++i)
                if (IsSpeedCommand(rigLog_.at(i))) return true;
            return false;
        }, boundMs);
        if (commanded) o.stopMs = clock_.elapsed() - t0;
        const int before = RigLines();
        PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop")));
        o.atRest = Wait([&] { return StopSince(before); }, boundMs) &&
                   Wait([&] { return !running_ && stopped_ && MotorRpm() < 1; }, 60000);
        return o;
    }
    if (Wait([&] { return StopSince(line); }, boundMs)) o.stopMs = clock_.elapsed() - t0;
    for (int i = line; i < rigLog_.size() && !IsStop(rigLog_.at(i)); ++i)
        if (IsSpeedRead(rigLog_.at(i))) ++o.readsBeforeStop;
    if (silentReads_) ToggleRigSilence();
    auto leaveAsked = [&] {
        for (const QString& l : run_.DialogLog())
            if (l.contains(QLatin1String("Leave now"))) return true;
        return false;
    };
    if (input == Input::CloseBox && Wait(leaveAsked, boundMs)) o.questionMs = clock_.elapsed() - t0;
    if (Ends(input)) {
        o.ended = run_.WaitForExit(30000);
        if (o.ended) o.exitCode = run_.ExitCode();
        o.atRest = Wait([&] { return MotorRpm() < 1; }, 30000);
        for (const QString& name : QDir(run_.Path(QString())).entryList({QStringLiteral("Untold *.txt")}, QDir::Files))
            o.kept << QString::fromUtf8(run_.ReadFile(name));
    } else {
        o.atRest = Wait([&] { return !running_ && stopped_ && MotorRpm() < 1; }, 60000);
    }
    o.asked = leaveAsked();
    return o;
}

bool OperatorSession::FocusToolBoxStop() {
    const QString toolBox = QStringLiteral("testruns::frmCycleToolbox");
    const QString before = focus_.value(toolBox);
    if (!Click(toolBox + QStringLiteral(" entry"))) return false;
    // The entry has the focus; Stop comes before it in the tab order. Each key waits for the report of
    // the focus it moved: a report that comes late must not send the focus past Stop.
    Wait([&] { return focus_.value(toolBox) != before; }, 3000);
    // The keys on the tool box: a window manager gives it the focus the click asked for a while later.
    if (withWm_) Wait([&] { return FocusWindow() == others_.value(toolBox); }, 10000);
    for (int i = 0; i < 6; ++i) {
        const QString at = focus_.value(toolBox);
        if (at == QLatin1String("Stop")) return true;
        PressShiftTab();
        Wait([&] { return focus_.value(toolBox) != at; }, 3000);
    }
    return focus_.value(toolBox) == QLatin1String("Stop");
}

QString OperatorSession::NextKey() const {
    // The tool box's buttons at step 1 are Next (its caption the next step's speed) and Stop.
    const QString prefix = QStringLiteral("testruns::frmCycleToolbox ");
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it)
        if (it.key().startsWith(prefix) && it.key() != prefix + QStringLiteral("Stop") && it.key() != prefix + QStringLiteral("entry"))
            return it.key();
    return {};
}

void OperatorSession::ToggleRigSilence() { SignalRig(SIGUSR1); }

void OperatorSession::ToggleRigLine() { SignalRig(SIGURG); }

// Until the rig notes that it took the change: the telegrams that follow meet it.
void OperatorSession::SignalRig(int signal) {
    const qint64 pid = run_.RigProcessId();
    if (!pid) return;
    const auto notes = [&] {
        int n = 0;
        for (int i = 0; i < RigLines(); ++i) n += rigLog_.at(i).contains(QLatin1String(" NOTE "));
        return n;
    };
    const int before = notes();
    ::kill(static_cast<pid_t>(pid), signal);
    Wait([&] { return notes() > before; }, 5000);
}

OperatorSession::CutOutcome OperatorSession::CutLineTrial(int toldBoundMs) {
    return CutLineTrial(StopBy::Escape, toldBoundMs);
}

OperatorSession::CutOutcome OperatorSession::CutLineTrial(StopBy by, int toldBoundMs, double cutAtRpm) {
    CutOutcome o;
    const QString toolBoxStop = QStringLiteral("testruns::frmCycleToolbox Stop");
    if (by == StopBy::ToolBoxStop && !Wait([&] { return buttons_.contains(toolBoxStop); }, 30000)) return o;
    const bool byItself = by == StopBy::Alarm || by == StopBy::StepsEnd;
    if (byItself && !WaitMotorAbove(cutAtRpm, 30000)) return o;
    if (by == StopBy::Alarm) {
        // The program reads the speed over the band and has its answer.
        const int from = RigLines();
        Wait([&] {
            for (int i = from; i + 1 < RigLines(); ++i)
                if (IsSpeedRead(rigLog_.at(i))) return true;
            return false;
        }, 3000);
    }
    if (by == StopBy::StepsEnd) {
        const int from = RigLines();
        const bool last = Wait([&] {
            int speed = -1;
            for (int i = from; i < RigLines(); ++i) {
                if (speed < 0 && IsSpeedCommand(rigLog_.at(i))) speed = i;
                if (speed >= 0 && i > speed && ParameterTask(rigLog_.at(i)) == 1) return true;
            }
            return false;
        }, 60000);
        if (!last) return o;
    }
    const int cutAt = RigLines();
    const int captionsAtCut = run_.Captions().size();
    ToggleRigLine();
    const qint64 cutMs = clock_.elapsed();
    qint64 t0 = -1;
    if (byItself) {
        // From the first stop telegram that met the cut line.
        if (Wait([&] {
                for (int i = cutAt; i < RigLines(); ++i)
                    if (IsCutStop(rigLog_.at(i))) return true;
                return false;
            }, 60000)) {
            t0 = clock_.elapsed();
            o.stopAfterCutMs = t0 - cutMs;
        }
    } else {
        // The reads that follow go unanswered: one met the cut line.
        Wait([&] {
            for (int i = cutAt; i < RigLines(); ++i)
                if (rigLog_.at(i).contains(QLatin1String(" CUT "))) return true;
            return false;
        }, 3000);
        t0 = clock_.elapsed();
        if (by == StopBy::Escape) PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop")));
        else Click(toolBoxStop);
    }
    // Any caption written since the cut: a loaded machine may write the next before this looks.
    const auto told = [&] {
        const QStringList captions = run_.Captions();
        for (int i = captionsAtCut; i < captions.size(); ++i)
            if (captions.at(i).contains(QLatin1String("does not answer"))) return true;
        return false;
    };
    if (t0 >= 0 && Wait(told, toldBoundMs + 4000)) o.toldMs = clock_.elapsed() - t0;
    o.boxShown = Wait([&] { return BoxOpen(); }, 30000);
    const int line = RigLines();
    const qint64 t1 = clock_.elapsed();
    ToggleRigLine();
    if (Wait([&] { return StopSince(line); }, 10000)) o.stopAfterGiveBackMs = clock_.elapsed() - t1;
    o.atRestUnderBox = Wait([&] { return MotorRpm() < 1; }, 60000) && BoxOpen();
    // Every box closed by Esc, one after the other, each once it has the keys (a box gets the focus
    // a while after it shows, or after the box before it closed).
    for (int i = 0; i < 6 && !o.ended; ++i) {
        Wait([&] { return !BoxOpen() || FocusWindow() == boxWindow_; }, 10000);
        if (BoxOpen()) PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop")));
        o.ended = Wait([&] { return !BoxOpen() && !running_ && stopped_; }, 10000);
    }
    return o;
}

OperatorSession::SilenceOutcome OperatorSession::DroppedRepliesTrial(int silentMs) {
    SilenceOutcome o;
    // Every read-out shows a fresh reading first.
    const auto allFresh = [&] {
        if (readouts_.isEmpty()) return false;
        for (const bool marked : readouts_)
            if (marked) return false;
        return true;
    };
    if (!Wait(allFresh, 10000)) {
        o.unmarked << QStringLiteral("(stale before the replies were dropped)");
        return o;
    }
    o.readouts = readouts_.keys();
    QMap<QString, bool> marked;
    const int captionsAtSilence = run_.Captions().size();
    ToggleRigLine();
    const qint64 t0 = clock_.elapsed();
    Wait([&] {
        for (auto it = readouts_.begin(); it != readouts_.end(); ++it)
            if (it.value() && !marked.contains(it.key())) marked.insert(it.key(), true);
        for (const QString& s : strips_)
            if (!o.strips.contains(s)) o.strips << s;
        const QStringList captions = run_.Captions();
        for (int i = captionsAtSilence; i < captions.size(); ++i)
            if (captions.at(i).contains(QLatin1String("speed unknown"))) o.told = true;
        if (o.allMarkedMs < 0 && marked.size() == o.readouts.size()) o.allMarkedMs = clock_.elapsed() - t0;
        return false;
    }, silentMs);
    ToggleRigLine();
    for (const QString& r : o.readouts)
        if (!marked.contains(r)) o.unmarked << r;
    o.currentAgain = Wait(allFresh, 5000);
    return o;
}

OperatorSession::ActRpmOutcome OperatorSession::ActRpmAtStopTrial() {
    ActRpmOutcome o;
    if (!Wait([&] { return actRpm_ > 100; }, 30000)) return o;
    PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop")));
    Wait([&] {
        const double motor = MotorRpm();
        if (actRpm_ >= 0) {
            ++o.looks;
            if (actRpm_ < 1 && motor > 100) {
                ++o.zeroWhileTurning;
                o.fastestAtZero = std::max(o.fastestAtZero, motor);
            }
        }
        return !running_ && stopped_ && motor < 1;
    }, 60000);
    o.atRest = !running_ && stopped_ && MotorRpm() < 1;
    return o;
}

bool OperatorSession::NextStep() {
    // The tool box offers the next step once the step's speed is reached.
    if (!Wait([&] { return !NextKey().isEmpty(); }, 15000)) return false;
    return Click(NextKey());
}

bool OperatorSession::WaitMotorAbove(double rpm, int timeoutMs) {
    return Wait([&] { return MotorRpm() >= rpm; }, timeoutMs);
}

bool OperatorSession::ProgramRunning() const { return run_.Running(); }

QString OperatorSession::Diagnostics() {
    const QStringList captions = run_.Captions();
    return run_.Diagnostics() + QStringLiteral("\ncaptions:\n") +
           captions.mid(std::max<qsizetype>(0, captions.size() - 8)).join(QLatin1Char('\n')) + QStringLiteral("\nreport:\n") +
           out_.right(2000) + QStringLiteral("\nrig log tail:\n") +
           rigLog_.mid(std::max<qsizetype>(0, rigLog_.size() - 10)).join(QLatin1Char('\n'));
}

void OperatorSession::Poll() {
    out_ += QString::fromLocal8Bit(run_.ReadOutput(0));
    const int end = out_.lastIndexOf(QLatin1String("\nend\n"));
    if (end < 0) return;
    const int begin = out_.lastIndexOf(QLatin1String("report\n"), end);
    if (begin < 0) return;
    buttons_.clear();
    focus_.clear();
    exposed_.clear();
    values_.clear();
    others_.clear();
    boxOpen_ = false;
    boxWindow_ = 0;
    readouts_.clear();
    strips_.clear();
    actRpm_ = -1;
    for (const QString& l : out_.mid(begin, end - begin).split(QLatin1Char('\n'))) {
        const QStringList f = l.split(QLatin1Char(' '));
        if (f.size() == 2 && f.at(0) == QLatin1String("window")) window_ = f.at(1).toULong();
        else if (f.size() == 3 && f.at(0) == QLatin1String("other")) others_.insert(f.at(1), f.at(2).toULong());
        else if (f.size() == 3 && f.at(0) == QLatin1String("focus")) focus_.insert(f.at(1), f.at(2));
        else if (f.size() == 3 && f.at(0) == QLatin1String("exposed")) exposed_.insert(f.at(1), f.at(2) == QLatin1String("1"));
        else if (f.size() == 3 && f.at(0) == QLatin1String("value")) values_.insert(f.at(1), f.at(2));
        else if (f.size() == 4 && f.at(0) == QLatin1String("readout")) readouts_.insert(f.at(1) + QLatin1Char(' ') + f.at(2), f.at(3) == QLatin1String("1"));
        else if (f.size() == 4 && f.at(0) == QLatin1String("strip")) strips_.insert(f.at(1), f.at(2) + QLatin1Char(':') + f.at(3));
        else if (f.size() == 2 && f.at(0) == QLatin1String("actrpm")) actRpm_ = f.at(1).toDouble();
        else if (f.size() == 2 && f.at(0) == QLatin1String("box")) {
            boxOpen_ = true;
            boxWindow_ = f.at(1).toULong();
        }
        else if (f.size() == 2 && f.at(0) == QLatin1String("kept")) kept_ = f.at(1).toInt();
        else if (f.size() == 2 && f.at(0) == QLatin1String("loaded")) loaded_ = f.at(1) == QLatin1String("1");
        else if (f.size() == 5 && f.at(0) == QLatin1String("button")) {
            buttons_.insert(f.at(1) + QLatin1Char(' ') + f.at(2), QPoint(f.at(3).toInt(), f.at(4).toInt()));
            seen_.insert(f.at(1) + QLatin1Char(' ') + f.at(2), QPoint(f.at(3).toInt(), f.at(4).toInt()));
        }
        else if (f.size() == 3 && f.at(0) == QLatin1String("state")) {
            running_ = f.at(1) == QLatin1String("1");
            stopped_ = f.at(2) == QLatin1String("1");
        }
    }
    out_ = out_.mid(begin);
}

int OperatorSession::RigLines() {
    QFile f(run_.Path(QStringLiteral("rig.log")));
    if (f.open(QIODevice::ReadOnly) && f.size() > rigBytes_) {
        f.seek(rigBytes_);
        const QByteArray more = f.readAll();
        const int last = more.lastIndexOf('\n');
        if (last >= 0) {
            rigBytes_ += last + 1;
            for (const QByteArray& l : more.left(last).split('\n')) rigLog_ << QString::fromLatin1(l);
        }
    }
    return static_cast<int>(rigLog_.size());
}

bool OperatorSession::StopSince(int line) const {
    for (int i = line; i < rigLog_.size(); ++i)
        if (IsStop(rigLog_.at(i))) return true;
    return false;
}

bool OperatorSession::Wait(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        Poll();
        RigLines();
        if (done()) return true;
        if (t.elapsed() >= timeoutMs) return false;
        QThread::msleep(2);
    }
}

double OperatorSession::MotorRpm() {
    static rigshm::RigShmReader reader;
    return reader.Rpm().value_or(0);
}

int OperatorSession::MenuCommandUnderWay(const QString& entry, QString* why) {
    // The last command's outcome ("Download finished.") stands over the main window for a while, as
    // an operator sees: the list is clicked once it has gone.
    Wait([&] { return !others_.contains(QStringLiteral("frmSplashMessage")); }, 15000);
    // A loaded machine may show the menu late; a second right-click (as an operator would give) only
    // when the first brought none.
    bool shown = false;
    for (int click = 0; click < 2 && !shown; ++click) {
        RightClickAt(buttons_.value(QStringLiteral("frmMorvanel list_lvDrive")));
        shown = Wait([&] { return buttons_.contains(entry); }, 10000);
    }
    if (!shown) {
        *why = QStringLiteral("no menu entry ") + entry + QStringLiteral(": ") + Diagnostics();
        return -1;
    }
    const int from = RigLines();
    Click(entry);
    // Inside the command: once its first parameter telegrams reached the rig.
    const bool inside = Wait([&] {
        int n = 0;
        for (int i = from; i < RigLines(); ++i) n += ParameterTask(rigLog_.at(i)) != 0;
        return n >= 3;
    }, 10000);
    if (!inside) {
        *why = QStringLiteral("the command sent nothing: ") + Diagnostics();
        return -1;
    }
    return from;
}

void OperatorSession::WaitForAKeptStart(int from) {
    // Nothing kept during the command may start a test after it: a while for it to show.
    Wait([&] {
        if (running_) return true;
        for (int i = from; i < RigLines(); ++i)
            if (IsSpeedCommand(rigLog_.at(i))) return true;
        return false;
    }, 1500);
    RigLines();
}

OperatorSession::CommandOutcome OperatorSession::CommandThenCycleAndStart(DriveCommand command, QString* why) {
    CommandOutcome o;
    const QString list = QStringLiteral("frmMorvanel list_lvDrive");
    if (!buttons_.contains(list)) {
        if (!Click(QStringLiteral("frmMorvanel Drive")) || !Wait([&] { return buttons_.contains(list); }, 10000)) {
            *why = QStringLiteral("no drive page: ") + Diagnostics();
            return o;
        }
    }
    const QString entry = command == DriveCommand::DownloadAll ? QStringLiteral("QMenu Download_All_Groups")
                          : command == DriveCommand::UploadAll  ? QStringLiteral("QMenu Upload_All_Groups")
                                                               : QStringLiteral("QMenu Turn_On_Feedback");
    const int from = MenuCommandUnderWay(entry, why);
    if (from < 0) return o;
    Poll();
    o.clickedWhileLocked = !buttons_.contains(QStringLiteral("frmMorvanel Cycle"));
    ClickAt(seen_.value(QStringLiteral("frmMorvanel Cycle")));
    QThread::msleep(120);  // a hand's pace between two clicks, not a wait on the program
    ClickAt(seen_.value(QStringLiteral("frmMorvanel Start")));
    // The command ends: the bar comes back; then a while for anything that would follow it.
    o.ran = Wait([&] { return buttons_.contains(QStringLiteral("frmMorvanel Cycle")); }, 90000);
    WaitForAKeptStart(from);
    int last = -1;
    for (int i = from; i < rigLog_.size(); ++i) {
        const int task = ParameterTask(rigLog_.at(i));
        if (task == 1) ++o.reads;
        if (task == 14) ++o.writes;
        if (task != 0) last = i;
    }
    for (int i = from; i < rigLog_.size(); ++i) {
        if (!IsSpeedCommand(rigLog_.at(i))) continue;
        ++o.speeds;
        if (i < last) ++o.speedsBeforeLast;
    }
    if (!o.ran) *why = QStringLiteral("the bar never came back: ") + Diagnostics();
    return o;
}

OperatorSession::LeaveOutcome OperatorSession::LeaveDuringDownloadAll(LeaveBy by, bool cutLine, QString* why) {
    LeaveOutcome o;
    const QString list = QStringLiteral("frmMorvanel list_lvDrive");
    if (!buttons_.contains(list)) {
        if (!Click(QStringLiteral("frmMorvanel Drive")) || !Wait([&] { return buttons_.contains(list); }, 10000)) {
            *why = QStringLiteral("no drive page: ") + Diagnostics();
            return o;
        }
        // The page drawn where it stands before its list is clicked.
        Wait([&] { return AllExposed(); }, 10000);
    }
    const int from = MenuCommandUnderWay(QStringLiteral("QMenu Download_All_Groups"), why);
    if (from < 0) return o;
    // A parameter telegram's number (sent, or swallowed by the cut line), 0 for another line.
    const auto parameter = [](const QString& line) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() != 18 || (f.at(1) != QLatin1String("RX") && f.at(1) != QLatin1String("CUT"))) return 0;
        return (f.at(5).toInt(nullptr, 16) << 8 | f.at(6).toInt(nullptr, 16)) & 0x7FF;
    };
    const auto writes = [&](int since) {
        int n = 0;
        for (int i = since; i < RigLines(); ++i) n += ParameterTask(rigLog_.at(i)) == 14;
        return n;
    };
    if (!Wait([&] { return writes(from) >= 20; }, 30000)) {
        *why = QStringLiteral("the download did not go on: ") + Diagnostics();
        return o;
    }
    if (cutLine) ToggleRigLine();
    const auto asked = [&] {
        for (const QString& l : run_.DialogLog())
            if (l.contains(QLatin1String("partly written"))) return true;
        return false;
    };
    int decided = -1;
    switch (by) {
        case LeaveBy::Exit: ClickAt(seen_.value(QStringLiteral("frmMorvanel Exit"))); break;
        case LeaveBy::CloseBox: SendCloseMessage(window_); break;
        case LeaveBy::Hangup:
            decided = RigLines();
            if (const qint64 pid = run_.ProcessId()) ::kill(static_cast<pid_t>(pid), SIGHUP);
            break;
    }
    // The script answers Yes at once: the leave is decided when the question shows in its log.
    if (decided < 0 && Wait(asked, 20000)) decided = RigLines();
    if (decided < 0) {
        *why = QStringLiteral("no question to leave: ") + Diagnostics();
        return o;
    }
    o.underWay = true;
    o.writesBefore = writes(from);
    o.ended = run_.WaitForExit(60000);
    QList<int> after;
    for (int i = decided; i < RigLines(); ++i)
        if (const int n = parameter(rigLog_.at(i)); n > 0) {
            if (!after.contains(n)) after << n;
            o.linesAfter << rigLog_.at(i);
        }
    o.parametersAfter = static_cast<int>(after.size());
    o.kept = QString::fromUtf8(run_.ReadFile(QStringLiteral("Untold Download.txt")));
    if (cutLine) ToggleRigLine();
    return o;
}

OperatorSession::CutLeaveOutcome OperatorSession::LeaveOnCutLine(LeaveBy by, bool stopFirst, bool afterWatchStop, int boundMs) {
    CutLeaveOutcome o;
    const auto logged = [&](const char* text) {
        return [&, text] {
            for (const QString& l : run_.DialogLog())
                if (l.contains(QLatin1String(text))) return true;
            return false;
        };
    };
    const int cutAt = RigLines();
    ToggleRigLine();
    // A read met the cut line.
    Wait([&] {
        for (int i = cutAt; i < RigLines(); ++i)
            if (rigLog_.at(i).contains(QLatin1String(" CUT "))) return true;
        return false;
    }, 3000);
    if (stopFirst) {
        // Esc, unless the run's watch stopped the test first.
        if (!logged("Stopping Test!")()) PressEscape(buttons_.value(QStringLiteral("frmMorvanel Stop")));
        const bool told = Wait([&] {
            const QStringList captions = run_.Captions();
            return !captions.isEmpty() && captions.last().contains(QLatin1String("does not answer")) &&
                   buttons_.contains(QStringLiteral("frmMorvanel Exit"));
        }, 30000);
        if (!told) return o;
        // Inside a pass's poll of the silent drive: its next telegram has reached the rig.
        const int polled = RigLines();
        Wait([&] { return RigLines() > polled; }, 10000);
    }
    if (afterWatchStop && !Wait(logged("Stopping Test!"), 30000)) return o;
    const int line = RigLines();
    const qint64 t0 = clock_.elapsed();
    if (by == LeaveBy::Exit) Click(QStringLiteral("frmMorvanel Exit"));
    else SendCloseMessage(window_);
    if (Wait(logged("Leave now"), boundMs)) o.questionMs = clock_.elapsed() - t0;
    // The last stop's box: the stop not confirmed, or the line lost with the motor at rest.
    if (Wait(logged("sent once more"), boundMs)) o.toldMs = clock_.elapsed() - t0;
    for (const QString& l : run_.DialogLog())
        if (l.contains(QLatin1String("sent once more"))) o.told = l;
    if (run_.WaitForExit(boundMs)) o.endedMs = clock_.elapsed() - t0;
    RigLines();
    for (int i = line; i < rigLog_.size() && !o.stopMetCut; ++i) o.stopMetCut = IsCutStop(rigLog_.at(i));
    ToggleRigLine();
    return o;
}

OperatorSession::EditOutcome OperatorSession::EditInsideDownloadAll(QString* why) {
    EditOutcome o;
    const QString group0 = QStringLiteral("frmMorvanel tree_Group_0");
    const QString cell = QStringLiteral("frmMorvanel cell_003");
    if (!buttons_.contains(group0)) {
        if (!Click(QStringLiteral("frmMorvanel Drive")) || !Wait([&] { return buttons_.contains(group0); }, 10000)) {
            *why = QStringLiteral("no drive page: ") + Diagnostics();
            return o;
        }
    }
    ClickAt(buttons_.value(group0));
    if (!Wait([&] { return buttons_.contains(cell); }, 10000)) {
        *why = QStringLiteral("group 0 not shown: ") + Diagnostics();
        return o;
    }
    const int from = MenuCommandUnderWay(QStringLiteral("QMenu Download_All_Groups"), why);
    if (from < 0) return o;
    const QPoint value = buttons_.value(cell);  // where the list stands now, its menu gone
    // The operator's edit, as item 003's value stood before the download began.
    DoubleClickAt(value);
    // The cell's editor open before the keys.
    Wait([&] {
        for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
            if (it.key().endsWith(QLatin1String(" entry"))) return true;
        return false;
    }, 3000);
    TypeAndEnter(QStringLiteral("12.5"));
    o.ran = Wait([&] { return buttons_.contains(QStringLiteral("frmMorvanel Cycle")); }, 90000);
    WaitForAKeptStart(from);
    for (int i = from; i < rigLog_.size(); ++i) {
        const QStringList f = rigLog_.at(i).simplified().split(QLatin1Char(' '));
        if (f.size() != 18 || f.at(1) != QLatin1String("RX") || ParameterTask(rigLog_.at(i)) != 14) continue;
        const int number = ((f.at(5).toInt(nullptr, 16) << 8) | f.at(6).toInt(nullptr, 16)) & 0x7FF;
        if (number != 3) continue;
        bool ok = false;
        o.driveValues << QString::number(static_cast<qint32>((f.at(9) + f.at(10) + f.at(11) + f.at(12)).toUInt(&ok, 16)));
    }
    o.pageValue = values_.value(QStringLiteral("003"));
    QFile file(run_.Path(QStringLiteral("Configurations/DriveParametersInfo.dat")));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("003 ")) o.fileValue = QString::fromLatin1(line).section(QLatin1Char('='), 1).trimmed();
    if (!o.ran) *why = QStringLiteral("the bar never came back: ") + Diagnostics();
    return o;
}

bool OperatorSession::Click(const QString& key) {
    if (!buttons_.contains(key)) return false;
    ClickAt(buttons_.value(key));
    return true;
}

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* g_x = nullptr;

// A window gone meanwhile is a failed trial, not the end of the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool OpenX(const QString& display) {
    CloseX();
    XSetErrorHandler(IgnoreXError);
    g_x = XOpenDisplay(display.toLocal8Bit().constData());
    int event = 0, error = 0, major = 0, minor = 0;
    return g_x && XTestQueryExtension(g_x, &event, &error, &major, &minor);
}

void CloseX() {
    if (g_x) XCloseDisplay(g_x);
    g_x = nullptr;
}

bool WindowManagerRunning() {
    XWindowAttributes root{};
    return g_x && XGetWindowAttributes(g_x, DefaultRootWindow(g_x), &root) &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

void ClickAt(QPoint p) {
    XTestFakeMotionEvent(g_x, -1, p.x(), p.y(), 0);
    XTestFakeButtonEvent(g_x, 1, True, 0);
    XTestFakeButtonEvent(g_x, 1, False, 0);
    XFlush(g_x);
}

void DoubleClickAt(QPoint p) {
    XTestFakeMotionEvent(g_x, -1, p.x(), p.y(), 0);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(g_x, 1, True, 0);
        XTestFakeButtonEvent(g_x, 1, False, 0);
    }
    XFlush(g_x);
}

void RightClickAt(QPoint p) {
    XTestFakeMotionEvent(g_x, -1, p.x(), p.y(), 0);
    XTestFakeButtonEvent(g_x, 3, True, 0);
    XTestFakeButtonEvent(g_x, 3, False, 0);
    XFlush(g_x);
}

void ClickAndMoveAway(QPoint p, QPoint away) {
    XTestFakeMotionEvent(g_x, -1, p.x(), p.y(), 0);
    XTestFakeButtonEvent(g_x, 1, True, 0);
    XTestFakeButtonEvent(g_x, 1, False, 0);
    XSync(g_x, False);
    // A window manager freezes the pointer on a press until it lets the press through; a move made
    // meanwhile would reach the program before the release, as a hand would not.
    QThread::msleep(30);
    XTestFakeMotionEvent(g_x, -1, away.x(), away.y(), 0);
    XFlush(g_x);
}

void PressKey(unsigned long keysym, bool shift) {
    const KeyCode key = XKeysymToKeycode(g_x, keysym);
    const KeyCode shiftKey = XKeysymToKeycode(g_x, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(g_x, shiftKey, True, 0);
    XTestFakeKeyEvent(g_x, key, True, 0);
    XTestFakeKeyEvent(g_x, key, False, 0);
    if (shift) XTestFakeKeyEvent(g_x, shiftKey, False, 0);
    XFlush(g_x);
}

void TypeAndEnter(const QString& text) {
    for (const QChar c : text) PressKey(c == QLatin1Char('.') ? XK_period : XK_0 + (c.unicode() - '0'), false);
    PressKey(XK_Return, false);
}

void PressSpace() { PressKey(XK_space, false); }
void PressShiftTab() { PressKey(XK_Tab, true); }

void PressEscape(QPoint over) {
    // The pointer over the main window: without a window manager the keyboard follows it.
    XTestFakeMotionEvent(g_x, -1, over.x(), over.y(), 0);
    const KeyCode esc = XKeysymToKeycode(g_x, XK_Escape);
    XTestFakeKeyEvent(g_x, esc, True, 0);
    XTestFakeKeyEvent(g_x, esc, False, 0);
    XFlush(g_x);
}

void SendCloseMessage(unsigned long window) { xinput::SendCloseOn(g_x, window); }

unsigned long FocusWindow() {
    if (!g_x) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(g_x, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

}  // namespace
