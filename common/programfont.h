#pragma once
// The program's face: chosen once and set as the application font at start-up, so that texts laid out
// in twips fit their controls on every machine; and scroll bars whose handle reads at a glance. The
// test programs set it too.
#include <QColor>
#include <QFont>

namespace common {

// Liberation Sans at a fixed pixel size (the layouts are in fixed pixels: 15 twips each).
QFont ProgramFont();
// Sets ProgramFont() as the application font, and the style's scroll bars with a handle of
// kScrollHandle outlined darker (kScrollHandleHeld while dragged). Call after the QApplication exists.
void UseProgramFont();
inline const QColor kScrollHandle{0xA8, 0xA8, 0xA8};
inline const QColor kScrollHandleHeld{0x8C, 0x8C, 0x8C};
inline const QColor kScrollHandleOutline{0x70, 0x70, 0x70};

}  // namespace common
