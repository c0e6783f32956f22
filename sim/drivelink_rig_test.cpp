// DriveControl against the simulated drive on a real pseudo-terminal (COM5).
#include "sim/ptyrig.h"

#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "common/stopkey_testing.h"
#include "controls/velocor/telegram.h"

#include "common/clock.h"
#include "platform/serial/seriallink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using basMorvanelSerial::LinkState;

// Gives each test a freshly started rig, an opened DriveControl at address 01 and a cleared link
// state. Tests drive the control and then check both its answers and what the rig's model and
// telegram log hold.
class RigLink : public ::testing::Test {
protected:
    void SetUp() override {
        // The link state belongs to the module, not to the control, so values of an earlier test
        // would otherwise carry over.
        basMorvanelSerial::ResetLinkState();
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        // Ties port 5 to the rig's end of the pseudo-terminal, so it must be set before
        // OpenSerialPort below.
        qputenv("MORVANEL_COM5", rig.SlavePath().toLocal8Bit());
        DriveControl::SetLinkFactory(nullptr);
        control = std::make_unique<DriveControl>();
        control->setDriveConnected(true);
        control->setCommPort(QStringLiteral("5"));
        control->setDriveAddress(QStringLiteral("01"));
        ASSERT_TRUE(control->OpenSerialPort());
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, so the control may be missing or
        // its port never opened. The port is closed while the rig still runs.
        if (control && control->SerialPort().PortOpen()) control->CloseSerialPort();
        control.reset();
        rig.Stop();
        qunsetenv("MORVANEL_COM5");
        basMorvanelSerial::ResetLinkState();
    }
    // Pumps events until the condition holds or the time-out passes (real time).
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        // Measures real time on its own timer, so a fake clock set by a test does not stop the
        // time-out.
        QElapsedTimer t;
        t.start();
        // The condition is tested first: one that already holds returns true at once, whatever the
        // time-out.
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }
    // Parameter numbers of the long write telegrams the rig received, in order.
    QList<int> Writes() const {
        QList<int> out;
        // The number is spread over two bytes, with its upper three bits in byte 3, whose high
        // half must be 14 to count as a long write. Parameter 415 arrives as E1 9F hex: 1 * 256 +
        // 159.
        for (const QByteArray& t : rig.Received())
            if (t.size() == 16 && (static_cast<uint8_t>(t.at(3)) >> 4) == 14)
                out << ((static_cast<uint8_t>(t.at(3)) & 0x07) * 256 + static_cast<uint8_t>(t.at(4)));
        return out;
    }

    rigsim::PtyRig rig;
    std::unique_ptr<DriveControl> control;
};

TEST_F(RigLink, ParameterReadAndWrite) {
    control->setParameter(QStringLiteral("102"));
    EXPECT_EQ(control->ReadParameter(), QStringLiteral("4500"));
    control->setParameter(QStringLiteral("207"));
    control->setWriteValue(QStringLiteral("5.5"));
    control->WriteParameter();
    EXPECT_EQ(control->ReturnWriteValue(), QStringLiteral("5.5"));
    // The model holds this parameter in hundredths, so 5.5 is stored as 550.
    EXPECT_EQ(rig.Model().RawValue(207), 550);
    EXPECT_EQ(control->ReadParameter(), QStringLiteral("5.5"));
    control->setParameter(QStringLiteral("600"));  // not a parameter of this drive
    // A read that the drive refuses comes back as an empty string.
    EXPECT_EQ(control->ReadParameter(), QString());
}

