// The motor as the drive tells it: composed from the last reply of any kind, kept current by a beat
// that asks the drive only when nothing fresh came and the line is free.
#include "drive/motorstate.h"

#include "common/clock.h"
#include "drive/fakedrivelink.h"
#include "drive/speedscale.h"

#include <gtest/gtest.h>

namespace {

using drive::DriveLink;
using drive::MotorState;

class MotorStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.connected = true;
        link.maxRPM = 10000;
        link.store["205"] = "4000";
        scale.Begin(10000);
        scale.tell = [](const QString&, int) {};
        scale.Confirmed("4000");
        motor.SetManualBeat(true);
        motor.lineHeld = [this] { return transferRuns; };
    }
    // A reply at `share` of the maximum reference, with or without the running bit.
    void Reply(double share, bool running) {
        link.statusReply = {clock.NowMs(), static_cast<uint16_t>(running ? 0x0B03 : 0x0303),
                            static_cast<uint16_t>(share * 16384)};
    }
    int Polls() const { return static_cast<int>(link.log.count("poll")); }

    common::FakeClock clock{5000};
    common::ScopedClock scoped{clock};
    drive::FakeDriveLink link;
    drive::SpeedScale scale{link};
    MotorState motor{link, scale};
    bool transferRuns = false;
};

TEST_F(MotorStateTest, TheLatestReplyOfAnyKindIsTheMotorsState) {
    EXPECT_FALSE(motor.Latest().Known());
    EXPECT_FALSE(motor.Latest().Turning());

    // A control reply: half of the 205 the drive holds, not the settings' maximum.
    Reply(0.5, true);
    drive::MotorReading m = motor.Latest();
    EXPECT_EQ(m.tick, 5000);
    EXPECT_NEAR(m.rpm, 2000, 1);
    EXPECT_TRUE(m.running);
    EXPECT_TRUE(m.Turning());

    // At its reference (bit 8): a speed the drive holds; off it while it ramps.
    EXPECT_TRUE(m.atReference);
    link.statusReply.status &= ~0x0100;
    EXPECT_FALSE(motor.Latest().atReference);

    // Coasting with the running bit gone is still turning; at rest is not.
    Reply(0.1, false);
    EXPECT_TRUE(motor.Latest().Turning());
    Reply(0, false);
    EXPECT_FALSE(motor.Latest().Turning());

    // A read of the speed that is the freshest reply gives it to the RPM; an older one does not.
    clock.Advance(10);
    Reply(0.5, true);
    link.speed = 1999;
    link.speedReadTick = clock.NowMs();
    EXPECT_EQ(motor.Latest().rpm, 1999);
    clock.Advance(10);
    Reply(0.25, true);
    EXPECT_NEAR(motor.Latest().rpm, 1000, 1);
}

// A reply's share of the reference and a read of the speed tell one speed: both in whole RPM, so the
// reading does not change between them while the motor holds its speed.
TEST_F(MotorStateTest, AReplyAndAReadOfTheSpeedTellTheSameWholeRPM) {
    const struct {
        uint16_t actual;  // the reply's share, of 16384
        int read;         // what a read of the speed gives at that moment (whole RPM)
    } cases[] = {{12289, 3000}, {12290, 3000}, {8191, 2000}, {6143, 1500}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actual);
        clock.Advance(10);
        link.statusReply = {clock.NowMs(), 0x0B03, c.actual};
        const double byReply = motor.Latest().rpm;
        EXPECT_EQ(byReply, c.read);
        clock.Advance(10);
        link.statusReply.tick = clock.NowMs();
        link.speed = c.read;
        link.speedReadTick = clock.NowMs();
        EXPECT_EQ(motor.Latest().rpm, byReply);
    }
}

