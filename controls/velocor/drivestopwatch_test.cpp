#include "controls/velocor/testdrive.h"

#include "common/vberror.h"

#include <QSignalSpy>

#include <optional>
#include <random>

namespace {

using testdrive::DriveFixture;
using basMorvanelSerial::LinkState;
using basMorvanelSerial::BuildShortTelegram;

class StopWatch : public DriveFixture {
protected:
    // Reads of 515 and 518 come from these lists (the last entry repeats); std::nullopt is silence.
    void Script515(QList<std::optional<int32_t>> v) { r515 = std::move(v); }
    void Script518(QList<std::optional<int32_t>> v) { r518 = std::move(v); }
    void SetUp() override {
        DriveFixture::SetUp();
        drive.onRead = [this](int pnu) -> std::optional<int32_t> {
            QList<std::optional<int32_t>>* list = pnu == 515 ? &r515 : (pnu == 518 ? &r518 : nullptr);
            if (!list || list->isEmpty()) return drive.values.value(pnu);
            return list->size() > 1 ? list->takeFirst() : list->first();
        };
    }
    // One watch tick 100 ms after the previous one (the read of 518 itself takes 50 ms).
    void Tick() {
        clock.Advance(50);
        control->tmrStopDrive_Timer();
    }
    QList<std::optional<int32_t>> r515, r518;
};

TEST_F(StopWatch, ConfirmedAtTheFirstPollStartsTheWatch) {
    Script515({0});
    control->StopDrive(common::TestStopKey());
    EXPECT_TRUE(control->StopWatchRunning());
    EXPECT_FALSE(control->Stopped());
    EXPECT_EQ(CountShort(0x063C), 1);
    EXPECT_EQ(drive.reads, QList<int>{515});
}

// A drive at its limits as it stops (too hot, at the voltage and the torque limit: status bits 12 to
// 14) answers the stop all the same: the stop goes out once, the watch starts, and the limits are read.
TEST_F(StopWatch, AStopAnsweredWithTheLimitBitsSetIsConfirmedOnce) {
    for (const uint16_t status : {0x7B07, 0x7303, 0x3B07}) {
        SCOPED_TRACE(status);
        drive.status = status;
        Script515({0});
        const int stopsBefore = CountShort(0x063C);
        control->StopDrive(common::TestStopKey());
        EXPECT_EQ(CountShort(0x063C) - stopsBefore, 1);
        EXPECT_TRUE(control->StopWatchRunning());
        EXPECT_FALSE(control->NotResponding());
        EXPECT_EQ(LinkState().TemperatureOk, !(status & 0x1000));
        EXPECT_EQ(LinkState().VoltageOk, !(status & 0x2000));
        EXPECT_EQ(LinkState().TorqueOk, !(status & 0x4000));
        control->tmrStopDrive().stop();
    }
}

TEST_F(StopWatch, ConfirmationAtTheTenthPollButNotTheEleventh) {
    Script515({123, 123, 123, 123, 123, 123, 123, 123, 123, 0});
    control->StopDrive(common::TestStopKey());
    EXPECT_TRUE(control->StopWatchRunning());
    EXPECT_FALSE(control->NotResponding());

    Script515({123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 0});
    control->StopDrive(common::TestStopKey());
    EXPECT_FALSE(control->StopWatchRunning());
    EXPECT_TRUE(control->NotResponding());
    EXPECT_EQ(CountShort(0x063C), 2);  // an answered poll does not re-send the stop
}

TEST_F(StopWatch, SilentDriveEndsInNotRespondingAfterElevenPolls) {
    drive.silent = true;
    const qint64 start = common::TickCount();
    control->StopDrive(common::TestStopKey());
    EXPECT_TRUE(control->NotResponding());
    EXPECT_FALSE(control->Stopped());
    EXPECT_FALSE(control->StopWatchRunning());
    // The first stop and one after each of the 11 unanswered polls, every exchange 11 sends.
    EXPECT_EQ(CountShort(0x063C), 12 * 11);
    EXPECT_EQ(SentCount(), 12 * 11 + 11 * 11);
    EXPECT_EQ(common::TickCount() - start, 23 * 500);
}

// Every telegram of the stop tells whether the drive answered it, the command's first, so that a cut
// line is known after the command and one poll. While the operator leaves, the first telegram a silent
// drive leaves unanswered ends the pass, its command on the line; a drive that answers still confirms.
TEST_F(StopWatch, WhileLeavingTheFirstSilentTelegramEndsTheStopPass) {
    struct Case {
        const char* what;
        bool leaving;
        bool silent;
        QList<bool> firstReplies;  // the first two telegrams' answers told
        int stopSends;             // stop telegrams on the line (each exchange sends 11 when silent)
        bool notResponding;
        qint64 mostMs;             // the pass takes at most this long
    };
    for (const Case& c : {Case{"leaving, silent drive", true, true, {false}, 11, true, 500},
                          Case{"staying, silent drive", false, true, {false, false}, 12 * 11, true, 23 * 500},
                          Case{"leaving, drive answers", true, false, {true, true}, 1, false, 500}}) {
        SCOPED_TRACE(c.what);
        clock.Advance(1000);  // no late reply of the case before
        link->ClearSent();
        control->setNotResponding(false);
        drive.silent = c.silent;
        Script515({0});
        control->SetLeaving(c.leaving);
        QSignalSpy replies(control.get(), &DriveControl::stopReadReplied);
        const qint64 start = common::TickCount();
        control->StopDrive(common::TestStopKey());
        EXPECT_LE(common::TickCount() - start, c.mostMs);
        EXPECT_EQ(CountShort(0x063C), c.stopSends);
        EXPECT_EQ(control->NotResponding(), c.notResponding);
        EXPECT_EQ(control->StopWatchRunning(), !c.notResponding);
        QList<bool> told;
        for (int i = 0; i < std::min<qsizetype>(replies.size(), 2); ++i) told << replies.at(i).at(0).toBool();
        EXPECT_EQ(told, c.firstReplies);
        control->tmrStopDrive().stop();
    }
}

// While the operator leaves, a read of a silent drive ends after its first unanswered telegram (a
// close kept during it is answered at once); one the drive answers is read as ever.
TEST_F(StopWatch, WhileLeavingAReadOfASilentDriveEndsAtItsFirstTelegram) {
    drive.values[517] = 1500000;
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent drive" : "drive answers");
        clock.Advance(1000);
        link->ClearSent();
        drive.silent = silent;
        control->SetLeaving(true);
        const qint64 start = common::TickCount();
        const int rpm = control->ReadRPMNow();
        EXPECT_EQ(SentCount(), 1);
        EXPECT_LE(common::TickCount() - start, 100);
        if (!silent) EXPECT_EQ(rpm, 1500);
    }
}

