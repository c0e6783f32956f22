/*
 * Turns a cycle test into its packed file bytes and back, and works out how many cycles and steps
 * a file holds. Writing goes through WriteCycleRecords, which hands pieces to a sink, so the
 * in-memory encoder, the atomic writer and the rewrite share one layout. Reading goes through the
 * device overload of ReadCycleFile, which takes the header, lets CheckCycleHeader judge its counts
 * and only then sizes vectors by them. CycleDataBytes is the arithmetic behind the limit, the
 * allocation and the file size, so a layout change must reach it, the writer and the reader
 * together.
 */
#include "records/cyclefile.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"
#include "records/datafolder.h"

#include <QBuffer>
#include <QFile>

namespace records {

namespace {
constexpr qint64 kBlocksStart = kCycleInfoPackedSize + kCheckInfoPackedSize;  // 2362
}  // namespace

qint64 CycleDataBytes(int steps, int cycles)
{
    // Index 0 of steps and cycles is stored too, hence the + 1 on both: 3 steps and 2 cycles take
    // 64 x 4 x 3 = 768 bytes. The casts come before the additions so that the product is formed in
    // 64 bits.
    return 4LL * kCycleValues * (static_cast<qint64>(steps) + 1) * (static_cast<qint64>(cycles) + 1);
}

bool CheckCycleDataSize(int steps, int cycles, QString* message)
{
    if (steps < 0 || cycles < 0) {
        SetError(message, QStringLiteral("The number of steps and cycles cannot be negative."));
        return false;
    }
    const qint64 bytes = CycleDataBytes(steps, cycles);
    if (bytes > kCycleDataLimitBytes) {
        // The needed size is rounded up to whole MB, so a block one byte over the limit reads as
        // 257 MB and not as 256 against a limit of 256.
        SetError(message, QStringLiteral("%1 steps x %2 cycles would need %3 MB of test data; the limit is %4 MB. "
                                         "Reduce the number of steps or cycles.")
                              .arg(steps)
                              .arg(cycles)
                              .arg((bytes + (1 << 20) - 1) >> 20)
                              .arg(kCycleDataLimitBytes >> 20));
        return false;
    }
    return true;
}

bool CycleTestData::Dimension(int steps, int cycles)
{
    if (!CheckCycleDataSize(steps, cycles, nullptr))
        return false;
    steps_ = steps;
    cycles_ = cycles;
    // The byte count over 4 is the number of singles, 192 for 3 steps and 2 cycles. Assigning
    // drops the old values, so a block dimensioned again starts from zeros.
    values_.assign(static_cast<size_t>(CycleDataBytes(steps, cycles) / 4), 0.0f);
    return true;
}

qint64 CycleFileSize(const CycleInfo& info)
{
    // Four bytes per step cover its RPM and its collect flag, two each. The counts are used as
    // they stand, so CheckCycleHeader turns negative ones away before it calls this.
    const qint64 k = info.NumberOfControls, n = info.NumberOfSteps;
    return kBlocksStart + kControlInfoPackedSize * k + 4 * n + CycleDataBytes(info.NumberOfSteps, info.NumberOfCycles);
}

bool WriteCycleRecords(const CycleFile& f, const common::AtomicSink& write)
{
    const int k = std::max<int>(0, f.info.NumberOfControls);
    const int n = std::max<int>(0, f.info.NumberOfSteps);
    const int c = std::max<int>(0, f.info.NumberOfCycles);
    RecordWriter w;
    WritePacked(w, f.info);
    WritePacked(w, f.checkInfo);
    for (int i = 0; i < k; ++i)
        WritePacked(w, i < static_cast<int>(f.controls.size()) ? f.controls[i] : ControlInfo());
    // All RPMs come first and all flags after them, as two arrays and not as pairs; the reader
    // depends on this order.
    for (int s = 0; s < n; ++s)
        w.Int16(s < static_cast<int>(f.stepRPM.size()) ? f.stepRPM[s] : 0);
    for (int s = 0; s < n; ++s)
        w.Bool(s < static_cast<int>(f.collectData.size()) && f.collectData[s]);
    // The records go out as one piece before the data block starts, which frees the same buffer
    // for the chunks.
    if (!write(w.Data().constData(), w.Size()))
        return false;
    // The data block a chunk at a time.
    constexpr int kChunk = 1 << 20;
    w.Clear();
    w.Reserve(static_cast<int>(std::min<qint64>(kChunk, CycleDataBytes(n, c))));
    // This nesting must match CycleTestData::Index, because the reader fills the vector by running
    // position alone. At gives 0 where the block is smaller than the header's counts, so the
    // length still agrees with the header.
    for (int v = 0; v < kCycleValues; ++v)
        for (int s = 0; s <= n; ++s)
            for (int cy = 0; cy <= c; ++cy) {
                w.Single(f.data.At(v, s, cy));
                // Values are 4 bytes and the chunk is a multiple of 4, so a full chunk is exactly
                // 1 MiB, or 262144 values.
                if (w.Size() >= kChunk) {
                    if (!write(w.Data().constData(), w.Size()))
                        return false;
                    w.Clear();
                }
            }
    // Sends the rest. When the block is an exact multiple of 1 MiB, as with (n + 1)(c + 1) =
    // 16384, nothing is left and the sink is called with size 0.
    return write(w.Data().constData(), w.Size());
}

QByteArray EncodeCycleFile(const CycleFile& f)
{
    QByteArray bytes;
    bytes.reserve(CycleFileSize(f.info));
    // This sink has no failing path, so the result of the write carries no news and is not looked
    // at.
    WriteCycleRecords(f, [&](const char* data, qint64 size) {
        bytes.append(data, size);
        return true;
    });
    return bytes;
}

namespace {
// The header's counts against each other, the data limit and the file's size, before anything past
// the header is read or allocated.
bool CheckCycleHeader(const CycleInfo& h, qint64 fileSize, QString* error)
{
    const int k = h.NumberOfControls, n = h.NumberOfSteps, c = h.NumberOfCycles;
    // Negative counts go first, since the comparisons and size sums below assume counts of 0 or
    // more.
    if (k < 0 || n < 0 || c < 0) {
        SetError(error, QStringLiteral("The file's header holds a negative count (items %1, steps %2, cycles %3).")
                            .arg(k)
                            .arg(n)
                            .arg(c));
        return false;
    }
    // StoredCycles and StoredPositions trust the completed counts, so 32767 completed cycles in a
    // file of 0 cycles must stop here.
    if (h.NumberStepsComplete < 0 || h.NumberStepsComplete > n || h.NumberCyclesComplete < 0 ||
        h.NumberCyclesComplete > c) {
        SetError(error, QStringLiteral("The file is damaged: its header names %1 of %2 steps and %3 of %4 cycles "
                                       "as complete.")
                            .arg(h.NumberStepsComplete)
                            .arg(n)
                            .arg(h.NumberCyclesComplete)
                            .arg(c));
        return false;
    }
    if (k > kMaxScreenItems) {
        SetError(error, QStringLiteral("The file names %1 screen items; a test screen holds at most %2.")
                            .arg(k)
                            .arg(kMaxScreenItems));
        return false;
    }
    if (!CheckCycleDataSize(n, c, nullptr)) {
        SetError(error, QStringLiteral("The file's data block of %1 steps and %2 cycles is larger than a test may hold.")
                            .arg(n)
                            .arg(c));
        return false;
    }
    // Only a shortage is an error; a longer file passes and its tail stays unread. One item, 3
    // steps and 2 cycles need 6978 bytes.
    const qint64 need = CycleFileSize(h);
    if (need > fileSize) {
        SetError(error, QStringLiteral("The file is damaged: its header names %1 items, %2 steps and %3 cycles, "
                                       "which need %4 bytes, but the file holds %5.")
                            .arg(k)
                            .arg(n)
                            .arg(c)
                            .arg(need)
                            .arg(fileSize));
        return false;
    }
    return true;
}

constexpr qint64 kReadChunkBytes = 1 << 20;
}  // namespace

bool ReadCycleFile(QIODevice& in, CycleFile& out, QString* error)
{
    const qint64 size = in.size();
    // Everything is decoded into a local record and moved to out at the very end, which keeps out
    // unchanged on every failing path.
    CycleFile f;
    {
        RecordReader r(in.read(kBlocksStart));
        if (r.Remaining() < kBlocksStart) {
            SetError(error, QStringLiteral("The file is too short for a cycle data file (%1 bytes).").arg(size));
            return false;
        }
        ReadPacked(r, f.info);
        ReadPacked(r, f.checkInfo);
    }
    if (!CheckCycleHeader(f.info, size, error))
        return false;
    const int k = f.info.NumberOfControls, n = f.info.NumberOfSteps, c = f.info.NumberOfCycles;
    // A device can still deliver less than its size() promised. Such short reads are gathered in
    // this flag and reported once, after the last block.
    bool failed = false;
    f.controls.resize(k);
    for (ControlInfo& item : f.controls) {
        RecordReader r(in.read(kControlInfoPackedSize));
        ReadPacked(r, item);
        failed = failed || r.Failed();
    }
    {
        RecordReader r(in.read(4LL * n));
        f.stepRPM.resize(n);
        for (int16_t& rpm : f.stepRPM)
            rpm = r.Int16();
        f.collectData.resize(n);
        for (int s = 0; s < n; ++s)
            f.collectData[s] = r.Bool();
        failed = failed || r.Failed();
    }
    // CheckCycleHeader has already passed these counts through the same limit; the result is still
    // checked so that the fill below never runs on an undimensioned block.
    if (!f.data.Dimension(n, c))
        failed = true;
    // The values in file order, a chunk at a time: the open holds the records and one chunk.
    const qint64 count = CycleDataBytes(n, c) / 4;
    for (qint64 done = 0; done < count && !failed;) {
        // Both the chunk size and the remainder are multiples of 4, so no value is split between
        // two reads. A block of 5177664 bytes takes four full chunks and one of 983360.
        const qint64 want = std::min(kReadChunkBytes, 4 * (count - done));
        RecordReader r(in.read(want));
        // A short read sets the flag before the inner loop, which then stores nothing, and the
        // outer loop ends instead of repeating the read.
        if (r.Remaining() != want)
            failed = true;
        for (; r.Remaining() >= 4 && !failed; ++done)
            f.data.SetInFileOrder(static_cast<size_t>(done), r.Single());
    }
    if (failed) {
        SetError(error, QStringLiteral("The file ends before its last block."));
        return false;
    }
    out = std::move(f);
    return true;
}

bool DecodeCycleFile(const QByteArray& bytes, CycleFile& out, QString* error)
{
    QBuffer buffer;
    // QBuffer takes new data only while it is closed, so this must precede open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadCycleFile(buffer, out, error);
}

bool WriteCycleFile(const QString& path, const CycleFile& file, QString* error)
{
    return common::WriteFileAtomically(
        path, [&](const common::AtomicSink& write) { return WriteCycleRecords(file, write); }, error);
}

bool RewriteCycleFile(const QString& path, const CycleFile& file, QString* error)
{
    return RewriteDataFile(
        path, [&](const common::AtomicSink& write) { return WriteCycleRecords(file, write); }, error);
}

bool ReadCycleFile(const QString& path, CycleFile& out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    QString why;
    if (!ReadCycleFile(file, out, &why)) {
        // A device error takes precedence: a failed read looks like missing bytes to the decoder,
        // whose own message would blame the file's contents.
        SetError(error, file.error() != QFileDevice::NoError
                            ? QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString())
                            : QStringLiteral("\"%1\": %2").arg(path, why));
        return false;
    }
    return true;
}

