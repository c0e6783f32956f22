#include "reports/reportpage.h"

#include "platform/print/pdftools_testing.h"
#include "platform/print/printcapture_testing.h"
#include "platform/print/printer.h"
#include "reports/report_fixtures_testing.h"
#include "reports/reportbottom.h"
#include "reports/reportgraph.h"
#include "reports/reportrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reports_testing;
using namespace print_testing;

namespace {

// The lines of a page drawn in one colour.
std::vector<print::PageOp> LinesIn(const print::Page& page, QColor color) {
    std::vector<print::PageOp> out;
    for (const print::PageOp& op : page)
        if (op.kind == print::PageOp::Line && op.color == color) out.push_back(op);
    return out;
}

// One page printed on a capturing printer.
struct Captured {
    print::Printer printer;
    CapturedJob job;
    Captured() { CaptureInto(printer, job); }
    const print::Page& Page() {
        printer.EndDoc();
        return job.pages.at(0);
    }
};

}  // namespace

TEST(ReportPage, FrameGeometryOfALetterPage) {
    Captured c;
    const double W = c.printer.ScaleWidth(), H = c.printer.ScaleHeight();
    const double rh = ReportRowHeight(H);
    EXPECT_DOUBLE_EQ(rh, (H / 2 - 490) / 17.5);
    const PageGeometry g = NewPrintBox(c.printer, "Morvanel Cycle Analysis", false, false);
    EXPECT_DOUBLE_EQ(g.gridTop, g.graphTop);
    EXPECT_NEAR(g.bottomRow2Bottom, g.graphTop, 1.0);
    EXPECT_DOUBLE_EQ(g.graphLeft, 10);
    EXPECT_DOUBLE_EQ(g.graphBottom, H - 430);
    EXPECT_DOUBLE_EQ(g.graphWidth, W - 40);
    EXPECT_DOUBLE_EQ(g.graphMiddle, g.graphTop + g.graphHeight / 2);
    EXPECT_DOUBLE_EQ(g.commentsLeft, W / 2);
    EXPECT_NEAR(g.commentsHeight, 4.5 * rh, 1e-6);
    EXPECT_DOUBLE_EQ(g.commentsTop, 460 + 13 * rh);
}

TEST(ReportPage, OnlyTheFirstDividerDiffersBetweenCycleAndValveTrainPages) {
    Captured cycle, valve;
    NewPrintBox(cycle.printer, "t", false, false);
    NewPrintBox(valve.printer, "t", false, true);
    const print::Page& a = cycle.Page();
    const print::Page& b = valve.Page();
    ASSERT_EQ(a.size(), b.size());
    const double lowerTop = cycle.printer.ScaleHeight() / 2 + 15;
    const double rh = ReportRowHeight(cycle.printer.ScaleHeight());
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].y1 == b[i].y1) continue;
        ++differing;
        EXPECT_DOUBLE_EQ(a[i].x1, cycle.printer.ScaleWidth() / 4 - 150);
        EXPECT_DOUBLE_EQ(a[i].y1, lowerTop + rh);
        EXPECT_DOUBLE_EQ(b[i].y1, lowerTop);
    }
    EXPECT_EQ(differing, 1);
}

