#pragma once
// The one gate at the input. While an operation is in hand (operation.h), the operator's clicks,
// double-clicks, keys, wheel turns, context menus and shortcuts act only on the operation's own
// controls, on the box that is open (with what it opened or holds), on the test's controls while a
// test is in hand, and as the stop gestures and the ways out; everything else is dropped here (not
// kept for later), and the pointer shows busy. Mouse moves and close messages always pass. The
// input keeper (heldinput.h) asks here before it keeps an event and again when it hands one out, so
// live and kept input are judged alike; no command needs a check of its own.
#include <functional>

class QEvent;
class QObject;
class QWidget;
class QWindow;

namespace common {

// The app's judgement of input that acts whatever is in hand (the stop gestures, the ways out).
// target: the widget the input goes to (see InputTarget), or nullptr.
using FreeInputProbe = std::function<bool(QObject* receiver, const QEvent& event, const QWidget* target)>;
void SetFreeInputProbe(FreeInputProbe probe);
// The test's own controls, asked while a test is in hand (its page, its tool boxes, the pause
// window, the bar's Stop and Pause).
void SetTestControlsProbe(std::function<bool(const QWidget* target)> probe);

// Input the gate judges: a button, double-click, wheel, key or context-menu event addressed to a
// window, a context menu addressed to a widget, and a shortcut.
bool GatedInput(const QObject* receiver, const QEvent& event);
// The widget the input goes to: under the pointer, with the focus, the shortcut's owner.
QWidget* InputTarget(QObject* receiver, const QEvent& event);
// Whether the input may act now (target nullptr: found by InputTarget).
bool InputAdmitted(QObject* receiver, const QEvent& event, QWidget* target = nullptr);

// The window belongs to the box in front (QGuiApplication::modalWindow), as Qt's modality has it:
// the box, the windows inside it or transient for it (the dialogs it opens in turn), and the popups
// and tool tips, which Qt never blocks (a completer's or a combo's list, a menu). False with no box.
bool OfTheBoxInFront(const QWindow* window);

// A window that only tells (a notice nothing waits on): its input always acts, so that it can be
// read and closed whatever is in hand.
void AdmitInputAlways(QWidget* window);

// Puts the gate in front of the program's event filters (again: back to the front).
void InstallInputGate();
// The busy pointer follows what is in hand; called when that may have changed.
void RefreshBusyPointer();

}  // namespace common
