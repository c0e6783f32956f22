#pragma once
// The test-data file open on the database page: its own records, apart from the working records of
// the test runs and the options pages. A cycle file keeps its header, check info, screen items, step
// tables and values; a valve-train file its header, check info, RPM list and samples as stored
// (original, what a rewrite stores) and the working copies the views draw (smoothed), with the
// analysis state the page derives from them.
#include "records/cyclefile.h"
#include "records/valvetrainanalysis.h"
#include "records/valvetrainfile.h"

#include <QString>
#include <QStringList>

namespace records {

class TestDocument {
public:
    enum class Kind { None, Cycle, ValveTrain };

    Kind kind() const { return kind_; }
    bool CycleOpen() const { return kind_ == Kind::Cycle; }
    bool ValveTrainOpen() const { return kind_ == Kind::ValveTrain; }
    const QString& FileName() const { return fileName_; }

    // Edits not yet written.
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    // Opens a cycle data file. A file that cannot be read, fails the header test (FileID and version
    // up to databaseVersionNumber) or is damaged gives false with a message and leaves the document
    // exactly as it was.
    bool OpenCycleFile(const QString& path, float databaseVersionNumber, QString* error);

    // Opens a valve-train data file, converting a file of the older format in place first (*converted
    // then set). Then checks for step data, picks the step whose RPM is lastRpm (column 1 when none
    // has it), finds the lift count range of the baseline and smooths by the file's SmoothingNumber.
    // A failure leaves the document as it was (a converted file stays converted).
    bool OpenValveTrainFile(const QString& path, int lastRpm, QString* error, bool* converted = nullptr);

    // Rewrites the open file from the records, the same records in the same order, keeping the bytes
    // past them (the file keeps its size); clears Changed on success. False with a message (and Changed kept) when nothing is open or the file could not be
    // written.
    bool Save(QString* error);

    // No file open; the records are emptied.
    void Close();

    // ---- Cycle file ----
    CycleFile& Cycle() { return cycle_; }
    const CycleFile& Cycle() const { return cycle_; }
    // 1-based index of the first screen item that is a strip chart; 0 when there is none.
    int StripChartIndex() const;

    // ---- Valve-train file ----
    // Header (options and graph settings), check info, RPM list and the samples as stored.
    ValveTrainFile& ValveTrain() { return valveTrain_; }
    const ValveTrainFile& ValveTrain() const { return valveTrain_; }
    const SampleArray& Working() const { return working_; }
    const SampleArray& WorkingVelocity() const { return workingVelocity_; }

    // The shown data step column: 1..NumberStepsComplete, or 0 when the test stopped after its
    // baseline and holds no data step.
    int CurrentStep() const { return currentStep_; }
    void SetCurrentStep(int step);
    int LastColumn() const { return valveTrain_.info.NumberStepsComplete; }
    int16_t Rpm(int column) const;
    // Column 1 holds step data.
    bool DataValid() const { return dataValid_; }
    const LiftCountRange& Range() const { return range_; }
    const ZeroLevels& Zero() const { return zero_; }

    // Recomputes the zero levels of the baseline and the shown step (as the lift drawing does).
    const ZeroLevels& UpdateZeroLevels(int degreesAverageLowest);
    // Lift scaling with the current zero level of the baseline.
    LiftScaling Scaling() const;

    // Edits; each marks the document changed.
    void SetSmoothingNumber(int m);      // held to 0..100, then smooths
    void ShiftDegrees(bool plus);        // the shown step, one degree
    void ShiftCounts(bool plus, float step);  // the shown step, up or down by step counts

    // Rebuilds the working copy from the stored samples with the header's SmoothingNumber.
    void Smooth();

    // Writes the export file with the zero level found afresh from the working samples.
    bool ExportCsv(const QString& path, int degreesAverageLowest, QString* error);

private:
    void AnalyseValveTrain(int lastRpm);

    Kind kind_ = Kind::None;
    QString fileName_;
    bool changed_ = false;

    CycleFile cycle_;

    ValveTrainFile valveTrain_;
    SampleArray working_;
    SampleArray workingVelocity_;
    int currentStep_ = 1;
    bool dataValid_ = false;
    LiftCountRange range_;
    ZeroLevels zero_;
};

// Captions of a strip chart's six scale labels, one on each line of its five-gap grid, from a data
// set's range: the low value, the low value made whole plus whole multiples of (high - low) / 5 made
// whole first, and the high value.
QStringList CycleScaleLabels(float low, float high);

// Height on a strip chart (0 at the data set's low value, 5000 at its high value) of a value in the
// data set's own unit, so that a trace stands where its scale labels read; low must differ from high.
double StripChartHeight(double low, double high, double value);

}  // namespace records
