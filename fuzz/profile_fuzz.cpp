// The INI engine over any file: what it reads, written back, changes no byte; a written value
// reads back as written and leaves every other key's value as it was; writing it again changes no byte.
#include "fuzz/fuzzing.h"

#include "common/vbtext.h"
#include "platform/profile/profile.h"

#include <QList>

using namespace profile;

namespace {

struct Entry {
    QString section;
    QString key;
    QString value;
};

// A key that is not found comes back as the marker text, so the comparisons below can tell a lost
// key from one whose value is empty.
QString Get(const QString& file, const QString& section, const QString& key) {
    QString out;
    GetPrivateProfileString(section, key, QStringLiteral("\x01missing"), out, 1 << 20, file);
    return out;
}

bool HasLineBreak(const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// INI names match without regard to case, so "Key" and "KEY" in one section count as one entry
// here.
bool Same(const Entry& a, const Entry& b) {
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Fields in(data, size);
    QString value = vb::FromCp1252(in.Next());
    // A value has to fit on one line; with its breaks gone, the write further down must succeed.
    value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QByteArray original = in.Rest();
    const QString file = fuzzing::ScratchFolder() + QStringLiteral("/fuzz.ini");
    fuzzing::WriteFile(file, original);

    QList<Entry> seen;
    // At most 8 sections of 8 keys, so 64 entries, which bounds the work for one input.
    for (const QString& section : ProfileSectionNames(file).mid(0, 8))
        for (const QString& key : ProfileKeys(section, file).mid(0, 8)) seen.append({section, key, Get(file, section, key)});

    for (const Entry& e : seen) {
        // A line break in any of the three must make the write refuse; the bytes must stay the
        // same whether it refuses or succeeds.
        const bool writable = !HasLineBreak(e.section) && !HasLineBreak(e.key) && !HasLineBreak(e.value);
        FUZZ_CHECK(WritePrivateProfileString(e.section, e.key, e.value, file) == writable);
        fuzzing::CheckSameBytes(original, fuzzing::ReadFile(file), "writing back a value as read changes the file");
    }

    // The file's length picks the entry, so the same input repeats the same choice: 13 bytes with
    // 5 entries gives index 3.
    Entry target = seen.isEmpty() ? Entry{QStringLiteral("Fuzz"), QStringLiteral("Key"), {}}
                                  : seen[static_cast<qsizetype>(original.size()) % seen.size()];
    if (HasLineBreak(target.section) || HasLineBreak(target.key)) return 0;
    target.value = value;
    FUZZ_CHECK(WritePrivateProfileString(target.section, target.key, value, file));
    FUZZ_CHECK(Get(file, target.section, target.key) == value);
    // Entries naming the target, repeats included, are skipped because their value has just been
    // replaced.
    for (const Entry& e : seen)
        if (!Same(e, target)) FUZZ_CHECK(Get(file, e.section, e.key) == e.value);
    const QByteArray written = fuzzing::ReadFile(file);
    FUZZ_CHECK(WritePrivateProfileString(target.section, target.key, value, file));
    fuzzing::CheckSameBytes(written, fuzzing::ReadFile(file), "a second write changes the file");
    return 0;
}
