// DrawGraph and DrawBoarder rendered offscreen and probed pixel by pixel.
#include "controls/plotvane/graph.h"

#include "common/vberror.h"

#include <QImage>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// The k constants carry red in the low byte, the order the graph's colour setters take. The QRgb
// values below are the same colours in Qt's order, for comparing with image pixels.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
const QRgb White = qRgb(255, 255, 255), Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), Green = qRgb(0, 255, 0),
           Black = qRgb(0, 0, 0), Grey = qRgb(128, 128, 128), Border = qRgb(0xD4, 0xD0, 0xC8);

// A null area means the whole image. Any other area is clipped to the image, so a probe at the
// border, such as Near at column 0, reads no pixel outside it. The masks drop the alpha byte from
// the comparison.
int Count(const QImage& img, QRgb c, QRect area = {}) {
    if (area.isNull()) area = img.rect();
    area &= img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

// Whether colour c lies within one pixel of (x, y).
bool Near(const QImage& img, int x, int y, QRgb c) { return Count(img, c, QRect(x - 1, y - 1, 3, 3)) > 0; }

// First row (or column) of each run of rows that hold c across at least a quarter of the width.
std::vector<int> LineRows(const QImage& img, QRgb c, bool columns = false) {
    std::vector<int> starts;
    const int n = columns ? img.width() : img.height();
    const int len = columns ? img.height() : img.width();
    // Starting at -2 makes row 0 differ from prev + 1, so a line on the very first row is still
    // recorded.
    int prev = -2;
    for (int i = 0; i < n; ++i) {
        const QRect r = columns ? QRect(i, 0, 1, len) : QRect(0, i, len, 1);
        // A quarter of the length is low enough for a broken pen style to count as a line and high
        // enough to pass over short marks such as ticks.
        if (Count(img, c, r) >= len / 4) {
            // Neighbouring rows count as one line: hits on rows 10, 11 and 12 record only 10.
            if (i != prev + 1) starts.push_back(i);
            prev = i;
        }
    }
    return starts;
}

class GraphDraw : public ::testing::Test {
protected:
    Graph g;
    // Sets the size, the view and a plain white background without frame or axes, so that the
    // pixels under test come from what the test turns on. Other settings and the data carry over
    // between calls within a test; gtest builds a new fixture for the next test.
    void Canvas(int w, int h, float xmin, float xmax, float ymin, float ymax) {
        g.resize(w, h);
        g.setAppearance(plotvane::AppearanceNone);
        g.setBackColor(kWhite);
        g.setDrawAxes(false);
        g.setXmin(xmin);
        g.setXmax(xmax);
        g.setYmin(ymin);
        g.setYmax(ymax);
    }
    QImage Draw() {
        g.DrawGraph();
        // Converting to one fixed format lets the pixel comparisons ignore whatever format the
        // grab produced.
        return g.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Fills set 1. Changing the point count resets the set's row, so style, colour and the like
    // must be set after this call and not before.
    void Points(std::initializer_list<QPointF> pts) {
        g.setNumDataPoints(int(pts.size()));
        int p = 1;
        for (const QPointF& pt : pts) g.SetPoint(1, p++, float(pt.x()), float(pt.y()));
    }
};

}  // namespace

TEST_F(GraphDraw, HorizontalGridStepIsRoundedHalfToEvenFromZero) {
    struct Case {
        float ymin, ymax;
        int n;
        std::vector<float> ys;
    };
    const Case cases[] = {
        {0, 25, 9, {2, 4, 6, 8, 10, 12, 14, 16, 18}},  // 25 / 10 = 2.5 gives 2, not 3
        {0, 100, 9, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {-1, 1, 9, {0}},                         // step 0: all nine on y = 0
        {-100, 100, 4, {20, 40, 60, 80}},        // counted from 0, none below it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Ymax " << c.ymax << " lines " << c.n);
        Canvas(200, 250, 0, 100, c.ymin, c.ymax);
        g.setDrawYGrid(true);
        g.setNumYGridLines(c.n);
        g.setYGridColor(kRed);
        const auto rows = LineRows(Draw(), Red);
        ASSERT_EQ(rows.size(), c.ys.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows come from the top down while ys ascends, so the index runs backwards. For Ymax
            // 25 the first row belongs to 18: (25 - 18) / 25 * 250 = 70.
            const double expected = (c.ymax - c.ys[c.ys.size() - 1 - i]) / (c.ymax - c.ymin) * 250;
            EXPECT_NEAR(rows[i], expected, 1.0);
        }
    }
}

TEST_F(GraphDraw, VerticalGrid) {
    Canvas(200, 100, 0, 100, 0, 100);
    g.setDrawXGrid(true);
    g.setNumXGridLines(4);
    g.setXGridColor(kGreen);
    const auto cols = LineRows(Draw(), Green, true);
    ASSERT_EQ(cols.size(), 4u);
    // The step is 100 / 5 = 20 units, and 200 pixels for 100 units make that 40 pixels.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(cols[size_t(i)], 40 * (i + 1), 1.0);
}

TEST_F(GraphDraw, GridCountsThatDrawNoLinesOrMany) {
    // Ymin is -10 so that y = 0 lies inside the view; the lines of the last case all fall there
    // and must be visible.
    Canvas(100, 100, 0, 100, -10, 100);
    g.setDrawYGrid(true);
    g.setYGridColor(kRed);
    for (int n : {0, -1, -5}) {
        g.setNumYGridLines(n);
        EXPECT_EQ(Count(Draw(), Red), 0) << n;
    }
    // 100 / 32768 is about 0.003 and rounds to 0.
    g.setNumYGridLines(32767);  // step 0: every line on y = 0, no overflow
    const QImage img = Draw();
    EXPECT_GT(Count(img, Red), 0);
    EXPECT_EQ(LineRows(img, Red).size(), 1u);
}

TEST_F(GraphDraw, AxesAndTicks) {
    // 20 units over 200 pixels give 10 pixels per unit, with the origin at pixel (100, 100).
    Canvas(200, 200, -10, 10, -10, 10);
    g.setDrawAxes(true);
    g.setXTicSpacing(2.5f);
    g.setXTicHeight(2);
    g.setYTicSpacing(5);
    g.setYTicWidth(4);
    const QImage img = Draw();
    EXPECT_EQ(LineRows(img, Black).size(), 1u);
    EXPECT_EQ(LineRows(img, Black, true).size(), 1u);
    EXPECT_TRUE(Near(img, 10, 100, Black));   // x axis
    EXPECT_TRUE(Near(img, 100, 190, Black));  // y axis
    // x ticks at +-2.5, +-5, +-7.5: 2 units (20 px) long, centred on the axis.
    for (int col : {25, 50, 75, 125, 150, 175}) {
        // A tick of height 2 reaches 10 pixels to either side of row 100, so rows 92 and 108 are
        // on it and row 85 is past its end.
        EXPECT_TRUE(Near(img, col, 92, Black)) << col;
        EXPECT_TRUE(Near(img, col, 108, Black)) << col;
        EXPECT_FALSE(Near(img, col, 85, Black)) << col;
    }
    EXPECT_FALSE(Near(img, 112, 94, Black));  // none between the ticks
    // y ticks at +-5: 4 units (40 px) wide.
    for (int row : {50, 150}) {
        // A tick of width 4 reaches 20 pixels to either side of column 100, so columns 82 and 118
        // are on it and column 75 is past its end.
        EXPECT_TRUE(Near(img, 82, row, Black)) << row;
        EXPECT_TRUE(Near(img, 118, row, Black)) << row;
        EXPECT_FALSE(Near(img, 75, row, Black)) << row;
    }
    EXPECT_FALSE(Near(img, 85, 2, Black));  // none at Ymax itself
}

TEST_F(GraphDraw, TickLoopEndsWhenTheStepNoLongerMovesX) {
    Canvas(100, 100, -1e6f, 1e6f, -1, 1);
    g.setDrawAxes(true);
    // Reaching 1e6 in steps of 1e-30 would take 1e36 ticks, so the test finishes only because the
    // walk is cut short.
    g.setXTicSpacing(1e-30f);
    g.setXTicHeight(0.5f);
    g.setYTicSpacing(1e-30f);
    EXPECT_NO_THROW(Draw());
}

TEST_F(GraphDraw, DegenerateViewsStayBlank) {
    struct Case {
        float xmin, xmax, ymin, ymax;
    };
    // The cases are an empty x range, a reversed x range and an empty y range. Axes, ticks, grid,
    // trace and fit are all switched on, so anything drawn in spite of the view would spoil the
    // white count.
    for (const Case& c : {Case{50, 50, 0, 100}, Case{60, 40, 0, 100}, Case{0, 100, 30, 30}}) {
        Canvas(100, 100, c.xmin, c.xmax, c.ymin, c.ymax);
        g.setDrawAxes(true);
        g.setXTicSpacing(1);
        g.setXTicHeight(1);
        g.setDrawYGrid(true);
        g.setNumYGridLines(3);
        Points({{10, 10}, {20, 30}});
        g.setDegree(1);
        EXPECT_EQ(Count(Draw(), White), 100 * 100) << c.xmin << " " << c.xmax << " " << c.ymin;
    }
}

TEST_F(GraphDraw, DesignModeLeavesTheSurfaceUntouched) {
    Canvas(100, 100, -50, 50, -50, 50);
    g.setDrawAxes(true);
    g.show();  // no resize is pending once shown
    const QImage before = Draw();
    // Makes sure the first drawing left something, as two blank images would also compare equal.
    ASSERT_GT(Count(before, Black), 0);
    g.setUserMode(false);
    // Either change would show in a new drawing: the y axis would move and then both axes would
    // vanish. An identical image therefore means that DrawGraph drew nothing.
    g.setXmin(-10);
    g.setDrawAxes(false);
    const QImage after = Draw();
    EXPECT_EQ(Count(after, Black), Count(before, Black));
    EXPECT_TRUE(after == before);
}

TEST_F(GraphDraw, LineStyleStartsAtTheOrigin) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{50, 50}, {90, 50}});
    g.setDataSetColor(kBlue);
    const QImage img = Draw();
    // One unit is one pixel and the row is 100 - y, so the segment from (0, 0) to (50, 50) passes
    // pixels (10, 90) and (25, 75).
    EXPECT_TRUE(Near(img, 10, 90, Blue));
    EXPECT_TRUE(Near(img, 25, 75, Blue));
    // The area is 25 columns wide and 3 rows high; exactly 25 blue pixels mean a line one pixel
    // thick without gaps.
    EXPECT_EQ(Count(img, Blue, QRect(60, 49, 25, 3)), 25);
}

