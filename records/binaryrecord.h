#pragma once
// Fixed binary records, field by field: little-endian integers and IEEE floats, Booleans as 16-bit
// 0 / -1, and text as Windows-1252 bytes of a fixed width. Never a memcpy of a struct.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

namespace records {

class RecordWriter {
public:
    void Int16(int16_t v);
    void Int32(int32_t v);
    void Single(float v);
    void Double(double v);
    void Bool(bool v) { Int16(v ? -1 : 0); }
    // Text as Windows-1252, cut or padded to width bytes with fill.
    void Text(const QString& s, int width, char fill = ' ');
    void Bytes(const QByteArray& b) { bytes_.append(b); }
    // Raw bytes of a fixed width (a reserved block): cut, or padded with NULs.
    void Block(const QByteArray& b, int width) { bytes_.append(b.left(width).leftJustified(width, '\0')); }
    void Zeros(int count) { bytes_.append(QByteArray(count, '\0')); }

    // Room for size bytes in all, so a record of known size is built without regrowing.
    void Reserve(int size) { bytes_.reserve(size); }
    int Size() const { return static_cast<int>(bytes_.size()); }
    const QByteArray& Data() const { return bytes_; }
    // Empties the record (its room stays), so one writer can fill piece after piece.
    void Clear() { bytes_.resize(0); }

private:
    QByteArray bytes_;
};

// Reads from a byte block; a read past the end gives zeros and sets Failed(), so a short record is
// detected once after the whole read instead of at every field.
class RecordReader {
public:
    // Keeps its own (shared) copy of the bytes, so a temporary block is safe to read from.
    explicit RecordReader(QByteArray bytes, int offset = 0) : bytes_(std::move(bytes)), pos_(offset) {}

    int16_t Int16();
    int32_t Int32();
    float Single();
    double Double();
    bool Bool() { return Int16() != 0; }
    // width bytes of Windows-1252 text, as stored (padding kept).
    QString Text(int width);
    QByteArray Bytes(int count);
    // width raw bytes; a short record gives them NUL-padded to width.
    QByteArray Block(int width) { return Bytes(width).leftJustified(width, '\0'); }
    void Skip(int count);

    int Position() const { return pos_; }
    void Seek(int offset) { pos_ = offset; }
    int Remaining() const { return pos_ < bytes_.size() ? static_cast<int>(bytes_.size()) - pos_ : 0; }
    bool Failed() const { return failed_; }

private:
    bool Take(int count, const char** at);

    QByteArray bytes_;
    int pos_ = 0;
    bool failed_ = false;
};

}  // namespace records
