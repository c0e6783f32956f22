// The graph's design-time state in the host's property store.
#include "common/propertybag.h"
#include "controls/plotvane/graph.h"
#include "controls/plotvane/graphmembers.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <variant>

using plotvane::DataSetRow;
using plotvane::GraphSettings;
namespace member = plotvane::member;

namespace {

// Points at a member of one of four types. The alternative held picks the bag call in ReadKey and
// WriteKey, so a member of a further type needs an alternative here and a branch in both.
template <typename Record>
using Field = std::variant<bool Record::*, int16_t Record::*, uint32_t Record::*, float Record::*>;

// Ties a stored name to the member it fills. Loading and saving take the default from the same
// row, so the two cannot disagree on it.
template <typename Record>
struct Key {
    const char* name;
    Field<Record> field;
    // A double holds a 16-bit integer, a 32-bit colour and a float exactly, so the casts back lose
    // nothing. A bool is true when this is not 0.
    double def;
};

// Per-set keys (the set number follows the name), in reading order.
const Key<DataSetRow> kSetKeys[] = {
    {member::DataPointsToDisplay, &DataSetRow::DataPointsToDisplay, 1},
    {member::DataSetStyle, &DataSetRow::DataSetStyle, 1},
    {member::DataSetColor, &DataSetRow::DataSetColor, 0},
    {member::DataSetLineStyle, &DataSetRow::DataSetLineStyle, 0},
    {member::DataSetLineWidth, &DataSetRow::DataSetLineWidth, 1},
    {member::DataSetBarColor, &DataSetRow::DataSetBarColor, double(plotvane::kDefaultBarColor)},
    {member::DrawMedian, &DataSetRow::DrawMedian, 0},
    {member::DrawMin, &DataSetRow::DrawMin, 0},
    {member::DrawMax, &DataSetRow::DrawMax, 0},
    {member::DrawAve, &DataSetRow::DrawAve, 0},
    {member::DrawAveDeviation, &DataSetRow::DrawAveDeviation, 0},
    {member::Degree, &DataSetRow::Degree, 0},
    {member::Sigmas, &DataSetRow::Sigmas, 0},
};

// Control-wide keys read after the sets, in reading order.
const Key<GraphSettings> kTailKeys[] = {
    {member::DrawAxes, &GraphSettings::DrawAxes, 1},
    {member::NumYGridLines, &GraphSettings::NumYGridLines, 9},
    {member::NumXGridLines, &GraphSettings::NumXGridLines, 9},
    {member::XGridColor, &GraphSettings::XGridColor, 0xFFFFFF},
    {member::YGridColor, &GraphSettings::YGridColor, 0xFFFFFF},
    {member::DrawYGrid, &GraphSettings::DrawYGrid, 0},
    {member::DrawXGrid, &GraphSettings::DrawXGrid, 0},
    {member::XTicSpacing, &GraphSettings::XTicSpacing, 0},
    {member::XTicHeight, &GraphSettings::XTicHeight, 0},
    {member::YTicSpacing, &GraphSettings::YTicSpacing, 0},
    {member::YTicWidth, &GraphSettings::YTicWidth, 0},
    {member::Appearance, &GraphSettings::Appearance, 2},
    {member::Style, &GraphSettings::Style, 1},
    {member::DataRevColor, &GraphSettings::DataRevColor, 0xFFFFFF},
    {member::LoopGraph, &GraphSettings::LoopGraph, 1},
};

// The same keys in the order the writer stores them.
const char* const kTailWriteOrder[] = {
    member::DrawAxes,    member::DrawYGrid,  member::DrawXGrid,   member::NumYGridLines, member::NumXGridLines,
    member::XGridColor,  member::YGridColor, member::XTicSpacing, member::XTicHeight,    member::YTicSpacing,
    member::YTicWidth,   member::Appearance, member::Style,       member::DataRevColor,  member::LoopGraph,
};
// Compares the lengths alone. A name without a row in kTailKeys gets past this and ends in the
// abort of TailKey when a graph is saved.
static_assert(std::size(kTailWriteOrder) == std::size(kTailKeys));

// Finds a row by the text of its name, so the write order can differ from the table without
// repeating members and defaults.
const Key<GraphSettings>& TailKey(const char* name) {
    for (const auto& k : kTailKeys)
        if (std::strcmp(k.name, name) == 0) return k;
    std::abort();
}

// The scale keys read after the counts.
const Key<GraphSettings> kScaleKeys[] = {
    {member::Xmin, &GraphSettings::Xmin, 0},
    {member::Xmax, &GraphSettings::Xmax, 100},
    {member::Ymin, &GraphSettings::Ymin, 0},
    {member::Ymax, &GraphSettings::Ymax, 100},
};

// The key text comes in apart from the row because one per-set row serves all the sets, and the
// stored name carries the set number.
template <typename Record>
void ReadKey(const common::PropertyBag& bag, const QString& key, const Key<Record>& k, Record& r) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                r.*member = bag.ReadBool(key, k.def != 0);
            else if constexpr (std::is_same_v<T, int16_t>)
                r.*member = bag.ReadInt(key, static_cast<int16_t>(k.def));
            else if constexpr (std::is_same_v<T, uint32_t>)
                r.*member = bag.ReadColor(key, static_cast<uint32_t>(k.def));
            else
                r.*member = bag.ReadSingle(key, static_cast<float>(k.def));
        },
        k.field);
}

