// Dynamic duration and the bounce search of one step of an opened valve-train file.
#include "records/valvetrainanalysis.h"

#include "common/vbtext.h"

#include <algorithm>
#include <vector>

namespace records {

namespace {
QString DegreeText(int d) { return vb::Format(d, QStringLiteral("0.0")); }

// A crossing between two samples at x on the unwrapped axis (-n < x < 2n), rounded to one decimal,
// as the revolution of n samples shows it (0 <= x < n) in plain number text.
QString CrossingText(float x, int n)
{
    if (x < 0)
        x += n;
    else if (x >= n)
        x -= n;
    float rounded = static_cast<float>(vb::Val(vb::Format(x, QStringLiteral("0.0"))));
    if (rounded >= n)
        rounded -= n;
    return vb::SingleText(rounded);
}
}  // namespace

QString DurationLevelText(float level)
{
    // A level typed finer than a thousandth shows whole, so a save stores it unchanged.
    const QString text = vb::Format(level, QStringLiteral(".000"));
    return vb::ToSingle(vb::Val(text)) == level ? text : vb::SingleText(level, vb::LeadingZero::Without);
}

DurationRows ClearedDurationRows(const std::array<float, kDurationLevels>& levels)
{
    DurationRows rows;
    for (int k = 0; k < kDurationLevels; ++k) {
        rows[k].lift = DurationLevelText(levels[k]);
        rows[k].open = rows[k].close = rows[k].delta = QStringLiteral("0");
    }
    return rows;
}

DurationRows DynamicDurations(const std::array<float, kDurationLevels>& levels, const SampleArray& working,
                              int step, int n, const LiftScaling& scaling)
{
    DurationRows rows = ClearedDurationRows(levels);
    n = BoundedResolution(n);
    if (step < 1 || n < 2)
        return rows;
    std::vector<float> lift(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) {
        const auto v = LiftValue(working.At(step, d), scaling);
        if (!v)
            return rows;  // no divisor: the rows stay as cleared
        lift[d] = *v;
    }
    // The step's own highest point, wherever speed or a shift put it: it rises before it and falls
    // after it, round the revolution.
    const auto wrapped = [n](int d) { return ((d % n) + n) % n; };
    const auto at = [&](int d) { return lift[wrapped(d)]; };
    int top = static_cast<int>(std::max_element(lift.begin(), lift.end()) - lift.begin());
    const float peak = lift[top];
    // A flat top counts from its first sample, also where it runs across the end of the revolution;
    // a trace flat all round keeps degree 0.
    if (*std::min_element(lift.begin(), lift.end()) != peak)
        while (at(top - 1) == peak)
            top = wrapped(top - 1);
    for (int k = 0; k < kDurationLevels; ++k) {
        const float v = levels[k];
        DurationRow& row = rows[k];
        bool wraps = false;
        // A level the trace never reaches has no crossing, as level 0 has none.
        if (!(v > scaling.totalTravel) && v != 0 && !(v > peak)) {
            // Opening: back from the top to the last sample below the level; the crossing lies
            // between it and the next. A trace whose lowest point lies on the level rises from the
            // last sample on it; a trace that never comes down to the level has none.
            const bool below = std::any_of(lift.begin(), lift.end(), [v](float l) { return l < v; });
            const auto under = [&](int d) { return at(d) < v || (!below && at(d) == v); };
            int d = top;
            while (d > top - n && !under(d - 1))
                --d;
            const bool opens = d > top - n;
            if (opens) {
                if (at(d) == v)
                    row.open = DegreeText(wrapped(d));
                else if (at(d - 1) == v)
                    row.open = DegreeText(wrapped(d - 1));
                else
                    row.open = CrossingText((d - 1) + (v - at(d - 1)) / (at(d) - at(d - 1)), n);
            }
            // Closing: on from the top to the first sample at or below the level.
            d = top;
            while (d < top + n && at(d) > v)
                ++d;
            const bool closes = d < top + n;
            if (closes) {
                if (at(d) == v)
                    row.close = DegreeText(wrapped(d));
                else
                    row.close = CrossingText((d - 1) + (at(d - 1) - v) / (at(d - 1) - at(d)), n);
            }
            // An event that runs past the end of the revolution closes in the next one.
            wraps = opens && closes;
        }
        float delta = static_cast<float>(vb::Val(row.close)) - static_cast<float>(vb::Val(row.open));
        if (wraps && delta < 0)
            delta += n;
        row.delta = vb::Format(delta, QStringLiteral("0.0"));
    }
    return rows;
}

void RPM::SetData(const SampleArray& working, int step, int n, const LiftScaling& scaling)
{
    n = step >= 1 ? BoundedResolution(n) : 0;  // no data step, no curve
    curve_.assign(kMaxEncoderResolution, 0.0f);
    for (int d = 0; d < n; ++d)
        curve_[d] = LiftValue(working.At(step, d), scaling).value_or(0.0f);
    curve_.resize(n);
    closingDegree_ = -1;
    bumps_.clear();
}

void RPM::FindBumps()
{
    bumps_.clear();
    closingDegree_ = -1;
    if (curve_.empty())
        return;
    const auto peak = std::max_element(curve_.begin(), curve_.end());
    if (!(*peak > 0))
        return;
    const float threshold = *peak * kBounceFraction;
    const int n = static_cast<int>(curve_.size());
    for (int d = static_cast<int>(peak - curve_.begin()) + 1; d < n; ++d) {
        if (curve_[d] <= threshold) {
            closingDegree_ = d;
            break;
        }
    }
    if (closingDegree_ < 0)
        return;
    for (int d = closingDegree_ + 1; d < n; ++d) {
        if (curve_[d] <= threshold)
            continue;
        BounceRegion b;
        b.startDegree = d;
        b.peakDegree = d;
        b.peakLift = curve_[d];
        while (d + 1 < n && curve_[d + 1] > threshold) {
            ++d;
            if (curve_[d] > b.peakLift) {
                b.peakLift = curve_[d];
                b.peakDegree = d;
            }
        }
        b.endDegree = d;
        bumps_.push_back(b);
    }
}

}  // namespace records