TEST_F(RigLink, SpeedAtReferenceAndAStopConfirmedByTheWatch) {
    control->setRampUpValue(0.2f);
    EXPECT_TRUE(control->WriteVerified());
    control->setRampDownValue(0.2f);
    // Both ramps go by hundredths as well: 0.2 is stored as 20, in 207 for the way up and 208 for
    // the way down.
    EXPECT_EQ(rig.Model().RawValue(207), 20);
    EXPECT_EQ(rig.Model().RawValue(208), 20);
    QString p210 = QStringLiteral("210"), v210 = QStringLiteral("0.2");
    EXPECT_EQ(control->WriteDrive(p210, v210).toString(), QStringLiteral("0.2"));

    control->setRPM(QStringLiteral("10000"));
    control->ChangeRPM();
    EXPECT_TRUE(WaitFor([&] { return control->AtReference(); }, 3000));
    EXPECT_TRUE(control->Running());
    EXPECT_EQ(control->ReadRPMNow(), 5000);  // 50 % of the maximum reference 205 (10000)
    EXPECT_NEAR(control->Frequency(), 50.0f, 0.1f);
    EXPECT_GT(control->MotorAmps(), 0.0f);

    control->setStopDriveRequest(true);
    control->StopDrive(common::TestStopKey());
    // StopDrive returns while the watch is still running; the outcome is reached only by pumping
    // events below.
    EXPECT_TRUE(control->StopWatchRunning());
    // Either outcome ends the wait, so a drive that is given up fails at once on the next two
    // lines instead of using up the 5 seconds.
    EXPECT_TRUE(WaitFor([&] { return control->Stopped() || control->NotResponding(); }, 5000));
    EXPECT_TRUE(control->Stopped());
    EXPECT_FALSE(control->NotResponding());
    EXPECT_EQ(rig.Model().SpeedPercent(rig.NowMs()), 0.0);
    int reads515 = 0;
    // Bytes 12 03 hex are a read of parameter 515: the low bits of 12 give 2 * 256, plus 3.
    for (const QByteArray& t : rig.Received())
        if (t.size() == 16 && t.mid(3, 2) == QByteArray::fromHex("1203")) ++reads515;
    EXPECT_GE(reads515, 1);
}

TEST_F(RigLink, SilentDriveEndsInNotRespondingAfterEveryTelegramWasSent) {
    common::FakeClock clock;
    // Replaces the program's clock until the end of the test, when the scope puts the former one
    // back.
    common::ScopedClock scoped(clock);
    rig.Model().SetFaults({.silent = true});
    control->StopDrive(common::TestStopKey());
    // Checked straight after the call, without pumping events: with a silent drive, StopDrive
    // itself comes to this result.
    EXPECT_TRUE(control->NotResponding());
    EXPECT_FALSE(control->Stopped());
    // 12 stop commands and 11 reads of 515, each sent 11 times.
    constexpr int kExpected = 23 * 11;
    WaitFor([&] { return rig.ReceivedCount() >= kExpected; }, 3000);
    // Leaves time for a telegram too many to arrive; without it, the exact count below could pass
    // too early.
    QThread::msleep(50);
    const QList<QByteArray> got = rig.Received();
    EXPECT_EQ(got.size(), kExpected);
    int stops = 0;
    for (const QByteArray& t : got)
        if (t == basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0)) ++stops;
    // 132 of the 253 telegrams are stops, which leaves 121 for the eleven reads.
    EXPECT_EQ(stops, 12 * 11);
}

TEST_F(RigLink, DamagedRepliesNeverBecomeValues) {
    // The error reply first: replies to the telegrams of a read just given up may still come for a while.
    for (rigsim::Faults f : {rigsim::Faults{.errorResponse = true}, rigsim::Faults{.wrongStart = true},
                             rigsim::Faults{.badCheck = true}, rigsim::Faults{.shortReply = true}}) {
        rig.Model().SetFaults(f);
        control->setParameter(QStringLiteral("102"));
        // A marker in the shared state: a refused reply must return empty and also leave the last
        // value untouched.
        LinkState().Value = QStringLiteral("kept");
        EXPECT_EQ(control->ReadParameter(), QString());
        EXPECT_EQ(control->Value(), QStringLiteral("kept"));
    }
    WaitFor([&] { return rig.ReceivedCount() >= 3 * 11 + 1; }, 1000);
    QThread::msleep(50);
    // Every damaged reply refused and its read re-sent to the end; the error reply answers its read.
    EXPECT_EQ(rig.ReceivedCount(), 3 * 11 + 1);
}

TEST_F(RigLink, FeedbackSwitchWritesItsCompanionsInOrder) {
    control->setFeedBackOn(true);
    EXPECT_TRUE(control->WriteVerified());
    // The lists are compared element by element, so a companion written out of turn fails as
    // surely as a missing one.
    EXPECT_EQ(Writes(), (QList<int>{100, 415, 327, 328, 205}));
    EXPECT_EQ(rig.Model().RawValue(415), 20000000);
    EXPECT_EQ(rig.Model().RawValue(327), 20000);
    EXPECT_EQ(rig.Model().RawValue(205), 20000000);
    EXPECT_TRUE(control->FeedBackOn());

    // A short ramp, so that the reference is reached well within the 3 seconds allowed below.
    control->setRampUpValue(0.1f);
    control->setRPM(QStringLiteral("4000"));
    control->ChangeRPM();
    EXPECT_TRUE(WaitFor([&] { return control->AtReference(); }, 3000));
    // Anything from 3995 to 4005 passes.
    EXPECT_NEAR(control->AtReferenceValue(), 4000, 5);
}

}  // namespace
