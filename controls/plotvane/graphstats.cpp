/*
 * Computes statistics of a set's Y values, fits a polynomial to its points and samples the curve
 * for drawing. The statistics build on each other: variance and deviations start from the average,
 * and skew also needs the standard deviation. They sum in single precision and turn a result that
 * is not finite into an overflow error. The fit works in double precision and returns no
 * coefficients when it cannot be solved; otherwise SampleFit walks them through EvalPolynomial,
 * pixel by pixel.
 */
#include "controls/plotvane/graphstats.h"

#include "common/vberror.h"
#include "controls/plotvane/graphdata.h"

#include <algorithm>
#include <cmath>

namespace plotvane {
namespace {

// Passes a finite value through. Infinity and NaN both raise the error, so an overflow inside a
// sum is still noticed at the end.
float Checked(float v) {
    if (!std::isfinite(v)) throw common::VbError::MakeOverflow();
    return v;
}

float N(std::span<const float> y) { return static_cast<float>(y.size()); }

}  // namespace

float StatMinimum(std::span<const float> y) {
    float v = y[0];
    for (size_t j = 1; j < y.size(); ++j)
        if (y[j] < v) v = y[j];
    return v;
}

float StatMaximum(std::span<const float> y) {
    float v = y[0];
    for (size_t j = 1; j < y.size(); ++j)
        if (y[j] > v) v = y[j];
    return v;
}

float StatAverage(std::span<const float> y) {
    float sum = 0;
    for (float v : y) sum += v;
    // The running sum can overflow although the mean would fit: 3e38 + 3e38 - 3e38 becomes
    // infinite at the second step and stays so.
    return Checked(sum / N(y));
}

float StatMedian(std::span<const float> y) {
    // Sorts a copy, since the order of the values ties them to their points.
    std::vector<float> sorted(y.begin(), y.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    if (n % 2 == 1) return sorted[n / 2];
    // With four values the middle pair is at indexes 1 and 2. Their sum may overflow, hence the
    // check.
    return Checked((sorted[n / 2 - 1] + sorted[n / 2]) / 2.0f);
}

float StatVariance(std::span<const float> y) {
    const float m = StatAverage(y);
    float acc = 0;
    for (float v : y) {
        const float e = v - m;
        acc += e * e;
    }
    return Checked(acc / N(y));
}

float StatStandardDeviation(std::span<const float> y) {
    return static_cast<float>(std::sqrt(double(StatVariance(y))));
}

float StatAverageDeviation(std::span<const float> y) {
    const float m = StatAverage(y);
    float acc = 0;
    for (float v : y) acc += std::fabs(v - m);
    return Checked(acc / N(y));
}

float StatSkew(std::span<const float> y) {
    const float m = StatAverage(y);
    float acc = 0;
    for (float v : y) {
        const float e = v - m;
        acc += e * e * e;
    }
    // Checked before sigma is computed, so an overflowed sum is reported ahead of anything the
    // later steps raise.
    Checked(acc);
    const float sigma = StatStandardDeviation(y);
    if (sigma == 0.0f) throw common::VbError::MakeDivisionByZero();
    // Divides by sigma itself, not its cube. For 0, 0, 3 the mean is 1, the cubes add up to 6, and
    // 6 / 3 / sqrt(2) is about 1.414.
    return Checked((acc / N(y)) / sigma);
}

std::optional<std::vector<double>> FitPolynomial(std::span<const float> x, std::span<const float> y, int degree) {
    const int d = degree;
    if (2 * d > 32767) throw common::VbError::MakeOverflow();
    const int cols = d + 2;  // columns -1..d
    // A normal system larger than the point tables may be is refused rather than risked.
    if (int64_t(cols) * (d + 1) > GraphData::kMaxCells)
        throw common::VbError(common::VbError::OutOfMemory, QStringLiteral("Out of memory"));
    // Entry k is the sum of x^k. Row g and column i of the system need exponent g + i, which
    // reaches 2d.
    std::vector<double> S(size_t(2 * d + 1), 0.0);
    std::vector<double> M(size_t(cols) * size_t(d + 1), 0.0);
    // Shifts the column by one so that column -1, the right-hand side, sits first in each row.
    auto at = [&](int col, int row) -> double& { return M[size_t(row) * size_t(cols) + size_t(col + 1)]; };

    for (int k = 0; k <= 2 * d; ++k)
        for (float xj : x) S[size_t(k)] += std::pow(double(xj), k);
    for (int g = 0; g <= d; ++g) {
        double rhs = 0;
        for (size_t j = 0; j < x.size(); ++j) rhs += std::pow(double(x[j]), g) * double(y[j]);
        at(-1, g) = rhs;
        // The power sums go in negated, so elimination leaves the negated coefficients in column
        // -1.
        for (int i = 0; i <= d; ++i) at(i, g) = -S[size_t(i + g)];
    }
    if (!std::all_of(M.begin(), M.end(), [](double v) { return std::isfinite(v); })) return std::nullopt;

    for (int h = 0; h <= d; ++h) {
        double p = at(h, h);
        if (p == 0.0) {
            // Rows are swapped only when the pivot is exactly zero; the first lower row with a
            // nonzero entry takes its place.
            for (int t = h + 1; t <= d; ++t) {
                if (at(h, t) != 0.0) {
                    for (int i = -1; i <= d; ++i) std::swap(at(i, h), at(i, t));
                    p = at(h, h);
                    break;
                }
            }
        }
        // For x = 2, 2, 2 and degree 1 the rows are -3, -6 and -6, -12. Clearing the first column
        // leaves 0 as the second pivot, so there is no line.
        if (p == 0.0) return std::nullopt;
        for (int i = -1; i <= d; ++i) at(i, h) /= p;
        // Set outright so that rounding cannot leave the pivot slightly off 1.
        at(h, h) = 1.0;
        for (int r = 0; r <= d; ++r) {
            if (r == h) continue;
            const double f = at(h, r);
            if (f != 0.0)
                for (int i = -1; i <= d; ++i) at(i, r) -= f * at(i, h);
            at(h, r) = 0.0;
        }
    }

    std::vector<double> c(size_t(d + 1), 0.0);
    // Turns the sign back.
    for (int k = 0; k <= d; ++k) c[size_t(k)] = at(k, k) > 0 ? -at(-1, k) : 0.0;
    if (!std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); })) return std::nullopt;
    return c;
}

