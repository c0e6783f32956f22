#pragma once
// Tests that run their test program again as a child on a private X server under openbox, with the
// program in the child's process and the operator's clicks through the X server (xinput_testing.h).
#include "xinput_testing.h"

#include "common/xvfb_testing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace xchild {

// This process is the child: the environment variable the parent sets is 1.
inline bool InChild(const char* variable) { return qEnvironmentVariable(variable) == QLatin1String("1"); }

// Runs the test as the child on a new display under openbox; skips when a tool is missing.
inline void RunChild(const char* variable, const char* test) {
    testing_support::OpenboxDisplay x({});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, variable, QString::fromLatin1(test), &output))
        << output.toStdString();
}

inline bool Exposed(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// A key pressed now goes to the window of `w`: the window manager has given that window the X
// server's keyboard focus, and the program has taken it for its focus window. A window gets the
// focus a while after it shows (or after a box over it closes): a key pressed before goes to the
// window that had it, or nowhere. A popup open over it (a menu, a combo's list) takes the keys the
// window gets, and the program takes the popup for its focus window meanwhile.
inline bool KeysIn(const QWidget* w) {
    if (!w || !w->isVisible()) return false;
    QWindow* window = w->window()->windowHandle();
    if (!window || !window->isExposed() || xinput::FocusWindow() != window->winId()) return false;
    const QWidget* popup = QApplication::activePopupWidget();
    return QGuiApplication::focusWindow() == window || (popup && QGuiApplication::focusWindow() == popup->windowHandle());
}
// ... and to `w` itself: it has the focus in that window.
inline bool HasKeys(const QWidget* w) { return KeysIn(w) && w->hasFocus(); }

// A left click at a point of the widget (its centre), through the X server.
inline void ClickOn(const QWidget& w, QPoint at) {
    const QPoint c = w.mapToGlobal(at);
    xinput::ClickAt(c.x(), c.y());
}
inline void ClickOn(const QWidget& w) { ClickOn(w, w.rect().center()); }

}  // namespace xchild
