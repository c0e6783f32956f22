#include "widgets/windowkeys.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace widgets {

namespace {
// Asks the window system for `to`'s window, and asks again while the window the keys were handed
// from is still the active one: a loaded window manager can drop the request.
void AskForWindow(QPointer<QWidget> to, QPointer<QWidget> from, int asksLeft) {
    QTimer::singleShot(kHandOverMs, to, [to, from, asksLeft] {
        if (!to || !to->isVisible()) return;
        QWidget* active = QApplication::activeWindow();
        if (active == to->window()) return;
        if (asksLeft < kHandOverAsks && active && active != from) return;  // the operator went elsewhere
        to->window()->raise();
        to->activateWindow();
        if (asksLeft > 1) AskForWindow(to, from, asksLeft - 1);
    });
}
}  // namespace

void HandKeysTo(QWidget* to) {
    QPointer<QWidget> from = QApplication::activeWindow();
    to->setFocus(Qt::OtherFocusReason);
    AskForWindow(to, from == to->window() ? nullptr : from, kHandOverAsks);
}

void OnWindowKey(QWidget* page, std::function<QWidget*()> toolWindow) {
    auto* key = new QShortcut(QKeySequence(kWindowKey), page);
    key->setContext(Qt::WindowShortcut);
    // One press, one move: a held key's repeats would hand the keys back and forth.
    key->setAutoRepeat(false);
    QObject::connect(key, &QShortcut::activated, page, [page, toolWindow = std::move(toolWindow)] {
        QWidget* tool = toolWindow();
        if (!tool || !tool->isVisible()) return;
        QWidget* to = QApplication::activeWindow() == tool ? page->window() : tool;
        HandKeysTo(to->focusWidget() ? to->focusWidget() : to);
    });
}

}  // namespace widgets
