#include "common/damagedfile.h"
#include "common/testing.h"

#include <QDateTime>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DamagedFile, KeepsACopyBesideTheFileUnderAFreeName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("f.dat");
    ASSERT_TRUE(testing_support::WriteBytes(path, "one"));
    EXPECT_EQ(common::KeepDamagedFile(path), path + ".damaged");
    ASSERT_TRUE(testing_support::WriteBytes(path, "two"));
    EXPECT_EQ(common::KeepDamagedFile(path, true), path + ".damaged2");
    EXPECT_FALSE(QFile::exists(path));
    QFile first(path + ".damaged"), second(path + ".damaged2");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "one");
    EXPECT_EQ(second.readAll(), "two");
    QString error;
    EXPECT_TRUE(common::KeepDamagedFile(dir.filePath("missing"), false, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// A cut last line is dropped and nothing else; a whole file is left as it is.
TEST(DamagedFile, DropsOnlyACutLastLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("f.ini");
    const struct {
        QByteArray bytes, after;
    } cases[] = {{"[A]\r\nx=1\r\ny=17", "[A]\r\nx=1\r\n"}, {"[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n"}, {"[A]\nx=1\nRated", "[A]\nx=1\n"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(testing_support::WriteBytes(path, c.bytes));
        EXPECT_TRUE(common::DropCutLastLine(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after) << c.bytes.constData();
    }
}

namespace {
// Moves a file's modification time by seconds from now.
void SetModified(const QString& path, int seconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}
}  // namespace

// A hold stands whatever becomes of the file until it is released. A marker that is damaged, zeroed or
// gone keeps the hold (the list of held backups, or a damaged copy kept since the backup, still names
// it) until the hold is recorded anew.
TEST(DamagedFile, AHoldWhoseMarkerIsDamagedOrGoneStillStands) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    common::SetBackupFolder(dir.filePath("backup"));
    const QString path = dir.filePath("f.dat");
    const QString marker = dir.filePath("backup/f.dat.held");
    ASSERT_TRUE(testing_support::WriteBytes(path, "refilled"));
    using common::HoldState;
    EXPECT_EQ(common::BackupHoldState(path), HoldState::None);
    common::HoldBackup(path);
    EXPECT_EQ(common::BackupHoldState(path), HoldState::Held);
    ASSERT_TRUE(testing_support::WriteBytes(path, "written over"));
    EXPECT_EQ(common::BackupHoldState(path), HoldState::Held);
    EXPECT_TRUE(common::BackupHeld(path));
    const QString list = dir.filePath("backup/Held backups.txt");
    const struct {
        const char* what;
        std::function<void()> damage;
        HoldState state;
    } cases[] = {
        {"marker cut", [&] { testing_support::WriteBytes(marker, "3fa9"); }, HoldState::MarkerDamaged},
        {"marker garbage", [&] { testing_support::WriteBytes(marker, QByteArray(64, '\x01')); }, HoldState::MarkerDamaged},
        {"marker empty", [&] { testing_support::WriteBytes(marker, ""); }, HoldState::MarkerDamaged},
        {"marker zeroed", [&] { testing_support::WriteBytes(marker, QByteArray(64, '0')); }, HoldState::MarkerDamaged},
        {"marker gone", [&] { QFile::remove(marker); }, HoldState::MarkerMissing},
        {"marker and list gone, a damaged copy beside the file",
         [&] {
             ASSERT_TRUE(testing_support::WriteBytes(dir.filePath("backup/f.dat"), "good"));
             SetModified(dir.filePath("backup/f.dat"), -3600);
             ASSERT_TRUE(testing_support::WriteBytes(path + ".damaged", "cut"));
             QFile::remove(marker);
             QFile::remove(list);
         },
         HoldState::MarkerMissing},
    };
    for (const auto& c : cases) {
        common::HoldBackup(path);
        c.damage();
        EXPECT_EQ(common::BackupHoldState(path), c.state) << c.what;
        EXPECT_TRUE(common::BackupHeld(path)) << c.what;
        common::HoldBackup(path);  // recorded anew
        EXPECT_EQ(common::BackupHoldState(path), HoldState::Held) << c.what;
    }
    common::ReleaseBackup(path);
    // A backup made since the damaged copy was kept is no held one.
    ASSERT_TRUE(testing_support::WriteBytes(dir.filePath("backup/f.dat"), "saved"));
    SetModified(dir.filePath("backup/f.dat"), 3600);
    EXPECT_EQ(common::BackupHoldState(path), HoldState::None);
    EXPECT_FALSE(QFile::exists(marker));
    common::SetBackupFolder(QString());
}
