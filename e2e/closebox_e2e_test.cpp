// The window's close box during a manual test at 1000 RPM on the simulated rig, while the cycle tool
// box reads the motor speed (parameter 517) and between exchanges. The operator is asked, the window
// unloads only outside an exchange, the stop command goes out after the close, the port closes after
// it, and the motor comes to a standstill.
#include "testrun_rig.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "platform/serial/seriallink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

// A read of parameter 517 is on the line.
bool InsideASpeedRead() {
    const QByteArray t = basMorvanelSerial::LastTelegram();
    return basMorvanelSerial::ExchangeInProgress() && t.size() == basMorvanelSerial::kLongLength &&
           static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4)) == basMorvanelSerial::kTaskRead + 517;
}

}  // namespace

class CloseBoxE2E : public ::testing::TestWithParam<bool> {};

TEST_P(CloseBoxE2E, CloseStopsTheMotorBeforeThePortCloses) {
    const bool insideARead = GetParam();  // inside the tool box's speed read, or between exchanges
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& cycle = rig.Runs().Cycle();
    cycle.info.NumberOfSteps = 1;
    cycle.info.NumberOfCycles = 1;
    cycle.info.CycleType = records::ManualStep;
    cycle.info.DelayBeforeRead = 1;
    cycle.info.RampUpTime = 2;
    cycle.info.RampDownTime = 2;
    cycle.steps.Resize(1);
    cycle.steps.RPM[1] = 1000;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 990; }, 10000)) << rig.Rig().MotorRPM();
    ASSERT_TRUE(TestRunning);

    frmMorvanel& window = rig.Window();
    const QPointer<QWidget> toolBox = rig.Runs().CycleToolbox();
    ASSERT_TRUE(toolBox);
    bool unloaded = false;
    bool unloadedInsideAnExchange = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] {
        unloaded = true;
        unloadedInsideAnExchange = basMorvanelSerial::ExchangeInProgress();
    });
    rig.Dialogs().QueueAnswer(dialogs::vbYes);  // leave, stop the motor and lose the test
    // The close box, as the window system sends it.
    qint64 closedAt = -1;
    bool toolBoxAtClose = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closedAt >= 0) return;
        if (insideARead ? !InsideASpeedRead() : basMorvanelSerial::ExchangeInProgress()) return;
        closedAt = rig.Rig().NowMs();
        toolBoxAtClose = toolBox;
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    });
    closer.start(1);
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 20000));
    closer.stop();
    ASSERT_GE(closedAt, 0);
    EXPECT_TRUE(toolBoxAtClose);
    EXPECT_FALSE(unloadedInsideAnExchange);
    EXPECT_FALSE(toolBox);  // unloaded with the window, after the read
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("Leave now, stop the motor and lose the test?").size(), 1);
    // The stop went out after the close, and the port is closed after it.
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_GE(stops.last(), closedAt);
    EXPECT_FALSE(window.Ui().Drive->SerialPort().PortOpen());
    // The motor ramps down (parameter 210: 2 s) to a standstill.
    EXPECT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() < 1; }, 10000)) << rig.Rig().MotorRPM();
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseBoxE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InsideASpeedRead" : "BetweenExchanges"; });
