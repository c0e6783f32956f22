#include "database/chartmath.h"

#include "records/testdocument.h"

#include "common/vbtext.h"

#include <algorithm>
#include <climits>
#include <cmath>

using records::ControlInfo;
using records::CycleFile;
using records::StoredCycles;
using records::StoredPositions;
using records::StoredSteps;

namespace database {

PageLayout LayOutPage(double w, double h)
{
    PageLayout l;
    // The left column is a quarter of the page, but never narrower than its graph properties need.
    const double left = std::max(w / 4, kLeftColumnMinWidth);
    l.tree = QRectF(30, 30, left, h / 4);
    const double rightLeft = l.tree.left() + l.tree.width() + 60;
    l.rightSide = QRectF(rightLeft, 0, w - rightLeft - 30, h);
    const double rw = l.rightSide.width(), rh = l.rightSide.height();
    l.list = QRectF(30, 30, rw - 30, rh / 4);
    const double t = h / 4 + 60;
    l.graphBox = QRectF(30, t, rw - 30, rh - t - 40 - kScrollHeight);
    l.vtFrame = QRectF(30, t, left, kVtFrameHeight);
    l.cycleFrame = QRectF(30, t, left, kVtFrameHeight);
    l.checkStrip = QRectF(30, t + kVtFrameHeight + 60, left, kCheckStripHeight);
    l.checkList = QRectF(30, t + kVtFrameHeight + 100 + kCheckStripHeight, left,
                         (kScrollHeight + l.graphBox.height()) - kVtFrameHeight - 100 - kCheckStripHeight);
    l.scroll = QRectF(30, l.list.height() + 60 + l.graphBox.height() + 30, rw - 30, kScrollHeight);
    return l;
}

namespace {
bool ValidSet(int k) { return k >= 1 && k <= records::kDataSets; }
}  // namespace

int SignalSlot(const ControlInfo& chart, int k)
{
    if (!ValidSet(k))
        return -1;
    const int s = chart.DataSetSignal(k);
    return s > 7 ? s + 2 : s;
}

bool IsAnalogSlot(int slot) { return slot >= 0 && slot <= 7; }

float EngineeringValue(const ControlInfo& chart, int k, float raw)
{
    if (!ValidSet(k))
        return 0;
    float c = chart.Type == 0 ? (raw - 2048) * 2 : raw;
    if (chart.Voltage == 1)
        c = c / 5 * 10;
    const float low = chart.DataSetLow(k), high = chart.DataSetHigh(k);
    return low + (high - low) * c / 4096;
}

bool CyclePointY(const ControlInfo& chart, int k, float r, double* y)
{
    if (!ValidSet(k))
        return false;
    const float low = chart.DataSetLow(k), high = chart.DataSetHigh(k);
    if (high == low)
        return false;
    // An analog slot stores counts, a drive slot the value itself.
    const float value = IsAnalogSlot(SignalSlot(chart, k)) ? EngineeringValue(chart, k, r) : r;
    const double v = records::StripChartHeight(low, high, value);
    if (!std::isfinite(v))
        return false;
    *y = v;
    return true;
}

float ShownValue(const ControlInfo& chart, int k, float r)
{
    if (!IsAnalogSlot(SignalSlot(chart, k)))
        return r;
    return static_cast<float>(vb::Val(vb::Format(EngineeringValue(chart, k, r), QStringLiteral("0.00"))));
}

QList<QPointF> CycleTrace(const CycleFile& file, const ControlInfo& chart, int t, double fromX, double toX)
{
    QList<QPointF> out;
    if (t < 0 || t >= std::clamp<int>(chart.NumSignals, 0, records::kDataSets))
        return out;
    if (fromX <= 0 && toX >= 0)
        out.append(QPointF(0, 0));
    const int n = file.info.NumberOfSteps, k = StoredCycles(file), stored = StoredPositions(file);
    if (n <= 0 || k <= 0 || toX < 1 || fromX > double(stored))
        return out;
    // Only the cycles that reach into [fromX, toX] are read.
    const int first = static_cast<int>(std::max(1.0, std::floor((std::max(fromX, 1.0) - 1) / n) + 1));
    const int last = static_cast<int>(std::min<double>(k, std::floor((std::min(toX, double(stored)) - 1) / n) + 1));
    const int slot = SignalSlot(chart, t + 1);
    for (int c = first; c <= last; ++c) {
        for (int s = 1; s <= n; ++s) {
            const double x = double(c - 1) * n + s;
            const bool collected = s - 1 < static_cast<int>(file.collectData.size()) && file.collectData[s - 1];
            double y;
            if (collected && x >= fromX && x <= toX && x <= stored && file.data.Inside(slot, s, c) &&
                CyclePointY(chart, t + 1, file.data.At(slot, s, c), &y))
                out.append(QPointF(x, y));
        }
    }
    // The start point reads 0 at the bottom of a scale from 0; on a scale from any other Low it stands
    // level with the first step drawn, so no line runs to it from a value never measured.
    if (fromX <= 0 && toX >= 0 && out.size() > 1 && chart.DataSetLow(t + 1) != 0)
        out[0].setY(out[1].y());
    return out;
}

QStringList CycleLabels(const ControlInfo& chart, int ch)
{
    if (!ValidSet(ch))
        return {};
    return records::CycleScaleLabels(chart.DataSetLow(ch), chart.DataSetHigh(ch));
}

void CycleAndStep(int p, int n, int* cycle, int* step)
{
    if (n <= 0) {
        *cycle = 0;
        *step = p;
        return;
    }
    if (p % n != 0)
        *cycle = static_cast<int>(std::floor(static_cast<double>(p) / n)) + 1;
    else
        *cycle = p / n;
    *step = *cycle > 1 ? p - (*cycle - 1) * n : p;
}

QString CycleReadOut(const CycleFile& file, const ControlInfo& chart, int ch, double x, int* cursor)
{
    // A long test has more positions than 16 bits count (N x K up to about 4.2 million).
    const int p = static_cast<int>(std::clamp(std::floor(x), double(INT_MIN), double(INT_MAX)));
    if (cursor)
        *cursor = p;
    int cycle, step;
    CycleAndStep(p, file.info.NumberOfSteps, &cycle, &step);
    // A position that holds no stored step (before the first, past the last completed cycle, or a
    // file without data) reads as nothing, not as a value converted from an empty slot.
    const bool stored = cycle >= 1 && step >= 1 && step <= file.info.NumberOfSteps && p <= StoredPositions(file);
    if (!stored)
        return QStringLiteral("Current Cycle: 0 Current Step: 0 Value: 0");
    const float r = file.data.At(SignalSlot(chart, ch), step, cycle);
    return QStringLiteral("Current Cycle: %1 Current Step: %2 Value: %3")
        .arg(cycle)
        .arg(step)
        .arg(vb::SingleText(ShownValue(chart, ch, r)));
}

QString CycleSignalRange(const CycleFile& file, const ControlInfo& chart, int ch, int cycle)
{
    float min = 1e8f, max = -1e7f;
    const int slot = SignalSlot(chart, ch);
    // The range of the steps the printed graph draws: those stored and set to collect.
    const int stored = StoredSteps(file, cycle), steps = stored > 0 ? stored : file.info.NumberOfSteps;
    bool drawn = false;
    for (int i = 1; i <= steps; ++i) {
        const size_t flag = static_cast<size_t>(i - 1);
        if (flag >= file.collectData.size() || !file.collectData[flag])
            continue;
        drawn = true;
        const float v = ShownValue(chart, ch, file.data.At(slot, i, cycle));
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    if (!drawn)
        return QString();
    return vb::SingleText(min) + QStringLiteral(" - ") + vb::SingleText(max);
}

float ZoomFactor(int index) { return index == 0 ? 0.05f : index * 0.1f; }

Window CycleZoomWindow(int index, int steps, double cx, double cy)
{
    const float f = ZoomFactor(index);
    const float h = 5000 * f;
    return Window{cx - steps * f, cx + steps * f, cy - h, cy + h};
}

namespace {
// Each trace starts at x 0 level with its first sample, so no line rises to it from the bottom.
void LevelStartPoints(std::vector<QList<QPointF>>& traces)
{
    for (QList<QPointF>& t : traces)
        if (t.size() > 1)
            t[0].setY(t[1].y());
}
}  // namespace

QStringList ValveTrainScaleLabels(int kind, float scaleTop, float velLow, double fullBottom, double fullTop, double bottom,
                                  double top)
{
    if (bottom == fullBottom && top == fullTop) {
        if (kind == 3)
            return records::VelocityScaleLabels(true, scaleTop, velLow);
        return records::LiftScaleLabels(kind == 1, scaleTop);
    }
    // The full view's scale: label 9 (at fullTop) reads scaleTop, label 0 (a tenth of the range
    // above fullBottom) reads 0, -0.8 DeltaMax on the delta scale, or the low velocity limit.
    const double v9 = scaleTop, v0 = kind == 1 ? -0.8 * scaleTop : kind == 3 ? velLow : 0.0;
    const double y9 = fullTop, y0 = fullTop - 0.9 * (fullTop - fullBottom);
    const double perUnit = y9 == y0 ? 0.0 : (v9 - v0) / (y9 - y0);
    const double labelStep = std::abs((top - bottom) / 10 * perUnit);
    std::vector<double> values;
    for (int k = 0; k < 10; ++k) {
        const double y = top - (9 - k) * (top - bottom) / 10;
        values.push_back(v0 + (y - y0) * perUnit);
    }
    // Velocity reads as finely as its labels need; lift to a thousandth.
    if (kind == 3)
        return records::VelocityLabelTexts(values, labelStep);
    QStringList labels;
    for (double v : values)
        labels << vb::Format(std::abs(v) < 0.0005 ? 0.0 : v, QStringLiteral("0.000"));  // reads 0, not -0
    return labels;
}

LiftTraces ValveTrainLiftTraces(int kind, const records::ValveTrainInfo& hd, const records::SampleArray& working,
                                int step, bool dataValid, const records::LiftScaling& scaling, float travelScaleThreshold)
{
    LiftTraces out;
    const records::LiftScaleTops tops = records::ValveTrainScaleTops(hd.TotalTravel, travelScaleThreshold);
    out.yMax = tops.yMax;
    out.deltaMax = tops.deltaMax;
    // A baseline without a lift span (no divisor) has no lift to draw.
    if (!records::ExactLift(0, scaling))
        return out;
    out.drawn = true;
    const int last = records::BoundedResolution(hd.EncoderResolution) - 1;
    // Step 0: the test stopped after its baseline, so only the baseline is drawn.
    const bool stepShown = step >= 1;
    dataValid = dataValid && stepShown;
    const int traces = kind == 0 ? (stepShown ? 2 : 1) : kind == 1 ? 1 : 3;
    out.traces.assign(traces, {});
    for (int t = 0; t < traces; ++t) {
        const bool delta = (kind == 1 && t == 0) || t == 2;
        out.traces[t].append(QPointF(0, delta ? 2500 : 0));
    }
    if (kind != 0 && kind != 1 && kind != 2)
        return out;
    // Every point stands where the labels read the lift the read-out shows at its degree.
    for (int d = 0; d <= last; ++d) {
        const records::LiftReading r = records::ReadLifts(working.At(0, d), working.At(step, d), scaling);
        const double x = d + 1;
        const double base = records::LiftChartValue(r.baseline, out.yMax), data = records::LiftChartValue(r.data, out.yMax);
        const double delta = records::DeltaChartValue(r.delta, out.deltaMax);
        if (kind == 0) {
            out.traces[0].append(QPointF(x, std::floor(base)));
            if (stepShown)
                out.traces[1].append(QPointF(x, std::floor(data)));
        } else if (kind == 1 && dataValid) {
            out.traces[0].append(QPointF(x, delta));
        } else if (kind == 2 && dataValid) {
            out.traces[0].append(QPointF(x, base));
            out.traces[1].append(QPointF(x, data));
            out.traces[2].append(QPointF(x, delta));
        }
    }
    LevelStartPoints(out.traces);
    return out;
}

std::vector<QList<QPointF>> ValveTrainVelocityTraces(const records::ValveTrainInfo& hd,
                                                     const records::SampleArray& velocity, int step)
{
    const int columns[] = {0, step};
    std::vector<QList<QPointF>> out(step >= 1 ? 2 : 1, QList<QPointF>{QPointF(0, 0)});
    const int last = records::BoundedResolution(hd.EncoderResolution) - 1;
    for (int d = 0; d <= last; ++d)
        for (size_t t = 0; t < out.size(); ++t)
            out[t].append(QPointF(d + 1, records::VelocityChartValue(velocity.At(columns[t], d), hd.VelLowLimit, hd.VelHighLimit)));
    LevelStartPoints(out);
    return out;
}

Window ValveTrainZoomWindow(int index, bool velocity, float velLow, float velHigh, double cx, double cy)
{
    // The velocity graph's full range is the limits themselves, as its labels and its trace read them.
    const double bottom = velocity ? velLow : 0;
    const double top = velocity ? velHigh : 5000;
    if (index >= 10 || index < 0)
        return Window{0, 720, bottom, top};
    const float f = ZoomFactor(index);
    const double w = f * 720, h = f * top;
    return Window{cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
}

}  // namespace database
