#pragma once
// A whole file read in one allocation of its size, straight from the system: QFile::readAll() on a
// buffered file goes through a 16 KB read buffer for every file, however small.
#include <QByteArray>
#include <QString>

#include <optional>

namespace common {

// A file open for reading from the start, closed when this goes.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QByteArray& nativePath);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // Up to size bytes into to, not given up on an interruption: their count, 0 at the end, -1 on an error.
    qsizetype Read(char* to, qsizetype size);

private:
    int fd_;
};

// Every byte of the file; nullopt when it cannot be opened (missing, a folder, no permission) or read.
std::optional<QByteArray> ReadFileBytes(const QString& path);
// The same for a path already in the system's encoding (QFile::encodeName).
std::optional<QByteArray> ReadNativeFileBytes(const QByteArray& nativePath);
// The same into out, whose room is used again when it holds the bytes (a caller that reads the same
// file often allocates nothing); false, and out unspecified, when the file cannot be read.
bool ReadNativeFileBytesInto(const QByteArray& nativePath, QByteArray& out);

}  // namespace common
