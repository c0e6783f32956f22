#pragma once
// The property of a file the program reads and writes whole: a record read from any bytes is
// written; what was written reads back into a record that, written again, changes no byte and reads
// back the same. read(path, record) and write(path, record) give false when they refuse.
#include "fuzz/fuzzing.h"

namespace fuzzing {

template <typename Record, typename Read, typename Write>
void CheckWrittenFileReadsBack(const QString& path, Read read, Write write) {
    Record first{};
    if (!read(path, first)) return;
    FUZZ_CHECK(write(path, first));
    const QByteArray once = ReadFile(path);
    Record second{};
    FUZZ_CHECK(read(path, second));  // what the program wrote, it reads
    FUZZ_CHECK(write(path, second));
    CheckSameBytes(once, ReadFile(path), "a second write of what was read back changes the file");
    Record third{};
    FUZZ_CHECK(read(path, third));
    FUZZ_CHECK(third == second);
}

// Runs the check on the input's bytes written to a file of the given name in the scratch folder.
template <typename Record, typename Read, typename Write>
void CheckInput(const uint8_t* data, size_t size, const QString& fileName, Read read, Write write) {
    const QString path = ScratchFolder() + QLatin1Char('/') + fileName;
    WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    CheckWrittenFileReadsBack<Record>(path, read, write);
}

}  // namespace fuzzing