// Hands the bag the value with its default. A value equal to the default is left out of the store,
// and ReadKey later supplies it from the same row.
template <typename Record>
void WriteKey(common::PropertyBag& bag, const QString& key, const Key<Record>& k, const Record& r) {
    // r is const here, so the member's type comes out as a const reference. Both parts must be
    // stripped, or no comparison would match and each value would go to WriteSingle.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                bag.WriteBool(key, r.*member, k.def != 0);
            else if constexpr (std::is_same_v<T, int16_t>)
                bag.WriteInt(key, r.*member, static_cast<int16_t>(k.def));
            else if constexpr (std::is_same_v<T, uint32_t>)
                bag.WriteColor(key, r.*member, static_cast<uint32_t>(k.def));
            else
                bag.WriteSingle(key, r.*member, static_cast<float>(k.def));
        },
        k.field);
}

QString SetKeyName(const char* name, int s) { return QLatin1String(name) + QString::number(s); }
// The underscore keeps set 1, point 11 (1_11) apart from set 11, point 1 (11_1).
QString PointKeyName(const char* name, int s, int p) {
    return QLatin1String(name) + QString::number(s) + QLatin1Char('_') + QString::number(p);
}

}  // namespace

// The counts must be read before the tables are sized, and the tables sized before the sets and
// points are filled.
void Graph::ReadProperties(const common::PropertyBag& bag) {
    SyncSurface();
    surface_.SetBackColor(bag.ReadColor(QLatin1String(member::BackColor), 0x8000000F));
    storedBack_ = surface_.BackColor();

    // A store never written by this control may hold a count below 1; it reads as 1.
    const int16_t sets = std::max<int16_t>(1, bag.ReadInt(QLatin1String(member::NumDataSets), 1));
    // The explicit int16_t is needed because the literal 1 is an int and std::max takes one type
    // for both arguments.
    const int16_t points = std::max<int16_t>(1, bag.ReadInt(QLatin1String(member::NumDataPoints), 1));
    for (const auto& k : kScaleKeys) ReadKey(bag, QLatin1String(k.name), k, settings_);

    // Both counts are at least 1, so set 1 and point 1 exist whatever the store held. A selection
    // left from before the load might lie beyond the new counts.
    dataSetNumber_ = 1;
    dataPointNumber_ = 1;
    data_.Realloc(sets, points);

    // The counter is an int so that it can pass a count of 32767 and end the loop.
    for (int s = 1; s <= sets; ++s) {
        DataSetRow& row = data_.Row(s);
        for (const auto& k : kSetKeys) ReadKey(bag, SetKeyName(k.name, s), k, row);
        for (int p = 1; p <= points; ++p) {
            // A missing X reads as the point's own number, so point 3 lands at 3. WriteProperties
            // leaves out X values by the same rule, and the two defaults must stay equal.
            data_.X(s, p) = bag.ReadSingle(PointKeyName(member::XValue, s, p), float(p));
            data_.Y(s, p) = bag.ReadSingle(PointKeyName(member::YValue, s, p), 0.0f);
        }
    }
    for (const auto& k : kTailKeys) ReadKey(bag, QLatin1String(k.name), k, settings_);
    // Comes last, when Appearance and Style have been loaded by the loop above.
    DrawBoarder();
}

void Graph::WriteProperties(common::PropertyBag& bag) const {
    // Saves the colour that BackColor() reports, which under a raised frame is the frame's colour
    // and not the one set before.
    bag.WriteColor(QLatin1String(member::BackColor), BackColor(), 0x8000000F);
    bag.WriteInt(QLatin1String(member::NumDataSets), data_.NumDataSets(), 1);
    bag.WriteInt(QLatin1String(member::NumDataPoints), data_.NumDataPoints(), 1);
    for (const auto& k : kScaleKeys) WriteKey(bag, QLatin1String(k.name), k, settings_);
    for (int s = 1; s <= data_.NumDataSets(); ++s) {
        const DataSetRow& row = data_.Row(s);
        for (const auto& k : kSetKeys) WriteKey(bag, SetKeyName(k.name, s), k, row);
        for (int p = 1; p <= data_.NumDataPoints(); ++p) {
            bag.WriteSingle(PointKeyName(member::XValue, s, p), data_.X(s, p), float(p));
            bag.WriteSingle(PointKeyName(member::YValue, s, p), data_.Y(s, p), 0.0f);
        }
    }
    // Walks the names in saving order and looks up each row, as kTailKeys is in reading order.
    for (const char* name : kTailWriteOrder) WriteKey(bag, QLatin1String(name), TailKey(name), settings_);
}
