#include "common/filebytes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

// read(2) without giving up on an interruption; -1 on an error.
qsizetype ReadSome(int fd, char* to, qsizetype size) {
    for (;;) {
        const ssize_t n = ::read(fd, to, static_cast<size_t>(size));
        if (n >= 0 || errno != EINTR) return static_cast<qsizetype>(n);
    }
}

}  // namespace

std::optional<QByteArray> ReadFileBytes(const QString& path) { return ReadNativeFileBytes(QFile::encodeName(path)); }

std::optional<QByteArray> ReadNativeFileBytes(const QByteArray& nativePath) {
    QByteArray out;
    if (!ReadNativeFileBytesInto(nativePath, out)) return std::nullopt;
    return out;
}

bool ReadNativeFileBytesInto(const QByteArray& nativePath, QByteArray& out) {
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    out.resize(sized ? static_cast<qsizetype>(st.st_size) : 0);
    qsizetype got = 0;
    while (got < out.size()) {
        const qsizetype n = ReadSome(fd, out.data() + got, out.size() - got);
        if (n < 0) return false;
        if (n == 0) break;  // shorter than its size said
        got += n;
    }
    out.resize(got);
    if (sized) return true;
    // A file without a size (as those of /proc): its bytes in pieces up to its end.
    char more[4096];
    for (;;) {
        const qsizetype n = ReadSome(fd, more, sizeof more);
        if (n < 0) return false;
        if (n == 0) break;
        out.append(more, n);
    }
    return true;
}

}  // namespace common