TEST_F(GraphDraw, PositionStyleLoopGraphAndReverseColour) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{50, 50}, {90, 20}});
    g.setDataSetStyle(plotvane::Position_sg_DataSetStyle);
    g.setDataSetColor(kBlue);
    g.setDataRevColor(kRed);
    g.setDataPointsToDisplay(2);
    QImage img = Draw();  // LoopGraph: first segment from (0, 20)
    // The segment from (0, 20) to (50, 50) has y = 26 at x = 10, hence row 74. Without the loop it
    // starts at (0, 0) and passes row 90 instead.
    EXPECT_TRUE(Near(img, 10, 74, Blue));
    EXPECT_FALSE(Near(img, 10, 90, Blue));
    g.setLoopGraph(false);
    img = Draw();
    EXPECT_TRUE(Near(img, 10, 90, Blue));
    EXPECT_EQ(Count(img, Red), 0);

    Points({{30, 30}, {60, 30}, {90, 30}});  // resets DataPointsToDisplay to 3
    g.setDataSetStyle(plotvane::Position_sg_DataSetStyle);
    g.setDataSetColor(kBlue);
    g.setDataPointsToDisplay(1);
    img = Draw();
    EXPECT_TRUE(Near(img, 15, 85, Blue));
    // Only the segment to (30, 30) keeps the set's colour. The 50 columns from 35 on belong to the
    // remaining segments and must be wholly in the reverse colour.
    EXPECT_EQ(Count(img, Red, QRect(35, 69, 50, 3)), 50);
    EXPECT_EQ(Count(img, Blue, QRect(35, 69, 50, 3)), 0);
    // With no point to display, the first segment takes the reverse colour too.
    g.setDataPointsToDisplay(0);
    img = Draw();
    EXPECT_EQ(Count(img, Blue), 0);
    EXPECT_TRUE(Near(img, 15, 85, Red));
    g.setDataPointsToDisplay(3);
    EXPECT_EQ(Count(Draw(), Red), 0);
}

