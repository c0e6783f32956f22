// Drawing of the strip chart, from its state only.
#include "common/olecolor.h"
#include "platform/display/readingage.h"
#include "platform/display/strip.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace display {
namespace {

constexpr Qt::PenStyle kLineStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

Qt::PenStyle LineStyle(int s) { return s >= 0 && s < 5 ? kLineStyles[s] : Qt::SolidLine; }

bool Dark(const QColor& c) { return c.lightnessF() < 0.5; }

// Collects a trace's pixels, keeping of each pixel column only the first, lowest, highest and last
// point: the same picture from far fewer points when many share a column.
class ThinLine {
public:
    explicit ThinLine(int reserve) { line_.reserve(reserve); }
    void Add(QPointF pt) {
        const int column = int(std::floor(pt.x()));
        if (count_ > 0 && column == column_) {
            if (pt.y() < lo_.y()) lo_ = pt;
            if (pt.y() > hi_.y()) hi_ = pt;
            last_ = pt;
            ++count_;
            return;
        }
        Flush();
        column_ = column;
        first_ = lo_ = hi_ = last_ = pt;
        count_ = 1;
    }
    QPolygonF Take() {
        Flush();
        return std::move(line_);
    }

private:
    void Flush() {
        if (count_ == 0) return;
        line_ << first_;
        if (count_ > 2) line_ << lo_ << hi_;
        if (count_ > 1) line_ << last_;
        count_ = 0;
    }
    QPolygonF line_;
    QPointF first_, lo_, hi_, last_;
    int column_ = 0;
    int count_ = 0;
};

}  // namespace

void Strip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), common::OleToQColor(backColor_));
    const QRectF plot = PlotRect();
    if (picture_.isNull())
        p.fillRect(plot, common::OleToQColor(plotColor_));
    else
        p.drawImage(plot, picture_);
    PaintGrid(p, plot);
    PaintTraces(p, plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintCursor(p, plot);
    PaintFrame(p, plot);
}

