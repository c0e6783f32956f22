#include "database/chartmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace database;
using records::ControlInfo;

namespace {
ControlInfo Chart(int signal, float low, float high, int type = 1, int voltage = 0)
{
    ControlInfo r;
    r.NumSignals = 1;
    r.Type = static_cast<int16_t>(type);
    r.Voltage = static_cast<int16_t>(voltage);
    r.DataSetSignal(1) = static_cast<int16_t>(signal);
    r.DataSetLow(1) = low;
    r.DataSetHigh(1) = high;
    return r;
}
}  // namespace

TEST(ChartMath, PageLayoutAtItsDesignedSize)
{
    const PageLayout l = LayOutPage(14220, 8000);
    EXPECT_EQ(l.tree, QRectF(30, 30, 3555, 2000));
    EXPECT_DOUBLE_EQ(l.rightSide.left(), 3555 + 90);
    EXPECT_DOUBLE_EQ(l.graphBox.top(), 2060);
    EXPECT_DOUBLE_EQ(l.vtFrame.top(), 2060);
    EXPECT_DOUBLE_EQ(l.scroll.bottom(), 8000 - 10) << "the scroll bar ends 10 twips above the bottom";
    EXPECT_DOUBLE_EQ(l.checkList.bottom(), 8000 - 40);
}

TEST(ChartMath, CycleValuesBecomeChartPositions)
{
    struct Case {
        ControlInfo chart;
        float stored;
        double y;
    };
    const Case cases[] = {
        {Chart(0, 0, 100, 0, 0), 3072, 2500},   // unipolar: (3072 - 2048) x 2 = 2048 -> 50
        {Chart(0, 0, 100, 1, 0), 3072, 3750},   // bipolar: 75
        {Chart(0, 0, 100, 0, 1), 3072, 5000},   // unipolar on a 5 V range: 100
        // A drive value stands where its scale reads it, the low value included.
        {Chart(8, 2000, 6000), 4000, 2500},
        {Chart(8, 1000, 6000), 3500, 2500},
        {Chart(13, 2000, 6000), 6000, 5000},    // commanded RPM at the top
        {Chart(8, 0, 10000), 3000, 1500},
    };
    for (const Case& c : cases) {
        double y = -1;
        ASSERT_TRUE(CyclePointY(c.chart, 1, c.stored, &y));
        EXPECT_DOUBLE_EQ(y, c.y) << c.stored;
    }
    double y;
    EXPECT_FALSE(CyclePointY(Chart(0, 5, 5), 1, 100, &y)) << "an empty scale draws no point";
    EXPECT_EQ(SignalSlot(Chart(13, 0, 1), 1), 15);
    EXPECT_EQ(ShownValue(Chart(0, 0, 100), 1, 1000), 24.41f);
    EXPECT_EQ(ShownValue(Chart(12, 0, 100), 1, 3456.789f), 3456.789f);
}

