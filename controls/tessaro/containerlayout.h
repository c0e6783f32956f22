#pragma once
// Geometry of the drag-and-size container, as pure functions in twips (single precision, exact halves).
#include "controls/tessaro/tessaro_export.h"
#include <array>
#include <cstdint>

namespace tessaro {

struct RectTw {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const RectTw&) const = default;
};

struct LineTw {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const LineTw&) const = default;
};

struct SizeTw {
    float width = 0, height = 0;
    bool operator==(const SizeTw&) const = default;
};

enum class Handle { None, RMiddle, BotMiddle, RBotCorner };

enum FrameLineId {
    LineTop, LineLeft, LineRight, LineBottom,
    LineTopInner, LineLeftInner, LineRightInner, LineBottomInner,
    FrameLineCount
};

constexpr int AnchorCount = 5;

// Where the markers go for an extent SW x SH and a handle size HS (twips).
struct MarkerPlaces {
    std::array<RectTw, AnchorCount> anchors;
    bool handlesPlaced = false;  // false when HS is 0: the handles keep their earlier place
    RectTw rMiddle, botMiddle, rBotCorner;
};
TESSARO_EXPORT MarkerPlaces PlaceMarkers(float sw, float sh, int32_t hs);

// The frame rectangle kept by the frame drawing.
struct FrameRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const FrameRect&) const = default;
};

// A handle size (twips) is usable when it is not negative and HS + 20 and 2*HS + 40 fit 32 bits.
TESSARO_EXPORT bool HandleSizeFits(int64_t hs);
// Frame at HS + 20 from the top left, extent SW - 2*HS - 40 by SH - 2*HS - 40 (HS must fit).
TESSARO_EXPORT FrameRect ComputeFrame(float sw, float sh, int32_t hs);
// End points of the eight frame lines.
TESSARO_EXPORT std::array<LineTw, FrameLineCount> PlaceFrameLines(const FrameRect& f);

// A border size fits 16 bits when its double does.
TESSARO_EXPORT bool BoarderSizeFits16(int64_t b);
// The border-size test: at least 1, and twice it at most the frame's width and height.
TESSARO_EXPORT bool BoarderSizeAccepted(int64_t b, const FrameRect& f);
// The border the content layout uses for a stored border size: held between 0 and half the frame's
// smaller side, so a size kept for a larger extent never pushes the content out of the frame (a frame
// with no room inside keeps the size; its area is empty).
TESSARO_EXPORT int16_t BoarderSizeInFrame(int16_t b, const FrameRect& f);
// The area inside the frame less the border (limited to the frame); a negative width or height becomes 0.
TESSARO_EXPORT RectTw InnerArea(const FrameRect& f, int16_t b);

// The parent's scale: its scale mode (1 twips, 2 points, 3 pixels, 4 characters, 5 inches,
// 6 millimetres, 7 centimetres; others count as twips) and its client extent in its own units.
struct ParentScale {
    int mode = 1;
    float scaleWidth = 0, scaleHeight = 0;
};
TESSARO_EXPORT double TwipsPerUnitX(int mode);
TESSARO_EXPORT double TwipsPerUnitY(int mode);
TESSARO_EXPORT float ToParentX(const ParentScale& p, float twips);
TESSARO_EXPORT float ToParentY(const ParentScale& p, float twips);
TESSARO_EXPORT float FromParentX(const ParentScale& p, float units);
TESSARO_EXPORT float FromParentY(const ParentScale& p, float units);

// One body-drag step: the new Left and Top (parent's units) for a pointer displacement dx, dy (twips),
// held at 0 and then at the parent's far edges less the control's extent (which may make them negative).
struct Place {
    float left = 0, top = 0;
    bool operator==(const Place&) const = default;
};
TESSARO_EXPORT Place DragStep(const ParentScale& p, Place at, SizeTw extentTw, float dx, float dy);

struct SizeLimits {
    int32_t minWidth = 1000, maxWidth = 100000, minHeight = 500, maxHeight = 100000;
};
// One handle-resize step: the new extent (twips). The parent's far edge first, then the minimum, then
// the maximum; the corner handle gives a square with the new width.
TESSARO_EXPORT SizeTw ResizeStep(Handle h, const ParentScale& p, Place at, SizeTw extentTw, float dx, float dy,
                  const SizeLimits& limits);

}  // namespace tessaro
