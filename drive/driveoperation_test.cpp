#include "drive/driveoperation.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/testdrive.h"
#include "core/drivecontrollink.h"
#include "drive/driveparameters.h"
#include "drive/fakedrivelink.h"
#include "platform/dialogs/scripteddialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace basMorvanel;

const QString kPortBox = "Comm Port invalid or in use by another device!\r\nPlease check and run software again.";
const QString kFeedbackBox = "Drive Feedback is turned off or drive\r\ncommunication is down.";

void ResetSettings() {
    DriveHookedUp = true;
    DriveDescription = 2;
    CommPort = "1";
    DriveType = "01";
    SpeedRPMDelta = 5;
    MaxRPM = 10000;
    ReverseDriveDirection = false;
    MaxFrequency = 75.1f;
    StopRampTime = 10;
    DriveFeedbackOn = false;
}

// Against the drive link control on a fake serial line with a scripted drive behind it.
class SetupDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        basMorvanelSerial::ResetLinkState();
        link = std::make_shared<serial::FakeSerialLink>();
        link->SetResponder([this](const QByteArray& t) { return drive.Answer(t); });
        DriveControl::SetLinkFactory([this] { return link; });
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        drive.values[205] = 10000 * 1000;  // the maximum reference, in thousandths of an RPM
        op = std::make_unique<drive::DriveOperation>(
            *control, ini, drive::DriveOperation::Hooks{[this] { ++splashUnloads; }, {}, {}});
    }
    void TearDown() override {
        op.reset();
        control.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
        DriveParamsIniControl = nullptr;
    }
    QStringList BoxTexts() const { return boxes.MessageTexts(); }

    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    testdrive::ScriptedDrive drive;
    std::shared_ptr<serial::FakeSerialLink> link;
    std::unique_ptr<DriveControl> control;
    Cordalis ini;
    std::unique_ptr<drive::DriveOperation> op;
    dialogs::ScopedScriptedDialogs boxes;
    int splashUnloads = 0;
};

TEST_F(SetupDriveTest, PortThatDoesNotOpenDropsTheDrive) {
    CommPort = "0";
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kPortBox}));
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
    EXPECT_EQ(boxes.MessageBoxes()[0].title, AppTitle);
    EXPECT_EQ(splashUnloads, 1);
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->DriveConnected());
    EXPECT_TRUE(link->Sent().empty());  // neither 100 nor 202 asked for
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST_F(SetupDriveTest, SilentDriveShowsFeedbackBoxThenIsDropped) {
    drive.silent = true;
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kFeedbackBox}));
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->DriveConnected());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST_F(SetupDriveTest, FeedbackOffKeepsTheDriveAndTakes202) {
    drive.values[100] = 0;
    drive.values[202] = 1320;  // 132 Hz in the drive's tenths
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kFeedbackBox}));
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(control->DriveConnected());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 132.0f);
}

TEST_F(SetupDriveTest, FeedbackOnTakes202WithoutABox) {
    drive.values[100] = 1;
    drive.values[202] = 751;
    MaxFrequency = 50;
    op->SetupDrive();
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_EQ(splashUnloads, 0);
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
    EXPECT_EQ(control->CommPort(), "1");
    EXPECT_EQ(control->DriveAddress(), "01");
    EXPECT_EQ(control->driveType(), DriveControl::VLT_5000);
}

// The speed the drive turns the motor at for the last speed telegram: its reference is a share of
// 16384, and the drive takes 16384 as its own maximum reference (parameter 205).
double MotorRPM(const serial::FakeSerialLink& link, int maximumReference) {
    for (auto t = link.Sent().crbegin(); t != link.Sent().crend(); ++t)
        if (t->size() == 8)
            return static_cast<int16_t>(static_cast<uint8_t>(t->at(5)) * 256 + static_cast<uint8_t>(t->at(6))) / 16384.0 *
                   maximumReference;
    return -1;
}

