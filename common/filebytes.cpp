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

std::optional<QByteArray> ReadFileBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    QByteArray out;
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    while (got < out.size()) {
        const qsizetype n = ReadSome(fd, out.data() + got, out.size() - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // shorter than its size said
        got += n;
    }
    out.resize(got);
    // A file longer than its size said (one growing, or one without a size): the rest in pieces.
    char more[4096];
    for (;;) {
        const qsizetype n = ReadSome(fd, more, sizeof more);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        out.append(more, n);
    }
    return out;
}

}  // namespace common
