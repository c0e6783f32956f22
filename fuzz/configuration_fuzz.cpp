// Test configurations from any bytes, the valve-train configuration (INI) and the cycle
// configuration (XML): what the program wrote reads back the same, and a second write changes no byte.
#include "fuzz/fuzzing_app.h"
#include "fuzz/roundtrip.h"

#include "records/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Application();
    // The start-up's damage checks look at any bytes; an empty file is damaged for both.
    const QString scratch = fuzzing::ScratchFolder() + QStringLiteral("/Damage.cfg");
    fuzzing::WriteFile(scratch, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    FUZZ_CHECK(size > 0 || !records::ValveTrainFileDamage(scratch).isEmpty());
    FUZZ_CHECK(size > 0 || !testruns::CycleFileDamage(scratch).isEmpty());
    const std::vector<int16_t> rpm(32, 1000);
    fuzzing::CheckInput<records::ValveTrainConfiguration>(
        data, size, QStringLiteral("Valve.cfg"),
        [&](const QString& path, records::ValveTrainConfiguration& cfg) {
            return records::ReadValveTrainInformation(path, cfg, rpm, 10000) == records::ConfigRead::Read;
        },
        [](const QString& path, const records::ValveTrainConfiguration& cfg) {
            records::ValveTrainConfiguration copy = cfg;
            return records::WriteValveTrainInformation(path, copy, records::CheckInfo());
        });
    testruns::CycleFileContext ctx;
    ctx.defaultRpm = rpm;
    ctx.maxRPM = 10000;
    fuzzing::CheckInput<records::CycleConfiguration>(
        data, size, QStringLiteral("Cycle Configurations.xml"),
        [&](const QString& path, records::CycleConfiguration& cfg) {
            return testruns::ReadCycleInfo(path, cfg, ctx) == testruns::CycleRead::Read;
        },
        [&](const QString& path, const records::CycleConfiguration& cfg) { return testruns::SaveCycleInfo(path, cfg, ctx); });
    return 0;
}