TEST(ReportPage, TopBlockValuesAndLabels) {
    EXPECT_EQ(TopBlockValue(QString(27, 'a')), QString(27, 'a'));
    EXPECT_EQ(TopBlockValue(QStringLiteral("  ") + QString(28, 'b') + QStringLiteral("   ")), QString(27, 'b') + QStringLiteral("..."));
    EXPECT_EQ(TopBlockValue(QStringLiteral("   Head 4  ")), QStringLiteral("Head 4"));
    EXPECT_EQ(TopBlockValue(QString(20, ' ')), QString());

    Captured c;
    records::CheckInfo ci;
    ci.TestNumber = QStringLiteral("T-1042");
    ci.LiftInt = QStringLiteral(" 0.512      ");
    ci.Comments = QStringLiteral("first line\r\nsecond line");
    const PageGeometry g = NewPrintBox(c.printer, "t", false, false);
    NewPrintTopText(c.printer, g, ci);
    EXPECT_EQ(c.printer.FontName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(c.printer.FontSize(), 12);
    const double W = c.printer.ScaleWidth();
    const double labelEdge = W / 4;
    const double labelWidth = c.printer.TextWidth(QStringLiteral("Test Description: "));
    const double liftWidth = c.printer.TextWidth(QStringLiteral("0.512"));
    const print::Page& page = c.Page();
    auto find = [&](const QString& text) -> const print::PageOp* {
        for (const print::PageOp& op : page)
            if (op.kind == print::PageOp::Text && op.text == text) return &op;
        return nullptr;
    };
    const print::PageOp* label = find(QStringLiteral("Test Description: "));
    const print::PageOp* value = find(QStringLiteral("T-1042"));
    ASSERT_TRUE(label && value);
    EXPECT_NEAR(label->x1 + labelWidth, labelEdge, 1e-6);  // right-aligned at the label edge
    EXPECT_DOUBLE_EQ(value->x1, labelEdge + 50);
    const print::PageOp* lift = find(QStringLiteral("0.512"));
    ASSERT_TRUE(lift);  // pair values trimmed, centred on the intake centre
    EXPECT_NEAR(lift->x1 + liftWidth / 2, (W / 4 + 3 * W / 8) / 2, 1e-6);
    const print::PageOp* first = find(QStringLiteral("first line"));
    const print::PageOp* second = find(QStringLiteral("second line"));
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->x1, g.commentsLeft + 30);
    EXPECT_DOUBLE_EQ(first->y1, g.commentsTop);
    EXPECT_GT(second->y1, first->y1);
}

TEST(ReportPage, CommentsWrapAtTheBoxWidth) {
    EXPECT_EQ(WrapComments(QString(234, ' '), 3000).size(), 1);
    EXPECT_EQ(WrapComments("one\ntwo\r\nthree", 3000), QStringList({"one", "two", "three"}));
    const QString words = QStringLiteral("valve spring seat wear measured after the second run ").repeated(4);
    const QStringList lines = WrapComments(words, 2000);
    EXPECT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), words);  // nothing lost, nothing added
}

TEST(ReportPage, BottomCellsOfBothReports) {
    const ValveTrainReport vt = ValveTrainFixture(4);  // RPMs 500 (baseline), 1000 .. 4000
    auto value = [](const QList<BottomCell>& cells, const char* label) {
        for (const BottomCell& c : cells)
            if (c.label == QLatin1String(label)) return c.value;
        return QStringLiteral("<none>");
    };
    struct Case {
        int step;
        const char *rpm, *next, *prev;
    };
    const Case cases[] = {{0, "500", "1000", "0"}, {1, "1000", "2000", "0"}, {2, "2000", "3000", "1000"}, {4, "4000", "", "3000"}};
    for (const Case& c : cases) {
        const QList<BottomCell> cells = ValveTrainBottomCells(vt, c.step);
        EXPECT_EQ(value(cells, "RPM: "), c.rpm);
        EXPECT_EQ(value(cells, "BaseLine: "), "500");
        EXPECT_EQ(value(cells, "Next RPM: "), c.next);
        EXPECT_EQ(value(cells, "Prev RPM: "), c.prev);
        EXPECT_EQ(value(cells, "First RPM: "), "1000");
        EXPECT_EQ(value(cells, "Last RPM: "), "4000");
        EXPECT_EQ(value(cells, "Date: "), "Mon Dec 14 2026");
        EXPECT_EQ(value(cells, "Time: "), "1:45 pm");
    }
    const auto file = CycleFixture(10, 12);
    const QList<BottomCell> cells = CycleBottomCells(CycleReportOf(file.get()), 3);
    EXPECT_EQ(value(cells, "Track: "), "fixture");
    EXPECT_EQ(value(cells, "   Cycle: "), "3 of 12");
    EXPECT_EQ(value(cells, "   Steps: "), "10");
    EXPECT_EQ(value(cells, "    Range: "), "3 - 300");
    EXPECT_EQ(cells.last(), (BottomCell{4, 2, QString(), "Actual RPM", true}));
    EXPECT_EQ(ReportDate("not a date"), QString());
    EXPECT_EQ(ReportTime("00:05:00"), QStringLiteral("12:05 am"));
}