void StampCycleHeader(CycleInfo& info, const QDateTime& when)
{
    // The widths 20, 10, 10 and 8 are those WritePacked gives the same fields.
    info.FileID = vb::FixedText(QString::fromLatin1(kCycleFileID), 20);
    info.Version = vb::FixedText(ProgramVersionText(), 10);
    info.Date = vb::FixedText(DataFileDate(when), 10);
    info.Time = vb::FixedText(DataFileTime(when), 8);
}

CycleFile CycleFileOfTest(CycleInfo& current, const CheckInfo& checkInfo, const std::vector<ControlInfo>& controls,
                          int controlCount, const CycleSteps& steps, const CycleTestData& data, const QDateTime& when)
{
    // The count is held to what a 16-bit field can take. It and the stamp are set in current
    // before the copy below, so the caller's header and the file's agree.
    current.NumberOfControls = static_cast<int16_t>(std::clamp(controlCount, 0, 32767));
    StampCycleHeader(current, when);
    CycleFile f;
    f.info = current;
    f.checkInfo = checkInfo;
    // A list shorter than the count is copied whole; the writer then fills up with default items.
    f.controls.assign(controls.begin(), controls.begin() + std::min<size_t>(controls.size(), current.NumberOfControls));
    const int n = std::max<int>(0, current.NumberOfSteps);
    f.stepRPM.assign(n, 0);
    f.collectData.assign(n, false);
    // The run counts steps from 1 and the file's vectors from 0, so {0, 1000, 2000, 3000} becomes
    // {1000, 2000, 3000}. Steps the run has no entry for keep 0 and false.
    for (int s = 1; s <= n; ++s) {
        if (s < static_cast<int>(steps.RPM.size()))
            f.stepRPM[s - 1] = steps.RPM[s];
        if (s < static_cast<int>(steps.CollectData.size()))
            f.collectData[s - 1] = steps.CollectData[s];
    }
    f.data = data;
    return f;
}

