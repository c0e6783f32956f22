// The drive operation against the simulated drive on a pseudo-terminal (COM5).
#include "drive/driveoperation.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "common/clock.h"
#include "common/stopkey_testing.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/drivescaling.h"
#include "controls/velocor/telegram.h"
#include "core/drivecontrollink.h"
#include "drive/driveparameters.h"
#include "drive/drivetransfer.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/seriallink.h"
#include "sim/ptyrig.h"

#include <QMap>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace basMorvanel;

// Parameter numbers of the long telegrams the rig received with this request kind (14 write, 1 read),
// in order. A telegram re-sent after a slow reply is in the list twice.
QList<int> RigRequests(const rigsim::PtyRig& rig, int kind) {
    QList<int> out;
    for (const QByteArray& t : rig.Received())
        if (t.size() == 16 && (static_cast<uint8_t>(t.at(3)) >> 4) == kind)
            out << ((static_cast<uint8_t>(t.at(3)) & 0x07) * 256 + static_cast<uint8_t>(t.at(4)));
    return out;
}
QList<int> RigWrites(const rigsim::PtyRig& rig) { return RigRequests(rig, 14); }

// The parameters in first-seen order, each once.
QList<int> Distinct(const QList<int>& numbers) {
    QList<int> out;
    for (int n : numbers)
        if (!out.contains(n)) out << n;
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
            WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = WorkingDriveParameters;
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
    EXPECT_TRUE(control->DriveConnected());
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
    EXPECT_FALSE(control->DriveConnected());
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

// The simulated drive turns the motor at its reference as a share of its own maximum reference
// (205): with MaxRPM below or above it, a speed set goes out as that speed in the drive's scale
// (516 is the reference in RPM as the drive holds it).
TEST_F(DriveRigTest, SpeedSetIsTheDrivesReferenceWhateverMaxRPM) {
    const struct {
        int maximumReference, maxRPM, speed;
        bool told;
    } cases[] = {{10000, 5000, 4000, false}, {4000, 5000, 4000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximumReference);
        boxes.Clear();
        if (control->SerialPort().PortOpen()) control->CloseSerialPort();
        DriveHookedUp = true;
        MaxRPM = c.maxRPM;
        rig.Model().SetRawValue(205, c.maximumReference * 1000);
        op->SetupDrive();
        ASSERT_TRUE(DriveHookedUp);
        EXPECT_EQ(BoxTexts().size(), c.told ? 1 : 0);
        control->setRPM(QString::number(c.speed));
        control->ChangeRPM();
        control->setParameter(QStringLiteral("516"));
        EXPECT_NEAR(vb::Val(control->ReadParameter()), c.speed, 2);
        control->StopDrive(common::TestStopKey());
    }
    MaxRPM = 10000;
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
    WorkingDriveParameters.SetByNumber(201, 0.05);  // finer than the drive keeps it
    op->DownloadGroupParameters();
    // Judged by the parameters on the line, not by telegram counts: a slow reply brings a re-send.
    const QList<int> writes = Distinct(RigWrites(rig));
    ASSERT_EQ(writes.size(), 33);
    EXPECT_EQ(writes.first(), 200);
    EXPECT_FALSE(writes.contains(220));
    EXPECT_EQ(Distinct(RigRequests(rig, 1)), writes);  // each write read back
    // The drive keeps 201 at its own resolution: the read-back differs and names it.
    EXPECT_EQ(BoxTexts(), QStringList({"Error Writing some Parameters!\r\n\r\nNot written:\r\n201 Minimum Frequency"}));

    boxes.Clear();
    rig.Model().SetRawValue(202, 1000);
    const DriveParameters saved = SavedDriveParameters;
    op->UploadGroupParameters();
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_FLOAT_EQ(WorkingDriveParameters.Single(drive::RowOfNumber(202)), 100.0f);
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

    // Judged by what the drive holds and what was read back, not by how many write telegrams went
    // out: a reply that comes late on a busy machine brings a re-send of the same write.
    QList<int> tableNumbers;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) tableNumbers << drive::kDriveParameterTable[row].number;
    QList<int> written = Distinct(RigWrites(rig));
    std::sort(written.begin(), written.end());
    std::sort(tableNumbers.begin(), tableNumbers.end());
    EXPECT_EQ(written, tableNumbers);
    ASSERT_EQ(link.readBacks.size(), drive::kDriveParameterCount);
    QList<int> differing, heldOtherwise;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        const int number = drive::kDriveParameterTable[row].number;
        const float sent = WorkingDriveParameters.Single(row);
        if (static_cast<float>(vb::Val(link.readBacks.value(number))) != sent) differing << number;
        const double step = basMorvanelSerial::FactorsFor(number).read;
        if (std::fabs(rig.Model().RawValue(number) * step - sent) > step / 2) heldOtherwise << number;
    }
    // Every default reads back as written (444's 0.01 s included) and the drive holds it, so no error box.
    EXPECT_EQ(differing, QList<int>{});
    EXPECT_EQ(heldOtherwise, QList<int>{});
    EXPECT_EQ(BoxTexts(), QStringList());
}