TEST_F(GraphDraw, BarStyle) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{20, 50}, {40, 30}, {70, 10}});  // every bar as wide as the first interval
    g.setDataSetStyle(plotvane::Bar_sg_DataSetStyle);
    g.setDataSetColor(kBlue);
    g.setDataSetBarColor(kGreen);
    QImage img = Draw();
    // The bars cover x 20-40 up to y 50, 40-60 up to 30 and 70-90 up to 10. Pixel (50, 60) is y =
    // 40, above the second bar, and column 93 is past the third.
    EXPECT_EQ(img.pixel(30, 75), Green);
    EXPECT_EQ(img.pixel(50, 85), Green);
    EXPECT_EQ(img.pixel(50, 60), White);
    EXPECT_EQ(img.pixel(80, 95), Green);
    EXPECT_EQ(img.pixel(93, 95), White);
    EXPECT_TRUE(Near(img, 20, 75, Blue));
    EXPECT_TRUE(Near(img, 30, 50, Blue));

    g.setNumDataPoints(1);  // one bar Xmax - Xmin wide
    g.setDataSetStyle(plotvane::Bar_sg_DataSetStyle);
    g.setDataSetBarColor(kGreen);
    // The bar starts at 10 and is 100 wide, so it runs off the right edge: column 90 is filled
    // while column 5, left of its start, stays white.
    g.SetPoint(1, 1, 10, 50);
    img = Draw();
    EXPECT_EQ(img.pixel(90, 75), Green);
    EXPECT_EQ(img.pixel(5, 75), White);
}

