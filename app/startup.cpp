#include "app/startup.h"

#include "app/composition.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/defaults.h"
#include "app/frmsplash.h"
#include "app/frmmorvanel.h"
#include "common/atomicwrite.h"
#include "common/programfont.h"
#include "common/programversion.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"
#include "platform/registry/registrystore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace basMorvanel {
namespace {
QPointer<frmSplash>& Splash() {
    static QPointer<frmSplash> s;
    return s;
}
QPointer<frmMorvanel>& Main_() {
    static QPointer<frmMorvanel> m;
    return m;
}

int g_sigFd[2] = {-1, -1};
std::function<void(int)>& SignalHandler() {
    static std::function<void(int)> handler;
    return handler;
}

void OnShutdownSignal(int signal) {
    const char b = static_cast<char>(signal);
    [[maybe_unused]] ssize_t n = ::write(g_sigFd[1], &b, 1);
}

// The signal kept for the end of the start-up when another comes: an end (SIGTERM, SIGHUP, SIGQUIT)
// outranks a close (SIGINT), and the session's end (SIGTERM) every other, so that its shut-down,
// run-once entry included, is not lost.
int PendingShutdownSignal(int pending, int signal) {
    if (pending == SIGTERM || (pending != 0 && signal == SIGINT)) return pending;
    return signal;
}

// The window system went away: Qt's xcb plugin says so ("The X11 connection broke ...", from its
// event dispatch and from Xlib's I/O error handler) and then calls exit(1), never returning to the
// event loop. The window's end without a display runs at that word, once; the exit handler runs it
// for any other exit that leaves the window loaded.
QtMessageHandler g_qtHandler = nullptr;
bool g_endedWithoutDisplay = false;
QPointer<frmMorvanel>& DisplayWindow() {
    static QPointer<frmMorvanel> w;
    return w;
}

void EndWithoutDisplay(bool atExit) {
    if (std::exchange(g_endedWithoutDisplay, true)) return;
    if (frmMorvanel* f = DisplayWindow(); f && !f->IsUnloaded()) f->EndWithoutDisplay(atExit);
}
void EndWithoutDisplayAtExit() { EndWithoutDisplay(true); }

void WatchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_qtHandler) g_qtHandler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(message));
    if (message.startsWith(QLatin1String("The X11 connection broke")) &&
        QThread::currentThread() == qApp->thread())
        EndWithoutDisplay(false);
}

// A box has opened since the splash was first shown: the splash has made way for it for good.
bool g_boxOpenedOverSplash = false;

void ShowSplashWindow() {
    if (!Splash()) {
        Splash() = new frmSplash;
        Splash()->Form_Load();
    }
    Splash()->show();
}
}  // namespace

void ShowStartUpSplash() {
    // The splash stands over every window: each box closes it before it opens.
    static bool watching = false;
    if (!std::exchange(watching, true))
        QObject::connect(&dialogs::Boxes(), &dialogs::BoxNews::Opening, qApp, [] {
            g_boxOpenedOverSplash = true;
            UnloadSplash();
        });
    g_boxOpenedOverSplash = false;
    ShowSplashWindow();
    SetTopMost(Splash(), true);
}

void SplashOverWindow(QWidget* window) {
    // A box of the start-up may still be open (a notice): the splash does not come back over it.
    if (g_boxOpenedOverSplash) {
        EndSplash();
        return;
    }
    // The splash stays 3 s more above the window, which takes the operator's input meanwhile: no
    // wait is left on the stack for a click on the bar to be refused in; that first input ends it.
    ShowSplashWindow();
    Splash()->StandOver(window);
    QTimer::singleShot(3000, Splash().data(), [] {
        UnloadSplash();
        if (Splash()) Splash()->deleteLater();
    });
}

void EndSplash() {
    UnloadSplash();
    delete Splash();
}

bool SplashShown() { return Splash() && Splash()->isVisible(); }

void SplashMessage(const QString& text) {
    if (SplashShown()) Splash()->ShowMessage(text);
}

QString SplashMessageShown() { return SplashShown() ? Splash()->Message() : QString(); }

