#pragma once
// The graph's data model: the per-set table, the two point tables and the control-wide settings.
// Sets and points are numbered from 1.
#include "controls/plotvane/plotvane_export.h"
#include <cstdint>
#include <span>
#include <vector>

namespace plotvane {

enum AppearanceType : int16_t { AppearanceNone = 0, Flat = 1, ThreeD = 2 };
enum StyleType : int16_t { StyleNone = 0, Raised = 1, Lowered = 2 };
enum sg_DataSetStyle : int16_t {
    Position_sg_DataSetStyle = 0,
    Line_sg_DataSetStyle = 1,
    Bar_sg_DataSetStyle = 2,
    Point_sg_DataSetStyle = 3,
};

constexpr uint32_t kDefaultBarColor = 0x8000000F;

// One row of the per-set table, at its reset values.
struct DataSetRow {
    int16_t DataPointsToDisplay = 1;
    int16_t DataSetStyle = Line_sg_DataSetStyle;
    uint32_t DataSetColor = 0;
    int16_t DataSetLineStyle = 0;
    int16_t DataSetLineWidth = 1;
    uint32_t DataSetBarColor = kDefaultBarColor;
    bool DrawMedian = false;
    bool DrawMin = false;
    bool DrawMax = false;
    bool DrawAve = false;
    bool DrawAveDeviation = false;
    int16_t Degree = 0;
    int16_t Sigmas = 0;
};

// Control-wide values that the drawing reads.
struct GraphSettings {
    int16_t Appearance = ThreeD;
    int16_t Style = Raised;
    float Xmin = 0, Xmax = 100, Ymin = 0, Ymax = 100;
    uint32_t DataRevColor = 0xFFFFFF;
    bool LoopGraph = true;
    bool DrawAxes = true;
    float XTicSpacing = 0, XTicHeight = 0, YTicSpacing = 0, YTicWidth = 0;
    bool DrawXGrid = false, DrawYGrid = false;
    int16_t NumXGridLines = 0, NumYGridLines = 0;
    uint32_t XGridColor = 0, YGridColor = 0;
};

class PLOTVANE_EXPORT GraphData {
public:
    // The most point cells (per table) a re-allocation will make.
    static constexpr int64_t kMaxCells = int64_t(1) << 25;

    GraphData() { Realloc(1, 1); }

    // Makes fresh tables for sets x points (both at least 1), every row and point at its reset value.
    // When the tables cannot be made, raises common::VbError (out of memory) and keeps the old ones.
    void Realloc(int16_t sets, int16_t points);

    int16_t NumDataSets() const { return sets_; }
    int16_t NumDataPoints() const { return points_; }
    bool ValidSet(int s) const { return s >= 1 && s <= sets_; }
    bool ValidPoint(int s, int p) const { return ValidSet(s) && p >= 1 && p <= points_; }

    // Row s; raises common::VbError (subscript out of range) outside 1..NumDataSets.
    DataSetRow& Row(int s);
    const DataSetRow& Row(int s) const;
    // Point p of set s; raises subscript out of range outside the tables.
    float& X(int s, int p);
    float& Y(int s, int p);
    float X(int s, int p) const { return xs_[Index(s, p)]; }
    float Y(int s, int p) const { return ys_[Index(s, p)]; }

    // All points of a valid set, in point order.
    std::span<const float> Xs(int s) const;
    std::span<const float> Ys(int s) const;

private:
    size_t Index(int s, int p) const;

    int16_t sets_ = 0;
    int16_t points_ = 0;
    std::vector<DataSetRow> rows_;
    std::vector<float> xs_;
    std::vector<float> ys_;
};

}  // namespace plotvane