TEST_F(GraphDraw, PointStyleDotsOfThePenWidth) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{50, 50}, {20, 80}});
    g.setDataSetStyle(plotvane::Point_sg_DataSetStyle);
    g.setDataSetColor(kBlue);
    g.setDataSetLineWidth(3);
    const QImage img = Draw();
    EXPECT_TRUE(Near(img, 50, 50, Blue));
    EXPECT_TRUE(Near(img, 20, 20, Blue));
    // Two dots of 3 by 3 pixels come to 18, so the limits leave room for the exact shape of a dot
    // but not for a connecting line.
    EXPECT_GE(Count(img, Blue, QRect(47, 47, 7, 7)), 3);
    EXPECT_LE(Count(img, Blue), 30);
    EXPECT_FALSE(Near(img, 35, 35, Blue));  // no line between them
}

TEST_F(GraphDraw, APointWithNoPixelLeavesOutOnlyItsOwnSegments) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int style, lineStyle, width;
    } cases[] = {
        {plotvane::Line_sg_DataSetStyle, 0, 1},     {plotvane::Line_sg_DataSetStyle, 1, 1},
        {plotvane::Line_sg_DataSetStyle, 0, 3},     {plotvane::Position_sg_DataSetStyle, 0, 1},
        {plotvane::Point_sg_DataSetStyle, 0, 1},
    };
    for (const auto& c : cases) {
        Canvas(100, 100, 0, 100, 0, 100);
        // The middle point has no y. The segments from 30 to 50 and from 50 to 70 must go, while
        // those on either side stay.
        Points({{10, 50}, {30, 50}, {50, nan}, {70, 50}, {90, 50}});
        g.setDataSetStyle(c.style);
        g.setDataSetLineStyle(c.lineStyle);
        g.setDataSetLineWidth(c.width);
        g.setDataSetColor(kBlue);
        g.setLoopGraph(false);
        const QImage img = Draw();
        // The point style draws no segments, so the probes at columns 20 and 80, midway between
        // points, must be empty for it and filled for the others.
        const bool dots = c.style == plotvane::Point_sg_DataSetStyle;
        EXPECT_EQ(Near(img, 20, 50, Blue), !dots) << c.style << c.lineStyle << c.width;
        EXPECT_EQ(Near(img, 80, 50, Blue), !dots) << c.style << c.lineStyle << c.width;
        EXPECT_TRUE(Near(img, 30, 50, Blue)) << c.style << c.lineStyle << c.width;
        EXPECT_TRUE(Near(img, 70, 50, Blue)) << c.style << c.lineStyle << c.width;
        // Columns 36 to 63 lie inside the gap from 30 to 70, with a margin that keeps the ends of
        // a 3 pixel pen out of the count.
        EXPECT_EQ(Count(img, Blue, QRect(36, 40, 28, 20)), 0) << c.style << c.lineStyle << c.width;
    }
}