TEST_F(StopWatch, RestForMoreThanTwoSecondsSetsStopped) {
    Script515({0});
    Script518({300, 100, 0});
    control->StopDrive(common::TestStopKey());
    int ticks = 0;
    while (control->StopWatchRunning() && ticks < 100) {
        Tick();
        ++ticks;
    }
    EXPECT_TRUE(control->Stopped());
    EXPECT_EQ(ticks, 2 + 21);  // the 21st tick below 2 sets Stopped
    EXPECT_FALSE(control->NotResponding());
}

TEST_F(StopWatch, HalvesRoundToEvenAgainstTheRestLimit) {
    const struct {
        int32_t raw518;  // tenths
        bool rests;
    } cases[] = {{14, true}, {15, false}, {25, false}, {0, true}, {19, false}};
    for (const auto& c : cases) {
        Script515({0});
        Script518({c.raw518});
        control->StopDrive(common::TestStopKey());
        for (int i = 0; i < 25 && control->StopWatchRunning(); ++i) Tick();
        EXPECT_EQ(control->Stopped(), c.rests) << c.raw518;
        control->tmrStopDrive().stop();
    }
}

TEST_F(StopWatch, EverySecondStopCountsItsRestTimeAfresh) {
    Script515({0});
    Script518({0});
    control->StopDrive(common::TestStopKey());
    int ticks = 0;
    while (control->StopWatchRunning()) {
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(control->Stopped());
    control->StopDrive(common::TestStopKey());
    EXPECT_FALSE(control->Stopped());
    Tick();
    EXPECT_FALSE(control->Stopped());  // not on the first tick: the count starts over
    int again = 1;
    while (control->StopWatchRunning()) {
        Tick();
        ++again;
    }
    EXPECT_TRUE(control->Stopped());
    EXPECT_EQ(again, ticks);
}

// The host shows the speed from the watch's last frequency: none before a stop's first reading, a
// silent read keeps the last, a stop re-sent while the watch runs keeps it, a new stop starts without.
TEST_F(StopWatch, TheLastFrequencyReadIsKeptUntilANewStopBegins) {
    EXPECT_LT(control->StopWatchFrequency(), 0);
    Script515({0});
    QList<std::optional<int32_t>> reads{300, 100};
    for (int i = 0; i < 11; ++i) reads << std::nullopt;  // every attempt of one read unanswered
    Script518(reads << 5 << 0);
    control->StopDrive(common::TestStopKey());
    EXPECT_LT(control->StopWatchFrequency(), 0);
    const float expected[] = {30.0f, 10.0f, 10.0f};
    for (float f : expected) {
        Tick();
        EXPECT_FLOAT_EQ(control->StopWatchFrequency(), f);
    }
    control->StopDrive(common::TestStopKey());
    EXPECT_FLOAT_EQ(control->StopWatchFrequency(), 10.0f);
    Tick();
    EXPECT_FLOAT_EQ(control->StopWatchFrequency(), 0.5f);
    while (control->StopWatchRunning()) Tick();
    ASSERT_TRUE(control->Stopped());
    EXPECT_FLOAT_EQ(control->StopWatchFrequency(), 0.0f);
    control->StopDrive(common::TestStopKey());
    EXPECT_LT(control->StopWatchFrequency(), 0);
}

TEST_F(StopWatch, DriveStillTurningOrSilentAfterFortySecondsIsNotResponding) {
    for (bool silentWatch : {false, true}) {
        Script515({0});
        Script518({50});
        control->setNotResponding(false);
        control->StopDrive(common::TestStopKey());
        drive.silent = silentWatch;
        const qint64 start = common::TickCount();
        while (control->StopWatchRunning()) control->tmrStopDrive_Timer(), clock.Advance(450);
        EXPECT_TRUE(control->NotResponding()) << silentWatch;
        EXPECT_FALSE(control->Stopped());
        EXPECT_GT(common::TickCount() - start, 40000);
        EXPECT_LT(common::TickCount() - start, 41100);
        drive.silent = false;
    }
}

// A stop asked while another exchange holds the line is never dropped: nothing interleaves with the
// exchange, and its stop command is the very next telegram once the exchange ends. A port close asked
// meanwhile waits for that stop.
TEST_F(StopWatch, StopAskedDuringAnExchangeIsTheNextTelegramAndAClosedPortWaitsForIt) {
    Script515({0});
    const QByteArray stop = BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
    for (bool closeToo : {false, true}) {
        SCOPED_TRACE(closeToo);
        if (!link->PortOpen()) {
            ASSERT_TRUE(control->OpenSerialPort());
        }
        link->ClearSent();
        QList<bool> openAtSend;  // the port's state at each telegram
        link->SetResponder([&](const QByteArray& t) {
            openAtSend << link->PortOpen();
            return drive.Answer(t);
        });
        bool asked = false;
        int sentByStop = -1;
        clock.onIdle = [&](qint64) {
            if (asked || !basMorvanelSerial::ExchangeInProgress()) return;
            asked = true;
            const int before = SentCount();
            LinkState().Stopped = true;
            control->StopDrive(common::TestStopKey());
            control->StopDrive(common::TestStopKey());  // asked twice: one stop
            if (closeToo) control->CloseSerialPort();
            sentByStop = SentCount() - before;
        };
        drive.values[517] = 1000000;
        control->ReadRPMNow();
        clock.onIdle = nullptr;
        ASSERT_TRUE(asked);
        EXPECT_EQ(sentByStop, 0);  // nothing inside the exchange
        EXPECT_FALSE(control->Stopped());  // an earlier stop's True never stands for this one
        EXPECT_FALSE(control->StopPending());
        ASSERT_GE(SentCount(), 3);
        EXPECT_EQ(link->Sent().at(1), stop);  // read of 517, then the stop, then its confirmation poll
        EXPECT_EQ(CountShort(basMorvanelSerial::kStopWord), 1);
        EXPECT_EQ(LinkState().MeasuredRPM, 1000);  // the interrupted read kept its reading
        EXPECT_TRUE(control->StopWatchRunning());
        EXPECT_EQ(link->PortOpen(), !closeToo);
        EXPECT_FALSE(openAtSend.contains(false));
        control->tmrStopDrive().stop();
    }
}

// Inside the stop pass's own exchanges a stop asked again is the one going out, and a port close
// waits until the pass has confirmed the stop.
TEST_F(StopWatch, CloseAndStopAskedInsideTheStopPassWaitForItsEnd) {
    Script515({123, 123, 0});  // confirmed at the third poll
    QList<bool> openAtSend;
    link->SetResponder([&](const QByteArray& t) {
        openAtSend << link->PortOpen();
        return drive.Answer(t);
    });
    bool asked = false;
    clock.onIdle = [&](qint64) {
        if (asked || drive.reads.isEmpty() || !basMorvanelSerial::ExchangeInProgress()) return;
        asked = true;  // inside the pass's first poll of 515
        control->StopDrive(common::TestStopKey());
        control->CloseSerialPort();
        EXPECT_TRUE(link->PortOpen());
    };
    control->StopDrive(common::TestStopKey());
    clock.onIdle = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_EQ(drive.reads, QList<int>({515, 515, 515}));
    EXPECT_EQ(CountShort(basMorvanelSerial::kStopWord), 1);
    EXPECT_FALSE(openAtSend.contains(false));
    EXPECT_FALSE(link->PortOpen());  // closed once the pass ended
    EXPECT_FALSE(control->StopPending());
    EXPECT_FALSE(control->NotResponding());
}

// A port opened again after a close that waits for the stop pass stays open when the pass ends.
TEST_F(StopWatch, AReopenInsideTheStopPassVoidsTheWaitingClose) {
    Script515({123, 0});
    bool asked = false;
    clock.onIdle = [&](qint64) {
        if (asked || drive.reads.isEmpty() || !basMorvanelSerial::ExchangeInProgress()) return;
        asked = true;
        control->CloseSerialPort();
        EXPECT_TRUE(control->OpenSerialPort());
        EXPECT_TRUE(link->PortOpen());
    };
    control->StopDrive(common::TestStopKey());
    clock.onIdle = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_TRUE(link->PortOpen());
    control->CloseSerialPort();  // a close after the pass closes at once
    EXPECT_FALSE(link->PortOpen());
}

// Closes and opens asked at random moments of the stop pass, in random order: the line stays open
// until the pass ends, and then is as the last request left it.
TEST_F(StopWatch, ClosesAndOpensAtRandomMomentsOfTheStopPassEndAsTheLastOneAsked) {
    std::mt19937 random(46);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        if (!link->PortOpen()) {
            ASSERT_TRUE(control->OpenSerialPort());
        }
        Script515({123, 123, 0});
        QList<bool> openAtSend;
        link->SetResponder([&](const QByteArray& t) {
            openAtSend << link->PortOpen();
            return drive.Answer(t);
        });
        const int at = std::uniform_int_distribution<int>(0, 8)(random);
        int idle = 0;
        std::optional<bool> last;  // true: an open was asked last
        clock.onIdle = [&](qint64) {
            if (!basMorvanelSerial::ExchangeInProgress() || idle++ != at) return;
            for (int n = std::uniform_int_distribution<int>(1, 4)(random); n > 0; --n) {
                last = std::uniform_int_distribution<int>(0, 1)(random) == 1;
                if (*last) control->OpenSerialPort();
                else control->CloseSerialPort();
            }
        };
        control->StopDrive(common::TestStopKey());
        clock.onIdle = nullptr;
        control->tmrStopDrive().stop();
        EXPECT_FALSE(openAtSend.contains(false));
        if (last) EXPECT_EQ(link->PortOpen(), *last);
        else EXPECT_TRUE(link->PortOpen());
        link->SetResponder(nullptr);
    }
}

