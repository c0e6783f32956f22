#include "common/testing.h"
#include "controls/velocor/testdrive.h"

#include "common/vberror.h"
#include "platform/serial/seriallink.h"

#include <QSet>
#include <random>

namespace {

using namespace basMorvanelSerial;
using testdrive::Hex;

class SerialLayer : public testdrive::DriveFixture {
protected:
    serial::SerialLink& port() { return control->SerialPort(); }
};

using testing_support::ErrorOf;

TEST_F(SerialLayer, TelegramsByteForByte) {
    drive.values[207] = 550;
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), QStringLiteral("0"));
    EXPECT_EQ(link->Sent().last(), Hex("02 0E 01 12 05 00 00 00 00 00 00 00 00 00 00 1A"));
    EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("5.5")), QStringLiteral("5.5"));
    EXPECT_EQ(link->Sent().last(), Hex("02 0E 01 E0 CF 00 00 00 00 02 26 00 00 00 00 06"));
    EXPECT_EQ(SendSpeedCommand(port(), QStringLiteral("10000")), QStringLiteral("0"));
    EXPECT_EQ(link->Sent().last(), Hex("02 06 01 04 7C 20 00 5D"));
    LinkState().RotateClockwise = false;
    SendSpeedCommand(port(), QStringLiteral("10000"));
    EXPECT_EQ(link->Sent().last(), Hex("02 06 01 84 7C 20 00 DD"));
    EXPECT_EQ(SendStopCommand(port(), common::TestStopKey()), QString());
    EXPECT_EQ(link->Sent().last(), Hex("02 06 01 06 3C 00 00 3F"));
    EXPECT_EQ(SentCount(), 5);  // every one answered at the first send
}

TEST_F(SerialLayer, SpeedReferenceIsCutToItsWholePart) {
    EXPECT_EQ(SpeedReference(1, 20000), 0);
    EXPECT_EQ(SpeedReference(10000, 20000), 8192);
    EXPECT_EQ(SpeedReference(39999, 20000), 32767);
    EXPECT_EQ(ErrorOf([] { SpeedReference(40000, 20000); }), common::VbError::Overflow);
}

TEST_F(SerialLayer, BadSpeedOrMaxRpmZeroRaisesAndSendsNothing) {
    LinkState().MaxRPM = 0;
    EXPECT_EQ(ErrorOf([&] { SendSpeedCommand(port(), QStringLiteral("1000")); }), common::VbError::DivisionByZero);
    LinkState().MaxRPM = 20000;
    EXPECT_EQ(ErrorOf([&] { SendSpeedCommand(port(), QStringLiteral("fast")); }), common::VbError::TypeMismatch);
    EXPECT_EQ(ErrorOf([&] { SendSpeedCommand(port(), QStringLiteral("40000")); }), common::VbError::Overflow);
    EXPECT_EQ(SentCount(), 0);
    EXPECT_FALSE(ExchangeInProgress());
}

TEST_F(SerialLayer, Parameter600UsesThreePointThreeBothWays) {
    EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("600"), QStringLiteral("10")), QStringLiteral("108.9"));
    EXPECT_EQ(DecodeValue(link->Sent().last()), 33);
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("600")), QStringLiteral("108.9"));
}

TEST_F(SerialLayer, ParameterWithoutARowUsesFactorOneNotALeftOver) {
    WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("5.5"));  // leaves 0.01 / 100 behind
    EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("18"), QStringLiteral("7")), QStringLiteral("7"));
    EXPECT_EQ(DecodeValue(link->Sent().last()), 7);
    drive.values[20] = 1234;
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("20")), QStringLiteral("1234"));
}

TEST_F(SerialLayer, ParameterNumberOutsidePkeRaisesAndSendsNothing) {
    EXPECT_EQ(ErrorOf([&] { ReadDriveParameter(port(), QStringLiteral("5000")); }),
              common::VbError::InvalidProcedureCall);
    EXPECT_EQ(ErrorOf([&] { WriteDriveParameter(port(), QStringLiteral("-1"), QStringLiteral("1")); }),
              common::VbError::InvalidProcedureCall);
    EXPECT_EQ(SentCount(), 0);
}

