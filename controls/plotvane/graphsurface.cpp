/*
 * Draws lines, points and boxes into an off-screen image, in twips or in a user-defined scale. A
 * painter is opened by the first drawing call and kept for the next ones, with the transform fixed
 * when it is opened. Changes to the scale or the image therefore flush it first, and the next
 * drawing call opens a new one. The frame lines are not part of the image: PaintOn lays them over
 * it each time it is shown or copied.
 */
#include "controls/plotvane/graphsurface.h"

#include "common/olecolor.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <vector>

namespace plotvane {
namespace {

bool Finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Whether a point maps to a finite pixel under a scale-and-shift transform, taken apart once.
class PixelCheck {
public:
    // Keeps just the two scale factors and the shifts, which is enough because Transform() builds
    // no rotation or shear.
    explicit PixelCheck(const QTransform& t) : sx_(t.m11()), sy_(t.m22()), dx_(t.dx()), dy_(t.dy()) {}
    bool operator()(QPointF p) const { return std::isfinite(sx_ * p.x() + dx_) && std::isfinite(sy_ * p.y() + dy_); }

private:
    double sx_, sy_, dx_, dy_;
};

Qt::PenStyle QtStyle(int style, int width) {
    // Tested before the width, so that an invisible pen stays invisible at any width.
    if (style == 5) return Qt::NoPen;
    // Broken styles apply to one-pixel pens only, as on the original surface.
    if (width > 1) return Qt::SolidLine;
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

}  // namespace

Surface::Surface() = default;
// Closes the painter while the image it draws on still exists, whatever the order of the members.
Surface::~Surface() { Flush(); }

void Surface::Resize(int widthPx, int heightPx) {
    // The open painter draws on the image about to be replaced, so it has to end first.
    Flush();
    // Negative sizes become 0, which gives a null image. The drawing methods test for that before
    // they ask for a painter.
    image_ = QImage(std::max(0, widthPx), std::max(0, heightPx), QImage::Format_RGB32);
    Clear();
}

void Surface::SetBackColor(uint32_t ole) {
    back_ = ole;
    // A new background colour also wipes what has been drawn.
    Clear();
}

void Surface::Clear() {
    Flush();
    if (!image_.isNull()) image_.fill(common::OleToQColor(back_));
}

void Surface::SetUserScale(double x1, double y1, double x2, double y2) {
    Flush();
    scale_ = Scale{UserScale, x1, y1, x2, y2};
    // Counts up on each scale call, even when the scale ends up the same, so an unchanged number
    // means an untouched scale.
    ++scaleSerial_;
}

void Surface::SetTwips() {
    Flush();
    scale_ = Scale{};
    ++scaleSerial_;
}

void Surface::RestoreScale(const Scale& s) {
    Flush();
    scale_ = s;
    ++scaleSerial_;
}

double Surface::ScaleTop() const { return scale_.mode == UserScale ? scale_.y1 : 0.0; }

double Surface::ScaleHeight() const {
    // Signed in user scale: with 100 at the top and 0 at the bottom it is -100.
    return scale_.mode == UserScale ? scale_.y2 - scale_.y1 : double(HeightPx()) * common::TwipsPerPixel;
}

QTransform Surface::Transform() const {
    if (scale_.mode != UserScale) {
        const double k = 1.0 / common::TwipsPerPixel;
        return QTransform::fromScale(k, k);
    }
    // On a 200-pixel width, x from 0 to 100 gives sx = 2, so 25 maps to pixel 50. A scale with
    // equal ends divides by zero here; the resulting infinite or NaN pixels are dropped by the
    // finite checks in the drawing methods.
    const double sx = WidthPx() / (scale_.x2 - scale_.x1);
    const double sy = HeightPx() / (scale_.y2 - scale_.y1);
    return QTransform(sx, 0, 0, sy, -scale_.x1 * sx, -scale_.y1 * sy);
}

QPointF Surface::ToPixel(QPointF p) const { return Transform().map(p); }

QPointF Surface::FromPixel(QPointF px) const {
    if (scale_.mode != UserScale) return px * common::TwipsPerPixel;
    // An empty surface counts as one pixel so that the division below stays defined.
    const double w = WidthPx() > 0 ? WidthPx() : 1;
    const double h = HeightPx() > 0 ? HeightPx() : 1;
    return {scale_.x1 + px.x() / w * (scale_.x2 - scale_.x1), scale_.y1 + px.y() / h * (scale_.y2 - scale_.y1)};
}

QPainter& Surface::Painter() {
    if (!painter_) {
        // Callers must have made sure that the image is not null, as a painter cannot open on a
        // null one.
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setTransform(Transform());
    }
    return *painter_;
}

void Surface::Flush() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

QPen Surface::LinePen(uint32_t ole) const {
    // A width below 1 is drawn as 1 and keeps its broken style, since QtStyle only turns widths
    // above 1 solid.
    QPen pen(common::OleToQColor(ole), std::max(1, penWidth_), QtStyle(penStyle_, penWidth_), Qt::RoundCap,
             Qt::RoundJoin);
    // Keeps the width in pixels; otherwise the transform would stretch the pen with the scale.
    pen.setCosmetic(true);
    return pen;
}

void Surface::Line(QPointF from, QPointF to, uint32_t ole) {
    // The current position moves even when nothing is drawn.
    current_ = to;
    if (image_.isNull() || !Finite(ToPixel(from)) || !Finite(ToPixel(to))) return;
    QPainter& p = Painter();
    p.setPen(LinePen(ole));
    p.drawLine(from, to);
}

void Surface::Polyline(std::span<const QPointF> pts, uint32_t ole) {
    if (pts.empty()) return;
    current_ = pts.back();
    if (image_.isNull() || pts.size() < 2) return;
    const PixelCheck finite(Transform());
    const QPen pen = LinePen(ole);
    QPainter& p = Painter();
    p.setPen(pen);
    // A solid one-pixel pen draws each run of finite points as one polyline. A broken or wider pen
    // draws every segment as a line of its own (its dash pattern starting afresh, its own caps), as
    // single lines do, all in one call.
    if (pen.style() == Qt::SolidLine && pen.width() <= 1) {
        size_t i = 0;
        while (i < pts.size()) {
            while (i < pts.size() && !finite(pts[i])) ++i;
            const size_t start = i;
            while (i < pts.size() && finite(pts[i])) ++i;
            // A lone finite point between two others that are not makes no segment.
            if (i - start >= 2) p.drawPolyline(pts.data() + start, static_cast<int>(i - start));
        }
        return;
    }
    std::vector<QLineF> lines;
    lines.reserve(pts.size() - 1);
    bool lastFinite = finite(pts[0]);
    for (size_t k = 1; k < pts.size(); ++k) {
        const bool f = finite(pts[k]);
        // A point that is not finite drops both segments that touch it: of A, bad, C, D only C to
        // D is drawn.
        if (f && lastFinite) lines.emplace_back(pts[k - 1], pts[k]);
        lastFinite = f;
    }
    if (!lines.empty()) p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void Surface::Points(std::span<const QPointF> pts, uint32_t ole) {
    if (pts.empty()) return;
    current_ = pts.back();
    if (image_.isNull()) return;
    const PixelCheck finite(Transform());
    // Stays solid whatever the line style is, and the round cap turns a wide point into a dot.
    QPen pen(common::OleToQColor(ole), std::max(1, penWidth_), Qt::SolidLine, Qt::RoundCap);
    pen.setCosmetic(true);
    QPainter& p = Painter();
    p.setPen(pen);
    size_t i = 0;
    while (i < pts.size()) {
        while (i < pts.size() && !finite(pts[i])) ++i;
        const size_t start = i;
        while (i < pts.size() && finite(pts[i])) ++i;
        // Unlike in Polyline, a run of one point is drawn.
        if (i > start) p.drawPoints(pts.data() + start, static_cast<int>(i - start));
    }
}

void Surface::Box(QPointF a, QPointF b, uint32_t ole) {
    current_ = b;
    if (image_.isNull() || !Finite(ToPixel(a)) || !Finite(ToPixel(b))) return;
    QPen pen(common::OleToQColor(ole), std::max(1, penWidth_), QtStyle(penStyle_, penWidth_), Qt::SquareCap,
             Qt::MiterJoin);
    pen.setCosmetic(true);
    QPainter& p = Painter();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The corners may come in any order, and a scale that runs upwards swaps them too, so the
    // rectangle is normalized.
    p.drawRect(QRectF(a, b).normalized());
}

void Surface::FilledBox(QPointF a, QPointF b, uint32_t ole) {
    current_ = b;
    if (image_.isNull() || !Finite(ToPixel(a)) || !Finite(ToPixel(b))) return;
    // Fills without a pen, so line width and style have no effect.
    Painter().fillRect(QRectF(a, b).normalized(), common::OleToQColor(ole));
}

void Surface::PaintOn(QPainter& p) {
    Flush();
    p.drawImage(0, 0, image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Frame coordinates are in twips and converted directly, so the user scale does not move the
    // frame.
    for (const FrameLine& l : frame_) {
        if (!l.Visible) continue;
        QPen pen(common::OleToQColor(l.Color), 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLine(common::TwipsToPixels(l.X1), common::TwipsToPixels(l.Y1), common::TwipsToPixels(l.X2),
                   common::TwipsToPixels(l.Y2));
    }
}

QImage Surface::Composite() {
    Flush();
    QImage out = image_.copy();
    if (!out.isNull()) {
        // The inner block ends this painter before the image is returned. A null image skips it
        // and is returned as it is.
        QPainter p(&out);
        PaintOn(p);
    }
    return out;
}

}  // namespace plotvane
