#include "records/cyclefile.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"
#include "records/datafolder.h"

namespace records {

namespace {
constexpr qint64 kBlocksStart = kCycleInfoPackedSize + kCheckInfoPackedSize;  // 2362

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
}  // namespace

qint64 CycleDataBytes(int steps, int cycles)
{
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
    values_.assign(static_cast<size_t>(CycleDataBytes(steps, cycles) / 4), 0.0f);
    return true;
}

qint64 CycleFileSize(const CycleInfo& info)
{
    const qint64 k = info.NumberOfControls, n = info.NumberOfSteps;
    return kBlocksStart + kControlInfoPackedSize * k + 4 * n + CycleDataBytes(info.NumberOfSteps, info.NumberOfCycles);
}

QByteArray EncodeCycleFile(const CycleFile& f)
{
    const int k = std::max<int>(0, f.info.NumberOfControls);
    const int n = std::max<int>(0, f.info.NumberOfSteps);
    const int c = std::max<int>(0, f.info.NumberOfCycles);
    RecordWriter w;
    WritePacked(w, f.info);
    WritePacked(w, f.checkInfo);
    for (int i = 0; i < k; ++i)
        WritePacked(w, i < static_cast<int>(f.controls.size()) ? f.controls[i] : ControlInfo());
    for (int s = 0; s < n; ++s)
        w.Int16(s < static_cast<int>(f.stepRPM.size()) ? f.stepRPM[s] : 0);
    for (int s = 0; s < n; ++s)
        w.Bool(s < static_cast<int>(f.collectData.size()) && f.collectData[s]);
    for (int v = 0; v < kCycleValues; ++v)
        for (int s = 0; s <= n; ++s)
            for (int cy = 0; cy <= c; ++cy)
                w.Single(f.data.At(v, s, cy));
    return w.Data();
}

bool DecodeCycleFile(const QByteArray& bytes, CycleFile& out, QString* error)
{
    if (bytes.size() < kBlocksStart) {
        SetError(error, QStringLiteral("The file is too short for a cycle data file (%1 bytes).").arg(bytes.size()));
        return false;
    }
    CycleFile f;
    RecordReader r(bytes);
    ReadPacked(r, f.info);
    ReadPacked(r, f.checkInfo);
    const int k = f.info.NumberOfControls, n = f.info.NumberOfSteps, c = f.info.NumberOfCycles;
    if (k < 0 || n < 0 || c < 0) {
        SetError(error, QStringLiteral("The file's header holds a negative count (items %1, steps %2, cycles %3).")
                            .arg(k)
                            .arg(n)
                            .arg(c));
        return false;
    }
    const qint64 need = CycleFileSize(f.info);
    if (need > bytes.size()) {
        SetError(error, QStringLiteral("The file is damaged: its header names %1 items, %2 steps and %3 cycles, "
                                       "which need %4 bytes, but the file holds %5.")
                            .arg(k)
                            .arg(n)
                            .arg(c)
                            .arg(need)
                            .arg(bytes.size()));
        return false;
    }
    f.controls.resize(k);
    for (ControlInfo& item : f.controls)
        ReadPacked(r, item);
    f.stepRPM.resize(n);
    for (int16_t& rpm : f.stepRPM)
        rpm = r.Int16();
    f.collectData.resize(n);
    for (int s = 0; s < n; ++s)
        f.collectData[s] = r.Bool();
    if (!f.data.Dimension(n, c)) {
        SetError(error, QStringLiteral("The file's data block of %1 steps and %2 cycles is larger than a test may hold.")
                            .arg(n)
                            .arg(c));
        return false;
    }
    for (int v = 0; v < kCycleValues; ++v)
        for (int s = 0; s <= n; ++s)
            for (int cy = 0; cy <= c; ++cy)
                f.data.Set(v, s, cy, r.Single());
    if (r.Failed()) {
        SetError(error, QStringLiteral("The file ends before its last block."));
        return false;
    }
    out = std::move(f);
    return true;
}

bool WriteCycleFile(const QString& path, const CycleFile& file, QString* error)
{
    return common::WriteFileAtomically(path, EncodeCycleFile(file), error);
}

bool ReadCycleFile(const QString& path, CycleFile& out, QString* error)
{
    QByteArray bytes;
    if (!ReadDataFileBytes(path, &bytes, error))
        return false;
    QString why;
    if (!DecodeCycleFile(bytes, out, &why)) {
        SetError(error, QStringLiteral("\"%1\": %2").arg(path, why));
        return false;
    }
    return true;
}

void StampCycleHeader(CycleInfo& info, const QDateTime& when)
{
    info.FileID = vb::FixedText(QString::fromLatin1(kCycleFileID), 20);
    info.Version = vb::FixedText(ProgramVersionText(), 10);
    info.Date = vb::FixedText(DataFileDate(when), 10);
    info.Time = vb::FixedText(DataFileTime(when), 8);
}

CycleFile CycleFileOfTest(CycleInfo& current, const CheckInfo& checkInfo, const std::vector<ControlInfo>& controls,
                          int controlCount, const CycleSteps& steps, const CycleTestData& data, const QDateTime& when)
{
    current.NumberOfControls = static_cast<int16_t>(std::clamp(controlCount, 0, 32767));
    StampCycleHeader(current, when);
    CycleFile f;
    f.info = current;
    f.checkInfo = checkInfo;
    f.controls.assign(controls.begin(), controls.begin() + std::min<size_t>(controls.size(), current.NumberOfControls));
    const int n = std::max<int>(0, current.NumberOfSteps);
    f.stepRPM.assign(n, 0);
    f.collectData.assign(n, false);
    for (int s = 1; s <= n; ++s) {
        if (s < static_cast<int>(steps.RPM.size()))
            f.stepRPM[s - 1] = steps.RPM[s];
        if (s < static_cast<int>(steps.CollectData.size()))
            f.collectData[s - 1] = steps.CollectData[s];
    }
    f.data = data;
    return f;
}

bool CycleHeaderAccepted(const CycleInfo& info, float databaseVersionNumber)
{
    return vb::TrimFixed(info.FileID).trimmed() == QLatin1String(kCycleFileID) &&
           VersionAccepted(info.Version, databaseVersionNumber);
}

}  // namespace records