TEST_F(StopWatch, StopReSentWhileTheWatchRunsIsOneExchangePairAndStillEndsInStopped) {
    Script515({0});
    Script518({0});
    control->StopDrive(common::TestStopKey());
    int plainTicks = 0;
    while (control->StopWatchRunning()) {
        Tick();
        ++plainTicks;
    }
    ASSERT_TRUE(control->Stopped());

    // A host that re-sends the stop on every poll while it waits for Stopped.
    for (int every : {1, 7}) {
        control->StopDrive(common::TestStopKey());
        const qint64 start = common::TickCount();
        int ticks = 0;
        while (!control->Stopped() && ticks < 100) {
            Tick();
            ++ticks;
            if (ticks % every || control->Stopped()) continue;
            const int stopsBefore = CountShort(0x063C);
            drive.reads.clear();
            control->StopDrive(common::TestStopKey());
            EXPECT_TRUE(control->StopWatchRunning());
            EXPECT_EQ(CountShort(0x063C) - stopsBefore, 1);
            EXPECT_EQ(drive.reads, QList<int>{515});
        }
        // The re-sends neither hold Stopped off nor bring it before two seconds of rest.
        EXPECT_TRUE(control->Stopped()) << every;
        EXPECT_LE(ticks, plainTicks) << every;
        EXPECT_GT(common::TickCount() - start, 2000) << every;
    }
}