// A drive at rest may give its actual value a count or two off zero with the running bit clear: under
// one RPM that is no turn (no stop of a motor found turning, no start refused, no stop held), and the
// speed reads 0. From one RPM up it turns, in whole RPM.
TEST_F(MotorStateTest, ACountsJitterUnderOneRPMIsAtRest) {
    const struct {
        int32_t holds;     // the maximum reference the drive holds (205)
        uint16_t actual;   // the reply's actual value, of 16384
        double rpm;
        bool turning;
    } cases[] = {
        {10000, 1, 0, false},       // 0.61 RPM
        {10000, 0xFFFF, 0, false},  // a count the other way
        {4000, 3, 0, false},        // 0.73 RPM
        {4000, 4, 0, false},        // 0.98 RPM
        {10000, 2, 1, true},        // 1.22 RPM
        {4000, 5, 1, true},         // 1.22 RPM
        {10000, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.holds << " " << c.actual);
        scale.Begin(10000);
        scale.Confirmed(QString::number(c.holds));
        clock.Advance(10);
        link.statusReply = {clock.NowMs(), 0x0303, c.actual};
        const drive::MotorReading m = motor.Latest();
        EXPECT_EQ(m.rpm, c.rpm);
        EXPECT_EQ(m.Turning(), c.turning);
    }
}

TEST_F(MotorStateTest, TheBeatAsksOnlyWhenNothingFreshCameAndTheLineIsFree) {
    motor.Start();
    int beats = 0;
    bool atRest = false;  // the listener's word: its motor is at rest (a stop's end)
    motor.OnBeat([&] { ++beats; }, [&] { return atRest; });
    const struct {
        const char* what;
        qint64 age;
        bool held, stop, busy;
        int polls;
        bool confirmed = false;  // the drive confirmed the stop asked
        bool rest = false;       // the listener has its motor at rest
    } cases[] = {
        {"a fresh reply", MotorState::kAskAfterMs - 1, false, false, false, 0},
        {"an old reply", MotorState::kAskAfterMs, false, false, false, 1},
        {"a transfer holds the line", 5000, true, false, false, 0},
        {"a stop is asked", 5000, false, true, false, 0},
        {"another exchange holds the line", 5000, false, false, true, 0},
        // The end of a stop the drive confirmed (the pump's run-on, the save question): the line is
        // free again.
        {"the end of a confirmed stop", 5000, false, true, false, 1, true, true},
        {"the end while the stop is not confirmed", 5000, false, true, false, 0, false, true},
        {"a confirmed stop the listener still holds", 5000, false, true, false, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.stopped = c.confirmed;
        atRest = c.rest;
        link.log.clear();
        Reply(0, false);
        clock.Advance(c.age);
        transferRuns = c.held;
        link.holdsLine = [stop = c.stop] { return stop; };
        link.ready = !c.busy;
        const int before = beats;
        motor.Tick();
        EXPECT_EQ(Polls(), c.polls);
        EXPECT_EQ(beats, before + 1);  // the listener hears every beat
    }
}

TEST_F(MotorStateTest, ASilentDriveIsAskedAgainAtTheSlowerPace) {
    motor.Start();
    link.silent = true;
    motor.Tick();
    EXPECT_EQ(Polls(), 1);
    clock.Advance(MotorState::kSilentAgainMs - 1);
    motor.Tick();
    EXPECT_EQ(Polls(), 1);
    clock.Advance(1);
    motor.Tick();
    EXPECT_EQ(Polls(), 2);
    // The drive answers again: the usual pace.
    link.silent = false;
    clock.Advance(MotorState::kSilentAgainMs);
    motor.Tick();
    clock.Advance(MotorState::kAskAfterMs);
    motor.Tick();
    EXPECT_EQ(Polls(), 4);
    EXPECT_TRUE(motor.Latest().Known());
}

TEST_F(MotorStateTest, NoBeatBeforeTheStart) {
    motor.Tick();
    EXPECT_EQ(Polls(), 0);
    motor.Start();
    motor.Tick();
    EXPECT_EQ(Polls(), 1);
    motor.Stop();
    clock.Advance(5000);
    motor.Tick();
    EXPECT_EQ(Polls(), 1);
}

// Every moment with no test in hand keeps the motor read: from the start, between and after tests
// (nothing fresh: the poll), during a transfer (its own replies, no poll between its telegrams) and
// after it (the poll again).
TEST_F(MotorStateTest, TheMotorIsReadAtEveryMomentWithNoTestInHand) {
    motor.Start();
    const auto beatFor = [&](qint64 ms) {
        for (qint64 t = 0; t < ms; t += MotorState::kBeatMs) {
            clock.Advance(MotorState::kBeatMs);
            motor.Tick();
        }
    };
    // Start-up, between tests, after an end: the line is free.
    beatFor(2000);
    EXPECT_GE(Polls(), 4);
    EXPECT_LT(clock.NowMs() - motor.Latest().tick, MotorState::kAskAfterMs + MotorState::kBeatMs);
    // A transfer: each of its replies carries the motor's state; nothing is sent between them.
    link.log.clear();
    transferRuns = true;
    for (int reply = 0; reply < 8; ++reply) {
        Reply(0.3, true);
        beatFor(MotorState::kBeatMs);
    }
    EXPECT_EQ(Polls(), 0);
    EXPECT_TRUE(motor.Latest().Turning());
    // After it: the poll takes over again.
    transferRuns = false;
    beatFor(1000);
    EXPECT_GE(Polls(), 1);
}

}  // namespace

