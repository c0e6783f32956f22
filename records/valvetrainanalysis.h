#pragma once
// Valve-train sample analysis as pure functions: the reduction of many revolutions to one centred
// curve while a test runs, and the routines run on an opened data file (range search, smoothing,
// shifts, lift values, zero levels, scale labels, cursor read-out, dynamic duration, bounce search).
// Nothing here draws, reads a file or shows a message.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace records {

constexpr int kStepColumns = 81;            // column 0 the baseline, columns 1..80 the later steps
constexpr int kDegreeRows = 721;            // rows 0..720; one revolution uses rows 0..N-1
constexpr int kMaxEncoderResolution = 720;  // samples per revolution at most
constexpr int kRangeCheckSpan = 500;        // a baseline span below this fails the range check

// Sample counts of every step column and degree row; the element of column c and row d lies at
// linear index d * 81 + c, as the data files and the test address them. Reads outside the array
// give 0 and writes outside it are ignored.
class SampleArray {
public:
    // Zeroed and copied as whole blocks (memset and memcpy), never element by element.
    SampleArray() : values_(new int16_t[kCells]()) {}
    SampleArray(const SampleArray& o) : values_(new int16_t[kCells]) { std::memcpy(values_.get(), o.values_.get(), kBytes); }
    SampleArray(SampleArray&&) noexcept = default;
    SampleArray& operator=(const SampleArray& o)
    {
        if (this != &o) {
            if (!values_)
                values_.reset(new int16_t[kCells]);
            std::memcpy(values_.get(), o.values_.get(), kBytes);
        }
        return *this;
    }
    SampleArray& operator=(SampleArray&& o) noexcept
    {
        values_.swap(o.values_);
        return *this;
    }

    static bool Inside(int column, int degree)
    {
        return column >= 0 && column < kStepColumns && degree >= 0 && degree < kDegreeRows;
    }
    int16_t At(int column, int degree) const
    {
        return Inside(column, degree) ? values_[degree * kStepColumns + column] : 0;
    }
    void Set(int column, int degree, int16_t v)
    {
        if (Inside(column, degree))
            values_[degree * kStepColumns + column] = v;
    }
    void Clear() { std::memset(values_.get(), 0, kBytes); }
    bool operator==(const SampleArray& o) const { return std::memcmp(values_.get(), o.values_.get(), kBytes) == 0; }

private:
    static constexpr int kCells = kStepColumns * kDegreeRows;
    static constexpr size_t kBytes = sizeof(int16_t) * kCells;

    std::unique_ptr<int16_t[]> values_;
};

// One revolution of per-degree counts (rows 0..720).
using Trace = std::array<int16_t, kDegreeRows>;

// Samples per revolution held to 0..720, so every loop over a revolution stays inside a column.
int BoundedResolution(int encoderResolution);

// ---- Processing of a collection while a test runs ----

// A raw board word as a 12-bit count: the signed word divided by 16, rounded half to even, low 12 bits.
int16_t CountFromRawWord(int16_t raw);

// Per degree p (samples p, p + n, p + 2n, ... below sampleCount): pointsDrop times the first highest
// and the first lowest remaining sample are dropped (counted as 0), then the rounded sum is divided
// by the rounded cyclesToAverage in whole numbers. Returns false, leaving averaged all zero, when
// cyclesToAverage rounds to 0.
bool AverageSamples(const std::vector<float>& samples, int sampleCount, int n, int pointsDrop,
                    float cyclesToAverage, Trace& averaged);

// Circular moving average over rows 0..n-1: row i averages rows i - m/2 .. i - m/2 + m - 1 taken round
// the revolution, the 32-bit sum divided by m and rounded down. m below 2 copies the rows.
void SmoothCircular(const Trace& in, int n, int m, Trace& out);

// Row of the first highest value (first lowest when invert) among rows 0..n-1.
int FindHighPoint(const Trace& trace, int n, bool invert);

// Baseline span of rows 0..n-1: highest minus lowest (lowest minus highest when invert).
int16_t TraceSpan(const Trace& trace, int n, bool invert);

// The working traces and flags of one valve-train test. The run calls StartBaseline at the test start,
// on a return to step 1 and on Collect Data at step 1; each collection then runs SetupAverages and
// CenterHighPoint.
class SampleProcessor {
public:
    struct Settings {
        int encoderResolution = 720;
        int pointsDrop = 0;
        float cyclesToAverage = 1;
        int smoothingNumber = 0;
        int type = 1;  // 0 unipolar, 1 bipolar
        bool invertSignal = false;
    };

    // The next collection is a baseline: its high point is searched again.
    void StartBaseline();

    // Averages and smooths the samples of one collection (rows 0..sampleCount-1 of analogValues).
    // Returns false when the number of revolutions to average rounds to 0.
    bool SetupAverages(const std::vector<float>& analogValues, int sampleCount, const Settings& s);