TEST_F(StopWatch, StopReSentWhileTheWatchRunsThatTheDriveDoesNotConfirmEndsTheWatch) {
    Script515({0});
    Script518({0});
    control->StopDrive(common::TestStopKey());
    Tick();
    drive.silent = true;
    control->StopDrive(common::TestStopKey());
    EXPECT_TRUE(control->NotResponding());
    EXPECT_FALSE(control->Stopped());
    EXPECT_FALSE(control->StopWatchRunning());
}

// The stop's own reply tells when the drive took it: the drive on the line's control word (bit 9) and
// not running at a reference (bits 11 and 8 together: a ramp that ended at the reference it had). Any
// other reply, or none, leaves the time the drive last took a stop as it was.
TEST_F(StopWatch, TheStopsReplyTellsWhenTheDriveTookIt) {
    struct Case {
        const char* what;
        uint16_t status;
        bool silent;
        bool taken;
    };
    for (const Case& c : {Case{"coming down", 0x0A03, false, true}, Case{"at rest, at its reference of 0", 0x0303, false, true},
                          Case{"running at its reference", 0x0B03, false, false},
                          Case{"not on the line's control word", 0x0803, false, false},
                          Case{"no reply", 0x0A03, true, false}}) {
        SCOPED_TRACE(c.what);
        clock.Advance(100);
        const qint64 before = control->StopTakenTick();
        const qint64 sentAt = common::TickCount();
        drive.status = c.status;
        drive.silent = c.silent;
        Script515({0});
        control->StopDrive(common::TestStopKey());
        EXPECT_EQ(control->StopTakenTick() >= sentAt, c.taken);
        if (!c.taken) EXPECT_EQ(control->StopTakenTick(), before);
        drive.silent = false;
    }
}

