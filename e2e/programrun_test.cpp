// The whole-program harness leaves no shared memory behind: not after a run, nor after a rig that
// died, nor after a test process that was killed.
#include "programrun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool BlockExists(const QString& name) { return QFileInfo::exists(QStringLiteral("/dev/shm") + name); }
}  // namespace

TEST(ProgramRunHarness, TheRigBlockGoesWithTheRunHoweverTheRigEnded) {
    for (const bool rigKilled : {false, true}) {
        QString name;
        {
            ProgramRun run;
            name = run.RigShmName();
            ASSERT_TRUE(run.StartRig()) << run.Diagnostics().toStdString();
            ASSERT_TRUE(BlockExists(name)) << name.toStdString();
            if (rigKilled) {
                // A rig that dies cannot remove its block.
                ASSERT_EQ(::kill(static_cast<pid_t>(run.RigProcessId()), SIGKILL), 0);
                for (int i = 0; i < 500 && ::waitpid(static_cast<pid_t>(run.RigProcessId()), nullptr, WNOHANG) == 0; ++i)
                    ::usleep(2000);
                EXPECT_TRUE(BlockExists(name));
            }
        }
        EXPECT_FALSE(BlockExists(name)) << name.toStdString() << (rigKilled ? " after the rig was killed" : "");
    }
}

TEST(ProgramRunHarness, BlocksOfTestProcessesThatAreGoneAreRemoved) {
    // A process that has ended: its pid names no live process.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QByteArray stale = "/morvanel-e2e-" + QByteArray::number(gone) + "-0";
    const QByteArray live = "/morvanel-e2e-" + QByteArray::number(::getpid()) + "-999";
    for (const QByteArray& n : {stale, live}) {
        const int fd = ::shm_open(n.constData(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    {
        ProgramRun run;
        EXPECT_FALSE(BlockExists(QString::fromLatin1(stale)));
        EXPECT_TRUE(BlockExists(QString::fromLatin1(live)));  // this process's own blocks stay
    }
    ::shm_unlink(live.constData());
}
