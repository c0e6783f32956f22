/*
 * Converts whole texts strictly, with CDblText doing the parsing for the Single and Boolean forms,
 * so its type mismatch error passes through them.
 */
#include "common/vbconvert.h"

#include "common/vberror.h"
#include "common/vbtext.h"

#include <cfloat>
#include <cmath>

namespace vb {

double CDblText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
    if (t.startsWith(QLatin1Char('&')) && t.size() > 2) return Val(t);
    bool ok = false;
    const double v = t.toDouble(&ok);  // C locale: "." only
    if (!ok || !std::isfinite(v)) throw common::VbError::MakeTypeMismatch();
    return v;
}

float CSngText(const QString& text) {
    const double v = CDblText(text);
    // "1e39" is a valid Double but raises Overflow here.
    if (std::fabs(v) > FLT_MAX) throw common::VbError::MakeOverflow();
    return static_cast<float>(v);
}

bool CBoolText(const QString& text) { return CDblText(text) != 0; }

}  // namespace vb
