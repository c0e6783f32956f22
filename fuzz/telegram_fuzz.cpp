// The drive telegram decoder over any reply: a reply the check accepts decodes into fields that
// build the same telegram again; fields built into a telegram pass the check and decode back.
#include "fuzz/fuzzing.h"

#include "controls/velocor/telegram.h"

#include <cstdlib>

using namespace basMorvanelSerial;

namespace {

// Reads four bytes as a big-endian number. Bytes beyond the end count as 0, so short input still
// fills each field: input 01 02 read at 0 gives 0x01020000.
int32_t Take32(const QByteArray& b, int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(at + i < b.size() ? b[at + i] : 0);
    return static_cast<int32_t>(v);
}

// Joins two reply bytes, high byte first: 0x12 at hi and 0x34 at hi + 1 give 0x1234.
uint16_t Word(const QByteArray& r, int hi) { return static_cast<uint16_t>(ReplyByte(r, hi) * 256 + ReplyByte(r, hi + 1)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (CheckReply(reply, kLongLength) == ReplyCheck::Ok) {
        const QByteArray rebuilt = BuildLongTelegram(ReplyByte(reply, 3), Word(reply, 4), Word(reply, 6), DecodeValue(reply),
                                                     LongStatusWord(reply), LongMainActual(reply));
        // The checksum covers the first kLongLength - 1 bytes and sits right after them; ReplyByte
        // counts positions from 1.
        FUZZ_CHECK(CalculateBCC(reply, kLongLength - 1) == ReplyByte(reply, kLongLength));
        // The rebuilt telegram is compared only when byte 2 holds kLongLGE. left() drops input
        // beyond the telegram, since a reply may be longer.
        if (ReplyByte(reply, 2) == kLongLGE) FUZZ_CHECK(rebuilt == reply.left(kLongLength));
    }
    if (CheckReply(reply, kShortLength) == ReplyCheck::Ok) {
        const QByteArray rebuilt = BuildShortTelegram(ReplyByte(reply, 3), ShortStatusWord(reply), ShortMainActual(reply));
        if (ReplyByte(reply, 2) == kShortLGE) FUZZ_CHECK(rebuilt == reply.left(kShortLength));
        const StatusBits bits = SplitStatusBits(ShortStatusWord(reply));
        uint16_t word = 0;
        // Bit k weighs 2^k, so a word of 5 must come back from bits 0 and 2.
        for (int k = 0; k < 16; ++k) word |= static_cast<uint16_t>(bits.bit[k]) << k;
        FUZZ_CHECK(word == ShortStatusWord(reply));
    }

    // Fields taken from the input, built into a telegram and decoded again.
    const int adr = size > 0 ? data[0] : 0;
    // Byte 0 is the address; five 32-bit fields follow from offset 1, so 21 bytes of input fill
    // them all.
    const int32_t pke = Take32(reply, 1), ind = Take32(reply, 5), pwe = Take32(reply, 9);
    const int32_t pcd1 = Take32(reply, 13), pcd2 = Take32(reply, 17);
    const QByteArray t = BuildLongTelegram(adr, pke, ind, pwe, pcd1, pcd2);
    FUZZ_CHECK(t.size() == kLongLength);
    const ReplyCheck check = CheckReply(t, kLongLength);
    FUZZ_CHECK(check == ReplyCheck::Ok || check == ReplyCheck::ErrorResponse);
    FUZZ_CHECK(DecodeValue(t) == pwe);
    FUZZ_CHECK(ReplyByte(t, 3) == adr);
    // Widening to 64 bits keeps abs defined for the smallest int32. The low 16 bits remain: -5
    // gives 5, 65537 gives 1.
    const auto magnitude = [](int32_t v) { return static_cast<uint16_t>(std::abs(static_cast<int64_t>(v)) & 0xFFFF); };
    FUZZ_CHECK(LongStatusWord(t) == magnitude(pcd1));
    FUZZ_CHECK(LongMainActual(t) == magnitude(pcd2));
    const QByteArray s = BuildShortTelegram(adr, pcd1, pcd2);
    FUZZ_CHECK(CheckReply(s, kShortLength) == ReplyCheck::Ok);
    FUZZ_CHECK(ShortStatusWord(s) == magnitude(pcd1) && ShortMainActual(s) == magnitude(pcd2));
    return 0;
}
