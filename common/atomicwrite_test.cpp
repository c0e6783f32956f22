#include "common/atomicwrite.h"

#include "common/fulldisk_testing.h"
#include "common/testing.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("Data.dat");
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    QTemporaryDir dir;
    QString file;
};

}  // namespace

TEST_F(AtomicWrite, MakesOrReplacesTheFileAndKeepsItsPermissions) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(common::WriteFileAtomically(file, "first"));
    EXPECT_EQ(ReadBytes(file), "first");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(common::WriteFileAtomically(file, QByteArray("second\0bytes", 12)));
    EXPECT_EQ(ReadBytes(file), QByteArray("second\0bytes", 12));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(common::WriteFileAtomically(file, QByteArray()));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(Files(), QStringList{"Data.dat"});
}

namespace {
// What the watcher of commits saw: the file as it was when told, and as it was when its answer ran.
struct Seen {
    QString path;
    common::WriteNote note;
    QByteArray told, answered;
};
QList<Seen> gSeen;
std::function<void()> Watch(const QString& path, const common::WriteNote& note) {
    gSeen.append({path, note, ReadBytes(path), "(not run)"});
    const qsizetype at = gSeen.size() - 1;
    return [path, at] { gSeen[at].answered = ReadBytes(path); };
}
}  // namespace

// A noted write is told to the watcher once, with the file still as it was, and the watcher's answer
// runs once the file holds the new bytes; a write without a note, or one that fails, is told nothing.
TEST_F(AtomicWrite, ANotedWriteIsToldAtItsCommitOnce) {
    gSeen.clear();
    common::WatchCommits(&Watch);
    ASSERT_TRUE(common::WriteFileAtomically(file, "old"));
    ASSERT_TRUE(common::WriteFileAtomically(file, "part", nullptr, common::kPartWritten));
    ASSERT_TRUE(common::WriteFileAtomically(file, "whole", nullptr, common::WholeSaveBy(common::FileKind::Screen)));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    EXPECT_FALSE(common::WriteFileAtomically(file, "refused", nullptr, common::kPartWritten));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    common::WatchCommits(nullptr);
    ASSERT_TRUE(common::WriteFileAtomically(file, "unwatched", nullptr, common::kPartWritten));
    ASSERT_EQ(gSeen.size(), 2);
    EXPECT_EQ(gSeen[0].path, file);
    EXPECT_EQ(gSeen[0].note.what, common::WriteNote::Part);
    EXPECT_EQ(gSeen[0].told, "old");
    EXPECT_EQ(gSeen[0].answered, "part");
    EXPECT_EQ(gSeen[1].note.what, common::WriteNote::Whole);
    EXPECT_EQ(gSeen[1].note.by, common::FileKind::Screen);
    EXPECT_EQ(gSeen[1].told, "part");
    EXPECT_EQ(gSeen[1].answered, "whole");
}

TEST_F(AtomicWrite, ALinkIsFollowedAndStaysALink) {
    const QString link = dir.filePath("Link.dat");
    ASSERT_TRUE(WriteBytes(file, "old"));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(common::WriteFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(file), "new");
}

