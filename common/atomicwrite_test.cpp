#include "common/atomicwrite.h"

#include "common/fulldisk_testing.h"
#include "common/testing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST_F(AtomicWrite, StaleWorkingCopiesOfTheFileAreRemoved) {
    const QStringList stale = {".Data.dat.AbC123", ".Data.dat.zzzzzz"};
    const QStringList kept = {"Data.dat", ".Data.dat.AbC12", ".Data.dat.AbC1234", ".Data.dat.AbC-23", "Data.dat.AbC123",
                              ".Other.dat.AbC123", ".Data.dat"};
    for (const QString& name : stale + kept) ASSERT_TRUE(WriteBytes(dir.filePath(name), "x"));
    EXPECT_TRUE(common::IsWorkingCopyName(".Data.dat.AbC123", "Data.dat"));
    EXPECT_EQ(common::RemoveStaleWorkingCopies(file), 2);
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(common::RemoveStaleWorkingCopies(dir.filePath("Missing.dat")), 0);
}
