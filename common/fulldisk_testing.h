#pragma once
// Full-disk tests without root: a write runs in a forked child whose file-size limit (RLIMIT_FSIZE)
// stops it inside the new file, with SIGXFSZ ignored so the write fails with EFBIG as on a full disk
// instead of killing the child. The parent checks what the child reported and what is on disk.
//
//   const auto r = testing_support::CheckFullDiskWrite(path, [&] { return WriteTheFile(path); });
//   EXPECT_TRUE(r.ProbeSucceeded());   // the write works when space is left
//   EXPECT_TRUE(r.Held()) << r.Describe();  // on a full disk: reported, old file and folder unchanged
#include "common/testing.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// What a write run in a child process did.
struct ChildWrite {
    bool exited = false;     // the child ran to its end (no crash, no signal)
    bool succeeded = false;  // the write's own result
    QByteArray note;         // what the child's optional report gave (for example the messages shown)
};

// Runs write() in a forked child whose file-size limit is limitBytes (no limit when negative), then
// report() when given; the child ends without running any destructor of this process.
inline ChildWrite RunWriteInChild(qint64 limitBytes, const std::function<bool()>& write,
                                  const std::function<QByteArray()>& report = {}) {
    ChildWrite out;
    int fds[2];
    if (::pipe(fds) != 0) return out;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return out;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        if (limitBytes >= 0) {
            rlimit lim{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        }
        bool ok = false;
        try {
            ok = write();
        } catch (...) {
            ::_exit(4);
        }
        QByteArray msg(1, ok ? '1' : '0');
        if (report) msg += report();
        // The pipe is not a file: the size limit does not apply to it.
        for (qsizetype done = 0; done < msg.size();) {
            const ssize_t n = ::write(fds[1], msg.constData() + done, static_cast<size_t>(msg.size() - done));
            if (n <= 0) ::_exit(5);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray msg;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            msg.append(buf, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !msg.isEmpty();
    if (out.exited) {
        out.succeeded = msg[0] == '1';
        out.note = msg.mid(1);
    }
    return out;
}

// The files of a folder (hidden ones included) with their bytes, to see that nothing changed.
inline QStringList FolderSnapshot(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        out << name + QLatin1Char('=') + QString::fromLatin1(ReadBytes(dir.filePath(name)).toHex());
    return out;
}

struct FullDiskCheck {
    ChildWrite probe;         // the write with no limit
    qint64 newSize = -1;      // the size of the file that write made
    ChildWrite limited;       // the same write, limited to newSize - 1 bytes
    bool folderKept = false;  // after the limited write: every file of the folder as before, none added

    bool ProbeSucceeded() const { return probe.exited && probe.succeeded && newSize > 0; }
    // The limited write ran to its end, reported failure, and left the folder as it was.
    bool Held() const { return limited.exited && !limited.succeeded && folderKept; }
    QString Describe() const {
        return QStringLiteral("new size %1; limited write: %2, %3; folder %4")
            .arg(newSize)
            .arg(limited.exited ? QStringLiteral("ended") : QStringLiteral("crashed"))
            .arg(limited.succeeded ? QStringLiteral("reported success") : QStringLiteral("reported failure"))
            .arg(folderKept ? QStringLiteral("kept") : QStringLiteral("changed"));
    }
};

// The full-disk check of one writer of path: runs the write once without a limit to learn the new
// file's size, puts the folder's old files back, then runs it again with the limit one byte below
// that size and compares the folder with how it was. write() must give the same bytes both times.
inline FullDiskCheck CheckFullDiskWrite(const QString& path, const std::function<bool()>& write,
                                        const std::function<QByteArray()>& report = {}) {
    FullDiskCheck out;
    const QString folder = QFileInfo(path).absolutePath();
    const QDir dir(folder);
    const QStringList before = FolderSnapshot(folder);
    QList<QPair<QString, QByteArray>> saved;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        saved.append({name, ReadBytes(dir.filePath(name))});

    out.probe = RunWriteInChild(-1, write, report);
    out.newSize = QFileInfo(path).exists() ? QFileInfo(path).size() : -1;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) QFile::remove(dir.filePath(name));
    for (const auto& [name, bytes] : saved) WriteBytes(dir.filePath(name), bytes);
    if (!out.ProbeSucceeded()) return out;

    out.limited = RunWriteInChild(out.newSize - 1, write, report);
    out.folderKept = FolderSnapshot(folder) == before;
    return out;
}

// A full disk for this process while the object lives: the soft file-size limit at 0, so every write
// into a file fails with EFBIG (SIGXFSZ ignored), whoever runs as. Pipes (the test's output) are no
// files and are not limited. For a test that looks at the program's state after a failed save,
// which a write in a child process cannot show.
class ScopedFullDisk {
public:
    ScopedFullDisk() {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        active_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        if (!active_) return;
        rlimit lim = previous_;
        lim.rlim_cur = 0;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~ScopedFullDisk() {
        if (active_) ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;
    bool Active() const { return active_; }

private:
    rlimit previous_{};
    bool active_ = false;
    void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace testing_support
