// The settings file ("MORVANEL.REG") from any bytes: a read that succeeds is saved, and the saved
// file reads back into the same settings; a second save changes no byte.
#include "fuzz/fuzzing.h"
#include "fuzz/fuzzing_app.h"

#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "core/registryinfo.h"

using namespace basMorvanel;

namespace {

QStringList Texts(const RegistryInfo& info) {
    QStringList out;
    for (const SettingsKey& k : kSettingsKeys) out << SettingsText(info, k);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Application();
    static Cordalis* ini = new Cordalis;
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/MORVANEL.REG");
    fuzzing::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    SavedRegistryInfo = RegistryInfo{};
    try {
        ReadMorvanelRegistryFile(*ini, path);
    } catch (const common::VbError&) {
        return 0;  // a value that does not convert: the load handler reports it
    }
    const QStringList read = Texts(SavedRegistryInfo);
    WriteMorvanelRegistryFile(*ini, path);
    const QByteArray saved = fuzzing::ReadFile(path);

    SavedRegistryInfo = RegistryInfo{};
    ReadMorvanelRegistryFile(*ini, path);  // what the program wrote reads without an error
    FUZZ_CHECK(Texts(SavedRegistryInfo) == read);
    WriteMorvanelRegistryFile(*ini, path);
    fuzzing::CheckSameBytes(saved, fuzzing::ReadFile(path), "a second save changes the file");
    return 0;
}
