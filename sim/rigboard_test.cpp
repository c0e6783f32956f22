// The simulated rig and the simulated board together: the motor, commanded over the drive link,
// publishes its speed through the shared block, and encoder-clocked acquisitions follow it.
#include "core/basanalogdriver.h"
#include "common/clock.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dasshl32/rigshm.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/seriallink.h"
#include "sim/ptyrig.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace bad = basAnalogDriver;

constexpr int kPerRev = 720;
constexpr int kRevs = 5;

struct Acquisition {
    bool ok = false;
    qint64 ms = 0;
    std::vector<int> peakPos;  // per revolution
    int bounce = 0;            // highest lift over the zero count just after the valve closes
};

class RigBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        shmName = "/morvanel-rig-board-" + std::to_string(getpid());
        setenv("MORVANEL_RIG_SHM", shmName.c_str(), 1);
        publisher = std::make_unique<rigshm::RigShmPublisher>(shmName);
        ASSERT_TRUE(publisher->IsOpen());
        rig.SetSpeedListener([this](double rpm) { publisher->Publish(rpm); });
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();

        basMorvanelSerial::ResetLinkState();
        qputenv("MORVANEL_COM9", rig.SlavePath().toLocal8Bit());
        DriveControl::SetLinkFactory(nullptr);
        control = std::make_unique<DriveControl>();
        control->setCommPort("9");
        control->setDriveAddress("01");
        control->setDriveConnected(true);
        control->setMaxRPM(10000);  // the rig's maximum reference (205)
        ASSERT_TRUE(control->OpenSerialPort());

        bad::SetDriverLibrary("dasshl32");
        bad::BoardHooks = {};
        bad::BoardHooks.EncoderPulseFailSeconds = [] { return 600.0f; };
        bad::BoardHooks.RequestStop = [this] { ++stopSequences; };
        bad::InitializeAnalogDrivers(0);
        ASSERT_TRUE(basMorvanel::AnalogDriversReady);
    }
    void TearDown() override {
        if (basMorvanel::AnalogDriversReady) bad::CloseAnalogDrivers();
        bad::BoardHooks = {};
        if (control && control->SerialPort().PortOpen()) control->CloseSerialPort();
        control.reset();
        rig.Stop();
        publisher.reset();
        qunsetenv("MORVANEL_COM9");
        unsetenv("MORVANEL_RIG_SHM");
        basMorvanelSerial::ResetLinkState();
    }

    // Commands a speed over the drive link and waits until the board sees the motor there.
    void RunAt(double rpm) {
        control->setRPM(QString::number(rpm));
        control->ChangeRPM();
        rigshm::RigShmReader board;
        const auto there = [&] { return std::abs(board.Rpm().value_or(-1.0) - rpm) < 2.0; };
        common::Wait(3000, there);
        ASSERT_TRUE(there()) << "motor did not reach " << rpm;
    }

    Acquisition Acquire() {
        Acquisition a;
        QElapsedTimer t;
        t.start();
        a.ok = bad::AcquireAnalogDMA(kRevs * kPerRev, 0, 0, 1, 1);
        a.ms = t.elapsed();
        if (!a.ok) return a;
        for (int rev = 0; rev < kRevs; ++rev) {
            const auto count = [&](int pos) {
                return basMorvanel::RawToCount(bad::DMASamples[static_cast<size_t>(rev * kPerRev + pos)]);
            };
            int best = 0;
            for (int pos = 1; pos < kPerRev; ++pos)
                if (count(pos) > count(best)) best = pos;
            a.peakPos.push_back(best);
            for (int pos = 500; pos < 560; ++pos) a.bounce = std::max(a.bounce, count(pos) - 2048);
        }
        return a;
    }

    std::string shmName;
    std::unique_ptr<rigshm::RigShmPublisher> publisher;
    rigsim::PtyRig rig;
    std::unique_ptr<DriveControl> control;
    dialogs::ScopedScriptedDialogs boxes;
    int stopSequences = 0;
};

TEST_F(RigBoardTest, EncoderClockedAcquisitionFollowsTheCommandedMotorSpeed) {
    RunAt(1000);
    EXPECT_NEAR(control->ReadRPMNow(), 1000, 2);  // the drive's own reading agrees
    const Acquisition slow = Acquire();
    ASSERT_TRUE(slow.ok);

    RunAt(4000);
    EXPECT_NEAR(control->ReadRPMNow(), 4000, 2);
    const Acquisition fast = Acquire();
    ASSERT_TRUE(fast.ok);

    // Five revolutions take 300 ms at 1000 RPM and 75 ms at 4000 RPM, never less.
    EXPECT_GE(slow.ms, 299);
    EXPECT_GE(fast.ms, 74);
    EXPECT_LT(fast.ms, slow.ms);
    // 720 samples per revolution at any speed: the cam peak (180 degrees) stays at position 360.
    for (const Acquisition* a : {&slow, &fast})
        for (int pos : a->peakPos) EXPECT_NEAR(pos, 360, 8);
    // The closing bounce shows only at the higher speed.
    EXPECT_LT(slow.bounce, 20);
    EXPECT_GT(fast.bounce, 50);

    // A stopped motor gives no encoder pulses: the acquisition times out and asks for the stop.
    RunAt(0);
    const Acquisition stopped = Acquire();
    EXPECT_FALSE(stopped.ok);
    EXPECT_GE(stopped.ms, 600);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes()[0].text, "Not Reading Encoder Pulses\r\nStopping Test!");
    EXPECT_EQ(stopSequences, 1);
}

}  // namespace
