#include "app/startup.h"

#include "app/composition.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/defaults.h"
#include "app/frmsplash.h"
#include "app/frmmorvanel.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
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
void OnSigTerm(int) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_sigFd[1], &b, 1);
}

// SIGTERM is the end of the user's session: the run-once entry, then the normal unload.
void WatchSessionEnd() {
    if (g_sigFd[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_sigFd) != 0) return;
    auto* notifier = new QSocketNotifier(g_sigFd[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char b;
        [[maybe_unused]] ssize_t n = ::read(g_sigFd[0], &b, 1);
        if (frmMorvanel* f = Main_()) {
            f->Form_QueryUnload(true);
            f->close();
        } else {
            QCoreApplication::quit();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = OnSigTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}

void ShowSplashWindow() {
    if (!Splash()) {
        Splash() = new frmSplash;
        Splash()->Form_Load();
    }
    Splash()->show();
}
}  // namespace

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

void UnloadSplash() {
    if (Splash()) Splash()->close();
}

int Main(const QString& commandLine) {
    AppPath = QCoreApplication::applicationDirPath();
    QLockFile instance(AppPath + QStringLiteral("/.morvanel.lock"));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) return 0;  // another instance runs in this data folder

    InDevelopmentMode = RunningInIDE();
    DebugLevel = 0;
    ShowSplash = !InDevelopmentMode;
    ParseCommandLine(commandLine, ShowSplash, DebugLevel);
    if (InDevelopmentMode) ShowSplash = false;
    dialogs::SetAppTitle(AppTitle);
    dialogs::InstallFromEnvironment();

    if (ShowSplash) {
        ShowSplashWindow();
        SetTopMost(Splash(), true);
        WaitSeconds(2);
    }
    SetDefaultRPMSteps();
    SetupColorPalette();

    auto* main = new frmMorvanel;
    Main_() = main;
    Subsystems subsystems(*main);
    WatchSessionEnd();
    main->Form_Load();
    // Showing a window loads it and then shows it, also when its load handler ended early.
    if (Main_()) main->show();

    if (ShowSplash && Main_()) {
        ShowSplashWindow();
        WaitSeconds(3);
    }
    UnloadSplash();
    delete Splash();

    int rc = 0;
    if (Main_() && !main->IsUnloaded()) {
        QObject::connect(main, &frmMorvanel::Unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        rc = QCoreApplication::exec();
    }
    delete Main_();
    return rc;
}

}  // namespace basMorvanel
