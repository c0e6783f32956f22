// The registry store over any store file: a file it cannot parse is never changed; a change keeps
// every key and every value it does not touch as the file held them; a set value reads back as set,
// and setting it again changes no byte.
#include "fuzz/fuzzing.h"

#include "platform/registry/registrystore.h"

#include <QStringList>

using namespace registry;

namespace {

// The lines the store keeps (no blank or comment lines), with each value line cut to its data:
// the name's form may change (a tab in it comes back escaped), its data must not.
QStringList Content(const QByteArray& file) {
    QStringList out;
    for (QString line : QString::fromUtf8(file).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('"'))) {
            qsizetype i = 1;
            while (i < line.size() && line[i] != QLatin1Char('"')) i += line[i] == QLatin1Char('\\') ? 2 : 1;
            line = QStringLiteral("value ") + line.mid(i + 1);
        }
        out << line;
    }
    return out;
}

Value MakeValue(const QByteArray& spec) {
    Value v;
    const int kind = spec.isEmpty() ? 0 : static_cast<uint8_t>(spec[0]) % 3;
    const QByteArray payload = spec.mid(1);
    if (kind == 0) {
        v.type = REG_SZ;
        v.text = QString::fromUtf8(payload);
    } else if (kind == 1) {
        v.type = REG_DWORD;
        for (char c : payload.left(4)) v.number = (v.number << 8) | static_cast<uint8_t>(c);
    } else {
        v.type = payload.isEmpty() ? REG_BINARY : static_cast<uint8_t>(payload[0]);
        v.bytes = payload.mid(1);
    }
    return v;
}

bool SameValue(const Value& a, const Value& b) {
    return a.type == b.type && a.text == b.text && a.number == b.number && a.bytes == b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Fields in(data, size);
    const QString key = QString::fromUtf8(in.Next());
    const QString name = QString::fromUtf8(in.Next());
    const Value value = MakeValue(in.Next());
    const QByteArray original = in.Rest();
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/registry.txt");
    fuzzing::WriteFile(path, original);
    Store store(path);

    Value probe;
    if (store.QueryValue(LocalMachine, key, name, &probe) == BadStore) {
        FUZZ_CHECK(store.SetValue(LocalMachine, key, name, value) == BadStore);
        FUZZ_CHECK(store.CreateKey(CurrentUser, key) == BadStore);
        fuzzing::CheckSameBytes(original, fuzzing::ReadFile(path), "a store that does not parse was changed");
        return 0;
    }

    FUZZ_CHECK(store.CreateKey(Users, QStringLiteral("Fuzz\\Probe")) == Success);
    const QStringList before = Content(original);
    const QStringList after = Content(fuzzing::ReadFile(path));
    FUZZ_CHECK(after.mid(0, before.size()) == before);
    FUZZ_CHECK(after.size() <= before.size() + 1);

    FUZZ_CHECK(store.SetValue(LocalMachine, key, name, value) == Success);
    Value back;
    FUZZ_CHECK(store.QueryValue(LocalMachine, key, name, &back) == Success);
    FUZZ_CHECK(SameValue(back, value));
    const QByteArray written = fuzzing::ReadFile(path);
    FUZZ_CHECK(store.SetValue(LocalMachine, key, name, value) == Success);
    fuzzing::CheckSameBytes(written, fuzzing::ReadFile(path), "a second write changes the file");
    return 0;
}