TEST_F(SerialLayer, SilentDriveIsGivenUpAfterElevenSendsInHalfASecond) {
    drive.silent = true;
    LinkState().NotResponding = false;
    const qint64 start = common::TickCount();
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), kNoResponse);
    EXPECT_EQ(SentCount(), 11);
    EXPECT_EQ(common::TickCount() - start, 500);
    EXPECT_FALSE(LinkState().NotResponding);
    link->ClearSent();
    EXPECT_EQ(SendSpeedCommand(port(), QStringLiteral("100")), kNoResponse);
    EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("1")), kNoResponse);
    EXPECT_EQ(SentCount(), 22);
}

TEST_F(SerialLayer, UnusableRepliesCountAsNoReplyAndAreNeverDecoded) {
    const QByteArray good = BuildLongTelegram(1, 0x2000 + 517, 0, 500, 0x0B07, 0);
    QByteArray wrongStart = good;
    wrongStart[0] = 0x05;
    QByteArray badBcc = good;
    badBcc[15] = static_cast<char>(badBcc[15] ^ 0x40);
    for (const QByteArray& bad : {wrongStart, badBcc, good.left(12)}) {
        link->ClearSent();
        LinkState().ControlReady = false;
        link->SetResponder([bad](const QByteArray&) { return serial::FakeSerialLink::Reply{bad, 0}; });
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), kNoResponse) << bad.toHex().constData();
        EXPECT_EQ(SentCount(), 11);
        EXPECT_FALSE(LinkState().ControlReady);  // status untouched
    }
    // One bad reply, then a good one: the re-send gets the value. (After the cut replies above, whose
    // telegrams may yet be answered for a while.)
    SerialDelay(1);
    link->ClearSent();
    link->SetResponder(nullptr);
    link->QueueReply(badBcc);
    link->QueueReply(good);
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), QStringLiteral("0.5"));
    EXPECT_EQ(SentCount(), 2);
}

TEST_F(SerialLayer, LateReplyIsTakenByTheNextAttempt) {
    link->SetResponder(nullptr);
    link->QueueReply(BuildLongTelegram(1, 0x2000 + 517, 0, 1500000, 0, 0), 70);
    link->QueueReply(QByteArray());
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), QStringLiteral("1500"));
    EXPECT_EQ(SentCount(), 2);
}

// A drive that answers 60 ms late: the reply to a re-sent telegram comes once its exchange has ended,
// while the next one waits. It names another parameter and is not taken for the next one's value.
TEST_F(SerialLayer, ALateReplyToAnEarlierTelegramIsNotTakenForTheNextOnes) {
    drive.values[100] = 1;
    drive.values[202] = 751;
    drive.values[205] = 10000000;
    drive.replyDelayMs = 60;
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "prompt replies" : "paced");
        SetPromptReplies(prompt);
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("100"), true), QStringLiteral("1"));
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("202"), true), QStringLiteral("75.1"));
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("205"), true), QStringLiteral("10000"));
        EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("5")), QStringLiteral("5"));
        SerialDelay(1);  // the last late replies come and go
    }
    SetPromptReplies(false);
}