void WatchDisplayLoss(frmMorvanel& window) {
    DisplayWindow() = &window;
    g_endedWithoutDisplay = false;
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    g_qtHandler = qInstallMessageHandler(WatchQtMessages);
    // Registered once the window has loaded: what the last stop uses was made before, so it is
    // destroyed after this handler has run.
    std::atexit(EndWithoutDisplayAtExit);
}

void ParseCommandLine(const QString& commandLine, bool& showSplash, int16_t& debugLevel) {
    const QString sw = commandLine.left(7).toUpper().trimmed();
    if (sw == QLatin1String("/NS")) {
        showSplash = false;
    } else if (sw == QLatin1String("/DEBUG:")) {
        showSplash = false;
        const double v = vb::RoundHalfEven(vb::Val(commandLine.mid(7)));
        debugLevel = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

void WatchShutdownSignals(std::function<void(int)> onSignal) {
    SignalHandler() = std::move(onSignal);
    if (g_sigFd[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sigFd) != 0) return;
        auto* notifier = new QSocketNotifier(g_sigFd[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char b = 0;
            if (::read(g_sigFd[0], &b, 1) != 1) return;
            if (SignalHandler()) SignalHandler()(static_cast<unsigned char>(b));
        });
    }
    // Taken again at every call: a signal's disposition reset meanwhile is the handler's once more.
    struct sigaction sa {};
    sa.sa_handler = OnShutdownSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : kShutdownSignals) sigaction(signal, &sa, nullptr);
}

namespace {
// Whether the process is running and is the program the lock names (a process id can be taken again
// by another program).
bool CopyRuns(qint64 pid, const QString& app) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe.isEmpty()) return true;  // not to be seen: taken as running
    QString name = QFileInfo(exe).fileName();
    name.remove(QLatin1String(" (deleted)"));
    QFileInfo named(app);
    if (named.isSymLink()) named.setFile(named.symLinkTarget());
    return name == named.fileName();
}
}  // namespace

bool DiskFull(const QString& folder) {
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    // Blocks free for an unprivileged writer, or no file entries left.
    return fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0);
}

InstanceLock TakeInstanceLock(QLockFile& lock) {
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) return InstanceLock::Taken;
    if (lock.error() != QLockFile::LockFailedError) return InstanceLock::Failed;
    // A lock that names no running copy is removed by the try, unless the folder cannot be written:
    // no other copy runs then. Such a lock is one whose process has ended or is another program
    // now, or one that names no process at all (garbage, or empty).
    qint64 pid = 0;
    QString host, app;
    const bool named = lock.getLockInfo(&pid, &host, &app) && pid > 0;
    if (named && host != QSysInfo::machineHostName()) return InstanceLock::OtherInstance;
    if (named && CopyRuns(pid, app)) return InstanceLock::OtherInstance;
    const QByteArray folder = QFile::encodeName(QFileInfo(lock.fileName()).absolutePath());
    if (::access(folder.constData(), W_OK) != 0) return InstanceLock::Failed;
    // A lock naming no process (a copy taking the lock writes its id at once) is removed once it is
    // older than any such write could be.
    const qint64 age = QFileInfo(lock.fileName()).lastModified().msecsTo(QDateTime::currentDateTime());
    if (!named && age > 5000 && lock.removeStaleLockFile() && lock.tryLock(0)) return InstanceLock::Taken;
    return InstanceLock::OtherInstance;
}

