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
    const QByteArray goneId = QByteArray::number(gone);
    struct Case { QByteArray name; bool removed; };
    const Case cases[] = {
        {"/morvanel-e2e-" + goneId + "-0", true},
        {"/morvanel-e2e-" + goneId, true},
        {"/morvanel-e2e-" + QByteArray::number(::getpid()) + "-999", false},  // this process's own
        {"/morvanel-e2e-" + goneId + "x", false},                              // not a name of ours
        {"/morvanel-other-" + goneId, false},
    };
    for (const Case& c : cases) {
        const int fd = ::shm_open(c.name.constData(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    { ProgramRun run; }
    for (const Case& c : cases) {
        EXPECT_EQ(BlockExists(QString::fromLatin1(c.name)), !c.removed) << c.name.constData();
        ::shm_unlink(c.name.constData());
    }
}
