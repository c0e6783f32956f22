// The keeper of the drive's speed scale: what it reads before a test, what it converts, what it
// refuses, and the holds of the link the test runs use.
#include "drive/driveoperation_testing.h"

#include "common/scopedvalue_testing.h"
#include "common/stopkey_testing.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "drive/fakedrivelink.h"

#include <QCoreApplication>
#include <optional>
#include <gtest/gtest.h>

namespace {

using namespace drivetesting;
using namespace basMorvanel;

// Only a whole number is a maximum reference: a scale rounded either way turns the motor at another
// speed than shown.
TEST(SpeedScaleRefusal, OnlyWholeNumbers) {
    for (double v : {2.0, 10000.0, 10000.0004}) EXPECT_TRUE(drive::SpeedScale::Refusal(v).isEmpty()) << v;
    for (double v : {2.4, 0.5, 9999.5, 29999.9})
        EXPECT_EQ(drive::SpeedScale::Refusal(v), "205 Maximum Reference takes values from 1 to 30000.") << v;
}

// A drive that holds 2.4 in 205 is not usable: rounded to 2 the motor would turn 20 % above the speed
// shown.
TEST_F(SetupDriveTest, ADriveHoldingAFractional205IsNotUsable) {
    drive.values[100] = 1;
    drive.values[202] = 751;
    drive.values[205] = 2400;  // 2.4 RPM
    op->SetupDrive();
    EXPECT_FALSE(op->Scale().Usable());
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains("(parameter 205) is 2.4 RPM")) << BoxTexts()[0].toStdString();
    EXPECT_EQ(op->Scale().NotUsable(), BoxTexts()[0]);
}

// A 205 the scale cannot carry, or none, makes the drive not usable for commanding, whichever path
// tells it (the start-up, a read during a test): the drive stays connected, its motor is read (the
// beat runs, its poll is answered) and stopped; only a new speed is refused, and a test's start, told.
// A usable 205 told later makes it usable again.
TEST_F(SpeedScaleTest, AScaleThatCannotBeUsedRefusesSpeedsButTheMotorIsStillReadAndStopped) {
    struct Case {
        const char* what;
        bool atStartUp;
        std::optional<int32_t> held;  // the drive's 205 in thousandths; none: it gives no value
        const char* told;
    };
    for (const Case& c : {Case{"2.4 at start-up", true, 2400, "(parameter 205) is 2.4 RPM"},
                          Case{"none at start-up", true, std::nullopt, "gave no value for its maximum reference"},
                          Case{"4000.5 read during a test", false, 4000500, "(parameter 205) is 4000.5 RPM"},
                          Case{"40000 read during a test", false, 40000 * kMilli, "(parameter 205) is 40000 RPM"}}) {
        SCOPED_TRACE(c.what);
        op.reset();
        ResetSettings();
        basMorvanelSerial::ResetLinkState();
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        op->Motor().SetManualBeat(true);
        drive.onRead = nullptr;
        drive.status = 0x0303;
        drive.mainActual = 0;
        const auto hold = [&] {
            drive.onRead = [&](int pnu) -> std::optional<int32_t> {
                if (pnu == 205) return c.held;
                return drive.values.value(pnu);
            };
        };
        if (c.atStartUp) {
            hold();
            op->SetupDrive();
        } else {
            StartUp(10000, 4000);
            hold();
            op->Scale().CheckDuringRun();
            QCoreApplication::processEvents();  // the keeper's box, told after the watch's handler
        }
        EXPECT_TRUE(DriveHookedUp);
        EXPECT_TRUE(control->DriveConnected());
        EXPECT_FALSE(op->Scale().Usable());
        EXPECT_TRUE(op->Scale().NotUsable().contains(c.told)) << op->Scale().NotUsable().toStdString();
        // It says what puts it right without a restart: 205 is read again.
        EXPECT_FALSE(op->Scale().NotUsable().contains(QStringLiteral("start the program again")));
        EXPECT_TRUE(op->Scale().NotUsable().contains(QStringLiteral("every test's start reads")));
        ASSERT_FALSE(BoxTexts().isEmpty());
        EXPECT_EQ(BoxTexts().last(), op->Scale().NotUsable());
        // A motor started at the drive's keypad is read ...
        EXPECT_TRUE(op->Motor().Beating());
        drive.status = 0x0B03;  // running
        drive.mainActual = 8192;
        clock.Advance(1000);
        EXPECT_TRUE(op->Motor().Ask());
        EXPECT_TRUE(op->Motor().Latest().Turning());
        // ... no speed goes out to it through the runs' link ...
        drive::DriveControlLink controlLink(*control);
        drive::GuardedDriveLink runs(controlLink);
        runs.usable = [&] { return op->Scale().Usable(); };
        const qsizetype before = link->Sent().size();
        runs.SetReferenceRPM(QStringLiteral("1000"));
        runs.ChangeRPM();
        runs.SetSpeed(1000);
        EXPECT_EQ(link->Sent().size(), before);
        EXPECT_FALSE(runs.SpeedAnswered());
        // ... but the stop does.
        runs.Stop(common::TestStopKey());
        ASSERT_GT(link->Sent().size(), before);
        EXPECT_EQ(link->Sent()[before].size(), basMorvanelSerial::kShortLength);
        // A test's start is refused, told.
        boxes.Clear();
        stopHolds = false;
        EXPECT_FALSE(op->Scale().CheckBeforeMotion());
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
        // The drive holds a usable 205 again: the next start reads it and goes.
        drive.onRead = nullptr;
        drive.values[205] = 4000 * kMilli;
        boxes.Clear();
        EXPECT_TRUE(op->Scale().CheckBeforeMotion());
        EXPECT_TRUE(op->Scale().Usable());
        EXPECT_TRUE(op->Scale().NotUsable().isEmpty());
    }
}