TEST(ChartMath, CycleLabelsReadOutAndRange)
{
    const std::pair<std::pair<float, float>, const char*> labels[] = {
        {{0, 10000}, "0,2000,4000,6000,8000,10000"}, {{1000, 3000}, "1000,1400,1800,2200,2600,3000"},
        {{0, 7}, "0,1,2,3,4,7"}, {{0, 12.5f}, "0,2,4,6,8,12.5"},
        {{0, 1e20f}, "0,2E+19,4E+19,6E+19,8E+19,1E+20"},
    };
    for (const auto& [range, text] : labels)
        EXPECT_EQ(CycleLabels(Chart(0, range.first, range.second), 1).join(','), text);

    const std::tuple<int, int, int> steps[] = {{10, 1, 10}, {11, 2, 1}, {20, 2, 10}, {0, 0, 0}};
    for (auto [p, cycle, step] : steps) {
        int c, s;
        CycleAndStep(p, 10, &c, &s);
        EXPECT_EQ(c, cycle) << p;
        EXPECT_EQ(s, step) << p;
    }

    records::CycleFile f;
    f.info.NumberOfSteps = 3;
    f.info.NumberOfCycles = 2;
    f.info.NumberCyclesComplete = 2;
    f.collectData = {true, false, true};
    ASSERT_TRUE(f.data.Dimension(3, 2));
    f.data.Set(0, 3, 1, 1000);
    f.data.Set(0, 1, 2, 500);
    const ControlInfo chart = Chart(0, 0, 100);
    int cursor = 0;
    EXPECT_EQ(CycleReadOut(f, chart, 1, 3.7, &cursor), "Current Cycle: 1 Current Step: 3 Value: 24.41");
    EXPECT_EQ(cursor, 3);
    // Positions without a stored step read as nothing: the analog zero of an empty slot is no value.
    const ControlInfo bipolar = Chart(0, -10, 10);
    const struct {
        double x;
        int complete;
        const char* text;
    } readOuts[] = {
        {0, 2, "Current Cycle: 0 Current Step: 0 Value: 0"},     // the cursor a file opens with
        {-4, 2, "Current Cycle: 0 Current Step: 0 Value: 0"},
        {7, 2, "Current Cycle: 0 Current Step: 0 Value: 0"},     // past the last completed cycle
        {1, 0, "Current Cycle: 0 Current Step: 0 Value: 0"},     // a file without data
        {4, 2, "Current Cycle: 2 Current Step: 1 Value: -7.56"}, // 500 counts on -10..10
    };
    for (const auto& r : readOuts) {
        records::CycleFile g = f;
        g.info.NumberCyclesComplete = r.complete;
        EXPECT_EQ(CycleReadOut(g, bipolar, 1, r.x, &cursor), r.text) << r.x << " " << r.complete;
    }
    // The range is that of the steps the graph draws: a step not set to collect holds a value
    // nobody sees.
    records::CycleFile hidden = f;
    hidden.data.Set(0, 2, 1, 4000);
    EXPECT_EQ(CycleSignalRange(hidden, chart, 1, 1), "0 - 24.41");
    hidden.collectData = {false, false, false};
    EXPECT_EQ(CycleSignalRange(hidden, chart, 1, 1), "");
    // A cycle the test was stopped in spans the steps it stored, not the empty slots after them.
    records::CycleFile stopped = f;
    stopped.info.NumberCyclesComplete = 1;
    stopped.data.Set(0, 1, 2, 2000);
    stopped.data.Set(8, 1, 2, 2);
    stopped.data.Set(9, 1, 2, 1);
    EXPECT_EQ(CycleSignalRange(stopped, chart, 1, 2), "48.83 - 48.83");

    const auto xs = [&](int t, double from, double to) {
        QList<double> out;
        for (const QPointF& p : CycleTrace(f, chart, t, from, to))
            out << p.x();
        return out;
    };
    EXPECT_EQ(xs(0, -1, 100), (QList<double>{0, 1, 3, 4, 6})) << "step 2 leaves a gap in every cycle";
    EXPECT_EQ(xs(0, 3.5, 6), (QList<double>{4, 6})) << "the points of a window";
    EXPECT_EQ(xs(0, -5, 0.5), (QList<double>{0}));
    EXPECT_EQ(xs(0, 6.5, 1e9), QList<double>{});
    EXPECT_EQ(xs(1, -1, 100), QList<double>{}) << "a trace the chart does not have";

    // The start point reads 0 on a scale from 0; on one from another Low it stands level with the
    // first step, not on the Low label.
    const struct {
        float low, high;
        double startY;
    } starts[] = {{0, 100, 0}, {-10, 100, 5000 * 0.25}, {20, 100, 5000 * 0.25}};
    for (const auto& c : starts) {
        records::CycleFile quarter = f;  // the first step a quarter of the way up the scale
        quarter.data.Set(0, 1, 1, 1024);
        const QList<QPointF> points = CycleTrace(quarter, Chart(0, c.low, c.high), 0);
        ASSERT_GE(points.size(), 2) << c.low;
        EXPECT_EQ(points[0].x(), 0) << c.low;
        EXPECT_NEAR(points[0].y(), c.startY, 0.01) << c.low;
        if (c.low != 0)
            EXPECT_EQ(points[0].y(), points[1].y()) << c.low;
    }
}

