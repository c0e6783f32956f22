/*
 * Turns a keyboard menu request on a watched widget into one call of the owner's callback. Watch
 * enters a control and the child widgets it holds at that moment in a map from widget to control,
 * and installs the filter on each. The filter looks the receiving widget up there, finds the
 * focused widget within the control, and either hands a text box a context menu event or calls
 * open_ with a point in the control's coordinates. A child added later is not followed until Watch
 * runs on its control again.
 */
#include "widgets/menukeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace widgets {

namespace {

// The keypad flag is dropped before the comparison, but the other modifiers must match exactly:
// Ctrl+Shift+F10 is no menu key.
bool MenuKey(const QKeyEvent& k) {
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    return (k.key() == Qt::Key_F10 && mods == Qt::ShiftModifier) || (k.key() == Qt::Key_Menu && mods == Qt::NoModifier);
}

// A text box keeps its own editing menu.
bool OwnMenu(const QWidget* w) {
    if (!w || w->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

QPoint MenuKeyPoint(QWidget* w) {
    auto* view = qobject_cast<QAbstractItemView*>(w);
    if (!view) view = w ? qobject_cast<QAbstractItemView*>(w->parentWidget()) : nullptr;  // a view's viewport
    if (view && (w == view || w == view->viewport())) {
        // The row is clipped to the visible part of the viewport. With no current row, or one
        // scrolled out of sight, the rectangle is invalid and the menu goes to the viewport's
        // corner. A row 300 wide puts it 40 in from the left, one 50 wide puts it 25 in.
        const QRect shown = view->visualRect(view->currentIndex()).intersected(view->viewport()->rect());
        const QPoint inViewport = shown.isValid() ? QPoint(shown.left() + std::min(shown.width() / 2, 40), shown.center().y())
                                                  : QPoint(0, 0);
        return view->viewport()->mapTo(w, inViewport);
    }
    return w ? w->rect().center() : QPoint();
}

MenuKeys::MenuKeys(QObject* owner, std::function<void(QWidget*, QPoint)> open) : QObject(owner), open_(std::move(open)) {}

void MenuKeys::Follow(QWidget* w, QWidget* control) {
    if (controlOf_.contains(w)) return;  // an inner control keeps its own menu
    controlOf_.insert(w, control);
    w->installEventFilter(this);
    // The map's key is a bare address. An entry left behind would make a new widget at the same
    // address look followed already, and it would get no filter.
    connect(w, &QObject::destroyed, this, [this](QObject* gone) { controlOf_.remove(gone); });
}

void MenuKeys::Watch(QWidget* control) {
    if (!control) return;
    // Dropping the old entry lets a control nested in one watched earlier be entered again as a
    // control of its own.
    controlOf_.remove(control);
    Follow(control, control);
    for (QWidget* inside : control->findChildren<QWidget*>())
        if (!inside->isWindow()) Follow(inside, control);
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* e) {
    const bool key = e->type() == QEvent::KeyPress && MenuKey(*static_cast<QKeyEvent*>(e));
    const bool menu = e->type() == QEvent::ContextMenu &&
                      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
    if (!key && !menu) return false;
    QWidget* control = controlOf_.value(watched);
    if (!control) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != control && !control->isAncestorOf(focus))) focus = control;
    if (menu && OwnMenu(static_cast<QWidget*>(watched))) return false;
    e->accept();
    // With a menu up (the one the window system's menu event opened) the key is the menu's.
    if (key && QApplication::activePopupWidget()) return true;
    if (key && OwnMenu(focus)) {
        const QPoint at = MenuKeyPoint(focus);
        // If the box is watched, this event passes through the filter again as a keyboard menu
        // event; the OwnMenu test above then lets it through to the box.
        QContextMenuEvent own(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), Qt::NoModifier);
        QApplication::sendEvent(focus, &own);
        return true;
    }
    open_(control, focus->mapTo(control, MenuKeyPoint(focus)));
    return true;
}

void OnMenuKeys(QObject* owner, const QList<QWidget*>& controls, std::function<void(QWidget*, QPoint)> open) {
    auto* keys = new MenuKeys(owner, std::move(open));
    for (QWidget* c : controls) keys->Watch(c);
}

}  // namespace widgets
