/*
 * Converts a valve-train record to and from its packed bytes, and moves those bytes to and from
 * disk. The file stores no block lengths, so the encoder, the decoder and the size function derive
 * them from the header's three counts and the velocity flag, and have to change together. Both
 * read overloads end in DecodeValveTrainFile, which does the checking; both writers send what
 * EncodeValveTrainFile returns. A test that has just stopped goes through ValveTrainFileOfTest
 * first, which turns its step count into a last-column index and shifts its RPM list.
 */
#include "records/valvetrainfile.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"
#include "records/datafolder.h"

#include <QFile>
#include <algorithm>

namespace records {

namespace {
constexpr qint64 kRpmStart = kValveTrainInfoPackedSize + kCheckInfoPackedSize;  // 2396

// K is an index, so K + 1 columns are stored: N = 720 and K = 1 give 2 * 720 * 2 = 2880 bytes. The
// 64-bit factors keep large header counts from overflowing.
qint64 SampleBlockBytes(const ValveTrainInfo& info)
{
    return 2LL * info.EncoderResolution * (static_cast<qint64>(info.NumberStepsComplete) + 1);
}
}  // namespace

// With T = 2, K = 1, N = 720 and velocity: 2396 + 6 + 2 * 2880 = 8162. Negative counts are not
// caught here and can make the result too small or negative, so a caller checks the counts first
// or clamps the result.
qint64 ValveTrainFileSize(const ValveTrainInfo& info)
{
    return kRpmStart + 2LL * (static_cast<qint64>(info.NumberOfSteps) + 1) +
           SampleBlockBytes(info) * (info.DoVelocity ? 2 : 1);
}

QByteArray EncodeValveTrainFile(const ValveTrainFile& f)
{
    const int t = std::max<int>(0, f.info.NumberOfSteps);
    // The floor is -1, not 0, because K is an index: -1 makes the column loops run zero times,
    // where 0 would write one column.
    const int k = std::max<int>(-1, f.info.NumberStepsComplete);
    const int n = std::max<int>(0, f.info.EncoderResolution);
    RecordWriter w;
    w.Reserve(static_cast<int>(kRpmStart + 2LL * (t + 1) + 2LL * n * (k + 1) * (f.info.DoVelocity ? 2 : 1)));
    WritePacked(w, f.info);
    WritePacked(w, f.checkInfo);
    for (int j = 0; j <= t; ++j)
        w.Int16(j < static_cast<int>(f.rpm.size()) ? f.rpm[j] : 0);
    auto block = [&](const SampleArray& a) {
        for (int c = 0; c <= k; ++c)
            for (int d = 0; d < n; ++d)
                w.Int16(a.At(c, d));
    };
    block(f.data);
    if (f.info.DoVelocity)
        block(f.velocity);
    return w.Data();
}

bool DecodeValveTrainFile(const QByteArray& bytes, ValveTrainFile& out, QString* error)
{
    // This covers both fixed-size records, so neither ReadPacked below can run out of bytes.
    if (bytes.size() < kRpmStart) {
        SetError(error, QStringLiteral("The file is too short for a valve-train data file (%1 bytes).").arg(bytes.size()));
        return false;
    }
    // The header is checked before the record with its two sample arrays is built.
    ValveTrainInfo info;
    RecordReader r(bytes);
    ReadPacked(r, info);
    const int t = info.NumberOfSteps, k = info.NumberStepsComplete, n = info.EncoderResolution;
    if (t < 0 || k < 0 || n < 0) {
        SetError(error, QStringLiteral("The file's header holds a negative count (steps %1, last column %2, "
                                       "samples per revolution %3).")
                            .arg(t)
                            .arg(k)
                            .arg(n));
        return false;
    }
    // K is the last index and so has to stay below the column count, while N is a count and may
    // equal its maximum.
    if (k >= kStepColumns || n > kMaxEncoderResolution) {
        SetError(error, QStringLiteral("The file holds %1 step columns of %2 samples; at most %3 columns of %4 "
                                       "samples can be shown.")
                            .arg(k + 1)
                            .arg(n)
                            .arg(kStepColumns)
                            .arg(kMaxEncoderResolution));
        return false;
    }
    // The size is meaningful once negative counts are out. It is also what bounds T: 32000 steps
    // would need 64002 bytes of RPM list.
    const qint64 need = ValveTrainFileSize(info);
    if (need > bytes.size()) {
        SetError(error, QStringLiteral("The file is damaged: its header names %1 steps and %2 columns of %3 samples, "
                                       "which need %4 bytes, but the file holds %5.")
                            .arg(t)
                            .arg(k + 1)
                            .arg(n)
                            .arg(need)
                            .arg(bytes.size()));
        return false;
    }
    ValveTrainFile f;
    f.info = std::move(info);
    ReadPacked(r, f.checkInfo);
    f.rpm.resize(t + 1);
    for (int16_t& rpm : f.rpm)
        rpm = r.Int16();
    auto block = [&](SampleArray& a) {
        for (int c = 0; c <= k; ++c)
            for (int d = 0; d < n; ++d)
                a.Set(c, d, r.Int16());
    };
    block(f.data);
    if (f.info.DoVelocity)
        block(f.velocity);
    if (r.Failed()) {
        SetError(error, QStringLiteral("The file ends before its last block."));
        return false;
    }
    // The caller's record is replaced here, after the last check, so each failure above leaves it
    // as it was.
    out = std::move(f);
    return true;
}

bool WriteValveTrainFile(const QString& path, const ValveTrainFile& file, QString* error)
{
    return common::WriteFileAtomically(path, EncodeValveTrainFile(file), error);
}

bool RewriteValveTrainFile(const QString& path, const ValveTrainFile& file, QString* error)
{
    return RewriteDataFile(path, EncodeValveTrainFile(file), error);
}

bool ReadValveTrainFile(QIODevice& in, ValveTrainFile& out, QString* error)
{
    // The header names the record's size; whatever its counts, no record is larger than kLargest.
    constexpr qint64 kLargest = kRpmStart + 2LL * (32767 + 1) + 2LL * 2 * kMaxEncoderResolution * kStepColumns;
    QByteArray bytes = in.read(kValveTrainInfoPackedSize);
    ValveTrainInfo info;
    RecordReader r(bytes);
    ReadPacked(r, info);
    // A header cut short asks for nothing more, and the decoder then reports the short file. The
    // clamp keeps absurd counts from requesting gigabytes; the decoder refuses those counts
    // afterwards.
    const qint64 need = r.Failed() ? 0 : std::clamp<qint64>(ValveTrainFileSize(info), 0, kLargest);
    if (need > bytes.size())
        bytes += in.read(need - bytes.size());
    return DecodeValveTrainFile(bytes, out, error);
}

bool ReadValveTrainFile(const QString& path, ValveTrainFile& out, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    QString why;
    if (!ReadValveTrainFile(file, out, &why)) {
        // A failed read looks like a short file to the decoder, so the device's own error takes
        // precedence over the decoder's message.
        SetError(error, file.error() != QFileDevice::NoError
                            ? QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString())
                            : QStringLiteral("\"%1\": %2").arg(path, why));
        return false;
    }
    return true;
}

