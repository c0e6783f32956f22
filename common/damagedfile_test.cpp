#include "common/damagedfile.h"
#include "common/testing.h"

#include <QDateTime>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QStringList kSections = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
}

TEST(DamagedFile, TellsEachKindOfDamageAndNothingOfAWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray bytes;
        const char* damage;  // part of the text; "" for whole
    } cases[] = {
        {"[A]\r\nx=1\r\n[b]\r\n[C]\r\ny=2\r\n", ""},
        {"", "it is empty"},
        {"\x01\xff garbage = 3\n\x7f", "holds none of the sections of a test file"},
        {"[A]\r\nx=1\r\n[B]\r\n", "it is cut short: [C] is missing"},
        {"[A]\r\nx=1\r\n", "[B], [C] are missing"},
        {"[A]\r\n[B]\r\n[C]\r\nyes", "its last line stops in the middle"},
        {"[A]\r\n[B]\r\n[C]\r\ny=2", "its last line stops in the middle"},  // cut inside the value
        {"[A]\r\n[B]\r\n[C]", "its last line stops in the middle"},
        {"[A]\r\n[B]\r\n[C]\r", ""},
        // Lines that end in CR alone are told as that, not as sections or keys missing.
        {"[A]\rx=1\r[B]\r[C]\ry=2\r", "its lines end in CR alone"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("f.ini");
        ASSERT_TRUE(testing_support::WriteBytes(path, c.bytes));
        const QString damage = common::IniDamage(common::ReadIniLayout(path), kSections, QStringLiteral("test"));
        if (*c.damage == 0) EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        else EXPECT_TRUE(damage.contains(QLatin1String(c.damage))) << damage.toStdString();
    }
    EXPECT_TRUE(common::IniDamage(common::ReadIniLayout(dir.filePath("missing")), kSections, "test").isEmpty());
    EXPECT_EQ(common::IniDamage(common::ReadIniLayout(dir.path()), kSections, "test"), "it cannot be read (it is a folder)");
}

// The layout is the file as the settings-file reader reads it: names are matched without regard to
// case (Latin-1 letters too) and trimmed, as are values; a key given twice keeps its first value, a
// section given again is not read, and lines before the first section or without "=" are no keys; a
// UTF-8 byte-order mark is no part of the first line, and LF ends a line as CRLF does. The file's
// layout is its bytes' layout.
TEST(DamagedFile, TheLayoutFindsKeysWhateverTheirCaseAndSpacing) {
    const QByteArray body = "x=before\r\n [Main] \r\n  Speed Max = 10 \r\nspeed max=20\r\nno key\r\n;Skip=1\r\n"
                            "[\xc4nderung]\r\n\xdcBER=\xe4 b\r\n[MAIN]\r\nLast=3\r\n";
    const QByteArray forms[] = {body, "\xEF\xBB\xBF" + body, QByteArray(body).replace("\r\n", "\n")};
    for (const QByteArray& bytes : forms) {
        SCOPED_TRACE(bytes.left(6).toHex().constData());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("f.ini");
        ASSERT_TRUE(testing_support::WriteBytes(path, bytes));
        for (const common::IniLayout& layout : {common::IniLayoutOf(bytes), common::ReadIniLayout(path)}) {
            EXPECT_EQ(layout.sections, (QStringList{"Main", QString::fromLatin1("\xc4nderung")}));
            const struct {
                const char* section;
                const char* key;
                const char* value;
            } keys[] = {
                {"main", "SPEED MAX", "10"}, {" Main ", "last", ""}, {"\xe4NDERUNG", "\xfcber", "\xe4 b"},
                {"main", "x", ""},           {"main", "no key", ""}, {"main", ";skip", ""},
            };
            for (const auto& k : keys)
                EXPECT_EQ(layout.Value(QString::fromLatin1(k.section), QString::fromLatin1(k.key)), QString::fromLatin1(k.value))
                    << k.section << " " << k.key;
            EXPECT_TRUE(layout.HasSection(QString::fromLatin1("\xc4NDERUNG")));
            EXPECT_FALSE(layout.HasSection("x"));
        }
    }
}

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
