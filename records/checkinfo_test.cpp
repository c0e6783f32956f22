/*
 * Checks the check-info record from the outside: the field table, the fixed-width text fields, the
 * packed bytes, the INI section and the test that tells the two file kinds apart. Record cases set
 * fields through SetField, send the record through a writer, and compare exact bytes or what a
 * reader brings back. File cases each work in a temporary directory of their own, so they share no
 * state and may run in any order. Offsets, sizes and sample defaults are expected as literals, so
 * a table change that alters the stored form fails here.
 */
#include "records/checkinfo.h"

#include "common/testing.h"
#include "platform/profile/profile.h"
#include "records/binaryrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// Each value carries its key number, so swapped fields show up in a comparison: the field with
// keyNo 13 holds "v13" padded with blanks.
CheckInfo Filled()
{
    CheckInfo ci;
    for (const auto& f : kCheckInfoFields)
        SetField(ci, f, QStringLiteral("v%1").arg(f.keyNo));
    return ci;
}

// The default "<missing>" tells an absent key from an empty one: a line "Locks=" gives "", no line
// at all gives "<missing>". Reading through the profile layer also keeps ReadCheckInfoIni, which
// writes defaults back, out of the check.
QString IniValue(const QString& file, const QString& key)
{
    QString out;
    profile::GetPrivateProfileString(QStringLiteral("Check Info"), key, QStringLiteral("<missing>"), out, 1000, file);
    return out;
}

}  // namespace

TEST(CheckInfoTable, KeyOrderWidthsAndOffsetsCoverThePackedForm)
{
    // Fields tile bytes 0..1224 without gap or overlap; Reserved fills the rest.
    QByteArray used(kCheckInfoPackedSize, 0);
    for (int i = 0; i < kCheckInfoKeyCount; ++i) {
        const auto& f = kCheckInfoFields[i];
        EXPECT_EQ(f.keyNo, i + 1);
        // Counts how many fields claim each byte: a gap leaves 0 and an overlap gives 2, so only
        // an exact tiling makes the first 1224 counts all 1. The 500 bytes of Reserved then end
        // the record at 1724.
        for (int b = f.offset; b < f.offset + f.width; ++b)
            used[b] = static_cast<char>(used[b] + 1);
    }
    EXPECT_EQ(used.left(1224), QByteArray(1224, 1));
    EXPECT_EQ(CheckInfoFieldByKey("Comments")->offset, 870);
    EXPECT_EQ(CheckInfoFieldByKey("Comments")->width, 234);
    EXPECT_EQ(CheckInfoFieldByKey("FulcrumLength")->offset, 1204);
    EXPECT_EQ(CheckInfoFieldByCaption("Valve Spring Rate"), CheckInfoFieldByKey("SpringRate"));
    EXPECT_EQ(CheckInfoFieldByCaption("valve spring rate"), nullptr);
    EXPECT_EQ(CheckInfoFieldsOf(CheckInfoCategory::General).size(), 2);
    EXPECT_EQ(CheckInfoFieldsOf(CheckInfoCategory::PushRod).size(), 8);
}

TEST(CheckInfoTable, DefaultsBySwitchAndForm)
{
    struct Case {
        const char* key;
        const char* xmlOn;
        const char* iniOn;
        const char* xmlOff;
        const char* iniOff;
    };
    // The rows show two patterns. DurationLashInt follows the switch: 360 in both forms when set,
    // then 1 in XML and empty in INI when cleared. TestNumber ignores it: always Morvanel in XML
    // and empty in INI.
    const Case cases[] = {
        {"TestNumber", "Morvanel", "", "Morvanel", ""},
        {"DurationLashInt", "360", "360", "1", ""},
        {"LashExh", "0.02", "0.02", "1", ""},
        {"RockerStyle", "Standard", "Standard", "1", ""},
        {"ValveStemDiameter", "1", "", "1", ""},
        {"PushRods", "VOSTRA 5/16", "", "VOSTRA 5/16", ""},
        {"PushRodWeightExh", "0", "0", "1", ""},
        {"Comments", "Comment", "", "Comment", ""},
    };
    for (const auto& c : cases) {
        const auto* f = CheckInfoFieldByKey(c.key);
        ASSERT_NE(f, nullptr) << c.key;
        EXPECT_EQ(CheckInfoDefault(*f, CheckInfoForm::Xml, true), c.xmlOn) << c.key;
        EXPECT_EQ(CheckInfoDefault(*f, CheckInfoForm::Ini, true), c.iniOn) << c.key;
        EXPECT_EQ(CheckInfoDefault(*f, CheckInfoForm::Xml, false), c.xmlOff) << c.key;
        EXPECT_EQ(CheckInfoDefault(*f, CheckInfoForm::Ini, false), c.iniOff) << c.key;
    }
    // The XML form never has an empty default.
    for (const auto& f : kCheckInfoFields) {
        EXPECT_FALSE(CheckInfoDefault(f, CheckInfoForm::Xml, true).isEmpty()) << f.key;
        EXPECT_FALSE(CheckInfoDefault(f, CheckInfoForm::Xml, false).isEmpty()) << f.key;
    }
}