TEST_F(StopWatch, StopWithThePortClosedIsNotRespondingWithoutRaising) {
    control->CloseSerialPort();
    EXPECT_NO_THROW(control->StopDrive(common::TestStopKey()));
    EXPECT_TRUE(control->NotResponding());
    EXPECT_FALSE(control->Stopped());
    EXPECT_EQ(SentCount(), 0);
}

TEST_F(StopWatch, AtReferenceAndRunningUnderFeedback) {
    LinkState().FeedbackOn = true;
    control->setRPM(QStringLiteral("3000"));
    const struct {
        int rpm;
        bool at;
    } cases[] = {{3005, true}, {2995, true}, {3006, false}, {0, false}, {2994, false}};
    for (const auto& c : cases) {
        drive.values[517] = c.rpm * 1000;
        EXPECT_EQ(control->AtReference(), c.at) << c.rpm;
    }
    drive.values[517] = 3001000;
    EXPECT_TRUE(control->AtReference());
    EXPECT_EQ(control->AtReferenceValue(), 3001);
    drive.values[517] = 0;
    EXPECT_TRUE(control->AtReference());  // 0 keeps the flag
    EXPECT_TRUE(control->Running());

    drive.values[517] = 50000;
    control->ReadRPMNow();
    EXPECT_FALSE(control->Running());
    drive.values[517] = 51000;
    control->ReadRPMNow();
    EXPECT_TRUE(control->Running());

    control->setRPM(QStringLiteral("fast"));
    EXPECT_THROW(control->AtReference(), common::VbError);
}

TEST_F(StopWatch, AtReferenceWithoutFeedbackReadsTheStatusWord) {
    drive.status = 0x0903;
    EXPECT_TRUE(control->AtReference());
    EXPECT_TRUE(control->Running());
    EXPECT_EQ(drive.reads, QList<int>{512});
    drive.status = 0x0003;
    EXPECT_FALSE(control->AtReference());
}

TEST_F(StopWatch, VerifiedRampWrites) {
    QSignalSpy spy(control.get(), &DriveControl::propertyChanged);
    control->setRampUpValue(5.5f);
    EXPECT_EQ(drive.writes, QList<int>{207});
    EXPECT_EQ(drive.reads, QList<int>{207});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("RampUpValue"));
    EXPECT_TRUE(control->WriteVerified());
    EXPECT_EQ(control->RampUpValue(), 0.0f);

    drive.writes.clear();
    drive.reads.clear();
    control->setRampDownValue(5.554f);  // finer than hundredths: never reads back equal
    EXPECT_EQ(drive.writes.size(), 12);
    EXPECT_EQ(drive.reads.size(), 11);
    EXPECT_EQ(drive.values[208], 555);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(control->WriteVerified());
}

