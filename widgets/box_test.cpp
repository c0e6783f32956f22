/*
 * Checks a box frame made of four outer and four inner lines: where the lines lie, which colours
 * they take and when they are hidden. The widget tests go through the setters and read back Line()
 * and BackColor(), while the colour table calls ApplyBoxStyle on a bare BoxFrame. Widget sizes are
 * in pixels and line positions in twips, 15 to the pixel. Where positions are checked, resize
 * comes first and DrawBoarder second.
 */
#include "widgets/box.h"

#include "common/propertybag.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct Expected {
    BoxLineId id;
    float x1, y1, x2, y2;
};

}  // namespace

TEST(Box, DefaultFrameOf1035By735Twips) {
    Box box;
    box.resize(69, 49);  // 1035 x 735 twips
    box.DrawBoarder();
    // The outer right and bottom lines lie 20 twips inside the far edges (1035 - 20 = 1015, 735 -
    // 20 = 715), the inner ones 30 inside (1005 and 705).
    const Expected lines[] = {
        {LineTop, 0, 0, 1015, 0},           {LineLeft, 0, 0, 0, 715},
        {LineRight, 1015, 0, 1015, 715},    {LineBottom, 0, 715, 1035, 715},
        {LineTopInner, 20, 20, 1015, 20},   {LineLeftInner, 20, 20, 20, 715},
        {LineRightInner, 1005, -20, 1005, 695}, {LineBottomInner, 20, 705, 1025, 705},
    };
    for (const auto& e : lines) {
        const BoxLine& l = box.Line(e.id);
        EXPECT_FLOAT_EQ(l.x1, e.x1) << e.id;
        EXPECT_FLOAT_EQ(l.y1, e.y1) << e.id;
        EXPECT_FLOAT_EQ(l.x2, e.x2) << e.id;
        EXPECT_FLOAT_EQ(l.y2, e.y2) << e.id;
        EXPECT_TRUE(l.visible) << e.id;
    }
    EXPECT_EQ(box.BackColor(), 0x8000000Au);
}

TEST(Box, ColourTable) {
    struct Case {
        int appearance, style;
        bool outer, inner;
        std::array<uint32_t, 8> colors;  // top, left, right, bottom; then the inner lines
        uint32_t back;
    };
    const Case cases[] = {
        {2, 1, true, true,
         {0x80000005, 0x80000005, 0x80000008, 0x80000008, 0x80000016, 0x80000016, 0x80000010, 0x80000010},
         0x8000000A},
        {2, 2, true, true,
         {0x80000008, 0x80000008, 0x80000005, 0x80000005, 0x80000010, 0x80000010, 0x80000016, 0x80000016},
         0x8000000A},
        {1, 7, true, false, {0x80000008, 0x80000008, 0x80000008, 0x80000008, 0, 0, 0, 0}, 0x80000009},
    };
    for (const auto& c : cases) {
        BoxFrame f;
        // A known start colour gives the zeros expected for the last case's inner lines a meaning,
        // whatever colours a new BoxFrame holds.
        for (auto& l : f.lines) l.color = 0;
        ApplyBoxStyle(static_cast<int16_t>(c.appearance), static_cast<int16_t>(c.style), f);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(f.lines[static_cast<size_t>(i)].color, c.colors[static_cast<size_t>(i)]) << c.appearance << c.style << i;
            EXPECT_EQ(f.lines[static_cast<size_t>(i)].visible, i < 4 ? c.outer : c.inner) << i;
        }
        EXPECT_EQ(f.backColor, c.back);
    }
}

TEST(Box, HidingAFrameKeepsColoursAndBackground) {
    Box box;
    box.resize(69, 49);
    box.setAppearance(1);
    // Appearance 1 goes first so that there are colours to keep: 0 hides the lines but leaves what
    // 1 set.
    box.setAppearance(0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(box.Line(static_cast<BoxLineId>(i)).visible);
    EXPECT_EQ(box.BackColor(), 0x80000009u);
    EXPECT_EQ(box.Line(LineTop).color, 0x80000008u);

    box.setAppearance(2);
    box.setStyle(0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(box.Line(static_cast<BoxLineId>(i)).visible);
    EXPECT_EQ(box.BackColor(), 0x8000000Au);  // the raised background, unchanged by style 0
}

TEST(Box, UnknownAppearanceOnlyReplacesTheLines) {
    Box box;
    box.resize(69, 49);
    QSignalSpy spy(&box, &Box::propertyChanged);
    box.setAppearance(3);
    // Asserted rather than expected, because at(0) on an empty spy would be out of range.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Appearance"));
    EXPECT_TRUE(box.Line(LineTop).visible);
    EXPECT_EQ(box.Line(LineTop).color, 0x80000005u);
    box.resize(35, 49);
    box.DrawBoarder();
    EXPECT_FLOAT_EQ(box.Line(LineRight).x1, 505);
    EXPECT_FLOAT_EQ(box.Line(LineBottom).x2, 525);
}

TEST(Box, PersistedPropertiesOmitDefaults) {
    common::MemoryPropertyBag bag;
    Box box;
    box.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 0);
    box.setStyle(2);
    box.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 1);
    // Only the style is in the bag, so the appearance of 2 is the default. The line colour shows
    // that reading also applies the style.
    Box other;
    other.ReadProperties(bag);
    EXPECT_EQ(other.Style(), 2);
    EXPECT_EQ(other.Appearance(), 2);
    EXPECT_EQ(other.Line(LineTop).color, 0x80000008u);
}
