#pragma once
// The keys handed between the program's windows: a page and the tool window that works it.
#include <Qt>

#include <functional>

class QWidget;

namespace widgets {

// The key that moves the keys from a page to its tool window and back.
inline constexpr Qt::Key kWindowKey = Qt::Key_F6;

// Puts the keys on `to`: the focus at once, its window raised and activated a moment later
// (kHandOverMs). Asked at once, a window manager (openbox) can leave the window system's focus where
// it was while the toolkit takes the other window for the active one, and the keys then never arrive.
// A request the window manager drops is made again, kHandOverAsks times in all, while the window the
// keys came from stays the active one.
void HandKeysTo(QWidget* to);
inline constexpr int kHandOverMs = 100;
inline constexpr int kHandOverAsks = 10;

// kWindowKey in the window of `page` (while it is shown) or in a tool window of it moves the keys
// between the two: to the tool window that `toolWindow` names then, when it is shown, and from it
// back to the page's window. One key for both ways: the toolkit takes a window's keys in its tool
// windows too, where a second key of the same name would make both ambiguous.
void OnWindowKey(QWidget* page, std::function<QWidget*()> toolWindow);
}  // namespace widgets
