#pragma once
// Where the program's tool windows open: at their remembered place, kept on the screen, and never
// over the main window's navigation bar (where they would hide its items and, without a window
// manager, could not be moved off them).
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace core {

// The main window: its navigation bar and the page area right of it, in screen coordinates.
class ToolWindowHost {
public:
    virtual ~ToolWindowHost() = default;
    virtual QRect NavigationBarRect() const = 0;
    virtual QRect PageAreaRect() const = 0;  // the part of it that shows
};

// The top left for a tool window of `size` remembered at `wanted`: inside `screen`; where it would
// cover `bar`, moved to the page area's left (and not above its top), right of the bar.
QPoint ToolWindowPosition(QPoint wanted, QSize size, const QRect& bar, const QRect& pageArea, const QRect& screen);

// Moves `tool` by that rule from its remembered place (twips, screen). `owner` is any widget of the
// main window (the page the tool belongs to); the bar and page area are its window's.
void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips);

// What a tool window that has no remembered place must leave clear, on the screen: `keepClear`, and
// `beside`, the content it belongs to and opens next to.
struct ToolWindowRoom {
    QRect beside;
    QList<QRect> keepClear;
    // It opens against the main window's right edge (else below it), clear of it and whole on the
    // screen, where the screen has room for that.
    bool besideMainWindow = false;
};

// The room on `page`: every visible widget on it, taken whole, but plain panes (a QWidget itself),
// which count by the widgets they hold, and those in `mayCover` (a chart whose plot may be
// covered); beside `beside`, or without it the page's widgets together.
ToolWindowRoom PageRoom(const QWidget* page, const QWidget* beside = nullptr, const QList<const QWidget*>& mayCover = {});

// The top left for a tool window of `size` inside `area` covering none of the room's rects where such
// a place exists, else the least of them. Tried in order: right of `beside` at its top, below it at
// its left, then the area's top right, bottom right, bottom left and top left corners, then against
// each of the room's rects (below, right, left, above it).
QPoint OpeningToolWindowPosition(QSize size, const QRect& area, const ToolWindowRoom& room);

// As above; a remembered place that covers the room's rects (or the other tool windows open) gives
// way to a free place found as for none, where one covers less. With no remembered place (both 0)
// the tool window opens by OpeningToolWindowPosition inside
// the page area (or, with the room's `besideMainWindow`, beside the main window where the screen has room),
// clear of the other tool windows that are open as well. Either way, once the window manager frames it,
// its frame is brought whole onto the screen.
void PlaceToolWindow(QWidget* tool, const QWidget* owner, double leftTwips, double topTwips, const ToolWindowRoom& room);

// The width a window needs for a window manager's title bar to show `title` whole: the title in the
// title bars' usual font (sans, 8 pt, bold) and the room of the bar's icon, buttons and paddings.
int TitleBarWidth(const QString& title);
// Widens `window`, where it is narrower, to show `title` (the longest it takes) whole: a window of
// fixed width keeps its content in the middle; another gets the width as its least.
void FitTitle(QWidget* window, const QString& title);

}  // namespace core
