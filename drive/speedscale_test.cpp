// The drive's speed scale kept in one place: the link's scale, the working MaxRPM and the page's 205
// follow what the drive holds in 205 whichever path moves it, against the drive link control on a
// fake serial line with a scripted drive behind it.
#include "drive/speedscale.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/testdrive.h"
#include "drive/driveoperation.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace basMorvanel;

constexpr int kMilli = 1000;  // 205 travels in thousandths of an RPM

class SpeedScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveHookedUp = true;
        DriveDescription = 2;
        CommPort = "1";
        DriveType = "01";
        MaxRPM = 10000;
        MaxFrequency = 75.1f;
        DriveFeedbackOn = false;
        DriveParamsChanged = false;
        DriveParamsRefilled.clear();
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            CurrentDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = CurrentDriveParameters;
        basMorvanelSerial::ResetLinkState();
        link = std::make_shared<serial::FakeSerialLink>();
        link->SetResponder([this](const QByteArray& t) { return drive.Answer(t); });
        DriveControl::SetLinkFactory([this] { return link; });
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive.values[205] = 10000 * kMilli;
        drive::DriveOperation::Hooks hooks;
        hooks.page.SelectedNodeText = [this] { return node; };
        op = std::make_unique<drive::DriveOperation>(*control, ini, hooks);
    }
    void TearDown() override {
        op.reset();
        control.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
        DriveParamsIniControl = nullptr;
        MaxRPM = 10000;
        DriveHookedUp = false;
    }
    // Start-up with these settings and this 205 in the drive; the boxes it showed are cleared.
    void StartUp(int settingsMax, int maximumReference) {
        MaxRPM = settingsMax;
        drive.values[205] = maximumReference * kMilli;
        op->SetupDrive();
        ASSERT_TRUE(DriveHookedUp);
        boxes.Clear();
    }
    // The link's scale, the working MaxRPM and the drive's 205 agree as the keeper holds them.
    void ExpectScale(int scale, int working) {
        EXPECT_EQ(control->MaxRPM(), scale);
        EXPECT_EQ(op->Scale().Scale(), scale);
        EXPECT_EQ(MaxRPM, working);
        EXPECT_EQ(drive.values[205], scale * kMilli);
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
    QString node = QStringLiteral("Group 2 References & Limits");
};

TEST(SpeedScaleRefusal, OnlyWhatASpeedCanBeCommandedIn) {
    EXPECT_EQ(drive::SpeedScale::Highest(), 30000);
    for (double v : {1.0, 6000.0, 30000.0}) EXPECT_TRUE(drive::SpeedScale::Refusal(v).isEmpty()) << v;
    for (double v : {0.0, -5000.0, 30001.0, 33000.0, 40000.0})
        EXPECT_EQ(drive::SpeedScale::Refusal(v), "205 Maximum Reference takes values from 1 to 30000.") << v;
}

// A 205 the scale cannot carry never leaves for the drive: the download names it as not sent, and
// the scale, the working maximum and the drive stay as they were.
TEST_F(SpeedScaleTest, ADownloadNeverSendsA205TheScaleCannotCarry) {
    StartUp(10000, 10000);
    for (const bool all : {false, true}) {
        CurrentDriveParameters.SetByNumber(205, 40000);
        drive.writes.clear();
        if (all) op->DownloadAllGroupParameters();
        else op->DownloadGroupParameters();
        EXPECT_FALSE(drive.writes.contains(205)) << all;
        EXPECT_EQ(op->Transfer().NotSent(), QStringList({"205 Maximum Reference"}));
        ExpectScale(10000, 10000);
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_TRUE(BoxTexts()[0].contains("\r\n\r\nNot sent:\r\n205 Maximum Reference")) << BoxTexts()[0].toStdString();
        boxes.Clear();
    }
}

// Whatever 205 a download gets into the drive, the link's scale and the working maximum follow it at
// once: lowered below MaxRPM it is told, raised again the working maximum goes back up to MaxRPM.
TEST_F(SpeedScaleTest, ADownloaded205MovesTheScaleAndTheWorkingMaximumTogether) {
    StartUp(10000, 10000);
    const struct {
        int downloaded, working;
        bool told;
    } cases[] = {{6000, 6000, true}, {12000, 10000, false}, {9000, 9000, true}, {9000, 9000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloaded);
        CurrentDriveParameters.SetByNumber(205, c.downloaded);
        op->DownloadGroupParameters();
        ExpectScale(c.downloaded, c.working);
        EXPECT_TRUE(op->Transfer().DriveParamsWriteOK());
        ASSERT_EQ(BoxTexts().size(), c.told ? 1 : 0);
        if (c.told) EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("Speeds are held to %1 RPM").arg(c.working)));
        boxes.Clear();
    }
}

