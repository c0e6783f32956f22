/*
 * Reads whole files through a descriptor that ReadOnlyFile closes on every return path. The two
 * functions returning an optional both end in ReadNativeFileBytesInto, which sizes the buffer from
 * fstat and fills it. Files that report no size are read in pieces instead.
 */
#include "common/filebytes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

ReadOnlyFile::ReadOnlyFile(const QByteArray& nativePath) : fd_(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

qsizetype ReadOnlyFile::Read(char* to, qsizetype size) {
    for (;;) {
        const ssize_t n = ::read(fd_, to, static_cast<size_t>(size));
        // A read interrupted by a signal before any byte came is tried again; other errors go back
        // as -1.
        if (n >= 0 || errno != EINTR) return static_cast<qsizetype>(n);
    }
}

std::optional<QByteArray> ReadFileBytes(const QString& path) { return ReadNativeFileBytes(QFile::encodeName(path)); }

std::optional<QByteArray> ReadNativeFileBytes(const QByteArray& nativePath) {
    QByteArray out;
    if (!ReadNativeFileBytesInto(nativePath, out)) return std::nullopt;
    return out;
}

bool ReadNativeFileBytesInto(const QByteArray& nativePath, QByteArray& out) {
    ReadOnlyFile file(nativePath);
    if (!file.IsOpen()) return false;
    struct stat st {};
    // A folder can be opened read-only, so it is turned away here.
    if (::fstat(file.Descriptor(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    out.resize(sized ? static_cast<qsizetype>(st.st_size) : 0);
    qsizetype got = 0;
    // One read may return fewer bytes than asked for, hence the loop.
    while (got < out.size()) {
        const qsizetype n = file.Read(out.data() + got, out.size() - got);
        if (n < 0) return false;
        if (n == 0) break;  // shorter than its size said
        got += n;
    }
    out.resize(got);
    // Bytes appended after fstat are not picked up: a file measured at 100 bytes yields at most
    // 100.
    if (sized) return true;
    // A file without a size (as those of /proc): its bytes in pieces up to its end.
    char more[4096];
    for (;;) {
        const qsizetype n = file.Read(more, sizeof more);
        if (n < 0) return false;
        if (n == 0) break;
        out.append(more, n);
    }
    return true;
}

}  // namespace common
