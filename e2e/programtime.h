#pragma once
// Time bounds on the rig are judged on the time the program had a processor: wall time less the time
// its main thread stood ready to run while the machine ran other work (a loaded machine, ctest -j beside
// a build). A program slow by itself is not excused: only the wait for a processor is taken off.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <QtGlobal>

namespace programtime {

// Milliseconds the main thread of process pid (0: this process) has waited for a processor since it
// started; -1 where the kernel does not say (or the process is gone).
inline qint64 ReadyWaitMs(qint64 pid = 0) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/schedstat").arg(pid) : QStringLiteral("/proc/self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 ns = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
    return ok ? ns / 1000000 : -1;
}

// Milliseconds this process's main thread and its threads named `name` have waited for a processor,
// summed; -1 where the kernel does not say. A delay between the main thread's act and such a
// thread's taking it is at most this sum's growth over the time between them.
inline qint64 ReadyWaitWithThreadsMs(const QByteArray& name) {
    qint64 sum = ReadyWaitMs();
    if (sum < 0) return -1;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self) continue;  // the main thread, counted above
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!f.open(QIODevice::ReadOnly)) continue;  // a thread that ended meanwhile
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        if (fields.size() >= 2) sum += fields.at(1).toLongLong() / 1000000;
    }
    return sum;
}

// A QElapsedTimer whose elapsed() leaves out the watched process's wait for a processor.
class Timer {
public:
    // The process to watch: this one (0), or a program started by the test (its pid once known).
    explicit Timer(qint64 pid = 0) : pid_(pid) {}
    // Watches another process from now on; the time so far is kept.
    void Watch(qint64 pid) {
        const qint64 now = elapsed();
        pid_ = pid;
        wall_.start();
        wait0_ = last_ = std::max<qint64>(0, ReadyWaitMs(pid_));
        offset_ = shown_ = now;
    }
    void start() {
        wall_.start();
        wait0_ = last_ = std::max<qint64>(0, ReadyWaitMs(pid_));
        offset_ = shown_ = 0;
    }
    bool isValid() const { return wall_.isValid(); }
    qint64 elapsed() const {
        if (!wall_.isValid()) return 0;
        // A process that is gone waits no more: its last known wait stands.
        last_ = std::max(last_, ReadyWaitMs(pid_));
        // The kernel adds a wait to the count only once the thread runs again: a reading taken just
        // after may leave out more than the wall time moved since the last. The time shown never falls.
        shown_ = std::max(shown_, offset_ + std::max<qint64>(0, wall_.elapsed() - (last_ - wait0_)));
        return shown_;
    }

private:
    qint64 pid_ = 0;
    qint64 wait0_ = 0;
    mutable qint64 last_ = 0;
    mutable qint64 shown_ = 0;
    qint64 offset_ = 0;
    QElapsedTimer wall_;
};

}  // namespace programtime
