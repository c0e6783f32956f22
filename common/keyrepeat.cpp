/*
 * An application-wide event filter remembers when each key was last released and compares every
 * later press and shortcut override with that time. Releases only update the table and travel on;
 * a press with the same stamp is swallowed and a copy flagged as auto-repeat is sent to the same
 * receiver.
 */
#include "common/keyrepeat.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace common {
namespace {

// The time each key (by its scan code, else its Qt key) was last released.
QHash<quint32, quint64>& Released() {
    static QHash<quint32, quint64> released;
    return released;
}

// The same fallback serves release and press, so both look up one table entry; a zero scan code
// means none was given.
quint32 KeyOf(const QKeyEvent& k) { return k.nativeScanCode() ? k.nativeScanCode() : static_cast<quint32>(k.key()); }

class RepeatMarker : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override { return MarkKeyRepeat(receiver, event); }
};

// The application owns the filter, so this pointer turns null when the application is destroyed
// and MarkKeyRepeats can build a new one.
QPointer<RepeatMarker>& Marker() {
    static QPointer<RepeatMarker> marker;
    return marker;
}

}  // namespace

bool MarkKeyRepeat(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    // Unstamped events must stop here: a release and a press both at 0 would otherwise match.
    if (k->timestamp() == 0) return false;
    if (type == QEvent::KeyRelease) {
        Released().insert(KeyOf(*k), k->timestamp());
        return false;
    }
    const auto last = Released().constFind(KeyOf(*k));
    // The copy sent below passes this filter again; its auto-repeat flag lets it through here and
    // ends the recursion. A release at 50 and a press at 60 differ, so that press stays a new one.
    if (k->isAutoRepeat() || last == Released().cend() || *last != k->timestamp()) return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken by the focus: no shortcut matches; the press itself follows, marked below.
        event->accept();
        return true;
    }
    QKeyEvent marked(type, k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(), k->nativeModifiers(),
                     k->text(), true, k->count(), k->device());
    marked.setTimestamp(k->timestamp());
    QCoreApplication::sendEvent(receiver, &marked);
    // The sender sees only the original event, so the receiver's answer is copied back to it.
    event->setAccepted(marked.isAccepted());
    return true;
}

void KeepKeyRepeatsMarkedFirst() {
    // Qt moves a filter that is installed again to the front, so no second call per event results.
    if (QCoreApplication* app = QCoreApplication::instance(); app && Marker()) app->installEventFilter(Marker());
}

void MarkKeyRepeats() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QPointer<RepeatMarker>& marker = Marker();
    if (!marker) {
        marker = new RepeatMarker;
        marker->setParent(app);
    }
    app->installEventFilter(marker);
}

}  // namespace common