// Before a test moves the motor the keeper reads 205, 202 and 100 again: what changed at the drive's
// own keypad moves the keeper and is told in one box; what cannot be used refuses the test, told.
TEST_F(SpeedScaleTest, ATestsStartReadsTheDrivesScaleAgain) {
    const struct {
        const char* what;
        int settingsMax;
        int32_t now205, now202, now100;
        int silentAt;  // the parameter whose read the drive does not answer
        bool go;
        int scale, working;
        float maxFrequency;
        QStringList told;  // each in the one box, in this order
    } cases[] = {
        {"unchanged", 10000, 10000 * kMilli, 751, 1, -1, true, 10000, 10000, 75.1f, {}},
        {"205 raised", 10000, 20000 * kMilli, 751, 1, -1, true, 20000, 10000, 75.1f,
         {"205 Maximum Reference: 20000 RPM, was 10000 RPM", "the working maximum is 10000 RPM"}},
        {"205 lowered", 10000, 6000 * kMilli, 751, 1, -1, true, 6000, 6000, 75.1f,
         {"205 Maximum Reference: 6000 RPM, was 10000 RPM", "Speeds are held to 6000 RPM"}},
        {"202 changed", 10000, 10000 * kMilli, 1320, 1, -1, true, 10000, 10000, 132.0f,
         {"202 Maximum Frequency: 132 Hz, was 75.1 Hz"}},
        {"feedback off", 10000, 10000 * kMilli, 751, 0, -1, false, 10000, 10000, 75.1f,
         {"100 Configuration: 0, was 1", "its maximum reference is then in Hz"}},
        {"205 out of scale", 10000, 40000 * kMilli, 751, 1, -1, false, 10000, 10000, 75.1f, {"The drive is not used", "(parameter 205) is 40000 RPM"}},
        {"205 not whole", 10000, 2400, 751, 1, -1, false, 10000, 10000, 75.1f, {"(parameter 205) is 2.4 RPM"}},
        {"no 205", 10000, 10000 * kMilli, 751, 1, 205, false, 10000, 10000, 75.1f,
         {"The drive gave no value for 205 Maximum Reference"}},
        {"no 202", 10000, 10000 * kMilli, 751, 1, 202, false, 10000, 10000, 75.1f,
         {"The drive gave no value for 202 Maximum Frequency"}},
        {"no 100", 10000, 10000 * kMilli, 751, 1, 100, false, 10000, 10000, 75.1f,
         {"The drive gave no value for 100 Configuration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSettings();
        basMorvanelSerial::ResetLinkState();
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        drive.onRead = nullptr;
        drive.values[100] = 1;
        drive.values[202] = 751;
        StartUp(c.settingsMax, 10000);
        drive.values[205] = c.now205;
        drive.values[202] = c.now202;
        drive.values[100] = c.now100;
        drive.onRead = [&](int pnu) -> std::optional<int32_t> {
            if (pnu == c.silentAt) return std::nullopt;
            return drive.values.value(pnu);
        };
        EXPECT_EQ(op->Scale().CheckBeforeMotion(), c.go);
        // Whatever it read, the drive stays connected; a 205 it cannot carry refuses commands.
        EXPECT_TRUE(DriveHookedUp && control->DriveConnected());
        EXPECT_EQ(op->Scale().Usable(), c.silentAt == 205 || drive::SpeedScale::Refusal(c.now205 / double(kMilli)).isEmpty());
        EXPECT_EQ(control->MaxRPM(), c.scale);
        EXPECT_EQ(WorkingMaxRPM(), c.working);
        EXPECT_FLOAT_EQ(MaxFrequency, c.maxFrequency);
        EXPECT_FLOAT_EQ(op->Scale().MaxFrequency(), c.maxFrequency);
        EXPECT_EQ(DriveFeedbackOn, c.now100 == 1 || c.silentAt == 100);
        // The link judges the speed reached by the same feedback state.
        EXPECT_EQ(basMorvanelSerial::LinkState().FeedbackOn, DriveFeedbackOn);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
        } else {
            ASSERT_EQ(BoxTexts().size(), 1) << BoxTexts().join('|').toStdString();
            EXPECT_EQ(boxes.MessageBoxes()[0].icon, c.go ? "exclamation" : "critical");
            // A refused start says that it does not start, and nothing of speeds commanded.
            if (!c.go) EXPECT_FALSE(BoxTexts()[0].contains("Speeds are commanded")) << BoxTexts()[0].toStdString();
            qsizetype at = 0;
            for (const QString& t : c.told) {
                const qsizetype found = BoxTexts()[0].indexOf(t, at);
                EXPECT_GE(found, at) << t.toStdString() << " in " << BoxTexts()[0].toStdString();
                if (found >= 0) at = found;
            }
        }
        boxes.Clear();
    }
}

// A 205 lowered at the drive's keypad and read at a test's start: the start's box, which says why the
// working maximum fell, comes before what follows the fall (the steps held to it, told on their own).
TEST_F(SpeedScaleTest, AFallReadAtATestsStartIsToldBeforeTheStepsAreHeld) {
    StartUp(10000, 10000);
    drive.values[205] = 6000 * kMilli;
    QList<int> boxesAtFall;
    QObject::connect(&op->Scale(), &drive::SpeedScale::fell, [&](int32_t maximum) {
        EXPECT_EQ(maximum, 6000);
        boxesAtFall << BoxTexts().size();
    });
    EXPECT_TRUE(op->Scale().CheckBeforeMotion());
    ASSERT_EQ(boxesAtFall, QList<int>{1});
    EXPECT_TRUE(BoxTexts()[0].contains("205 Maximum Reference: 6000 RPM, was 10000 RPM")) << BoxTexts()[0].toStdString();
}

// 205 raised at the drive's keypad after a fall: the start that reads it tells the rise first, then
// announces it once, so that what was held to the lower maximum is given back after.
TEST_F(SpeedScaleTest, ARiseReadAtATestsStartIsAnnouncedOnceAfterItIsTold) {
    StartUp(10000, 4000);
    drive.values[205] = 10000 * kMilli;
    QList<int> boxesAtRise;
    QObject::connect(&op->Scale(), &drive::SpeedScale::rose, [&](int32_t maximum) {
        EXPECT_EQ(maximum, 10000);
        boxesAtRise << BoxTexts().size();
    });
    QObject::connect(&op->Scale(), &drive::SpeedScale::fell, [&](int32_t) { ADD_FAILURE() << "no fall"; });
    EXPECT_TRUE(op->Scale().CheckBeforeMotion());
    ASSERT_EQ(boxesAtRise, QList<int>{1});
    EXPECT_TRUE(BoxTexts()[0].contains("205 Maximum Reference: 10000 RPM, was 4000 RPM")) << BoxTexts()[0].toStdString();
    EXPECT_TRUE(op->Scale().CheckBeforeMotion());
    EXPECT_EQ(boxesAtRise, QList<int>{1});
}

// While a test runs the watch asks the keeper for 205 again: a value changed at the keypad moves the
// keeper (the link's scale and the working maximum follow it) and comes back as what moved, but the
// keeper tells nothing from inside the watch: its box and what follows a fall or a rise go once the
// handlers and waits have returned. An unchanged 205, or none, gives nothing.
TEST_F(SpeedScaleTest, A205ReadDuringARunMovesTheKeeperAndTellsAfterTheWatch) {
    for (const bool fall : {true, false}) {
        SCOPED_TRACE(fall ? "fall" : "rise");
        StartUp(10000, fall ? 10000 : 4000);
        EXPECT_TRUE(op->Scale().CheckDuringRun().isEmpty());
        drive.values[205] = (fall ? 4000 : 10000) * kMilli;
        int announced = 0;
        QObject::connect(&op->Scale(), fall ? &drive::SpeedScale::fell : &drive::SpeedScale::rose, [&](int32_t) { ++announced; });
        EXPECT_EQ(op->Scale().CheckDuringRun(),
                  fall ? "205 Maximum Reference: 4000 RPM, was 10000 RPM" : "205 Maximum Reference: 10000 RPM, was 4000 RPM");
        ExpectScale(fall ? 4000 : 10000, fall ? 4000 : 10000);
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
        EXPECT_EQ(announced, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(announced, 1);
        // A fall says that speeds are held to it; a rise says nothing of its own.
        EXPECT_EQ(BoxTexts().size(), fall ? 1 : 0) << BoxTexts().join('|').toStdString();
        EXPECT_TRUE(op->Scale().CheckDuringRun().isEmpty());
        drive.onRead = nullptr;
        QObject::disconnect(&op->Scale(), nullptr, nullptr, nullptr);
        boxes.Clear();
    }
}

// During a run 202 and 100 are read with 205, alike: a 202 or a 100 changed at the keypad comes back
// as what moved; a read the drive leaves unanswered ends the reads.
TEST_F(SpeedScaleTest, TheScaleReadDuringARunWatches202And100AsIt205) {
    const struct {
        const char* what;
        int32_t now202, now100;
        int silentAt;  // -1: every read answered
        QString moved;
        QStringList reads;  // the parameters asked, in order
    } cases[] = {
        {"unchanged", 751, 1, -1, "", {"205", "202", "100"}},
        {"202 raised", 1500, 1, -1, "202 Maximum Frequency: 150 Hz, was 75.1 Hz", {"205", "202", "100"}},
        {"202 lowered", 500, 1, -1, "202 Maximum Frequency: 50 Hz, was 75.1 Hz", {"205", "202", "100"}},
        {"open loop", 751, 0, -1, "100 Configuration: 0, was 1", {"205", "202", "100"}},
        {"no 205", 751, 1, 205, "", {"205"}},
        {"no 202", 751, 1, 202, "", {"205", "202"}},
        {"no 100", 751, 1, 100, "", {"205", "202", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drive.onRead = nullptr;
        drive.values[100] = 1;
        drive.values[202] = 751;
        StartUp(10000, 10000);
        ASSERT_TRUE(op->Scale().CheckBeforeMotion());
        drive.values[202] = c.now202;
        drive.values[100] = c.now100;
        QStringList reads;
        drive.onRead = [&](int pnu) -> std::optional<int32_t> {
            // An unanswered read goes out again within its exchange: counted once.
            if (reads.isEmpty() || reads.last() != QString::number(pnu)) reads << QString::number(pnu);
            if (pnu == c.silentAt) return std::nullopt;
            return drive.values.value(pnu);
        };
        EXPECT_EQ(op->Scale().CheckDuringRun(), c.moved);
        EXPECT_EQ(reads, c.reads);
        drive.onRead = nullptr;
        QCoreApplication::processEvents();
        boxes.Clear();
    }
}

// A stop asked while the start reads the drive ends the check at once, with no box to answer.
TEST_F(SpeedScaleTest, AStopDuringTheStartsReadEndsItUntold) {
    StartUp(10000, 10000);
    for (const int at : {205, 202, 100}) {
        SCOPED_TRACE(at);
        stopHolds = false;
        drive.onRead = [&](int pnu) -> std::optional<int32_t> {
            if (pnu == at) stopHolds = true;
            return drive.values.value(pnu);
        };
        EXPECT_FALSE(op->Scale().CheckBeforeMotion([this] { return control->StopHoldsLine(); }));
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    }
    stopHolds = false;
}

// While the drive stops, its output frequency becomes a speed in the drive's own scale (its 205 at
// its 202), not in the working maximum: MaxRPM 5000 with 205 at 10000 shows half of 132 Hz as 5000.
TEST_F(SpeedScaleTest, AnOutputFrequencyIsASpeedInTheDrivesOwnScale) {
    drive.values[202] = 1320;
    StartUp(5000, 10000);
    ASSERT_EQ(WorkingMaxRPM(), 5000);
    EXPECT_DOUBLE_EQ(op->Scale().SpeedOfFrequency(66), 5000);
    EXPECT_DOUBLE_EQ(op->Scale().SpeedOfFrequency(0), 0);
    // A download of 202 moves it at once.
    WorkingDriveParameters.SetByNumber(202, 66);
    drive.onWrite = nullptr;
    op->Scale().FrequencyConfirmed(QStringLiteral("66"));
    EXPECT_DOUBLE_EQ(op->Scale().SpeedOfFrequency(66), 10000);
    EXPECT_FLOAT_EQ(MaxFrequency, 66.0f);
    EXPECT_FALSE(op->Scale().FrequencyConfirmed(QStringLiteral("0")));
    EXPECT_FLOAT_EQ(op->Scale().MaxFrequency(), 66.0f);
}

// The feedback switch's result is the feedback state at once, as the runs read it.
TEST_F(SpeedScaleTest, TheFeedbackSwitchSetsTheFeedbackStateAtOnce) {
    StartUp(10000, 10000);
    ASSERT_TRUE(DriveFeedbackOn);
    op->Scale().SwitchFeedback(false);
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FALSE(op->Scale().FeedbackOn());
    op->Scale().SwitchFeedback(true);
    EXPECT_TRUE(DriveFeedbackOn);
    EXPECT_TRUE(op->Scale().FeedbackOn());
}

// A file's 205 that is not the drive's is said beside it; the speeds stay in the drive's scale.
TEST_F(SpeedScaleTest, AFiles205ThatIsNotTheDrivesIsSaidBesideIt) {
    StartUp(10000, 7000);
    EXPECT_EQ(op->Scale().HeldNote(drive::SpeedScale::kNumber, 10000), "the drive holds 7000");
    EXPECT_EQ(op->Scale().HeldNote(drive::SpeedScale::kNumber, 6999.5), "the drive holds 7000");
    EXPECT_EQ(op->Scale().HeldNote(drive::SpeedScale::kNumber, 7000), "");
    ExpectScale(7000, 7000);
}

// A 205 sent to a silent drive with the value the scale already has leaves nothing unsettled: the
// drive holds that scale either way, and no warning is shown.
TEST_F(SpeedScaleTest, A205SentSilentlyWithTheScalesOwnValueLeavesItSettled) {
    StartUp(10000, 10000);
    DriveParamsChanged = false;
    WorkingDriveParameters.SetByNumber(205, 10000);
    drive.silent = true;
    op->DownloadGroupParameters();
    drive.silent = false;
    EXPECT_TRUE(op->Scale().Settled());
    ExpectScale(10000, 10000);
    for (const QString& t : BoxTexts()) EXPECT_FALSE(t.contains("did not answer whether it took")) << t.toStdString();
}

// A write whose echo never came is not written, even when its read-back matches: the drive was not
// seen to take it from this write.
TEST_F(SpeedScaleTest, AWriteWithoutAnEchoIsNotConfirmedThoughItsReadBackMatches) {
    StartUp(10000, 10000);
    DriveParamsChanged = false;
    link->SetResponder([this](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
        const int pke = static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4));
        const auto reply = drive.Answer(t);
        if (t.size() > 8 && (pke >> 12) == 14 && (pke & 0x7FF) == 207) return std::nullopt;  // taken, unanswered
        return reply;
    });
    op->DownloadGroupParameters();
    const drive::DriveTransfer& t = op->Transfer();
    EXPECT_EQ(t.NotConfirmed(), QStringList({"207 Ramp-up Time 1"}));
    EXPECT_EQ(t.Written(), 32);
    EXPECT_FALSE(t.DriveParamsWriteOK());
}

// Whether the drive answered the last speed sent, through the link the runs use: not when it was
// silent, not when a stop held the speed back.
TEST_F(SpeedScaleTest, TheLinkTellsWhetherTheDriveAnsweredTheSpeed) {
    StartUp(10000, 10000);
    drive::DriveControlLink controlLink(*control);
    drive::GuardedDriveLink runs(controlLink);
    const auto send = [&] {
        runs.SetReferenceRPM(QStringLiteral("1000"));
        runs.ChangeRPM();
        return runs.SpeedAnswered();
    };
    EXPECT_TRUE(send());
    drive.silent = true;
    EXPECT_FALSE(send());
    drive.silent = false;
    EXPECT_TRUE(send());
    stopHolds = true;
    EXPECT_FALSE(send());
    stopHolds = false;
}

// The link the runs use holds every speed to the working maximum, whichever half sends it.
TEST(GuardedDriveLink, NoSpeedGoesOutAboveTheWorkingMaximum) {
    const testing_support::ScopedValue<int32_t> maximum(MaxRPM, 5000);
    const struct {
        int32_t asked, sent;
    } cases[] = {{8000, 5000}, {5000, 5000}, {3000, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        drive::FakeDriveLink fake;
        drive::GuardedDriveLink runs(fake);
        runs.SetSpeed(c.asked);
        EXPECT_EQ(fake.speed, c.sent);
        runs.SetReferenceRPM(QString::number(c.asked));
        EXPECT_EQ(fake.reference, QString::number(c.sent));
    }
}

}  // namespace