TEST_F(GraphDraw, UnknownStyleDrawsNoTraceButItsReferenceLines) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{20, 10}, {40, 30}});
    g.setDataSetStyle(9);
    g.setDataSetColor(kBlue);
    EXPECT_EQ(Count(Draw(), Blue), 0);
    g.setDrawMin(true);
    g.setDrawMax(true);
    g.setDrawAve(true);
    const auto rows = LineRows(Draw(), Blue);
    // The y values 10 and 30 give maximum 30, average 20 and minimum 10, which from the top down
    // are rows 70, 80 and 90.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[0], 70, 1);
    EXPECT_NEAR(rows[1], 80, 1);
    EXPECT_NEAR(rows[2], 90, 1);
}

TEST_F(GraphDraw, SigmaLinesInPairs) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{20, 40}, {40, 60}});  // mean 50, sigma 10
    g.setDataSetStyle(9);
    g.setDataSetColor(kBlue);
    g.setSigmas(3);
    const auto rows = LineRows(Draw(), Blue);
    // Three pairs at 50 +- 10, 20 and 30. There is no row 50, because Sigmas alone does not draw
    // the average.
    ASSERT_EQ(rows.size(), 6u);
    const int expected[] = {20, 30, 40, 60, 70, 80};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(rows[size_t(i)], expected[i], 1);
}

TEST_F(GraphDraw, FitCurveBreaksOutsideTheView) {
    Canvas(100, 100, 0, 100, 0, 100);
    g.setNumDataPoints(11);
    for (int p = 1; p <= 11; ++p) {
        const float x = float(10 * (p - 1));
        // A parabola with its peak of 120 at x = 50, above Ymax, and y = -130 at both ends, below
        // Ymin. The curve thus enters and leaves the view twice, which leaves two separate pieces.
        g.SetPoint(1, p, x, 120 - (x - 50) * (x - 50) / 10);
    }
    g.setDataSetStyle(9);
    g.setDataSetColor(kBlue);
    g.setDegree(2);
    const QImage img = Draw();
    // Inside 0 <= y <= 100 for 14.1 <= |x - 50| <= 34.6 only.
    EXPECT_GT(Count(img, Blue, QRect(18, 0, 15, 100)), 10);
    EXPECT_GT(Count(img, Blue, QRect(67, 0, 15, 100)), 10);
    EXPECT_EQ(Count(img, Blue, QRect(38, 0, 24, 100)), 0);  // nothing along the top edge
    EXPECT_EQ(Count(img, Blue, QRect(0, 0, 12, 100)), 0);
}

