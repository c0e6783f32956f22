#pragma once
// The age of a reading on a read-out. A reading older than kFreshReadingMs is stale: its read-out is
// covered by the stale mark, grey hatching with a dash across the middle that hides the old value.
// Every read-out of a reading shows it so, whatever its kind (numeric displays, gauges, bars, texts);
// the strip chart draws the stretches of a trace without a fresh reading in the same hatching.
#include <QtGlobal>

class QPainter;
class QRectF;
class QWidget;

namespace display {

inline constexpr qint64 kFreshReadingMs = 1000;

// A reading taken at `tick` (common clock; -1: none) is fresh now.
bool ReadingFresh(qint64 tick);
// w shows a reading taken at `tick`: it is marked stale while the reading is stale (judged now,
// and every 100 ms after).
void ShowReadingTaken(QWidget* w, qint64 tick);
// w shows no reading (a value known without one: a commanded speed, a motor at rest): unmarked.
void ShowNoReading(QWidget* w);
// w is covered by the stale mark.
bool ShownStale(const QWidget* w);
// Judges every read-out that shows a reading against the clock now (the mark's timer does so).
void JudgeReadingAges();
// The stale look over r: hatching, and the dash when `dash` is set.
void PaintStale(QPainter& p, const QRectF& r, bool dash);

}  // namespace display
