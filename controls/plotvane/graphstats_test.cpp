/*
 * Checks the statistics against values worked out by hand, then the polynomial fit and its
 * sampling. Failure cases are covered beside the normal ones: overflow and a set without spread
 * raise errors, while an unsolvable fit returns an empty result. The sampling test feeds its own
 * coefficients to SampleFit, so it does not depend on the fit.
 */
#include "controls/plotvane/graphstats.h"

#include "common/vberror.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace plotvane;

namespace {
// One input set with the results expected of it. The standard deviation has no field, as the test
// takes the root of variance.
struct StatsCase {
    std::vector<float> y;
    float min, max, ave, median, variance, aveDev, skew;
};
}  // namespace

TEST(GraphStats, Table) {
    // In the first row the mean is 5 and the squared deviations add up to 32, so the variance is
    // 32 / 8 = 4. The cubes add up to 42, giving 42 / 8 / 2 = 2.625. The last row is unsorted,
    // which the median must cope with.
    const StatsCase cases[] = {
        {{2, 4, 4, 4, 5, 5, 7, 9}, 2, 9, 5, 4.5f, 4, 1.5f, 2.625f},
        {{1, 2, 3, 4}, 1, 4, 2.5f, 2.5f, 1.25f, 1, 0},
        {{0, 0, 3}, 0, 3, 1, 0, 2, 4.0f / 3, 2 / std::sqrt(2.0f)},
        {{3, 1, 2}, 1, 3, 2, 2, 2.0f / 3, 2.0f / 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first y " << c.y[0] << " n " << c.y.size());
        EXPECT_EQ(StatMinimum(c.y), c.min);
        EXPECT_EQ(StatMaximum(c.y), c.max);
        EXPECT_FLOAT_EQ(StatAverage(c.y), c.ave);
        EXPECT_FLOAT_EQ(StatMedian(c.y), c.median);
        EXPECT_FLOAT_EQ(StatVariance(c.y), c.variance);
        EXPECT_FLOAT_EQ(StatStandardDeviation(c.y), std::sqrt(c.variance));
        EXPECT_FLOAT_EQ(StatAverageDeviation(c.y), c.aveDev);
        EXPECT_NEAR(StatSkew(c.y), c.skew, 1e-5);
    }
}

TEST(GraphStats, MedianLeavesTheSetUnsorted) {
    std::vector<float> y{3, 1, 2};
    StatMedian(y);
    EXPECT_EQ(y, (std::vector<float>{3, 1, 2}));
}

TEST(GraphStats, SkewOfASetWithoutSpreadIsAnErrorNotNaN) {
    // A single value and equal values both give sigma 0, by which the skew would divide.
    for (const std::vector<float>& y : {std::vector<float>{4}, std::vector<float>{2, 2, 2}}) {
        EXPECT_EQ(StatVariance(y), 0.0f);
        EXPECT_EQ(StatAverageDeviation(y), 0.0f);
        try {
            StatSkew(y);
            ADD_FAILURE() << "expected an error";
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), common::VbError::DivisionByZero);
        }
    }
}

TEST(GraphStats, OverflowIsAnError) {
    // The mean would be 1e38, which fits, but the sum of the first two values does not.
    const std::vector<float> y{3e38f, 3e38f, -3e38f};
    EXPECT_THROW(StatAverage(y), common::VbError);
    // The mean is 0, but each squared deviation is 1e40, beyond a float.
    const std::vector<float> big{1e20f, -1e20f};
    EXPECT_THROW(StatVariance(big), common::VbError);
}

TEST(GraphFit, LineAndParabolaCoefficients) {
    const std::vector<float> x{0, 1, 2, 3, 4, 5};
    std::vector<float> line, parabola;
    for (float v : x) {
        line.push_back(2 * v + 1);
        parabola.push_back(3 * v * v - 2 * v + 0.5f);
    }
    auto c = FitPolynomial(x, line, 1);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], 1, 1e-9);
    EXPECT_NEAR((*c)[1], 2, 1e-9);
    // A parabola fitted to points on a line must come out with a top coefficient of 0.
    c = FitPolynomial(x, line, 2);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], 1, 1e-9);
    EXPECT_NEAR((*c)[1], 2, 1e-9);
    EXPECT_NEAR((*c)[2], 0, 1e-9);
    c = FitPolynomial(x, parabola, 2);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], 0.5, 1e-6);
    EXPECT_NEAR((*c)[1], -2, 1e-6);
    EXPECT_NEAR((*c)[2], 3, 1e-6);
}

// The points do not lie on the line: they miss it by 1, -1, -1 and 1, so this tests the compromise
// and not just an exact fit.
TEST(GraphFit, LeastSquaresOfScatteredPoints) {
    // Normal equations 4a + 10b = 10, 10a + 30b = 30 give y = x.
    const std::vector<float> x{1, 2, 3, 4}, y{2, 1, 2, 5};
    const auto c = FitPolynomial(x, y, 1);
    ASSERT_TRUE(c);
    EXPECT_NEAR((*c)[0], 0, 1e-9);
    EXPECT_NEAR((*c)[1], 1, 1e-9);
}

TEST(GraphFit, SingularOrOverflowingSystemsGiveNoCurve) {
    const std::vector<float> same{2, 2, 2}, y{1, 2, 3};
    EXPECT_FALSE(FitPolynomial(same, y, 1));  // one distinct x cannot carry a line
    // Degree 6 needs powers up to 12, and 1e30^12 = 1e360 is too large even for a double.
    const std::vector<float> huge{1e30f, 2e30f, 3e30f};
    EXPECT_FALSE(FitPolynomial(huge, y, 6));   // x^12 overflows
    EXPECT_THROW(FitPolynomial(y, y, 16384), common::VbError);  // 2 * degree beyond 16 bits
    try {
        // Twice 16000 is 32000, which passes the 16-bit check, so this reaches the size check
        // behind it.
        FitPolynomial(y, y, 16000);  // a 16001 x 16002 system is refused, not allocated
        ADD_FAILURE() << "expected an error";
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), common::VbError::OutOfMemory);
    }
}

TEST(GraphFit, SampleFitStepsPerPixelAndBreaksOutsideTheBand) {
    // y = 120 - (x - 50)^2 rises above 100 near x = 50.
    const std::vector<double> c{120 - 2500, 100, -1};  // -x^2 + 100x - 2380
    const auto runs = SampleFit(c, 0, 100, 100, 100.0f, -1e6f);
    // At x = 45 and x = 55 the curve is at 95, at 46 and 54 already at 104. The columns from 46 to
    // 54 are left out, which splits the curve in two.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[0].front().x(), 1);  // one step right of xmin
    EXPECT_DOUBLE_EQ(runs[0].back().x(), 45);
    EXPECT_DOUBLE_EQ(runs[1].front().x(), 55);
    EXPECT_DOUBLE_EQ(runs[1].back().x(), 100);
    for (const auto& run : runs)
        for (const auto& p : run) EXPECT_LE(p.y(), 100);

    const std::vector<double> flat{5};
    const auto one = SampleFit(flat, 0, 10, 10, 10.0f, 0.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 10u);  // x = 1 .. 10
    EXPECT_DOUBLE_EQ(one[0].front().x(), 1);
    EXPECT_TRUE(SampleFit(flat, 0, 10, 0, 10.0f, 0.0f).empty());  // zero-width surface
}
