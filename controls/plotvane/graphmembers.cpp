// The graph's members by name, matched without regard to case.
#include "common/vberror.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"

#include <cfloat>
#include <cmath>

namespace {

template <typename T>
T FromVariant(const QVariant& v);

template <>
int FromVariant<int>(const QVariant& v) { return vb::CLng(v.toDouble()); }

template <>
float FromVariant<float>(const QVariant& v) {
    const double d = v.toDouble();
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) throw common::VbError::MakeOverflow();
    return static_cast<float>(d);
}

template <>
bool FromVariant<bool>(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return vb::TextToBool(v.toString());
    return v.toBool();
}

template <>
uint32_t FromVariant<uint32_t>(const QVariant& v) {
    const double d = v.toDouble();
    if (!(d >= -2147483648.0 && d <= 4294967295.0)) throw common::VbError::MakeOverflow();
    return static_cast<uint32_t>(static_cast<int64_t>(vb::RoundHalfEven(d)));
}

template <typename>
struct ArgOf;
template <typename C, typename A>
struct ArgOf<void (C::*)(A)> {
    using type = A;
};

struct Member {
    const char* name;
    QVariant (*get)(const Graph&);
    void (*set)(Graph&, const QVariant&);
};

template <auto Get, auto Set>
constexpr Member M(const char* name) {
    return Member{name, [](const Graph& g) { return QVariant::fromValue((g.*Get)()); },
                  [](Graph& g, const QVariant& v) { (g.*Set)(FromVariant<typename ArgOf<decltype(Set)>::type>(v)); }};
}

const Member kMembers[] = {
    M<&Graph::BackColor, &Graph::setBackColor>("BackColor"),
    M<&Graph::Style, &Graph::setStyle>("Style"),
    M<&Graph::Appearance, &Graph::setAppearance>("Appearance"),
    M<&Graph::NumDataSets, &Graph::setNumDataSets>("NumDataSets"),
    M<&Graph::NumDataPoints, &Graph::setNumDataPoints>("NumDataPoints"),
    M<&Graph::DataSetStyle, &Graph::setDataSetStyle>("DataSetStyle"),
    M<&Graph::DataSetColor, &Graph::setDataSetColor>("DataSetColor"),
    M<&Graph::DataRevColor, &Graph::setDataRevColor>("DataRevColor"),
    M<&Graph::DataSetLineStyle, &Graph::setDataSetLineStyle>("DataSetLineStyle"),
    M<&Graph::DataSetNumber, &Graph::setDataSetNumber>("DataSetNumber"),
    M<&Graph::DataPointNumber, &Graph::setDataPointNumber>("DataPointNumber"),
    M<&Graph::XValue, &Graph::setXValue>("XValue"),
    M<&Graph::YValue, &Graph::setYValue>("YValue"),
    M<&Graph::Xmin, &Graph::setXmin>("Xmin"),
    M<&Graph::Xmax, &Graph::setXmax>("Xmax"),
    M<&Graph::Ymin, &Graph::setYmin>("Ymin"),
    M<&Graph::Ymax, &Graph::setYmax>("Ymax"),
    M<&Graph::DataSetLineWidth, &Graph::setDataSetLineWidth>("DataSetLineWidth"),
    M<&Graph::DataSetBarColor, &Graph::setDataSetBarColor>("DataSetBarColor"),
    M<&Graph::DrawMedian, &Graph::setDrawMedian>("DrawMedian"),
    M<&Graph::DataPointsToDisplay, &Graph::setDataPointsToDisplay>("DataPointsToDisplay"),
    M<&Graph::DrawMin, &Graph::setDrawMin>("DrawMin"),
    M<&Graph::DrawMax, &Graph::setDrawMax>("DrawMax"),
    M<&Graph::LoopGraph, &Graph::setLoopGraph>("LoopGraph"),
    M<&Graph::DrawAve, &Graph::setDrawAve>("DrawAve"),
    M<&Graph::DrawAveDeviation, &Graph::setDrawAveDeviation>("DrawAveDeviation"),
    M<&Graph::Degree, &Graph::setDegree>("Degree"),
    M<&Graph::Sigmas, &Graph::setSigmas>("Sigmas"),
    M<&Graph::DrawYGrid, &Graph::setDrawYGrid>("DrawYGrid"),
    M<&Graph::DrawAxes, &Graph::setDrawAxes>("DrawAxes"),
    M<&Graph::XTicSpacing, &Graph::setXTicSpacing>("XTicSpacing"),
    M<&Graph::XTicHeight, &Graph::setXTicHeight>("XTicHeight"),
    M<&Graph::YTicSpacing, &Graph::setYTicSpacing>("YTicSpacing"),
    M<&Graph::YTicWidth, &Graph::setYTicWidth>("YTicWidth"),
    M<&Graph::DrawXGrid, &Graph::setDrawXGrid>("DrawXGrid"),
    M<&Graph::NumYGridLines, &Graph::setNumYGridLines>("NumYGridLines"),
    M<&Graph::NumXGridLines, &Graph::setNumXGridLines>("NumXGridLines"),
    M<&Graph::YGridColor, &Graph::setYGridColor>("YGridColor"),
    M<&Graph::XGridColor, &Graph::setXGridColor>("XGridColor"),
};

const Member& Find(const QString& name) {
    for (const Member& m : kMembers)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return m;
    throw common::VbError(438, QStringLiteral("Object doesn't support this property or method"));
}

}  // namespace

QVariant Graph::GetMember(const QString& name) const { return Find(name).get(*this); }

void Graph::SetMember(const QString& name, const QVariant& value) { Find(name).set(*this, value); }
