/*
 * Works out the order in which Tab should visit the controls inside a widget and chains them that
 * way in Qt's focus order. Collect handles one parent at a time: it gathers the children that are
 * or contain a stop, repeatedly takes one that no remaining sibling reads before, and adds it or
 * descends into it before going on. Only siblings are compared, since their geometries share the
 * parent's coordinates. The order comes from the geometry at the time of the call, so a later
 * layout change needs a new call.
 */
#include "widgets/taborder.h"

#include <QAbstractButton>
#include <QWidget>

#include <algorithm>

namespace widgets {

namespace {

// A radio button of an exclusive group takes Tab only while it is checked: each of the group stands
// at its place, so that whichever is checked later is reached there.
bool ExclusiveButton(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    return b && b->isCheckable() && b->autoExclusive() && (w->focusPolicy() & Qt::ClickFocus);
}

bool TabStop(const QWidget* w) {
    return !w->isWindow() && ((w->focusPolicy() & Qt::TabFocus) || ExclusiveButton(w)) && !w->focusProxy();
}

bool HoldsTabStop(const QWidget* w) {
    if (w->isWindow()) return false;
    if (TabStop(w)) return true;
    for (const QObject* o : w->children())
        if (const auto* c = qobject_cast<const QWidget*>(o); c && HoldsTabStop(c)) return true;
    return false;
}

void Collect(QWidget* parent, QList<QWidget*>& out) {
    QList<QWidget*> units;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && HoldsTabStop(w)) units << w;
    std::stable_sort(units.begin(), units.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    // Each time the first unit that nothing left reads before.
    while (!units.isEmpty()) {
        // Stays 0 when each unit left has another reading before it, which pairwise comparison
        // allows; taking the topmost then still shortens the list, so the loop ends.
        qsizetype pick = 0;
        for (qsizetype i = 0; i < units.size(); ++i) {
            const bool first = std::none_of(units.begin(), units.end(), [&](const QWidget* other) {
                return other != units[i] && ReadsBefore(other->geometry(), units[i]->geometry());
            });
            if (first) {
                pick = i;
                break;
            }
        }
        QWidget* unit = units.takeAt(pick);
        // A stop is taken whole: its own children are not searched.
        if (TabStop(unit)) out << unit;
        else Collect(unit, out);
    }
}

}  // namespace

bool ReadsBefore(const QRect& a, const QRect& b) {
    const int shared = std::min(a.y() + a.height(), b.y() + b.height()) - std::max(a.y(), b.y());
    // More than a third of the smaller height must overlap: heights of 20 at y 0 and 3 share 17,
    // and 51 > 20 makes one row; heights of 100 sharing 1 give 3, so two rows.
    const bool oneRow = shared > 0 && 3 * shared > std::min(a.height(), b.height());
    if (oneRow && a.x() + a.width() <= b.x()) return true;
    if (oneRow && b.x() + b.width() <= a.x()) return false;
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
}

QList<QWidget*> ReadingOrder(QWidget* top) {
    QList<QWidget*> out;
    if (top) Collect(top, out);
    return out;
}

void TabInReadingOrder(QWidget* top) {
    const QList<QWidget*> order = ReadingOrder(top);
    // Links each stop to the one before it, front to back; with fewer than two stops nothing
    // changes.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace widgets
