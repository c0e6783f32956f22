#include "common/atomicwrite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {
CommitWatcher gCommitWatcher = nullptr;

std::function<void(const QString&)>& RenameObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

std::function<void(const QString&)>& SyncObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

thread_local int tScratchWrites = 0;

constexpr int kSuffixLength = 6;

// When this program started (the library is loaded at its start); copies older than it are stale.
const QDateTime kProgramStart = QDateTime::currentDateTimeUtc();

bool IsSuffixChar(QChar ch) {
    const ushort c = ch.unicode();
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A working copy's name taken apart: the target's name and the writer's process id (0 for the
// older form without one). False when the name is no working copy's.
bool SplitWorkingCopyName(const QString& fileName, QString* target, qint64* pid) {
    const qsizetype suffixDot = fileName.size() - kSuffixLength - 1;
    if (suffixDot < 2 || !fileName.startsWith(QLatin1Char('.')) || fileName[suffixDot] != QLatin1Char('.')) return false;
    for (qsizetype i = suffixDot + 1; i < fileName.size(); ++i)
        if (!IsSuffixChar(fileName[i])) return false;
    const QString head = fileName.mid(1, suffixDot - 1);  // name, or name + "." + process id
    const qsizetype pidDot = head.lastIndexOf(QLatin1Char('.'));
    bool isPid = false;
    const qint64 n = pidDot > 0 ? head.mid(pidDot + 1).toLongLong(&isPid) : 0;
    isPid = isPid && n > 0 && head.mid(pidDot + 1) == QString::number(n);
    *target = isPid ? head.left(pidDot) : head;
    *pid = isPid ? n : 0;
    return !target->isEmpty();
}

// The folders this run has swept, so each is swept at its first write only, and the files whose
// copies were removed by RemoveStaleWorkingCopiesOnce.
QMutex gSweptMutex;
QSet<QString> gSwept;
QSet<QString> gSweptFiles;

void SweepFolderOnce(const QString& folder) {
    {
        QMutexLocker lock(&gSweptMutex);
        if (gSwept.contains(folder)) return;
        gSwept.insert(folder);
    }
    QDir dir(folder);
    for (const QString& entry : dir.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (IsStaleWorkingCopy(dir.filePath(entry))) dir.remove(entry);
}

// Appends the random end of a working copy's name.
void AppendRandomSuffix(QByteArray& name) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < kSuffixLength; ++i) name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)];
}

// The file a write replaces, made absolute; a link stands for its target (one level).
QString TargetOf(const QString& path) {
    struct stat link {};
    if (QDir::isAbsolutePath(path) && !(::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode)))
        return path;
    QFileInfo info(path);
    if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    return info.absoluteFilePath();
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
    QString target;
    qint64 pid = 0;
    if (targetName.isEmpty() || !SplitWorkingCopyName(fileName, &target, &pid)) return false;
    // ".a.1.Xyz123" is also the older form's copy of "a.1".
    return target == targetName || (pid > 0 && target + QLatin1Char('.') + QString::number(pid) == targetName);
}

bool IsStaleWorkingCopy(const QString& filePath) {
    const QFileInfo info(filePath);
    QString target;
    qint64 pid = 0;
    if (!info.isFile() || info.isSymLink() || !SplitWorkingCopyName(info.fileName(), &target, &pid)) return false;
    if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    return pid != ::getpid() && info.lastModified().toUTC() < kProgramStart;
}

bool CopyRest(QIODevice& in, const AtomicSink& write, bool* readFailed) {
    constexpr qint64 kChunk = 1 << 20;
    if (readFailed) *readFailed = false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (qint64 n; (n = in.read(chunk.data(), chunk.size())) != 0;) {
        if (n < 0) {
            if (readFailed) *readFailed = true;
            return false;
        }
        if (!write(chunk.constData(), n)) return false;
    }
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error, WriteNote note) {
    return WriteFileAtomically(path, [&](const AtomicSink& write) { return write(bytes.constData(), bytes.size()); }, error,
                               note);
}

void WatchCommits(CommitWatcher watcher) { gCommitWatcher = watcher; }

