#pragma once
// Painting a graph's data onto its surface, and laying out its frame.
#include "controls/plotvane/plotvane_export.h"
#include "controls/plotvane/graphdata.h"
#include "controls/plotvane/graphsurface.h"

namespace plotvane {

// Clears the surface and draws axes, ticks, grids, every set and its fit and reference lines.
// A view with Xmax <= Xmin or Ymin == Ymax is left blank. Errors (common::VbError) end the drawing;
// what was drawn stays.
PLOTVANE_EXPORT void PaintGraph(Surface& surface, const GraphData& data, const GraphSettings& settings);

// Places and colours the frame lines for the appearance and style, applies the background rule
// (storedBack shows unless a raised or lowered 3-D frame paints the active border colour), and puts
// the surface in twips.
PLOTVANE_EXPORT void PaintFrame(Surface& surface, int16_t appearance, int16_t style, uint32_t storedBack);

// Whether the background rule lets the stored colour show at once under this appearance and style.
PLOTVANE_EXPORT bool ShowsStoredBack(int16_t appearance, int16_t style);

}  // namespace plotvane
