/*
 * Turns a value into the picture of a dial gauge. AngleOf maps scale values to angles, and needle,
 * zones and ticks take their places from it, while DialCentre and DialRadius fit the dial to the
 * widget. Painting has two layers: PaintFace draws bezel, zones, ticks and captions into the
 * pixmap face_, and paintEvent copies that and draws needle, reflection and selection mark over
 * it. Setters for the first layer go through AssignFace, which empties face_ so that the next
 * paint rebuilds it.
 */
#include "platform/display/car.h"

#include "common/olecolor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace display {

// Start angle, sweep (clockwise), light face, half dial, falling zones.
struct GaugeFace {
    // Degrees counter-clockwise from three o'clock; the sweep is subtracted from the start, so 225
    // less 270 ends the scale at -45.
    double startDeg, sweepDeg;
    bool light, half, falling;
};

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr GaugeFace kFaces[Car::kGaugeTypes] = {
    {225, 270, false, false, false}, {210, 240, true, false, false}, {180, 180, false, true, false},
    {225, 270, false, false, true},  {210, 240, true, false, true},   {180, 180, false, true, true},
};

// The sine is subtracted because y grows downwards on a widget: 90 degrees gives the point radius
// pixels above c.
QPointF Polar(QPointF c, double radius, double deg) {
    const double a = deg * kPi / 180.0;
    return {c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)};
}

// A step of 1, 2 or 5 times a power of ten that gives about eight intervals over span.
double NiceStep(double span) {
    if (!(span > 0)) return 1;
    // Rounding up means at most eight steps fit: a span of 100 gives raw 12.5 and mag 10, 10 is
    // too small, so the step is 20.
    const double raw = span / 8;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) return m * mag;
    return 10 * mag;
}

QString Label(double v) {
    const double whole = std::round(v);
    // Tick values are reckoned in floating point and can miss a whole number by a rounding error;
    // those print as integers, others with four significant digits, such as 12.5.
    if (std::fabs(v - whole) < 1e-6) return QString::number(static_cast<qlonglong>(whole));
    return QString::number(v, 'g', 4);
}

// Draws text centred on `at`, at most maxWidth wide: the font shrinks from `pixels` to fit.
void DrawFitted(QPainter& p, QPointF at, double maxWidth, double pixels, bool bold, const QString& text) {
    if (text.isEmpty()) return;
    QFont f = p.font();
    f.setBold(bold);
    int size = std::max(6, int(pixels));
    f.setPixelSize(size);
    const double width = QFontMetricsF(f).horizontalAdvance(text);
    // Width grows about in step with the pixel size: 150 wide at size 20 with room for 100 gives
    // 13. Below six pixels the font does not shrink, so a long text can still exceed maxWidth.
    if (width > maxWidth) {
        size = std::max(6, int(size * maxWidth / width));
        f.setPixelSize(size);
    }
    p.setFont(f);
    p.drawText(QRectF(at.x() - maxWidth, at.y() - size, 2 * maxWidth, 2 * size), Qt::AlignCenter, text);
}

// The dial's outline: a circle, or the upper half with a short straight skirt for the half dial.
QPainterPath Outline(QPointF c, double r, bool half) {
    QPainterPath path;
    if (!half) {
        path.addEllipse(c, r, r);
        return path;
    }
    // The skirt makes the shape 1.22 r high, the factor DialRadius and DialCentre reckon with.
    const double skirt = r * 0.22;
    path.moveTo(c.x() - r, c.y() + skirt);
    path.lineTo(c.x() - r, c.y());
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180, -180);
    path.lineTo(c.x() + r, c.y() + skirt);
    path.closeSubpath();
    return path;
}

}  // namespace

Car::Car(QWidget* parent) : Instrument(parent) {}

