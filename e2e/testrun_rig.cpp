/*
 * Runs the whole program inside a test process against a simulated drive rig on a serial link,
 * with its data, settings and logs in a folder of its own. Start builds the world in order: files
 * and environment, the rig, then the main window and its subsystems. After that a test sets up a
 * one-step cycle, clicks or presses Escape, and turns the event loop through WaitFor or Settle.
 * Results are read back from the telegram log the rig writes and from the call log of the
 * simulated board library.
 */
#include "testrun_rig.h"

#include "checkinfo/frmsavetestinfo.h"
#include "common/clock.h"
#include "common/heldinput.h"
#include "common/modal.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/registrysettings.h"
#include "platform/display/gtgrouplist.h"
#include "screens/testscreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLibrary>
#include <QTextStream>
#include <QThread>

namespace {
// Recurses into subfolders. QFile::copy doesn't overwrite, so a file already present in the target
// stays as it is.
void CopyDir(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyDir(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// StopTelegramTimes opens the log by this same name, so the two must change together.
rigsim::RigOptions Options(const QString& dir) {
    rigsim::RigOptions o;
    o.logFile = dir + QStringLiteral("/telegrams.log");
    return o;
}
}  // namespace

// dir_ has to be initialised before rig_, because its path goes into the rig's options.
TestRunRig::TestRunRig() : rig_(Options(dir_.path())) {}

TestRunRig::~TestRunRig() {
    delete window_;
    subsystems_.reset();
    // The speed listener holds a raw pointer to the publisher in speed_, which is destroyed only
    // after this body, so the rig is stopped while the publisher still exists.
    rig_.Stop();
    basMorvanelSerial::ResetLinkState();
    // The variable and the link state belong to the process, so a later rig must not inherit a
    // port that has gone.
    qunsetenv("MORVANEL_COM1");
}

bool TestRunRig::Start(QString* error, const std::function<void(const QString& dataFolder)>& prepare) {
    using namespace basMorvanel;
    CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir_.path());
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8() + "/.config");
    rigshm::RemoveBlocksOfEndedProcesses("morvanel-runs-");  // left by killed test processes
    // The process id in the name keeps test processes running side by side from sharing a block;
    // the prefix must match the one cleaned up above.
    qputenv("MORVANEL_RIG_SHM", QByteArray("/morvanel-runs-") + QByteArray::number(QCoreApplication::applicationPid()));
    QFile reg(dir_.path() + QStringLiteral("/MORVANEL.REG"));
    if (!reg.open(QIODevice::WriteOnly)) return false;
    reg.write("[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n"
              "StopRampTime=2\r\nOilPumpTimeOnDelay=1\r\nOilPumpTimeOffDelay=1\r\n");
    reg.close();
    // Called once the data and settings are written but before the rig or the program starts, so a
    // test can still alter both.
    if (prepare) prepare(dir_.path());
    if (!rig_.Start(error)) return false;
    if (onRigStarted) onRigStarted(rig_);
    speed_ = std::make_unique<rigshm::RigShmPublisher>();
    rigshm::RigShmPublisher* publisher = speed_.get();
    rig_.SetSpeedListener([publisher](double rpm) { publisher->Publish(rpm); });
    // The port path is read only after the rig has started, and must be set before the window
    // loads and looks for its port.
    qputenv("MORVANEL_COM1", rig_.SlavePath().toLocal8Bit());
    basMorvanelSerial::ResetLinkState();
    AppPath = dir_.path();
    // These globals outlive a single rig, so values left by an earlier test are cleared before the
    // new window is made.
    Exiting = FormUnloading = false;
    core::TestRun().Idle();
    window_ = new frmMorvanel;
    subsystems_ = std::make_unique<Subsystems>(*window_);
    window_->Form_Load();
    if (!window_->Fields().LoadCompleted) {
        if (error) *error = QStringLiteral("the program did not load: ") + dialogs_.MessageTexts().join('|');
        return false;
    }
    window_->show();
    EnableEscapeKeyStop = true;
    return true;
}

// Usable only after Start has made the subsystems, since the cast result is dereferenced
// unchecked.
testruns::TestRunSubsystem& TestRunRig::Runs() {
    return *dynamic_cast<testruns::TestRunSubsystem*>(window_->Ports().runs);
}

QString TestRunRig::DataPath(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

void TestRunRig::Click(const QString& caption) { window_->Ui().GTList->ClickItem(caption); }

// Calls the form's key handler directly with key code 27, Escape, so keyboard focus plays no part.
void TestRunRig::PressEscape() { window_->FormKeyHandler(27, 0); }

// The condition is tested before the clock, so one that already holds succeeds without turning the
// loop, even with a timeout of 0.
bool TestRunRig::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        // The test stands where the program's own event loop stands: not a wait of the program.
        common::MainLoopTurn(20);
        QThread::msleep(2);
    }
    return true;
}

bool TestRunRig::Settle(int timeoutMs) {
    const auto idle = [] {
        return !common::UserInputHeld() && common::KeptInputCount() == 0 && !common::WaitOnStack() &&
               !common::ModalOpen();
    };
    // A call posted while the program is idle runs after everything posted before it; found idle
    // again when it runs, nothing is left to do.
    QObject marker;
    bool settled = false;
    std::function<void()> post = [&] {
        QMetaObject::invokeMethod(&marker, [&] {
            if (idle()) settled = true;
            else post();
        }, Qt::QueuedConnection);
    };
    post();
    return WaitFor([&] { return settled; }, timeoutMs);
}

