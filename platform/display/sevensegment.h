#pragma once
// Seven-segment digits: which segments a character lights, and the drawing of one digit cell.
#include <QColor>
#include <QRectF>
#include <cstdint>

class QChar;
class QPainter;

namespace display {

// Segment bits: a (top) 0, b (upper right) 1, c (lower right) 2, d (bottom) 3, e (lower left) 4,
// f (upper left) 5, g (middle) 6.
enum Segment : uint8_t { SegA = 1, SegB = 2, SegC = 4, SegD = 8, SegE = 16, SegF = 32, SegG = 64 };

// The segments of a digit, a minus sign or a blank (other characters light nothing).
uint8_t SegmentsOf(QChar ch);

// The segment polygons' centre points within a cell, for probing drawn pictures.
QPointF SegmentCentre(const QRectF& cell, int segmentIndex);

// The area DrawSevenSegment may touch for a cell (segments and decimal point, lit or not).
QRectF SevenSegmentBounds(const QRectF& cell);

// Draws one cell: lit segments in `on`, unlit ones faintly, and the decimal point when asked.
void DrawSevenSegment(QPainter& p, const QRectF& cell, uint8_t lit, bool point, const QColor& on, const QColor& back);

}  // namespace display