TEST(ReportGraph, CycleValuesInGraphUnits) {
    struct Case {
        int signal, type, voltage;
        float lo, hi, value;
        double units;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 100, 3072, 2500},    // unipolar count to half height
        {0, 0, 1, 0, 100, 3072, 5000},    // 5-volt range: the top edge
        {8, 0, 0, 0, 3000, 1500, 2500},   // actual RPM (stored signal 10)
        {3, 1, 0, 0, 10, 1024, 1250},     // bipolar count taken as it is
        {0, 0, 0, 0, 100, 1024, -2500},   // below the bottom: drawn on the edge later
        // On a scale that does not start at 0 the middle of the scale stands at the middle.
        {0, 0, 0, 2000, 6000, 3072, 2500},   // analog count halfway up 2000..6000
        {8, 0, 0, 2000, 6000, 4000, 2500},   // actual RPM 4000 on 2000..6000
        {13, 0, 0, -50, 150, 50, 2500},      // a drive value on a scale below 0
        {8, 0, 0, 2000, 6000, 2000, 0},      // the low value on the bottom edge
    };
    for (const Case& c : cases) {
        double u = 0;
        ASSERT_TRUE(CycleGraphUnits(c.signal, c.type, c.voltage, c.lo, c.hi, c.value, &u));
        EXPECT_NEAR(u, c.units, 1e-6) << c.signal << " " << c.value;
    }
    double u = 0;
    EXPECT_FALSE(CycleGraphUnits(8, 0, 0, 50, 50, 10, &u));  // zero span: no point
}

TEST(ReportGraph, CycleStepWithoutValuesIsBridgedAtTheLastHeight) {
    auto file = CycleFixture(10, 2);
    file->collectData.at(3) = false;  // step 4
    const CycleReport r = CycleReportOf(file.get());
    Captured c;
    PageGeometry g = NewPrintBox(c.printer, "t", false, false);
    PrintCycleGraph(c.printer, g, r, 1);
    const auto lines = LinesIn(c.Page(), QColor(255, 0, 0));
    ASSERT_EQ(lines.size(), 9u);
    auto xOf = [&](int step) { return g.graphLeft + step / 10.0 * g.graphWidth; };
    EXPECT_DOUBLE_EQ(lines[0].x1, g.graphLeft);  // the first segment runs level from the left edge
    EXPECT_DOUBLE_EQ(lines[0].y1, lines[0].y2);
    EXPECT_DOUBLE_EQ(lines[3].x1, xOf(4));        // to step 5 from step 4's x...
    EXPECT_DOUBLE_EQ(lines[3].y1, lines[2].y2);   // ...at step 3's height
    EXPECT_DOUBLE_EQ(lines[3].x2, xOf(5));
    EXPECT_EQ(lines[0].width, 4 * print::kTwipsPerPrinterPixel);  // 1 x 3.5, half to even
}

// A trace whose first step holds no value starts as the view draws it: level with its first value on
// a scale from Low other than 0, from the bottom (0) on a scale from 0.
TEST(ReportGraph, CycleTraceWithoutAFirstValueStartsAsTheViewDoes) {
    for (const float low : {500.0f, 0.0f}) {
        SCOPED_TRACE(low);
        auto file = CycleFixture(10, 2);
        file->controls.at(0).DataSetLow(1) = low;
        file->collectData.at(0) = false;  // step 1; step 2 reads 950 on the 0..3000 or 500..3000 scale
        const CycleReport r = CycleReportOf(file.get());
        Captured c;
        PageGeometry g = NewPrintBox(c.printer, "t", false, false);
        PrintCycleGraph(c.printer, g, r, 1);
        const auto lines = LinesIn(c.Page(), QColor(255, 0, 0));
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_DOUBLE_EQ(lines[0].x1, g.graphLeft + g.graphWidth / 10);  // from step 1's x to step 2's
        if (low != 0)
            EXPECT_DOUBLE_EQ(lines[0].y1, lines[0].y2);
        else
            EXPECT_DOUBLE_EQ(lines[0].y1, g.graphBottom);
        EXPECT_DOUBLE_EQ(lines[1].y1, lines[0].y2);  // then on from value to value
        EXPECT_LT(lines[1].y2, lines[1].y1);
    }
}

