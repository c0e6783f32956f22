// Test configurations from any bytes, the valve-train configuration (INI) and the cycle
// configuration (XML): what the program wrote reads back the same, and a second write changes no byte.
#include "fuzz/fuzzing_app.h"
#include "fuzz/roundtrip.h"

#include "testdata/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Application();
    const std::vector<int16_t> rpm(32, 1000);
    fuzzing::CheckInput<testdata::ValveTrainConfiguration>(
        data, size, QStringLiteral("Valve.cfg"),
        [&](const QString& path, testdata::ValveTrainConfiguration& cfg) {
            return testdata::ReadValveTrainInformation(path, cfg, rpm, 10000) == testdata::ConfigRead::Read;
        },
        [](const QString& path, const testdata::ValveTrainConfiguration& cfg) {
            testdata::ValveTrainConfiguration copy = cfg;
            return testdata::WriteValveTrainInformation(path, copy, testdata::CheckInfo());
        });
    testruns::CycleFileContext ctx;
    ctx.defaultRpm = rpm;
    ctx.maxRPM = 10000;
    fuzzing::CheckInput<testdata::CycleConfiguration>(
        data, size, QStringLiteral("Cycle Configurations.xml"),
        [&](const QString& path, testdata::CycleConfiguration& cfg) {
            return testruns::ReadCycleInfo(path, cfg, ctx) == testruns::CycleRead::Read;
        },
        [&](const QString& path, const testdata::CycleConfiguration& cfg) { return testruns::SaveCycleInfo(path, cfg, ctx); });
    return 0;
}
