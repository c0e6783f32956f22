/*
 * Checks the drive's telegram format and its scaling table against bytes and numbers worked out by
 * hand, with no serial link in play. Frames come from the code's own builders and are then cut,
 * patched or joined to stand for what a line can deliver. Three stages are tested apart:
 * TakeFrames cuts frames out of a run of bytes, CheckReply judges one frame, and CouldAnswer
 * decides whether that frame belongs to the telegram sent. The helpers that patch a byte also
 * recalculate the check byte, so a case shows the one fault it names. No test depends on another.
 */
#include "controls/velocor/drivescaling.h"
#include "controls/velocor/telegram.h"

#include <gtest/gtest.h>
#include <climits>

namespace {

using namespace basMorvanelSerial;

// Puts raw value bytes into an otherwise valid reply, so decoding is tested without relying on how
// the builder encodes a number. The hex must give exactly four bytes: they replace bytes 7 to 10,
// and any other length would shift the check byte away from index 15.
QByteArray LongReplyWithValue(const char* valueHex) {
    QByteArray r = BuildLongTelegram(1, 0x2000 + 517, 0, 0, 0, 0);
    r.replace(7, 4, QByteArray::fromHex(valueHex));
    // The check byte covers the 15 bytes before it, so it has to be worked out after the value is
    // in place.
    r[15] = static_cast<char>(CalculateBCC(r, 15));
    return r;
}

TEST(Telegram, ValueDecodesAsTwosComplement) {
    const struct {
        const char* bytes;
        int32_t value;
    } cases[] = {
        {"000001F4", 500},      {"FFFFFF9C", -100},       {"07000000", 117440512},
        {"7FFFFFFF", INT_MAX},  {"80000000", INT_MIN},    {"FFFFFFFF", -1},
        {"00000000", 0},        {"FF000000", -16777216},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeValue(LongReplyWithValue(c.bytes)), c.value) << c.bytes;
}

TEST(Telegram, WriteValueGoesOutAsTwosComplementAndWordsAsMagnitude) {
    // 0xE000 puts 14 in the top four bits, the task that writes a parameter, and 207 below it is
    // the parameter number. -100 is 0xFFFFFF9C in 32 bits, high byte first.
    EXPECT_EQ(BuildLongTelegram(1, 0xE000 + 207, 0, -100, 0, 0).mid(7, 4), QByteArray::fromHex("FFFFFF9C"));
    // A 16-bit field carries the magnitude; the direction travels in the control word.
    EXPECT_EQ(BuildShortTelegram(1, 0x047C, -8192).mid(5, 2), QByteArray::fromHex("2000"));
}

TEST(Telegram, ReplyCheckRefusesWhatCannotBeTrusted) {
    const QByteArray good = BuildLongTelegram(1, 0x2000 + 517, 0, 500, 0x0B07, 0);
    EXPECT_EQ(CheckReply(good, kLongLength), ReplyCheck::Ok);
    // One byte short of the 16 that a long reply has.
    EXPECT_EQ(CheckReply(good.left(15), kLongLength), ReplyCheck::TooShort);
    QByteArray wrongStart = good;
    // The check byte is left as it was and no longer fits either, so the expected result also
    // fixes the order: the start byte is judged before the check byte.
    wrongStart[0] = 0x03;
    EXPECT_EQ(CheckReply(wrongStart, kLongLength), ReplyCheck::WrongStart);
    QByteArray badBcc = good;
    badBcc[15] = static_cast<char>(badBcc[15] ^ 0x01);
    EXPECT_EQ(CheckReply(badBcc, kLongLength), ReplyCheck::WrongCheckByte);
    // A 7 in the top four bits marks a refusal. The frame itself is well formed, so the result
    // differs from that of a damaged one.
    EXPECT_EQ(CheckReply(BuildLongTelegram(1, 0x7000 + 517, 0, 0, 0, 0), kLongLength), ReplyCheck::ErrorResponse);
    // Extra bytes after a full reply do not matter.
    EXPECT_EQ(CheckReply(good + "xx", kLongLength), ReplyCheck::Ok);
    EXPECT_EQ(CheckReply(BuildShortTelegram(1, 0x0B07, 100), kShortLength), ReplyCheck::Ok);
}

// A reply answers a telegram only when it has the telegram's form, comes from the address it went to
// and, long, names its parameter; an error reply answers it too (the drive refused it).
TEST(Telegram, AReplyAnswersOnlyATelegramOfItsFormAddressAndParameter) {
    const QByteArray read517 = BuildLongTelegram(1, kTaskRead + 517, 0, 0, 0, 0);
    const QByteArray speed = BuildShortTelegram(1, kRunClockwise, 8192);
    const QByteArray good = BuildLongTelegram(1, 0x2000 + 517, 0, 500, 0x0B07, 0);
    // The same bytes with another length byte, its check byte made right again.
    const auto withLength = [](QByteArray r, int lge) {
        // The reply is taken by value, so the shared good frame stays unchanged for the other
        // cases. Taking the last index from the size lets this serve both the 8-byte and the
        // 16-byte form.
        r[1] = static_cast<char>(lge);
        r[r.size() - 1] = static_cast<char>(CalculateBCC(r, static_cast<int>(r.size()) - 1));
        return r;
    };
    // The telegram is held by reference, so read517 and speed must outlive the table. The columns
    // check and answers are separate because they can differ: a sound reply for parameter 518
    // checks Ok yet does not answer a read of 517, while an error reply for 517 does answer it.
    const struct {
        const char* what;
        QByteArray reply;
        const QByteArray& telegram;
        ReplyCheck check;
        bool answers;
    } cases[] = {
        {"long reply", good, read517, ReplyCheck::Ok, true},
        {"wrong length byte", withLength(good, 13), read517, ReplyCheck::WrongLength, false},
        {"short length byte on a long reply", withLength(good, kShortLGE), read517, ReplyCheck::WrongLength, false},
        {"wrong address", BuildLongTelegram(2, 0x2000 + 517, 0, 500, 0x0B07, 0), read517, ReplyCheck::WrongAddress, false},
        {"other parameter", BuildLongTelegram(1, 0x2000 + 518, 0, 500, 0x0B07, 0), read517, ReplyCheck::Ok, false},
        {"error reply", BuildLongTelegram(1, 0x7000 + 517, 0, 2, 0, 0), read517, ReplyCheck::ErrorResponse, true},
        {"error reply for another parameter", BuildLongTelegram(1, 0x7000 + 205, 0, 2, 0, 0), read517,
         ReplyCheck::ErrorResponse, false},
        {"short reply to a long telegram", BuildShortTelegram(1, 0x0B07, 0), read517, ReplyCheck::TooShort, false},
        {"short reply", BuildShortTelegram(1, 0x0B07, 100), speed, ReplyCheck::Ok, true},
        // Its status word's top nibble 7 (too hot, at the voltage and torque limits) is no error code.
        {"short reply, status bits 12 to 14 set", BuildShortTelegram(1, 0x7B07, 100), speed, ReplyCheck::Ok, true},
        {"short reply, long length byte", withLength(BuildShortTelegram(1, 0x0B07, 100), kLongLGE), speed,
         ReplyCheck::WrongLength, false},
        {"short reply, wrong address", BuildShortTelegram(3, 0x0B07, 100), speed, ReplyCheck::WrongAddress, false},
        {"long reply to a short telegram", good, speed, ReplyCheck::WrongLength, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckReply(c.reply, c.telegram), c.check) << c.what;
        EXPECT_EQ(CouldAnswer(c.reply, c.telegram), c.answers) << c.what;
    }
    // The task in the top four bits must not leak into the number.
    EXPECT_EQ(ParameterOf(read517), 517);
}

// Frames are taken off the bytes received in order, whatever lies between them, a damaged one as it
// came; one not yet whole waits for the rest unless a whole frame follows it.
TEST(Telegram, FramesAreTakenFromAllThatCame) {
    const QByteArray a = BuildLongTelegram(1, 0x2000 + 205, 0, 10000000, 0x0B07, 0);
    const QByteArray b = BuildLongTelegram(1, 0x2000 + 517, 0, 500, 0x0B07, 0);
    const QByteArray s = BuildShortTelegram(1, 0x0B07, 100);
    QByteArray badBcc = b;
    badBcc[15] = static_cast<char>(badBcc[15] ^ 0x40);
    // The column left is what must stay in the buffer for the next bytes to complete. In the case
    // with a frame inside, 3 + 8 + 5 bytes make 16, as many as a long frame, yet the sound short
    // frame within is the one to be taken.
    const struct {
        const char* what;
        QByteArray bytes;
        QList<QByteArray> frames;
        QByteArray left;
    } cases[] = {
        {"two replies", a + b, {a, b}, {}},
        {"noise, a short and a long reply", QByteArray::fromHex("FF0002") + s + b, {s, b}, {}},
        {"damaged, then whole", badBcc + b, {badBcc, b}, {}},
        {"a damaged start with a whole frame inside", b.left(3) + s + b.mid(11), {s}, {}},
        {"whole, then the start of the next", a + b.left(9), {a}, b.left(9)},
        {"a start byte alone", a + QByteArray(1, STX), {a}, QByteArray(1, STX)},
        {"a start that a whole frame follows", b.left(5) + s, {s}, {}},
        {"a cut reply", b.left(12), {}, b.left(12)},
        {"noise like a start before a reply still coming", QByteArray::fromHex("0206") + b.left(10), {}, QByteArray::fromHex("0206") + b.left(10)},
        {"nothing that starts a frame", QByteArray::fromHex("0102FF0207"), {}, {}},
    };
    for (const auto& c : cases) {
        // TakeFrames removes what it has dealt with from its argument, so each case works on a
        // copy and both the frames and the remainder are compared.
        QByteArray bytes = c.bytes;
        EXPECT_EQ(TakeFrames(bytes), c.frames) << c.what;
        EXPECT_EQ(bytes, c.left) << c.what;
    }
    // The rest of a frame that came in two pieces.
    QByteArray bytes = b.left(7);
    // Seven of 16 bytes give no frame, and they must remain in the buffer: the nine added next
    // complete the frame only if these are still there.
    EXPECT_TRUE(TakeFrames(bytes).isEmpty());
    bytes += b.mid(7);
    EXPECT_EQ(TakeFrames(bytes), QList<QByteArray>{b});
}

// 0x0B07 is 0000 1011 0000 0111 in binary, so bits 0, 1, 2, 8, 9 and 11 are set.
TEST(Telegram, StatusBitsSplitLowBitFirst) {
    const StatusBits b = SplitStatusBits(0x0B07);
    const bool expected[16] = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(b.bit[k], expected[k]) << "bit " << k;
}

// The row column is needed because the factors alone cannot tell parameter 1, whose row holds 1,
// from 18, which has no row. Read and write factors are reciprocal in these cases except for 600,
// which has 3.3 both ways.
TEST(DriveScaling, RowsAndTheFactorOfOneForNumbersWithoutARow) {
    const struct {
        int parameter;
        double read;
        double write;
        bool row;
    } cases[] = {
        {1, 1, 1, true},         {100, 1, 1, true},        {512, 1, 1, true},       {631, 1, 1, true},
        {111, 0.1, 10, true},    {515, 0.1, 10, true},     {518, 0.1, 10, true},    {207, 0.01, 100, true},
        {212, 0.01, 100, true},  {520, 0.01, 100, true},   {3, 0.001, 1000, true},  {205, 0.001, 1000, true},
        {517, 0.001, 1000, true}, {108, 0.0001, 10000, true}, {535, 100, 0.01, true}, {444, 0.0001, 10000, true},
        {600, 3.3, 3.3, true},   {18, 1, 1, false},        {20, 1, 1, false},       {99, 1, 1, false},
        {447, 1, 1, false},      {450, 1, 1, false},       {511, 1, 1, false},      {0, 1, 1, false},
    };
    for (const auto& c : cases) {
        const ScalingFactors f = FactorsFor(c.parameter);
        EXPECT_DOUBLE_EQ(f.read, c.read) << c.parameter;
        EXPECT_DOUBLE_EQ(f.write, c.write) << c.parameter;
        EXPECT_EQ(HasScalingRow(c.parameter), c.row) << c.parameter;
    }
}

}  // namespace

// The process PID times go to the drive in ten-thousandths: 0.01 s is sent as 100, never as 0.
TEST(Scaling, ProcessPidTimesKeepTheirValue) {
    for (int p : {441, 442, 444}) {
        const auto f = basMorvanelSerial::FactorsFor(p);
        // 0.01 x 10000 gives 100, whereas a factor of 1 would round to 0. Rounding also absorbs a
        // product that lands just under 100 in binary.
        EXPECT_EQ(std::llround(0.01 * f.write), 100) << p;
        EXPECT_FLOAT_EQ(static_cast<float>(100 * f.read), 0.01f) << p;
    }
}
