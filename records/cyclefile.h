#pragma once
// The cycle data file (".CYC"): the CycleInfo header, the check info, the test screen's items, the
// step RPMs and collect flags, and the 16 values of every step and cycle. Packed little-endian, no
// counts stored: every block size comes from the header (K = NumberOfControls, N = NumberOfSteps,
// C = NumberOfCycles):
//   638 + 1724 + 3836 K + 2 N + 2 N + 64 (N + 1)(C + 1) bytes.
#include "common/atomicwrite.h"
#include "records/checkinfo.h"
#include "records/controlinfo.h"
#include "records/cycleinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QIODevice>
#include <cstdint>
#include <vector>

namespace records {

constexpr int kCycleValues = 16;  // analog 0..7, cycle, step, RPM, current, HP, voltage, heat sink, commanded RPM
// The largest data block a test may dimension.
constexpr qint64 kCycleDataLimitBytes = 256LL * 1024 * 1024;

// Bytes of the data block of n steps and c cycles: 16 x (n + 1) x (c + 1) singles.
qint64 CycleDataBytes(int steps, int cycles);

// Whether a test of steps x cycles may dimension its data block: false with a message naming the
// size when the counts are negative or the block would pass kCycleDataLimitBytes.
bool CheckCycleDataSize(int steps, int cycles, QString* message);

// The values of every step and cycle: element (v, s, c) for v 0..15, s 0..steps, c 0..cycles, the
// cycle index varying fastest, then the step, then the value number (the file order). Reads outside
// give 0 and writes outside are ignored.
class CycleTestData {
public:
    // All zero, steps 0..steps and cycles 0..cycles. False (and nothing changed) when
    // CheckCycleDataSize refuses the counts.
    bool Dimension(int steps, int cycles);

    int Steps() const { return steps_; }
    int Cycles() const { return cycles_; }
    bool Inside(int v, int step, int cycle) const
    {
        return v >= 0 && v < kCycleValues && step >= 0 && step <= steps_ && cycle >= 0 && cycle <= cycles_;
    }
    float At(int v, int step, int cycle) const { return Inside(v, step, cycle) ? values_[Index(v, step, cycle)] : 0; }
    void Set(int v, int step, int cycle, float x)
    {
        if (Inside(v, step, cycle))
            values_[Index(v, step, cycle)] = x;
    }
    const std::vector<float>& Values() const { return values_; }
    // The element at index in file order (the reader's fill); outside the block ignored.
    void SetInFileOrder(size_t index, float x)
    {
        if (index < values_.size())
            values_[index] = x;
    }
    bool operator==(const CycleTestData&) const = default;

private:
    size_t Index(int v, int step, int cycle) const
    {
        return (static_cast<size_t>(v) * (steps_ + 1) + step) * (cycles_ + 1) + cycle;
    }

    int steps_ = -1;
    int cycles_ = -1;
    std::vector<float> values_;
};

struct CycleFile {
    CycleInfo info;
    CheckInfo checkInfo;
    std::vector<ControlInfo> controls;  // items 1..K at 0..K-1
    std::vector<int16_t> stepRPM;       // step k at k - 1
    std::vector<bool> collectData;      // step k at k - 1
    CycleTestData data;

    bool operator==(const CycleFile&) const = default;
};

// What a cycle file holds: the complete cycles, and after them the steps of a cycle the test was
// stopped in (a stored step carries its cycle and step number; counted up to the last stored one).
int PartialCycleSteps(const CycleFile& file);
// The cycles that hold stored steps: the complete ones and a partial last one.
int StoredCycles(const CycleFile& file);
// The steps stored of cycle c (1-based): every step of a complete cycle, the partial cycle's steps,
// 0 for a cycle outside the stored ones.
int StoredSteps(const CycleFile& file, int cycle);
// Chart positions that hold stored steps (N per complete cycle and the partial cycle's steps).
int StoredPositions(const CycleFile& file);

// The size a file with this header has.
qint64 CycleFileSize(const CycleInfo& info);

// The file's bytes from the header's counts: exactly K items, N RPMs, N flags and the data block of
// the header's steps and cycles (missing entries written as defaults, zeros and false).
QByteArray EncodeCycleFile(const CycleFile& file);
// The same bytes handed to write a piece at a time (the data block in chunks of 1 MiB); false once a
// write fails.
bool WriteCycleRecords(const CycleFile& file, const common::AtomicSink& write);

// Reads a file from in (open for reading). The header is read first and its counts are checked
// against each other (no more steps or cycles complete than the file has), the data limit and the
// device's size before anything else is read or allocated: a negative or inconsistent count, a data
// block over kCycleDataLimitBytes, or a file too short for its header or for the blocks the header
// names gives false with a message, and out is left as it was. The values are read a chunk at a
// time, so the open holds little more than the records. Bytes past the last block are not read.
bool ReadCycleFile(QIODevice& in, CycleFile& out, QString* error);
// The same from a file's bytes.
bool DecodeCycleFile(const QByteArray& bytes, CycleFile& out, QString* error);

// The whole file written through the atomic writer (a shorter file leaves no old tail).
bool WriteCycleFile(const QString& path, const CycleFile& file, QString* error);
// The open file rewritten from its records: the bytes past the last block stay (RewriteDataFile).
bool RewriteCycleFile(const QString& path, const CycleFile& file, QString* error);
// Reads the file at path; false with a message naming the path when it cannot be read or decoded.
bool ReadCycleFile(const QString& path, CycleFile& out, QString* error);

// Sets what a writer stamps into the header before writing: FileID, Version, Date and Time.
void StampCycleHeader(CycleInfo& info, const QDateTime& when);

// The file of a cycle test that has just ended: stamps current and sets its NumberOfControls to
// controlCount (the run keeps both), takes the first controlCount items, the RPMs and collect flags
// of steps 1..NumberOfSteps from steps (indexed from 1) and the data block.
CycleFile CycleFileOfTest(CycleInfo& current, const CheckInfo& checkInfo, const std::vector<ControlInfo>& controls,
                          int controlCount, const CycleSteps& steps, const CycleTestData& data, const QDateTime& when);

// FileID "Morvanel Cycle" and a version that passes the test of the listing.
bool CycleHeaderAccepted(const CycleInfo& info, float databaseVersionNumber);

}  // namespace records
