/*
 * Builds the telegrams sent to the drive and takes its replies apart, with no state kept between
 * calls. Outgoing fields are appended in wire order and closed with an XOR check byte. Incoming
 * bytes go through TakeFrames, which cuts them into frames without vouching for them: a damaged
 * one is handed out too. CheckReply or CouldAnswer therefore has to pass a frame before the field
 * decoders read it, since those index fixed byte positions without a length check.
 */
#include "controls/velocor/telegram.h"

#include <algorithm>
#include <cstdlib>

namespace basMorvanelSerial {
namespace {

void AppendWord(QByteArray& out, int32_t v) {
    // Widened to 64 bits first, because the magnitude of the lowest int32_t does not fit in 32.
    // The sign is lost: -5 goes out as 00 05.
    const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(v))) & 0xFFFFu;
    out.append(static_cast<char>(m >> 8));
    out.append(static_cast<char>(m & 0xFF));
}

void AppendHeader(QByteArray& out, int lge, int adr) {
    out.append(static_cast<char>(STX));
    // The length byte counts what follows it, address to check byte, so it is the whole length
    // less 2.
    out.append(static_cast<char>(lge));
    out.append(static_cast<char>(adr & 0xFF));
}

uint16_t Word(const QByteArray& r, int hi) { return static_cast<uint16_t>(ReplyByte(r, hi) * 256 + ReplyByte(r, hi + 1)); }

}  // namespace

uint8_t CalculateBCC(const QByteArray& bytes, int count) {
    uint8_t bcc = 0;
    for (int i = 0; i < count && i < bytes.size(); ++i) bcc ^= static_cast<uint8_t>(bytes.at(i));
    return bcc;
}

QByteArray SplitBytes(int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((u >> shift) & 0xFF));
    return out;
}

QByteArray BuildLongTelegram(int adr, int32_t pke, int32_t ind, int32_t pwe, int32_t pcd1, int32_t pcd2) {
    QByteArray t;
    AppendHeader(t, kLongLGE, adr);
    AppendWord(t, pke);
    AppendWord(t, ind);
    t += SplitBytes(pwe);
    AppendWord(t, pcd1);
    AppendWord(t, pcd2);
    t.append(static_cast<char>(CalculateBCC(t, t.size())));
    return t;
}

// For address 1, 0x047C and 0 this gives 02 06 01 04 7C 00 00 7D; the check byte must come last,
// as it covers all bytes before it.
QByteArray BuildShortTelegram(int adr, int32_t pcd1, int32_t pcd2) {
    QByteArray t;
    AppendHeader(t, kShortLGE, adr);
    AppendWord(t, pcd1);
    AppendWord(t, pcd2);
    t.append(static_cast<char>(CalculateBCC(t, t.size())));
    return t;
}

ReplyCheck CheckReply(const QByteArray& reply, int length) {
    // Has to come first: the byte reads below rely on it. Surplus bytes past `length` are ignored.
    if (reply.size() < length) return ReplyCheck::TooShort;
    if (ReplyByte(reply, 1) != STX) return ReplyCheck::WrongStart;
    if (ReplyByte(reply, 2) != length - 2) return ReplyCheck::WrongLength;
    if (CalculateBCC(reply, length - 1) != ReplyByte(reply, length)) return ReplyCheck::WrongCheckByte;
    // Tested last, so ErrorResponse also means that the frame itself is sound.
    if (length == kLongLength && (ReplyByte(reply, 4) >> 4) == kErrorResponse) return ReplyCheck::ErrorResponse;
    return ReplyCheck::Ok;
}

ReplyCheck CheckReply(const QByteArray& reply, const QByteArray& telegram) {
    const ReplyCheck form = CheckReply(reply, static_cast<int>(telegram.size()));
    if (form != ReplyCheck::Ok && form != ReplyCheck::ErrorResponse) return form;
    if (ReplyByte(reply, 3) != ReplyByte(telegram, 3)) return ReplyCheck::WrongAddress;
    return form;
}

int ParameterOf(const QByteArray& longTelegram) {
    // The mask drops the task or response code: 0x2205 gives 0x205, parameter 517.
    return (ReplyByte(longTelegram, 4) * 256 + ReplyByte(longTelegram, 5)) & kMaxParameterNumber;
}

