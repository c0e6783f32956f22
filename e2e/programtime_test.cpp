// The program's time as the rig trials judge it: wall time less the watched process's wait for a
// processor, never falling although the kernel counts a wait only once the process runs again.
#include "e2e/programtime.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sched.h>
#include <vector>

namespace {

// The first processor this test may run on.
int FirstProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return 0;
}

// Two busy loops on one processor: each waits for it while the other runs.
std::vector<QProcess*> BusyPair(QObject* owner) {
    const QString cpu = QString::number(FirstProcessor());
    std::vector<QProcess*> pair;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess(owner);
        p->start(QStringLiteral("taskset"), {QStringLiteral("-c"), cpu, QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        pair.push_back(p);
    }
    return pair;
}

TEST(ProgramTime, AWatchedProcessesTimeNeverFallsAndLeavesOutItsWait) {
    if (programtime::ReadyWaitMs() < 0) GTEST_SKIP() << "the kernel gives no scheduler statistics";
    QObject owner;
    const std::vector<QProcess*> busy = BusyPair(&owner);
    for (QProcess* p : busy) ASSERT_TRUE(p->waitForStarted(5000));
    programtime::Timer t(busy.front()->processId());
    t.start();
    QElapsedTimer wall;
    wall.start();
    qint64 last = 0;
    int fell = 0;
    while (wall.elapsed() < 1500) {
        const qint64 now = t.elapsed();
        if (now < last) ++fell;
        last = std::max(last, now);
        QThread::usleep(300);
    }
    const qint64 shown = t.elapsed();
    const qint64 walled = wall.elapsed();
    for (QProcess* p : busy) {
        p->kill();
        p->waitForFinished(5000);
    }
    EXPECT_EQ(fell, 0) << "the time shown fell " << fell << " times";
    // Sharing one processor with the other loop, the watched one ran about half the time.
    EXPECT_LE(shown, walled);
    EXPECT_LT(shown, walled * 9 / 10) << "the wait for a processor was not left out";
}

}  // namespace