// Replies scripted for the first sends; the table says what the exchange takes, after how many sends,
// and the error number of a refusal.
TEST_F(SerialLayer, AReplyIsTakenOnlyForTheTelegramItAnswers) {
    const QByteArray good517 = BuildLongTelegram(1, 0x2000 + 517, 0, 1500000, 0x0B07, 0);
    QByteArray wrongLength = good517;
    wrongLength[1] = 0x0D;
    wrongLength[15] = static_cast<char>(CalculateBCC(wrongLength, 15));
    QByteArray wrongStart = good517;
    wrongStart[0] = 0x03;
    wrongStart[15] = static_cast<char>(CalculateBCC(wrongStart, 15));
    const QByteArray otherAddress = BuildLongTelegram(2, 0x2000 + 517, 0, 1500000, 0x0B07, 0);
    const QByteArray other518 = BuildLongTelegram(1, 0x2000 + 518, 0, 1500000, 0x0B07, 0);
    const QByteArray error517 = BuildLongTelegram(1, 0x7000 + 517, 0, 3, 0x0B07, 0);
    const QByteArray error205 = BuildLongTelegram(1, 0x7000 + 205, 0, 3, 0x0B07, 0);
    const QByteArray goodShort = BuildShortTelegram(1, 0x0B07, 4096);
    const QByteArray shortOtherAddress = BuildShortTelegram(7, 0x0B07, 4096);
    const struct Case {
        const char* what;
        bool read;  // of 517; else a speed command
        QList<QByteArray> replies;  // to the first sends
        QString result;
        int sends;
        int refusal;
    } cases[] = {
        {"right reply", true, {good517}, "1500", 1, -1},
        {"wrong length byte", true, {wrongLength}, kNoResponse, 11, -1},
        {"wrong start byte", true, {wrongStart}, kNoResponse, 11, -1},
        {"wrong address", true, {otherAddress}, kNoResponse, 11, -1},
        {"other parameter", true, {other518}, kNoResponse, 11, -1},
        {"wrong address, then right at the second send", true, {otherAddress, good517}, "1500", 2, -1},
        {"another reply then the right one in one read", true, {other518 + good517}, "1500", 1, -1},
        {"noise then right in one read", true, {QByteArray::fromHex("0002FF") + good517}, "1500", 1, -1},
        {"error reply: refused at once", true, {error517}, kNoResponse, 1, 3},
        {"error reply for another parameter", true, {error205}, kNoResponse, 11, -1},
        {"short reply", false, {goodShort}, "0", 1, -1},
        {"short reply from another address", false, {shortOtherAddress}, kNoResponse, 11, -1},
        {"long reply to a speed command", false, {good517}, kNoResponse, 11, -1},
    };
    LinkState().MaxRPM = 10000;
    for (const bool prompt : {false, true}) {
        SetPromptReplies(prompt);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (prompt ? ", prompt" : ", paced"));
            SerialDelay(1);  // nothing of the case before is still on its way
            link->ClearSent();
            link->SetResponder([&](const QByteArray&) -> std::optional<serial::FakeSerialLink::Reply> {
                const int n = SentCount();
                if (n > c.replies.size()) return std::nullopt;
                return serial::FakeSerialLink::Reply{c.replies[n - 1], 0};
            });
            const QString result = c.read ? ReadDriveParameter(port(), QStringLiteral("517"), true)
                                          : SendSpeedCommand(port(), QStringLiteral("1000"));
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(SentCount(), c.sends);
            EXPECT_EQ(LastRefusal(), c.refusal);
        }
    }
    SetPromptReplies(false);
}

// A reply that comes for a telegram of an earlier exchange is that telegram's: a late reply to a speed
// command the drive did not answer in time is no answer to the next one, nor to the stop; and a late
// reply to an earlier read, followed in the same read by the right one, gives way to the right one.
TEST_F(SerialLayer, ALateReplyToAnEarlierExchangeIsNotTakenForTheOneWaiting) {
    LinkState().MaxRPM = 10000;
    // The drive answers the 11th send (the last of the first exchange) late, and the sends after it
    // when `after` is set. Every reply tells the send it answers (1-based) by its main actual value.
    bool after = false;
    qint64 delay = 60;
    link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
        const int n = SentCount();
        if (n < 11 || (n > 11 && !after)) return std::nullopt;
        if (t.size() == kShortLength) return serial::FakeSerialLink::Reply{BuildShortTelegram(1, 0x0303, n), delay};
        return serial::FakeSerialLink::Reply{BuildLongTelegram(1, 0x2000 + ParameterOf(t), 0, 1000 * n, 0x0303, n), delay};
    });
    const auto start = [&](bool answersAfter) {
        SerialDelay(1);  // nothing of before is still on its way
        link->ClearSent();
        after = answersAfter;
    };

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "then the stop" : "then a speed command");
        const auto second = [&] {
            bool answered = false;
            if (stop) SendStopCommand(port(), common::TestStopKey(), &answered);
            else answered = SendSpeedCommand(port(), QStringLiteral("1000")) != kNoResponse;
            return answered;
        };
        // The late reply to the first exchange's last send comes while the second one waits.
        start(false);
        EXPECT_EQ(SendSpeedCommand(port(), QStringLiteral("1000")), kNoResponse);
        EXPECT_FALSE(second());
        EXPECT_EQ(SentCount(), 22);
        EXPECT_EQ(LastReply(), QByteArray());
        // The drive answers the second exchange too: it takes a reply to its own telegram.
        start(true);
        SendSpeedCommand(port(), QStringLiteral("1000"));
        ASSERT_TRUE(second());
        EXPECT_GT(ShortMainActual(LastReply()), 11);
    }
    // Through the control: a speed the drive did not answer is not told as answered.
    start(false);
    control->setRPM(QStringLiteral("1000"));
    control->ChangeRPM();
    control->ChangeRPM();
    EXPECT_FALSE(control->SpeedAnswered());

    // A read of 205 answered only at its last send, late; the read of 517 that follows gets that reply
    // and its own in one read, and takes its own at its first send.
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "prompt" : "paced");
        SetPromptReplies(prompt);
        delay = 30;
        start(true);
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("205"), true), kNoResponse);
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517"), true), QStringLiteral("12"));
        EXPECT_EQ(SentCount(), 12);
    }
    SetPromptReplies(false);
}

