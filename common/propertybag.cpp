/*
 * Converts between typed values and the texts of a store that a derived class supplies. Reads get
 * the text through Find and give the caller's default when the key is missing or the text does not
 * convert; writes either store a text or remove the key. The default itself is never stored, so a
 * reader must pass the same default as the writer to get the value back.
 */
#include "propertybag.h"

#include "vbtext.h"

#include <cmath>

namespace common {
namespace {
// The whole trimmed text must be a number: "12abc" and "" are refused.
bool IsNumber(const QString& t) {
    bool ok = false;
    t.trimmed().toDouble(&ok);
    return ok;
}
}  // namespace

// Keeps a missing key apart from a stored empty text, which ReadString returns as it is.
std::optional<QString> PropertyBag::Find(const QString& key) const {
    if (!Contains(key)) return std::nullopt;
    return RawValue(key);
}

QString PropertyBag::ReadString(const QString& key, const QString& def) const { return Find(key).value_or(def); }

bool PropertyBag::ReadBool(const QString& key, bool def) const {
    const std::optional<QString> raw = Find(key);
    return raw ? vb::TextToBool(*raw, def) : def;
}

int32_t PropertyBag::ReadLong(const QString& key, int32_t def) const {
    const std::optional<QString> raw = Find(key);
    if (!raw) return def;
    const QString t = raw->trimmed();
    // A text such as "&HFF" fails IsNumber, so a leading "&" lets it through to Val, which gives
    // 255.
    if (!IsNumber(t) && !t.startsWith(QLatin1Char('&'))) return def;
    const double v = vb::RoundHalfEven(vb::Val(t));
    // Checked before the cast, since casting a double outside the 32-bit range is undefined.
    if (v < -2147483648.0 || v > 2147483647.0) return def;
    return static_cast<int32_t>(v);
}

int16_t PropertyBag::ReadInt(const QString& key, int16_t def) const {
    // The default fits 16 bits, so it passes the range check below unchanged.
    const int32_t v = ReadLong(key, def);
    if (v < -32768 || v > 32767) return def;
    return static_cast<int16_t>(v);
}

float PropertyBag::ReadSingle(const QString& key, float def) const {
    const std::optional<QString> raw = Find(key);
    if (!raw || !IsNumber(*raw)) return def;
    return static_cast<float>(vb::Val(*raw));
}

double PropertyBag::ReadDouble(const QString& key, double def) const {
    const std::optional<QString> raw = Find(key);
    if (!raw || !IsNumber(*raw)) return def;
    return vb::Val(*raw);
}

uint32_t PropertyBag::ReadColor(const QString& key, uint32_t def) const {
    const std::optional<QString> raw = Find(key);
    if (!raw) return def;
    const QString t = raw->trimmed();
    bool ok = false;
    // Read as 64 bits so that the signed and unsigned forms both fit: "-2147483643" and
    // "2147483653" each give 0x80000005.
    const qlonglong v = t.toLongLong(&ok);
    if (ok) return static_cast<uint32_t>(v);
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        const qulonglong h = t.mid(2).toULongLong(&ok, 16);
        if (ok) return static_cast<uint32_t>(h);
    }
    return def;
}

void PropertyBag::WriteString(const QString& key, const QString& v, const QString& def) {
    // Removing also clears an earlier value, which would otherwise be read back in place of the
    // default.
    if (v == def) Remove(key);
    else SetRawValue(key, v);
}

void PropertyBag::WriteBool(const QString& key, bool v, bool def) {
    if (v == def) Remove(key);
    else SetRawValue(key, vb::BoolText(v));
}

void PropertyBag::WriteLong(const QString& key, int32_t v, int32_t def) {
    if (v == def) Remove(key);
    else SetRawValue(key, QString::number(v));
}

void PropertyBag::WriteSingle(const QString& key, float v, float def) {
    if (v == def) Remove(key);
    else SetRawValue(key, vb::SingleText(v));
}

void PropertyBag::WriteDouble(const QString& key, double v, double def) {
    if (v == def) Remove(key);
    else SetRawValue(key, vb::DoubleText(v));
}

void PropertyBag::WriteColor(const QString& key, uint32_t v, uint32_t def) {
    // Written as signed: 0x80000005 is stored as "-2147483643", which ReadColor turns back into
    // the same bits.
    if (v == def) Remove(key);
    else SetRawValue(key, QString::number(static_cast<int32_t>(v)));
}

}  // namespace common
