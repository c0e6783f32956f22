#pragma once
// Helpers of the display tests: render a widget and look at its pixels.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace displaytest {

// The widget drawn at its present size.
inline QImage Render(QWidget& w) {
    w.ensurePolished();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor At(const QImage& img, QPointF pt) { return img.pixelColor(pt.toPoint()); }

// True when c is near the colour wanted (each channel within tolerance).
inline bool Near(const QColor& c, const QColor& want, int tolerance = 40) {
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

// The mean colour of a small square round pt.
inline QColor MeanAround(const QImage& img, QPointF pt, int half = 2) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = int(pt.y()) - half; y <= int(pt.y()) + half; ++y)
        for (int x = int(pt.x()) - half; x <= int(pt.x()) + half; ++x) {
            if (!img.valid(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

}  // namespace displaytest
