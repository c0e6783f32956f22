// Older valve-train data files from any bytes: one that decodes converts into a current-format file
// that decodes, and whose second encoding changes no byte; the samples of every stored column survive.
#include "fuzz/fuzzing.h"

#include "records/oldvalvetrainfile.h"

using namespace records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    OldValveTrainInfo old;
    SampleArray samples;
    QString error;
    if (!DecodeOldValveTrainFile(bytes, old, samples, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const ValveTrainFile converted = AssignOldValuesToNewVariables(old, samples);
    const QByteArray once = EncodeValveTrainFile(converted);
    ValveTrainFile again;
    FUZZ_CHECK(DecodeValveTrainFile(once, again, &error));
    fuzzing::CheckSameBytes(once, EncodeValveTrainFile(again), "a second encoding changes the file");
    FUZZ_CHECK(again.data == converted.data);
    return 0;
}
