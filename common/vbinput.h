#pragma once
// Mouse buttons and shift keys as the classic event arguments give them (1 left/shift, 2 right/control,
// 4 middle/alt), and the classic key code of a key event.
#include <QKeyEvent>
#include <Qt>

namespace common {

inline short VbButtons(Qt::MouseButtons b) {
    short v = 0;
    if (b & Qt::LeftButton) v |= 1;
    if (b & Qt::RightButton) v |= 2;
    if (b & Qt::MiddleButton) v |= 4;
    return v;
}

inline short VbShift(Qt::KeyboardModifiers m) {
    short v = 0;
    if (m & Qt::ShiftModifier) v |= 1;
    if (m & Qt::ControlModifier) v |= 2;
    if (m & Qt::AltModifier) v |= 4;
    return v;
}

// The classic key code of a key event: letters and digits as themselves, F1 to F16 as 112 to 127,
// the keys of the tables below by their codes (the punctuation keys by the codes of their keys),
// another character 0, and any other key by its native code's low byte. A character never takes
// its native code: on X a key's native code is its character's, which would read '.' as Delete
// and '%' as the left arrow.
inline short VbKeyCode(const QKeyEvent* e) {
    struct KeyRow {
        int qtKey;
        short code;
    };
    static constexpr KeyRow kKeys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    };
    static constexpr KeyRow kPunctuation[] = {
        {';', 186}, {':', 186}, {'=', 187}, {'+', 187}, {',', 188}, {'<', 188}, {'-', 189}, {'_', 189},
        {'.', 190}, {'>', 190}, {'/', 191}, {'?', 191}, {'`', 192}, {'~', 192}, {'[', 219}, {'{', 219},
        {'\\', 220}, {'|', 220}, {']', 221}, {'}', 221}, {'\'', 222}, {'"', 222},
    };
    const int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<short>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F16) return static_cast<short>(112 + (k - Qt::Key_F1));
    for (const KeyRow& r : kKeys)
        if (r.qtKey == k) return r.code;
    if (k > Qt::Key_Space && k <= Qt::Key_ydiaeresis) {
        for (const KeyRow& r : kPunctuation)
            if (r.qtKey == k) return r.code;
        return 0;
    }
    return static_cast<short>(e->nativeVirtualKey() & 0xFF);
}

}  // namespace common
