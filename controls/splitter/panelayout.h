#pragma once
// The splitter's arithmetic, free of widgets: pane declarations in Tag texts, the four-pass
// arrangement and the sash moves, all in twips along the arranging axis.
#include "controls/splitter/splitter_export.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace splitter {

// The value of "key=" in a Tag: from behind the "=" to the next ";". The key is found without regard
// to case; a missing key or a value without a ";" behind it gives nothing.
SPLITTER_EXPORT std::optional<QString> TagValue(const QString& tag, const QString& key);

struct PaneDeclaration {
    std::optional<int> paneNum;  // empty when the Tag has no usable pane number
    float paneMin = 0.0f;
    float paneMax = 10000.0f;
};

// "PaneNum=2;PaneMin=600;PaneMax=4000;": a pane number that is missing, not a number or outside
// the 16-bit range gives no pane number.
SPLITTER_EXPORT PaneDeclaration ParsePaneTag(const QString& tag);

// One pane slot of the arrangement (panes 1 .. n in order).
struct PaneExtent {
    bool visible = false;   // a slot that no control claims counts as hidden
    float paneMin = 0.0f;
    float paneMax = 10000.0f;
    float current = 0.0f;   // the control's extent now
    float size = 0.0f;      // out: the extent assigned
    float start = 0.0f;     // out: the position along the axis (visible panes only)
};

// Sizes and places the visible panes in `total` twips with `sashSize` between neighbours: minimums
// front to back, current extents front to back, maximums back to front. Hidden panes keep their
// size and start. No size is negative. Returns false when no pane is visible.
SPLITTER_EXPORT bool ArrangePaneExtents(std::vector<PaneExtent>& panes, float total, float sashSize);

// A pane beside a sash as the drag sees it.
struct SashPane {
    float start = 0.0f;
    float extent = 0.0f;
    float paneMin = 0.0f;
    float paneMax = 10000.0f;
};

// The panes on either side of a mouse position: (before, after) as indexes from 1 into the given
// panes, or nothing when the position is not between two visible panes.
struct PaneSpan {
    bool visible = false;
    float start = 0.0f;
};
SPLITTER_EXPORT std::optional<std::pair<int, int>> FindSash(const std::vector<PaneSpan>& panes, float pos);

// Moves the sash between a and b so that it follows the mouse from lastPos to q, clamped by a's and
// b's minimum and maximum. Returns the distance applied (0 when refused); lastPos moves to q only
// when a move was applied.
SPLITTER_EXPORT float ApplySashMove(SashPane& a, SashPane& b, float& lastPos, float q);

}  // namespace splitter