// A 205 the scale cannot command in is still the drive's own reference: the motor's speed is read in
// it (a reply's share, the stop watch's output frequency), not in the 205 it held before, so the
// motor is shown and told at the speed it turns at. A 205 of none keeps the last one; one it can use
// again is read in.
TEST_F(MotorStateTest, AMaximumReferenceThatCannotBeUsedStillScalesTheReading) {
    scale.FrequencyConfirmed(QStringLiteral("50"));
    struct Case {
        const char* told;  // the 205 the drive then tells
        double rpm;        // a reply at 40 %
        double hz;         // the speed at 25 Hz, half of 202
    };
    for (const Case& c : {Case{"8000.5", 3200.2, 4000.25}, Case{"40000", 16000, 20000}, Case{"0", 1600, 2000}}) {
        SCOPED_TRACE(c.told);
        scale.Confirmed(QStringLiteral("4000"));
        ASSERT_TRUE(scale.Usable());
        scale.Confirmed(QString::fromLatin1(c.told));
        EXPECT_FALSE(scale.Usable());
        clock.Advance(10);
        Reply(0.4, true);
        EXPECT_NEAR(motor.Latest().rpm, c.rpm, 3);
        EXPECT_NEAR(scale.SpeedOfFrequency(25), c.hz, 1);
        // A 205 it can command in again: the reading is in it.
        scale.Confirmed(QStringLiteral("5000"));
        clock.Advance(10);
        Reply(0.4, true);
        EXPECT_NEAR(motor.Latest().rpm, 2000, 1);
        EXPECT_NEAR(scale.SpeedOfFrequency(25), 2500, 1);
    }
}

// Each new reading goes to the reading's listener once: at the beat, after a poll of the beat's own,
// or when announced at once; none while the drive has told nothing, and a read of the speed at the
// reply's own moment tells the speed it read.
TEST_F(MotorStateTest, EachNewReadingIsAnnouncedOnce) {
    QList<drive::MotorReading> told;
    motor.OnReading([&](const drive::MotorReading& m) { told << m; });
    motor.Start();
    link.silent = true;
    motor.Tick();
    motor.Announce();
    EXPECT_TRUE(told.isEmpty());  // nothing told yet

    Reply(0.5, true);
    motor.Announce();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.last().tick, clock.NowMs());
    EXPECT_EQ(told.last().rpm, 2000);
    motor.Announce();
    motor.Tick();  // fresh: no poll, nothing new
    EXPECT_EQ(told.size(), 1);

    clock.Advance(100);
    Reply(0.25, true);
    motor.Tick();
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.last().rpm, 1000);
    link.speed = 1003;
    link.speedReadTick = clock.NowMs();
    motor.Announce();
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told.last().rpm, 1003);

    // Nothing fresh: the beat's poll answered is a new reading, told at once.
    link.silent = false;
    clock.Advance(MotorState::kAskAfterMs + MotorState::kSilentAgainMs);
    motor.Tick();
    ASSERT_EQ(Polls(), 1 + 1);
    ASSERT_EQ(told.size(), 4);
    EXPECT_EQ(told.last().tick, clock.NowMs());
}
