#include "controls/velocor/telegram.h"

#include <cstdlib>

namespace basMorvanelSerial {
namespace {

void AppendWord(QByteArray& out, int32_t v) {
    const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(v))) & 0xFFFFu;
    out.append(static_cast<char>(m >> 8));
    out.append(static_cast<char>(m & 0xFF));
}

void AppendHeader(QByteArray& out, int lge, int adr) {
    out.append(static_cast<char>(STX));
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

QByteArray BuildShortTelegram(int adr, int32_t pcd1, int32_t pcd2) {
    QByteArray t;
    AppendHeader(t, kShortLGE, adr);
    AppendWord(t, pcd1);
    AppendWord(t, pcd2);
    t.append(static_cast<char>(CalculateBCC(t, t.size())));
    return t;
}

ReplyCheck CheckReply(const QByteArray& reply, int length) {
    if (reply.size() < length) return ReplyCheck::TooShort;
    if (ReplyByte(reply, 1) != STX) return ReplyCheck::WrongStart;
    if (CalculateBCC(reply, length - 1) != ReplyByte(reply, length)) return ReplyCheck::WrongCheckByte;
    if (length == kLongLength && (ReplyByte(reply, 4) >> 4) == kErrorResponse) return ReplyCheck::ErrorResponse;
    return ReplyCheck::Ok;
}

int32_t DecodeValue(const QByteArray& r) {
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
    for (int k = 0; k < 16; ++k) b.bit[k] = (word >> k) & 1;
    return b;
}

}  // namespace basMorvanelSerial