TEST(ReportGraph, ValveTrainTracesByStyle) {
    const QColor baseline(0, 0, 255), data(0, 255, 0), delta(255, 0, 0), velocity(255, 0, 255);  // OLE &HFF0000 is blue
    // The velocity of column c: a ramp over the revolution, a little steeper with each step.
    static const records::SampleArray velocitySamples = [] {
        records::SampleArray a;
        for (int c = 0; c < records::kStepColumns; ++c)
            for (int d = 0; d < 720; ++d) a.Set(c, d, static_cast<int16_t>(d * (4 + c)));
        return a;
    }();
    ValveTrainReport report = ValveTrainFixture(3);
    report.velocity = &velocitySamples;
    report.info.DoVelocity = true;
    report.info.VelLowLimit = -10;
    report.info.VelHighLimit = 30;
    report.info.VelDataLineColor = 0xFF00FF;
    report.info.VelDataLineWidth = 2;
    struct Case {
        int step, style;
        bool b, d, x, v;
    };
    const Case cases[] = {
        {2, 1, true, true, false, false}, {2, 2, false, false, true, false}, {2, 3, true, true, true, false},
        {2, 4, true, false, false, true}, {0, 1, true, false, false, false}, {0, 2, false, false, false, false},
        {0, 3, true, false, false, false}, {0, 4, true, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.step << "/" << k.style);
        Captured c;
        PageGeometry g = NewPrintBox(c.printer, "t", false, true);
        PrintValveTrainGraph(c.printer, g, report, k.step, k.style);
        const print::Page& page = c.Page();
        EXPECT_EQ(LinesIn(page, baseline).size(), k.b ? 720u : 0u);
        EXPECT_EQ(LinesIn(page, data).size(), k.d ? 720u : 0u);
        EXPECT_EQ(LinesIn(page, delta).size(), k.x ? 720u : 0u);
        EXPECT_EQ(LinesIn(page, velocity).size(), k.v ? 720u : 0u);
        if (k.b && k.style != 4) {
            // The zero-lift level lies at 10 % of the height; equal columns put the delta on the middle.
            const auto lines = LinesIn(page, baseline);
            EXPECT_NEAR(lines.back().y2, g.graphBottom - 0.1 * g.graphHeight, 1e-6);
            EXPECT_DOUBLE_EQ(lines.back().x2, g.graphLeft + g.graphWidth);
        }
        if (k.v) {
            // As the view draws them: counts read -10 + count / 4096 x 40, the low limit -10 at label 0
            // (a tenth up) and the high limit 30 at the top (label 9).
            const auto lines = LinesIn(page, velocity);
            const auto base = LinesIn(page, baseline);
            auto yOf = [&](double value) { return g.graphBottom - (0.1 + 0.9 * (value + 10) / 40) * g.graphHeight; };
            const struct {
                size_t q;       // sample; the baseline's counts are 4 q
                double share;   // of the graph's height
            } heights[] = {{0, 0.1}, {512, 0.55}};  // the low limit at label 0; the middle of the scale, 10, midway
            for (const auto& h : heights)
                EXPECT_NEAR(base[h.q].y2, g.graphBottom - h.share * g.graphHeight, 1e-3) << h.q;
            EXPECT_NEAR(lines.front().y2, yOf(-10), 1e-3);
            EXPECT_NEAR(lines.back().y2, yOf(-10 + 719 * 6 / 4096.0 * 40), 1e-3);
            EXPECT_DOUBLE_EQ(lines.back().x2, g.graphLeft + g.graphWidth);
            EXPECT_EQ(lines.front().width, 7 * print::kTwipsPerPrinterPixel);
        }
    }
    // A file without velocity samples has nothing to draw in that style.
    Captured c;
    PageGeometry g = NewPrintBox(c.printer, "t", false, true);
    const size_t frameOps = c.printer.CurrentPage().size();
    PrintValveTrainGraph(c.printer, g, ValveTrainFixture(3), 2, 4);
    EXPECT_EQ(c.Page().size(), frameOps);
}

