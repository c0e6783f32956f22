/*
 * Checks the container geometry against numbers worked out by hand, calling the functions directly
 * without any widget. The first cases share a 1500 by 1200 control with handle size 90, so
 * markers, frame, lines and inner area can be traced from one to the next. The later ones cover
 * size limits, resize and drag steps and the scale modes. Structs are compared float by float with
 * no tolerance, so new cases need values that single precision holds exactly.
 */
#include "controls/tessaro/containerlayout.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {
ParentScale Twips(float w, float h) { return {1, w, h}; }
}  // namespace

// The right column is at 1500 - 90 = 1410, the bottom row at 1200 - 90 = 1110 and the middle row
// at half of that, 555. Handles are 10 smaller than anchors, hence 80.
TEST(ContainerLayout, MarkersOfA1500By1200Frame) {
    const MarkerPlaces m = PlaceMarkers(1500, 1200, 90);
    EXPECT_EQ(m.anchors[4], (RectTw{1410, 0, 90, 90}));
    EXPECT_EQ(m.anchors[3], (RectTw{705, 0, 90, 90}));
    EXPECT_EQ(m.anchors[2], (RectTw{0, 0, 90, 90}));
    EXPECT_EQ(m.anchors[0], (RectTw{0, 1110, 90, 90}));
    EXPECT_EQ(m.anchors[1], (RectTw{0, 555, 90, 90}));
    ASSERT_TRUE(m.handlesPlaced);
    EXPECT_EQ(m.rMiddle, (RectTw{1410, 555, 80, 80}));
    EXPECT_EQ(m.rBotCorner, (RectTw{1410, 1110, 80, 80}));
    EXPECT_EQ(m.botMiddle, (RectTw{705, 1110, 80, 80}));
}

// The frame starts at 90 + 20 = 110 and is 1500 - 220 = 1280 wide. The outer lines overrun it by
// different amounts: the top one ends at 110 + 1280 + 10 = 1400, the bottom one at 1410.
TEST(ContainerLayout, FrameLinesAndInnerAreaOfA1500By1200Frame) {
    const FrameRect f = ComputeFrame(1500, 1200, 90);
    EXPECT_EQ(f, (FrameRect{110, 110, 1280, 980}));
    const auto lines = PlaceFrameLines(f);
    EXPECT_EQ(lines[LineTop], (LineTw{110, 110, 1400, 110}));
    EXPECT_EQ(lines[LineLeft], (LineTw{110, 110, 110, 1100}));
    EXPECT_EQ(lines[LineRight], (LineTw{1390, 110, 1390, 1110}));
    EXPECT_EQ(lines[LineBottom], (LineTw{110, 1090, 1410, 1090}));
    EXPECT_EQ(lines[LineTopInner], (LineTw{120, 120, 1380, 120}));
    EXPECT_EQ(lines[LineLeftInner], (LineTw{120, 120, 120, 1080}));
    EXPECT_EQ(lines[LineRightInner], (LineTw{1380, 120, 1380, 1080}));
    EXPECT_EQ(lines[LineBottomInner], (LineTw{120, 1080, 1390, 1080}));
    EXPECT_EQ(InnerArea(f, 60), (RectTw{170, 170, 1160, 860}));
}

// Anchors are placed even at size 0, only without extent, and the frame keeps its fixed inset:
// 1500 - 40 = 1460.
TEST(ContainerLayout, ZeroHandleSizeKeepsHandlesAndPutsFrame20Inside) {
    const MarkerPlaces m = PlaceMarkers(1500, 1200, 0);
    EXPECT_FALSE(m.handlesPlaced);
    EXPECT_EQ(m.anchors[4], (RectTw{1500, 0, 0, 0}));
    EXPECT_EQ(ComputeFrame(1500, 1200, 0), (FrameRect{20, 20, 1460, 1160}));
}

// 80 - 90 is negative, so the bottom row is held at 1 and the middle row at half of that.
TEST(ContainerLayout, ShortControlPutsBottomMarkersNearTheTop) {
    const MarkerPlaces m = PlaceMarkers(1500, 80, 90);
    EXPECT_EQ(m.anchors[0].top, 1.0f);
    EXPECT_EQ(m.anchors[1].top, 0.5f);
    EXPECT_EQ(m.rMiddle.top, 0.5f);
    EXPECT_EQ(m.rBotCorner.top, 1.0f);
}

// Unlike 0, size 5 counts as placed; 5 - 10 would be negative, so the side is 0.
TEST(ContainerLayout, TinyHandleSizeGivesHandlesNoExtent) {
    const MarkerPlaces m = PlaceMarkers(1500, 1200, 5);
    EXPECT_TRUE(m.handlesPlaced);
    EXPECT_EQ(m.rMiddle.width, 0.0f);
    EXPECT_EQ(m.rMiddle.height, 0.0f);
}

TEST(ContainerLayout, SizeChecks) {
    EXPECT_TRUE(HandleSizeFits(0));
    // 2 * 1073741803 + 40 is 2147483646, just within 32 bits; the next size gives 2147483648.
    EXPECT_TRUE(HandleSizeFits(1073741803));
    EXPECT_FALSE(HandleSizeFits(1073741804));
    EXPECT_FALSE(HandleSizeFits(-1));
    EXPECT_TRUE(BoarderSizeFits16(16383));
    EXPECT_FALSE(BoarderSizeFits16(16384));
    EXPECT_TRUE(BoarderSizeFits16(-16384));
    EXPECT_FALSE(BoarderSizeFits16(-16385));
    const FrameRect f{110, 110, 1000, 400};
    // The height of 400 is the smaller side and decides: 2 * 200 just fits, 2 * 201 does not.
    EXPECT_TRUE(BoarderSizeAccepted(200, f));
    EXPECT_FALSE(BoarderSizeAccepted(201, f));
    EXPECT_FALSE(BoarderSizeAccepted(0, f));
    EXPECT_FALSE(BoarderSizeAccepted(1, FrameRect{}));
}