TEST_F(GraphDraw, FitFollowsALine) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{10, 10}, {30, 30}, {70, 70}});
    g.setDataSetStyle(9);
    g.setDataSetColor(kBlue);
    g.setDegree(1);
    const QImage img = Draw();
    // The points lie on y = x, so the fit is that line and the row is 100 - x. Columns 5 and 95
    // are outside the data's range of 10 to 70 and show that the curve spans the whole view.
    for (int x : {5, 25, 50, 95}) EXPECT_TRUE(Near(img, x, 100 - x, Blue)) << x;
}

TEST_F(GraphDraw, FitThatOverflowsOrHasNoWidthDrawsNoCurve) {
    Canvas(100, 100, 0, 100, 0, 100);
    Points({{1e30f, 1}, {2e30f, 2}, {3e30f, 3}});
    g.setDataSetStyle(9);
    g.setDataSetColor(kBlue);
    g.setDegree(6);  // x^12 overflows
    EXPECT_EQ(Count(Draw(), Blue), 0);

    Points({{10, 10}, {30, 30}});
    g.setDataSetStyle(9);
    g.setDegree(1);
    // These two points can be fitted, but a width of 0 leaves no pixel column to sample the curve
    // at.
    g.resize(0, 100);
    EXPECT_NO_THROW(g.DrawGraph());
}

TEST_F(GraphDraw, DrawingErrorsReachTheCaller) {
    Canvas(100, 100, 0, 100, 0, 100);
    g.setDrawYGrid(true);
    g.setNumYGridLines(1);
    // The step would be 1e30 / 2. CLng throws on it inside PlotGrid, and the error has to pass
    // through PaintGraph and DrawGraph to the caller.
    g.setYmax(1e30f);  // the grid step does not fit 32 bits
    EXPECT_THROW(g.DrawGraph(), common::VbError);
}

TEST_F(GraphDraw, FrameColoursByAppearanceAndStyle) {
    struct Case {
        int appearance, style;
        QRgb top, topInner, outerRightBottom, background;
    };
    const Case cases[] = {
        {plotvane::ThreeD, plotvane::Raised, White, Border, Black, Border},
        {plotvane::ThreeD, plotvane::Lowered, Grey, Black, White, Border},
        {plotvane::Flat, plotvane::Raised, Black, Red, Black, Red},
        {plotvane::AppearanceNone, plotvane::Raised, Red, Red, Red, Red},
        {plotvane::ThreeD, plotvane::StyleNone, Red, Red, Red, Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "appearance " << c.appearance << " style " << c.style);
        Graph f;
        f.resize(60, 40);
        f.setDrawAxes(false);
        f.setAppearance(plotvane::AppearanceNone);
        // The stored background is red, a colour no frame line uses. Red at a probe therefore
        // means that no line is shown there and the stored colour comes through.
        f.setBackColor(kRed);
        f.setAppearance(c.appearance);
        f.setStyle(c.style);
        f.DrawGraph();  // clearing keeps the frame lines
        const QImage img = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(img.pixel(30, 0), c.top);
        EXPECT_EQ(img.pixel(0, 20), c.top);
        // Row 1 and column 1 hold the inner lines. The flat frame has only outer lines, so its
        // background is expected here.
        EXPECT_EQ(img.pixel(30, 1), c.topInner);
        EXPECT_EQ(img.pixel(1, 20), c.topInner);
        EXPECT_EQ(img.pixel(30, 20), c.background);
        // The right and bottom lines sit slightly inside the edge, so a 3 by 3 pixel area is
        // searched instead of one fixed pixel.
        EXPECT_GT(Count(img, c.outerRightBottom, QRect(57, 18, 3, 3)), 0);
        EXPECT_GT(Count(img, c.outerRightBottom, QRect(28, 37, 3, 3)), 0);
    }
}
