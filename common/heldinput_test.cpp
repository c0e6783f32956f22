// Held input under a real X server: the probe program sends XTEST input inside a hold.
#include "common/xvfb_testing.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(HeldInput, RealXInputHeldByAnExchangeIsHandedOutWhenTheHoldEnds) {
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("640x480x24"));
    if (display.isEmpty()) GTEST_SKIP() << "no X server could start (Xvfb is not installed): held input under X is not tested";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_NO_GLIB"));  // the default dispatcher, as the program runs
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Without a wake-up the held input would wait for some other event, which never comes here.
    probe.start(QStringLiteral(MORVANEL_PROBE), {QStringLiteral("2000")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(probe.readAll());
    if (probe.exitCode() == 3) GTEST_SKIP() << "the X server has no XTEST: " << out.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString();
    testing_support::StopXvfb(xvfb);
}

}  // namespace
