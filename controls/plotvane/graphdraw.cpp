/*
 * Turns a graph's tables and settings into drawing calls on a Surface. PaintGraph clears the
 * surface, sets the user scale and draws axes and grids, then takes each set in turn: its trace,
 * its fitted curve and its reference lines. The helpers share the pen held by the surface, so a
 * style, width or colour set by one stays in force until another call changes it. PaintFrame works
 * apart from the data: it colours the frame lines, switches the surface to twips and derives the
 * inner lines from the outer ones.
 */
#include "controls/plotvane/graphdraw.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graphstats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace plotvane {
namespace {

constexpr uint32_t kWindowBack = 0x80000005, kWindowText = 0x80000008, kActiveBorder = 0x8000000A,
                   kButtonShadow = 0x80000010, k3DLight = 0x80000016;

// Tick marks from -s outwards while x > lo, then from s while x < hi; stepped in single precision.
// The walk stops once a step no longer moves x, or after kMaxTicks ticks a side (far more than a view
// has pixel columns); ticks landing in the pixel column of the previous tick are skipped.
constexpr long kMaxTicks = 1L << 20;

// s must be positive, which both callers check first. With s = 2.5 and hi = 10 the right side
// draws 2.5, 5 and 7.5; 10 itself fails x < hi, so no tick lands on the edge.
template <typename DrawTick, typename PixelOf>
void WalkTicks(float s, float lo, float hi, DrawTick draw, PixelOf pixel) {
    for (int dir : {-1, 1}) {
        // NaN compares unequal to every column, so the first tick of each side is drawn wherever
        // it falls.
        double last = std::numeric_limits<double>::quiet_NaN();
        float x = dir * s;
        for (long k = 0; (dir < 0 ? x > lo : x < hi) && k < kMaxTicks; ++k) {
            const double col = std::floor(pixel(x));
            if (!(col == last)) draw(x);
            last = col;
            const float next = dir < 0 ? x - s : x + s;
            if (next == x) break;
            x = next;
        }
    }
}

void HorizontalLine(Surface& sf, const GraphSettings& g, double v) {
    sf.Line(QPointF(g.Xmin, v), QPointF(g.Xmax, v), sf.PenColor());
}

// Draws nothing if FitPolynomial gives no coefficients. The curve is sampled over the x range of
// the current scale, not that of the data, so it can extend past the first and last point.
void PlotFit(Surface& sf, const GraphData& data, int s, int degree) {
    const auto c = FitPolynomial(data.Xs(s), data.Ys(s), degree);
    if (!c) return;
    const double x1 = sf.CurrentScale().x1, x2 = sf.CurrentScale().x2;
    const float top = static_cast<float>(sf.ScaleTop());
    const float bottom = static_cast<float>(sf.ScaleTop() + sf.ScaleHeight());
    for (const auto& run : SampleFit(*c, x1, x2, sf.WidthPx(), top, bottom)) {
        // Each run starts with its own MoveTo, so the gap between two runs is not bridged by a
        // line. A run must hold at least one point for front() to be valid.
        sf.MoveTo(run.front());
        for (size_t i = 1; i < run.size(); ++i) sf.LineTo(run[i], sf.PenColor());
    }
}

// Lines take the pen colour that PaintGraph set for the set, and each statistic picks its own pen
// style. The last style stays on the surface; PaintGraph sets it again before the next set.
void PlotReferenceLines(Surface& sf, const GraphData& data, const GraphSettings& g, int s) {
    const DataSetRow& r = data.Row(s);
    const auto y = data.Ys(s);
    if (r.DrawMin) {
        sf.SetPenStyle(2);
        HorizontalLine(sf, g, StatMinimum(y));
    }
    if (r.DrawMax) {
        sf.SetPenStyle(2);
        HorizontalLine(sf, g, StatMaximum(y));
    }
    if (r.DrawAve) {
        sf.SetPenStyle(1);
        HorizontalLine(sf, g, StatAverage(y));
    }
    if (r.DrawMedian) {
        sf.SetPenStyle(1);
        HorizontalLine(sf, g, StatMedian(y));
    }
    if (r.DrawAveDeviation) {
        sf.SetPenStyle(3);
        const float m = StatAverage(y), a = StatAverageDeviation(y);
        HorizontalLine(sf, g, m + a);
        HorizontalLine(sf, g, m - a);
    }
    if (r.Sigmas > 0) {
        sf.SetPenStyle(4);
        const float m = StatAverage(y), sigma = StatStandardDeviation(y);
        for (int k = 1; k <= r.Sigmas; ++k) {
            HorizontalLine(sf, g, m + k * sigma);
            HorizontalLine(sf, g, m - k * sigma);
        }
    }
}

// The trace's points behind a start point: start, then point 1 to n of the set.
std::vector<QPointF> TracePoints(QPointF start, std::span<const float> xs, std::span<const float> ys) {
    std::vector<QPointF> pts;
    pts.reserve(xs.size() + 1);
    pts.push_back(start);
    for (size_t j = 0; j < xs.size(); ++j) pts.emplace_back(xs[j], ys[j]);
    return pts;
}

void PlotTrace(Surface& sf, const GraphData& data, const GraphSettings& g, int s) {
    const DataSetRow& r = data.Row(s);
    const auto xs = data.Xs(s);
    const auto ys = data.Ys(s);
    // Realloc raises counts below one to one, so n is at least 1 and ys[n - 1] below exists.
    const size_t n = xs.size();
    switch (r.DataSetStyle) {
    case Position_sg_DataSetStyle: {
        // The segments to points 1 .. DataPointsToDisplay in the set's colour, the rest in DataRevColor.
        const auto pts = TracePoints(QPointF(0, g.LoopGraph ? ys[n - 1] : 0.0f), xs, ys);
        // Clamping to 0..n keeps both spans inside pts, which holds n + 1 entries. With n = 3 and
        // one point to display, the first colour takes entries 0 and 1 and the second takes
        // entries 1 to 3; the shared entry leaves no gap where the colour changes.
        const size_t shown = static_cast<size_t>(std::clamp<int>(r.DataPointsToDisplay, 0, int(n)));
        const std::span<const QPointF> all(pts);
        if (shown > 0) sf.Polyline(all.first(shown + 1), r.DataSetColor);
        if (shown < n) sf.Polyline(all.subspan(shown), g.DataRevColor);
        break;
    }
    case Line_sg_DataSetStyle:
        sf.Polyline(TracePoints(QPointF(0, 0), xs, ys), r.DataSetColor);
        break;
    case Bar_sg_DataSetStyle: {
        // The first interval sets the width of every bar, even when the points are unevenly
        // spaced: x values 20, 40 and 70 give bars over 20-40, 40-60 and 70-90. A single point has
        // no interval, so its bar is as wide as the view.
        const float w = n >= 2 ? xs[1] - xs[0] : g.Xmax - g.Xmin;
        for (size_t j = 0; j < n; ++j) {
            const QPointF a(xs[j], 0), b(xs[j] + w, ys[j]);
            // The fill goes first so that the outline lies on top of it.
            sf.FilledBox(a, b, r.DataSetBarColor);
            sf.Box(a, b, r.DataSetColor);
        }
        break;
    }
    case Point_sg_DataSetStyle: {
        const auto pts = TracePoints(QPointF(), xs, ys);
        // Skips the start point that TracePoints puts in front, which is not part of the data.
        sf.Points(std::span<const QPointF>(pts).subspan(1), r.DataSetColor);
        break;
    }
    default:
        break;
    }
}

void PlotGrid(Surface& sf, const GraphSettings& g, bool horizontal) {
    const int n = horizontal ? g.NumYGridLines : g.NumXGridLines;
    if (n <= 0) return;
    const float extent = horizontal ? g.Ymax : g.Xmax;
    // CLng rounds halves to even, so 25 / 10 = 2.5 gives a step of 2. Steps count from 0 and not
    // from the view's minimum, and a quotient of 0.5 or less puts every line on 0. A quotient
    // beyond 32 bits throws, which ends the whole drawing.
    const double step = vb::CLng(extent / static_cast<float>(n + 1));
    const uint32_t colour = horizontal ? g.YGridColor : g.XGridColor;
    for (int k = 1; k <= n; ++k) {
        sf.SetPenWidth(1);
        sf.SetPenStyle(2);
        const double v = k * step;
        if (horizontal)
            sf.Line(QPointF(g.Xmin, v), QPointF(g.Xmax, v), colour);
        else
            sf.Line(QPointF(v, g.Ymin), QPointF(v, g.Ymax), colour);
    }
}

void PlotAxes(Surface& sf, const GraphSettings& g) {
    sf.Line(QPointF(g.Xmin, 0), QPointF(g.Xmax, 0), sf.PenColor());
    sf.Line(QPointF(0, g.Ymin), QPointF(0, g.Ymax), sf.PenColor());
    // Maps user units to pixels, so that WalkTicks can tell when two ticks share a pixel column or
    // row.
    const QTransform t = sf.PixelTransform();
    if (g.XTicSpacing > 0) {
        const float h = g.XTicHeight;
        WalkTicks(
            g.XTicSpacing, g.Xmin, g.Xmax,
            [&](float x) { sf.Line(QPointF(x, h / 2), QPointF(x, h / 2 - h), sf.PenColor()); },
            [&](float x) { return t.m11() * x + t.dx(); });
    }
    if (g.YTicSpacing > 0) {
        const float w = g.YTicWidth;
        WalkTicks(
            g.YTicSpacing, g.Ymin, g.Ymax,
            [&](float y) { sf.Line(QPointF(w / 2, y), QPointF(w / 2 - w, y), sf.PenColor()); },
            [&](float y) { return t.m22() * y + t.dy(); });
    }
}

// The destructor also runs on the early return for a blank view and when an error leaves
// PaintGraph, so the surface is flushed on those paths too.
struct FlushOnExit {
    Surface& s;
    ~FlushOnExit() { s.Flush(); }
};

}  // namespace