// MaxRPM and the drive's maximum reference disagree: every step turns the motor at the speed the
// program holds it to and shows (steps and entries are held to the working MaxRPM), never at a share
// of the drive's maximum.
TEST_F(SetupDriveTest, SpeedsGoOutInTheDrivesOwnScale) {
    const struct {
        int maximumReference, maxRPM, step, workingMax;
        bool told;
    } cases[] = {
        {10000, 5000, 4000, 5000, false}, {10000, 5000, 8200, 5000, false}, {4000, 5000, 4000, 4000, true},
        {4000, 5000, 8200, 4000, true},   {20000, 10000, 8200, 10000, false}, {10000, 10000, 8200, 10000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximumReference << " " << c.maxRPM << " " << c.step);
        ResetSettings();
        boxes.Clear();
        basMorvanelSerial::ResetLinkState();
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive.values[205] = c.maximumReference * 1000;
        MaxRPM = c.maxRPM;
        op->SetupDrive();
        ASSERT_TRUE(DriveHookedUp);
        EXPECT_EQ(MaxRPM, c.workingMax);
        const int shown = std::min(c.step, MaxRPM);
        control->setRPM(QString::number(shown));
        control->ChangeRPM();
        const double motor = MotorRPM(*link, c.maximumReference);
        EXPECT_LE(motor, shown * 1.05);
        EXPECT_GE(motor, shown - 1);
        if (c.told) {
            ASSERT_EQ(BoxTexts().size(), 1);
            EXPECT_EQ(boxes.MessageBoxes()[0].icon, "exclamation");
            EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("(parameter 205) is %1 RPM; MaxRPM in the settings is %2 RPM")
                                                   .arg(c.maximumReference)
                                                   .arg(c.maxRPM)));
            EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("set MaxRPM to %1 on the Edit Reg page").arg(c.maximumReference)));
        } else {
            EXPECT_TRUE(BoxTexts().isEmpty());
        }
    }
}

// A maximum reference the link cannot command in (none, past a 16-bit reference scale, or above the
// highest MaxRPM the settings allow) drops the drive with a message naming both values: no speed ever
// goes out at a scale the drive does not use.
TEST_F(SetupDriveTest, MaximumReferenceOutsideTheLinksScaleDropsTheDrive) {
    for (const int maximumReference : {0, 40000, 30001}) {
        ResetSettings();
        boxes.Clear();
        control->setDriveConnected(false);
        if (control->SerialPort().PortOpen()) control->CloseSerialPort();
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive.values[205] = maximumReference * 1000;
        op->SetupDrive();
        EXPECT_FALSE(DriveHookedUp);
        EXPECT_FALSE(control->DriveConnected());
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
        EXPECT_TRUE(BoxTexts()[0].contains(
            QStringLiteral("(parameter 205) is %1 RPM; MaxRPM in the settings is 10000 RPM").arg(maximumReference)));
    }
}

