/*
 * Draws the graph area of a printed report page: the grid, the scale labels beside it, and the
 * traces of one strip-chart cycle or one valve-train step. The grid must be printed before the
 * labels, because it stores the label spacing in the shared page geometry, which the other
 * functions only read. Sample values are first turned into chart heights of 0 to 5000 and then
 * into page positions. Each trace is a chain of short line segments, its pen carrying the end of
 * one segment over as the start of the next.
 */
#include "reports/reportgraph.h"

#include "common/clock.h"
#include "common/vbtext.h"
#include "platform/print/printer.h"
#include "records/testdocument.h"
#include "records/valvetrainanalysis.h"
#include "reports/reportdata.h"
#include "reports/reportpage.h"

#include <algorithm>
#include <cmath>

namespace reports {
namespace {

// One trace's current segment, from the last point to the new one.
struct Pen {
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
    // Moves the old end to the start and sets the new x. toY keeps its old height until the caller
    // sets it, so a caller that skips a sample continues later from the last height drawn.
    void Advance(double x) {
        fromX = toX;
        fromY = toY;
        toX = x;
    }
};

// Half-even rounding matters for odd widths: 1 gives 3.5 and becomes 4, while 3 gives 10.5 and
// becomes 10.
int PenWidth(int storedWidth) { return static_cast<int>(vb::RoundHalfEven(storedWidth * 3.5)); }

// Page y grows downwards, so the height is subtracted: 0 lies on graphBottom, 2500 halfway up and
// 5000 a full graphHeight above it.
double YOf(const PageGeometry& g, double units) { return g.graphBottom - units / 5000 * g.graphHeight; }

}  // namespace

void NewPrintGridLines(print::Printer& p, PageGeometry& g, bool valveTrain) {
    const double W = p.ScaleWidth(), H = p.ScaleHeight();
    const double top = g.gridTop, bottom = H - 430, right = W - 30, G = bottom - top;
    // 19 lines make 20 bands and 9 lines make 10. With a label on every second line, that fits the
    // ten labels of a valve-train page and the six of a cycle page.
    const int lines = valveTrain ? 19 : 9;
    if (valveTrain) {
        const double keptSize = p.FontSize();
        p.SetFontSize(10);
        // Eight columns span 720 degrees, so each vertical line stands for another 90.
        const double s = (W - 30) / 8;
        for (int k = 1; k <= 7; ++k) {
            p.SetDrawStyle(0);
            p.SetDrawWidth(2);
            p.Line(k * s, bottom, k * s, top, 0);
            common::DoEvents();
        }
        auto printAt = [&](double x, const QString& text) {
            p.SetCurrentX(x);
            p.SetCurrentY(bottom + 50);
            p.Print(text);
        };
        printAt(10, QStringLiteral("Deg"));
        for (int k = 1; k <= 7; ++k) {
            const QString n = QString::number(k * 90);
            printAt(k * s - p.TextWidth(n) / 2, n);
        }
        // The last label ends at the frame's right edge instead of being centred on it, which
        // would push half of it outside.
        printAt(W - 30 - p.TextWidth(QStringLiteral("720")), QStringLiteral("720"));
        p.SetFontSize(keptSize);
    }
    const double d = G / (lines + 1);
    // NewPrintVoltageLabels steps by this distance, so it needs this call first.
    g.labelSpacing = 2 * d;
    for (int k = 1; k <= lines; ++k) {
        // Odd lines are the thin ones between labels; even lines are the heavier ones that labels
        // belong to.
        p.SetDrawStyle(k % 2 == 1 ? 4 : 0);
        p.SetDrawWidth(k % 2 == 1 ? 1 : 2);
        p.Line(10, top + k * d, right, top + k * d, 0);
        common::DoEvents();
    }
    p.SetDrawStyle(0);
}

void NewPrintVoltageLabels(print::Printer& p, const PageGeometry& g, const QStringList& labels, bool valveTrain) {
    const int topIndex = valveTrain ? 9 : 5;
    for (int k = 0; k <= topIndex; ++k) {
        // Labels are stored bottom to top but printed from the top down, hence the reversed index.
        // A list that is too short gives blank labels, not an access out of range.
        const QString label = labels.value(topIndex - k);
        // Each label stands just under its grid line; one on the frame's bottom line stands just
        // above it, inside the frame.
        const double under = g.gridTop + 30 + k * g.labelSpacing;
        const double lowest = g.graphBottom - 30 - p.TextHeight(label.isEmpty() ? QStringLiteral("0") : label);
        p.SetCurrentX(30);
        p.SetCurrentY(std::min(under, lowest));
        p.Print(label);
    }
}

// Turns a stored value into a chart height. Returns false and leaves units untouched when the
// scale has no span, since dividing by it would fail. Signals outside the analog and drive slots
// pass their value through as the height.
bool CycleGraphUnits(int signal, int type, int voltage, float lo, float hi, float value, double* units) {
    // Data slots 8 and 9 are skipped: signal 7 stays 7, but signal 8 is slot 10.
    int s = signal > 7 ? signal + 2 : signal;
    double v = value;
    if ((s >= 0 && s <= 7) || (s >= 10 && s <= 15)) {
        if (hi == lo) return false;
        // An analog slot stores counts, a drive slot the value itself.
        if (s <= 7) {
            // Type 0 counts have their zero at 2048. With a scale of 0 to 3000 and voltage not 1,
            // a count of 3072 becomes 2048, half of 4096, and so 1500.
            if (type == 0) v = (v - 2048) * 2;
            if (voltage == 1) v = v / 5 * 10;
            v = lo + (static_cast<double>(hi) - lo) * v / 4096;
        }
        *units = records::StripChartHeight(lo, hi, v);
    } else {
        *units = v;
    }
    return true;
}

void PrintCycleGraph(print::Printer& p, const PageGeometry& g, const CycleReport& r, int cycle) {
    if (!r.file) return;
    const records::CycleFile& file = *r.file;
    // The strip-chart index is 1-based, so 0 or an index past the items draws nothing.
    const int item = r.stripChartIndex - 1;
    if (item < 0 || item >= static_cast<int>(file.controls.size())) return;
    const records::ControlInfo& chart = file.controls[static_cast<size_t>(item)];
    const int n = std::clamp<int>(chart.NumSignals, 0, records::kDataSets);
    // Signals count from 1, so element 0 stays unused.
    std::vector<Pen> pens(static_cast<size_t>(n) + 1);
    for (Pen& pen : pens) pen.fromX = pen.toX = g.graphLeft, pen.fromY = pen.toY = g.graphBottom;
    const int steps = file.info.NumberOfSteps;
    // A partial cycle is drawn up to its last stored step.
    const int stored = records::StoredSteps(file, cycle);
    std::vector<bool> started(pens.size());  // a value of the trace drawn
    p.SetDrawStyle(0);
    for (int a = 1; a <= stored; ++a) {
        // Pens advance even on steps that are not collected, which leaves a gap there. If step 4
        // of 10 is skipped, the next segment runs from 4/10 to 5/10 of the width, starting at the
        // height of step 3.
        for (int v = 1; v <= n; ++v) pens[static_cast<size_t>(v)].Advance(g.graphLeft + static_cast<double>(a) / steps * g.graphWidth);
        const size_t flag = static_cast<size_t>(a - 1);
        if (flag >= file.collectData.size() || !file.collectData[flag]) continue;
        for (int v = 1; v <= n; ++v) {
            Pen& pen = pens[static_cast<size_t>(v)];
            const int signal = chart.DataSetSignal(v);
            // The shifted slot is for reading the data; CycleGraphUnits takes the unshifted signal
            // because it does the same shift itself.
            const int s = signal > 7 ? signal + 2 : signal;
            double units = 0;
            // A value that cannot be read or scaled is left out; the trace keeps its last height.
            if (!file.data.Inside(s, a, cycle)) continue;
            if (!CycleGraphUnits(signal, chart.Type, chart.Voltage, chart.DataSetLow(v), chart.DataSetHigh(v),
                                 file.data.At(s, a, cycle), &units))
                continue;
            pen.toY = YOf(g, units);
            // The trace starts level with its first value; on a scale from 0 one whose first step holds
            // none rises from the bottom, as the view draws it from (0, 0).
            if (a == 1 || (!started[static_cast<size_t>(v)] && chart.DataSetLow(v) != 0)) pen.fromY = pen.toY;
            started[static_cast<size_t>(v)] = true;
            if (pen.toY > g.graphBottom) pen.toY = g.graphBottom;
            p.SetDrawWidth(PenWidth(chart.DataSetLineWidth(v)));
            p.Line(pen.fromX, pen.fromY, pen.toX, pen.toY, static_cast<uint32_t>(chart.DataSetColor(v)));
        }
    }
}

namespace {

// The velocity style: the baseline's velocity and, on a step page, the step's, scaled over the
// velocity limits as the database view shows them.
void PrintValveTrainVelocity(print::Printer& p, const PageGeometry& g, const ValveTrainReport& r, int step,
                             bool fullPagePrint) {
    const int sampleCount = records::BoundedResolution(r.info.EncoderResolution) - 1;
    const float low = r.info.VelLowLimit, high = r.info.VelHighLimit;
    if (!r.velocity || sampleCount <= 0 || high == low) return;
    // The page's scale is the view's: the trace stands where the view draws it on its low..high chart.
    auto yOf = [&](int column, int q) {
        return YOf(g, records::StripChartHeight(low, high, records::VelocityChartValue(r.velocity->At(column, q), low, high)));
    };
    const struct {
        int column;
        int32_t color;
        int16_t width;
    } traces[] = {{0, r.info.BaselineColor, r.info.BaselineWidth}, {step, r.info.VelDataLineColor, r.info.VelDataLineWidth}};
    p.SetDrawStyle(0);
    // On the baseline page, step 0, both entries would be column 0, so one trace is enough.
    for (int k = 0; k < (step == 0 ? 1 : 2); ++k) {
        const auto& t = traces[k];
        p.SetDrawWidth(PenWidth(t.width));
        Pen pen;
        // Starting on the first sample makes the segment at q = 0 a single point, so no line leads
        // up to the trace.
        if (!fullPagePrint) {
            pen.toX = g.graphLeft;
            pen.toY = yOf(t.column, 0);
        }
        for (int q = 0; q <= sampleCount; ++q) {
            pen.Advance(g.graphLeft + g.graphWidth * q / sampleCount);
            pen.toY = yOf(t.column, q);
            p.Line(pen.fromX, pen.fromY, pen.toX, pen.toY, static_cast<uint32_t>(t.color));
        }
    }
}

}  // namespace

// Style 1 draws the lifts, 2 the delta, 3 both and 4 the velocity. Step 0 is the baseline itself,
// so its data and delta traces are left out and style 2 draws nothing there.
void PrintValveTrainGraph(print::Printer& p, const PageGeometry& g, const ValveTrainReport& r, int step, int style,
                          bool fullPagePrint) {
    if (style == 4) {
        PrintValveTrainVelocity(p, g, r, step, fullPagePrint);
        return;
    }
    // This is the last sample's index as well as the number of intervals: with 720 samples, q =
    // 719 lands exactly on the right edge.
    const int sampleCount = r.info.EncoderResolution - 1;
    if (!r.samples || sampleCount <= 0) return;
    // The zero levels come first because the lift scaling is built on the baseline's lowest count.
    const records::ZeroLevels zero =
        records::FindZeroLevels(*r.samples, step, r.info.EncoderResolution, r.numberDegreesAverageLowest,
                                r.info.InvertSignal);
    const records::LiftScaling scaling{zero.baselineMinCount, r.maxLiftCount, r.info.TotalTravel, r.info.InvertSignal};
    // No lift span: nothing can be scaled, the area stays empty.
    if (!records::ExactLift(0, scaling)) return;
    // The view's scales: each point stands where the view draws it, on the labels printed beside it.
    const records::LiftScaleTops tops = records::ValveTrainScaleTops(r.info.TotalTravel, r.travelScaleThreshold);

    std::vector<Pen> pens(4);
    for (int t = 1; t <= 3 && !fullPagePrint; ++t) {
        Pen& pen = pens[static_cast<size_t>(t)];
        pen.fromX = pen.toX = g.graphLeft;
        // The first segment rises or falls along the left edge from these heights to the first
        // sample.
        pen.fromY = pen.toY = t == 3 ? g.graphMiddle : g.graphBottom;
    }
    p.SetDrawStyle(0);
    for (int q = 0; q <= sampleCount; ++q) {
        for (int t = 1; t <= 3; ++t) pens[static_cast<size_t>(t)].Advance(g.graphLeft + g.graphWidth * q / sampleCount);
        const records::LiftReading lifts = records::ReadLifts(r.samples->At(0, q), r.samples->At(step, q), scaling);
        pens[1].toY = YOf(g, records::LiftChartValue(lifts.baseline, tops.yMax));
        pens[2].toY = YOf(g, records::LiftChartValue(lifts.data, tops.yMax));
        // The delta has its own scale top, so in style 3 its height need not mean the same travel
        // as an equal height on the lift traces.
        pens[3].toY = YOf(g, records::DeltaChartValue(lifts.delta, tops.deltaMax));
        if (style == 1 || style == 3) {
            p.SetDrawWidth(PenWidth(r.info.BaselineWidth));
            p.Line(pens[1].fromX, pens[1].fromY, pens[1].toX, pens[1].toY, static_cast<uint32_t>(r.info.BaselineColor));
            if (step != 0) {
                p.SetDrawWidth(PenWidth(r.info.DataLineWidth));
                p.Line(pens[2].fromX, pens[2].fromY, pens[2].toX, pens[2].toY, static_cast<uint32_t>(r.info.DataLineColor));
            }
        }
        if (step != 0 && (style == 2 || style == 3)) {
            p.SetDrawWidth(PenWidth(r.info.DeltaLineWidth));
            p.Line(pens[3].fromX, pens[3].fromY, pens[3].toX, pens[3].toY, static_cast<uint32_t>(r.info.DeltaLineColor));
        }
    }
}

}  // namespace reports