// Noise with the form of a reply from the drive's address, its check byte wrong, comes before the late
// reply to a speed command that gave way to a stop: the late reply is the speed command's, never the
// stop's answer (the drive does not answer the stop).
TEST_F(SerialLayer, ADamagedFrameNeverLetsAnotherTelegramsReplyBeTaken) {
    LinkState().MaxRPM = 10000;
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "prompt" : "paced");
        SetPromptReplies(prompt);
        SerialDelay(1);
        link->ClearSent();
        link->SetResponder([&](const QByteArray&) -> std::optional<serial::FakeSerialLink::Reply> {
            if (SentCount() != 1) return std::nullopt;
            return serial::FakeSerialLink::Reply{BuildShortTelegram(1, 0x0303, 1), 70};
        });
        clock.onIdle = [&](qint64) { LinkState().StopDriveRequest = true; };
        EXPECT_EQ(SendSpeedCommand(port(), QStringLiteral("1000")), kNoResponse);
        EXPECT_EQ(SentCount(), 1);
        clock.onIdle = [&](qint64) {
            if (SentCount() == 2 && link->InBufferCount() == 0) link->Inject(Hex("02 06 01 00 00 00 00 00"));
        };
        bool answered = true;
        SendStopCommand(port(), common::TestStopKey(), &answered);
        clock.onIdle = nullptr;
        EXPECT_FALSE(answered);
        EXPECT_EQ(LastReply(), QByteArray());
        LinkState().StopDriveRequest = false;
    }
    SetPromptReplies(false);
}

// A reply that comes a byte at a time, after noise that looks like the start of a frame, is taken at
// its first send, paced or prompt.
TEST_F(SerialLayer, AReplyComingByteByByteAfterNoiseLikeAStartIsTaken) {
    const QByteArray reply = BuildLongTelegram(1, 0x2000 + 517, 0, 1500000, 0x0B07, 0);
    link->SetResponder([](const QByteArray&) { return std::optional<serial::FakeSerialLink::Reply>(); });
    for (const char* noise : {"", "02", "02 06", "02 0E", "02 0E 55 02 06", "02 06 01", "02 0E 01 12"}) {
        for (const qint64 gapMs : {0, 1, 2}) {
            for (const bool prompt : {false, true}) {
                SCOPED_TRACE(testing::Message() << "noise " << noise << ", " << gapMs << " ms a byte" << (prompt ? ", prompt" : ""));
                SetPromptReplies(prompt);
                SerialDelay(1);
                link->ClearSent();
                const QByteArray bytes = Hex(noise) + reply;
                qint64 start = -1;
                int fed = 0;
                clock.onIdle = [&](qint64 now) {
                    if (SentCount() == 0) return;
                    if (start < 0) start = now;
                    while (fed < bytes.size() && now - start >= 5 + gapMs * fed) link->Inject(bytes.mid(fed++, 1));
                };
                EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517"), true), QStringLiteral("1500"));
                EXPECT_EQ(SentCount(), 1);
                clock.onIdle = nullptr;
            }
        }
    }
    SetPromptReplies(false);
}