TEST(SetupDriveSettings, No202AfterAnEarlierReplyStillDropsTheDrive) {
    ResetSettings();
    drive::FakeDriveLink link;
    link.value = "50";  // left by an earlier read
    link.store["100"] = "1";
    dialogs::ScopedScriptedDialogs boxes;
    drive::DriveOperation op(link);
    op.SetupDrive();
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(link.connected);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST(SetupDriveSettings, NoDriveTouchesNothing) {
    ResetSettings();
    DriveHookedUp = false;
    drive::FakeDriveLink link;
    dialogs::ScopedScriptedDialogs boxes;
    drive::DriveOperation op(link);
    op.SetupDrive();
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST(SetupDriveSettings, SettingsHandedToTheLink) {
    struct Case {
        int16_t description;
        bool reverse;
        int type;
        bool clockwise;
    };
    const Case cases[] = {{0, false, 2, true}, {1, true, 0, false}, {2, false, 1, true}, {3, false, 7, true}};
    for (const auto& c : cases) {
        ResetSettings();
        DriveDescription = c.description;
        ReverseDriveDirection = c.reverse;
        CommPort = "3";
        DriveType = "07";
        SpeedRPMDelta = 12.5f;
        MaxRPM = 30000;
        drive::FakeDriveLink link;
        link.driveType = 7;  // a value the mapping never gives: shows "unchanged"
        link.store["100"] = "1";
        link.store["202"] = "60";
        dialogs::ScopedScriptedDialogs boxes;
        drive::DriveOperation op(link);
        op.SetupDrive();
        EXPECT_EQ(link.driveType, c.type) << c.description;
        EXPECT_EQ(link.clockwise, c.clockwise);
        EXPECT_EQ(link.commPort, "3");
        EXPECT_EQ(link.driveAddress, "07");
        EXPECT_FLOAT_EQ(link.speedDelta, 12.5f);
        EXPECT_EQ(link.maxRPM, 30000);
        EXPECT_TRUE(link.connected);
        EXPECT_FLOAT_EQ(MaxFrequency, 60.0f);
        EXPECT_TRUE(DriveFeedbackOn);
    }
}

TEST(InitializeDrive, StopRampThenRampTimes) {
    ResetSettings();
    drive::FakeDriveLink link;
    drive::DriveOperation op(link);
    op.InitializeDrive(2.5f, 4);
    EXPECT_EQ(link.log, QStringList({"W210=10", "ramp207=2.5", "ramp208=4"}));
}

// A stop asked before or during one of the writes (inside an exchange, events run) leaves the rest
// unwritten, whichever way it was asked.
TEST(InitializeDrive, NothingIsWrittenAfterAStop) {
    struct StoppingLink : drive::FakeDriveLink {
        QString stopAfter;  // the log entry after which the stop comes
        std::function<void()> stop;
        void Log(const QString& s) {
            drive::FakeDriveLink::Log(s);
            if (s == stopAfter) stop();
        }
        QString WriteParameter() override {
            Log("W" + parameter + "=" + writeValue);
            return QString();
        }
        void SetRampUpValue(float seconds) override { Log("ramp207=" + QString::number(seconds)); }
        void SetRampDownValue(float seconds) override { Log("ramp208=" + QString::number(seconds)); }
    };
    const QStringList all{"W210=10", "ramp207=2.5", "ramp208=4"};
    for (int way = 0; way < 3; ++way) {
        for (int after = -1; after < 2; ++after) {
            ResetSettings();
            basMorvanel::StopRequested = false;
            basMorvanel::FormUnloading = false;
            StoppingLink link;
            link.stop = [&] {
                if (way == 0) basMorvanel::StopRequested = true;
                if (way == 1) basMorvanel::FormUnloading = true;
                if (way == 2) link.stopRequest = true;
            };
            if (after < 0) link.stop();
            else link.stopAfter = all[after];
            drive::DriveOperation op(link);
            op.InitializeDrive(2.5f, 4);
            EXPECT_EQ(link.log, all.mid(0, after + 1)) << way << " " << after;
        }
    }
    basMorvanel::StopRequested = false;
    basMorvanel::FormUnloading = false;
}

TEST(OilPump, OnBeforeTheWaitOffAfterIt) {
    common::FakeClock clock{1000, 10};
    common::ScopedClock scoped{clock};
    drive::FakeDriveLink link;
    QList<QPair<qint64, int>> outputs;
    drive::DriveOperation op(link, {{}, [&](int16_t index, int16_t state) {
                                        EXPECT_EQ(index, 1);
                                        outputs << qMakePair(clock.NowMs(), int(state));
                                    }, {}});
    op.OilPump(true, 3);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0], qMakePair(qint64(1000), 0));
    EXPECT_GE(clock.NowMs(), 4000);
    EXPECT_LT(clock.NowMs(), 4100);

    op.OilPump(false, 3);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_GE(outputs[1].first, outputs[0].first + 6000);
    EXPECT_EQ(outputs[1].second, -1);

    const qint64 now = clock.NowMs();
    op.OilPump(true, 0);
    op.OilPump(false, -2);
    EXPECT_EQ(clock.NowMs(), now);  // no wait at all
    EXPECT_EQ(outputs.size(), 4);
}

}  // namespace
