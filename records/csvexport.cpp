/*
 * Turns an opened valve-train file into comma-separated text and writes it to disk. The text is
 * built completely in memory, header first, then the lift lines and, if recorded, the velocity
 * lines, and is converted to Windows-1252 once at the end. The write function only passes that
 * result to the atomic writer.
 */
#include "records/csvexport.h"

#include "common/atomicwrite.h"
#include "common/vbtext.h"

#include <cmath>

namespace records {

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

// Fixed-width header text as stored, NUL padding shown as blanks.
QString Stored(const QString& s, int width) { return vb::FixedText(QString(s).replace(QChar(0), QLatin1Char(' ')), width); }
}  // namespace

// Takes the header, RPM and limits from file but the samples from the two arrays passed in, so the
// caller must pass arrays that belong to that file.
QByteArray ValveTrainCsv(const QString& fileName, const ValveTrainFile& file, const SampleArray& working,
                         const SampleArray& workingVelocity, const LiftScaling& scaling)
{
    const ValveTrainInfo& h = file.info;
    // Index of the last column, not a count: 1 exports two columns, -1 exports none.
    const int last = std::clamp<int>(h.NumberStepsComplete, -1, kStepColumns - 1);
    const int n = BoundedResolution(h.EncoderResolution);
    // Decided once for the whole export, so the note and the lift lines agree.
    const bool rawCounts = !ExactLift(0, scaling);

    QString out;
    out += QStringLiteral("  File Name: ") + fileName + kLineEnd;
    out += QStringLiteral("Time & Date: ") + Stored(h.Time, 8) + QLatin1Char(' ') + Stored(h.Date, 10) + kLineEnd;
    out += QStringLiteral("   Comments: ") + Stored(file.checkInfo.Comments, 234) + kLineEnd;
    if (rawCounts)
        out += QStringLiteral("Note: the baseline has no lift span, so the values are raw counts");
    // Ends the note or, without one, forms the empty line; the lines below keep their positions
    // either way.
    out += kLineEnd;
    out += QStringLiteral("Degree,");
    // A column without an RPM entry gets 0, which keeps the heading as wide as the sample lines.
    for (int s = 0; s <= last; ++s)
        out += QString::number(s < static_cast<int>(file.rpm.size()) ? file.rpm[s] : 0) + QLatin1Char(',');
    out += kLineEnd;
    for (int d = 0; d < n; ++d) {
        out += QString::number(d) + QLatin1Char(',');
        for (int s = 0; s <= last; ++s) {
            const float raw = working.At(s, d);
            // Scaled lift is rounded in double, half to even at the sixth decimal, and only then
            // narrowed for printing.
            float v = raw;
            if (!rawCounts)
                v = static_cast<float>(vb::RoundHalfEven(static_cast<double>(*ExactLift(raw, scaling)) * 1e6) / 1e6);
            out += vb::StrSingle(v) + QLatin1Char(',');
        }
        out += kLineEnd;
    }
    // The index restarts at 0 with no heading between the blocks.
    if (h.DoVelocity) {
        for (int d = 0; d < n; ++d) {
            out += QString::number(d) + QLatin1Char(',');
            for (int s = 0; s <= last; ++s)
                out += vb::StrSingle(VelocityValue(workingVelocity.At(s, d), h.VelLowLimit, h.VelHighLimit)) +
                       QLatin1Char(',');
            out += kLineEnd;
        }
    }
    return vb::ToCp1252(out);
}

bool ExportValveTrain(const QString& path, const QString& fileName, const ValveTrainFile& file,
                      const SampleArray& working, const SampleArray& workingVelocity, const LiftScaling& scaling,
                      QString* error)
{
    return common::WriteFileAtomically(path, ValveTrainCsv(fileName, file, working, workingVelocity, scaling), error);
}

}  // namespace records