void PaintGraph(Surface& sf, const GraphData& data, const GraphSettings& g) {
    FlushOnExit flush{sf};
    sf.Clear();
    sf.SetPenColor(0);
    sf.SetPenStyle(0);
    sf.SetPenWidth(1);
    // Written as !(Xmax > Xmin) so that a NaN limit is rejected as well. Ymin above Ymax passes
    // and gives an upside-down view.
    if (!(g.Xmax > g.Xmin) || g.Ymin == g.Ymax || !std::isfinite(g.Xmin) || !std::isfinite(g.Xmax) ||
        !std::isfinite(g.Ymin) || !std::isfinite(g.Ymax))
        return;
    // Ymax goes in as the first y, the top edge, so that values grow upwards.
    sf.SetUserScale(g.Xmin, g.Ymax, g.Xmax, g.Ymin);

    if (g.DrawAxes) PlotAxes(sf, g);
    if (g.DrawYGrid) PlotGrid(sf, g, true);
    if (g.DrawXGrid) PlotGrid(sf, g, false);

    for (int s = 1; s <= data.NumDataSets(); ++s) {
        const DataSetRow& r = data.Row(s);
        // The pen has to be set afresh for each set, because the reference lines of the previous
        // one leave their own style behind.
        sf.SetPenColor(r.DataSetColor);
        sf.SetPenStyle(r.DataSetLineStyle);
        sf.SetPenWidth(r.DataSetLineWidth);
        PlotTrace(sf, data, g, s);
        sf.SetPenStyle(0);
        sf.SetPenWidth(1);
        if (r.Degree > 0) PlotFit(sf, data, s, r.Degree);
        PlotReferenceLines(sf, data, g, s);
    }
}

