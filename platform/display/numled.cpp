#include "platform/display/numled.h"

#include "common/olecolor.h"
#include "platform/display/sevensegment.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace display {
namespace {

int CellCount(const QString& s) { return static_cast<int>(s.size() - s.count(QLatin1Char('.'))); }

// The number in at most `digits` cells, or an empty text when it does not fit.
QString FitNumber(double v, int digits) {
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return QString();
    const double whole = std::round(v);
    if (std::fabs(v - whole) < 1e-9 * std::max(1.0, std::fabs(v))) {
        const QString s = QString::number(static_cast<qlonglong>(whole));
        return CellCount(s) <= digits ? s : QString();
    }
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
void NumLED::setDigits(int n) { Assign(digits_, std::clamp(n, 1, kMaxDigits), "Digits"); }
void NumLED::setBackColor(uint32_t ole) { Assign(backColor_, ole, "BackColor"); }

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

void NumLED::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = common::OleToQColor(backColor_);
    const QColor on = common::OleToQColor(onColor_);
    p.fillRect(rect(), back);
    // A sunken rim, as the glass of a display sits behind its bezel.
    p.setPen(QPen(back.darker(170), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(width() - 0.5, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, height() - 0.5));
    p.setPen(QPen(back.lighter(130), 1));
    p.drawLine(QPointF(0.5, height() - 0.5), QPointF(width() - 0.5, height() - 0.5));
    p.drawLine(QPointF(width() - 0.5, 0.5), QPointF(width() - 0.5, height() - 0.5));

    const QString text = ShownText();
    int cell = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('.')) continue;
        const bool point = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('.');
        DrawSevenSegment(p, CellRect(cell), SegmentsOf(ch), point, on, back);
        ++cell;
    }
}

}  // namespace display