TEST(CheckInfoRecord, FreshRecordIsNulsAndFieldsArePaddedOrCut)
{
    CheckInfo ci;
    EXPECT_EQ(ci.TestNumber, QString(50, QChar(0)));
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("TestNumber")), QString());
    const auto& tn = *CheckInfoFieldByKey("TestNumber");
    SetField(ci, tn, QString(60, QLatin1Char('x')));
    EXPECT_EQ(ci.TestNumber, QString(50, QLatin1Char('x')));
    SetField(ci, tn, QStringLiteral(" A B "));
    EXPECT_EQ(ci.TestNumber.size(), 50);
    EXPECT_EQ(FieldText(ci, tn), QStringLiteral("A B"));
    // A mark in the spare bytes shows that ClearFields changes the text fields only.
    ci.Reserved[3] = 'r';
    ClearFields(ci);
    EXPECT_EQ(ci.TestNumber, QString(50, QLatin1Char(' ')));
    EXPECT_EQ(ci.Reserved[3], 'r');
}

TEST(CheckInfoPacked, GoldenBytesAtOffsetsAndRoundTrip)
{
    CheckInfo ci = Filled();
    SetField(ci, *CheckInfoFieldByKey("Comments"), QStringLiteral("Pr\u00fcfung \u20ac"));
    ci.Reserved[0] = 'R';
    RecordWriter w;
    WritePacked(w, ci);
    const QByteArray b = w.Data();
    ASSERT_EQ(b.size(), kCheckInfoPackedSize);
    EXPECT_EQ(b.mid(0, 3), "v1 ");
    EXPECT_EQ(b.mid(49, 3), " v2");
    // One byte per character: the nine characters of the text, with 0xFC and 0x80 among them, plus
    // one padding blank make ten. The literal is split after \xfc because the f behind it would be
    // read as another hex digit.
    EXPECT_EQ(b.mid(870, 10), "Pr\xfc" "fung \x80 ");
    // Byte order is not key order: RockerStyle, key 21, lies at 1104, in front of SpringRate, key
    // 13, at 1134.
    EXPECT_EQ(b.mid(1104, 4), "v21 ");  // RockerStyle
    EXPECT_EQ(b.mid(1134, 4), "v13 ");  // SpringRate
    EXPECT_EQ(b.mid(1204, 4), "v22 ");  // FulcrumLength
    // Checks the seam: byte 1223 is the last padding blank of the text fields, 1224 the first byte
    // of Reserved.
    EXPECT_EQ(b.mid(1223, 2), " R");
    EXPECT_EQ(b.mid(1225), QByteArray(499, '\0'));

    // A record read back from inside a larger block.
    const QByteArray block = QByteArray("HEAD") + b + QByteArray("TAIL");
    RecordReader r(block, 4);
    CheckInfo back;
    ReadPacked(r, back);
    EXPECT_FALSE(r.Failed());
    // From 4 the reader must stop at 1728, right before TAIL, having taken one record and no more.
    EXPECT_EQ(r.Position(), 4 + kCheckInfoPackedSize);
    EXPECT_EQ(back, ci);

    // A never-assigned record is stored as zero bytes.
    RecordWriter z;
    WritePacked(z, CheckInfo());
    EXPECT_EQ(z.Data(), QByteArray(kCheckInfoPackedSize, '\0'));

    // A short block fails without reading out of bounds.
    RecordReader shortReader(b.left(100));
    ReadPacked(shortReader, back);
    EXPECT_TRUE(shortReader.Failed());
}

