// The drive parameter file ("DriveParametersInfo.dat") from any bytes: a read that succeeds is
// saved in one write, the saved file reads back into the same parameters, and a second save changes
// no byte.
#include "fuzz/fuzzing.h"
#include "fuzz/fuzzing_app.h"

#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "core/basmorvanel.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

using namespace basMorvanel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& boxes = fuzzing::Application();
    static Cordalis* ini = new Cordalis;
    DriveParamsIniControl = ini;
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/DriveParametersInfo.dat");
    fuzzing::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    SavedDriveParameters = {};
    try {
        ReadDriveInfoFile(path);
    } catch (const common::VbError&) {
        return 0;  // a number too large for its field: the reader's caller reports it
    }
    FUZZ_CHECK(WriteDriveInfoFile(path));
    const QByteArray saved = fuzzing::ReadFile(path);

    SavedDriveParameters = {};
    ReadDriveInfoFile(path);
    FUZZ_CHECK(WriteDriveInfoFile(path));
    fuzzing::CheckSameBytes(saved, fuzzing::ReadFile(path), "a second save changes the file");
    FUZZ_CHECK(boxes.MessageBoxes().isEmpty());
    return 0;
}
