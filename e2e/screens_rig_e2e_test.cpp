// The live test screen on the simulated rig: a gauge on an analog channel follows the board's signal,
// and raising the signal into the alarm band switches the alarm output on and stops the running test
// through the stop sequence.
#include "screens_fixture.h"

#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "controls/velocor/basmorvanelserial.h"
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/defaults.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/car.h"
#include "platform/display/gtgrouplist.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"
#include "sim/ptyrig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using records::ControlInfo;
using records::ControlKind;

using screens_e2e::CopyDir;
using screens_e2e::WaitFor;

namespace {

// A gauge on channel 0 showing the count itself (0 to 4096) whose high band asks for output 2, and a
// pilot light on channel 0 whose high band stops the test.
records::ControlArray AlarmScreen() {
    records::ControlArray a;
    a.Resize(2);
    for (int i = 1; i <= 2; ++i) {
        ControlInfo& r = a(i);
        r.ContainerInfoGood = true;
        r.ContainerBorderStyle = 2;
        r.Left = 100 + (i - 1) * 3500.0f;
        r.Top = 100;
        r.Width = 3000;
        r.Height = 2500;
        r.Type = 1;  // bipolar: the count as it is
        r.LowValue = 0;
        r.LowAlarm = 3000;
        r.HighAlarm = 3500;
        r.HighValue = 4096;
        r.NormalColor = 32768;
        r.LowAlarmColor = 65535;
        r.HighAlarmColor = 255;
        r.NumSignals = 1;
    }
    a(1).ChildType = QStringLiteral("Car");
    a(1).ChildIndex = 1;
    a(1).Signal = 0;
    a(1).HighAlarmAction = 2;  // OUTPUT 2
    a(1).Delta = 500;
    a(2).ChildType = QStringLiteral("PilotLight");
    a(2).Signal = 6;        // channel 0
    a(2).AlarmAction2 = 1;  // STOP
    return a;
}

}  // namespace

TEST(ScreensOnTheRig, GaugeFollowsTheSignalAndTheAlarmBandStopsTheTest) {
    using namespace basMorvanel;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
    qputenv("MORVANEL_RIG_SHM", QByteArray("/morvanel-screens-") + QByteArray::number(QCoreApplication::applicationPid()));
    QFile reg(dir.path() + QStringLiteral("/MORVANEL.REG"));
    ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
    reg.write("[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n"
              "StopRampTime=2\r\nOilPumpTimeOnDelay=1\r\nOilPumpTimeOffDelay=1\r\nAlarmStopTime=1000\r\nTurnOnTime2=0\r\n");
    reg.close();
    const records::ControlArray screen = AlarmScreen();
    ASSERT_TRUE(screens::WriteControlsINI(dir.filePath(QStringLiteral("Morvanel Controls Settings.dat")), screen, 2));

    rigsim::PtyRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    qputenv("MORVANEL_COM1", rig.SlavePath().toLocal8Bit());
    basMorvanelSerial::ResetLinkState();
    AppPath = dir.path();
    Exiting = FormUnloading = false;
    core::TestRun().Idle();
    SetupColorPalette();
    dialogs::ScopedScriptedDialogs dialogs;

    QLibrary board(QCoreApplication::applicationDirPath() + QStringLiteral("/libdasshl32.so"));
    ASSERT_TRUE(board.load()) << board.errorString().toStdString();
    const auto setChannel = reinterpret_cast<void (*)(int, int)>(board.resolve("simdas_set_channel"));
    const auto outputHistory = reinterpret_cast<int (*)(int32_t*, int)>(board.resolve("simdas_output_history"));
    ASSERT_TRUE(setChannel && outputHistory);
    setChannel(0, 1000);

    {
        auto window = std::make_unique<frmMorvanel>();
        auto subsystems = std::make_unique<Subsystems>(*window);
        window->Form_Load();
        ASSERT_TRUE(window->Fields().LoadCompleted) << dialogs.MessageTexts().join('|').toStdString();
        ASSERT_TRUE(AnalogDriversReady);
        window->show();
        auto* screens = dynamic_cast<screens::TestScreen*>(window->Ports().screens);
        ASSERT_NE(screens, nullptr);
        window->Ui().GTList->ClickItem(QStringLiteral("Cycle"));
        auto* gauge = screens->Items().ElementAs<display::Car>(ControlKind::Car, 1);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->parentWidget()->parentWidget(), window->Ui().picCycle);

        // The gauge follows the board's channel.
        for (int count : {1000, 2500, 1800}) {
            setChannel(0, count);
            EXPECT_TRUE(WaitFor([&] { return std::abs(gauge->Value() - count) < 3; }, 5000))
                << "count " << count << " shows " << gauge->Value();
        }

        // A test commands the drive; the signal rises into the high band.
        core::TestRun().Running();
        setChannel(0, 3800);
        EXPECT_TRUE(WaitFor([] { return basAnalogDriver::DigitalOutputState[2] == basAnalogDriver::kOutputOn; }, 5000));
        int32_t words[4096];
        const int n = outputHistory(words, 4096);
        ASSERT_GT(n, 0);
        EXPECT_EQ(words[std::min(n, 4096) - 1] & 4, 0);  // output 2's bit clear: switched on
        EXPECT_TRUE(WaitFor([] { return StopRequested() && !TestRunning(); }, 5000));
        EXPECT_TRUE(WaitFor([] { return TestStopped(); }, 15000)) << "the stop sequence did not end";
        EXPECT_FALSE(DriveCommanded());
        // After the stop the idle page keeps following the signal.
        EXPECT_TRUE(WaitFor([&] { return gauge->Value() >= 3700; }, 5000)) << gauge->Value();

        window->close();
        subsystems.reset();
    }
    rig.Stop();
    basMorvanelSerial::ResetLinkState();
    qunsetenv("MORVANEL_COM1");
}
