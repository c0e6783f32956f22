// Check-info files, the INI form ("[Check Info]") and the XML form (group "CheckInfo"), from any
// bytes: what the program wrote reads back the same, and a second write changes no byte.
#include "fuzz/fuzzing_app.h"
#include "fuzz/roundtrip.h"

#include "checkinfo/checkinfoxml.h"
#include "records/checkinfo.h"

using records::CheckInfo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Application();
    fuzzing::CheckInput<CheckInfo>(
        data, size, QStringLiteral("Check.CHK"),
        [](const QString& path, CheckInfo& ci) { return records::ReadCheckInfoIni(path, ci, false); },
        [](const QString& path, const CheckInfo& ci) { return records::WriteCheckInfoIni(path, ci); });
    const QString root = QStringLiteral("CycleConfigData");
    fuzzing::CheckInput<CheckInfo>(
        data, size, QStringLiteral("Check.xml"),
        [&](const QString& path, CheckInfo& ci) { return checkinfo::ReadCheckInfoXml(path, root, ci, false); },
        [&](const QString& path, const CheckInfo& ci) { return checkinfo::SaveCheckInfoXml(path, root, ci, QString()); });
    return 0;
}