void Strip::PaintGrid(QPainter& p, const QRectF& plot) const {
    p.setPen(QPen(common::OleToQColor(gridColor_), 1, Qt::DotLine));
    for (int i = 1; i < xDivisions_; ++i) {
        const double x = std::round(plot.left() + plot.width() * i / xDivisions_) + 0.5;
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (int i = 1; i < yDivisions_; ++i) {
        const double y = std::round(plot.top() + plot.height() * i / yDivisions_) + 0.5;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
}

void Strip::PaintTraces(QPainter& p, const QRectF& plot) const {
    p.save();
    p.setClipRect(plot);
    const double wl = std::min(window_.left, window_.right), wr = std::max(window_.left, window_.right);
    const auto paint = [&](const StripChannel& c, const auto& points, bool ascending, bool lines) {
        if (points.empty()) return;
        // The points in view plus one on each side, so the line runs to the edges.
        size_t from = 0, to = size_t(points.size());
        if (ascending) {
            const auto lo = std::lower_bound(points.begin(), points.end(), wl,
                                             [](const QPointF& pt, double x) { return pt.x() < x; });
            const auto hi = std::upper_bound(points.begin(), points.end(), wr,
                                             [](double x, const QPointF& pt) { return x < pt.x(); });
            from = size_t(std::max<ptrdiff_t>(0, (lo - points.begin()) - 1));
            to = size_t(std::min<ptrdiff_t>(ptrdiff_t(points.size()), (hi - points.begin()) + 1));
        }
        // Pixel = a * value + b along each axis.
        const double ax = plot.width() / (window_.right - window_.left), bx = plot.left() - window_.left * ax;
        double ay = -plot.height() / (window_.top - window_.bottom), by = plot.bottom() - window_.bottom * ay;
        if (!HasFullScale()) {
            const double span = c.high - c.low != 0 ? c.high - c.low : 1;
            by -= ay * c.low / span;
            ay /= span;
        }
        const size_t n = smoothing_ > 1 ? size_t(smoothing_) : 1;
        const size_t start = from >= n - 1 ? from - (n - 1) : 0;
        if (!lines) {
            // A point without a fresh reading (no number): the stretch from the point before it is
            // hatched as stale.
            double left = 0;
            bool open = false;
            for (size_t i = from; i < to; ++i) {
                const double x = ax * points[i].x() + bx;
                if (std::isnan(points[i].y())) {
                    if (!open) left = i > 0 ? ax * points[i - 1].x() + bx : x - ax;
                    open = true;
                    if (i + 1 < to && std::isnan(points[i + 1].y())) continue;
                    PaintStale(p, QRectF(QPointF(std::min(left, x), plot.top()), QPointF(std::max(left, x), plot.bottom())),
                                    false);
                    open = false;
                }
            }
            return;
        }
        QPen pen(common::OleToQColor(c.color), std::max(1, c.lineWidth), LineStyle(c.lineStyle), Qt::FlatCap,
                 Qt::RoundJoin);
        p.setPen(pen);
        // A trace with more points than pixel columns is a dense band; smoothing its edges costs much
        // and shows nothing.
        p.setRenderHint(QPainter::Antialiasing, to - from <= size_t(plot.width()));
        const int reserve = int(std::min<size_t>(to - from, size_t(4 * plot.width() + 8)));
        ThinLine thin(reserve);
        const auto draw = [&] {
            const QPolygonF line = thin.Take();
            if (line.size() == 1)
                p.drawPoint(line.first());
            else if (line.size() > 1)
                p.drawPolyline(line);
            thin = ThinLine(reserve);
        };
        // A point without a number breaks the line; the mean starts again after it.
        double sum = 0;
        size_t run = start;
        for (size_t i = start; i < to; ++i) {
            if (std::isnan(points[i].y())) {
                draw();
                sum = 0;
                run = i + 1;
                continue;
            }
            sum += points[i].y();
            if (i >= run + n) sum -= points[i - n].y();
            if (i < from) continue;
            const size_t used = std::min(n, i - run + 1);
            thin.Add(QPointF(ax * points[i].x() + bx, ay * (sum / double(used)) + by));
        }
        draw();
    };
    // The stale stretches of every trace first, so that no trace is hidden under them.
    for (bool lines : {false, true}) {
        for (int ch = 0; ch < data_.ChannelCount(); ++ch) {
            const StripChannel& c = *data_.At(ch);
            if (source_ && !lines) continue;  // made points are stored values: all numbers
            if (source_) {
                // As much again on either side of the window, so lines run to the edges across gaps.
                const double margin = std::max(1.0, wr - wl) + std::max(0, smoothing_);
                paint(c, source_(ch, wl - margin, wr + margin), true, lines);
            } else {
                paint(c, c.points, c.ascending, lines);
            }
        }
    }
    p.restore();
}

void Strip::PaintCursor(QPainter& p, const QRectF& plot) const {
    if (!cursorShown_) return;
    const QPointF at = PixelOf(-1, QPointF(cursorX_, cursorY_));
    if (at.x() < plot.left() || at.x() > plot.right()) return;
    // Behind a picture the cursor takes the shade that stands out from the picture's mean colour.
    const QColor behind = picture_.isNull() ? common::OleToQColor(plotColor_) : pictureShade_;
    const QColor ink = Dark(behind) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    const double x = std::round(at.x()) + 0.5;
    // Dashes over a line of the opposite shade: seen on any plot colour or background picture.
    p.setPen(QPen(Dark(ink) ? QColor(255, 255, 255) : QColor(0, 0, 0), 1));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    p.setPen(QPen(ink, 1, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    if (at.y() >= plot.top() && at.y() <= plot.bottom()) {
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(x - 5, at.y()), QPointF(x + 5, at.y()));
    }
}

void Strip::PaintFrame(QPainter& p, const QRectF& plot) const {
    // Tick marks point into the plot from its edges: a long one at each grid line, short ones between.
    auto ticks = [&](int placement, int divisions, uint32_t ole, bool horizontal) {
        if (placement < TicsNear || placement > TicsBoth) return;
        p.setPen(QPen(common::OleToQColor(ole), 1));
        const int steps = divisions * 5;
        for (int i = 0; i <= steps; ++i) {
            const double len = i % 5 == 0 ? 6 : 3;
            if (horizontal) {
                const double x = std::round(plot.left() + plot.width() * i / steps) + 0.5;
                if (placement & TicsNear) p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() - len));
                if (placement & TicsFar) p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.top() + len));
            } else {
                const double y = std::round(plot.top() + plot.height() * i / steps) + 0.5;
                if (placement & TicsNear) p.drawLine(QPointF(plot.left(), y), QPointF(plot.left() + len, y));
                if (placement & TicsFar) p.drawLine(QPointF(plot.right(), y), QPointF(plot.right() - len, y));
            }
        }
    };
    ticks(xTics_, xDivisions_, xTicColor_, true);
    ticks(yTics_, yDivisions_, yTicColor_, false);

    p.setPen(QPen(common::OleToQColor(gridColor_), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));

    // Caption lines in the strip above the plot: the title at the left, line 1 at the right.
    QFont f = font();
    f.setPixelSize(int(std::clamp(plot.top() * 0.85, 8.0, 13.0)));
    p.setFont(f);
    const QRectF band(plot.left() + 3, 0, plot.width() - 6, std::max(plot.top(), 10.0));
    for (int line = 0; line < 2; ++line) {
        if (captions_[size_t(line)].isEmpty()) continue;
        p.setPen(common::OleToQColor(captionColors_[size_t(line)]));
        p.drawText(band, Qt::AlignVCenter | (line == 0 ? Qt::AlignLeft : Qt::AlignRight), captions_[size_t(line)]);
    }
}

}  // namespace display