bool ShowsStoredBack(int16_t appearance, int16_t style) {
    return appearance == AppearanceNone || appearance == Flat || (appearance == ThreeD && style == StyleNone);
}

void PaintFrame(Surface& sf, int16_t appearance, int16_t style, uint32_t storedBack) {
    auto& f = sf.Frame();
    auto colour = [&](std::initializer_list<FrameLineId> ids, uint32_t c) {
        for (FrameLineId id : ids) {
            f[id].Visible = true;
            f[id].Color = c;
        }
    };
    // A 3-D appearance with a style other than the three named ones, or an unknown appearance,
    // matches no branch: colours, visibility and background stay as they were and only the
    // positions below change.
    if (ShowsStoredBack(appearance, style) && appearance != Flat) {
        for (auto& l : f) l.Visible = false;
        sf.SetBackColor(storedBack);
    } else if (appearance == Flat) {
        for (auto& l : f) l.Visible = false;
        colour({LineTop, LineLeft, LineRight, LineBottom}, kWindowText);
        sf.SetBackColor(storedBack);
    } else if (appearance == ThreeD && (style == Raised || style == Lowered)) {
        const bool raised = style == Raised;
        colour({LineTop, LineLeft}, raised ? kWindowBack : kButtonShadow);
        colour({LineTopInner, LineLeftInner}, raised ? k3DLight : kWindowText);
        colour({LineRight, LineBottom}, raised ? kWindowText : kWindowBack);
        colour({LineRightInner, LineBottomInner}, raised ? kButtonShadow : k3DLight);
        sf.SetBackColor(kActiveBorder);
    }
    sf.SetTwips();

    const double W = sf.WidthPx() * double(common::TwipsPerPixel), H = sf.HeightPx() * double(common::TwipsPerPixel);
    const double Wm = W - 20, Hm = H - 20;
    auto place = [&](FrameLineId id, double x1, double y1, double x2, double y2) {
        f[id].X1 = x1;
        f[id].Y1 = y1;
        f[id].X2 = x2;
        f[id].Y2 = y2;
    };
    place(LineTop, 0, 0, Wm, 0);
    place(LineLeft, 0, 0, 0, Hm);
    place(LineRight, Wm, 0, Wm, Hm);
    // Reads the right line's X2, so LineRight must be placed first. X2 is W - 20, which makes the
    // bottom line run the full width W and close the corner.
    place(LineBottom, 0, Hm, f[LineRight].X2 + 20, Hm);
    // The inner lines are offsets from the outer ones, so these copies must be taken after all
    // four outer lines are placed.
    const FrameLine t = f[LineTop], l = f[LineLeft], r = f[LineRight], b = f[LineBottom];
    place(LineTopInner, t.X1 + 20, t.Y1 + 20, t.X2, t.Y2 + 20);
    place(LineLeftInner, l.X1 + 20, l.Y1 + 20, l.X2 + 20, l.Y2);
    place(LineRightInner, r.X1 - 10, r.Y1 - 20, r.X2 - 10, r.Y2 - 20);
    place(LineBottomInner, b.X1 + 20, b.Y1 - 10, b.X2 - 10, b.Y2 - 10);
}

}  // namespace plotvane
