// The drive operation against the simulated drive on a pseudo-terminal (COM5).
#include "drive/driveoperation.h"

#include "app/basmorvanel.h"
#include "app/registryinfo.h"
#include "common/clock.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/drivescaling.h"
#include "drive/drivecontrollink.h"
#include "drive/driveparameters.h"
#include "drive/drivetransfer.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/seriallink.h"
#include "sim/ptyrig.h"

#include <QMap>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace basMorvanel;

QList<int> RigWrites(const rigsim::PtyRig& rig) {
    QList<int> out;
    for (const QByteArray& t : rig.Received())
        if (t.size() == 16 && (static_cast<uint8_t>(t.at(3)) >> 4) == 14)
            out << ((static_cast<uint8_t>(t.at(3)) & 0x07) * 256 + static_cast<uint8_t>(t.at(4)));
    return out;
}

// Lets the link's reply waits pass quickly: each waiting turn sleeps a real millisecond and moves the
// time on four, so a 50 ms attempt costs about 13 ms while the rig still answers in real time (with
// its 11 attempts a reply may come some 140 ms late on a busy machine).
class BriskClock : public common::Clock {
public:
    qint64 NowMs() override { return now_; }
    void Idle() override {
        QThread::msleep(1);
        now_ += 4;
    }

private:
    qint64 now_ = 1000;
};

// The drive link as the transfer sees it, keeping the last read-back text of every parameter.
class ReadBackLink : public drive::DriveControlLink {
public:
    using DriveControlLink::DriveControlLink;
    void SetParameter(const QString& number) override {
        parameter_ = number;
        DriveControlLink::SetParameter(number);
    }
    QString ReadParameter() override {
        const QString text = DriveControlLink::ReadParameter();
        readBacks[parameter_.toInt()] = text;
        return text;
    }
    QMap<int, QString> readBacks;

private:
    QString parameter_;
};

class DriveRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        basMorvanelSerial::ResetLinkState();
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        qputenv("MORVANEL_COM5", rig.SlavePath().toLocal8Bit());
        qputenv("MORVANEL_COM6", QByteArray("/nonexistent/tty-morvanel"));
        DriveControl::SetLinkFactory(nullptr);
        control = std::make_unique<DriveControl>();
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        DriveHookedUp = true;
        DriveDescription = 2;
        CommPort = "5";
        DriveType = "01";
        MaxFrequency = 75.1f;
        DriveFeedbackOn = false;
        DriveParamsChanged = false;
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            CurrentDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = CurrentDriveParameters;
    }
    void TearDown() override {
        op.reset();
        if (control && control->SerialPort().PortOpen()) control->CloseSerialPort();
        control.reset();
        rig.Stop();
        qunsetenv("MORVANEL_COM5");
        qunsetenv("MORVANEL_COM6");
        basMorvanelSerial::ResetLinkState();
        DriveParamsIniControl = nullptr;
    }
    QStringList BoxTexts() const { return boxes.MessageTexts(); }

    rigsim::PtyRig rig;
    std::unique_ptr<DriveControl> control;
    Cordalis ini;
    std::unique_ptr<drive::DriveOperation> op;
    dialogs::ScopedScriptedDialogs boxes;
};

TEST_F(DriveRigTest, SetupDriveOutcomes) {
    op->SetupDrive();
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(control->driveConnected());
    EXPECT_TRUE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 132.0f);
}

TEST_F(DriveRigTest, SetupDriveWithFeedbackOff) {
    rig.Model().SetRawValue(100, 0);
    rig.Model().SetRawValue(202, 751);
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({"Drive Feedback is turned off or drive\r\ncommunication is down."}));
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST_F(DriveRigTest, SetupDriveWithASilentDriveOrNoPort) {
    rigsim::Faults f;
    f.silent = true;
    rig.Model().SetFaults(f);
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({"Drive Feedback is turned off or drive\r\ncommunication is down."}));
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->driveConnected());
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);

    boxes.Clear();
    control->CloseSerialPort();
    DriveHookedUp = true;
    CommPort = "6";
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(),
              QStringList({"Comm Port invalid or in use by another device!\r\nPlease check and run software again."}));
    EXPECT_FALSE(DriveHookedUp);
}

TEST_F(DriveRigTest, DownloadAndUploadOneGroup) {
    drive::DriveOperation::Hooks hooks;
    op.reset();
    QString node = "Group 2 References & Limits";
    hooks.page.SelectedNodeText = [&] { return node; };
    op = std::make_unique<drive::DriveOperation>(*control, ini, hooks);
    op->SetupDrive();
    ASSERT_TRUE(DriveHookedUp);
    rig.ClearReceived();
    CurrentDriveParameters.SetByNumber(201, 0.05);  // finer than the drive keeps it
    op->DownloadGroupParameters();
    const QList<int> writes = RigWrites(rig);
    ASSERT_EQ(writes.size(), 33);
    EXPECT_EQ(writes.first(), 200);
    EXPECT_FALSE(writes.contains(220));
    EXPECT_EQ(rig.ReceivedCount(), 66);  // each write read back
    EXPECT_EQ(BoxTexts(), QStringList({"Error Writing some Parameters!"}));

    boxes.Clear();
    rig.Model().SetRawValue(202, 1000);
    const DriveParameters saved = SavedDriveParameters;
    op->UploadGroupParameters();
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_FLOAT_EQ(CurrentDriveParameters.Single(drive::RowOfNumber(202)), 100.0f);
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_EQ(SavedDriveParameters, saved);
}

TEST_F(DriveRigTest, DownloadOfEveryFactoryDefaultReadsBackAsWritten) {
    BriskClock brisk;
    common::ScopedClock scoped(brisk);
    op->SetupDrive();
    ASSERT_TRUE(DriveHookedUp);
    rig.ClearReceived();
    ReadBackLink link(*control);
    drive::DriveTransfer transfer(link);
    transfer.DownloadAllGroupParameters();

    EXPECT_EQ(RigWrites(rig).size(), drive::kDriveParameterCount);
    ASSERT_EQ(link.readBacks.size(), drive::kDriveParameterCount);
    QList<int> differing;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        const int number = drive::kDriveParameterTable[row].number;
        const float sent = CurrentDriveParameters.Single(row);
        if (static_cast<float>(vb::Val(link.readBacks.value(number))) != sent) differing << number;
    }
    // Every default reads back as written (444's 0.01 s included), so no error box.
    EXPECT_EQ(differing, QList<int>{});
    EXPECT_EQ(BoxTexts(), QStringList());
}

}  // namespace
