// The program in a real window under Xvfb on the simulated rig: the picture shows the navigation bar
// and the start-up logo.
#include "programrun.h"

#include "common/xvfb_testing.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {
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
    QThread::msleep(1500);  // let the window paint

    const QString png = QStringLiteral(MORVANEL_BIN_DIR "/../main-window-xvfb.png");
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    grab.setProcessEnvironment(env);
    grab.start(QStringLiteral(MORVANEL_BIN_DIR "/xgrab"), {png});
    ASSERT_TRUE(grab.waitForFinished(20000));
    ASSERT_EQ(grab.exitCode(), 0) << grab.readAllStandardError().toStdString();
    QImage img(png);
    ASSERT_FALSE(img.isNull());

    // The navigation bar's dark strip down the left, and the logo's dark chart face with its grid.
    const int bar = CountNear(img, QRect(0, 0, 160, img.height()), QColor(0x40, 0x40, 0x48), 6);
    const int logoFace = CountNear(img, img.rect(), QColor(16, 24, 32), 4);
    const int gridLines = CountNear(img, img.rect(), QColor(36, 48, 58), 4);
    EXPECT_GT(bar, 5000) << png.toStdString();
    EXPECT_GT(logoFace, 20000) << png.toStdString();
    EXPECT_GT(gridLines, 3000) << png.toStdString();

    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(20000));
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}
