// Dynamic duration and the bounce search of one step of an opened valve-train file.
#include "records/valvetrainanalysis.h"

#include "common/vbtext.h"

#include <algorithm>
#include <vector>

namespace records {

namespace {
QString DegreeText(int d) { return vb::Format(d, QStringLiteral("0.0")); }

// A crossing between two samples, rounded to one decimal and shown as plain number text.
QString CrossingText(float x)
{
    const float rounded = static_cast<float>(vb::Val(vb::Format(x, QStringLiteral("0.0"))));
    return vb::SingleText(rounded);
}
}  // namespace

DurationRows ClearedDurationRows(const std::array<float, kDurationLevels>& levels)
{
    DurationRows rows;
    for (int k = 0; k < kDurationLevels; ++k) {
        rows[k].lift = vb::Format(levels[k], QStringLiteral(".000"));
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
    // The trace is stored with its high point at n / 2: it rises before it and falls from it on.
    const int risingLast = n / 2 - 1, fallingFirst = n / 2, fallingLast = n - 1;
    std::vector<float> lift(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) {
        const auto v = LiftValue(working.At(step, d), scaling);
        if (!v)
            return rows;  // no divisor: the rows stay as cleared
        lift[d] = *v;
    }
    const float peak = *std::max_element(lift.begin(), lift.end());
    for (int k = 0; k < kDurationLevels; ++k) {
        const float v = levels[k];
        DurationRow& row = rows[k];
        // A level the trace never reaches has no crossing, as level 0 has none.
        if (!(v > scaling.totalTravel) && v != 0 && !(v > peak)) {
            for (int d = 0; d <= risingLast; ++d) {
                if (lift[d] < v)
                    continue;
                // At degree 0 no earlier sample brackets the level: the opening is degree 0 itself.
                if (lift[d] == v || d == 0)
                    row.open = DegreeText(d);
                else
                    row.open = CrossingText((d - 1) + (v - lift[d - 1]) / (lift[d] - lift[d - 1]));
                break;
            }
            for (int d = fallingFirst; d <= fallingLast; ++d) {
                if (lift[d] > v)
                    continue;
                // When the sample before already lies at or below the level nothing brackets it.
                if (lift[d] == v || !(lift[d - 1] > v))
                    row.close = DegreeText(d);
                else
                    row.close = CrossingText((d - 1) + (lift[d - 1] - v) / (lift[d - 1] - lift[d]));
                break;
            }
        }
        const float delta = static_cast<float>(vb::Val(row.close)) - static_cast<float>(vb::Val(row.open));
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