// The printed traces stand where the view draws them, on the view's labels: lift from the averaged
// zero level (a dropout below it changes nothing), the delta on the delta scale.
TEST(ReportGraph, ValveTrainTracesStandAtTheLiftTheViewReads) {
    const QColor baseline(0, 0, 255), data(0, 255, 0), delta(255, 0, 0);
    // Zero lift at 1000 counts, full lift 1.0 at 2000: the lift scale reaches 1.6, the delta scale 0.2.
    static const records::SampleArray samples = [] {
        records::SampleArray a;
        for (int d = 0; d < 720; ++d) {
            const int away = std::abs(360 - d);
            a.Set(0, d, static_cast<int16_t>(d == 100 ? 0 : d == 200 ? 2000 : 1000 + std::max(0, 990 - 5 * away)));
            a.Set(1, d, static_cast<int16_t>(1050 + std::max(0, 740 - 5 * away)));
        }
        return a;
    }();
    ValveTrainReport report = ValveTrainFixture(1);
    report.samples = &samples;
    report.info.TotalTravel = 1.0f;
    report.maxLiftCount = 2000;
    Captured c;
    PageGeometry g = NewPrintBox(c.printer, "t", false, true);
    PrintValveTrainGraph(c.printer, g, report, 1, 3);
    const auto heightOf = [&](const QColor& colour, size_t q) { return (g.graphBottom - LinesIn(c.Page(), colour).at(q).y2) / g.graphHeight; };
    // Label k stands at (k + 1) tenths of the height: lift 1.6 k / 9, delta 0.2 (k - 4) / 5.
    const struct {
        QColor colour;
        size_t q;
        double share;
    } points[] = {
        {baseline, 360, 0.1 + 0.9 * 0.990 / 1.6}, {data, 360, 0.1 + 0.9 * 0.790 / 1.6},
        {delta, 360, 0.5 - 0.200 / 0.4},          {baseline, 100, 0.1},  // the dropout reads 0.000
        {data, 0, 0.1 + 0.9 * 0.050 / 1.6},       {delta, 0, 0.5 + 0.050 / 0.4},
    };
    for (const auto& p : points)
        EXPECT_NEAR(heightOf(p.colour, p.q), p.share, 1e-4) << p.q << " " << p.colour.name().toStdString();
}

TEST(ReportGraph, FullPagePrintLeavesTheStartPointsUnset) {
    const QColor baseline(0, 0, 255), delta(255, 0, 0);
    for (const bool full : {false, true}) {
        Captured c;
        PageGeometry g = NewPrintBox(c.printer, "t", false, true);
        PrintValveTrainGraph(c.printer, g, ValveTrainFixture(3), 2, 3, full);
        const auto lift = LinesIn(c.Page(), baseline);
        const auto diff = LinesIn(c.Page(), delta);
        ASSERT_EQ(lift.size(), 720u);
        ASSERT_EQ(diff.size(), 720u);
        // The first segment joins the start point to the first sample at the left edge.
        EXPECT_DOUBLE_EQ(lift.front().x1, full ? 0 : g.graphLeft) << full;
        EXPECT_DOUBLE_EQ(lift.front().y1, full ? 0 : g.graphBottom) << full;
        EXPECT_DOUBLE_EQ(diff.front().y1, full ? 0 : g.graphMiddle) << full;
        EXPECT_DOUBLE_EQ(lift.front().x2, g.graphLeft);
        EXPECT_DOUBLE_EQ(lift[1].x1, g.graphLeft);  // from there on the same trace
    }
}

TEST(ReportGraph, AreaThatCannotBeScaledIsLeftEmpty) {
    ValveTrainReport noSpan = ValveTrainFixture(2);
    noSpan.maxLiftCount = 1000;  // the zero level itself: no span
    ValveTrainReport noSamples = ValveTrainFixture(2);
    noSamples.info.EncoderResolution = 1;
    const auto noSteps = CycleFixture(0, 2);
    ASSERT_TRUE(noSteps);
    const std::function<void(print::Printer&, const PageGeometry&)> draws[] = {
        [&](print::Printer& p, const PageGeometry& g) { PrintValveTrainGraph(p, g, noSpan, 1, 3); },
        [&](print::Printer& p, const PageGeometry& g) { PrintValveTrainGraph(p, g, noSamples, 1, 3); },
        [&](print::Printer& p, const PageGeometry& g) { PrintCycleGraph(p, g, CycleReportOf(noSteps.get()), 1); },
    };
    for (const auto& draw : draws) {
        Captured c;
        PageGeometry g = NewPrintBox(c.printer, "t", false, true);
        const size_t frameOps = c.printer.CurrentPage().size();
        draw(c.printer, g);
        EXPECT_EQ(c.Page().size(), frameOps);
    }
}

