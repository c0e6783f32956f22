// Time of one whole read of the settings file (28 keys) and of the registry settings (39 values).
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "controls/cordalis/cordalis.h"
#include "controls/vantrel/regedit.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A private data folder and registry store, made once.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    static const bool ready = [] {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        basMorvanel::AppPath = dir.path();
        return true;
    }();
    (void)ready;
    return dir;
}

void BM_ReadSettingsFile(benchmark::State& state) {
    Cordalis ini;
    const QString path = Folder().filePath(QStringLiteral("MORVANEL.REG"));
    basMorvanel::ReadMorvanelRegistryFile(ini, path);  // creates the file
    for (auto _ : state) basMorvanel::ReadMorvanelRegistryFile(ini, path);
}
BENCHMARK(BM_ReadSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_ReadRegistrySettings(benchmark::State& state) {
    Folder();
    RegEdit reg;
    basMorvanel::ReadRegistryInfo(reg);  // creates the 39 values
    for (auto _ : state) basMorvanel::ReadRegistryInfo(reg);
}
BENCHMARK(BM_ReadRegistrySettings)->Unit(benchmark::kMicrosecond);

}  // namespace
