// The program in a real window under Xvfb on the simulated rig: the picture shows the navigation bar
// and the start-up logo; under a window manager, a first start puts the window's frame on the screen.
#include "programrun.h"

#include "common/xvfb_testing.h"

#include <QColor>
#include <QImage>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// Runs an X client on the display; its output, empty when it is missing or fails.
QString XClient(const QString& display, const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return {};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int CountNear(const QImage& img, const QRect& area, QColor c, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}
}  // namespace

TEST(ProgramScreen, MainWindowUnderXvfbShowsTheBarAndTheLogo) {
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb);
    if (display.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    ProgramRun run;
    ASSERT_TRUE(run.StartRig());
    run.WriteFile(QStringLiteral("MORVANEL.REG"),
                  "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
    run.SetEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.SetEnv(QStringLiteral("DISPLAY"), display);
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), 30000)) << run.Diagnostics().toStdString();
    // The screen grabbed until the window has painted its bar and logo (or 30 s have gone): the navigation
    // bar's dark strip down the left, and the logo's dark chart face with its grid.
    const QString png = QStringLiteral(MORVANEL_BIN_DIR "/../main-window-xvfb.png");
    int bar = 0, logoFace = 0, gridLines = 0;
    QElapsedTimer waited;
    waited.start();
    do {
        QProcess grab;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral(MORVANEL_BIN_DIR "/xgrab"), {png});
        ASSERT_TRUE(grab.waitForFinished(20000));
        ASSERT_EQ(grab.exitCode(), 0) << grab.readAllStandardError().toStdString();
        QImage img(png);
        ASSERT_FALSE(img.isNull());
        bar = CountNear(img, QRect(0, 0, 160, img.height()), QColor(0x40, 0x40, 0x48), 6);
        logoFace = CountNear(img, img.rect(), QColor(16, 24, 32), 4);
        gridLines = CountNear(img, img.rect(), QColor(36, 48, 58), 4);
    } while ((bar <= 5000 || logoFace <= 20000 || gridLines <= 3000) && waited.elapsed() < 30000);
    EXPECT_GT(bar, 5000) << png.toStdString();
    EXPECT_GT(logoFace, 20000) << png.toStdString();
    EXPECT_GT(gridLines, 3000) << png.toStdString();

    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(20000));
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

TEST(ProgramScreen, FirstStartUnderAWindowManagerPutsTheFrameOnTheScreen) {
    for (const char* tool : {"openbox", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb);
    if (display.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    QProcess wm;
    QString why;
    ASSERT_TRUE(testing_support::StartOpenbox(wm, display, {}, &why)) << "openbox did not come to manage the screen: " << why.toStdString();

    ProgramRun run;  // a fresh registry store: the first start, the saved place 0, 0
    run.SetEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.SetEnv(QStringLiteral("DISPLAY"), display);
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), 30000)) << run.Diagnostics().toStdString();

    // The window's inner area on the screen, and the frame the window manager put around it.
    static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Morvanel - Test\".*\\s([-+]\\d+)([-+]\\d+)\\s*$"));
    QString id;
    int x = 0, y = 0;
    QString extents;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        for (const QString& l : XClient(display, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split('\n')) {
            const auto m = line.match(l);
            if (!m.hasMatch()) continue;
            id = m.captured(1);
            x = m.captured(2).toInt();
            y = m.captured(3).toInt();
        }
        if (!id.isEmpty())
            extents = XClient(display, QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
        if (extents.contains(QLatin1Char('='))) break;
        QThread::msleep(100);
    }
    ASSERT_FALSE(id.isEmpty());
    const QStringList e = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_EQ(e.size(), 4) << extents.toStdString();
    const int left = e[0].trimmed().toInt(), top = e[2].trimmed().toInt();
    EXPECT_GT(top, 0) << "the window manager gave the window a title bar";
    EXPECT_EQ(x - left, 0) << "the frame's left edge";
    EXPECT_EQ(y - top, 0) << "the title bar's top edge";

    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(20000));
    wm.terminate();
    wm.waitForFinished(5000);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}