// A motor turning while the drive leaves its parameter reads unanswered: the status poll commands
// nothing and still tells the motor's speed and state, and the owner of the motor's state has it.
TEST_F(DriveRigTest, StatusPollTellsTheMotorWhileReadsAreSilent) {
    rig.Model().SetValue(207, 0);  // no ramp: the motor is at its speed at once
    op->SetupDrive();
    ASSERT_TRUE(DriveHookedUp);
    op->Motor().SetManualBeat(true);
    control->setRPM(QStringLiteral("2000"));
    control->ChangeRPM();
    rigsim::Faults f;
    f.silentReads = true;
    rig.Model().SetFaults(f);
    control->setParameter(QStringLiteral("517"));
    EXPECT_EQ(control->ReadParameter(), QString());
    rig.ClearReceived();

    ASSERT_TRUE(op->Motor().Ask());
    const drive::MotorReading m = op->Motor().Latest();
    EXPECT_TRUE(m.Known());
    EXPECT_TRUE(m.running);
    EXPECT_NEAR(m.rpm, 2000, 2);
    // One short telegram whose control word carries nothing (a late re-send of the read may come
    // before it): the motor goes on as commanded.
    QList<QByteArray> shortOnes;
    for (const QByteArray& t : rig.Received())
        if (t.size() == 8) shortOnes << t;
    ASSERT_EQ(shortOnes.size(), 1);
    EXPECT_EQ(shortOnes.first().mid(3, 2), QByteArray(2, '\0'));
    EXPECT_NEAR(rig.MotorRPM(), 2000, 2);

    rig.Model().SetFaults({});
    control->StopDrive(common::TestStopKey());
}

// The start's gate asks the drive whether the motor rests now: a motor started at the drive's keypad
// since the last reading keeps the test from starting, told with its speed; at rest the scale is
// checked as before.
TEST_F(DriveRigTest, TheStartsGateRefusesAMotorTheDriveSaysTurns) {
    rig.Model().SetValue(207, 0);
    op->SetupDrive();
    ASSERT_TRUE(DriveHookedUp);
    op->Motor().SetManualBeat(true);
    EXPECT_TRUE(op->CheckBeforeMotion());
    EXPECT_EQ(BoxTexts(), QStringList());
    rig.Model().Handle(basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kRunClockwise, 4096), rig.NowMs());
    const double turning = rig.MotorRPM();
    ASSERT_GT(turning, 100);
    EXPECT_FALSE(op->CheckBeforeMotion());
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts().first().startsWith(
        QStringLiteral("The drive reports the motor turning at %1 RPM: no test starts until it is at rest.")
            .arg(std::lround(turning))))
        << BoxTexts().first().toStdString();
    // A drive that tells nothing: no test either, and that is said.
    boxes.Clear();
    rigsim::Faults cut;
    cut.lineCut = true;
    rig.Model().SetFaults(cut);
    EXPECT_FALSE(op->CheckBeforeMotion());
    EXPECT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts().value(0).startsWith(QStringLiteral("The drive does not tell whether the motor turns")))
        << BoxTexts().join("|").toStdString();
    rig.Model().SetFaults({});
    control->StopDrive(common::TestStopKey());
}

}  // namespace