int PartialCycleSteps(const CycleFile& file)
{
    const int n = file.info.NumberOfSteps, c = std::max<int>(0, file.info.NumberCyclesComplete) + 1;
    // With all cycles complete there is no next cycle that could be partial.
    if (n <= 0 || c > file.info.NumberOfCycles)
        return 0;
    int last = 0;
    // Element 9 must hold the step number and element 8 the cycle number. Untouched zeros cannot
    // match, as both start at 1, and whole numbers of this size are exact in a float. If steps 1
    // and 3 match but 2 does not, the result is 3.
    for (int s = 1; s <= n; ++s)
        if (file.data.Inside(9, s, c) && file.data.At(9, s, c) == float(s) && file.data.At(8, s, c) == float(c))
            last = s;
    return last;
}

int StoredCycles(const CycleFile& file)
{
    return std::max<int>(0, file.info.NumberCyclesComplete) + (PartialCycleSteps(file) > 0 ? 1 : 0);
}

int StoredSteps(const CycleFile& file, int cycle)
{
    const int complete = std::max<int>(0, file.info.NumberCyclesComplete);
    if (cycle >= 1 && cycle <= complete)
        return std::max<int>(0, file.info.NumberOfSteps);
    return cycle == complete + 1 ? PartialCycleSteps(file) : 0;
}

int StoredPositions(const CycleFile& file)
{
    const int n = std::max<int>(0, file.info.NumberOfSteps), k = std::max<int>(0, file.info.NumberCyclesComplete);
    // With 5 steps, 3 complete cycles and 2 partial steps this gives 17. Two 16-bit counts
    // multiply to at most 1073676289, which fits an int.
    return n * k + PartialCycleSteps(file);
}

bool CycleHeaderAccepted(const CycleInfo& info, float databaseVersionNumber)
{
    return vb::TrimFixed(info.FileID).trimmed() == QLatin1String(kCycleFileID) &&
           VersionAccepted(info.Version, databaseVersionNumber);
}

}  // namespace records
