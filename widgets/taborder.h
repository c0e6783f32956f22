#pragma once
// Tab as the page reads: from the top left, row by row, a control left of another on its row first,
// a column beside a taller one after it, and a group's controls together where the group stands.
#include <QList>
#include <QRect>

class QWidget;

namespace widgets {

// True when a control at `a` reads before one at `b` (both in one parent's coordinates): on a shared
// row the left one, else the upper one.
bool ReadsBefore(const QRect& a, const QRect& b);

// The Tab stops inside `top` (not `top` itself), in the order the layout reads.
QList<QWidget*> ReadingOrder(QWidget* top);

// Chains the Tab stops inside `top` in their reading order, as they stand now.
void TabInReadingOrder(QWidget* top);

}  // namespace widgets
