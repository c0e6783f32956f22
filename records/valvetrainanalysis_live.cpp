// Reduction of one collection to a centred revolution while a valve-train test runs.
#include "records/valvetrainanalysis.h"

#include "common/vbtext.h"

#include <algorithm>
#include <cmath>

namespace records {

namespace {
// Turns the raw samples of one collection into a trace with one count per degree, turned so that
// the baseline's top lies at mid-revolution, and stores it as a column. StartBaseline arms the
// next collection as the baseline. For each collection SetupAverages must run before
// CenterHighPoint, because it fills the smoothed and unsmoothed traces that the latter turns. The
// baseline's top fixes the turn that later collections reuse. Tops are searched in the smoothed
// trace, while the stored columns take the unsmoothed one.
constexpr float kDropped = 5000;  // no 12-bit count reaches it

// Mid-scale 2048 becomes 0 and the offset is doubled: 4095 gives 4094, 0 gives -4096.
int16_t Unipolar(int16_t v) { return static_cast<int16_t>((v - 2048) * 2); }
}  // namespace

// A negative resolution becomes 0, so loops up to the result run zero times and never index past a
// trace.
int BoundedResolution(int encoderResolution)
{
    return std::clamp(encoderResolution, 0, kMaxEncoderResolution);
}

// The count sits above the low four bits, which only round it, ties to even: 24 / 16 = 1.5 gives
// 2. The mask folds negative words into the upper half, so -16 gives 4095.
int16_t CountFromRawWord(int16_t raw)
{
    const double divided = vb::RoundHalfEven(raw / 16.0);
    return static_cast<int16_t>(static_cast<int>(divided) & 4095);
}

bool AverageSamples(const std::vector<float>& samples, int sampleCount, int n, int pointsDrop,
                    float cyclesToAverage, Trace& averaged)
{
    // Cleared before the checks, so a refused call leaves zeros and no earlier trace.
    averaged.fill(0);
    n = BoundedResolution(n);
    sampleCount = std::clamp(sampleCount, 0, static_cast<int>(samples.size()));
    // The divisor isn't reduced by the dropped samples, so the caller has to allow for them: 10,
    // 30, 20, 30, 10 with one round leaves 60, to be divided by 3.
    const double divisor = vb::RoundHalfEven(cyclesToAverage);
    if (!(std::abs(divisor) >= 1) || n == 0)
        return false;
    std::vector<float> degree;
    for (int p = 0; p < n; ++p) {
        degree.clear();
        for (int i = p; i < sampleCount; i += n)
            degree.push_back(samples[i]);
        for (int round = 0; round < pointsDrop; ++round) {
            float high = 0, low = 4096;
            for (float v : degree) {
                if (v == kDropped)
                    continue;
                if (v > high)
                    high = v;
                if (v < low)
                    low = v;
            }
            bool highDropped = false, lowDropped = false;
            // The else matters when all remaining values are equal: the first goes as the high and
            // the second as the low, so a round still drops two. A lone remaining sample goes as
            // the high.
            for (float& v : degree) {
                if (!highDropped && v == high) {
                    v = kDropped;
                    highDropped = true;
                } else if (!lowDropped && v == low) {
                    v = kDropped;
                    lowDropped = true;
                }
            }
        }
        double sum = 0;
        for (float v : degree)
            sum += v == kDropped ? 0 : v;
        const double whole = vb::RoundHalfEven(sum);
        const double quotient = std::trunc(whole / divisor);
        averaged[p] = static_cast<int16_t>(std::clamp(quotient, -32768.0, 32767.0));
    }
    return true;
}

// The window of m rows starts m / 2 rows before i, so an even m leans backwards: m = 2 averages
// rows i - 1 and i. The two traces must be distinct, since later windows still read rows already
// written to the output.
void SmoothCircular(const Trace& in, int n, int m, Trace& out)
{
    n = BoundedResolution(n);
    if (m < 2 || n == 0) {
        std::copy(in.begin(), in.begin() + n, out.begin());
        return;
    }
    // The window start kept inside the revolution, however long the window.
    int w = ((n - (m / 2) % n) % n + n) % n;
    for (int i = 0; i < n; ++i) {
        int32_t sum = 0;
        for (int k = 0, r = w; k < m; ++k) {
            sum += in[r];
            if (++r == n)
                r = 0;
        }
        out[i] = static_cast<int16_t>(std::floor(static_cast<double>(sum) / m));
        if (++w == n)
            w = 0;
    }
}

// The strict comparison keeps the first of equal tops. An inverted signal has its top at the
// lowest count.
int FindHighPoint(const Trace& trace, int n, bool invert)
{
    n = BoundedResolution(n);
    int row = 0;
    int best = invert ? 4096 : 0;
    for (int i = 0; i < n; ++i) {
        if (invert ? trace[i] < best : trace[i] > best) {
            best = trace[i];
            row = i;
        }
    }
    return row;
}

int16_t TraceSpan(const Trace& trace, int n, bool invert)
{
    n = BoundedResolution(n);
    int high = 0, low = 4096;
    for (int i = 0; i < n; ++i) {
        high = std::max<int>(high, trace[i]);
        low = std::min<int>(low, trace[i]);
    }
    return static_cast<int16_t>(invert ? low - high : high - low);
}

void SampleProcessor::StartBaseline()
{
    highPointNotFound_ = true;
    baseLineCycle_ = true;
}

bool SampleProcessor::SetupAverages(const std::vector<float>& analogValues, int sampleCount, const Settings& s)
{
    const int n = BoundedResolution(s.encoderResolution);
    const bool ok = AverageSamples(analogValues, sampleCount, n, s.pointsDrop, s.cyclesToAverage, averaged_);
    if (s.smoothingNumber < 2) {
        std::copy(averaged_.begin(), averaged_.begin() + n, unsmoothed_.begin());
        return ok;
    }
    // Smoothing can't run in place, hence the scratch trace.
    Trace scratch{};
    SmoothCircular(averaged_, n, s.smoothingNumber, scratch);
    std::copy(averaged_.begin(), averaged_.begin() + n, unsmoothed_.begin());
    std::copy(scratch.begin(), scratch.begin() + n, averaged_.begin());
    return ok;
}

bool SampleProcessor::CenterHighPoint(const Settings& s, int stepIndex, SampleArray& data, SampleArray& target)
{
    const int n = BoundedResolution(s.encoderResolution);
    const bool wasBaselineSearch = highPointNotFound_;
    if (n == 0) {
        // Even an empty revolution uses up the baseline request.
        highPointNotFound_ = baseLineCycle_ = false;
        return false;
    }
    if (highPointNotFound_)
        highPointIndex_ = FindHighPoint(averaged_, n, s.invertSignal);
    const int shift = n / 2 - highPointIndex_;
    for (int i = 0; i < n; ++i) {
        // The second modulo handles a negative shift: a top at 700 of 720 gives -340, and row 0
        // lands on 380.
        const int to = ((i + shift) % n + n) % n;
        centred_[to] = averaged_[i];
        centredUnsmoothed_[to] = unsmoothed_[i];
    }
    for (int i = 0; i < n; ++i) {
        if (baseLineCycle_) {
            if (s.type != 0) {
                baselineDisplay_[i] = centred_[i];
            } else {
                baselineDisplay_[i] = Unipolar(centred_[i]);
                centredUnsmoothed_[i] = Unipolar(centredUnsmoothed_[i]);
            }
            data.Set(0, i, centredUnsmoothed_[i]);
        } else {
            averaged_[i] = centred_[i];
        }
    }
    bool stored = true;
    if (!wasBaselineSearch) {
        const int d = FindHighPoint(averaged_, n, s.invertSignal);
        if (d > 600 || d < 120) {
            Trace turnedAveraged{}, turnedUnsmoothed{};
            for (int i = 0; i < n; ++i) {
                const int to = i < 360 ? i + 360 : i - 360;
                turnedAveraged[to] = averaged_[i];
                turnedUnsmoothed[to] = centredUnsmoothed_[i];
            }
            for (int i = 0; i < n; ++i) {
                averaged_[i] = s.type != 0 ? turnedAveraged[i] : Unipolar(turnedAveraged[i]);
                centredUnsmoothed_[i] = s.type != 0 ? turnedUnsmoothed[i] : Unipolar(turnedUnsmoothed[i]);
            }
        } else if (s.type == 0) {
            // Converted only after the search, which starts from 0: a raw top of 2000 would become
            // -96 and never be found.
            for (int i = 0; i < n; ++i) {
                averaged_[i] = Unipolar(averaged_[i]);
                centredUnsmoothed_[i] = Unipolar(centredUnsmoothed_[i]);
            }
        }
        if (!baseLineCycle_) {
            const int column = stepIndex - 1;
            // False tells the caller that the step has no column; the traces held here are updated
            // all the same.
            stored = column >= 0 && column < kStepColumns;
            if (stored)
                for (int i = 0; i < n; ++i)
                    target.Set(column, i, centredUnsmoothed_[i]);
        }
    }
    highPointNotFound_ = false;
    baseLineCycle_ = false;
    return stored;
}

// Also refreshes the span that it tests. The span comes from the smoothed baseline, which for type
// 0 is already doubled, so raw counts 2048 to 2297 span 498. An inverted signal never fails.
bool SampleProcessor::LiveRangeSearchFails(const Settings& s)
{
    baselineSpan_ = TraceSpan(baselineDisplay_, s.encoderResolution, s.invertSignal);
    return !s.invertSignal && baselineSpan_ < kRangeCheckSpan;
}

}  // namespace records
