#pragma once
// A private X server for tests that need real window-system input (Xvfb on a free display).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <functional>

namespace testing_support {

// Runs events until done() holds or the time-out passes.
inline void RunEvents(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Starts Xvfb on a free display and returns its name (":n") once the server answers there (it gives
// the number only when it accepts clients); empty when there is none to start. A server that ends or
// stays silent is started again, three times at most.
inline QString StartXvfb(QProcess& xvfb, const QString& screen = QStringLiteral("1280x1024x24")) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty()) return {};
    // Nobody reads what the server writes to stderr while a test runs: a full pipe would stop it.
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    for (int attempt = 0; attempt < 3; ++attempt) {
        xvfb.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (xvfb.waitForStarted(15000)) {
            QElapsedTimer waited;
            waited.start();
            while (!xvfb.canReadLine() && xvfb.state() == QProcess::Running && waited.elapsed() < 30000)
                xvfb.waitForReadyRead(1000);
            const QString n = xvfb.canReadLine() ? QString::fromLatin1(xvfb.readLine()).trimmed() : QString();
            if (!n.isEmpty()) return QLatin1Char(':') + n;
        }
        xvfb.kill();
        xvfb.waitForFinished(2000);
    }
    return {};
}

inline void StopXvfb(QProcess& xvfb) {
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    xvfb.waitForFinished(2000);
}

// Starts the openbox window manager on the display and waits until it manages the screen; false when
// it is missing or does not come up, with what it said in `why`. A loaded machine may take long to
// start it, and an openbox that ends (or never answers) before it manages the screen is started once
// more. `manages` tells that it does (by default the root window's _NET_SUPPORTING_WM_CHECK, read by
// xprop).
inline bool StartOpenbox(QProcess& wm, const QString& display, const std::function<bool()>& manages = {},
                         QString* why = nullptr) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (exe.isEmpty()) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("SESSION_MANAGER"));  // no session manager to wait on
    wm.setProcessEnvironment(env);
    // Its output goes to a file, not a pipe: the test process reads no pipe of it while the child
    // runs, and a full one would stop the window manager in its next write.
    QTemporaryFile log;
    log.open();
    wm.setStandardOutputFile(log.fileName(), QIODevice::Append);
    wm.setStandardErrorFile(log.fileName(), QIODevice::Append);
    QString probe;
    const auto managed = [&] {
        if (manages) return manages();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!p.waitForFinished(30000)) {
            probe = QStringLiteral("xprop did not answer within 30 s");
            return false;
        }
        probe = QString::fromLocal8Bit(p.readAll()).trimmed();
        return probe.contains(QLatin1String("window id"));
    };
    QStringList tries;
    for (int attempt = 0; attempt < 2; ++attempt) {
        wm.start(exe, {QStringLiteral("--sm-disable")});
        if (!wm.waitForStarted(30000)) {
            tries << QStringLiteral("openbox did not start: ") + wm.errorString();
            wm.kill();
            wm.waitForFinished(5000);
            continue;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && wm.state() == QProcess::Running) {
            if (managed()) return true;
            QThread::msleep(100);
        }
        tries << QStringLiteral("after %1 ms openbox %2; xprop: %3")
                     .arg(waited.elapsed())
                     .arg(wm.state() == QProcess::Running ? QStringLiteral("runs but manages nothing")
                                                          : QStringLiteral("ended with %1").arg(wm.exitCode()),
                          probe);
        wm.kill();
        wm.waitForFinished(5000);
    }
    if (why) *why = tries.join(QLatin1String("; ")) + QStringLiteral("; its output: ") + QString::fromLocal8Bit(log.readAll()).trimmed();
    return false;
}

inline void StopProcess(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(2000);
}

// Runs one test of this test program again as a child on the display, with `childVariable` set to 1
// (the test that should run only there checks it); true when it passed. Its output in `output`.
inline bool RunTestOnDisplay(const QString& display, const char* childVariable, const QString& test, QByteArray* output) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("MORVANEL_DIALOG_SCRIPT"));
    // The one test named runs whatever shard of the program this one is.
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    const bool ended = child.waitForFinished(240000);  // a loaded machine takes its time; ctest ends a hang
    if (!ended) child.kill();
    *output = child.readAll();
    return ended && child.exitCode() == 0 && output->contains("[  PASSED  ] 1 test");
}

// A private X server with the openbox window manager, for the life of the object. `missing` names a
// tool (or the server) that is not installed: the test skips. `started`: openbox manages the screen;
// else `why` tells what went wrong.
struct OpenboxDisplay {
    QProcess xvfb, wm;
    QString display, missing, why;
    bool started = false;
    explicit OpenboxDisplay(const QStringList& tools, const QString& screen = QStringLiteral("1024x768x24")) {
        for (const QString& tool : tools + QStringList{QStringLiteral("openbox"), QStringLiteral("xprop")})
            if (missing.isEmpty() && QStandardPaths::findExecutable(tool).isEmpty()) missing = tool + QStringLiteral(" is not installed");
        if (!missing.isEmpty()) return;
        display = StartXvfb(xvfb, screen);
        if (display.isEmpty()) missing = QStringLiteral("Xvfb is not installed");
        else started = StartOpenbox(wm, display, {}, &why);
    }
    ~OpenboxDisplay() {
        if (wm.state() != QProcess::NotRunning) StopProcess(wm);
        if (xvfb.state() != QProcess::NotRunning) StopXvfb(xvfb);
    }
};

}  // namespace testing_support
