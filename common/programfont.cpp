#include "common/programfont.h"

#include <QApplication>

namespace common {

QFont ProgramFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

void UseProgramFont() { QApplication::setFont(ProgramFont()); }

}  // namespace common