// The frame has no room, so the border stays 60: the corner is still 110 + 60 = 170 while both
// extents go below 0.
TEST(ContainerLayout, NegativeInnerAreaIsClampedToZero) {
    const FrameRect f = ComputeFrame(200, 150, 90);  // -20 x -70
    const RectTw r = InnerArea(f, 60);
    EXPECT_EQ(r, (RectTw{170, 170, 0, 0}));
}

// One resize step with its expected extent; an empty limits entry takes the SizeLimits defaults,
// and name is printed when the row fails.
struct ResizeCase {
    const char* name;
    Handle handle;
    Place at;
    SizeTw extent;
    float dx, dy;
    SizeLimits limits;
    SizeTw expected;
};

// In the second row 1500 + 800 = 2300 exceeds the 2000 left beside Left 6000 and is cut to 2000,
// then the minimum raises it to 2500. In the third the minimum gives 3000 and the maximum brings
// it back to 2000.
TEST(ContainerLayout, ResizeStepClamps) {
    const ParentScale parent = Twips(8000, 6000);
    const ResizeCase cases[] = {
        {"right edge of the parent", Handle::RMiddle, {6000, 0}, {1500, 1000}, 800, 0, {}, {2000, 1000}},
        {"minimum beats the parent", Handle::RMiddle, {6000, 0}, {1500, 1000}, 800, 0, {2500, 100000, 500, 100000}, {2500, 1000}},
        {"maximum beats the minimum", Handle::RMiddle, {6000, 0}, {1500, 1000}, 800, 0, {3000, 2000, 500, 100000}, {2000, 1000}},
        {"free growth", Handle::RMiddle, {0, 0}, {1500, 1000}, 300.5f, 999, {}, {1800.5f, 1000}},
        {"width minimum", Handle::RMiddle, {0, 0}, {1500, 1000}, -900, 0, {}, {1000, 1000}},
        {"height only", Handle::BotMiddle, {0, 0}, {1500, 1000}, 400, 300, {}, {1500, 1300}},
        {"height at the bottom edge", Handle::BotMiddle, {0, 5500}, {1500, 300}, 0, 900, {1000, 100000, 100, 100000}, {1500, 500}},
        {"height maximum", Handle::BotMiddle, {0, 0}, {1500, 1000}, 0, 3000, {1000, 100000, 500, 2000}, {1500, 2000}},
        {"corner makes a square", Handle::RBotCorner, {0, 0}, {1500, 1000}, 300, -700, {}, {1800, 1800}},
        {"corner ignores height limits", Handle::RBotCorner, {0, 0}, {1500, 1000}, 300, 0, {1000, 100000, 500, 1200}, {1800, 1800}},
    };
    for (const ResizeCase& c : cases) {
        EXPECT_EQ(ResizeStep(c.handle, parent, c.at, c.extent, c.dx, c.dy, c.limits), c.expected) << c.name;
    }
}

// 1200 + 600 = 1800 twips are 120 px, more than the room, so the width becomes 1500.
TEST(ContainerLayout, ResizeStepInAPixelParentComparesInPixels) {
    const ParentScale parent{3, 500, 400};  // 7500 x 6000 twips
    // Left 400 px: room 100 px = 1500 twips.
    EXPECT_EQ(ResizeStep(Handle::RMiddle, parent, {400, 0}, {1200, 1000}, 600, 0, {}), (SizeTw{1500, 1000}));
}

TEST(ContainerLayout, DragStepClamps) {
    const ParentScale parent = Twips(8000, 6000);
    EXPECT_EQ(DragStep(parent, {100, 200}, {1500, 1000}, -300, -500), (Place{0, 0}));
    EXPECT_EQ(DragStep(parent, {100, 200}, {1500, 1000}, 150, 7.5f), (Place{250, 207.5f}));
    EXPECT_EQ(DragStep(parent, {6000, 4000}, {1500, 1000}, 900, 1500), (Place{6500, 5000}));
    // Wider than the parent: held at 0 first, then at the far edge, so Left becomes negative.
    EXPECT_EQ(DragStep(parent, {0, 0}, {9000, 1000}, -10, 0), (Place{-1000, 0}));
    // Moving right ends at the same place, since 10 is also above the limit of -1000.
    EXPECT_EQ(DragStep(parent, {0, 0}, {9000, 1000}, 10, 0), (Place{-1000, 0}));
}

// 150 twips are 10 px and -75 twips are -5 px.
TEST(ContainerLayout, DragStepConvertsToThePixelParent) {
    const ParentScale parent{3, 500, 400};
    EXPECT_EQ(DragStep(parent, {10, 10}, {1500, 1500}, 150, -75), (Place{20, 5}));
}

// Only characters have different units across and down, so mode 4 is checked on both axes.
TEST(ContainerLayout, ScaleModeTable) {
    EXPECT_EQ(TwipsPerUnitX(1), 1.0);
    EXPECT_EQ(TwipsPerUnitX(3), 15.0);
    EXPECT_EQ(TwipsPerUnitX(4), 120.0);
    EXPECT_EQ(TwipsPerUnitY(4), 240.0);
    EXPECT_EQ(TwipsPerUnitX(5), 1440.0);
    EXPECT_EQ(TwipsPerUnitX(99), 1.0);
}
