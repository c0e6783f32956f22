/*
 * Turns a valve-train file of the older layout into a current one under the same path. The
 * conversion reads the whole file into memory, decodes header and samples into an
 * OldValveTrainInfo and a SampleArray, maps these onto a new ValveTrainFile, and only then writes.
 * One RecordReader runs through header and samples without seeking, so the order and widths of the
 * reads are the file layout itself. Failures before the write come back as a message with the file
 * untouched.
 */
#include "records/oldvalvetrainfile.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"
#include "records/binaryrecord.h"
#include "records/datafolder.h"

#include <QFileInfo>

namespace records {

namespace {
// The CheckInfo counterparts of the numeric check values, by index (FileVersion has none).
QString CheckInfo::*const kCheckValueFields[kOldCheckValues] = {
    &CheckInfo::DurationLashInt,      &CheckInfo::DurationLashExh,      &CheckInfo::Duration050Int,
    &CheckInfo::Duration050Exh,       &CheckInfo::LiftInt,              &CheckInfo::LiftExh,
    &CheckInfo::LashInt,              &CheckInfo::LashExh,              &CheckInfo::InstalledPressureInt,
    &CheckInfo::InstalledPressureExh, &CheckInfo::OpenPressureInt,      &CheckInfo::OpenPressureExh,
    &CheckInfo::RatioInt,             &CheckInfo::RatioExh,             &CheckInfo::ValveDiameterInt,
    &CheckInfo::ValveDiameterExh,     &CheckInfo::ValveLengthInt,       &CheckInfo::ValveLengthExh,
    &CheckInfo::ValveWeightInt,       &CheckInfo::ValveWeightExh,       &CheckInfo::DiameterInt,
    &CheckInfo::DiameterExh,          &CheckInfo::LengthInt,            &CheckInfo::LengthExh,
    nullptr,                          &CheckInfo::PushRodWeightInt,     &CheckInfo::PushRodWeightExh,
};

// Looks up the field's descriptor by its member pointer and stores through SetField, so the text
// is fitted to the field by the same route for each value. A member with no entry in
// kCheckInfoFields is left as it was.
void SetByMember(CheckInfo& ci, QString CheckInfo::*member, const QString& text)
{
    for (const CheckInfoField& f : kCheckInfoFields)
        if (f.member == member)
            SetField(ci, f, text);
}
}  // namespace

// Reads the fields in file order, and a changed width shifts everything after it.
// PointsPerRevolution starts at byte 30, NumberOfSteps at 62, the check values at 484 and LastStep
// at 602.
void ReadPacked(RecordReader& r, OldValveTrainInfo& o)
{
    o.FileID = r.Text(30);
    o.PointsPerRevolution = r.Int16();
    o.Date = r.Text(12);
    o.Time = r.Text(8);
    // These bytes are not kept, but must be passed over to get from byte 52 to NumberOfSteps at
    // 62.
    r.Skip(10);
    o.NumberOfSteps = r.Int16();
    o.TotalTravel = r.Single();
    o.InvertSignal = r.Int16();
    for (QString* t : {&o.TestNumber, &o.ObjectOfTest, &o.CamshaftNumber, &o.ValveSpringNumber, &o.RockerArms,
                       &o.CylinderHead, &o.PushRods, &o.Retainers, &o.Locks})
        *t = r.Text(20);
    o.Comments = r.Text(234);
    for (float& v : o.CheckValues)
        v = r.Single();
    o.SmoothingNumber = r.Int16();
    o.InstalledHeightInt = r.Single();
    o.InstalledHeightExh = r.Single();
    o.LastStep = r.Int16();
    for (int16_t& rpm : o.StepRPM)
        rpm = r.Int16();
    // Moves from byte 706 to 836, the end of the header. The sample loop in
    // DecodeOldValveTrainFile goes on with the same reader and relies on it standing there.
    r.Skip(130);
}

bool IsOldValveTrainHeader(const QByteArray& head)
{
    // Only the first 20 of the 30 FileID characters count. A head shorter than that is compared as
    // far as it goes, so an empty file does not match.
    return vb::TrimFixed(vb::FromCp1252(head.left(20))).trimmed() == QLatin1String(kOldValveTrainFileID);
}

bool DecodeOldValveTrainFile(const QByteArray& bytes, OldValveTrainInfo& info, SampleArray& samples, QString* error)
{
    // Must come before ReadPacked, which reads the full header without looking at the length.
    if (bytes.size() < kOldValveTrainInfoPackedSize) {
        SetError(error, QStringLiteral("The file is too short for an older valve-train data file (%1 bytes).")
                            .arg(bytes.size()));
        return false;
    }
    // Header and samples are built in locals, so a failure leaves the caller's info and samples as
    // they were.
    OldValveTrainInfo o;
    RecordReader r(bytes);
    ReadPacked(r, o);
    const int last = o.LastStep, points = o.PointsPerRevolution;
    // The range test has to precede the length test: a LastStep of -2 with 720 points would need
    // 836 - 1440 = -604 bytes, which any file satisfies. LastStep is an index, so 50 is the
    // highest that fits 51 entries.
    if (last < 0 || last >= kOldStepRpmEntries || points < 0 || points > kMaxEncoderResolution) {
        SetError(error, QStringLiteral("The older file names %1 step columns of %2 samples; at most %3 columns of "
                                       "%4 samples can be converted.")
                            .arg(last + 1)
                            .arg(points)
                            .arg(kOldStepRpmEntries)
                            .arg(kMaxEncoderResolution));
        return false;
    }
    // Two bytes per sample and LastStep + 1 columns, as column 0 is stored too. With 720 points
    // and LastStep 2 this is 836 + 4320 = 5156. Bytes beyond that are ignored.
    const qint64 need = kOldValveTrainInfoPackedSize + 2LL * points * (last + 1);
    if (need > bytes.size()) {
        SetError(error, QStringLiteral("The older file is damaged: its samples need %1 bytes, but the file holds %2.")
                            .arg(need)
                            .arg(bytes.size()));
        return false;
    }
    // The file holds all samples of one column before the next, so the column must be the outer
    // loop.
    SampleArray s;
    for (int c = 0; c <= last; ++c)
        for (int d = 0; d < points; ++d)
            s.Set(c, d, r.Int16());
    info = std::move(o);
    samples = std::move(s);
    return true;
}

ValveTrainFile AssignOldValuesToNewVariables(const OldValveTrainInfo& old, const SampleArray& samples)
{
    ValveTrainFile f;
    ValveTrainInfo& h = f.info;
    h.FileID = vb::FixedText(QString::fromLatin1(kValveTrainFileID), 20);
    h.Version = vb::FixedText(ProgramVersionText(), 10);
    // The older date has 12 characters and the new one 10, so "03-04-2025xy" keeps "03-04-2025".
    h.Date = vb::FixedText(old.Date.left(10), 10);
    h.Time = vb::FixedText(old.Time, 8);
    h.Description = vb::FixedText(old.TestNumber, 50);
    // The decoder already guarantees this range; the clamp keeps the array indexes below valid for
    // a header filled in some other way.
    const int last = std::clamp<int>(old.LastStep, 0, kOldStepRpmEntries - 1);
    // The larger count wins, so no stored column lacks an RPM entry: 2 steps with LastStep 5 gives
    // 5, and 6 with LastStep 2 stays 6.
    const int steps = std::max<int>(old.NumberOfSteps, last);
    h.NumberOfSteps = static_cast<int16_t>(steps);
    h.NumberStepsComplete = static_cast<int16_t>(last);
    h.MaxNumberSteps = old.NumberOfSteps;
    h.TotalTravel = old.TotalTravel;
    h.InvertSignal = old.InvertSignal != 0;
    h.SmoothingNumber = old.SmoothingNumber;
    h.EncoderResolution = old.PointsPerRevolution;
    h.BaselineColor = 0xFF0000;
    h.BaselineWidth = 1;
    h.DataLineColor = 0xFF;
    h.DataLineWidth = 1;
    h.DeltaLineColor = 0xFFFF;
    h.DeltaLineWidth = 1;
    h.GraphBackColor = 0;
    // The constant does not fit a positive int32_t; the cast keeps its bit pattern, which is what
    // gets stored.
    h.GridLineColor = static_cast<int32_t>(0x8000000B);
    h.DoVelocity = false;

    CheckInfo& ci = f.checkInfo;
    const std::pair<QString CheckInfo::*, const QString*> texts[] = {
        {&CheckInfo::TestNumber, &old.TestNumber},       {&CheckInfo::ObjectOfTest, &old.ObjectOfTest},
        {&CheckInfo::CamshaftNumber, &old.CamshaftNumber}, {&CheckInfo::ValveSpringNumber, &old.ValveSpringNumber},
        {&CheckInfo::RockerArms, &old.RockerArms},       {&CheckInfo::CylinderHead, &old.CylinderHead},
        {&CheckInfo::PushRods, &old.PushRods},           {&CheckInfo::Retainers, &old.Retainers},
        {&CheckInfo::Locks, &old.Locks},                 {&CheckInfo::Comments, &old.Comments},
    };
    for (const auto& [member, text] : texts)
        SetByMember(ci, member, *text);
    // Entry 24 has a null member pointer and is passed over, which keeps the later entries at
    // their own indexes.
    for (int k = 0; k < kOldCheckValues; ++k)
        if (kCheckValueFields[k])
            SetByMember(ci, kCheckValueFields[k], vb::SingleText(old.CheckValues[k]));
    SetByMember(ci, &CheckInfo::InstalledHeightInt, vb::SingleText(old.InstalledHeightInt));
    SetByMember(ci, &CheckInfo::InstalledHeightExh, vb::SingleText(old.InstalledHeightExh));
    // The older header has no values for these, so they are set to empty text through SetField,
    // which pads them like the other fields.
    for (auto member : {&CheckInfo::RockerStyle, &CheckInfo::SpringRate, &CheckInfo::ValveStemDiameter,
                        &CheckInfo::WallThickness, &CheckInfo::FulcrumLength})
        SetByMember(ci, member, QString());

    // Index 0 is the baseline, hence steps + 1 entries. The older list ends at index 50, so
    // entries past it stay 0.
    f.rpm.assign(steps + 1, 0);
    for (int s = 0; s <= steps && s < kOldStepRpmEntries; ++s)
        f.rpm[s] = old.StepRPM[s];
    for (int c = 0; c <= last; ++c)
        for (int d = 0; d < old.PointsPerRevolution; ++d)
            f.data.Set(c, d, samples.At(c, d));
    return f;
}

// The caller must have recognised the header with IsOldValveTrainHeader, since neither this
// function nor the decoder looks at FileID.
bool ConvertOldValveTrainFile(const QString& path, QString* error)
{
    QByteArray bytes;
    if (!ReadDataFileBytes(path, &bytes, error))
        return false;
    OldValveTrainInfo old;
    SampleArray samples;
    QString why;
    if (!DecodeOldValveTrainFile(bytes, old, samples, &why)) {
        // The decoder's message does not name the file, so the path is put in front. Passing both
        // texts to one arg call keeps a %2 inside the path from being replaced.
        SetError(error, QStringLiteral("\"%1\": %2").arg(path, why));
        return false;
    }
    // The conversion writes the new format in the file's place (the old file stays whole until then).
    QString writeError;
    if (WriteValveTrainFile(path, AssignOldValuesToNewVariables(old, samples), &writeError))
        return true;
    SetError(error, QStringLiteral("\"%1\" is a valve-train test in the older format. To open it, the program converts "
                                   "it to the new format in its place, and so it needs to write into its folder; "
                                   "that failed, and the file is left as it was.\r\n%2")
                        .arg(QFileInfo(path).fileName(), writeError));
    return false;
}

}  // namespace records
