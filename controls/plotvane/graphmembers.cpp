// The graph's members by name, matched without regard to case.
#include "common/vberror.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"

#include <QMetaProperty>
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

// A member by name: one of the graph's own properties that announce their changes (the ambient
// UserMode flag is no member).
QMetaProperty Find(const QString& name) {
    const QMetaObject& mo = Graph::staticMetaObject;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        if (p.hasNotifySignal() && name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0) return p;
    }
    throw common::VbError(438, QStringLiteral("Object doesn't support this property or method"));
}

// A value for a member, converted as the member's type takes it.
QVariant ForMember(const QMetaProperty& p, const QVariant& v) {
    switch (p.metaType().id()) {
    case QMetaType::Int: return FromVariant<int>(v);
    case QMetaType::Float: return FromVariant<float>(v);
    case QMetaType::Bool: return FromVariant<bool>(v);
    case QMetaType::UInt: return QVariant::fromValue(FromVariant<uint32_t>(v));
    default: return v;
    }
}

}  // namespace

QVariant Graph::GetMember(const QString& name) const { return Find(name).read(this); }

void Graph::SetMember(const QString& name, const QVariant& value) {
    const QMetaProperty p = Find(name);
    p.write(this, ForMember(p, value));
}
