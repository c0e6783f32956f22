// Screen files ("NumberControls" and one section per item) from any bytes: a screen the program
// wrote reads back the same, and a second write changes no byte.
#include "fuzz/roundtrip.h"

#include "screens/screenfile.h"

namespace {

struct Screen {
    records::ControlArray items;
    int count = 0;
    bool operator==(const Screen&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The start-up's damage check looks at any bytes.
    const QString scratch = fuzzing::ScratchFolder() + QStringLiteral("/Damage.scr");
    fuzzing::WriteFile(scratch, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    FUZZ_CHECK(size > 0 || !screens::ScreenFileDamage(scratch).isEmpty());
    fuzzing::CheckInput<Screen>(
        data, size, QStringLiteral("Screen.scr"),
        [](const QString& path, Screen& s) { return screens::ReadControlsINI(path, s.items, s.count).replaced; },
        [](const QString& path, const Screen& s) { return screens::WriteControlsINI(path, s.items, s.count); });
    return 0;
}
