/*
 * Lays out and reads back record fields at a fixed byte order, whatever the machine's own. The
 * writer appends to a growing block; the reader walks a block with a position that its reads move
 * through Take, where the bounds are checked.
 */
#include "records/binaryrecord.h"

#include "common/vbtext.h"

#include <QtEndian>
#include <cstring>

namespace records {

namespace {
template <typename T>
void Append(QByteArray& out, T v)
{
    char raw[sizeof(T)];
    qToLittleEndian(v, raw);
    out.append(raw, sizeof(T));
}
}  // namespace

void RecordWriter::Int16(int16_t v) { Append(bytes_, v); }
void RecordWriter::Int32(int32_t v) { Append(bytes_, v); }

void RecordWriter::Single(float v)
{
    uint32_t bits;
    // The bits are copied into an integer so the byte order can be set on it: 1.5f is 0x3FC00000
    // and is stored as 00 00 C0 3F.
    std::memcpy(&bits, &v, sizeof bits);
    Append(bytes_, bits);
}

void RecordWriter::Double(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Append(bytes_, bits);
}

void RecordWriter::Text(const QString& s, int width, char fill)
{
    bytes_.append(vb::FixedCp1252(s, width, fill));
}

bool RecordReader::Take(int count, const char** at)
{
    // Subtracting pos_ from the size, not adding count to pos_, keeps a huge count from
    // overflowing.
    if (count < 0 || pos_ < 0 || pos_ > bytes_.size() || bytes_.size() - pos_ < count) {
        failed_ = true;
        // Moving to the end makes later reads of one or more bytes fail too, instead of returning
        // fields from a wrong place. failed_ is not reset, not even by Seek.
        pos_ = static_cast<int>(bytes_.size());
        return false;
    }
    *at = bytes_.constData() + pos_;
    pos_ += count;
    return true;
}

int16_t RecordReader::Int16()
{
    const char* at;
    return Take(2, &at) ? qFromLittleEndian<int16_t>(at) : 0;
}

int32_t RecordReader::Int32()
{
    const char* at;
    return Take(4, &at) ? qFromLittleEndian<int32_t>(at) : 0;
}

float RecordReader::Single()
{
    const char* at;
    if (!Take(4, &at))
        return 0;
    const uint32_t bits = qFromLittleEndian<uint32_t>(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double RecordReader::Double()
{
    const char* at;
    if (!Take(8, &at))
        return 0;
    const uint64_t bits = qFromLittleEndian<uint64_t>(at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QString RecordReader::Text(int width)
{
    const char* at;
    return Take(width, &at) ? vb::FromCp1252(QByteArray(at, width)) : QString();
}

QByteArray RecordReader::Bytes(int count)
{
    const char* at;
    return Take(count, &at) ? QByteArray(at, count) : QByteArray();
}

void RecordReader::Skip(int count)
{
    const char* at;
    Take(count, &at);
}

}  // namespace records