TEST(ChartMath, ZoomWindows)
{
    EXPECT_EQ(CycleZoomWindow(2, 10, 35, 2000), (Window{33, 37, 1000, 3000}));
    const Window five = CycleZoomWindow(0, 10, 35, 2000);
    EXPECT_NEAR(five.left, 34.5, 1e-6);
    EXPECT_NEAR(five.top, 2250, 1e-3);
    EXPECT_EQ(ValveTrainZoomWindow(5, false, 0, 0, 360, 2500), (Window{180, 540, 1250, 3750}));
    const Window thirty = ValveTrainZoomWindow(3, false, 0, 0, 50, 0);
    EXPECT_NEAR(thirty.left, -58, 1e-3);
    EXPECT_NEAR(thirty.right, 158, 1e-3);
    EXPECT_EQ(ValveTrainZoomWindow(10, true, -50, 100, 1, 1), (Window{0, 720, -50, 100}));
    const Window vel = ValveTrainZoomWindow(5, true, -50, 100, 360, 0);
    EXPECT_NEAR(vel.top - vel.bottom, 50, 1e-6);
}

TEST(ChartMath, ValveTrainTracesFromTheZeroLevel)
{
    records::ValveTrainInfo h;
    h.TotalTravel = 0.45f;
    h.EncoderResolution = 4;
    records::SampleArray a;
    const int base[4] = {100, 600, 1100, 100}, step[4] = {100, 500, 1000, 100};
    for (int d = 0; d < 4; ++d) {
        a.Set(0, d, static_cast<int16_t>(base[d]));
        a.Set(1, d, static_cast<int16_t>(step[d]));
    }
    // Ymax 0.9: full scale 2250 chart units over a span of 1000 counts.
    const records::LiftScaling scaling{100, 1100, 0.45f, false};
    LiftTraces t = ValveTrainLiftTraces(0, h, a, 1, true, scaling, 0.9f);
    ASSERT_TRUE(t.drawn);
    ASSERT_EQ(t.traces.size(), 2u);
    EXPECT_EQ(t.traces[0].size(), 5);
    EXPECT_EQ(t.traces[0][3], QPointF(3, 2750));  // (1100 - 100) x 2.25 + 500
    EXPECT_EQ(t.traces[1][2], QPointF(2, 1400));  // (500 - 100) x 2.25 + 500
    // The start points at x 0 stand level with degree 0: no line rises from the chart's bottom.
    for (int k : {0, 1, 2}) {
        a.Set(0, 0, 400);
        a.Set(1, 0, 300);
        const LiftTraces level = ValveTrainLiftTraces(k, h, a, 1, true, scaling, 0.9f);
        for (const QList<QPointF>& trace : level.traces)
            EXPECT_EQ(trace[0], QPointF(0, trace[1].y())) << "kind " << k;
        a.Set(0, 0, 100);
        a.Set(1, 0, 100);
    }
    h.VelLowLimit = 0;
    h.VelHighLimit = 100;
    for (const QList<QPointF>& trace : ValveTrainVelocityTraces(h, a, 1))
        EXPECT_EQ(trace[0], QPointF(0, trace[1].y())) << "velocity";
    t = ValveTrainLiftTraces(1, h, a, 1, true, scaling, 0.9f);
    ASSERT_EQ(t.traces.size(), 1u);
    EXPECT_EQ(t.traces[0][0], QPointF(0, 2500));
    EXPECT_NEAR(t.traces[0][3].y(), 2500 - 0.045 * 2500 / 0.1, 1e-2);  // 0.405 - 0.450 on the 0.1 scale
    t = ValveTrainLiftTraces(2, h, a, 1, false, scaling, 0.9f);
    EXPECT_EQ(t.traces[0].size(), 1) << "without step data only the start points";
    EXPECT_FALSE(ValveTrainLiftTraces(0, h, a, 1, true, records::LiftScaling{100, 100, 0.45f, false}, 0.9f).drawn);
}