TEST_F(AtomicWrite, WhatCannotBeReplacedIsReportedAndLeftAsItWas) {
    ASSERT_TRUE(WriteBytes(file, "old"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);  // read-only, even for root
    struct Case { QString path; const char* what; };
    const Case cases[] = {
        {file, "a read-only file"},
        {dir.path(), "a folder"},
        {dir.filePath("no/such/folder/x.dat"), "a missing folder"},
        {QString(), "no name"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(common::WriteFileAtomically(c.path, "new", &error)) << c.what;
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << c.what << ": " << error.toStdString();
        EXPECT_GT(error.size(), c.path.size() + 2) << c.what;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(Files(), QStringList{"Data.dat"});
}

TEST_F(AtomicWrite, AFullDiskIsReportedAndTheOldFileStays) {
    const QByteArray bigger(5832, 'n');
    const auto made = testing_support::CheckFullDiskWrite(file, [&] { return common::WriteFileAtomically(file, bigger); });
    EXPECT_TRUE(made.ProbeSucceeded());
    EXPECT_TRUE(made.Held()) << made.Describe().toStdString();
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(WriteBytes(file, QByteArray(4096, 'o')));
    const auto replaced = testing_support::CheckFullDiskWrite(file, [&] { return common::WriteFileAtomically(file, bigger); });
    EXPECT_TRUE(replaced.ProbeSucceeded());
    EXPECT_TRUE(replaced.Held()) << replaced.Describe().toStdString();
    EXPECT_EQ(ReadBytes(file), QByteArray(4096, 'o'));

    // The reason reaches the caller.
    const auto reason = testing_support::RunWriteInChild(
        100, [&] { return !common::WriteFileAtomically(file, bigger); },
        [&] {
            QString error;
            common::WriteFileAtomically(file, bigger, &error);
            return error.toUtf8();
        });
    EXPECT_TRUE(reason.succeeded);
    EXPECT_TRUE(reason.note.startsWith(file.toUtf8() + ": ")) << reason.note.toStdString();
}

namespace {

int OpenDescriptors() { return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

}  // namespace

// However a streamed write ends short of its rename, the working copy is gone, its descriptor is
// closed, the old file is as it was, and the reason told is the real one.
TEST_F(AtomicWrite, EveryFailureOfAStreamedWriteLeavesNothingAndTellsItsCause) {
    ASSERT_TRUE(WriteBytes(file, "old"));
    struct Case {
        const char* what;
        std::function<bool(const common::AtomicSink&)> fill;
        bool throws;
        const char* reason;  // in the error text
    };
    const Case cases[] = {
        {"a fill that throws", [](const common::AtomicSink& w) {
             w("part", 4);
             throw std::runtime_error("no more");
             return true;
         }, true, nullptr},
        {"a fill that gives up", [](const common::AtomicSink& w) {
             w("part", 4);
             errno = ENOENT;  // stale, from some earlier call
             return false;
         }, false, "given up"},
        {"a fill that gives up at once", [](const common::AtomicSink&) { return false; }, false, "given up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = OpenDescriptors();
        QString error;
        bool thrown = false;
        try {
            EXPECT_FALSE(common::WriteFileAtomically(file, c.fill, &error));
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(OpenDescriptors(), before);
        EXPECT_EQ(Files(), QStringList{"Data.dat"});
        EXPECT_EQ(testing_support::ReadBytes(file), "old");
        if (c.reason) {
            EXPECT_TRUE(error.startsWith(file + ": ")) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
            EXPECT_FALSE(error.contains(qt_error_string(ENOENT))) << error.toStdString();
            EXPECT_EQ(errno, ECANCELED);
        }
    }
}

namespace {

// A device whose reads fail after `good` bytes.
class FailingReads : public QIODevice {
public:
    explicit FailingReads(qint64 good) : good_(good) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
protected:
    qint64 readData(char* data, qint64 max) override {
        if (good_ <= 0) return -1;
        const qint64 n = std::min(max, good_);
        std::fill(data, data + n, 'r');
        good_ -= n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
private:
    qint64 good_;
};

}  // namespace

TEST(CopyRest, PassesTheRestInChunksAndTellsAReadFromAWriteFailure) {
    constexpr qint64 kMiB = 1 << 20;
    // The rest from the device's position, in pieces of at most 1 MiB.
    QByteArray data(2 * kMiB + 5, 'x');
    data[0] = 'a';
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(1));
    QList<qint64> pieces;
    QByteArray copied;
    bool readFailed = true;
    EXPECT_TRUE(common::CopyRest(buffer, [&](const char* d, qint64 n) {
        pieces << n;
        copied.append(d, n);
        return true;
    }, &readFailed));
    EXPECT_FALSE(readFailed);
    EXPECT_EQ(pieces, (QList<qint64>{kMiB, kMiB, 4}));
    EXPECT_EQ(copied, data.mid(1));

    // A write that fails stops the copy there; it is no read failure.
    ASSERT_TRUE(buffer.seek(0));
    int writes = 0;
    EXPECT_FALSE(common::CopyRest(buffer, [&](const char*, qint64) { return ++writes < 2; }, &readFailed));
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(readFailed);

    // A read that fails after some bytes: what was read went on, then the failure is told as a read.
    FailingReads failing(kMiB + 3);
    qint64 passed = 0;
    EXPECT_FALSE(common::CopyRest(failing, [&](const char*, qint64 n) {
        passed += n;
        return true;
    }, &readFailed));
    EXPECT_TRUE(readFailed);
    EXPECT_EQ(passed, kMiB + 3);

    // Through the writer: a read failure leaves no working copy and the old file.
    QTemporaryDir dir;
    const QString target = dir.filePath("T.dat");
    ASSERT_TRUE(WriteBytes(target, "old"));
    FailingReads again(10);
    EXPECT_FALSE(common::WriteFileAtomically(target, [&](const common::AtomicSink& w) { return common::CopyRest(again, w); }));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"T.dat"});
    EXPECT_EQ(testing_support::ReadBytes(target), "old");
}

namespace {

// Sets a file's modification time to an hour ago, before this test program started.
void MakeOld(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
}

// The process id of a process that has ended.
qint64 EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace

TEST_F(AtomicWrite, StaleWorkingCopiesAreOldOrTheirWriterIsGone) {
    const QString self = QString::number(::getpid());
    const QString gone = QString::number(EndedProcess());
    // Older than the program (either form), or written by a process that has ended.
    const QStringList stale = {".Data.dat.AbC123", ".Data.dat." + gone + ".zzzzzz", ".Data.dat.1.AbC123"};
    const QStringList oldOnes = {".Data.dat.AbC123", ".Data.dat.1.AbC123"};
    // Not working copies, copies of this running program, and a fresh copy of the older form.
    const QStringList kept = {"Data.dat", ".Data.dat.AbC12", ".Data.dat.AbC1234", ".Data.dat.AbC-23", "Data.dat.AbC123",
                              ".Other.dat.AbC123", ".Data.dat", ".Data.dat." + self + ".Fresh1", ".Data.dat.Fresh2"};
    for (const QString& name : stale + kept) ASSERT_TRUE(WriteBytes(dir.filePath(name), "x"));
    for (const QString& name : oldOnes) MakeOld(dir.filePath(name));
    const QString mine = ".Data.dat." + self + ".OldOne";  // this program's own, however old
    ASSERT_TRUE(WriteBytes(dir.filePath(mine), "x"));
    MakeOld(dir.filePath(mine));

    EXPECT_TRUE(common::IsWorkingCopyName(".Data.dat.AbC123", "Data.dat"));
    EXPECT_TRUE(common::IsWorkingCopyName(".Data.dat.1.AbC123", "Data.dat"));
    EXPECT_TRUE(common::IsWorkingCopyName(".Data.dat.1.AbC123", "Data.dat.1"));
    EXPECT_EQ(common::RemoveStaleWorkingCopies(file), 3);
    QStringList expected = kept + QStringList{mine};
    expected.sort();
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(common::RemoveStaleWorkingCopies(dir.filePath("Missing.dat")), 0);
}

TEST_F(AtomicWrite, TheStartSweepsEveryFolderBelowAndAWriterItsFolder) {
    const QString gone = QString::number(EndedProcess());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Configurations/Sub"));
    const QStringList copies = {".a.MOF." + gone + ".x1x2x3", "Configurations/.b.CYC." + gone + ".y1y2y3",
                                "Configurations/Sub/.ValveTrain Configurations.dat." + gone + ".z1z2z3"};
    for (const QString& name : copies) ASSERT_TRUE(WriteBytes(dir.filePath(name), "x"));
    ASSERT_TRUE(WriteBytes(dir.filePath("Configurations/.keep.me"), "x"));
    EXPECT_EQ(common::RemoveStaleWorkingCopiesUnder({dir.path(), QString()}), 3);
    for (const QString& name : copies) EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("Configurations/.keep.me")));

    // A writer's first write into a folder sweeps it.
    QTemporaryDir other;
    const QString left = other.filePath(".Old.dat." + gone + ".q1q2q3");
    ASSERT_TRUE(WriteBytes(left, "x"));
    ASSERT_TRUE(common::WriteFileAtomically(other.filePath("New.dat"), "new"));
    EXPECT_FALSE(QFile::exists(left));
}

// A writer killed at random moments leaves copies behind; the next start removes every one, and the
// file is always whole (the old or the new content).
TEST_F(AtomicWrite, AWriterKilledAtRandomLeavesNothingAfterTheNextStart) {
    const QByteArray a(200000, 'a'), b(300000, 'b');
    ASSERT_TRUE(common::WriteFileAtomically(file, a));
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int n = 0;; ++n) common::WriteFileAtomically(file, n % 2 ? a : b);
        }
        ::usleep(static_cast<useconds_t>(QRandomGenerator::global()->bounded(1000, 20000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const QByteArray now = ReadBytes(file);
        ASSERT_TRUE(now == a || now == b);
    }
    common::RemoveStaleWorkingCopiesUnder({dir.path()});
    EXPECT_EQ(Files(), QStringList{"Data.dat"});
}