    // Turns the latest averages so the baseline's high point lies at mid-revolution and stores the
    // unsmoothed centred curve: a baseline into column 0 of data, a later collection into column
    // stepIndex - 1 of target (the displacement or the velocity array). Returns false when that
    // column does not exist (step index outside 1..81); nothing is stored then.
    bool CenterHighPoint(const Settings& s, int stepIndex, SampleArray& data, SampleArray& target);

    // The live range search over the baseline display trace: sets BaselineSpan and tells whether the
    // range-check question is due (a span below 500 counts on a signal that is not inverted).
    bool LiveRangeSearchFails(const Settings& s);

    const Trace& UnsmoothedTrace() const { return unsmoothed_; }
    const Trace& AveragedTrace() const { return averaged_; }
    const Trace& CentredTrace() const { return centred_; }
    const Trace& CentredUnsmoothedTrace() const { return centredUnsmoothed_; }
    const Trace& BaselineDisplayTrace() const { return baselineDisplay_; }
    int HighPointIndex() const { return highPointIndex_; }
    int16_t BaselineSpan() const { return baselineSpan_; }
    bool HighPointNotFound() const { return highPointNotFound_; }
    bool BaseLineCycle() const { return baseLineCycle_; }

private:
    Trace unsmoothed_{};
    Trace averaged_{};
    Trace centred_{};
    Trace centredUnsmoothed_{};
    Trace baselineDisplay_{};
    int highPointIndex_ = 0;
    int16_t baselineSpan_ = 0;
    bool highPointNotFound_ = true;
    bool baseLineCycle_ = true;
};

// ---- Routines on an opened data file ----

// How counts become lift: zero lift at baselineMinCount, full lift (totalTravel) at maxLiftCount.
struct LiftScaling {
    float baselineMinCount = 0;
    int16_t maxLiftCount = 0;
    float totalTravel = 0;
    bool invertSignal = false;
};

// The lift of one count before any rounding: (count - baselineMinCount) x totalTravel over
// |maxLiftCount - baselineMinCount|, the sign reversed for an inverted signal, in single precision;
// empty when maxLiftCount equals baselineMinCount (no divisor).
std::optional<float> ExactLift(float count, const LiftScaling& scaling);

// The lift of one count, rounded to three decimals ("0.000" read back); empty without a divisor or
// when the lift is not a finite number.
std::optional<float> LiftValue(float count, const LiftScaling& scaling);

// What the database view reads and draws at one degree from the baseline count and the shown step's
// count: the baseline lift (a negative lift reads 0), the step's lift, and their difference taken
// from the two three-decimal values. Every lift reads 0 without a divisor.
struct LiftReading {
    float baseline = 0;
    float data = 0;
    double delta = 0;
};
LiftReading ReadLifts(float baselineCount, float dataCount, const LiftScaling& scaling);

// The top of the lift scale (Ymax: 1.6 above the threshold, else 0.9, raised to totalTravel where
// that is higher, so a full lift stays on the chart) and of the delta scale (DeltaMax).
struct LiftScaleTops {
    float yMax = 0, deltaMax = 0;
};
LiftScaleTops ValveTrainScaleTops(float totalTravel, float travelScaleThreshold);

// Chart units (0..5000, ten labels a tenth apart from 500 up) of the lift graphs: zero lift at 500
// (label 0), yMax at 5000 (label 9).
double LiftChartValue(double lift, float yMax);
// Chart units of the delta graph: 0 at 2500 (label 4), deltaMax at 5000 (label 9), -0.8 deltaMax at
// 500 (label 0).
double DeltaChartValue(double delta, float deltaMax);

// Range search of the baseline column (rows 0..n-1 of column 0).
struct LiftCountRange {
    int16_t maxLiftCount = 0;
    int16_t liftCountSpan = 0;
};
LiftCountRange FindShiftValue(const SampleArray& data, int n, bool invertSignal);

// Column 1 holds a sample that is not 0 (rows 0..n-1).
bool TestDataValid(const SampleArray& data, int n);

// Rebuilds columns 0..lastColumn of working from original with the moving average of m samples.
void SmoothDatabaseData(const SampleArray& original, SampleArray& working, int lastColumn, int n, int m);

// Turns column by one degree in both arrays: plus moves every sample one degree later, the last
// wrapping to degree 0; otherwise one degree earlier.
void ShiftDatabaseData(SampleArray& working, SampleArray& original, int column, int n, bool plus);

// Moves every sample of column up (plus) or down by step counts in both arrays, each rounded half to
// even and held to the 16-bit range.
void ShiftDatabaseDataY(SampleArray& working, SampleArray& original, int column, int n, bool plus,
                        float step);

