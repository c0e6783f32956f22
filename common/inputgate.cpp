/*
 * Judges each input event against the operation in hand. InputAdmitted passes what GatedInput does
 * not list, and everything while nothing is in hand; otherwise it finds the receiving widget
 * through InputTarget, tries the exemptions in turn and asks last whether the operation owns that
 * widget. The probes it consults and the busy flag live in one shared Gate. RefreshBusyPointer
 * reads the same operation state but changes only the cursor.
 */
#include "common/inputgate.h"

#include "common/heldinput.h"
#include "common/operation.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QShortcut>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace common {
namespace {

struct Gate {
    FreeInputProbe free;
    std::function<bool(const QWidget*)> testControls;
    // True while the gate's own override cursor is set, so that each set is matched by one
    // restore.
    bool busyShown = false;
};

constexpr char kAdmittedAlways[] = "morvanelInputAdmittedAlways";

Gate& G() {
    static Gate g;
    return g;
}

// The widget the active popup takes the input at: the popup grabs the keyboard and the pointer, so
// keys go to it (its focus widget) and button events to its child under the pointer, whichever of
// the program's windows the window system names.
QWidget* PopupTarget(QWidget* popup, const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return popup->focusWidget() ? popup->focusWidget() : popup;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            // The event's local position belongs to the window it was addressed to, which may not
            // be the popup, so the global one is mapped: with a popup at (10, 10), a click at (15,
            // 30) falls on its (5, 20).
            const QPoint at = popup->mapFromGlobal(static_cast<const QSinglePointEvent&>(event).globalPosition().toPoint());
            QWidget* hit = popup->childAt(at);
            return hit ? hit : popup;
        }
        // Null leaves the choice to InputTarget's later steps, as for a context menu.
        default: return nullptr;
    }
}

}  // namespace

bool OfTheBoxInFront(const QWindow* window) {
    const QWindow* box = QGuiApplication::modalWindow();
    if (!box || !window) return false;
    // isAncestorOf does not count the box itself, hence the separate comparison.
    if (window == box || box->isAncestorOf(window, QWindow::IncludeTransients)) return true;
    // Qt never blocks a popup or a tool tip, and closes the popups open when a box opens: one open
    // while the box is in front was opened from it.
    return window->type() == Qt::Popup || window->type() == Qt::ToolTip;
}

void AdmitInputAlways(QWidget* window) {
    if (window) window->setProperty(kAdmittedAlways, true);
}

void SetFreeInputProbe(FreeInputProbe probe) { G().free = std::move(probe); }
void SetTestControlsProbe(std::function<bool(const QWidget*)> probe) { G().testControls = std::move(probe); }

bool GatedInput(const QObject* receiver, const QEvent& event) {
    switch (event.type()) {
        case QEvent::Shortcut: return true;
        case QEvent::ContextMenu: return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        // Qt passes a window's press or key on to its widgets as further events; judging only the
        // window's one keeps an admitted press from being judged again halfway.
        case QEvent::KeyRelease: return receiver->isWindowType();
        default: return false;
    }
}

// The order matters: a keyboard grabber comes before an open popup, and a popup before the focus
// or the pointer's position.
QWidget* InputTarget(QObject* receiver, const QEvent& event) {
    if (event.type() == QEvent::Shortcut) {
        if (auto* action = qobject_cast<QAction*>(receiver)) {
            // The first associated widget decides, even when the action also sits in others; the
            // parent counts only when there is none.
            for (QObject* o : action->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(o)) return w;
            return qobject_cast<QWidget*>(action->parent());
        }
        return qobject_cast<QWidget*>(receiver->parent());
    }
    if (!receiver->isWindowType()) return qobject_cast<QWidget*>(receiver);
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (QWidget* target = PopupTarget(popup, event)) return target;
    }
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            QObject* focus = static_cast<QWindow*>(receiver)->focusObject();
            if (auto* w = qobject_cast<QWidget*>(focus)) return w;
            return WidgetUnder(receiver, QPointF(-1, -1));  // the window itself
        }
        case QEvent::ContextMenu: return WidgetUnder(receiver, static_cast<const QContextMenuEvent&>(event).pos());
        default: return WidgetUnder(receiver, static_cast<const QSinglePointEvent&>(event).position());
    }
}

bool InputAdmitted(QObject* receiver, const QEvent& event, QWidget* target) {
    if (!receiver || !GatedInput(receiver, event)) return true;
    const OperationKind inHand = OperationInHand();
    if (inHand == OperationKind::None) return true;
    if (!target) target = InputTarget(receiver, event);
    const Gate& g = G();
    // Asked before the null check below, so the probe must cope with a null target.
    if (g.free && g.free(receiver, event, target)) return true;
    if (!target) return false;
    const QWidget* window = target->window();
    if (window && OfTheBoxInFront(window->windowHandle())) return true;
    if (window && window->property(kAdmittedAlways).toBool()) return true;
    if (inHand == OperationKind::Test && g.testControls && g.testControls(target)) return true;
    return OwnedByOperation(target);
}

void InstallInputGate() { heldinput::InstallKeeper(); }

void RefreshBusyPointer() {
    // Without a GUI application there is no cursor to set; busyShown stays as it was, so a later
    // call still catches up.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    Gate& g = G();
    const bool busy = OperationInHand() != OperationKind::None;
    // Override cursors stack: two sets and one restore would leave the pointer busy.
    if (busy == g.busyShown) return;
    g.busyShown = busy;
    if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else QGuiApplication::restoreOverrideCursor();
}

}  // namespace common