// Makes the strip chart the sole active control, at index 1. Does nothing if the screens port
// holds another type.
void TestRunRig::UseStripChartScreen() {
    auto* screens = dynamic_cast<screens::TestScreen*>(window_->Ports().screens);
    if (!screens) return;
    auto& state = screens->State();
    state.ActiveControls.Resize(1);
    state.ActiveControls(1).ChildType = records::KindText(records::ControlKind::StripChart);
    state.ControlCount = 1;
    state.NumberControls = 1;
    state.StripChartOnScreen = true;
}

namespace {
// One cycle of one step at rpm in the mode given, with its ramps (and, automatic, its dwell).
records::CycleConfiguration& OneStep(testruns::TestRunSubsystem& runs, int16_t mode, int16_t rpm, float rampSeconds,
                                     float dwellSeconds = 0) {
    // This is the subsystem's own cycle, edited in place. A dwell of 0 leaves the read delay and
    // averaging count at their earlier values.
    auto& c = runs.Cycle();
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = mode;
    if (dwellSeconds > 0) {
        c.info.DelayBeforeRead = dwellSeconds;
        c.info.NumberToAverage = 1;
    }
    c.info.RampUpTime = rampSeconds;
    c.info.RampDownTime = rampSeconds;
    c.steps.Resize(1);
    c.steps.RPM[1] = rpm;
    return c;
}
}  // namespace

void TestRunRig::OneStepToStore(int16_t rpm) {
    OneStep(Runs(), records::AutomaticStep, rpm, 1, 0.3f).steps.CollectData[1] = true;
    Click(QStringLiteral("Cycle"));
    UseStripChartScreen();
    // Stored cycle data is directed into the run's own folder, which is created here.
    basMorvanel::LastCycleDataDirectory = DataPath(QStringLiteral("cycle data"));
    QDir().mkpath(basMorvanel::LastCycleDataDirectory);
}

void TestRunRig::OneAutomaticStep(int16_t rpm) { OneStep(Runs(), records::AutomaticStep, rpm, 2, 0.5f); }

void TestRunRig::OneManualStep(int16_t rpm) { OneStep(Runs(), records::ManualStep, rpm, 1); }

bool TestRunRig::TestLocked() const { return window_->Ui().GTList->TestLock(); }

namespace {
// The simulated board's call log, as its library exports it.
struct BoardLog {
    // If the library fails to load, the pointers keep their null initial values and Readable
    // returns false. Destroying a QLibrary doesn't unload it, so the log survives from one
    // BoardLog to the next.
    BoardLog() : lib(QCoreApplication::applicationDirPath() + QStringLiteral("/libdasshl32.so")) {
        if (!lib.load()) return;
        count = reinterpret_cast<int (*)()>(lib.resolve("simdas_call_count"));
        call = reinterpret_cast<const char* (*)(int)>(lib.resolve("simdas_call"));
        clear = reinterpret_cast<void (*)()>(lib.resolve("simdas_clear_calls"));
    }
    bool Readable() const { return count && call && clear; }
    QLibrary lib;
    int (*count)() = nullptr;
    const char* (*call)(int) = nullptr;
    void (*clear)() = nullptr;
};
}  // namespace

bool TestRunRig::BoardCallsReadable() const { return BoardLog().Readable(); }

QStringList TestRunRig::BoardCalls() const {
    const BoardLog log;
    QStringList calls;
    if (!log.Readable()) return calls;
    for (int i = 0; i < log.count(); ++i) calls << QString::fromLatin1(log.call(i));
    return calls;
}

void TestRunRig::ClearBoardCalls() {
    const BoardLog log;
    if (log.Readable()) log.clear();
}

// Takes the text after the first comma, drops the closing bracket and tests the bit of value 2: an
// ending of ",3)" gives 3 and true, ",1)" gives false. The call must contain a comma, and text
// that isn't a number counts as 0.
bool TestRunRig::PumpOffIn(const QString& call) {
    return call.startsWith(QLatin1String("K_DOWrite")) && (call.section(',', 1).chopped(1).toInt() & 2) != 0;
}

QList<qint64> TestRunRig::StopTelegramTimes() const {
    // Built with the program's own telegram function and written as spaced lower-case hex, to be
    // compared with the end of each log line.
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0).toHex(' ');
    QList<qint64> times;
    QFile log(dir_.path() + QStringLiteral("/telegrams.log"));
    if (!log.open(QIODevice::ReadOnly)) return times;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A usable line has a time, the direction and at least one byte; other directions are
        // skipped.
        if (parts.size() < 3 || parts.at(1) != "RX") continue;
        if (line.endsWith(stop)) times << parts.at(0).toLongLong();
    }
    return times;
}

// Must be called before the dialog opens, as it only queues the answer. A different dialog gets 0,
// the rejected result, with no button pressed.
void TestRunRig::AnswerSaveDialog(bool ok) {
    dialogs_.QueueModal([ok](QDialog& d) {
        auto* f = qobject_cast<checkinfo::frmSaveTestInfo*>(&d);
        if (!f) return 0;
        if (ok) f->btnOk_Click();
        else f->btnCancel_Click();
        return f->result();
    });
}
