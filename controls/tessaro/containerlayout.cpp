/*
 * Works out where a container's markers, frame lines and content go, and how far one pointer step
 * may move or resize it. The functions keep no state: ComputeFrame turns an extent and a handle
 * size into the frame that PlaceFrameLines and InnerArea then take. DragStep and ResizeStep get
 * the current place and extent and return the new ones, so the caller must store the result before
 * the next step. Control extents are in twips but Place is in the parent's units, with ToParentX
 * and its siblings converting between them.
 */
#include "controls/tessaro/containerlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaro {
namespace {
constexpr int64_t kLongMax = std::numeric_limits<int32_t>::max();

struct UnitRow {
    int mode;
    double twipsX, twipsY;
};
// Twips per unit of each scale mode.
constexpr UnitRow kUnits[] = {
    {1, 1.0, 1.0},
    {2, 20.0, 20.0},
    {3, 15.0, 15.0},
    {4, 120.0, 240.0},
    {5, 1440.0, 1440.0},
    {6, 1440.0 / 25.4, 1440.0 / 25.4},
    {7, 1440.0 / 2.54, 1440.0 / 2.54},
};

// A mode without a row gets the first one, so the twips row must stay at the top: mode 99 gives
// 1.0.
const UnitRow& UnitOf(int mode) {
    for (const UnitRow& r : kUnits)
        if (r.mode == mode) return r;
    return kUnits[0];
}
}  // namespace

MarkerPlaces PlaceMarkers(float sw, float sh, int32_t hs) {
    const float h = static_cast<float>(hs);
    // Holding the bottom row at 1 or more keeps it from going above the top edge: a height of 80
    // with size 90 gives 1, and the middle row 0.5.
    float v = sh - h;
    if (v < 1.0f) v = 1.0f;
    MarkerPlaces m;
    m.anchors[4] = {sw - h, 0.0f, h, h};
    m.anchors[3] = {(sw - h) / 2.0f, 0.0f, h, h};
    m.anchors[2] = {0.0f, 0.0f, h, h};
    m.anchors[0] = {0.0f, v, h, h};
    m.anchors[1] = {0.0f, v / 2.0f, h, h};
    if (hs >= 1) {
        // A handle is 10 twips smaller than an anchor; below 10 twips it has no extent.
        const float side = hs > 10 ? h - 10.0f : 0.0f;
        m.handlesPlaced = true;
        m.rMiddle = {sw - h, v / 2.0f, side, side};
        m.rBotCorner = {sw - h, v, side, side};
        m.botMiddle = {(sw - h) / 2.0f, v, side, side};
    }
    return m;
}

bool HandleSizeFits(int64_t hs) { return hs >= 0 && 2 * hs + 40 <= kLongMax; }

FrameRect ComputeFrame(float sw, float sh, int32_t hs) {
    // Both sums are done in 64 bits because doubling a large hs would overflow int32_t. For hs 90
    // the frame starts at 110 and is 220 smaller than the control; a small control gets a negative
    // extent.
    const int64_t inset = static_cast<int64_t>(hs) + 20;
    const int64_t both = 2 * static_cast<int64_t>(hs) + 40;
    return {static_cast<float>(inset), static_cast<float>(inset), sw - static_cast<float>(both),
            sh - static_cast<float>(both)};
}

std::array<LineTw, FrameLineCount> PlaceFrameLines(const FrameRect& f) {
    // The left edge also serves as the top, so f must have the two equal, as ComputeFrame makes
    // them.
    const float l = f.left, w = f.width, h = f.height;
    std::array<LineTw, FrameLineCount> lines;
    lines[LineTop] = {l, l, l + w + 10, l};
    lines[LineLeft] = {l, l, l, l + h + 10};
    lines[LineRight] = {l + w, l, l + w, l + h + 20};
    lines[LineBottom] = {l, l + h, l + w + 20, l + h};
    lines[LineTopInner] = {l + 10, l + 10, l + w - 10, l + 10};
    lines[LineLeftInner] = {l + 10, l + 10, l + 10, l + h - 10};
    lines[LineRightInner] = {l + w - 10, l + 10, l + w - 10, l + h - 10};
    lines[LineBottomInner] = {l + 10, l + h - 10, l + w, l + h - 10};
    return lines;
}

