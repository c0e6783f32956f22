#pragma once
// Shared pieces of the fuzz harnesses: a check that stops the run with a message (a failed property
// is a finding, as a crash is), a reader that cuts the input into fields, and a scratch folder.
#include "common/filebytes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace fuzzing {

// Stops the run when two byte blocks differ, showing both (as C-escaped text) for the finding.
inline void CheckSameBytes(const QByteArray& first, const QByteArray& second, const char* what) {
    if (first == second) return;
    const auto show = [](const QByteArray& b) {
        QByteArray out;
        for (char c : b.left(4000)) {
            const auto u = static_cast<unsigned char>(c);
            out += (u >= 0x20 && u < 0x7F && u != '\\') || u == '\n' ? QByteArray(1, c) : "\\x" + QByteArray::number(u, 16);
        }
        return out;
    };
    std::fprintf(stderr, "fuzz property failed: %s\n--- first\n%s\n--- second\n%s\n", what, show(first).constData(),
                 show(second).constData());
    std::abort();
}

// Cuts the input into fields: each field runs up to the next 0xFF byte (or the end of the input).
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : bytes_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

    QByteArray Next() {
        if (pos_ >= bytes_.size()) return {};
        qsizetype end = bytes_.indexOf('\xFF', pos_);
        if (end < 0) end = bytes_.size();
        const QByteArray out = bytes_.mid(pos_, end - pos_);
        pos_ = end + 1;
        return out;
    }
    // The rest of the input, whole.
    QByteArray Rest() {
        const QByteArray out = pos_ < bytes_.size() ? bytes_.mid(pos_) : QByteArray();
        pos_ = bytes_.size();
        return out;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

inline QByteArray ReadFile(const QString& path) { return common::ReadFileBytes(path).value_or(QByteArray()); }

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        done += n;
    }
    ::close(fd);
}

// Removes the scratch folders of harness runs that ended without removing theirs (an abort on a
// finding): those whose harness (the process id in the name) is gone, and those of the older form
// without a process id that nothing has touched for an hour.
inline void RemoveStaleScratchFolders(const QString& parent) {
    const QDir dir(parent);
    const QFileInfoList folders = dir.entryInfoList({QStringLiteral("morvanel-fuzz-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        const QStringList parts = folder.fileName().split(QLatin1Char('-'));  // morvanel, fuzz, [pid,] XXXXXX
        bool ok = false;
        const qint64 pid = parts.size() == 4 ? parts[2].toLongLong(&ok) : 0;
        const bool stale = ok ? pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH
                              : parts.size() == 3 && folder.lastModified().secsTo(QDateTime::currentDateTime()) > 3600;
        if (stale) QDir(folder.filePath()).removeRecursively();
    }
}

// The template of this run's scratch folder, once the stale ones are gone.
inline QString ScratchTemplate() {
    const QString shm = QStringLiteral("/dev/shm");
    if (!QDir(shm).exists()) return QString();
    RemoveStaleScratchFolders(shm);
    return QStringLiteral("%1/morvanel-fuzz-%2-XXXXXX").arg(shm).arg(::getpid());
}

// A folder for the harness's files, made once per run and removed at its end (or, after an abort,
// at the next run's start); in memory where the system has a memory file system, since every write
// syncs.
inline const QString& ScratchFolder() {
    static QTemporaryDir dir(ScratchTemplate());
    if (!dir.isValid()) std::abort();
    static const QString path = dir.path();
    return path;
}

}  // namespace fuzzing