// Zero-lift counts of the baseline and of the shown step as the lift drawing finds them: the minima
// of rows 0..n-1 (maxima for an inverted signal), or, when degreesAverageLowest is above 1, the
// smaller (larger) of the averages of the first and of the last degreesAverageLowest rows, each over
// the rows the revolution holds.
struct ZeroLevels {
    float baselineMinCount = 4096;
    float stepMinCount = 4096;
};
ZeroLevels FindZeroLevels(const SampleArray& data, int step, int n, int degreesAverageLowest, bool invertSignal);

// Captions of the ten scale labels, index 0 at the bottom: the lift scale (top yMax, steps yMax / 9,
// or yMax / 5 for the delta scale), formatted "0.000"; the velocity scale (yMin to yMax in nine
// steps) in whole numbers on the database view where they read true (VelocityLabelTexts) and
// formatted "0.000" on the live view.
QStringList LiftScaleLabels(bool delta, float yMax);
QStringList VelocityScaleLabels(bool database, float yMax, float yMin = 0);
// Texts of velocity label values on the database view: whole numbers where each then reads within a
// twentieth of the label step of its value, else one decimal, or two.
QStringList VelocityLabelTexts(const std::vector<double>& values, double step);

// The cursor read-out of the database view at chart position x over n samples per revolution. The
// three lift texts read 0.000 when the lift has no divisor; step 0 (no data step) leaves the data and
// delta texts empty.
struct ReadOut {
    int cursorX = 1;        // the chart cursor, rounded down and held to 1..n
    QString degree;         // the cursor x as text
    QString data;           // lift of the shown step, "0.000"
    QString baseline;       // lift of the baseline, "0.000", a negative lift shown as 0.000
    QString delta;          // data text minus baseline text, "0.000"
    int16_t baselineRpm = 0;
    int16_t dataRpm = 0;
    bool dataStep = false;  // a data step is shown
};
ReadOut ComputeReadOut(double x, bool skipSubtraction, const SampleArray& working, int step, int n,
                       const std::vector<int16_t>& rpm, const LiftScaling& scaling);

// The velocity of a stored velocity count: the count's share of 4096 over the limits, from the low one.
float VelocityValue(int16_t count, float lowLimit, float highLimit);
// Where a velocity count stands on a velocity chart whose full scale runs from lowLimit to highLimit:
// the low limit a tenth of the range above the bottom (at label 0, as the lift's zero), the high
// limit at the top, so that the trace reads as its labels lowLimit..highLimit.
double VelocityChartValue(int16_t count, float lowLimit, float highLimit);

// ---- Dynamic duration ----

constexpr int kDurationLevels = 8;
struct DurationRow {
    QString lift;   // the level (DurationLevelText)
    QString open;   // opening degree
    QString close;  // closing degree
    QString delta;  // close minus open, "0.0"
};
using DurationRows = std::array<DurationRow, kDurationLevels>;

// A level as the set-up dialog and the window show it: ".000" (0.3 gives ".300"); a level finer than
// that shows all its digits (0.4025 gives ".4025").
QString DurationLevelText(float level);

// Rows as the window shows them before a computation: the levels, open and close "0", delta "0".
DurationRows ClearedDurationRows(const std::array<float, kDurationLevels>& levels);

// Opening, closing and their difference for every level of column step of working, searched from the
// step's own highest point outward round the revolution: the opening where the trace last rises
// through the level before its top, the closing where it first falls to it after. A level equal to
// the top opens and closes at the top. Degrees are shown within the revolution (0 to n); an event
// that runs past its end counts its delta on into the next one. A level of 0, above totalTravel or
// above the trace's top is not searched. A trace whose lowest lift equals a level opens from the
// last sample on it before the top; one that never comes down to a level has neither opening nor
// closing for it. Rows stay cleared when the lift has no divisor or no data step (step 0) is shown.
DurationRows DynamicDurations(const std::array<float, kDurationLevels>& levels, const SampleArray& working,
                              int step, int n, const LiftScaling& scaling);

// ---- Bounce search of one step ----

struct BounceRegion {
    int startDegree = 0;  // first degree above the threshold after closing
    int endDegree = 0;    // last degree of the run
    int peakDegree = 0;
    float peakLift = 0;
};

// The lift curve of one step column (720 degrees, the read-out's scaling) and the bounce regions
// after its closing: runs of degrees past the closing point where the lift rises above the bounce
// threshold again. Closing is the first degree past the high point where the lift is at or below the
// threshold; the threshold is kBounceFraction of the curve's peak lift.
class RPM {
public:
    static constexpr float kBounceFraction = 0.02f;

    void SetData(const SampleArray& working, int step, int n, const LiftScaling& scaling);
    void FindBumps();

    const std::vector<float>& Curve() const { return curve_; }
    int ClosingDegree() const { return closingDegree_; }  // -1 when the curve never closes
    const std::vector<BounceRegion>& Bumps() const { return bumps_; }

private:
    std::vector<float> curve_;
    int closingDegree_ = -1;
    std::vector<BounceRegion> bumps_;
};

}  // namespace records
