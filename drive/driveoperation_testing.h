#pragma once
// The drive operation's test fixtures: the drive link control on a fake serial line with a scripted
// drive behind it, and the speed scale's start-up over it.
#include "drive/driveoperation.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/testdrive.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"

#include <gtest/gtest.h>

namespace drivetesting {

using namespace basMorvanel;

inline void ResetSettings() {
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
        // The host's answer whether a stop holds the line, as the test runs install it.
        control->SetStopHoldsLine([this] { return stopHolds; });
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
    bool stopHolds = false;  // a stop holds the line, as the host answers
};

// The speed the drive turns the motor at for the last speed telegram: its reference is a share of
// 16384, and the drive takes 16384 as its own maximum reference (parameter 205).
inline double MotorRPM(const serial::FakeSerialLink& link, int maximumReference) {
    for (auto t = link.Sent().crbegin(); t != link.Sent().crend(); ++t)
        if (t->size() == 8)
            return static_cast<int16_t>(static_cast<uint8_t>(t->at(5)) * 256 + static_cast<uint8_t>(t->at(6))) / 16384.0 *
                   maximumReference;
    return -1;
}

// The drive's speed scale kept in one place: the link's scale, the working MaxRPM and the page's 205
// follow what the drive holds in 205 whichever path moves it.
class SpeedScaleTest : public SetupDriveTest {
protected:
    static constexpr int kMilli = 1000;  // 205 travels in thousandths of an RPM

    void SetUp() override {
        SetupDriveTest::SetUp();
        DriveParamsChanged = false;
        DriveParamsRefilled.clear();
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = WorkingDriveParameters;
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive::DriveOperation::Hooks hooks;
        hooks.page.SelectedNodeText = [this] { return node; };
        op = std::make_unique<drive::DriveOperation>(*control, ini, hooks);
    }
    void TearDown() override {
        SetupDriveTest::TearDown();
        ResetSettings();
        DriveHookedUp = false;
        DriveParamsChanged = false;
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
        EXPECT_EQ(WorkingMaxRPM(), working);
        EXPECT_EQ(drive.values[205], scale * kMilli);
    }

    QString node = QStringLiteral("Group 2 References & Limits");
};

}  // namespace drivetesting
