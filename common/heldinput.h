#pragma once
// The operator's input while a hold lives (common::InputHold). The waits of a hold process every
// event; an application event filter takes the clicks, keys and shortcuts addressed to windows, keeps
// a copy of each in order and hands them out from the event loop once no hold is waiting, each to
// its receiver if that still lives. Before it keeps one it shows it to the stop-gesture hook, so a
// Stop or Esc is noticed at once. A nested event loop (a modal box opened inside a wait) gets its
// input live.
#include <functional>

class QEvent;
class QObject;

namespace common {

// Sees each event the moment it is kept (receiver: the window, or the shortcut's owner). It may
// only ask for a stop (set flags, start a timer): no sending, no deleting, no dialogs. Returns
// true when it did. Empty: no hook.
using StopGestureHook = std::function<bool(QObject* receiver, const QEvent& event)>;
void SetStopGestureHook(StopGestureHook hook);

// Kept events not yet handed out.
int KeptInputCount();

namespace heldinput {
// Called by InputHold as it begins and ends.
void HoldBegins();
void HoldEnds();
// True while events are kept now: a hold's wait runs at the loop level the hold began in.
bool KeepingNow();
}  // namespace heldinput

}  // namespace common
