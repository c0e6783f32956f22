/*
 * Holds the one open test file and keeps its stored records apart from the copies that are drawn.
 * Opening reads and checks a file in a local record and replaces the document only after that has
 * succeeded. For valve-train data the analysis then runs on the fresh working copy, and its step,
 * lift range and zero levels feed the later scaling, shifts and export. Saving writes the stored
 * records, so smoothing never reaches the samples in the file.
 */
#include "records/testdocument.h"

#include "common/vbtext.h"
#include "records/csvexport.h"
#include "records/datafolder.h"
#include "records/oldvalvetrainfile.h"

#include <QFile>

namespace records {

bool TestDocument::OpenCycleFile(const QString& path, float databaseVersionNumber, QString* error)
{
    CycleFile file;
    if (!ReadCycleFile(path, file, error))
        return false;
    if (!CycleHeaderAccepted(file.info, databaseVersionNumber)) {
        SetError(error, QStringLiteral("\"%1\" is not a cycle data file this program can open.").arg(path));
        return false;
    }
    // Nothing can fail from here on. Closing first also drops valve-train data, analysis state and
    // the changed flag of the previous file.
    Close();
    cycle_ = std::move(file);
    kind_ = Kind::Cycle;
    fileName_ = path;
    return true;
}

bool TestDocument::OpenValveTrainFile(const QString& path, int lastRpm, QString* error, bool* converted)
{
    if (converted)
        *converted = false;
    // The block closes the file before the conversion replaces it under the same path; an open
    // handle can block that on Windows.
    QByteArray head;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            SetError(error, QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
            return false;
        }
        head = f.read(kValveTrainInfoPackedSize);
    }
    // The head alone decides whether to convert. Afterwards the file is read from disk like any
    // current one, so both formats share the checks below.
    if (IsOldValveTrainHeader(head)) {
        if (!ConvertOldValveTrainFile(path, error))
            return false;
        if (converted)
            *converted = true;
    }
    ValveTrainFile file;
    if (!ReadValveTrainFile(path, file, error))
        return false;
    if (vb::TrimFixed(file.info.FileID).trimmed() != QLatin1String(kValveTrainFileID)) {
        SetError(error, QStringLiteral("\"%1\" is not a valve-train data file.").arg(path));
        return false;
    }
    Close();
    valveTrain_ = std::move(file);
    kind_ = Kind::ValveTrain;
    fileName_ = path;
    // The working copies start unsmoothed, which AnalyseValveTrain relies on.
    working_ = valveTrain_.data;
    workingVelocity_ = valveTrain_.velocity;
    AnalyseValveTrain(lastRpm);
    return true;
}

void TestDocument::AnalyseValveTrain(int lastRpm)
{
    const ValveTrainInfo& h = valveTrain_.info;
    // Validity and lift range are taken from the raw samples, so both must be found before Smooth
    // overwrites working_.
    dataValid_ = TestDataValid(working_, h.EncoderResolution);
    currentStep_ = LastColumn() >= 1 ? 1 : 0;
    // The search starts at 1 because column 0 is the baseline, and the first match wins. With RPMs
    // 800, 900, 1000 and lastRpm 1000, step 2 is shown.
    for (int s = 1; s <= LastColumn(); ++s) {
        if (Rpm(s) == lastRpm) {
            currentStep_ = s;
            break;
        }
    }
    range_ = FindShiftValue(working_, h.EncoderResolution, h.InvertSignal);
    if (h.SmoothingNumber > 0)
        Smooth();
    // Zero levels need an averaging width that is not known here, so they stay at their defaults
    // until UpdateZeroLevels runs.
    zero_ = ZeroLevels();
}

bool TestDocument::Save(QString* error)
{
    bool ok = false;
    if (kind_ == Kind::Cycle)
        ok = RewriteCycleFile(fileName_, cycle_, error);
    else if (kind_ == Kind::ValveTrain)
        ok = RewriteValveTrainFile(fileName_, valveTrain_, error);
    else
        SetError(error, QStringLiteral("No data file is open."));
    if (ok)
        changed_ = false;
    return ok;
}