TEST(ReportGraph, GridLinesAndLabels) {
    struct Case {
        bool valveTrain;
        int horizontal, vertical;
        double spacingParts;
        int labels;
    };
    const Case cases[] = {{true, 19, 7, 10, 10}, {false, 9, 0, 5, 6}};
    for (const Case& k : cases) {
        Captured c;
        PageGeometry g = NewPrintBox(c.printer, "t", false, k.valveTrain);
        const size_t before = c.printer.CurrentPage().size();
        NewPrintGridLines(c.printer, g, k.valveTrain);
        const double G = c.printer.ScaleHeight() - 430 - g.gridTop;
        EXPECT_NEAR(g.labelSpacing, G / k.spacingParts, 1e-6);
        const QStringList labels{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"};
        NewPrintVoltageLabels(c.printer, g, labels, k.valveTrain);
        const print::Page& page = c.Page();
        int horizontal = 0, vertical = 0, dashed = 0;
        QStringList printed;
        for (size_t i = before; i < page.size(); ++i) {
            const print::PageOp& op = page[i];
            if (op.kind == print::PageOp::Text && op.text.startsWith('L')) {
                // Every scale label stands inside the frame, the bottom one too.
                EXPECT_GE(op.y1, g.gridTop) << op.text.toStdString();
                EXPECT_LE(op.y1 + c.printer.TextHeight(op.text), g.graphBottom) << op.text.toStdString();
            }
            if (op.kind == print::PageOp::Text) printed << op.text;
            if (op.kind != print::PageOp::Line) continue;
            (op.y1 == op.y2 ? horizontal : vertical)++;
            dashed += op.style == 4 ? 1 : 0;
        }
        EXPECT_EQ(horizontal, k.horizontal);
        EXPECT_EQ(vertical, k.vertical);
        EXPECT_EQ(dashed, (k.horizontal + 1) / 2);
        const QStringList expectedLabels = labels.mid(0, k.labels);
        QStringList reversed(expectedLabels.rbegin(), expectedLabels.rend());
        EXPECT_EQ(printed.mid(printed.size() - k.labels), reversed);
        if (k.valveTrain) {
            EXPECT_EQ(printed.mid(0, 9), QStringList({"Deg", "90", "180", "270", "360", "450", "540", "630", "720"}));
        }
    }
}

TEST(ReportPage, RenderedPageShowsTheFrameAndTheGraphAxes) {
    const auto file = CycleFixture(10, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    print::Printer printer(print::InstalledPrinters().constLast());
    printer.SetOutputFile(path);
    PrintCycleLap(printer, CycleReportOf(file.get()), 1);
    ASSERT_TRUE(printer.EndDoc());
    // 144 dpi: 10 twips a pixel, the printable area 36 pixels in.
    const QImage img = RenderPage(path, 1, 144);
    ASSERT_FALSE(img.isNull());
    auto px = [](double twips) { return static_cast<int>((360 + twips) / 10); };
    // The darkest pixel within two pixels of a point.
    auto ink = [&](double xt, double yt) {
        int darkest = 255;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) darkest = std::min(darkest, qGray(img.pixel(px(xt) + dx, px(yt) + dy)));
        return darkest;
    };
    const double W = printer.ScaleWidth(), H = printer.ScaleHeight();
    const double rh = ReportRowHeight(H);
    const double lowerTop = H / 2 + 15, gridTop = lowerTop + 2 * rh + 30, bottom = H - 430;
    struct Probe {
        const char* what;
        double x, y;
        bool inked;
    };
    const Probe probes[] = {
        {"upper frame, left edge", 10, 460 + 0.5 * rh, true},
        {"upper frame, right edge", W - 30, 460 + 2.5 * rh, true},
        {"upper frame, rule 1", 0.6 * W, 460 + rh, true},
        {"centre rule", W / 2, 460 + 14.5 * rh, true},
        {"graph area, top axis", 0.7 * W, gridTop, true},
        {"graph area, bottom axis", 0.7 * W, bottom, true},
        {"graph area, left axis", 10, (gridTop + bottom) / 2 + 100, true},
        {"graph area, right axis", W - 30, (gridTop + bottom) / 2 + 100, true},
        {"inside the graph area, off the grid", 0.9 * W, gridTop + (bottom - gridTop) * 0.15, false},
        {"beside the title, above the frames", 0.9 * W, 300, false},
    };
    for (const Probe& p : probes) EXPECT_EQ(ink(p.x, p.y) < 128, p.inked) << p.what;
}

TEST(ReportPage, WideValuesStayInTheirColumns) {
    // Every check-info field and the test's description at their full length of the widest letter.
    auto file = CycleFixture(10, 1);
    for (const records::CheckInfoField& f : records::kCheckInfoFields)
        records::SetField(file->checkInfo, f, QString(f.width, QLatin1Char('W')));
    file->info.Description = QString(records::kCycleDescriptionWidth, QLatin1Char('W'));
    // A word of the comments wider than their box (more than the box holds runs on below it).
    file->checkInfo.Comments = QString(60, QLatin1Char('W')).leftJustified(234);
    PdfFilePrinter out(QStringLiteral("wide.pdf"));
    PrintCycleLap(out.printer, CycleReportOf(file.get()), 1);
    ASSERT_TRUE(out.printer.EndDoc());
    const QList<PdfWord> words = PdfWords(out.path, 1);
    ASSERT_GT(words.size(), 40);
    // Points from the sheet's left edge: the printable area starts at the margin.
    const double frameRight = (print::kMargin + out.printer.ScaleWidth() - 30) / 20;
    bool cutObject = false;
    for (const PdfWord& a : words) {
        if (a.text == QLatin1String("TM")) continue;  // the wordmark's sign stands over its last letter
        EXPECT_LE(a.xMax, frameRight + 0.5) << a.text.toStdString();
        cutObject |= a.text.startsWith(QLatin1String("WWW")) && a.text.endsWith(QLatin1String("..."));
        for (const PdfWord& b : words) {
            if (&a == &b || b.text == QLatin1String("TM")) continue;
            const bool sameLine = a.yMin < b.yMax - 1 && b.yMin < a.yMax - 1;
            const bool overlap = a.xMin < b.xMax - 0.5 && b.xMin < a.xMax - 0.5;
            EXPECT_FALSE(sameLine && overlap) << a.text.toStdString() << " runs into " << b.text.toStdString();
        }
    }
    EXPECT_TRUE(cutObject);  // a cut value says so
}

// A value cut to its cell fits it: also one that passes the cell by less than a point (20 twips), as
// a value a single narrow letter too long does; one that fits exactly stays whole.
TEST(ReportPage, AValueBarelyWiderThanItsCellIsCut) {
    print::Printer printer;
    printer.SetFontName(QStringLiteral("Times New Roman"));
    printer.SetFontSize(12);
    const QString value = QStringLiteral("Intake spring set B, 40 h");
    const double whole = printer.TextWidth(value);
    ASSERT_GT(whole, 1000);
    for (const double over : {0.0, -5.0, 1.0, 5.0, 10.0, 19.0}) {
        const QString shown = CutToWidth(printer, value, whole - over);
        if (over <= 0) {
            EXPECT_EQ(shown, value) << over;
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QStringLiteral("..."))) << over << ": " << shown.toStdString();
        EXPECT_LE(printer.TextWidth(shown), whole - over) << over;
    }
}

