// The valve-train data file (".VLT") from any bytes: a file that does not decode leaves the record as
// it was; one that decodes encodes into a file that decodes again, and that second encoding changes no byte.
#include "fuzz/fuzzing.h"

#include "records/valvetrainfile.h"

using namespace records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ValveTrainFile file;
    QString error;
    if (!DecodeValveTrainFile(bytes, file, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        static const ValveTrainFile untouched;
        FUZZ_CHECK(file == untouched);
        return 0;
    }
    const QByteArray once = EncodeValveTrainFile(file);
    FUZZ_CHECK(once.size() == ValveTrainFileSize(file.info));
    ValveTrainFile again;
    FUZZ_CHECK(DecodeValveTrainFile(once, again, &error));
    fuzzing::CheckSameBytes(once, EncodeValveTrainFile(again), "a second encoding changes the file");
    return 0;
}