TEST(ChartMath, ValveTrainScaleLabelsReadTheValueAtTheirHeightInEveryZoom)
{
    // Chart units to the quantity drawn: lift from 500 (zero) to 5000 (Ymax), delta about 2500,
    // velocity on the labels' own scale (label 9 the high limit, label 0 zero).
    struct Kind {
        int kind;
        float top;
        double fullBottom, fullTop;
        std::function<double(double)> value;
    };
    const Kind kinds[] = {
        {0, 0.9f, 0, 5000, [](double y) { return (y - 500) / 4500 * 0.9; }},
        {2, 1.6f, 0, 5000, [](double y) { return (y - 500) / 4500 * 1.6; }},
        {1, 0.2f, 0, 5000, [](double y) { return (y - 2500) / 2500 * 0.2; }},
        {3, 100, -50, 100, [](double y) { return -50 + (y + 35) / 135 * 150; }},
    };
    for (const Kind& k : kinds) {
        for (int index = 0; index <= 10; ++index) {
            const Window w = ValveTrainZoomWindow(index, k.kind == 3, float(k.fullBottom), float(k.fullTop), 360,
                                                  k.kind == 3 ? 40 : 2600);
            const QStringList labels = ValveTrainScaleLabels(k.kind, k.top, float(k.fullBottom), k.fullBottom, k.fullTop, w.bottom, w.top);
            ASSERT_EQ(labels.size(), 10);
            const double step = (w.top - w.bottom) / 10;
            for (int i = 0; i < 10; ++i) {
                const double y = w.top - (9 - i) * step;  // where label i stands
                const double tolerance = k.kind == 3 ? std::max(0.005, std::abs(k.value(y) - k.value(y - step)) / 2) : 0.0005;
                EXPECT_NEAR(labels[i].toDouble(), k.value(y), tolerance)
                    << "kind " << k.kind << " zoom " << index << " label " << i << " reads " << labels[i].toStdString();
            }
        }
    }
    // A velocity trace stands where the labels read its velocity, the low limit included.
    records::ValveTrainInfo h;
    h.VelLowLimit = -50;
    h.VelHighLimit = 100;
    for (const auto& [count, velocity] : {std::pair{0, -50.0}, {2048, 25.0}, {4096, 100.0}})
        EXPECT_NEAR(kinds[3].value(records::VelocityChartValue(static_cast<int16_t>(count), h.VelLowLimit, h.VelHighLimit)), velocity, 1e-4) << count;
    // Unzoomed they are the scale's own texts.
    EXPECT_EQ(ValveTrainScaleLabels(0, 0.9f, 0, 0, 5000, 0, 5000), records::LiftScaleLabels(false, 0.9f));
    EXPECT_EQ(ValveTrainScaleLabels(1, 0.2f, 0, 0, 5000, 0, 5000), records::LiftScaleLabels(true, 0.2f));
    EXPECT_EQ(ValveTrainScaleLabels(3, 90, -45, -45, 90, -45, 90), records::VelocityScaleLabels(true, 90, -45));
    EXPECT_EQ(records::VelocityScaleLabels(true, 90, -45).join(','), "-45,-30,-15,0,15,30,45,60,75,90");
    // 30 % round the peak of a 0.9 scale: 0.505 reads between the labels that bracket it.
    const QStringList zoomed = ValveTrainScaleLabels(0, 0.9f, 0, 0, 5000, 2025, 3525);
    EXPECT_EQ(zoomed.front(), "0.335");
    EXPECT_EQ(zoomed.back(), "0.605");
}

// The lift scale reaches the full travel: a full lift stands on the chart at the label that reads it.
TEST(ChartMath, TheLiftScaleReachesTheFullTravel)
{
    const std::pair<float, float> tops[] = {{0.45f, 0.9f}, {0.9f, 0.9f}, {1.0f, 1.6f}, {1.6f, 1.6f}, {1.79f, 1.79f}, {2.0f, 2.0f}};
    records::SampleArray a;
    for (int d = 0; d < 4; ++d)
        a.Set(0, d, static_cast<int16_t>(d == 2 ? 1100 : 100));
    for (const auto& [travel, yMax] : tops) {
        SCOPED_TRACE(travel);
        records::ValveTrainInfo h;
        h.TotalTravel = travel;
        h.EncoderResolution = 4;
        const LiftTraces t = ValveTrainLiftTraces(0, h, a, 0, false, records::LiftScaling{100, 1100, travel, false}, 0.9f);
        EXPECT_FLOAT_EQ(t.yMax, yMax);
        ASSERT_EQ(t.traces.size(), 1u);
        const double full = t.traces[0][3].y();  // degree 2: the full lift
        EXPECT_LE(full, 5000);
        const QStringList labels = records::LiftScaleLabels(false, t.yMax);
        EXPECT_NEAR((full - 500) / 4500 * labels[9].toDouble(), travel, labels[9].toDouble() / 9 / 10);
    }
}
