// The drive link's speed and stop members over a DriveControl on a scripted drive, and the guard
// the test runs put over it.
#include "common/stopkey_testing.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "drive/fakedrivelink.h"

#include "controls/velocor/testdrive.h"

namespace {

using basMorvanelSerial::LinkState;

class ControlLink : public testdrive::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        link = std::make_unique<drive::DriveControlLink>(*control);
    }
    std::unique_ptr<drive::DriveControlLink> link;
};

TEST_F(ControlLink, SpeedGoesOutUnlessAStopIsRequested) {
    link->SetSpeed(1500);
    EXPECT_EQ(SentCount(), 1);
    EXPECT_EQ(control->RPM(), "1500");
    EXPECT_FALSE(link->Stopped());

    // The host's answer is asked, the control's own member left alone.
    bool holds = true;
    link->AskStopHoldsLine([&holds] { return holds; });
    EXPECT_TRUE(link->StopHoldsLine());
    EXPECT_TRUE(control->StopHoldsLine());
    EXPECT_FALSE(control->StopDriveRequest());
    link->SetSpeed(2000);
    EXPECT_EQ(SentCount(), 1);  // refused while the stop runs
    holds = false;
    link->SetSpeed(2000);
    EXPECT_EQ(SentCount(), 2);
    link->AskStopHoldsLine({});
}

TEST_F(ControlLink, MeasuredSpeedAndAtReference) {
    drive.values[517] = 1498000;  // the drive gives thousandths
    LinkState().FeedbackOn = true;
    control->setSpeedRPMdelta(5);
    link->SetSpeed(1500);
    EXPECT_EQ(link->Speed(), 1498);
    EXPECT_TRUE(link->AtReference());
    drive.values[517] = 1400000;
    EXPECT_FALSE(link->AtReference());
}

TEST_F(ControlLink, StopEndsInStoppedOnceTheMotorRests) {
    drive.values[515] = 0;
    drive.values[518] = 0;
    link->Stop(common::TestStopKey());
    EXPECT_EQ(CountShort(0x063C), 1);
    EXPECT_FALSE(link->Stopped());
    for (int tick = 0; tick < 100 && control->StopWatchRunning(); ++tick) {
        clock.Advance(50);
        control->tmrStopDrive_Timer();
    }
    EXPECT_TRUE(link->Stopped());
}


// A link whose exchanges fail as the control's do on a value the serial line cannot carry.
class FailingLink : public drive::FakeDriveLink {
public:
    [[noreturn]] static void Fail() { throw common::VbError::MakeOverflow(); }
    void ChangeRPM() override { Fail(); }
    bool AtReference() override { Fail(); }
    int32_t Speed() override { Fail(); }
    void Stop(common::StopKey) override { Fail(); }
    void SetRampUpValue(float) override { Fail(); }
    void SetRampDownValue(float) override { Fail(); }
    QString WriteParameter() override { Fail(); }
};

TEST(GuardedDriveLink, AFailedExchangeCountsAsNoAnswerAndTheRestPassesThrough) {
    FailingLink failing;
    drive::GuardedDriveLink link(failing);
    EXPECT_NO_THROW(link.ChangeRPM());
    EXPECT_NO_THROW(link.Stop(common::TestStopKey()));
    EXPECT_NO_THROW(link.SetRampUpValue(2));
    EXPECT_NO_THROW(link.SetRampDownValue(2));
    EXPECT_FALSE(link.AtReference());
    EXPECT_EQ(link.Speed(), 0);
    EXPECT_TRUE(link.WriteParameter().isEmpty());

    drive::FakeDriveLink fake;
    drive::GuardedDriveLink through(fake);
    through.SetReferenceRPM(QStringLiteral("1200"));
    through.ChangeRPM();
    EXPECT_EQ(fake.speed, 1200);
    through.AskStopHoldsLine([] { return true; });
    through.SetNotResponding(true);
    EXPECT_TRUE(fake.StopHoldsLine());
    EXPECT_TRUE(through.NotResponding());
}

}  // namespace
