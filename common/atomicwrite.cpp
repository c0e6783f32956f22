#include "common/atomicwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

constexpr int kSuffixLength = 6;

QString RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < kSuffixLength; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return s;
}

// Writes all of data to fd; false with errno set on failure (a write that takes nothing counts as a full disk).
bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Syncs the folder so that a completed rename survives a power cut; a failure here changes nothing.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool IsWorkingCopyName(const QString& fileName, const QString& targetName) {
    const QString head = QLatin1Char('.') + targetName + QLatin1Char('.');
    if (targetName.isEmpty() || fileName.size() != head.size() + kSuffixLength || !fileName.startsWith(head))
        return false;
    for (qsizetype i = head.size(); i < fileName.size(); ++i) {
        const ushort c = fileName[i].unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("No file name"));

    QFileInfo info(path);
    if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return fail(QStringLiteral("Not a plain file"));
        // The write bits count even for a user whom permissions do not bind: a read-only file stays.
        if ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
            return fail(qt_error_string(EACCES));
    }

    QByteArray copy;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        copy = folder + '/' + QFile::encodeName(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + RandomSuffix());
        fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return fail(qt_error_string(errno));
    }
    if (fd < 0) return fail(qt_error_string(EEXIST));

    auto abandon = [&]() {
        const int why = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(copy.constData());
        return fail(qt_error_string(why));
    };
    if (exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon();
        if (old.st_uid != ::geteuid()) (void)!::fchown(fd, old.st_uid, old.st_gid);  // kept when we may
    }
    if (!WriteAll(fd, bytes.constData(), bytes.size())) return abandon();
    if (::fdatasync(fd) != 0) return abandon();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon();
    if (::rename(copy.constData(), target.constData()) != 0) return abandon();
    SyncFolder(folder);
    return true;
}

int RemoveStaleWorkingCopies(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    QDir folder = info.absoluteDir();
    int removed = 0;
    const QStringList candidates = folder.entryList({QLatin1Char('.') + name + QStringLiteral(".*")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : candidates)
        if (IsWorkingCopyName(entry, name) && folder.remove(entry)) ++removed;
    return removed;
}

}  // namespace common
