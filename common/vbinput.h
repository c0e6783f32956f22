#pragma once
// Mouse buttons and shift keys as the classic event arguments give them (1 left/shift, 2 right/control,
// 4 middle/alt).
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

}  // namespace common
