/*
 * Table-driven checks of the colour and twip conversions, with expected values written out by hand
 * so that a swapped channel or a changed rounding shows up.
 */
#include "common/olecolor.h"

#include <gtest/gtest.h>

using namespace common;

// 0x12345678 has its top bit clear, so it is read as a plain colour with 0x78 as red, while
// 0x80000040 has it set and is looked up as a system colour.
TEST(OleColor, PlainAndSystemColours) {
    struct Case { uint32_t ole; QColor expected; };
    const Case cases[] = {
        {RGB(255, 0, 0), QColor(255, 0, 0)},   {0x00FF0000, QColor(0, 0, 255)},       {0x0000FF00, QColor(0, 255, 0)},
        {RGB(1, 2, 3), QColor(1, 2, 3)},       {0x12345678, QColor(0x78, 0x56, 0x34)},  // high byte ignored
        {SysWindowBackground, Qt::white},      {SysButtonFace, QColor(212, 208, 200)},  {SysWindowText, Qt::black},
        {SysHighlight, QColor(10, 36, 106)},   {SysInfoBackground, QColor(255, 255, 225)},
        {SysButtonShadow, QColor(128, 128, 128)}, {0x80000040, Qt::black},               // outside the table
    };
    for (const Case& c : cases) EXPECT_EQ(OleToQColor(c.ole), c.expected) << std::hex << c.ole;
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x332211u);
    EXPECT_EQ(OleToRgb(SysButtonFace), RGB(212, 208, 200));
    EXPECT_EQ(QColorToOle(QColor(10, 20, 30)), RGB(10, 20, 30));
}

// 7 twips are 0.47 pixel and give 0, 8 are 0.53 and give 1. The rectangle's height of 7.5 stays
// 0.5, as only the plain number overload rounds.
TEST(OleColor, TwipsAtFifteenPerPixel) {
    struct Case { double twips; int px; };
    const Case cases[] = {{480, 32}, {0, 0}, {7, 0}, {8, 1}, {15, 1}, {-15, -1}, {1440, 96}, {22.5, 2}};
    for (const Case& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.px) << c.twips;
    EXPECT_DOUBLE_EQ(PixelsToTwips(32), 480);
    EXPECT_EQ(TwipsToPixels(QPointF(150, 30)), QPointF(10, 2));
    EXPECT_EQ(TwipsToPixels(QRectF(15, 30, 450, 7.5)), QRectF(1, 2, 30, 0.5));
}
