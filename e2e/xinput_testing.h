#pragma once
// Real window-system input for tests that run the program in their own process on a private X
// server: XTEST clicks and keys, and the close message a window manager sends (WM_DELETE_WINDOW).
// Kept apart from Qt (Xlib's macros clash with it).

namespace xinput {

// Opens a connection to the display of $DISPLAY; false without one or without XTEST.
bool Open();
void Close();
// A left click at a point of the screen.
void ClickAt(int x, int y);
// A right click at a point of the screen.
void RightClickAt(int x, int y);
// One step of the mouse wheel at a point of the screen, up or down.
void Wheel(int x, int y, bool up);
// A key pressed and released, by its keysym name ("Return", "Escape").
void PressKey(const char* keysym);
// A key pressed (down) or let go (not down), by its keysym name: a key held between the two.
void KeyDown(const char* keysym, bool down);
// A key pressed and released while a modifier key ("Shift_L") is held.
void PressKeyWith(const char* modifier, const char* keysym);
// The window that has the X server's keyboard focus (its X id): where the keys pressed now go. 0 with
// none (or the pointer's root).
unsigned long FocusWindow();
// The close box of the window with this X id, as the window manager tells it.
void SendClose(unsigned long window);
// The same on another connection to the X server (an Xlib Display*).
void SendCloseOn(void* display, unsigned long window);

}  // namespace xinput
