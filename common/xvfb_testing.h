#pragma once
// A private X server for tests that need real window-system input (Xvfb on a free display).
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testing_support {

// Starts Xvfb on a free display and returns its name (":n"); empty when there is none to start.
inline QString StartXvfb(QProcess& xvfb, const QString& screen = QStringLiteral("1280x1024x24")) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (exe.isEmpty()) return {};
    xvfb.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(10000)) return {};
    const QString n = QString::fromLatin1(xvfb.readLine()).trimmed();
    return n.isEmpty() ? QString() : QLatin1Char(':') + n;
}

inline void StopXvfb(QProcess& xvfb) {
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    xvfb.waitForFinished(2000);
}

}  // namespace testing_support
