#pragma once
// FC telegrams: building the long (parameter) and short (process data) forms, checking and decoding
// replies. Pure functions; nothing here touches a port.
#include "controls/velocor/velocor_export.h"
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace basMorvanelSerial {

constexpr uint8_t STX = 0x02;
constexpr int kLongLength = 16;
constexpr int kShortLength = 8;
constexpr int kLongLGE = 14;
constexpr int kShortLGE = 6;

constexpr uint16_t kTaskRead = 0x1000;   // task 1: read a parameter value
constexpr uint16_t kTaskWrite = 0xE000;  // task 14: write a parameter value (RAM and EEPROM)
constexpr uint16_t kRunClockwise = 0x047C;
constexpr uint16_t kRunCounterClockwise = 0x847C;  // bit 15: reversing
constexpr uint16_t kNoFunctionWord = 0x0000;       // bit 10 cleared: the drive ignores the word
constexpr uint16_t kStopWord = 0x063C;             // bit 6 cleared: ramp to stop; bit 9: ramp pair 2
constexpr int kErrorResponse = 7;                  // response code in the top nibble of a reply's PKE
constexpr int kMaxParameterNumber = 0x07FF;        // PKE bits 0 to 10

// XOR of the first `count` bytes.
VELOCOR_EXPORT uint8_t CalculateBCC(const QByteArray& bytes, int count);
// The four bytes of a 32-bit value, most significant first (two's complement for negatives).
VELOCOR_EXPORT QByteArray SplitBytes(int32_t value);

// A 16-bit field goes out as its magnitude; PWE as 32-bit two's complement.
VELOCOR_EXPORT QByteArray BuildLongTelegram(int adr, int32_t pke, int32_t ind, int32_t pwe, int32_t pcd1, int32_t pcd2);
VELOCOR_EXPORT QByteArray BuildShortTelegram(int adr, int32_t pcd1, int32_t pcd2);

enum class ReplyCheck { Ok, TooShort, WrongStart, WrongLength, WrongCheckByte, WrongAddress, ErrorResponse };
// A reply of the given form is usable when it has the length, starts with STX, its length byte is
// that of the form, its check byte matches and (long form) PKE is not an error response.
VELOCOR_EXPORT ReplyCheck CheckReply(const QByteArray& reply, int length);
// The same for a reply to `telegram`: its form, and the address the telegram went to.
VELOCOR_EXPORT ReplyCheck CheckReply(const QByteArray& reply, const QByteArray& telegram);
// The parameter number a long telegram or reply carries in PKE.
VELOCOR_EXPORT int ParameterOf(const QByteArray& longTelegram);
// A whole reply (CheckReply Ok or ErrorResponse) that can answer `telegram`: of its form and address
// and, long, naming its parameter. A short reply names nothing: any short telegram could have it.
VELOCOR_EXPORT bool CouldAnswer(const QByteArray& reply, const QByteArray& telegram);
// Takes the frames (STX, a length byte of either form, as many bytes as it gives) off the front of the
// bytes received, in order; bytes that start no frame are dropped. A frame with a wrong check byte is
// taken as it came (a damaged reply) unless a whole frame starts inside it, or one that is still
// coming. A frame not yet whole is left in `received` for the bytes still to come.
VELOCOR_EXPORT QList<QByteArray> TakeFrames(QByteArray& received);

// Fields of a reply (1-based byte numbers as the layout tables count them).
inline int ReplyByte(const QByteArray& reply, int n) { return static_cast<uint8_t>(reply.at(n - 1)); }
// Bytes 8 to 11 of a long reply as a signed 32-bit value.
VELOCOR_EXPORT int32_t DecodeValue(const QByteArray& longReply);
VELOCOR_EXPORT uint16_t LongStatusWord(const QByteArray& longReply);
VELOCOR_EXPORT uint16_t LongMainActual(const QByteArray& longReply);
VELOCOR_EXPORT uint16_t ShortStatusWord(const QByteArray& shortReply);
VELOCOR_EXPORT uint16_t ShortMainActual(const QByteArray& shortReply);

// Sixteen 0/1 values, element k for bit k.
struct StatusBits {
    bool bit[16];
};
VELOCOR_EXPORT StatusBits SplitStatusBits(uint16_t word);

}  // namespace basMorvanelSerial
