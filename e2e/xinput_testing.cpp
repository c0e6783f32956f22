/*
 * Plays the operator's mouse and keyboard by queuing XTEST requests on one private Xlib
 * connection, which Open makes and Close ends. Without that connection the input calls do nothing
 * and FocusWindow gives 0. Each call ends in a flush, not a wait, so it returns before the program
 * under test has handled the input. SendCloseOn alone takes its connection from the caller.
 */
#include "xinput_testing.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xinput {
namespace {
Display* g_x = nullptr;
// A window gone meanwhile fails the test's own checks, not the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool Open() {
    Close();
    // The handler is process-wide and stays after Close; Xlib's default one would end the process
    // on a protocol error.
    XSetErrorHandler(IgnoreXError);
    g_x = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    return g_x && XTestQueryExtension(g_x, &event, &error, &major, &minor);
}

void Close() {
    if (g_x) XCloseDisplay(g_x);
    g_x = nullptr;
}

void ClickAt(int x, int y) {
    if (!g_x) return;
    // Screen -1 is the one the pointer is on; the move goes first because button events carry no
    // position.
    XTestFakeMotionEvent(g_x, -1, x, y, 0);
    XTestFakeButtonEvent(g_x, 1, True, 0);
    XTestFakeButtonEvent(g_x, 1, False, 0);
    XFlush(g_x);
}

void RightClickAt(int x, int y) {
    if (!g_x) return;
    XTestFakeMotionEvent(g_x, -1, x, y, 0);
    XTestFakeButtonEvent(g_x, 3, True, 0);
    XTestFakeButtonEvent(g_x, 3, False, 0);
    XFlush(g_x);
}

void Wheel(int x, int y, bool up) {
    if (!g_x) return;
    XTestFakeMotionEvent(g_x, -1, x, y, 0);
    // X reports wheel steps as presses of button 4 (up) and 5 (down).
    XTestFakeButtonEvent(g_x, up ? 4 : 5, True, 0);
    XTestFakeButtonEvent(g_x, up ? 4 : 5, False, 0);
    XFlush(g_x);
}

namespace {
// A tap's key does not repeat: a server held up between its press and its release (a loaded machine)
// would otherwise repeat it once its repeat delay had passed. Held keys (KeyDown) still repeat.
void SetRepeat(KeyCode key, bool on) {
    XKeyboardControl control{};
    control.key = key;
    control.auto_repeat_mode = on ? AutoRepeatModeDefault : AutoRepeatModeOff;
    XChangeKeyboardControl(g_x, KBKey | KBAutoRepeatMode, &control);
}
}  // namespace

void PressKey(const char* keysym) {
    if (!g_x) return;
    // This finds a key, not a character: "A" and "a" give the same keycode, and Shift needs
    // PressKeyWith.
    const KeyCode key = XKeysymToKeycode(g_x, XStringToKeysym(keysym));
    SetRepeat(key, false);
    XTestFakeKeyEvent(g_x, key, True, 0);
    XTestFakeKeyEvent(g_x, key, False, 0);
    SetRepeat(key, true);
    XFlush(g_x);
}

void KeyDown(const char* keysym, bool down) {
    if (!g_x) return;
    XTestFakeKeyEvent(g_x, XKeysymToKeycode(g_x, XStringToKeysym(keysym)), down ? True : False, 0);
    XFlush(g_x);
}

void PressKeyWith(const char* modifier, const char* keysym) {
    if (!g_x) return;
    const KeyCode mod = XKeysymToKeycode(g_x, XStringToKeysym(modifier));
    const KeyCode key = XKeysymToKeycode(g_x, XStringToKeysym(keysym));
    SetRepeat(key, false);
    XTestFakeKeyEvent(g_x, mod, True, 0);
    XTestFakeKeyEvent(g_x, key, True, 0);
    XTestFakeKeyEvent(g_x, key, False, 0);
    // The modifier goes up last, so both key events carry it.
    XTestFakeKeyEvent(g_x, mod, False, 0);
    SetRepeat(key, true);
    XFlush(g_x);
}

unsigned long FocusWindow() {
    if (!g_x) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(g_x, &focus, &revert);
    // PointerRoot is 1, not a window id, so it becomes 0 like None.
    return focus == PointerRoot ? 0 : focus;
}

void SendClose(unsigned long window) { SendCloseOn(g_x, window); }

void SendCloseOn(void* display, unsigned long window) {
    auto* x = static_cast<Display*>(display);
    if (!x) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window, which decides
    // whether to close.
    XSendEvent(x, window, False, NoEventMask, &e);
    XFlush(x);
}

}  // namespace xinput
