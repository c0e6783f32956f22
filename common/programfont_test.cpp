// The program's scroll bars: the handle reads apart from the groove, as a list's rows shown read
// against all its rows.
#include "common/programfont.h"

#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(ProgramFace, AScrollBarsHandleStandsOutFromItsGroove) {
    common::UseProgramFont();
    // 33 rows, 30 shown, scrolled to the end: a long handle at the bottom, a short groove above it.
    QScrollBar bar(Qt::Vertical);
    bar.resize(16, 400);
    bar.setRange(0, 3);
    bar.setPageStep(30);
    bar.setValue(3);
    const QImage image = bar.grab().toImage();
    const int x = image.width() / 2;
    const QColor handle = image.pixelColor(x, image.height() * 3 / 5);
    EXPECT_LE(std::abs(handle.lightness() - common::kScrollHandle.lightness()), 12) << handle.name().toStdString();
    // Above the handle, below the arrow: the groove, much lighter.
    int groove = 0;
    for (int y = 0; y < image.height() / 5; ++y) groove = std::max(groove, image.pixelColor(x, y).lightness());
    EXPECT_GT(groove - handle.lightness(), 40) << "handle " << handle.name().toStdString() << ", groove lightness " << groove;
}