// Value, CaptionIndex, MarkStyle and MarkWidth use plain Assign because the kept dial shows none
// of them. A new property drawn in PaintFace or PaintScale needs AssignFace, or the old picture
// stays.
void Car::setValue(double v) { Assign(value_, v, "Value"); }
void Car::setGaugeType(int t) { AssignFace(gaugeType_, t, "GaugeType"); }
void Car::setShowWarning(bool on) { AssignFace(showWarning_, on, "ShowWarning"); }
void Car::setShowDanger(bool on) { AssignFace(showDanger_, on, "ShowDanger"); }
void Car::setCaptionIndex(int i) { Assign(captionIndex_, i, "CaptionIndex"); }
void Car::setScaleMin(int v) { AssignFace(scaleMin_, v, "ScaleMin"); }
void Car::setScaleMax(int v) { AssignFace(scaleMax_, v, "ScaleMax"); }
void Car::setWarningLimit(int v) { AssignFace(warningLimit_, v, "WarningLimit"); }
void Car::setDangerLimit(int v) { AssignFace(dangerLimit_, v, "DangerLimit"); }
void Car::setWarningColor(uint32_t ole) { AssignFace(warningColor_, ole, "WarningColor"); }
void Car::setDangerColor(uint32_t ole) { AssignFace(dangerColor_, ole, "DangerColor"); }
void Car::setTickStep(double step) { AssignFace(tickStep_, step, "TickStep"); }
void Car::setBackColor(uint32_t ole) { AssignFace(backColor_, ole, "BackColor"); }
void Car::setMarkStyle(int s) { Assign(markStyle_, s, "MarkStyle"); }
void Car::setMarkWidth(int w) { Assign(markWidth_, w, "MarkWidth"); }

QString Car::Caption() const { return CaptionAt(captionIndex_); }

QString Car::CaptionAt(int slot) const {
    return slot == 0 || slot == 1 ? captions_[static_cast<size_t>(slot)] : QString();
}

void Car::setCaption(const QString& text) {
    if (captionIndex_ != 0 && captionIndex_ != 1) return;
    AssignFace(captions_[static_cast<size_t>(captionIndex_)], text, "Caption");
}

const GaugeFace& Car::FaceOf() const { return kFaces[gaugeType_ >= 0 && gaugeType_ < kGaugeTypes ? gaugeType_ : 0]; }

double Car::AngleOf(double value) const {
    const GaugeFace& f = FaceOf();
    const double span = double(scaleMax_) - double(scaleMin_);
    // A reversed scale works too, since both differences turn negative: from 100 down to 0, the
    // value 25 has share 0.75.
    double share = span != 0 ? (value - scaleMin_) / span : 0;
    // clamp would pass NaN through, so a share that is not finite puts the needle at the scale's
    // start.
    if (!std::isfinite(share)) share = 0;
    return f.startDeg - f.sweepDeg * std::clamp(share, 0.0, 1.0);
}

double Car::NeedleAngle() const { return AngleOf(value_); }

Car::Zone Car::WarningZone() const {
    Zone z;
    z.from = FaceOf().falling ? dangerLimit_ : warningLimit_;
    z.to = FaceOf().falling ? warningLimit_ : dangerLimit_;
    // std::clamp needs a lower bound not above the upper, hence the max for a reversed scale;
    // there both ends become ScaleMin and the zone is not shown.
    z.from = std::clamp<double>(z.from, scaleMin_, std::max(scaleMin_, scaleMax_));
    z.to = std::clamp<double>(z.to, scaleMin_, std::max(scaleMin_, scaleMax_));
    z.shown = showWarning_ && z.to > z.from;
    return z;
}

Car::Zone Car::DangerZone() const {
    Zone z;
    z.from = FaceOf().falling ? double(scaleMin_) : double(dangerLimit_);
    z.to = FaceOf().falling ? double(dangerLimit_) : double(scaleMax_);
    z.from = std::clamp<double>(z.from, scaleMin_, std::max(scaleMin_, scaleMax_));
    z.to = std::clamp<double>(z.to, scaleMin_, std::max(scaleMin_, scaleMax_));
    z.shown = showDanger_ && z.to > z.from;
    return z;
}

double Car::DialRadius() const {
    const double w = width() - 6, h = height() - 6;
    if (FaceOf().half) return std::max(1.0, std::min(w / 2, h / 1.22));
    return std::max(1.0, std::min(w, h) / 2);
}

