#include "controls/velocor/drivescaling.h"
#include "controls/velocor/telegram.h"

#include <gtest/gtest.h>
#include <climits>

namespace {

using namespace basMorvanelSerial;

QByteArray LongReplyWithValue(const char* valueHex) {
    QByteArray r = BuildLongTelegram(1, 0x2000 + 517, 0, 0, 0, 0);
    r.replace(7, 4, QByteArray::fromHex(valueHex));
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
    EXPECT_EQ(BuildLongTelegram(1, 0xE000 + 207, 0, -100, 0, 0).mid(7, 4), QByteArray::fromHex("FFFFFF9C"));
    // A 16-bit field carries the magnitude; the direction travels in the control word.
    EXPECT_EQ(BuildShortTelegram(1, 0x047C, -8192).mid(5, 2), QByteArray::fromHex("2000"));
}

TEST(Telegram, ReplyCheckRefusesWhatCannotBeTrusted) {
    const QByteArray good = BuildLongTelegram(1, 0x2000 + 517, 0, 500, 0x0B07, 0);
    EXPECT_EQ(CheckReply(good, kLongLength), ReplyCheck::Ok);
    EXPECT_EQ(CheckReply(good.left(15), kLongLength), ReplyCheck::TooShort);
    QByteArray wrongStart = good;
    wrongStart[0] = 0x03;
    EXPECT_EQ(CheckReply(wrongStart, kLongLength), ReplyCheck::WrongStart);
    QByteArray badBcc = good;
    badBcc[15] = static_cast<char>(badBcc[15] ^ 0x01);
    EXPECT_EQ(CheckReply(badBcc, kLongLength), ReplyCheck::WrongCheckByte);
    EXPECT_EQ(CheckReply(BuildLongTelegram(1, 0x7000 + 517, 0, 0, 0, 0), kLongLength), ReplyCheck::ErrorResponse);
    // Extra bytes after a full reply do not matter.
    EXPECT_EQ(CheckReply(good + "xx", kLongLength), ReplyCheck::Ok);
    EXPECT_EQ(CheckReply(BuildShortTelegram(1, 0x0B07, 100), kShortLength), ReplyCheck::Ok);
}

TEST(Telegram, StatusBitsSplitLowBitFirst) {
    const StatusBits b = SplitStatusBits(0x0B07);
    const bool expected[16] = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(b.bit[k], expected[k]) << "bit " << k;
}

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
        EXPECT_EQ(std::llround(0.01 * f.write), 100) << p;
        EXPECT_FLOAT_EQ(static_cast<float>(100 * f.read), 0.01f) << p;
    }
}
