/*
 * Turns OLE colours into QColor and back, and twips into pixels and back. OleToQColor goes through
 * OleToRgb, which resolves system colours first, so the channels are split in one place.
 */
#include "olecolor.h"

#include <cmath>

namespace common {
namespace {
// Classic desktop scheme, indexed by system colour number.
constexpr uint32_t kSystemRgb[] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
    0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF};
}  // namespace

uint32_t OleToRgb(uint32_t ole) {
    if (ole & 0x80000000u) {
        // 0x80000040 gives index 64, past the 25 entries, and so 0.
        const uint32_t idx = ole & 0x00FFFFFFu;
        return idx < std::size(kSystemRgb) ? kSystemRgb[idx] : 0;
    }
    return ole & 0x00FFFFFFu;
}

QColor OleToQColor(uint32_t ole) {
    const uint32_t bgr = OleToRgb(ole);
    // Red is the low byte: 0xC8D0D4 becomes (212, 208, 200).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

uint32_t QColorToOle(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Halves round away from zero: 22.5 twips are 1.5 pixels and give 2. The point and rectangle
// overloads keep fractions.
int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }
double PixelsToTwips(double pixels) { return pixels * TwipsPerPixel; }
QPointF TwipsToPixels(const QPointF& p) { return p / TwipsPerPixel; }
QRectF TwipsToPixels(const QRectF& r) {
    return QRectF(r.x() / TwipsPerPixel, r.y() / TwipsPerPixel, r.width() / TwipsPerPixel, r.height() / TwipsPerPixel);
}

}  // namespace common