// A stop asked while a write waits runs right after it; the drive's refusal of the write is still
// told to the write's caller, and a write that was not sent tells none.
TEST_F(SerialLayer, ARefusalIsToldThroughTheStopThatRunsAfterTheWrite) {
    link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
        if (t.size() == kLongLength && (static_cast<uint8_t>(t.at(3)) >> 4) == 14)
            return serial::FakeSerialLink::Reply{BuildLongTelegram(1, 0x7000 + ParameterOf(t), 0, 5, 0, 0), 10};
        return drive.Answer(t);
    });
    bool asked = false;
    clock.onIdle = [&](qint64) {
        if (!asked && ExchangeInProgress()) {
            asked = true;
            control->StopDrive(common::TestStopKey());
        }
    };
    QString p = QStringLiteral("207"), v = QStringLiteral("3");
    EXPECT_EQ(control->WriteDrive(p, v).toString(), QString());
    clock.onIdle = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_GE(CountShort(kStopWord), 1);  // the stop went out after the write
    EXPECT_EQ(control->Refusal(), 5);
    EXPECT_EQ(LastRefusal(), 5);
    // Held off while the line is busy: nothing sent, nothing refused.
    bool tried = false;
    clock.onIdle = [&](qint64) {
        if (!tried && ExchangeInProgress()) {
            tried = true;
            EXPECT_EQ(WriteDriveParameter(port(), p, v), kNoResponse);
            EXPECT_EQ(LastRefusal(), -1);
        }
    };
    ReadDriveParameter(port(), QStringLiteral("517"));
    clock.onIdle = nullptr;
    EXPECT_TRUE(tried);
}

// With prompt replies a whole reply ends the exchange as it comes, for the exchanges that give way to a
// stop; the stop command and the stop's polls, and every exchange without prompt replies, wait out the
// 50 ms attempt. An unusable reply that came early is sent again at the attempt's pace.
TEST_F(SerialLayer, PromptRepliesEndOnlyTheExchangesThatGiveWay) {
    drive.replyDelayMs = 37;
    drive.values[517] = 1000;
    const struct {
        const char* exchange;
        std::function<QString()> run;
        bool prompt;
        qint64 ms;
    } cases[] = {
        {"read giving way", [&] { return ReadDriveParameter(port(), QStringLiteral("517"), true); }, true, 37},
        {"read giving way", [&] { return ReadDriveParameter(port(), QStringLiteral("517"), true); }, false, 50},
        {"write", [&] { return WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("1")); }, true, 37},
        {"speed", [&] { return SendSpeedCommand(port(), QStringLiteral("100")); }, true, 37},
        {"stop's poll", [&] { return ReadDriveParameter(port(), QStringLiteral("515")); }, true, 50},
        {"stop command", [&] { return SendStopCommand(port(), common::TestStopKey()); }, true, 50},
    };
    LinkState().MaxRPM = 10000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exchange << (c.prompt ? " prompt" : " paced"));
        SetPromptReplies(c.prompt);
        link->ClearSent();
        const qint64 start = common::TickCount();
        EXPECT_NE(c.run(), kNoResponse);
        const qint64 took = common::TickCount() - start;
        EXPECT_GE(took, c.ms);
        EXPECT_LE(took, c.ms + 2);
        EXPECT_EQ(SentCount(), 1);
    }

    // A damaged reply at 10 ms, then a good one: the second send goes at 50 ms, as without prompt replies.
    SetPromptReplies(true);
    QByteArray bad = BuildLongTelegram(1, 0x2000 + 517, 0, 1000, 0, 0);
    bad[15] = static_cast<char>(bad[15] ^ 0x40);
    QList<qint64> sentAt;
    const qint64 start = common::TickCount();
    link->SetResponder([&](const QByteArray& t) {
        sentAt << common::TickCount() - start;
        auto reply = drive.Answer(t);
        if (sentAt.size() == 1) reply->bytes = bad;
        reply->delayMs = 10;
        return reply;
    });
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517"), true), QStringLiteral("1"));
    ASSERT_EQ(sentAt.size(), 2);
    EXPECT_EQ(sentAt[0], 0);
    EXPECT_EQ(sentAt[1], 50);
    EXPECT_LE(common::TickCount() - start, 62);
    SetPromptReplies(false);
}

