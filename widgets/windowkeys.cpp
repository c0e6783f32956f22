#include "widgets/windowkeys.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace widgets {

void HandKeysTo(QWidget* to) {
    to->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(kHandOverMs, to, [to] {
        to->window()->raise();
        to->activateWindow();
    });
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