bool CouldAnswer(const QByteArray& reply, const QByteArray& telegram) {
    const ReplyCheck check = CheckReply(reply, telegram);
    if (check != ReplyCheck::Ok && check != ReplyCheck::ErrorResponse) return false;
    return telegram.size() != kLongLength || ParameterOf(reply) == ParameterOf(telegram);
}

// Each pass either moves i forward or stops at a start that needs more bytes. For example, 02 0E
// 55 alone is kept as the start of a 16-byte frame; once a whole 8-byte reply follows, the three
// bytes are skipped and the reply is taken.
QList<QByteArray> TakeFrames(QByteArray& received) {
    // The length of a frame that would start at i: 0 when none can.
    const auto frameLength = [&](qsizetype i) -> int {
        if (static_cast<uint8_t>(received.at(i)) != STX) return 0;
        if (i + 1 >= received.size()) return kShortLength;  // its length byte is still to come
        const int lge = static_cast<uint8_t>(received.at(i + 1));
        return lge == kShortLGE || lge == kLongLGE ? lge + 2 : 0;
    };
    const auto wholeAt = [&](qsizetype i) {
        const int n = frameLength(i);
        return n > 0 && i + n <= received.size() &&
               CalculateBCC(received.mid(i, n), n - 1) == static_cast<uint8_t>(received.at(i + n - 1));
    };
    const auto wholeWithin = [&](qsizetype from, qsizetype to) {
        for (qsizetype j = from; j < std::min(to, received.size()); ++j)
            if (wholeAt(j)) return true;
        return false;
    };
    // A frame starts inside [from, to) whose end is still to come.
    const auto comingWithin = [&](qsizetype from, qsizetype to) {
        // A lone STX at the very end counts as a frame still coming.
        for (qsizetype j = from; j < std::min(to, received.size()); ++j)
            if (const int n = frameLength(j); n > 0 && j + n > received.size()) return true;
        return false;
    };
    QList<QByteArray> frames;
    qsizetype i = 0;
    while (i < received.size()) {
        const int n = frameLength(i);
        if (n == 0) {
            ++i;
        } else if (i + n > received.size()) {
            // A frame still coming is kept, unless a whole one follows: then it was noise.
            if (!wholeWithin(i + 1, received.size())) break;
            ++i;
        } else if (wholeAt(i)) {
            frames << received.mid(i, n);
            i += n;
        } else if (wholeWithin(i + 1, i + n)) {
            // One byte only, not n: a jump over the false frame would swallow the real one inside
            // it.
            ++i;
        } else if (comingWithin(i + 1, i + n)) {
            // Noise like a start before a reply still coming: the reply may be the frame inside.
            break;
        } else {
            // Damaged, with no frame inside it: a reply as it came.
            frames << received.mid(i, n);
            i += n;
        }
    }
    // After a break, i stands on the unfinished frame, so it becomes the front of the buffer for
    // the next call.
    received.remove(0, i);
    return frames;
}

int32_t DecodeValue(const QByteArray& r) {
    // Widened to unsigned before the shift, so a top byte of 0x80 or more cannot overflow an int;
    // FF FF FF FE decodes to -2.
    const uint32_t u = (static_cast<uint32_t>(ReplyByte(r, 8)) << 24) | (static_cast<uint32_t>(ReplyByte(r, 9)) << 16) |
                       (static_cast<uint32_t>(ReplyByte(r, 10)) << 8) | static_cast<uint32_t>(ReplyByte(r, 11));
    return static_cast<int32_t>(u);
}

uint16_t LongStatusWord(const QByteArray& r) { return Word(r, 12); }
uint16_t LongMainActual(const QByteArray& r) { return Word(r, 14); }
uint16_t ShortStatusWord(const QByteArray& r) { return Word(r, 4); }
uint16_t ShortMainActual(const QByteArray& r) { return Word(r, 6); }

StatusBits SplitStatusBits(uint16_t word) {
    StatusBits b{};
    // 0x0303, for instance, sets elements 0, 1, 8 and 9.
    for (int k = 0; k < 16; ++k) b.bit[k] = (word >> k) & 1;
    return b;
}

}  // namespace basMorvanelSerial