// An upload follows the 205 it reads; one the scale cannot carry drops the drive as start-up does,
// and is not taken into the page's values.
TEST_F(SpeedScaleTest, AnUploaded205IsFollowedOrDropsTheDrive) {
    StartUp(10000, 10000);
    drive.values[205] = 7000 * kMilli;
    op->UploadGroupParameters();
    ExpectScale(7000, 7000);
    EXPECT_EQ(CurrentDriveParameters.ByNumber(205), 7000);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains("Speeds are held to 7000 RPM"));

    boxes.Clear();
    drive.values[205] = 40000 * kMilli;
    op->UploadGroupParameters();
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->DriveConnected());
    EXPECT_EQ(CurrentDriveParameters.ByNumber(205), 7000);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
    EXPECT_TRUE(BoxTexts()[0].contains("(parameter 205) is 40000 RPM; MaxRPM in the settings is 10000 RPM"));
    EXPECT_TRUE(BoxTexts()[0].contains("so the drive is not used"));
}

// The feedback switch writes the working MaxRPM (not the link's scale) into 415, 327, 328 and 205;
// then the scale follows what the drive took and the page's values show it.
TEST_F(SpeedScaleTest, TheFeedbackSwitchWritesTheWorkingMaximum) {
    StartUp(5000, 10000);  // the drive's scale 10000, speeds held to 5000
    ExpectScale(10000, 5000);
    op->Scale().SwitchFeedback(true);
    EXPECT_TRUE(control->WriteVerified());
    for (int p : {415, 205}) EXPECT_EQ(drive.values[p], 5000 * kMilli) << p;
    for (int p : {327, 328}) EXPECT_EQ(drive.values[p], 5000) << p;
    ExpectScale(5000, 5000);
    for (int p : {415, 327, 328, 205}) EXPECT_EQ(CurrentDriveParameters.ByNumber(p), 5000) << p;
    EXPECT_TRUE(DriveParamsChanged);

    // Switched off, 205 stays and so does the scale.
    op->Scale().SwitchFeedback(false);
    EXPECT_EQ(drive.values[100], 0);
    ExpectScale(5000, 5000);
}

// A stop asked during a download (the link then answers nothing): only what the drive was seen to
// take counts as written, the parameter under way is sent but not confirmed, and the rest is not sent
// (a value of 0 included).
TEST_F(SpeedScaleTest, AStoppedDownloadCountsOnlyWhatTheDriveConfirmed) {
    StartUp(10000, 10000);
    drive.onRead = [this](int pnu) -> std::optional<int32_t> {
        if (pnu == 209) control->setStopDriveRequest(true);  // the stop gesture while 209 is read back
        return drive.values.value(pnu);
    };
    // 209's read-back goes out before the stop is seen; the gate holds every exchange after it.
    op->DownloadAllGroupParameters();
    control->setStopDriveRequest(false);
    const drive::DriveTransfer& t = op->Transfer();
    const int sentBeforeGroup2 = 31 + 9;  // group 1, then 200 to 208
    EXPECT_EQ(t.Written(), sentBeforeGroup2 + 1);
    EXPECT_TRUE(t.NotWritten().isEmpty());
    EXPECT_TRUE(t.NotConfirmed().isEmpty());
    EXPECT_EQ(t.NotSent().size(), 176 - sentBeforeGroup2 - 1);
    EXPECT_EQ(t.NotSent().first(), "210 Ramp-down Time 2");
    EXPECT_FALSE(drive.writes.contains(210));
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Error Writing some Parameters!\r\n\r\n%1 of 176 written.\r\n\r\nNot sent:\r\n210 ")
                                             .arg(sentBeforeGroup2 + 1)))
        << BoxTexts()[0].toStdString();
}

// The stop comes between a write and its read-back: that parameter was sent but not confirmed.
TEST_F(SpeedScaleTest, AWriteWhoseReadBackIsHeldIsNotConfirmed) {
    StartUp(10000, 10000);
    drive.onWrite = [this](int pnu, int32_t v) {
        if (pnu == 209) control->setStopDriveRequest(true);
        return v;
    };
    op->DownloadGroupParameters();
    control->setStopDriveRequest(false);
    const drive::DriveTransfer& t = op->Transfer();
    EXPECT_EQ(t.Written(), 9);
    EXPECT_EQ(t.NotConfirmed(), QStringList({"209 Ramp-up Time 2"}));
    EXPECT_EQ(t.NotSent().size(), 33 - 10);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains("9 of 33 written.\r\n\r\nSent but not confirmed:\r\n209 Ramp-up Time 2\r\n\r\nNot sent:\r\n210 "))
        << BoxTexts()[0].toStdString();
}

}  // namespace
