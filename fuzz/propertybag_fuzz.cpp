// The host property store, in memory and over an INI section read from any file: typed reads of
// any stored text never fail, and a typed write reads back as the value written (a Single or Double
// as the same text form).
#include "fuzz/fuzzing.h"

#include "common/propertybag.h"
#include "common/vbtext.h"
#include "platform/profile/inipropertybag.h"
#include "platform/profile/profile.h"

#include <cmath>
#include <cstring>

namespace {

template <typename T>
T Take(const QByteArray& bytes) {
    T v{};
    std::memcpy(&v, bytes.constData(), std::min(sizeof v, static_cast<size_t>(bytes.size())));
    return v;
}

void ReadEverything(const common::PropertyBag& bag, const QString& key) {
    (void)bag.ReadString(key, {});
    (void)bag.ReadBool(key, false);
    (void)bag.ReadLong(key, 0);
    (void)bag.ReadInt(key, 0);
    (void)bag.ReadSingle(key, 0);
    (void)bag.ReadDouble(key, 0);
    (void)bag.ReadColor(key, 0);
}

// Typed writes of values taken from the input, each read back.
void RoundTrip(common::PropertyBag& bag, const QByteArray& seed, const QString& text) {
    const auto l = Take<int32_t>(seed);
    bag.WriteLong(QStringLiteral("Long"), l, l ^ 1);
    FUZZ_CHECK(bag.ReadLong(QStringLiteral("Long"), l ^ 1) == l);
    const auto i = Take<int16_t>(seed);
    bag.WriteInt(QStringLiteral("Int"), i, static_cast<int16_t>(i ^ 1));
    FUZZ_CHECK(bag.ReadInt(QStringLiteral("Int"), static_cast<int16_t>(i ^ 1)) == i);
    const bool b = !seed.isEmpty() && (seed[0] & 1);
    bag.WriteBool(QStringLiteral("Bool"), b, !b);
    FUZZ_CHECK(bag.ReadBool(QStringLiteral("Bool"), !b) == b);
    const auto c = Take<uint32_t>(seed);
    bag.WriteColor(QStringLiteral("Color"), c, c ^ 1);
    FUZZ_CHECK(bag.ReadColor(QStringLiteral("Color"), c ^ 1) == c);
    const auto f = Take<float>(seed);
    if (std::isfinite(f)) {
        bag.WriteSingle(QStringLiteral("Single"), f, f + 1);
        FUZZ_CHECK(vb::SingleText(bag.ReadSingle(QStringLiteral("Single"), f + 1)) == vb::SingleText(f));
    }
    const auto d = Take<double>(seed);
    if (std::isfinite(d)) {
        bag.WriteDouble(QStringLiteral("Double"), d, d + 1);
        FUZZ_CHECK(vb::DoubleText(bag.ReadDouble(QStringLiteral("Double"), d + 1)) == vb::DoubleText(d));
    }
    bag.WriteString(QStringLiteral("Text"), text, text + QLatin1Char('x'));
    FUZZ_CHECK(bag.ReadString(QStringLiteral("Text"), text + QLatin1Char('x')) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Fields in(data, size);
    const QByteArray seed = in.Next();
    QString text = vb::FromCp1252(in.Next());
    const QByteArray file = in.Rest();

    common::MemoryPropertyBag memory;
    memory.SetRawValue(QStringLiteral("Raw"), vb::FromCp1252(file));
    ReadEverything(memory, QStringLiteral("Raw"));
    RoundTrip(memory, seed, text);

    // The INI form: a file holding anything; text in it cannot hold a line break.
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/properties.ini");
    fuzzing::WriteFile(path, file);
    profile::IniPropertyBag ini(path, QStringLiteral("Control"));
    for (const QString& key : profile::ProfileKeys(QStringLiteral("Control"), path).mid(0, 8)) ReadEverything(ini, key);
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    RoundTrip(ini, seed, text);
    FUZZ_CHECK(ini.WritesSucceeded());
    return 0;
}
