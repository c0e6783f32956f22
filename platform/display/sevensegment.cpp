/*
 * Draws one character cell as seven leaning bars and a decimal point, placed from the cell's size
 * alone. GeometryOf sets the upright digit box and the bar thickness, CentreLine and
 * SegmentPolygon turn them into six-cornered bars, and Lean shifts the finished points sideways.
 * The probe points, the bounds and the drawing share these helpers, so they agree on where a
 * segment lies. No state is kept between calls.
 */
#include "platform/display/sevensegment.h"

#include <QChar>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>

namespace display {
namespace {

// Indexed by digit value: 1 is 0x06, that is SegB | SegC, the two right-hand bars.
constexpr uint8_t kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr double kSlant = 0.07;  // italic lean: x shift per pixel of height

struct Geometry {
    QRectF digit;
    double thick;
};

// The margin right of the box holds the lean and the decimal point. A 100 by 200 cell gives a 62
// by 168 box, thickness 13.64 (the smaller of 13.64 and 20.16) and a top shifted by 11.76.
Geometry GeometryOf(const QRectF& cell) {
    const QRectF d(cell.left() + cell.width() * 0.14, cell.top() + cell.height() * 0.08, cell.width() * 0.62,
                   cell.height() * 0.84);
    return {d, std::min(d.width() * 0.22, d.height() * 0.12)};
}

QPointF Lean(const Geometry& g, QPointF pt) { return {pt.x() + (g.digit.bottom() - pt.y()) * kSlant, pt.y()}; }

// The centre line of segment i (0 = a ... 6 = g).
QLineF CentreLine(const Geometry& g, int i) {
    const double h = g.thick / 2;
    const double xl = g.digit.left() + h, xr = g.digit.right() - h;
    const double yt = g.digit.top() + h, ym = g.digit.center().y(), yb = g.digit.bottom() - h;
    const std::array<QLineF, 7> lines = {QLineF(xl, yt, xr, yt), QLineF(xr, yt, xr, ym), QLineF(xr, ym, xr, yb),
                                         QLineF(xl, yb, xr, yb), QLineF(xl, ym, xl, yb), QLineF(xl, yt, xl, ym),
                                         QLineF(xl, ym, xr, ym)};
    return lines[static_cast<size_t>(i)];
}

QPolygonF SegmentPolygon(const Geometry& g, int i) {
    const QLineF line = CentreLine(g, i);
    const QPointF u = (line.p2() - line.p1()) / line.length();
    const QPointF n(-u.y(), u.x());
    const double h = g.thick / 2;
    // Each bar stops this far short of both line ends, which keeps bars that share a corner apart.
    const double gap = g.thick * 0.12;
    const QPointF a = line.p1() + u * gap, b = line.p2() - u * gap;
    QPolygonF poly;
    for (const QPointF& pt : {a, a + u * h + n * h, b - u * h + n * h, b, b - u * h - n * h, a + u * h - n * h})
        poly << Lean(g, pt);
    return poly;
}

QPointF DecimalPoint(const Geometry& g, const QRectF& cell) {
    return Lean(g, QPointF(g.digit.right() + cell.width() * 0.11, g.digit.bottom() - g.thick / 2));
}

}  // namespace

uint8_t SegmentsOf(QChar ch) {
    if (ch.isDigit()) return kDigitSegments[ch.digitValue()];
    if (ch == QLatin1Char('-')) return SegG;
    return 0;
}

QPointF SegmentCentre(const QRectF& cell, int segmentIndex) {
    const Geometry g = GeometryOf(cell);
    return Lean(g, CentreLine(g, std::clamp(segmentIndex, 0, 6)).center());
}

QRectF SevenSegmentBounds(const QRectF& cell) {
    const Geometry g = GeometryOf(cell);
    QRectF area;
    for (int i = 0; i < 7; ++i) area |= SegmentPolygon(g, i).boundingRect();
    // The factor 0.6 must match the ellipse in DrawSevenSegment, or the dot could be drawn outside
    // these bounds.
    const double radius = g.thick * 0.6;
    return area | QRectF(DecimalPoint(g, cell) - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
}

void DrawSevenSegment(QPainter& p, const QRectF& cell, uint8_t lit, bool point, const QColor& on, const QColor& back) {
    const Geometry g = GeometryOf(cell);
    // Unlit parts take 15% of the lit colour: full red on black gives a red of 0.15.
    QColor dim = back;
    dim.setRedF(back.redF() * 0.85 + on.redF() * 0.15);
    dim.setGreenF(back.greenF() * 0.85 + on.greenF() * 0.15);
    dim.setBlueF(back.blueF() * 0.85 + on.blueF() * 0.15);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush((lit >> i) & 1 ? on : dim);
        p.drawPolygon(SegmentPolygon(g, i));
    }
    const QPointF dot = DecimalPoint(g, cell);
    p.setBrush(point ? on : dim);
    p.drawEllipse(dot, g.thick * 0.6, g.thick * 0.6);
}

}  // namespace display
