/*
 * Computes pane sizes, positions and sash moves as plain float arithmetic on values the caller
 * passes in, and keeps no state between calls. A caller reads the limits out of a Tag, fills one
 * entry per pane slot and gets sizes and starts written back into those entries. A drag first
 * needs the pair of neighbours around the mouse, then feeds each new position through the move
 * step.
 */
#include "controls/splitter/panelayout.h"

#include "common/vberror.h"
#include "common/vbtext.h"

#include <algorithm>

namespace splitter {

std::optional<QString> TagValue(const QString& tag, const QString& key) {
    // The first match anywhere in the text counts, so words in front of the key do no harm: "name
    // panenum=3;other" gives 3.
    const int at = tag.indexOf(key + QLatin1Char('='), 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    const int from = at + key.size() + 1;
    const int end = tag.indexOf(QLatin1Char(';'), from);
    if (end < 0) return std::nullopt;
    return tag.mid(from, end - from);
}

PaneDeclaration ParsePaneTag(const QString& tag) {
    PaneDeclaration d;
    if (const auto num = TagValue(tag, QStringLiteral("PaneNum"))) {
        try {
            d.paneNum = vb::CIntText(*num);
        } catch (const common::VbError&) {
            d.paneNum.reset();
        }
    }
    if (const auto v = TagValue(tag, QStringLiteral("PaneMin"))) d.paneMin = vb::ToSingle(vb::Val(*v));
    if (const auto v = TagValue(tag, QStringLiteral("PaneMax"))) d.paneMax = vb::ToSingle(vb::Val(*v));
    return d;
}

bool ArrangePaneExtents(std::vector<PaneExtent>& panes, float total, float sashSize) {
    const auto visible = std::count_if(panes.begin(), panes.end(), [](const PaneExtent& p) { return p.visible; });
    if (visible == 0) return false;

    // Sashes wider than the surface leave nothing for the panes, never less.
    float remaining = std::max(0.0f, total - static_cast<float>(visible - 1) * sashSize);

    // Minimums, front to back.
    for (auto& p : panes) {
        if (!p.visible) continue;
        const float minimum = std::max(0.0f, p.paneMin);
        // When space runs short, the front panes are served first: 960 twips for two minimums of
        // 600 give 600 and 360.
        p.size = remaining < minimum ? remaining : minimum;
        remaining -= p.size;
    }
    // Current extents, front to back: panes keep what they have.
    if (remaining > 0) {
        for (auto& p : panes) {
            if (p.visible) {
                // The difference is negative for a pane below its minimum. It then drops back to
                // its current extent and the twips return to the pool: minimum 100 and current 50
                // give size 50 and 50 more to share.
                const float grow = std::min(p.current - p.size, remaining);
                p.size += grow;
                remaining -= grow;
            }
            if (remaining <= 0) break;
        }
    }
    // Maximums, back to front: the surplus goes to the last panes first.
    if (remaining > 0) {
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
            if (it->visible) {
                // The maximum limits what is added here, not the final size: 100 already assigned
                // and a maximum of 500 can reach 600.
                const float grow = std::min(std::max(0.0f, it->paneMax), remaining);
                it->size += grow;
                remaining -= grow;
            }
            if (remaining <= 0) break;
        }
    }
    float pos = 0.0f;
    for (auto& p : panes) {
        if (!p.visible) continue;
        p.size = std::max(0.0f, p.size);
        p.start = pos;
        pos += p.size + sashSize;
    }
    return true;
}

std::optional<std::pair<int, int>> FindSash(const std::vector<PaneSpan>& panes, float pos) {
    int before = 0;
    for (int k = 1; k <= static_cast<int>(panes.size()); ++k) {
        const PaneSpan& p = panes[static_cast<size_t>(k - 1)];
        if (!p.visible) continue;
        if (p.start >= pos) {
            if (before < 1) return std::nullopt;  // in front of the first visible pane
            return std::make_pair(before, k);
        }
        before = k;
    }
    return std::nullopt;
}

float ApplySashMove(SashPane& a, SashPane& b, float& lastPos, float q) {
    float d = q - lastPos;
    if (d == 0) return 0.0f;
    const float aMin = std::max(0.0f, a.paneMin);
    const float bMin = std::max(0.0f, b.paneMin);
    if (d < 0) {
        // A pane already under its minimum turns d positive here, which the sign check below
        // refuses, so a clamp can shorten a move but not reverse it.
        if (a.extent + d < aMin) d = aMin - a.extent;
        if (b.extent - d > b.paneMax) d = b.extent - b.paneMax;
        if (d >= 0) return 0.0f;
    } else {
        if (a.extent + d > a.paneMax) d = a.paneMax - a.extent;
        if (b.extent - d < bMin) d = b.extent - bMin;
        if (d <= 0) return 0.0f;
    }
    a.extent += d;
    b.extent -= d;
    b.start += d;
    lastPos = q;
    return d;
}

}  // namespace splitter