TEST_F(SerialLayer, StatusWordFlagsWithFeedbackOffAndOn) {
    drive.status = 0x0B07;
    drive.mainActual = 8192;
    auto& s = LinkState();
    s.TemperatureOk = false;
    ReadDriveParameter(port(), QStringLiteral("512"));
    EXPECT_TRUE(s.ControlReady);
    EXPECT_TRUE(s.VLTReady);
    EXPECT_TRUE(s.BusControl);
    EXPECT_TRUE(s.AtReference);
    EXPECT_TRUE(s.Running);
    EXPECT_FALSE(s.Fault);
    EXPECT_FALSE(s.Warning);
    EXPECT_FALSE(s.FrequencyOk);
    EXPECT_TRUE(s.TemperatureOk && s.VoltageOk && s.TorqueOk && s.TimerOk);
    EXPECT_FLOAT_EQ(s.Frequency, 50.0f);

    s.FeedbackOn = true;
    s.AtReference = false;
    s.Running = false;
    drive.status = 0xF988;  // fault, warning, at reference, running, every OK bit off
    SendStopCommand(port(), common::TestStopKey());
    EXPECT_FALSE(s.AtReference);  // kept while feedback is on
    EXPECT_FALSE(s.Running);
    EXPECT_TRUE(s.Fault);
    EXPECT_TRUE(s.Warning);
    EXPECT_FALSE(s.TemperatureOk || s.VoltageOk || s.TorqueOk || s.TimerOk);
}

TEST_F(SerialLayer, ExchangesNeverInterleave) {
    int nestedSent = -1;
    QString nested;
    clock.onIdle = [&](qint64) {
        if (nestedSent >= 0 || !ExchangeInProgress()) return;
        const int before = SentCount();
        nested = ReadDriveParameter(port(), QStringLiteral("520"));
        bool answered = true;
        SendStopCommand(port(), common::TestStopKey(), &answered);
        EXPECT_FALSE(answered);
        EXPECT_EQ(SendSpeedCommand(port(), QStringLiteral("100")), kNoResponse);
        EXPECT_EQ(WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("1")), kNoResponse);
        nestedSent = SentCount() - before;
    };
    drive.values[517] = 1000;
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), QStringLiteral("1"));
    clock.onIdle = nullptr;
    EXPECT_EQ(nested, kNoResponse);
    EXPECT_EQ(nestedSent, 0);

    // A read while a gated write is busy leaves the line alone.
    LinkState().WriteBusy = true;
    link->ClearSent();
    const int discards = link->Discards();
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), kNoResponse);
    EXPECT_EQ(SentCount(), 0);
    EXPECT_EQ(link->Discards(), discards);
}

TEST_F(SerialLayer, SerialDelayWaitsOnTheClockAndANestedOneReturnsAtOnce) {
    qint64 nestedTook = -1;
    clock.onIdle = [&](qint64) {
        if (nestedTook >= 0) return;
        const qint64 t = common::TickCount();
        SerialDelay(1.0f);
        nestedTook = common::TickCount() - t;
    };
    const qint64 start = common::TickCount();
    SerialDelay(0.25f);
    clock.onIdle = nullptr;
    EXPECT_EQ(common::TickCount() - start, 250);
    EXPECT_EQ(nestedTook, 0);
}

TEST_F(SerialLayer, ADelayInsideAnExchangeWaitReturnsAtOnce) {
    qint64 nestedTook = -1;
    clock.onIdle = [&](qint64) {
        if (nestedTook >= 0 || !ExchangeInProgress()) return;
        const qint64 t = common::TickCount();
        SerialDelay(1.0f);
        nestedTook = common::TickCount() - t;
    };
    const qint64 start = common::TickCount();
    drive.values[517] = 1500000;
    EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), QStringLiteral("1500"));
    clock.onIdle = nullptr;
    EXPECT_EQ(nestedTook, 0);
    EXPECT_EQ(common::TickCount() - start, 50);  // one attempt, not stretched by the nested delay
}

TEST_F(SerialLayer, AnExchangeInsideADelayStillWaitsItsAttempts) {
    drive.silent = true;
    qint64 took = -1;
    clock.onIdle = [&](qint64) {
        if (took >= 0) return;
        took = 0;
        const qint64 t = common::TickCount();
        EXPECT_EQ(ReadDriveParameter(port(), QStringLiteral("517")), kNoResponse);
        took = common::TickCount() - t;
    };
    SerialDelay(0.1f);
    clock.onIdle = nullptr;
    EXPECT_EQ(took, 500);
    EXPECT_EQ(SentCount(), 11);
}