TEST(CheckInfoIni, RoundTripKeepsOtherSectionsAndTrimsValues)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.CHK");
    WriteBytes(file, "[Other]\r\nA=1\r\n");
    CheckInfo ci = Filled();
    SetField(ci, *CheckInfoFieldByKey("TestNumber"), QStringLiteral(" Name "));
    QString error;
    ASSERT_TRUE(WriteCheckInfoIni(file, ci, &error)) << error.toStdString();
    EXPECT_EQ(IniValue(file, "TestNumber"), "Name");
    EXPECT_TRUE(ReadBytes(file).startsWith("[Other]\r\nA=1\r\n[Check Info]\r\nTestNumber=Name\r\n"));

    CheckInfo back;
    ASSERT_TRUE(ReadCheckInfoIni(file, back, true));
    // The file holds the trimmed name, so the expected record is changed to match. Reserved has no
    // key in the INI form, so it is copied over to keep it out of the comparison.
    SetField(ci, *CheckInfoFieldByKey("TestNumber"), QStringLiteral("Name"));
    back.Reserved = ci.Reserved;
    EXPECT_EQ(back, ci);

    // A new file starts with the section line and the TestNumber line, and passes the kind test.
    const QString fresh = dir.filePath("new.CHK");
    ASSERT_TRUE(WriteCheckInfoIni(fresh, ci));
    EXPECT_TRUE(ReadBytes(fresh).startsWith("[Check Info]\r\nTestNumber=Name\r\n"));
    bool iniForm = false;
    EXPECT_TRUE(MorvanelCheckInfoFile(fresh, &iniForm));
    EXPECT_TRUE(iniForm);
}

TEST(CheckInfoIni, LineBreaksAtTheEndsSaveAgainToTheSameBytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.CHK");
    CheckInfo ci = Filled();
    // Each break becomes one blank, CR LF counting as one, which gives " first second ". The outer
    // blanks must not survive in the file: the field reads back trimmed, and a second save would
    // then write different bytes.
    SetField(ci, *CheckInfoFieldByKey("Comments"), QStringLiteral("\rfirst\r\nsecond\n"));
    ASSERT_TRUE(WriteCheckInfoIni(file, ci));
    EXPECT_EQ(IniValue(file, "Comments"), "first second");
    const QByteArray once = ReadBytes(file);

    CheckInfo back;
    ASSERT_TRUE(ReadCheckInfoIni(file, back, true));
    ASSERT_TRUE(WriteCheckInfoIni(file, back));
    EXPECT_EQ(ReadBytes(file), once);
}

TEST(CheckInfoIni, MissingOrEmptyKeysGainExactlyTheNonEmptyDefaults)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vt.dat");
    // TestNumber has a value, LiftInt is empty with the default 620, and Locks is empty without a
    // default. ObjectOfTest is absent without a default and must stay absent.
    WriteBytes(file, "[Check Info]\r\nTestNumber=T1\r\nLiftInt=\r\nLocks=\r\n");
    CheckInfo ci;
    ASSERT_TRUE(ReadCheckInfoIni(file, ci, true));
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("TestNumber")), "T1");
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("LiftInt")), "620");
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("ObjectOfTest")), "");
    // Numeric defaults were written; text keys were not added; the empty text key stays empty.
    const QStringList keys = profile::ProfileKeys("Check Info", file);
    EXPECT_EQ(IniValue(file, "LiftInt"), "620");
    EXPECT_EQ(IniValue(file, "SpringRate"), "500");
    EXPECT_EQ(IniValue(file, "ObjectOfTest"), "<missing>");
    EXPECT_EQ(IniValue(file, "Locks"), "");
    int numeric = 0;
    for (const auto& f : kCheckInfoFields)
        numeric += QByteArray(f.iniDefault).isEmpty() ? 0 : 1;
    EXPECT_EQ(keys.size(), 3 + numeric - 1);  // LiftInt was present already

    // With the switch cleared nothing is added and numeric keys read as empty.
    const QString other = dir.filePath("vt2.dat");
    const QByteArray before = "[Check Info]\r\nTestNumber=T1\r\n";
    WriteBytes(other, before);
    // ci still holds 620 from the read above, so the empty LiftInt below also proves that a key
    // without a value replaces the old text.
    ASSERT_TRUE(ReadCheckInfoIni(other, ci, false));
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("LiftInt")), "");
    EXPECT_EQ(ReadBytes(other), before);
}