namespace {

// The sheets a report or listing is tried on: the default, A5, and A4 with margins of 50 mm that
// leave half the sheet's width.
struct Sheet {
    const char* what;
    QPageSize::PageSizeId paper;
    double marginMm;
};
constexpr Sheet kNarrowSheets[] = {{"A5", QPageSize::A5, -1}, {"A4, 50 mm margins", QPageSize::A4, 50}};

print::PageSetup SetupOf(const Sheet& s) {
    print::PageSetup setup = print::SetupOn(QPageSize(s.paper));
    if (s.marginMm >= 0) {
        setup.layout.setUnits(QPageLayout::Millimeter);
        setup.layout.setMargins(QMarginsF(s.marginMm, s.marginMm, s.marginMm, s.marginMm));
    }
    return setup;
}

// The words of a PDF's pages, sorted.
QStringList SortedWords(const QString& pdf) {
    QStringList out;
    for (const QList<PdfWord>& page : PdfWordsOfEveryPage(pdf))
        for (const PdfWord& w : page) out << w.text;
    out.sort();
    return out;
}

}  // namespace

// A report page on A5 or on A4 with 50 mm margins holds every label and value of the A4 print, whole
// (read back from the PDF), inside the sheet's printable area, and the job tells nothing.
TEST(ReportPage, ANarrowSheetHoldsEveryLabelAndValueOfTheA4PrintWhole) {
    auto file = CycleFixture(10, 3);
    file->info.Description = QStringLiteral("Head 4 spring surge");
    file->info.Date = QStringLiteral("12-16-2026");
    file->info.Time = QStringLiteral("08:05:00");
    file->checkInfo.ObjectOfTest = QStringLiteral("Cylinder head 4, intake side");
    file->checkInfo.DurationLashInt = QStringLiteral("236");
    file->checkInfo.DurationLashExh = QStringLiteral("242");
    file->checkInfo.ValveWeightInt = QStringLiteral("620");
    file->checkInfo.ValveWeightExh = QStringLiteral("585");
    file->checkInfo.PushRods = QStringLiteral("Chromoly 7.400 in");
    CycleReport r = CycleReportOf(file.get());
    r.signalRange = [](int) { return QStringLiteral("7150 - 8500"); };
    const auto print = [&](const print::PageSetup& setup, const QString& name, QStringList* notWhole) {
        PdfFilePrinter out(name);
        EXPECT_TRUE(out.printer.SetSetup(setup));
        PrintCycleLap(out.printer, r, 2);
        *notWhole = out.printer.NotWhole();
        EXPECT_TRUE(out.printer.EndDoc());
        // No word past the printable area of the sheet.
        const QList<QSizeF> sizes = PdfPageSizes(out.path);
        const QRectF area = setup.layout.paintRect(QPageLayout::Point);
        for (const PdfWord& w : PdfWords(out.path, 1)) {
            EXPECT_GE(w.xMin, area.left() - 1) << w.text.toStdString();
            EXPECT_LE(w.xMax, area.right() + 1) << w.text.toStdString();
        }
        return SortedWords(out.path);
    };
    QStringList notWhole;
    const QStringList a4 = print(print::SetupOn(QPageSize(QPageSize::A4)), QStringLiteral("a4.pdf"), &notWhole);
    EXPECT_TRUE(notWhole.isEmpty());
    for (const char* whole : {"Range:", "7150", "8500", "Date:", "Wed", "Dec", "16", "2026", "Time:", "8:05", "Description:",
                              "Duration", "@", "Lash", "Valve", "Weight", "gram(s)", "620", "Chromoly"})
        EXPECT_TRUE(a4.contains(QString::fromLatin1(whole))) << whole;
    for (const Sheet& s : kNarrowSheets) {
        SCOPED_TRACE(s.what);
        const QStringList narrow = print(SetupOf(s), QStringLiteral("narrow.pdf"), &notWhole);
        EXPECT_EQ(narrow, a4);
        EXPECT_TRUE(notWhole.isEmpty()) << notWhole.join(QStringLiteral(" | ")).toStdString();
    }
}