// Doubled, the limits give -32768 and 32766, both within int16_t.
bool BoarderSizeFits16(int64_t b) { return b >= -16384 && b <= 16383; }

bool BoarderSizeAccepted(int64_t b, const FrameRect& f) {
    return b >= 1 && static_cast<float>(2 * b) <= f.width && static_cast<float>(2 * b) <= f.height;
}

int16_t BoarderSizeInFrame(int16_t b, const FrameRect& f) {
    const float half = std::floor(std::min(f.width, f.height) / 2);
    // This also keeps std::clamp from getting an upper bound below its lower one, which is
    // undefined. The negated test catches a NaN half as well.
    if (!(half >= 1)) return b;  // no room inside the frame at all: the area is empty anyway
    return static_cast<int16_t>(std::clamp(static_cast<float>(b), 0.0f, half));
}

RectTw InnerArea(const FrameRect& f, int16_t b) {
    const float bb = static_cast<float>(BoarderSizeInFrame(b, f));
    RectTw r{f.left + bb, f.top + bb, f.width - 2 * bb, f.height - 2 * bb};
    // A frame -20 wide with a border of 60 would give -140 here.
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    return r;
}

double TwipsPerUnitX(int mode) { return UnitOf(mode).twipsX; }
double TwipsPerUnitY(int mode) { return UnitOf(mode).twipsY; }
float ToParentX(const ParentScale& p, float twips) { return static_cast<float>(twips / TwipsPerUnitX(p.mode)); }
float ToParentY(const ParentScale& p, float twips) { return static_cast<float>(twips / TwipsPerUnitY(p.mode)); }
float FromParentX(const ParentScale& p, float units) { return static_cast<float>(units * TwipsPerUnitX(p.mode)); }
float FromParentY(const ParentScale& p, float units) { return static_cast<float>(units * TwipsPerUnitY(p.mode)); }

Place DragStep(const ParentScale& p, Place at, SizeTw extentTw, float dx, float dy) {
    Place n{at.left + ToParentX(p, dx), at.top + ToParentY(p, dy)};
    if (n.left < 0) n.left = 0;
    if (n.top < 0) n.top = 0;
    const float maxLeft = p.scaleWidth - ToParentX(p, extentTw.width);
    const float maxTop = p.scaleHeight - ToParentY(p, extentTw.height);
    if (n.left > maxLeft) n.left = maxLeft;
    if (n.top > maxTop) n.top = maxTop;
    return n;
}

namespace {
// The overrun is judged in the parent's units (sideUnits against room), but the replacement and
// the limits are twips. With room for 2000, a side of 2300 becomes 2000, and a minimum of 2500
// then lifts it past the edge again.
float ClampSide(float side, float room, float roomTw, int32_t minSide, int32_t maxSide, float sideUnits) {
    if (sideUnits > room) side = roomTw;
    if (side < static_cast<float>(minSide)) side = static_cast<float>(minSide);
    if (side > static_cast<float>(maxSide)) side = static_cast<float>(maxSide);
    return side;
}
}  // namespace

// Handle::None enters neither branch and returns the extent unchanged.
SizeTw ResizeStep(Handle h, const ParentScale& p, Place at, SizeTw extentTw, float dx, float dy,
                  const SizeLimits& limits) {
    float w = extentTw.width;
    float hgt = extentTw.height;
    if (h == Handle::RMiddle || h == Handle::RBotCorner) {
        w = extentTw.width + dx;
        const float room = p.scaleWidth - at.left;
        w = ClampSide(w, room, FromParentX(p, room), limits.minWidth, limits.maxWidth, ToParentX(p, w));
    }
    if (h == Handle::BotMiddle || h == Handle::RBotCorner) {
        hgt = extentTw.height + dy;
        const float room = p.scaleHeight - at.top;
        hgt = ClampSide(hgt, room, FromParentY(p, room), limits.minHeight, limits.maxHeight, ToParentY(p, hgt));
    }
    // The corner's own clamped height is dropped here, so the height limits have no effect on it:
    // 1500 wide plus 300 gives 1800 by 1800 even with a maximum height of 1200.
    if (h == Handle::RBotCorner) hgt = w;
    return {w, hgt};
}

}  // namespace tessaro