TEST(CheckInfoIni, UnwritableFileIsReportedWithItsPathAndStaysWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ro.CHK");
    const QByteArray before = "[Check Info]\r\nTestNumber=Old\r\n";
    WriteBytes(file, before);
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    QString error;
    EXPECT_FALSE(WriteCheckInfoIni(file, Filled(), &error));
    EXPECT_TRUE(error.contains(file));
    EXPECT_EQ(ReadBytes(file), before);
    CheckInfo ci;
    error.clear();
    // A failed write-back does not undo the read: the result is false, yet ci already holds the
    // defaults, as LiftInt shows below.
    EXPECT_FALSE(ReadCheckInfoIni(file, ci, true, &error));  // defaults could not be written back
    EXPECT_TRUE(error.contains(file));
    EXPECT_EQ(FieldText(ci, *CheckInfoFieldByKey("LiftInt")), "620");
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(CheckInfoKindTest, LineTwoDecides)
{
    struct Case {
        QByteArray content;
        bool ok;
        bool ini;
    };
    // A blank in front of TestNumber= fails the INI form, while <CheckInfo> may follow
    // indentation. Both are case-sensitive.
    const Case cases[] = {
        {"[Check Info]\r\nTestNumber=A\r\n", true, true},
        {"[Check Info]\nTestNumber=\n", true, true},
        {"<CycleConfigData>\r\n        <CheckInfo>\r\n", true, false},
        {"<CycleConfigData>\n<CheckInfo>", true, false},
        {"[Check Info]\r\ntestnumber=A\r\n", false, false},
        {"<CycleConfigData>\r\n<checkinfo>\r\n", false, false},
        {"[Check Info]\r\n", false, false},
        {"TestNumber=A", false, false},
        {"", false, false},
        {"[Check Info]\r\n TestNumber=A\r\n", false, false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("k%1.CHK").arg(n++));
        WriteBytes(file, c.content);
        // Both start values are tried, since a single one could equal the expected flag by chance
        // and hide a flag that was never set, or one changed on failure.
        for (bool start : {true, false}) {
            bool iniForm = start;
            EXPECT_EQ(MorvanelCheckInfoFile(file, &iniForm), c.ok) << c.content.constData();
            EXPECT_EQ(iniForm, c.ok ? c.ini : start) << c.content.constData();
        }
    }
    bool iniForm = true;
    EXPECT_FALSE(MorvanelCheckInfoFile(dir.filePath("missing.CHK"), &iniForm));
    EXPECT_TRUE(iniForm);
}

// NULs behind a line break: the reader keeps the value the writer writes, so a second save changes nothing.
TEST(CheckInfoIni, NulsAndLineBreaksAtTheStartReadAsTheyAreSaved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.CHK");
    // The length is passed because the literal contains NULs, where the constructor would
    // otherwise stop. It is 14 bytes for the section line, 19 for TestNumber and 20 for
    // CamshaftNumber, 53 in all; it must be recounted when the text changes.
    WriteBytes(file, QByteArray("[Check Info]\r\nTestNumber=\r\0\0abc\r\nCamshaftNumber=\0\r\0\r\n", 53));
    CheckInfo first;
    ASSERT_TRUE(ReadCheckInfoIni(file, first, false));
    EXPECT_EQ(FieldText(first, *CheckInfoFieldByKey("TestNumber")), "abc");
    EXPECT_EQ(FieldText(first, *CheckInfoFieldByKey("CamshaftNumber")), "");
    ASSERT_TRUE(WriteCheckInfoIni(file, first));
    const QByteArray once = ReadBytes(file);
    CheckInfo second;
    ASSERT_TRUE(ReadCheckInfoIni(file, second, false));
    EXPECT_EQ(second, first);
    ASSERT_TRUE(WriteCheckInfoIni(file, second));
    EXPECT_EQ(ReadBytes(file), once);
}