// A stop asked at a random moment of an exchange with a silent drive or cut replies: speed commands,
// parameter writes and gated reads send nothing more (a queued stop is the very next telegram); the
// stop command and the stop's own polls go on with their re-sends.
TEST_F(SerialLayer, OnceAStopIsAskedNoSpeedOrParameterTelegramGoesOutAgain) {
    struct Kind {
        const char* name;
        std::function<void()> exchange;
        bool givesWay;
    };
    const Kind kinds[] = {
        {"speed", [&] { SendSpeedCommand(port(), QStringLiteral("1000")); }, true},
        {"write", [&] { WriteDriveParameter(port(), QStringLiteral("207"), QStringLiteral("1")); }, true},
        {"gated read", [&] { ReadDriveParameter(port(), QStringLiteral("517"), true); }, true},
        {"stop's poll", [&] { ReadDriveParameter(port(), QStringLiteral("515")); }, false},
        {"stop", [&] { SendStopCommand(port(), common::TestStopKey()); }, false},
    };
    const QByteArray stop = BuildShortTelegram(1, kStopWord, 0);
    std::mt19937 random(45);
    for (int trial = 0; trial < 60; ++trial) {
        const Kind& kind = kinds[trial % 5];
        const bool queued = random() % 2 == 0;        // asked through the control, or by the flag alone
        const bool cut = random() % 3 == 0;           // replies cut short instead of none
        const qint64 askAt = 1 + random() % 520;      // ms into the exchange
        SCOPED_TRACE(testing::Message() << kind.name << " queued " << queued << " cut " << cut << " at " << askAt);
        LinkState().StopDriveRequest = false;
        link->ClearSent();
        link->SetResponder([cut](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            if (!cut) return std::nullopt;
            return serial::FakeSerialLink::Reply{BuildShortTelegram(1, 0x0303, 0).left(t.size() == 8 ? 5 : 8), 0};
        });
        const qint64 start = common::TickCount();
        int sentAtAsk = -1;
        clock.onIdle = [&](qint64 now) {
            if (sentAtAsk >= 0 || now - start < askAt || !ExchangeInProgress()) return;
            sentAtAsk = SentCount();
            if (queued) control->StopDrive(common::TestStopKey());
            else LinkState().StopDriveRequest = true;
        };
        kind.exchange();
        clock.onIdle = nullptr;
        const QList<QByteArray> sent = link->Sent();
        if (sentAtAsk < 0) continue;  // the exchange had ended before the moment came
        const QByteArray first = sent.first();
        const QList<QByteArray> after = sent.mid(sentAtAsk);
        if (kind.givesWay) {
            EXPECT_FALSE(after.contains(first)) << "re-sent after the stop was asked";
            if (queued) {
                ASSERT_FALSE(after.isEmpty());
                EXPECT_EQ(after.first(), stop);
            }
        } else {
            EXPECT_EQ(sent.mid(0, 11).count(first), 11);  // all its re-sends
        }
        control->tmrStopDrive().stop();
        control->SetManualStopWatch(true);
    }
}

TEST_F(SerialLayer, OpenPortStopsAtTheFirstFailingStepAndLeavesThePortClosed) {
    ClosePort(port());
    link->calls.clear();
    EXPECT_EQ(OpenPort(port(), QStringLiteral("0")), serial::InvalidPortNumber);
    EXPECT_EQ(link->calls, QList<QString>{QStringLiteral("CommPort")});
    EXPECT_FALSE(port().PortOpen());

    link->calls.clear();
    link->openError = serial::PortAlreadyOpen;
    EXPECT_EQ(OpenPort(port(), QStringLiteral("2")), serial::PortAlreadyOpen);
    EXPECT_FALSE(port().PortOpen());

    link->openError = 0;
    link->calls.clear();
    EXPECT_EQ(OpenPort(port(), QStringLiteral("3")), 0);
    EXPECT_EQ(link->calls, (QList<QString>{QStringLiteral("CommPort"), QStringLiteral("Settings"),
                                           QStringLiteral("InputLen"), QStringLiteral("Open")}));
    EXPECT_EQ(port().CommPort(), 3);
    EXPECT_EQ(port().Settings(), QStringLiteral("9600,E,8,1"));
    EXPECT_EQ(port().InputLen(), 50);
    ClosePort(port());
    EXPECT_EQ(ErrorOf([&] { ClosePort(port()); }), serial::DeviceNotOpen);
}

}  // namespace
