#pragma once
// Where the program's tool windows open: at their remembered place, kept on the screen, and never
// over the main window's navigation bar (where they would hide its items and, without a window
// manager, could not be moved off them).
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace core {

// The main window: its navigation bar and the page area right of it, in screen coordinates.
class ToolWindowHost {
public:
    virtual ~ToolWindowHost() = default;
    virtual QRect NavigationBarRect() const = 0;
    virtual QRect PageAreaRect() const = 0;
};

// The top left for a tool window of `size` remembered at `wanted`: inside `screen`; where it would
// cover `bar`, moved to the page area's left (and not above its top), right of the bar.
QPoint ToolWindowPosition(QPoint wanted, QSize size, const QRect& bar, const QRect& pageArea, const QRect& screen);

// Moves `tool` by that rule from its remembered place (twips, screen). `owner` is any widget of the
// main window (the page the tool belongs to); the bar and page area are its window's.
void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips);

}  // namespace core
