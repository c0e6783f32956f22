#include "common/vbinput.h"

#include <gtest/gtest.h>

TEST(VbInput, KeyCodesOfKeyEvents) {
    struct Case {
        int key;
        quint32 nativeKey;
        short code;
    } const cases[] = {
        {Qt::Key_A, 0, 65},        {Qt::Key_Z, 0, 90},          {Qt::Key_0, 0, 48},        {Qt::Key_9, 0, 57},
        {Qt::Key_F1, 0, 112},      {Qt::Key_F16, 0, 127},       {Qt::Key_Backtab, 0, 9},   {Qt::Key_Enter, 0, 13},
        {Qt::Key_Left, 0, 37},     {Qt::Key_Down, 0, 40},       {Qt::Key_Delete, 0, 46},   {Qt::Key_ScrollLock, 0, 145},
        {Qt::Key_Shift, 0, 16},    {Qt::Key_F17, 0x17E, 0x7E},  {Qt::Key_unknown, 0x1BA, 0xBA},
        // Characters by their keys, never by their native codes (on X the character's own: '.' 0x2E
        // would be Delete, '%' 0x25 the left arrow).
        {Qt::Key_Period, 0x2E, 190}, {Qt::Key_Apostrophe, 0x27, 222}, {Qt::Key_QuoteDbl, 0x22, 222},
        {Qt::Key_Percent, 0x25, 0},  {Qt::Key_Ampersand, 0x26, 0},    {Qt::Key_Adiaeresis, 0xC4, 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, 0, c.nativeKey, 0);
        EXPECT_EQ(common::VbKeyCode(&e), c.code) << std::hex << c.key;
    }
}
