#pragma once
// The program's face: chosen once and set as the application font at start-up, so that texts laid out
// in twips fit their controls on every machine. The test programs set it too.
#include <QFont>

namespace common {

// Liberation Sans at a fixed pixel size (the layouts are in fixed pixels: 15 twips each).
QFont ProgramFont();
// Sets ProgramFont() as the application font. Call after the QApplication exists.
void UseProgramFont();

}  // namespace common
