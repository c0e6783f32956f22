// The database charts under real X input: the probe program clicks and keys under a private Xvfb.
#include "common/xvfb_testing.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(ChartInput, ClicksLandOnTheNearestStepAndArrowKeysMoveEitherCursor)
{
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("1100x800x24"));
    if (display.isEmpty())
        GTEST_SKIP() << "no X server could start (Xvfb is not installed): chart input under X is not tested";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe opens two connections, Qt's and its own through XOpenDisplay(nullptr), and both
    // read DISPLAY, so the faked clicks reach the server that shows the page.
    env.insert(QStringLiteral("DISPLAY"), display);
    // Replaces any inherited platform such as offscreen, whose windows XTEST input could not
    // reach.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(MORVANEL_CHART_PROBE), {});
    // Also false when the probe cannot start.
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAll());
    // Tested before the check for 0, which would turn a missing extension into a failure.
    if (probe.exitCode() == 3)
        GTEST_SKIP() << "the X server has no XTEST: " << out.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString();
    testing_support::StopXvfb(xvfb);
}

}  // namespace
