// The cycle data file (".CYC") from any bytes: a file that does not decode leaves the record as it
// was; one that decodes encodes into a file that decodes again, and that second encoding changes no byte.
#include "fuzz/fuzzing.h"

#include "records/cyclefile.h"

using namespace records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CycleFile file;
    QString error;
    if (!DecodeCycleFile(bytes, file, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(file == CycleFile{});
        return 0;
    }
    FUZZ_CHECK(EncodeCycleFile(file).size() == CycleFileSize(file.info));
    const QByteArray once = EncodeCycleFile(file);
    CycleFile again;
    FUZZ_CHECK(DecodeCycleFile(once, again, &error));
    fuzzing::CheckSameBytes(once, EncodeCycleFile(again), "a second encoding changes the file");
    return 0;
}