void StampValveTrainHeader(ValveTrainInfo& info, const QDateTime& when)
{
    info.FileID = vb::FixedText(QString::fromLatin1(kValveTrainFileID), 20);
    info.Version = vb::FixedText(ProgramVersionText(), 10);
    info.Date = vb::FixedText(DataFileDate(when), 10);
    info.Time = vb::FixedText(DataFileTime(when), 8);
}

ValveTrainFile ValveTrainFileOfTest(ValveTrainInfo& current, const CheckInfo& checkInfo,
                                    const std::vector<int16_t>& stepRPM, const SampleArray& data,
                                    const SampleArray& velocity, const QDateTime& when)
{
    StampValveTrainHeader(current, when);
    // Turns the number of finished steps into the index of the last column, 2 into 1. It has to
    // come before the copy into f.info, and a second call with the same header would decrease it
    // again.
    current.NumberStepsComplete = static_cast<int16_t>(current.NumberStepsComplete - 1);
    ValveTrainFile f;
    f.info = current;
    f.checkInfo = checkInfo;
    const int t = std::max<int>(0, current.NumberOfSteps);
    f.rpm.assign(t + 1, 0);
    // Shifts the list down by one: {0, 1500, 2500} with T = 2 becomes {1500, 2500, 0}. Steps that
    // stepRPM lacks stay 0.
    for (int j = 0; j < t; ++j)
        f.rpm[j] = j + 1 < static_cast<int>(stepRPM.size()) ? stepRPM[j + 1] : 0;
    f.data = data;
    // Left at its default otherwise, as the decoder leaves it, so a stored record and its reread
    // copy compare equal.
    if (current.DoVelocity)
        f.velocity = velocity;
    return f;
}

}  // namespace records
