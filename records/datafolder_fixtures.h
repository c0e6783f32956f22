#pragma once
// Test fixtures: data files built byte by byte from the file layouts (never by the program's own
// writers), so a reader is checked against the layout and not against itself.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace records::fixtures {

class Bytes {
public:
    explicit Bytes(int size) : b_(size, '\0') {}
    Bytes& Text(int offset, const char* text, int width)
    {
        const int len = static_cast<int>(std::strlen(text));
        for (int i = 0; i < width; ++i)
            b_[offset + i] = i < len ? text[i] : ' ';
        return *this;
    }
    Bytes& I16(int offset, int v)
    {
        qToLittleEndian<int16_t>(static_cast<int16_t>(v), b_.data() + offset);
        return *this;
    }
    Bytes& I32(int offset, int32_t v)
    {
        qToLittleEndian<int32_t>(v, b_.data() + offset);
        return *this;
    }
    Bytes& F32(int offset, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian<uint32_t>(bits, b_.data() + offset);
        return *this;
    }
    const QByteArray& Data() const { return b_; }

private:
    QByteArray b_;
};

// Check info inside a data file: TestNumber at 0 and ObjectOfTest at 50, Comments at 870.
inline void PutCheckInfo(Bytes& b, int at, const char* testNumber, const char* objectOfTest)
{
    b.Text(at, testNumber, 50).Text(at + 50, objectOfTest, 50);
}

// A cycle data file: K items (the first a strip chart), N steps, C cycles; value v of step s and
// cycle c is v * 10000 + s * 100 + c; step k has RPM 1000 k and its collect flag set when k is odd.
inline QByteArray CycleFile(int k, int n, int c, const char* version = "3.3", const char* date = "12-14-2026")
{
    const int items = 2362, steps = items + 3836 * k, data = steps + 4 * n;
    Bytes b(data + 64 * (n + 1) * (c + 1));
    b.Text(0, "Morvanel Cycle", 20).Text(20, version, 10).Text(30, date, 10).Text(40, "13:45:10", 8);
    b.Text(48, "fixture", 50).I16(98, n).I16(100, n).I16(102, c).I16(104, c).I16(106, 2).I16(130, k);
    PutCheckInfo(b, 638, "T-17", "Engine A");
    for (int i = 0; i < k; ++i)
        b.Text(items + 3836 * i + 88, i == 0 ? "StripChart" : "Label", 50);
    for (int s = 1; s <= n; ++s) {
        b.I16(steps + 2 * (s - 1), 1000 * s);
        b.I16(steps + 2 * n + 2 * (s - 1), s % 2 ? -1 : 0);
    }
    for (int v = 0; v < 16; ++v)
        for (int s = 0; s <= n; ++s)
            for (int cy = 0; cy <= c; ++cy)
                b.F32(data + 4 * ((v * (n + 1) + s) * (c + 1) + cy), v * 10000.0f + s * 100 + cy);
    return b.Data();
}

// A valve-train data file: T steps, columns 0..K of N samples (sample of column c, degree d given by
// sample(c, d)), the velocity block when velocity (its samples are sample(c, d) + 1).
inline QByteArray ValveTrainFile(int t, int k, int n, bool velocity, const std::function<int(int, int)>& sample,
                                 const char* version = "3.3")
{
    const int rpm = 672 + 1724, samples = rpm + 2 * (t + 1), block = 2 * n * (k + 1);
    Bytes b(samples + block * (velocity ? 2 : 1));
    b.Text(0, "Morvanel ValveTrain", 20).Text(20, version, 10).Text(30, "01-02-2026", 10).Text(40, "08:09:10", 8);
    b.Text(48, "valve fixture", 50).I16(98, t).I16(100, k).F32(102, 0.5f).I16(108, 1).I16(144, n);
    b.I32(146, 0xFF0000).I16(150, 1).I32(152, 0xFF).I16(156, 2).I16(178, velocity ? -1 : 0);
    b.F32(198, -50).F32(202, 100);
    PutCheckInfo(b, 672, "VT-3", "Head B");
    b.Text(672 + 870, "a comment", 234);
    for (int j = 0; j < t; ++j)
        b.I16(rpm + 2 * j, 1000 + 500 * j);
    for (int c = 0; c <= k; ++c)
        for (int d = 0; d < n; ++d) {
            b.I16(samples + 2 * (c * n + d), sample(c, d));
            if (velocity)
                b.I16(samples + block + 2 * (c * n + d), sample(c, d) + 1);
        }
    return b.Data();
}

// An older valve-train file: steps, LastStep, points per revolution, samples sample(s, d).
inline QByteArray OldValveTrainFile(int steps, int lastStep, int points, const std::function<int(int, int)>& sample,
                                    float fileVersion = 3.0f, int invert = 1, const char* date = "03-04-2025  ")
{
    Bytes b(836 + 2 * points * (lastStep + 1));
    b.Text(0, "Valve Train", 30).I16(30, points).Text(32, date, 12).Text(44, "10:11:12", 8);
    b.I16(62, steps).F32(64, 0.45f).I16(68, invert);
    const char* texts[] = {"OLD-1", "Old engine", "Cam 7", "Spring 9", "Rockers", "Head", "Rods", "Ret", "Locks"};
    for (int i = 0; i < 9; ++i)
        b.Text(70 + 20 * i, texts[i], 20);
    b.Text(250, "old comment", 234);
    for (int k = 0; k < 27; ++k)
        b.F32(484 + 4 * k, k == 24 ? fileVersion : 0.25f * k);
    b.I16(592, 3).F32(594, 1.5f).F32(598, 1.75f).I16(602, lastStep);
    for (int s = 0; s <= 50; ++s)
        b.I16(604 + 2 * s, 800 + 100 * s);
    for (int s = 0; s <= lastStep; ++s)
        for (int d = 0; d < points; ++d)
            b.I16(836 + 2 * (s * points + d), sample(s, d));
    return b.Data();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace records::fixtures
