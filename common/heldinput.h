#pragma once
// The operator's input while a hold lives (common::InputHold). The waits of a hold process every
// event; an application event filter takes the clicks, keys and shortcuts addressed to windows, keeps
// a whole copy of each in order and hands them out from the event loop once no hold is waiting, each
// as the window system delivered it when it came: a click to the widget that was under it (not at all
// when that widget was disabled then), a key to the object that had the focus. Before it keeps one it
// shows it to the stop-gesture hook, so a Stop or Esc is noticed at once. A touch is left to Qt, which
// makes it the mouse events of a click. A nested event loop (a modal box opened inside a wait) gets
// its input live; what was kept before a box opens is handed out before it (HandOutBeforeBox). The
// input gate (inputgate.h) judges each event before it is kept and again as it is handed out.
#include <QPointF>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace common {

// Sees each event the moment it is kept (receiver: the window, or the shortcut's owner). It may
// only ask for a stop (set flags, start a timer): no sending, no deleting, no dialogs. Returns
// true when it did. Empty: no hook.
using StopGestureHook = std::function<bool(QObject* receiver, const QEvent& event)>;
void SetStopGestureHook(StopGestureHook hook);

// The widget of one of the program's windows at a position in it (the window itself when no child).
QWidget* WidgetUnder(const QObject* window, QPointF at);

// Kept events not yet handed out.
int KeptInputCount();

namespace heldinput {
// The keeper's filter, in front of the program's own (it is also where the input gate drops).
void InstallKeeper();
// Called by InputHold as it begins and ends.
void HoldBegins();
void HoldEnds();
// True while events are kept now: a hold's wait runs at the loop level the hold began in.
bool KeepingNow();
// A modal box opens now: what was kept before it is handed out first, unless the box is opened by the
// hand-out itself (the input kept behind then meets the box, as it would have live).
void HandOutBeforeBox();
}  // namespace heldinput

}  // namespace common