double EvalPolynomial(const std::vector<double>& c, double x) {
    // Needs at least one coefficient; SampleFit returns early on an empty list.
    double y = c[0];
    for (size_t k = 1; k < c.size(); ++k) y += std::pow(x, double(k)) * c[k];
    return y;
}

std::vector<std::vector<QPointF>> SampleFit(const std::vector<double>& c, double xmin, double xmax, int pixels,
                                            float top, float bottom) {
    std::vector<std::vector<QPointF>> runs;
    if (pixels <= 0 || c.empty()) return runs;
    const double dx = (xmax - xmin) / pixels;
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dx > 0)) return runs;
    bool penDown = false;
    // A step too small to move x would never end the walk.
    for (double x = xmin + dx; static_cast<float>(x) <= static_cast<float>(xmax); x += dx) {
        const double y = EvalPolynomial(c, x);
        const float ys = static_cast<float>(y);
        const bool inside = std::isfinite(ys) && ys <= top && bottom <= ys;
        if (inside) {
            // A run is opened only when a point inside the band follows one outside, or is the
            // first.
            if (!penDown) runs.emplace_back();
            runs.back().emplace_back(x, y);
            penDown = true;
        } else {
            penDown = false;
        }
        if (x + dx == x) break;
    }
    return runs;
}

}  // namespace plotvane