// A value too wide for its place even in the least type is cut to it and noted as not whole, so that
// the job tells it; one a little wide prints whole in smaller type.
TEST(ReportPage, AValueTooWideForItsPlaceInTheLeastTypeIsNoted) {
    Captured c;
    c.printer.SetFontName(QStringLiteral("Times New Roman"));
    c.printer.SetFontSize(12);
    const QString value = QStringLiteral("Intake spring set B, 40 h");
    const double whole = c.printer.TextWidth(value);
    PrintFitted(c.printer, value, 1000, 1000 + whole * 0.8, 2000, Align::Left);
    EXPECT_TRUE(c.printer.NotWhole().isEmpty());
    EXPECT_EQ(c.printer.FontSize(), 12);
    PrintFitted(c.printer, value, 1000, 1000 + whole * 0.2, 3000, Align::Left);
    EXPECT_EQ(c.printer.NotWhole(), QStringList{value});
    const print::Page& page = c.Page();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].text, value);
    EXPECT_LT(page[0].font.pixelSize(), 240);
    EXPECT_TRUE(page[1].text.endsWith(QStringLiteral("...")));
}

// The least type is 6 points: a value that would fit whole only at 5 points is cut in 6-point type
// and noted, not printed any smaller.
TEST(ReportPage, NoValueIsPrintedBelowTheLeastType) {
    Captured c;
    c.printer.SetFontName(QStringLiteral("Times New Roman"));
    c.printer.SetFontSize(12);
    const QString value = QStringLiteral("Intake spring set B, 40 h");
    const double atFive = c.printer.TextWidth(value) * 5 / 12;
    c.printer.Line(0, 0, 10, 0);  // the job opens
    PrintFitted(c.printer, value, 1000, 1000 + atFive * 1.01, 2000, Align::Left);
    EXPECT_EQ(c.printer.NotWhole(), QStringList{value});
    ASSERT_EQ(c.Page().size(), 2u);
    EXPECT_EQ(c.Page()[1].font.pixelSize(), 120);
    EXPECT_TRUE(c.Page()[1].text.endsWith(QStringLiteral("...")));
}