bool WriteFileAtomically(const QString& path, const std::function<bool(const AtomicSink&)>& fill, QString* error,
                         WriteNote note) {
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("No file name"));

    const QString targetPath = TargetOf(path);
    const qsizetype slash = targetPath.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = slash > 0 ? targetPath.left(slash) : QStringLiteral("/");
    const QByteArray target = QFile::encodeName(targetPath);
    const QByteArray folder = QFile::encodeName(folderPath);
    // ".<name>.<process id>.", the start of every working copy's name
    const QByteArray copyStart = folder + "/." + QFile::encodeName(targetPath.mid(slash + 1)) + '.' + QByteArray::number(::getpid()) + '.';

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) return fail(QStringLiteral("Not a plain file"));
        // The write bits count even for a user whom permissions do not bind: a read-only file stays.
        if ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0)
            return fail(qt_error_string(EACCES));
    }

    SweepFolderOnce(folderPath);
    QByteArray copy;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        copy = copyStart;
        AppendRandomSuffix(copy);
        fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return fail(qt_error_string(errno));
    }
    if (fd < 0) return fail(qt_error_string(EEXIST));

    // On every way out short of the rename, a fill that throws included, the descriptor is closed and
    // the working copy removed; errno stays as the failure left it.
    struct WorkingCopy {
        int fd;
        const QByteArray& path;
        bool renamed = false;
        ~WorkingCopy() {
            const int saved = errno;
            if (fd >= 0) ::close(fd);
            if (!renamed) ::unlink(path.constData());
            errno = saved;
        }
    } work{fd, copy};
    auto abandon = [&](int why) {
        fail(qt_error_string(why));
        errno = why;  // for callers that report the system's number
        return false;
    };
    if (exists) {
        if (::fchmod(work.fd, old.st_mode & 07777) != 0) return abandon(errno);
        if (old.st_uid != ::geteuid()) (void)!::fchown(work.fd, old.st_uid, old.st_gid);  // kept when we may
    }
    int writeError = 0;  // the reason of the first write that failed
    const bool filled = fill([&](const char* data, qint64 size) {
        if (WriteAll(work.fd, data, size)) return true;
        if (writeError == 0) writeError = errno;
        return false;
    });
    if (!filled) {
        if (writeError != 0) return abandon(writeError);
        errno = ECANCELED;  // no write failed: the fill gave up, for a reason of its own
        return fail(QStringLiteral("The writing was given up before the end"));
    }
    const bool durable = tScratchWrites == 0;
    if (durable) {
        if (::fdatasync(work.fd) != 0) return abandon(errno);
        if (SyncObserver()) SyncObserver()(path);
    }
    const int closed = ::close(work.fd);
    work.fd = -1;
    if (closed != 0) return abandon(errno);
    const std::function<void()> committed =
        note.what != WriteNote::Untold && gCommitWatcher ? gCommitWatcher(path, note) : nullptr;
    if (::rename(copy.constData(), target.constData()) != 0) return abandon(errno);
    work.renamed = true;
    if (durable) SyncFolder(folder);
    if (RenameObserver()) RenameObserver()(path);
    if (committed) committed();
    return true;
}

void SetRenameObserver(std::function<void(const QString& path)> observer) { RenameObserver() = std::move(observer); }
void SetSyncObserver(std::function<void(const QString& path)> observer) { SyncObserver() = std::move(observer); }

ScratchWrites::ScratchWrites() { ++tScratchWrites; }
ScratchWrites::~ScratchWrites() { --tScratchWrites; }

int RemoveStaleWorkingCopies(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
    int removed = 0;
    // A plain listing: a name filter would build a regular expression on every call.
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString entry = it.fileName();
        if (entry.startsWith(prefix) && IsWorkingCopyName(entry, name) && IsStaleWorkingCopy(file) && QFile::remove(file))
            ++removed;
    }
    return removed;
}

int RemoveStaleWorkingCopiesOnce(const QString& path) {
    {
        QMutexLocker lock(&gSweptMutex);
        if (gSweptFiles.contains(path)) return 0;
        if (gSwept.contains(QFileInfo(path).absolutePath())) return 0;
        gSweptFiles.insert(path);
    }
    return RemoveStaleWorkingCopies(path);
}

namespace {
int RemoveStaleWorkingCopiesFrom(const QStringList& folders, QDirIterator::IteratorFlags flags) {
    int removed = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        QDirIterator it(folder, {QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, flags);
        while (it.hasNext()) {
            const QString file = it.next();
            if (IsStaleWorkingCopy(file) && QFile::remove(file)) ++removed;
        }
    }
    return removed;
}
}  // namespace

int RemoveStaleWorkingCopiesUnder(const QStringList& folders) {
    return RemoveStaleWorkingCopiesFrom(folders, QDirIterator::Subdirectories);
}

int RemoveStaleWorkingCopiesIn(const QStringList& folders) {
    return RemoveStaleWorkingCopiesFrom(folders, QDirIterator::NoIteratorFlags);
}

}  // namespace common
