// The drive parameter file ("DriveParametersInfo.dat") from any bytes: the start-up read tells a
// damaged file and keeps it aside whole, never failing; a read that succeeds is saved in one write, the saved file reads back into the same parameters, and a second save changes
// no byte.
#include "fuzz/fuzzing.h"
#include "fuzz/fuzzing_app.h"

#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "core/basmorvanel.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

#include <QFile>

using namespace basMorvanel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& boxes = fuzzing::Application();
    static Cordalis* ini = new Cordalis;
    DriveParamsIniControl = ini;
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/DriveParametersInfo.dat");
    fuzzing::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // The start-up read takes any bytes without an error: a damaged file is told and kept aside whole.
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString kept = path + QStringLiteral(".damaged");
    QFile::remove(kept);
    const bool damaged = !DriveInfoFileDamage(path).isEmpty();
    const QString told = ReadDriveInfoFileAtStartUp(path);
    FUZZ_CHECK(told.isEmpty() == !damaged);
    if (damaged && size > 0) fuzzing::CheckSameBytes(input, fuzzing::ReadFile(kept), "the damaged file is kept whole");
    QFile::remove(kept);
    DriveParamsRefilled.clear();
    fuzzing::WriteFile(path, input);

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