bool CheckSingleInstance(QLockFile& lock, const QString& folder, int& exitCode) {
    exitCode = 0;
    switch (TakeInstanceLock(lock)) {
        case InstanceLock::Taken:
            return true;
        case InstanceLock::OtherInstance: {
            // The running copy goes on; this one says why it ends (on the terminal it was started
            // from as well, as the run script does).
            const QString text = QStringLiteral("Morvanel is already running in this data folder:\r\n%1\r\n"
                                                "Use the window that is open, or end that copy first.")
                                     .arg(QDir::toNativeSeparators(folder));
            std::fprintf(stderr, "%s\n", qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
            dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbInformation, AppTitle);
            // A start refused is no run: whoever started it is told so by the code.
            exitCode = 2;
            return false;
        }
        case InstanceLock::Failed:
            break;
    }
    if (DiskFull(folder))
        dialogs::MsgBox(QStringLiteral("The program cannot start: it could not create its lock file in the data folder\r\n%1\r\n"
                                       "because the disk is full (no space left on the device). Make room on the disk and "
                                       "start the program again.")
                            .arg(QDir::toNativeSeparators(folder)),
                        dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
    else
        dialogs::MsgBox(QStringLiteral("The program cannot start: it could not create its lock file in the data folder\r\n%1\r\n"
                                       "Make sure the folder exists and can be written to.")
                            .arg(QDir::toNativeSeparators(folder)),
                        dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
    exitCode = 1;
    return false;
}

void UnloadSplash() {
    if (Splash()) Splash()->close();
}

int Main(const QString& commandLine) {
    AppPath = QCoreApplication::applicationDirPath();
    dialogs::SetAppTitle(AppTitle);
    dialogs::InstallFromEnvironment();
    QLockFile instance(AppPath + QStringLiteral("/.morvanel.lock"));
    int lockExit = 0;
    if (!CheckSingleInstance(instance, AppPath, lockExit)) return lockExit;
    // Working copies that saves killed half-way left in the data folders.
    common::RemoveStaleWorkingCopiesUnder({AppPath, QFileInfo(registry::Store::DefaultPath()).absolutePath()});

    // SIGTERM is the end of the user's session: open boxes end, nothing is asked, the run-once entry,
    // then the normal unload. SIGHUP (the terminal the program was started from closed) and SIGQUIT
    // end it the same way, without the run-once entry. SIGINT (Ctrl+C) ends the open boxes with their
    // Esc answers and closes the window as its close box does. A signal that comes before the main window
    // is up (or while it loads) is kept until the load has ended, so the shut-down runs in full; either
    // signal then also ends the start-up's message boxes, so the load cannot wait on one.
    static int pendingSignal = 0;
    static bool windowUp = false;
    pendingSignal = 0;
    windowUp = false;
    auto shutDown = [](int signal) {
        frmMorvanel* f = Main_();
        if (!f || !windowUp) {
            pendingSignal = PendingShutdownSignal(pendingSignal, signal);
            // The start-up's boxes end as Esc ends them, and so do the later ones of the load.
            dialogs::SetSessionEnding(true);
            return;
        }
        if (signal == SIGINT) f->Interrupt();
        else f->EndSession(signal == SIGTERM);
    };
    WatchShutdownSignals(shutDown);

    InDevelopmentMode = RunningInIDE();
    DebugLevel = 0;
    ShowSplash = !InDevelopmentMode;
    ParseCommandLine(commandLine, ShowSplash, DebugLevel);
    if (InDevelopmentMode) ShowSplash = false;

    if (ShowSplash) {
        ShowStartUpSplash();
        WaitSeconds(2);
    }
    SetDefaultRPMSteps();
    SetupColorPalette();

    auto* main = new frmMorvanel;
    Main_() = main;
    Subsystems subsystems(*main);
    main->Form_Load();
    // Showing a window loads it and then shows it, also when its load handler ended early.
    if (Main_()) main->show();
    windowUp = true;
    WatchDisplayLoss(*main);
    if (pendingSignal && Main_()) shutDown(pendingSignal);

    if (ShowSplash && Main_() && !main->IsUnloaded()) SplashOverWindow(main);
    else EndSplash();

    int rc = 0;
    if (Main_() && !main->IsUnloaded()) {
        QObject::connect(main, &frmMorvanel::Unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        rc = QCoreApplication::exec();
    }
    delete Splash();
    delete Main_();
    return rc;
}

int RunProgram() {
    QApplication::setApplicationName(QStringLiteral("Morvanel"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(common::kProgramMajorVersion).arg(common::kProgramMinorVersion).arg(common::kProgramRevision));
    QApplication::setOrganizationName(QLatin1String(common::kCompanyName));
    QApplication::setQuitOnLastWindowClosed(false);
    common::UseProgramFont();
    // The command line as one text, as the program reads its switches.
    const QStringList args = QApplication::arguments().mid(1);
    return Main(args.join(QLatin1Char(' ')));
}

}  // namespace basMorvanel
