/*
 * Builds and indexes the graph's tables. Realloc replaces the three tables together, and the
 * accessors turn numbers counted from 1 into positions in them. X and Y values lie in two flat
 * arrays, set after set.
 */
#include "controls/plotvane/graphdata.h"

#include "common/vberror.h"

#include <new>

namespace plotvane {

void GraphData::Realloc(int16_t sets, int16_t points) {
    if (sets < 1) sets = 1;
    if (points < 1) points = 1;
    const int64_t cells = int64_t(sets) * points;
    const common::VbError noMemory(common::VbError::OutOfMemory, QStringLiteral("Out of memory"));
    if (cells > kMaxCells) throw noMemory;

    // Filled as locals and swapped in at the end, so a failed allocation leaves the old tables and
    // counts intact.
    std::vector<DataSetRow> rows;
    std::vector<float> xs, ys;
    try {
        rows.resize(size_t(sets));
        xs.resize(size_t(cells));
        ys.assign(size_t(cells), 0.0f);
    } catch (const std::bad_alloc&) {
        throw noMemory;
    }
    for (auto& r : rows) r.DataPointsToDisplay = points;
    // Two sets of three points give 1 2 3 1 2 3.
    for (int64_t s = 0; s < sets; ++s)
        for (int p = 0; p < points; ++p) xs[size_t(s * points + p)] = float(p + 1);

    rows_.swap(rows);
    xs_.swap(xs);
    ys_.swap(ys);
    sets_ = sets;
    points_ = points;
}

DataSetRow& GraphData::Row(int s) {
    if (!ValidSet(s)) throw common::VbError::MakeSubscript();
    return rows_[size_t(s - 1)];
}

const DataSetRow& GraphData::Row(int s) const {
    if (!ValidSet(s)) throw common::VbError::MakeSubscript();
    return rows_[size_t(s - 1)];
}

size_t GraphData::Index(int s, int p) const {
    if (!ValidPoint(s, p)) throw common::VbError::MakeSubscript();
    // With five points per set, point 3 of set 2 is at 1 x 5 + 2 = 7.
    return size_t(s - 1) * size_t(points_) + size_t(p - 1);
}

float& GraphData::X(int s, int p) { return xs_[Index(s, p)]; }
float& GraphData::Y(int s, int p) { return ys_[Index(s, p)]; }

// The span points into the table and must not be used after a Realloc.
std::span<const float> GraphData::Xs(int s) const {
    if (!ValidSet(s)) throw common::VbError::MakeSubscript();
    return {xs_.data() + size_t(s - 1) * size_t(points_), size_t(points_)};
}

std::span<const float> GraphData::Ys(int s) const {
    if (!ValidSet(s)) throw common::VbError::MakeSubscript();
    return {ys_.data() + size_t(s - 1) * size_t(points_), size_t(points_)};
}

}  // namespace plotvane