void TestDocument::Close()
{
    *this = TestDocument();
}

int TestDocument::StripChartIndex() const
{
    for (size_t i = 0; i < cycle_.controls.size(); ++i)
        if (KindOf(cycle_.controls[i]) == ControlKind::StripChart)
            return static_cast<int>(i) + 1;
    return 0;
}

void TestDocument::SetCurrentStep(int step)
{
    // The test for a data step also protects the clamp, whose lower bound must not exceed its
    // upper one.
    currentStep_ = LastColumn() >= 1 ? std::clamp(step, 1, LastColumn()) : 0;
}

int16_t TestDocument::Rpm(int column) const
{
    // The column count comes from the header and not from this list, so an index without an entry
    // gives 0.
    return column >= 0 && column < static_cast<int>(valveTrain_.rpm.size()) ? valveTrain_.rpm[column] : 0;
}

const ZeroLevels& TestDocument::UpdateZeroLevels(int degreesAverageLowest)
{
    // The result is kept because Scaling reads its baseline level; a changed step or shifted
    // samples need a new call.
    zero_ = FindZeroLevels(working_, currentStep_, valveTrain_.info.EncoderResolution, degreesAverageLowest,
                           valveTrain_.info.InvertSignal);
    return zero_;
}

LiftScaling TestDocument::Scaling() const
{
    return LiftScaling{zero_.baselineMinCount, range_.maxLiftCount, valveTrain_.info.TotalTravel,
                       valveTrain_.info.InvertSignal};
}

void TestDocument::SetSmoothingNumber(int m)
{
    // Limited before narrowing, so a large number becomes 100 and cannot wrap. Smooth reads the
    // value from the header, so it must be set first.
    valveTrain_.info.SmoothingNumber = static_cast<int16_t>(std::clamp(m, 0, 100));
    Smooth();
    changed_ = true;
}

void TestDocument::ShiftDegrees(bool plus)
{
    // Takes both the working and the stored samples, so the shift does not have to wait for a new
    // smoothing pass.
    ShiftDatabaseData(working_, valveTrain_.data, currentStep_, valveTrain_.info.EncoderResolution, plus);
    changed_ = true;
}

void TestDocument::ShiftCounts(bool plus, float step)
{
    ShiftDatabaseDataY(working_, valveTrain_.data, currentStep_, valveTrain_.info.EncoderResolution, plus, step);
    changed_ = true;
}

void TestDocument::Smooth()
{
    // Starts from the stored samples each time, so repeated smoothing does not add up.
    SmoothDatabaseData(valveTrain_.data, working_, LastColumn(), valveTrain_.info.EncoderResolution,
                       valveTrain_.info.SmoothingNumber);
}

bool TestDocument::ExportCsv(const QString& path, int degreesAverageLowest, QString* error)
{
    if (kind_ != Kind::ValveTrain) {
        SetError(error, QStringLiteral("No valve-train data file is open."));
        return false;
    }
    // Must run before Scaling is evaluated in the next call, which uses the baseline level found
    // here. The new levels stay in the document after the export.
    UpdateZeroLevels(degreesAverageLowest);
    return ExportValveTrain(path, fileName_, valveTrain_, working_, workingVelocity_, Scaling(), error);
}

QStringList CycleScaleLabels(float low, float high)
{
    // Halves go to the even number. For 2.5 to 15 the step 2.5 becomes 2 and the base 2, giving
    // 2.5, 4, 6, 8, 10 and 15, so the last gap can differ from the others.
    const double step = vb::RoundHalfEven((static_cast<double>(high) - low) / 5);
    const double base = vb::RoundHalfEven(low);
    QStringList labels{vb::SingleText(low)};
    for (int k = 1; k <= 4; ++k)
        labels << vb::WholeText(base + k * step);
    labels << vb::SingleText(high);
    return labels;
}

// With a range of 20 to 120, the value 70 gives 2500. Values outside the range are not held back:
// 130 gives 5500.
double StripChartHeight(double low, double high, double value) { return (value - low) / (high - low) * 5000; }

}  // namespace records
