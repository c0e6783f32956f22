// The kind check of options files ("*.MOF") from any bytes: a file is never taken for both pages,
// the check leaves the file as it was, and the same bytes behind a page's first line are taken for
// that page and not for the other.
#include "fuzz/fuzzing.h"

#include "testruns/optionsfile.h"

using testruns::MorvanelOptionsFile;
using testruns::OptionsPage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/Options.MOF");
    fuzzing::WriteFile(path, bytes);
    const bool cycle = MorvanelOptionsFile(path, OptionsPage::Cycle);
    const bool valveTrain = MorvanelOptionsFile(path, OptionsPage::ValveTrain);
    FUZZ_CHECK(!(cycle && valveTrain));
    fuzzing::CheckSameBytes(bytes, fuzzing::ReadFile(path), "the kind check changed the file");

    struct Header { const char* line; OptionsPage page; OptionsPage other; };
    const Header headers[] = {{"<CycleConfigData>", OptionsPage::Cycle, OptionsPage::ValveTrain},
                              {"[Cycle Configurations]", OptionsPage::Cycle, OptionsPage::ValveTrain},
                              {"[ValveTrain Configurations]", OptionsPage::ValveTrain, OptionsPage::Cycle}};
    for (const Header& h : headers) {
        fuzzing::WriteFile(path, QByteArray(h.line) + "\r\n" + bytes);
        FUZZ_CHECK(MorvanelOptionsFile(path, h.page));
        FUZZ_CHECK(!MorvanelOptionsFile(path, h.other));
    }
    return 0;
}
