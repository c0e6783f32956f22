/*
 * Checks the XML reader and writer against real files in a temporary folder. One test writes and
 * rereads each field, one covers missing and empty elements, and one makes reading or saving fail
 * and compares the bytes afterwards. Where scripted dialogs are in place, message boxes are
 * captured instead of waiting for an operator.
 */
#include "checkinfo/checkinfoxml.h"

#include "common/testing.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace checkinfo;
using namespace records;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {
const QString kRoot = QStringLiteral("CycleConfigData");
const QByteArray kTemplate = "<CycleConfigData>\r\n        <CheckInfo>\r\n        </CheckInfo>\r\n</CycleConfigData>\r\n";

// The key must be in the field table, because the lookup result is dereferenced unchecked.
QString Text(const CheckInfo& ci, const char* key) { return FieldText(ci, *CheckInfoFieldByKey(key)); }
}  // namespace

TEST(CheckInfoXml, RoundTripFromTemplateAndKindTest)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("CIBackup.xml");
    WriteBytes(templ, kTemplate);
    CheckInfo ci;
    // The key number makes each value unique, so swapped fields would show; the outer blanks test
    // trimming and the & and < test escaping.
    for (const auto& f : kCheckInfoFields)
        SetField(ci, f, QStringLiteral(" v%1 & <x> ").arg(f.keyNo));
    const QString file = dir.filePath("new.CHK");
    QString error;
    ASSERT_TRUE(SaveCheckInfoXml(file, kRoot, ci, templ, &error)) << error.toStdString();
    // Starts as true so that the check below proves the call set it to false.
    bool iniForm = true;
    EXPECT_TRUE(MorvanelCheckInfoFile(file, &iniForm));
    EXPECT_FALSE(iniForm);
    EXPECT_TRUE(ReadBytes(file).contains("<TestNumber>v1 &amp; &lt;x></TestNumber>"));

    CheckInfo back;
    ASSERT_TRUE(ReadCheckInfoXml(file, kRoot, back, true));
    for (const auto& f : kCheckInfoFields)
        EXPECT_EQ(FieldText(back, f), QStringLiteral("v%1 & <x>").arg(f.keyNo)) << f.key;
}

TEST(CheckInfoXml, MissingElementsGainDefaultsEmptyOnesStayEmpty)
{
    dialogs::ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath("c.xml");
    WriteBytes(file, "<CycleConfigData>\r\n<CheckInfo>\r\n<TestNumber></TestNumber>\r\n</CheckInfo>\r\n</CycleConfigData>\r\n");
    // The order matters: the true pass stores 620 for LiftInt in the file, and the false pass then
    // finds that element and does not apply its own default of 1.
    for (bool useDefault : {true, false}) {
        CheckInfo ci;
        ASSERT_TRUE(ReadCheckInfoXml(file, kRoot, ci, useDefault));
        EXPECT_EQ(Text(ci, "TestNumber"), "");  // empty element: no default
        EXPECT_EQ(Text(ci, "ObjectOfTest"), "Test Engine");
        EXPECT_EQ(Text(ci, "LiftInt"), "620");  // created by the first read, read back by the second
    }
    // A fresh file with an empty group, so the defaults for false do apply here.
    const QString cleared = dir.filePath("d.xml");
    WriteBytes(cleared, "<CycleConfigData>\r\n<CheckInfo/>\r\n</CycleConfigData>\r\n");
    CheckInfo ci;
    ASSERT_TRUE(ReadCheckInfoXml(cleared, kRoot, ci, false));
    EXPECT_EQ(Text(ci, "LiftInt"), "1");
    EXPECT_EQ(Text(ci, "ValveStemDiameter"), "1");
    // Looks in the file itself, since a default set only in the record would pass the checks
    // above.
    EXPECT_TRUE(ReadBytes(cleared).contains("<Comments>Comment</Comments>"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST(CheckInfoXml, UnparsableOrUnwritableFilesStayWhole)
{
    dialogs::ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.xml");
    // Breaks off inside a tag, so it cannot be parsed.
    const QByteArray garbage = "<CycleConfigData>\r\n<CheckInfo>\r\n<oops";
    WriteBytes(bad, garbage);
    CheckInfo ci;
    // A non-empty value shows whether the failed read overwrote the record.
    SetField(ci, kCheckInfoFields[0], "kept");
    QString error;
    EXPECT_FALSE(ReadCheckInfoXml(bad, kRoot, ci, true, &error));
    EXPECT_EQ(Text(ci, "TestNumber"), "kept");
    EXPECT_FALSE(SaveCheckInfoXml(bad, kRoot, ci, QString(), &error));
    EXPECT_TRUE(error.contains(bad));
    EXPECT_EQ(ReadBytes(bad), garbage);

    const QString ro = dir.filePath("ro.xml");
    WriteBytes(ro, kTemplate);
    // The owner can still read the file, so its bytes can be compared after the refused save.
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    // Cleared so that text left from the first file cannot affect the next check.
    error.clear();
    EXPECT_FALSE(SaveCheckInfoXml(ro, kRoot, ci, QString(), &error));
    EXPECT_TRUE(error.contains(ro));
    EXPECT_EQ(ReadBytes(ro), kTemplate);
}
