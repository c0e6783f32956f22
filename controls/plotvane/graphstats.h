#pragma once
// Descriptive statistics of a data set's Y values (single precision, as the control publishes them)
// and the least-squares polynomial fit drawn over a set.
#include "controls/plotvane/plotvane_export.h"
#include <QPointF>
#include <optional>
#include <span>
#include <vector>

namespace plotvane {

// Each takes the Y values of points 1..N (N >= 1). A result beyond single precision raises
// common::VbError (overflow).
PLOTVANE_EXPORT float StatMinimum(std::span<const float> y);
PLOTVANE_EXPORT float StatMaximum(std::span<const float> y);
PLOTVANE_EXPORT float StatAverage(std::span<const float> y);
PLOTVANE_EXPORT float StatMedian(std::span<const float> y);
PLOTVANE_EXPORT float StatVariance(std::span<const float> y);        // divided by N
PLOTVANE_EXPORT float StatStandardDeviation(std::span<const float> y);
PLOTVANE_EXPORT float StatAverageDeviation(std::span<const float> y);
// (sum of cubed deviations / N) / sigma. A set with no spread raises common::VbError (division by zero).
PLOTVANE_EXPORT float StatSkew(std::span<const float> y);

// Coefficients C(0..degree) of the least-squares polynomial through the points, by Gauss-Jordan
// elimination of the normal equations. Empty when the system is singular or a power overflows.
// A degree whose 2 * degree exceeds 16 bits raises common::VbError (overflow); one whose system would
// outgrow GraphData::kMaxCells raises out of memory.
PLOTVANE_EXPORT std::optional<std::vector<double>> FitPolynomial(std::span<const float> x, std::span<const float> y, int degree);
PLOTVANE_EXPORT double EvalPolynomial(const std::vector<double>& c, double x);

// The fitted curve sampled once per pixel column from xmin + dx to xmax (dx = (xmax - xmin) / pixels),
// split into runs wherever it leaves the band bottom <= y <= top (compared in single precision).
// No runs when pixels is 0 or less.
PLOTVANE_EXPORT std::vector<std::vector<QPointF>> SampleFit(const std::vector<double>& c, double xmin, double xmax, int pixels,
                                            float top, float bottom);

}  // namespace plotvane