QPointF Car::DialCentre() const {
    if (!FaceOf().half) return QRectF(rect()).center();
    const double r = DialRadius();
    // Centres the 1.22 r high shape, whose top lies r above the hub: height 130 and r 97 put the
    // hub at about 102.8.
    return {width() / 2.0, (height() - 1.22 * r) / 2 + r};
}

double Car::TickSpacing() const {
    const double span = std::fabs(double(scaleMax_) - double(scaleMin_));
    // Zero, negative and too fine steps go to NiceStep: 1 over a span of 100 would make 100
    // intervals, more than 40, so 20 is used.
    if (tickStep_ > 0 && span / tickStep_ <= 40) return tickStep_;
    return NiceStep(span);
}

QSize Car::sizeHint() const { return QSize(200, FaceOf().half ? 130 : 200); }

void Car::PaintScale(QPainter& p, QPointF c, double r, const GaugeFace& face) const {
    const QColor ink = face.light ? QColor(20, 20, 20) : QColor(235, 235, 235);
    // Coloured zones lie under the tick marks.
    for (const auto& [zone, ole] : {std::pair{WarningZone(), warningColor_}, std::pair{DangerZone(), dangerColor_}}) {
        if (!zone.shown) continue;
        // Qt counts arcs in sixteenths of a degree, positive counter-clockwise. On face 0 the zone
        // 90 to 100 runs from -18 to -45 degrees, so it starts at -288 and spans -432.
        const double a0 = AngleOf(zone.from), a1 = AngleOf(zone.to);
        p.setPen(QPen(common::OleToQColor(ole), r * 0.09, Qt::SolidLine, Qt::FlatCap));
        const double rr = r * 0.845;
        p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), int(std::lround(a0 * 16)),
                  int(std::lround((a1 - a0) * 16)));
    }

    const double lo = std::min(scaleMin_, scaleMax_), hi = std::max(scaleMin_, scaleMax_);
    const double step = TickSpacing();
    // The small addition keeps a last tick that rounding in the division would lose. With no span,
    // one tick is drawn at lo.
    const int majors = hi > lo ? int(std::floor((hi - lo) / step + 1e-9)) : 0;
    const double degPerMajor = majors > 0 ? face.sweepDeg * step / (hi - lo) : 0;
    const int minorsPer = degPerMajor >= 12 ? 5 : (degPerMajor >= 6 ? 2 : 1);
    // Keeps labels at least 16 degrees apart: at 13.5 degrees per major tick every second one is
    // labelled.
    const int labelEvery = degPerMajor > 0 ? std::max(1, int(std::ceil(16.0 / degPerMajor))) : 1;

    QFont f = font();
    f.setPixelSize(std::max(6, int(r * 0.12)));
    f.setBold(true);
    p.setFont(f);
    for (int k = 0; k <= majors; ++k) {
        const double v = lo + k * step;
        const double a = AngleOf(v);
        p.setPen(QPen(ink, std::max(1.5, r * 0.022), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(Polar(c, r * 0.78, a), Polar(c, r * 0.9, a));
        if (k % labelEvery == 0) {
            const QPointF at = Polar(c, r * 0.64, a);
            const QRectF box(at.x() - r * 0.3, at.y() - r * 0.08, r * 0.6, r * 0.16);
            p.setPen(ink);
            p.drawText(box, Qt::AlignCenter, Label(v));
        }
        // Minor ticks past the last major could run beyond the scale, where AngleOf would pile
        // them up at its end.
        if (k == majors) break;
        p.setPen(QPen(ink, 1));
        for (int m = 1; m < minorsPer; ++m) {
            const double am = AngleOf(v + step * m / minorsPer);
            p.drawLine(Polar(c, r * 0.84, am), Polar(c, r * 0.9, am));
        }
    }

    // Title above the hub, unit below it, each shrunk to fit inside the label ring.
    const double titleY = face.half ? -0.36 : -0.3, unitY = face.half ? -0.18 : 0.32;
    p.setPen(ink);
    DrawFitted(p, QPointF(c.x(), c.y() + r * titleY), r * 0.9, r * 0.13, true, captions_[0]);
    DrawFitted(p, QPointF(c.x(), c.y() + r * unitY), r * 0.9, r * 0.11, false, captions_[1]);
}

void Car::PaintNeedle(QPainter& p, QPointF c, double r) const {
    const double a = NeedleAngle() * kPi / 180.0;
    // The unit vector along the needle, y flipped for the screen; n is at right angles to it and
    // gives the needle its width.
    const QPointF u(std::cos(a), -std::sin(a));
    const QPointF n(-u.y(), u.x());
    QPolygonF needle;
    needle << c + u * (r * 0.86) << c + n * (r * 0.03) << c - u * (r * 0.16) << c - n * (r * 0.03);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawPolygon(needle.translated(r * 0.02, r * 0.025));
    p.setBrush(QColor(232, 52, 24));
    p.setPen(QPen(QColor(150, 20, 10), 1));
    p.drawPolygon(needle);

    QRadialGradient hub(c - QPointF(r * 0.03, r * 0.03), r * 0.1);
    hub.setColorAt(0, QColor(190, 190, 195));
    hub.setColorAt(1, QColor(25, 25, 28));
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(hub);
    p.drawEllipse(c, r * 0.085, r * 0.085);
}

void Car::PaintFace(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // A new QPixmap has undefined contents and the dial leaves the corners uncovered, so the whole
    // rectangle is filled first.
    p.fillRect(rect(), common::OleToQColor(backColor_));

    const GaugeFace& face = FaceOf();
    const QPointF c = DialCentre();
    const double r = DialRadius();

    // Chrome bezel, then the face inside it.
    QLinearGradient chrome(c - QPointF(r, r), c + QPointF(r, r));
    chrome.setColorAt(0, QColor(245, 245, 248));
    chrome.setColorAt(0.5, QColor(150, 152, 158));
    chrome.setColorAt(1, QColor(60, 62, 66));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(chrome);
    p.drawPath(Outline(c, r, face.half));

    // paintEvent uses the same 0.93 for the needle; change both together, or the needle no longer
    // fits the scale.
    const double fr = r * 0.93;
    QRadialGradient faceFill(c, fr);
    faceFill.setColorAt(0, face.light ? QColor(252, 250, 240) : QColor(52, 54, 58));
    faceFill.setColorAt(1, face.light ? QColor(214, 210, 196) : QColor(12, 12, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(faceFill);
    p.drawPath(Outline(c, fr, face.half));

    PaintScale(p, c, fr, face);
}

void Car::changeEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::FontChange: case QEvent::PaletteChange: case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
        face_ = QPixmap();
        break;
    default:
        break;
    }
    Instrument::changeEvent(e);
}

void Car::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    const qreal dpr = devicePixelRatioF();
    // Sizes are compared in device pixels, 400 by 400 for a 200 by 200 widget at ratio 2, so a
    // resize or a change of ratio also rebuilds the dial.
    if (face_.isNull() || face_.size() != size() * dpr || face_.devicePixelRatio() != dpr) {
        face_ = QPixmap(size() * dpr);
        // Set before painting so that PaintFace can work in widget coordinates. The painter fp
        // ends with this block, before face_ is drawn from.
        face_.setDevicePixelRatio(dpr);
        QPainter fp(&face_);
        PaintFace(fp);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, face_);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF c = DialCentre();
    const double fr = DialRadius() * 0.93;
    PaintNeedle(p, c, fr);

    // A faint reflection on the glass.
    QLinearGradient glass(c - QPointF(0, fr), c);
    glass.setColorAt(0, QColor(255, 255, 255, 40));
    glass.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawEllipse(QRectF(c.x() - fr * 0.75, c.y() - fr * 0.95, fr * 1.5, fr * 0.8));

    if (markStyle_ != 0 && markWidth_ > 0) {
        const double w = markWidth_;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(common::OleToQColor(common::SysHighlight), w));
        // Half the pen width lies on each side of a line, so the rectangle moves in by w / 2 to
        // keep the whole frame inside the widget.
        p.drawRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
}

}  // namespace display
