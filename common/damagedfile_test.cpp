#include "common/damagedfile.h"
#include "common/testing.h"

#include <QFile>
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
        {"[A]\r\n[B]\r\n[C]\r\ny=2", ""},  // an editor left the line end off
        {"[A]\r\n[B]\r\n[C]", ""},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("f.ini");
        ASSERT_TRUE(testing_support::WriteBytes(path, c.bytes));
        const QString damage = common::IniDamage(common::ReadIniLayout(path), kSections, QStringLiteral("test"));
        if (*c.damage == 0) EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        else EXPECT_TRUE(damage.contains(QLatin1String(c.damage))) << damage.toStdString();
    }
    EXPECT_TRUE(common::IniDamage(common::ReadIniLayout(dir.filePath("missing")), kSections, "test").isEmpty());
    EXPECT_TRUE(common::IniDamage(common::ReadIniLayout(dir.path()), kSections, "test").contains("cannot be read"));
}

// Names are matched without regard to case (Latin-1 letters too) and trimmed, as are values; a key
// given twice keeps its last value, a section given twice holds the keys of both, and lines before
// the first section or without "=" are no keys. The file's layout is its bytes' layout.
TEST(DamagedFile, TheLayoutFindsKeysWhateverTheirCaseAndSpacing) {
    const QByteArray bytes = "x=before\r\n [Main] \r\n  Speed Max = 10 \r\nspeed max=20\r\nno key\r\n"
                             "[\xc4nderung]\r\n\xdcBER=\xe4 b\r\n[MAIN]\r\nLast=3\r\n";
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
            {"main", "SPEED MAX", "20"}, {" Main ", "last", "3"}, {"\xe4NDERUNG", "\xfcber", "\xe4 b"},
            {"main", "x", ""},           {"main", "no key", ""},
        };
        for (const auto& k : keys)
            EXPECT_EQ(layout.Value(QString::fromLatin1(k.section), QString::fromLatin1(k.key)), QString::fromLatin1(k.value))
                << k.section << " " << k.key;
        EXPECT_TRUE(layout.HasSection(QString::fromLatin1("\xc4NDERUNG")));
        EXPECT_FALSE(layout.HasSection("x"));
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