TEST_F(StopWatch, ARampCountsAsVerifiedOnlyWithFewerThanTenMisses) {
    const struct {
        int matchingRead;  // the first read-back that returns the written value
        bool announced;
    } cases[] = {{1, true}, {10, true}, {11, false}};
    for (const auto& c : cases) {
        int reads = 0;
        drive.writes.clear();
        drive.onRead = [&](int pnu) -> std::optional<int32_t> {
            ++reads;
            return reads < c.matchingRead ? 100 : drive.values.value(pnu);
        };
        QSignalSpy spy(control.get(), &DriveControl::propertyChanged);
        control->setRampUpValue(2.0f);
        EXPECT_EQ(reads, c.matchingRead) << c.matchingRead;
        EXPECT_EQ(drive.writes.size(), c.matchingRead) << c.matchingRead;
        EXPECT_EQ(spy.count(), c.announced ? 1 : 0) << c.matchingRead;
        EXPECT_EQ(control->WriteVerified(), c.announced) << c.matchingRead;
    }
}

TEST_F(StopWatch, FeedbackSwitchEndsWhenParameter100MatchesOnlyAfterTenMisses) {
    int reads100 = 0;
    drive.onRead = [&](int pnu) -> std::optional<int32_t> {
        if (pnu == 100 && ++reads100 < 11) return 0;
        return drive.values.value(pnu);
    };
    QSignalSpy spy(control.get(), &DriveControl::propertyChanged);
    control->setFeedBackOn(true);
    EXPECT_EQ(reads100, 11);
    EXPECT_EQ(drive.writes, QList<int>(11, 100));  // nothing further is written
    EXPECT_FALSE(LinkState().FeedbackOn);
    EXPECT_FALSE(control->WriteVerified());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(StopWatch, FeedbackSwitchOnWritesItsCompanionsInOrder) {
    QSignalSpy spy(control.get(), &DriveControl::propertyChanged);
    control->setFeedBackOn(true);
    EXPECT_EQ(drive.writes, (QList<int>{100, 415, 327, 328, 205}));
    EXPECT_EQ(drive.values[100], 1);
    EXPECT_EQ(drive.values[415], 20000000);
    EXPECT_EQ(drive.values[327], 20000);
    EXPECT_EQ(drive.values[328], 20000);
    EXPECT_EQ(drive.values[205], 20000000);
    EXPECT_TRUE(LinkState().FeedbackOn);
    EXPECT_TRUE(control->WriteVerified());
    EXPECT_EQ(spy.count(), 1);

    drive.writes.clear();
    control->setFeedBackOn(false);
    EXPECT_EQ(drive.writes, QList<int>{100});
    EXPECT_FALSE(LinkState().FeedbackOn);
}

TEST_F(StopWatch, FeedbackSwitchStopsAtAReadBackThatDoesNotFit16Bits) {
    // 327 keeps 20000 + 65536: its whole number does not fit 16 bits, so it never matches.
    drive.onWrite = [](int pnu, int32_t v) { return pnu == 327 ? v + 65536 : v; };
    control->setFeedBackOn(true);
    EXPECT_FALSE(LinkState().FeedbackOn);
    EXPECT_FALSE(control->WriteVerified());
    EXPECT_FALSE(drive.writes.contains(328));
}

TEST_F(StopWatch, CheckFeedBackReadsParameter100) {
    drive.values[100] = 1;
    EXPECT_TRUE(control->FeedBackOn());
    drive.values[100] = 0;
    control->CheckFeedBack();
    EXPECT_FALSE(LinkState().FeedbackOn);
    drive.values[100] = 1;
    drive.silent = true;
    EXPECT_FALSE(control->FeedBackOn());  // unanswered: off
}

// A read of 100 that goes unanswered reads as off but leaves the state as the last reply set it, so
// that the link and the host's keeper, which heard nothing either, judge speeds alike.
TEST_F(StopWatch, AnUnansweredReadOf100LeavesTheFeedbackState) {
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        drive.silent = false;
        drive.values[100] = on;
        EXPECT_EQ(control->FeedBackOn(), on == 1);
        drive.values[100] = 1 - on;
        drive.silent = true;
        EXPECT_FALSE(control->FeedBackOn());
        control->CheckFeedBack();
        EXPECT_EQ(LinkState().FeedbackOn, on == 1);
    }
}

}  // namespace
