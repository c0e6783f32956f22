/*
 * Formats a number to fit a fixed count of cells and paints it as seven-segment digits. FitNumber
 * picks the text, ShownText pads it, and paintEvent walks through it cell by cell. LayOut must run
 * before CellPicture, because it supplies both the frame's pixel ratio and the boxes. An empty
 * boxes_ switches painting to direct drawing, and a null frame_ makes the next paint lay
 * everything out again.
 */
#include "platform/display/numled.h"

#include "common/olecolor.h"
#include "platform/display/sevensegment.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace display {
namespace {

// The decimal point shares the cell of the digit before it, so it is not counted: "-12.5" needs
// four cells.
int CellCount(const QString& s) { return static_cast<int>(s.size() - s.count(QLatin1Char('.'))); }

// The number in at most `digits` cells, or an empty text when it does not fit.
QString FitNumber(double v, int digits) {
    // Below 1e15 the cast to qlonglong cannot overflow, and a double still holds each whole number
    // exactly.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return QString();
    const double whole = std::round(v);
    // The tolerance grows with the number and hides rounding noise: 2.9999999999 is 1e-10 away
    // from 3, within 3e-9, and shows as 3.
    if (std::fabs(v - whole) < 1e-9 * std::max(1.0, std::fabs(v))) {
        const QString s = QString::number(static_cast<qlonglong>(whole));
        return CellCount(s) <= digits ? s : QString();
    }
    // Tries the most decimals first and takes the first text that fits. For 12.5 in five cells it
    // starts with "12.5000", trims that to "12.5" and stops, as three cells are enough.
    for (int dec = std::min(6, digits - 1); dec >= 0; --dec) {
        QString s = QString::number(v, 'f', dec);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
        if (s == QLatin1String("-0")) s = QStringLiteral("0");
        if (CellCount(s) <= digits) return s;
    }
    return QString();
}

}  // namespace

NumLED::NumLED(QWidget* parent) : Instrument(parent) {}

void NumLED::setValue(double v) { Assign(value_, v, "Value"); }
void NumLED::setOnColor(uint32_t ole) { Assign(onColor_, ole, "OnColor"); }
void NumLED::setDigits(int n) {
    // The cell boxes depend on the digit count, so they go stale with the frame. The colour of lit
    // segments is part of each picture's key instead, so setOnColor can leave the frame alone.
    if (Assign(digits_, std::clamp(n, 1, kMaxDigits), "Digits")) frame_ = QPixmap();
}
void NumLED::setBackColor(uint32_t ole) {
    if (Assign(backColor_, ole, "BackColor")) frame_ = QPixmap();
}

QString NumLED::ShownText() const {
    QString s = FitNumber(value_, digits_);
    if (s.isEmpty()) return QString(digits_, QLatin1Char('-'));
    return QString(digits_ - CellCount(s), QLatin1Char(' ')) + s;
}

QRectF NumLED::CellRect(int i) const {
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double w = area.width() / digits_;
    return QRectF(area.left() + i * w, area.top(), w, area.height());
}

QSize NumLED::sizeHint() const { return QSize(22 * digits_ + 8, 42); }

void NumLED::LayOut(qreal dpr) {
    const QColor back = common::OleToQColor(backColor_);
    frame_ = QPixmap(size() * dpr);
    frame_.setDevicePixelRatio(dpr);
    QPainter p(&frame_);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), back);
    // A sunken rim, as the glass of a display sits behind its bezel.
    p.setPen(QPen(back.darker(170), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(width() - 0.5, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, height() - 0.5));
    p.setPen(QPen(back.lighter(130), 1));
    p.drawLine(QPointF(0.5, height() - 0.5), QPointF(width() - 0.5, height() - 0.5));
    p.drawLine(QPointF(width() - 0.5, 0.5), QPointF(width() - 0.5, height() - 0.5));

    boxes_.clear();
    // Returning with no boxes is how a fractional pixel ratio selects direct drawing.
    if (dpr != std::floor(dpr)) return;
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    for (int i = 0; i < digits_; ++i) {
        // One pixel more on each side for the smoothing of the edges.
        const QRect box = SevenSegmentBounds(CellRect(i)).toAlignedRect().adjusted(-1, -1, 1, 1);
        // QRect::right() is the last column inside the box, so equality already means a shared
        // column. One bad cell discards all the boxes, because paintEvent indexes them by cell
        // whenever the list is not empty.
        if (!inside.contains(box) || (i > 0 && boxes_.back().right() >= box.left())) {
            boxes_.clear();
            return;
        }
        boxes_ << box;
    }
}

QPixmap NumLED::CellPicture(int i, uint8_t lit, bool point, const QColor& on) const {
    // Readouts of one size and digit count share their cells' pictures.
    const qreal dpr = frame_.devicePixelRatio();
    const QColor back = common::OleToQColor(backColor_);
    // The cell index belongs in the key because cells can start at different fractions of a pixel:
    // five cells in a width of 150 are 28.8 wide, starting at 3, 31.8 and so on.
    const QString key = QStringLiteral("NumLED %1x%2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(width()).arg(height()).arg(digits_).arg(i).arg(lit).arg(point)
                            .arg(on.rgb()).arg(back.rgb()).arg(dpr);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    const QRect box = boxes_[i];
    picture = QPixmap(box.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(back);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // CellRect works in widget coordinates; the shift brings this cell's box to the picture's
    // origin.
    p.translate(-box.topLeft());
    DrawSevenSegment(p, CellRect(i), lit, point, on, back);
    // Painting must end before the pixmap is shared with the cache.
    p.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

void NumLED::changeEvent(QEvent* e) {
    // An OLE colour can name a system colour, so the background baked into the frame may change
    // with the palette.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) frame_ = QPixmap();
    Instrument::changeEvent(e);
}

void NumLED::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    const qreal dpr = devicePixelRatioF();
    if (frame_.isNull() || frame_.size() != size() * dpr || frame_.devicePixelRatio() != dpr) LayOut(dpr);
    QPainter p(this);
    p.drawPixmap(0, 0, frame_);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = common::OleToQColor(backColor_);
    const QColor on = common::OleToQColor(onColor_);
    const QString text = ShownText();
    int cell = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('.')) continue;
        // Looks one character ahead so that the point is drawn with its digit. In "  12.5" the 2
        // in cell 3 gets the point, and the 5 lands in cell 4.
        const bool point = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('.');
        if (boxes_.isEmpty()) DrawSevenSegment(p, CellRect(cell), SegmentsOf(ch), point, on, back);
        else p.drawPixmap(boxes_[cell].topLeft(), CellPicture(cell, SegmentsOf(ch), point, on));
        ++cell;
    }
}

}  // namespace display
