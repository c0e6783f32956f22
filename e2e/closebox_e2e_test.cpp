// The window's close box during a manual test at 1000 RPM on the simulated rig, while the cycle tool
// box reads the motor speed (parameter 517) and between exchanges; leaving during the pump's run-on. The operator is asked, the window
// unloads only outside an exchange, the stop command goes out after the close, the port closes after
// it, and the motor comes to a standstill.
#include "testrun_rig.h"

#include "app/startup.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "platform/serial/seriallink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <csignal>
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

// Leaving during the oil pump's run-on (20 s here), by the end of the session (SIGTERM) and by the close
// box answered Yes (asked as the motor is at rest): the run-on ends at once, the pump goes off before the board closes, nothing uses
// the board after it is closed, and the test goes with the window as when the window is left while
// the drive stops (no save, no reset of the page).
class RunOnE2E : public ::testing::TestWithParam<bool> {};

TEST_P(RunOnE2E, LeavingEndsTheRunOnWithThePumpOff) {
    const bool sessionEnd = GetParam();
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& data) {
        QFile reg(data + QStringLiteral("/MORVANEL.REG"));
        ASSERT_TRUE(reg.open(QIODevice::ReadWrite));
        QByteArray settings = reg.readAll();
        settings.replace("StopRampTime=2", "StopRampTime=1").replace("OilPumpTimeOffDelay=1", "OilPumpTimeOffDelay=20");
        reg.seek(0);
        reg.write(settings);
        reg.resize(settings.size());
    })) << error.toStdString();
    ASSERT_FLOAT_EQ(OilPumpTimeOffDelay, 20.0f);
    QLibrary board(QCoreApplication::applicationDirPath() + QStringLiteral("/libdasshl32.so"));
    ASSERT_TRUE(board.load()) << board.errorString().toStdString();
    const auto callCount = reinterpret_cast<int (*)()>(board.resolve("simdas_call_count"));
    const auto call = reinterpret_cast<const char* (*)(int)>(board.resolve("simdas_call"));
    const auto clearCalls = reinterpret_cast<void (*)()>(board.resolve("simdas_clear_calls"));
    ASSERT_TRUE(callCount && call && clearCalls);

    auto& cycle = rig.Runs().Cycle();
    cycle.info.NumberOfSteps = 1;
    cycle.info.NumberOfCycles = 1;
    cycle.info.CycleType = records::ManualStep;
    cycle.info.RampUpTime = 1;
    cycle.info.RampDownTime = 1;
    cycle.steps.Resize(1);
    cycle.steps.RPM[1] = 300;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 100; }, 10000)) << rig.Rig().MotorRPM();
    rig.Click(QStringLiteral("Stop"));

    frmMorvanel& window = rig.Window();
    bool unloaded = false;
    QObject::connect(&window, &frmMorvanel::Unloaded, [&] { unloaded = true; });
    basMorvanel::WatchShutdownSignals([&window](int signal) {
        if (signal == SIGTERM) window.EndSession();
    });
    // Whatever the outcome, the next test starts without the session's end and with the signals' defaults.
    struct Restore {
        ~Restore() {
            basMorvanel::WatchShutdownSignals({});
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            dialogs::SetSessionEnding(false);
        }
    } restore;
    if (!sessionEnd) rig.Dialogs().QueueAnswer(dialogs::vbYes);  // leave, switch the pump off
    rig.Dialogs().Clear();
    // The leave comes inside the run-on's wait, as the window system's close or the signal would.
    QElapsedTimer sinceLeave;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (sinceLeave.isValid() || !window.Caption().contains(QLatin1String("Oil pump running on"))) return;
        clearCalls();
        sinceLeave.start();
        if (sessionEnd) ::raise(SIGTERM);
        else QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    });
    leaver.start(5);
    const bool ended = rig.WaitFor([&] { return unloaded; }, 30000);
    leaver.stop();
    ASSERT_TRUE(sinceLeave.isValid()) << "the run-on never began";
    ASSERT_TRUE(ended);
    EXPECT_LT(sinceLeave.elapsed(), 5000) << "the run-on was waited out";

    // The board's calls from the leave on: the pump off, then the close, then nothing.
    QStringList calls;
    for (int i = 0; i < callCount(); ++i) calls << QString::fromLatin1(call(i));
    const qsizetype closedAt = calls.indexOf(QStringLiteral("K_CloseDriver()"));
    ASSERT_GE(closedAt, 0) << calls.join(' ').toStdString();
    EXPECT_EQ(closedAt, calls.size() - 1) << "the board was used after it was closed: " << calls.join(' ').toStdString();
    const QStringList writes = calls.mid(0, closedAt).filter(QStringLiteral("K_DOWrite"));
    ASSERT_FALSE(writes.isEmpty()) << calls.join(' ').toStdString();
    const int word = writes.last().section(',', 1).chopped(1).toInt();
    EXPECT_TRUE(word & 2) << "the pump (output 1) was left on: " << writes.last().toStdString();
    EXPECT_FALSE(basMorvanel::AnalogDriversReady);

    // Asked what leaving does now (the close box only): the motor is at rest, and a manual test is
    // never stored; no save dialog, and the page was not reset after the leave (its reset releases
    // the bar's test lock).
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("Leave now").size(), sessionEnd ? 0 : 1);
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("The motor is at rest; the oil pump is running on.\r\n"
                                                  "Leave now and switch the pump off?").size(),
              sessionEnd ? 0 : 1)
        << rig.Dialogs().MessageTexts().join('|').toStdString();
    for (const dialogs::Record& r : rig.Dialogs().Records()) EXPECT_NE(r.kind, QStringLiteral("modal")) << r.title.toStdString();
    EXPECT_TRUE(rig.TestLocked());
    EXPECT_LT(rig.Rig().MotorRPM(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, RunOnE2E, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SessionEnd" : "CloseBoxYes"; });
