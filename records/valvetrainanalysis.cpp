// Routines run on an opened valve-train data file: range search, smoothing, shifts, lift values, zero
// levels, scale labels and the cursor read-out.
#include "records/valvetrainanalysis.h"

#include "common/vbtext.h"

#include <algorithm>
#include <cmath>

namespace records {

std::optional<float> ExactLift(float count, const LiftScaling& s)
{
    const float d = std::abs(static_cast<float>(s.maxLiftCount) - s.baselineMinCount);
    if (d == 0)
        return std::nullopt;
    // d is a magnitude, so the order of the subtraction alone decides the sign. With zero at 3000,
    // full lift at 2100 and a travel of 0.9 on an inverted signal, 2600 counts give 400 x 0.9 /
    // 900 = 0.4.
    return s.invertSignal ? (s.baselineMinCount - count) * s.totalTravel / d
                          : (count - s.baselineMinCount) * s.totalTravel / d;
}

std::optional<float> LiftValue(float count, const LiftScaling& s)
{
    const std::optional<float> v = ExactLift(count, s);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    // Rounding goes through the displayed text, so later arithmetic works with the number the user
    // reads.
    return static_cast<float>(vb::Val(vb::Format(*v, QStringLiteral("0.000"))));
}

LiftReading ReadLifts(float baselineCount, float dataCount, const LiftScaling& scaling)
{
    LiftReading r;
    r.baseline = std::max(LiftValue(baselineCount, scaling).value_or(0.0f), 0.0f);
    r.data = LiftValue(dataCount, scaling).value_or(0.0f);
    // A float does not hold three decimals exactly, so both lifts are rounded again as doubles
    // before they are subtracted; 0.004 less 0.005 then reads -0.001.
    const auto shown = [](float v) { return vb::Val(vb::Format(v, QStringLiteral("0.000"))); };
    r.delta = vb::Val(vb::Format(shown(r.data) - shown(r.baseline), QStringLiteral("0.000")));
    return r;
}

LiftScaleTops ValveTrainScaleTops(float totalTravel, float travelScaleThreshold)
{
    // The argument order matters for a travel that is not a number: its comparisons are false, and
    // the tops become 0.9 and 0.1. An infinite travel gets through the max and is replaced by 1.6
    // below.
    const float yMax = std::max(totalTravel > travelScaleThreshold ? 1.6f : 0.9f, totalTravel);
    return LiftScaleTops{std::isfinite(yMax) ? yMax : 1.6f, totalTravel > 0.9f ? 0.2f : 0.1f};
}

double LiftChartValue(double lift, float yMax) { return 500 + lift * 4500 / yMax; }

double DeltaChartValue(double delta, float deltaMax) { return 2500 + delta * 2500 / deltaMax; }

LiftCountRange FindShiftValue(const SampleArray& data, int n, bool invertSignal)
{
    n = BoundedResolution(n);
    // The search starts at the first sample, so a baseline wholly below 0 or above 4096 keeps its range.
    int high = data.At(0, 0), low = data.At(0, 0);
    for (int d = 1; d < n; ++d) {
        high = std::max<int>(high, data.At(0, d));
        low = std::min<int>(low, data.At(0, d));
    }
    LiftCountRange r;
    // For an inverted signal full lift is the lowest count and the span comes out negative: 3000
    // down to 2100 gives 2100 and -900.
    r.maxLiftCount = static_cast<int16_t>(invertSignal ? low : high);
    const int zero = invertSignal ? high : low;
    r.liftCountSpan = static_cast<int16_t>(r.maxLiftCount - zero);
    return r;
}

bool TestDataValid(const SampleArray& data, int n)
{
    n = BoundedResolution(n);
    for (int d = 0; d < n; ++d)
        if (data.At(1, d) != 0)
            return true;
    return false;
}

void SmoothDatabaseData(const SampleArray& original, SampleArray& working, int lastColumn, int n, int m)
{
    n = BoundedResolution(n);
    lastColumn = std::min(lastColumn, kStepColumns - 1);
    for (int c = 0; c <= lastColumn; ++c) {
        // Each run starts from original, so changing the window does not smooth twice. Rows from n
        // on in working are left as they were.
        Trace in{}, out{};
        for (int d = 0; d < n; ++d)
            in[d] = original.At(c, d);
        SmoothCircular(in, n, m, out);
        for (int d = 0; d < n; ++d)
            working.Set(c, d, out[d]);
    }
}

namespace {
void TurnColumn(SampleArray& a, int column, int n, bool plus)
{
    if (plus) {
        const int16_t kept = a.At(column, n - 1);
        // Runs downward so that each sample is read before its row is overwritten; the other
        // direction has to run upward for the same reason.
        for (int i = n - 1; i >= 1; --i)
            a.Set(column, i, a.At(column, i - 1));
        a.Set(column, 0, kept);
    } else {
        const int16_t kept = a.At(column, 0);
        for (int i = 0; i <= n - 2; ++i)
            a.Set(column, i, a.At(column, i + 1));
        a.Set(column, n - 1, kept);
    }
}

void MoveColumn(SampleArray& a, int column, int n, float s)
{
    for (int d = 0; d < n; ++d) {
        const float moved = static_cast<float>(a.At(column, d)) + s;
        // A step of 0.5 leaves 100 at 100, since 100.5 goes to the even neighbour, but takes 101
        // to 102.
        const double whole = vb::RoundHalfEven(moved);
        // Held to the range before the cast, since converting an out-of-range double to int16_t is
        // undefined.
        a.Set(column, d, static_cast<int16_t>(std::clamp(whole, -32768.0, 32767.0)));
    }
}
}  // namespace

void ShiftDatabaseData(SampleArray& working, SampleArray& original, int column, int n, bool plus)
{
    n = BoundedResolution(n);
    // With n = 0 a plus turn would take its kept sample from row -1, which reads 0, and write that
    // 0 over row 0.
    if (n == 0 || !SampleArray::Inside(column, 0))
        return;
    // Both arrays turn together. A circular average turned by one degree equals the average of the
    // turned samples, so working needs no new smoothing.
    TurnColumn(working, column, n, plus);
    TurnColumn(original, column, n, plus);
}

void ShiftDatabaseDataY(SampleArray& working, SampleArray& original, int column, int n, bool plus, float step)
{
    n = BoundedResolution(n);
    if (!SampleArray::Inside(column, 0) || !std::isfinite(step))
        return;
    const float s = plus ? step : -step;
    MoveColumn(working, column, n, s);
    MoveColumn(original, column, n, s);
}

ZeroLevels FindZeroLevels(const SampleArray& data, int step, int n, int degreesAverageLowest, bool invertSignal)
{
    n = BoundedResolution(n);
    ZeroLevels z;
    if (n == 0)
        return z;
    // Zero lift lies at the low counts, or at the high counts of an inverted signal.
    const auto further = [invertSignal](float a, float b) { return invertSignal ? std::max(a, b) : std::min(a, b); };
    const int last = n - 1;  // the last degree drawn
    z.baselineMinCount = data.At(0, 0);
    z.stepMinCount = data.At(step, 0);
    for (int d = 1; d <= last; ++d) {
        z.baselineMinCount = further(z.baselineMinCount, data.At(0, d));
        z.stepMinCount = further(z.stepMinCount, data.At(step, d));
    }
    const int k = degreesAverageLowest;
    if (k <= 1)
        return z;
    // Int(mean) over the first k degrees and over degrees last-k .. last-1, each counting only the
    // degrees the revolution holds; a stretch that holds none has no average.
    auto average = [&](int column, int from) -> std::optional<float> {
        double sum = 0;
        int count = 0;
        for (int d = std::max(from, 0); d < std::min(from + k, n); ++d, ++count)
            sum += data.At(column, d);
        if (count == 0)
            return std::nullopt;
        // Rounds down below 0 as well: a mean of -4.5 gives -5, where a plain cast would give -4.
        return static_cast<float>(std::floor(sum / count));
    };
    auto level = [&](int column, float extreme) {
        // With one sample and k = 5 the end stretch runs from -5 up to but not including row 0, so
        // it is empty and the first stretch alone sets the level. With both present, means of 110
        // and 120 give 110, or 120 for an inverted signal.
        const std::optional<float> first = average(column, 0), end = average(column, last - k);
        if (first && end)
            return further(*first, *end);
        return first ? *first : end ? *end : extreme;
    };
    z.baselineMinCount = level(0, z.baselineMinCount);
    z.stepMinCount = level(step, z.stepMinCount);
    return z;
}

namespace {
// Label 9 is the top, each lower label one step less; a rounding rest at the zero label reads 0.
std::vector<double> ScaleValues(float top, float step)
{
    std::vector<double> values;
    for (int k = 0; k < 10; ++k) {
        // Each value is taken from the top rather than summed up, so rounding errors do not pile
        // up. A delta scale with top 0.1 and step 0.02 puts 0 at label 4 and -0.08 at label 0.
        double v = static_cast<double>(top) - (9 - k) * static_cast<double>(step);
        if (std::abs(v) < std::abs(step) * 1e-4)
            v = 0;
        values.push_back(v);
    }
    return values;
}

QStringList Texts(const std::vector<double>& values, const QString& pattern)
{
    QStringList labels;
    for (double v : values)
        labels << vb::Format(v, pattern);
    return labels;
}
}  // namespace

QStringList LiftScaleLabels(bool delta, float yMax)
{
    return Texts(ScaleValues(yMax, delta ? yMax / 5 : yMax / 9), QStringLiteral("0.000"));
}

QStringList VelocityScaleLabels(bool database, float yMax, float yMin)
{
    const float step = (yMax - yMin) / 9;
    if (!database)
        return Texts(ScaleValues(yMax, step), QStringLiteral("0.000"));
    return VelocityLabelTexts(ScaleValues(yMax, step), step);
}

QStringList VelocityLabelTexts(const std::vector<double>& values, double step)
{
    // Two decimals at most, more on a window whose labels lie less than a hundredth apart.
    const double s = std::abs(step);
    // The test for s > 0 keeps log10 away from 0. A step of 0.004 gives ceil(2.4) + 1 = 4
    // decimals.
    const int most = s > 0 && s < 0.01 ? std::min(6, 1 + static_cast<int>(std::ceil(-std::log10(s)))) : 2;
    for (int decimals = 0; decimals <= most; ++decimals) {
        const QString pattern = decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
        const QStringList texts = Texts(values, pattern);
        bool close = true;
        // With a step of 0.5, a value of 0.5 shown as a whole number is off by 0.5, more than the
        // 0.5 / 20 = 0.025 allowed, so one decimal is tried next.
        for (size_t k = 0; k < values.size(); ++k)
            close = close && std::abs(vb::Val(texts[static_cast<int>(k)]) - values[k]) <= s / 20;
        if (close || decimals == most) {
            QStringList out = texts;
            for (QString& t : out)
                if (vb::Val(t) == 0)
                    t = vb::Format(0.0, pattern);  // reads 0, not -0
            return out;
        }
    }
    return {};
}

ReadOut ComputeReadOut(double x, bool skipSubtraction, const SampleArray& working, int step, int n,
                       const std::vector<int16_t>& rpm, const LiftScaling& scaling)
{
    ReadOut r;
    n = std::max(BoundedResolution(n), 1);
    // Written as a negation so that a position that is not a number also becomes 1.
    if (!(x > 0))
        x = 1;
    // The cursor stays on the samples of the revolution: past the last one nothing was measured.
    r.cursorX = static_cast<int>(std::clamp(std::floor(x), 1.0, double(n)));
    r.degree = QString::number(r.cursorX);
    // The cursor counts from 1 and rows from 0: position 181 reads row 180, or row 181 when the
    // subtraction is skipped. In that case the limit n - 1 keeps the last position inside the
    // samples.
    const int degree = std::min(skipSubtraction ? r.cursorX : r.cursorX - 1, n - 1);
    // Without a divisor every lift reads 0, so nothing of an earlier file stays shown.
    const LiftReading lifts = ReadLifts(working.At(0, degree), working.At(step, degree), scaling);
    r.baseline = vb::Format(lifts.baseline, QStringLiteral("0.000"));
    if (!rpm.empty())
        r.baselineRpm = rpm[0];
    r.dataStep = step >= 1;
    if (!r.dataStep)
        return r;  // a test stopped after its baseline has no data to read
    r.data = vb::Format(lifts.data, QStringLiteral("0.000"));
    r.delta = vb::Format(lifts.delta, QStringLiteral("0.000"));
    if (step < static_cast<int>(rpm.size()))
        r.dataRpm = rpm[step];
    return r;
}

float VelocityValue(int16_t count, float lowLimit, float highLimit)
{
    return lowLimit + count / 4096.0f * (highLimit - lowLimit);
}

double VelocityChartValue(int16_t count, float lowLimit, float highLimit)
{
    // The upper nine tenths of the range carry the trace: with limits 0 and 100 a count of 0
    // stands at 10, 2048 at 55 and 4096 at 100.
    const double low = lowLimit, range = static_cast<double>(highLimit) - low;
    return low + range / 10 + 0.9 * (VelocityValue(count, lowLimit, highLimit) - low);
}

}  // namespace records
