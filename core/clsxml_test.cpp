/*
 * Checks how clsXML keeps settings in an XML file laid out as root, group and parameter. A test
 * names the file, root and group through Prepare, opens the store, then fills Parameter,
 * DefaultValue or NewValue before a read or write call. Entries read or written stay in memory
 * until SaveXmlFile, a second OpenXmlFile or the end of the object's scope, so the tests compare
 * the raw bytes on disk around those points. A second store on the same path shows what reached
 * the file. The closing tests cover the wording given to damaged files.
 */
#include "core/clsxml.h"
#include "common/damagedfile.h"

#include "common/fulldisk_testing.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a test its own temporary directory and scripted dialogs for its whole run. The file at
// `path` does not exist at first: a test that needs one calls WriteFile. Message boxes are
// recorded in `script`, where a test can count them.
class XmlStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Cycle Configurations.xml");
    }
    // Sets what must be in place before OpenXmlFile: the file, the root element's name and the
    // group. Application can be changed later, with the store open, to address another group.
    void Prepare(clsXML& x, const QString& group = "CycleOptions") {
        x.XmlFile = path;
        x.xMLRoot = "CycleConfigData";
        x.Application = group;
    }
    // Replaces the whole file. It is opened without text mode, so the line endings in `text` reach
    // the disk unchanged on any platform. A failed assertion here leaves only this helper, not the
    // calling test.
    void WriteFile(const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The marker tells a file that cannot be opened from one that is empty.
    QByteArray FileBytes() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Leaves Parameter and DefaultValue set on the store, and a later WriteXmlFile uses that same
    // Parameter.
    QString Read(clsXML& x, const QString& param, const QString& def = "") {
        x.Parameter = param;
        x.DefaultValue = def;
        return x.ReadXmlFile().toString();
    }
    QTemporaryDir dir;
    QString path;
    dialogs::ScopedScriptedDialogs script;
};

}  // namespace

// CreateXmlFile needs no open store and writes the complete document at once. The exact bytes pin
// the layout: eight spaces for each level, CRLF endings and a blank line at the end.
TEST_F(XmlStoreTest, CreateXmlFileWritesTheOneEntry) {
    clsXML x;
    Prepare(x);
    x.Parameter = "NumberOfSteps";
    x.DefaultValue = "10";
    x.CreateXmlFile();
    EXPECT_EQ(FileBytes(), QByteArray("<CycleConfigData>\r\n        <CycleOptions>\r\n"
                                      "                <NumberOfSteps>10</NumberOfSteps>\r\n"
                                      "        </CycleOptions>\r\n</CycleConfigData>\r\n\r\n"));
    // With no parameter name only the empty group is written. The earlier entry is gone, because
    // the call replaces the file instead of adding to it.
    x.Parameter.clear();
    x.CreateXmlFile();
    EXPECT_EQ(FileBytes(), QByteArray("<CycleConfigData>\r\n        <CycleOptions>\r\n        </CycleOptions>\r\n"
                                      "</CycleConfigData>\r\n\r\n"));
    // An empty default is written as 0 here, unlike a read, which creates a missing entry with the
    // text Default.
    x.Parameter = "A";
    x.DefaultValue.clear();
    x.CreateXmlFile();
    EXPECT_TRUE(FileBytes().contains("<A>0</A>"));
}

// The inner scope makes the store close through its destructor, which is one of the points where
// created entries are saved. The later stores then check the result from disk.
TEST_F(XmlStoreTest, MissingEntriesAreCreatedWithTheirDefaultsAndSavedTogetherWhenTheStoreCloses) {
    {
        clsXML x;
        Prepare(x);
        x.OpenXmlFile();
        ASSERT_TRUE(x.IsOpen());
        // Whatever the open left on disk is the baseline; the reads that follow must not change
        // it.
        const QByteArray created = FileBytes();
        EXPECT_EQ(Read(x, "NumberOfCycles", "12"), "12");
        // An empty default is replaced by the word Default, both in the result and in the
        // DefaultValue field, so a caller that reuses the field sees the changed text.
        EXPECT_EQ(Read(x, "Description", ""), "Default");
        EXPECT_EQ(x.DefaultValue, "Default");
        EXPECT_EQ(Read(x, "NumberOfCycles", "99"), "12");  // the store holds what it created
        EXPECT_EQ(FileBytes(), created);                     // one save, when the store closes
        x.XmlFile = dir.filePath("elsewhere.xml");            // the save goes to the file that was opened
    }
    const QByteArray onDisk = FileBytes();
    EXPECT_TRUE(onDisk.contains("<NumberOfCycles>12</NumberOfCycles>")) << onDisk.constData();
    EXPECT_TRUE(onDisk.startsWith("<CycleConfigData>"));
    // The group starts on the second line, right below the root, which pins the line layout of a
    // saved file.
    EXPECT_TRUE(onDisk.split('\n')[1].contains("<CycleOptions>"));
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere.xml")));
    // Opened again (or saved), the same store first saves what it created.
    clsXML x;
    // StopCycle exists only in memory after the read. The second OpenXmlFile must save it before
    // loading the file again, or the entry would be lost.
    Prepare(x);
    x.OpenXmlFile();
    EXPECT_EQ(Read(x, "StopCycle", "3"), "3");
    x.OpenXmlFile();
    EXPECT_TRUE(FileBytes().contains("<StopCycle>3</StopCycle>"));
    // The defaults given here differ from the stored values, so a result of 99 or x would mean
    // that the entry had not been saved.
    clsXML again;
    Prepare(again);
    again.OpenXmlFile();
    EXPECT_EQ(Read(again, "NumberOfCycles", "99"), "12");
    EXPECT_EQ(Read(again, "Description", "x"), "Default");
}

// With limits 1 and 10, 25 reads as 10, 0.5 as 1 and 7 as itself. Text that is no number reads as
// the minimum. The limits shape the returned value alone: the save at the end must still hold 25
// and abc.
TEST_F(XmlStoreTest, ClampIsReturnedOnly) {
    WriteFile("<CycleConfigData>\r\n<G><A>25</A><B>0.5</B><C>abc</C><D>7</D></G>\r\n</CycleConfigData>\r\n");
    clsXML x;
    Prepare(x, "G");
    x.OpenXmlFile();
    x.UseMaxMin = true;
    x.MinValue = 1;
    x.MaxValue = 10;
    EXPECT_EQ(Read(x, "A"), "10");
    EXPECT_EQ(Read(x, "B"), "1");
    EXPECT_EQ(Read(x, "C"), "1");
    EXPECT_EQ(Read(x, "D"), "7");
    // With the limits crossed the minimum wins: 25 reads as 0.5, not 0.25. The text has no zero
    // before the point.
    x.MinValue = 0.5f;
    x.MaxValue = 0.25f;
    EXPECT_EQ(Read(x, "A"), ".5");
    x.SaveXmlFile();
    const QByteArray onDisk = FileBytes();
    EXPECT_TRUE(onDisk.contains("<A>25</A>"));
    EXPECT_TRUE(onDisk.contains("<C>abc</C>"));
}

// Neither group exists when its first value is written, so WriteXmlFile has to create both the
// group and the entry.
TEST_F(XmlStoreTest, WritesCreateGroupsAndAreEscaped) {
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    x.Application = "RPMStepInfoSet1";
    x.Parameter = "Step_1_RPM";
    // An empty value is written first and then replaced, so the second write must find the
    // existing entry. The read below expects 1500.
    x.NewValue = "";
    x.WriteXmlFile();
    x.NewValue = "1500";
    x.WriteXmlFile();
    x.Application = "CheckInfo";
    x.Parameter = "Notes";
    x.NewValue = "a < b & \"c\"";
    x.WriteXmlFile();
    x.SaveXmlFile();
    // A successful save also closes the store; further work needs another OpenXmlFile.
    EXPECT_FALSE(x.IsOpen());
    const QByteArray onDisk = FileBytes();
    EXPECT_TRUE(onDisk.startsWith("<CycleConfigData>"));
    EXPECT_FALSE(onDisk.contains("<?xml"));
    clsXML again;
    Prepare(again, "RPMStepInfoSet1");
    again.OpenXmlFile();
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(Read(again, "Step_1_RPM"), "1500");
    // Changing only the group on an open store is enough to read from another part of the file.
    // The markup characters come back as they were written.
    again.Application = "CheckInfo";
    EXPECT_EQ(Read(again, "Notes"), "a < b & \"c\"");
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

// An entry's name becomes an element name, so a name XML does not allow must be refused before it
// reaches the document. Reading one gives the default and creates nothing.
TEST_F(XmlStoreTest, AnInvalidNameWritesNothing) {
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    // This save brings the file into the store's own layout first, so that a later difference can
    // only come from the refused names.
    x.SaveXmlFile();
    const QByteArray before = FileBytes();
    x.OpenXmlFile();
    // The names start with a digit, hold a space, hold markup, or are empty.
    for (const char* bad : {"1abc", "a b", "a<b", ""}) {
        x.Parameter = bad;
        x.NewValue = "1";
        x.WriteXmlFile();
        x.DefaultValue = "5";
        EXPECT_EQ(x.ReadXmlFile().toString(), "5") << bad;
    }
    x.SaveXmlFile();
    EXPECT_EQ(FileBytes(), before);
}

// A file whose root differs from xMLRoot belongs to something else. Reads fall back to the default
// and writes add no group to it.
TEST_F(XmlStoreTest, AForeignRootIsNeverAppendedTo) {
    const QByteArray foreign = "<CheckInfo>\r\n  <Part>Cam</Part>\r\n</CheckInfo>\r\n";
    WriteFile(foreign);
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    EXPECT_EQ(Read(x, "NumberOfSteps", "10"), "10");
    // Parameter is still NumberOfSteps from the read above, so this attempts to write the entry
    // that was just found missing.
    x.NewValue = "3";
    x.WriteXmlFile();
    EXPECT_EQ(FileBytes(), foreign);
    x.SaveXmlFile();
    EXPECT_FALSE(FileBytes().contains("CycleOptions"));
}

// With ReadOnly set, a missing entry still gives its default but is listed by MissingValues as
// group/parameter instead of being created. An explicit save returns false, and the end of the
// scope must not save either.
TEST_F(XmlStoreTest, AFileOpenedToBeReadIsNeverWritten) {
    const QByteArray held = "<CycleConfigData>\r\n   <CycleOptions>\r\n      <A>1</A>\r\n   </CycleOptions>\r\n</CycleConfigData>\r\n";
    WriteFile(held);
    {
        clsXML x;
        Prepare(x);
        x.ReadOnly = true;
        x.OpenXmlFile();
        ASSERT_TRUE(x.IsOpen());
        EXPECT_EQ(Read(x, "A", "9"), "1");
        EXPECT_EQ(Read(x, "B", "7"), "7");
        EXPECT_EQ(x.MissingValues(), QStringList{"CycleOptions/B"});
        EXPECT_FALSE(x.SaveXmlFile());
    }
    EXPECT_EQ(FileBytes(), held);
    // Not to be told: no box, the reason in LastError.
    WriteFile(held.left(40));
    // The 40 bytes end in the indentation before the A element, after 19 bytes for the root line
    // and 19 for the group line. Both elements are left open, so the parse fails.
    clsXML quiet;
    Prepare(quiet);
    quiet.ReportErrors = false;
    quiet.OpenXmlFile();
    EXPECT_FALSE(quiet.IsOpen());
    EXPECT_TRUE(quiet.LastError().startsWith("The file is damaged: ")) << quiet.LastError().toStdString();
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

// A damaged file may still hold values worth recovering, so no later call on the store may replace
// it.
TEST_F(XmlStoreTest, AFileThatDoesNotParseIsLeftUntouched) {
    const QByteArray broken = "<CycleConfigData><CycleOptions><A>1</A></CycleOpt";
    WriteFile(broken);
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    EXPECT_FALSE(x.IsOpen());
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    // The file, the reader's reason and the critical icon.
    const dialogs::Record box = script.MessageBoxes()[0];
    EXPECT_TRUE(box.text.startsWith("Error In XML File\r\n" + QDir::toNativeSeparators(path) + "\r\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("The file is damaged: ") && box.text.contains(" at line 1, column")) << box.text.toStdString();
    EXPECT_EQ(box.icon, "critical");
    // The last line of the box is the same text as LastError, so a caller that turns boxes off
    // loses no part of the reason.
    EXPECT_EQ(box.text.mid(box.text.lastIndexOf('\n') + 1), x.LastError());
    // A store that failed to open returns an empty text, not the default 9. A missing entry in an
    // open store behaves differently.
    EXPECT_EQ(Read(x, "A", "9"), "");
    x.NewValue = "2";
    x.WriteXmlFile();
    x.SaveXmlFile();
    EXPECT_EQ(FileBytes(), broken);
    // This store has a file name but was not opened. Saving it must not overwrite the file with an
    // empty document.
    clsXML never;
    never.XmlFile = path;
    never.SaveXmlFile();
    EXPECT_EQ(FileBytes(), broken);
}

// The inputs are a file cut short, a wrong closing tag and text without markup. LastError and the
// damage text of XmlVerdict must both keep to the same sentence form.
TEST_F(XmlStoreTest, AParseFaultReadsAsOneSentence) {
    // The parser's reason ends in a full stop of its own; the place follows it without one between.
    const QByteArray cases[] = {"<CycleConfigData><CycleOptions><A>1</A></CycleOpt", "<CycleConfigData><A>1</B></CycleConfigData>",
                                "garbage"};
    for (const QByteArray& bytes : cases) {
        WriteFile(bytes);
        clsXML x;
        Prepare(x);
        x.ReportErrors = false;
        x.OpenXmlFile();
        const QString damage = XmlVerdict(bytes, "CycleConfigData").damage;
        for (const QString& text : {x.LastError(), damage}) {
            SCOPED_TRACE(text.toStdString());
            // A letter must stand right before the place, so a full stop left between them fails
            // the match. The second pattern finds a full stop followed by more punctuation or a
            // space anywhere in the text.
            EXPECT_TRUE(text.contains(QRegularExpression("[a-z] at line \\d+, column \\d+")));
            EXPECT_FALSE(text.contains(QRegularExpression("\\.[,.;:( ]")));
        }
        EXPECT_TRUE(damage.startsWith("it does not parse (") && damage.endsWith("): it is cut short or garbage"));
    }
}

// A failed save has to show in the result or in LastError, and the old bytes must survive it. The
// test tries a full disk first and then a file without write permission.
TEST_F(XmlStoreTest, AFailedSaveIsReportedAndTheFileStays) {
    WriteFile("<CycleConfigData>\r\n<CycleOptions><NumberOfSteps>4</NumberOfSteps></CycleOptions>\r\n</CycleConfigData>\r\n");
    const QByteArray before = FileBytes();
    // A full disk: a changed value saved, and a created entry saved when the store closes.
    struct Case { const char* what; std::function<bool()> write; };
    const Case cases[] = {
        {"save", [&] {
             clsXML x;
             Prepare(x);
             x.OpenXmlFile();
             x.Parameter = "NumberOfSteps";
             // The 400 digits make the new document clearly longer than the old one.
             x.NewValue = QString(400, '7');
             x.WriteXmlFile();
             return x.SaveXmlFile() && x.LastError().isEmpty();
         }},
        {"default", [&] {
             clsXML x;
             Prepare(x);
             x.OpenXmlFile();
             // The created entry is the only change. OpenXmlFile's own result is not used here, so
             // LastError is what tells whether the save inside it failed.
             const bool read = Read(x, "NumberOfCycles", "12") == "12";
             x.OpenXmlFile();  // closes the store: its created entries are saved first
             return read && x.LastError().isEmpty();
         }},
    };
    for (const Case& c : cases) {
        const auto r = testing_support::CheckFullDiskWrite(path, c.write);
        EXPECT_TRUE(r.ProbeSucceeded()) << c.what;
        EXPECT_TRUE(r.Held()) << c.what << ": " << r.Describe().toStdString();
    }
    EXPECT_EQ(FileBytes(), before);

    // The owner can still read the file, so opening succeeds and the failure comes at the save,
    // with the path at the start of the message.
    QFile::setPermissions(path, QFile::ReadOwner);
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    x.Parameter = "NumberOfSteps";
    x.NewValue = "5";
    x.WriteXmlFile();
    EXPECT_FALSE(x.SaveXmlFile());
    EXPECT_TRUE(x.LastError().startsWith(path)) << x.LastError().toStdString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(XmlStoreTest, ValuesXmlCannotHoldLeaveTheSavedFileReadable) {
    // What the store keeps is what the saved file gives back; the rest of the file stays readable.
    struct Case { QString written; QString kept; };
    // Control characters, a lone surrogate and U+FFFF are dropped, and CRLF and a lone CR become
    // LF. A value of spaces alone becomes empty, while spaces around text stay. The length 6 is
    // given because the first text holds a null character, which would otherwise end it.
    const Case cases[] = {
        {QString::fromUtf8("a\x01" "b" "\x00" "c\x1f", 6), "abc"},
        {"two\r\nlines\rend", "two\nlines\nend"},
        {"  ", ""},
        {" padded ", " padded "},
        {QString(QChar(0xD800)) + "x" + QChar(0xFFFF), "x"},
        {QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x94\xA7"), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x94\xA7")},
    };
    for (const Case& c : cases) {
        clsXML x;
        Prepare(x);
        x.OpenXmlFile();
        x.Parameter = "Notes";
        x.NewValue = c.written;
        x.WriteXmlFile();
        // The value is already cleaned in memory, before the save, so a caller sees the same text
        // now as after loading the file again.
        EXPECT_EQ(Read(x, "Notes"), c.kept);
        ASSERT_TRUE(x.SaveXmlFile());
        clsXML again;
        Prepare(again);
        again.OpenXmlFile();
        ASSERT_TRUE(again.IsOpen()) << FileBytes().toHex().constData();
        // The default here is the word missing, so an entry that was lost can be told from one
        // saved as empty.
        EXPECT_EQ(Read(again, "Notes", "missing"), c.kept.isEmpty() ? QString() : c.kept);
    }
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

// The first save may rearrange the text, but loading and saving that result must change no byte.
// Otherwise the file would grow with each use.
TEST_F(XmlStoreTest, ASavedFileSavesAgainToTheSameBytes) {
    // An empty value, and stray text beside elements, which the indented layout used to grow.
    WriteFile("<CycleConfigData>stray\r\n<CycleOptions>text beside <A>1</A> elements</CycleOptions>\r\n</CycleConfigData>");
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    x.Parameter = "Empty";
    x.NewValue = "";
    x.WriteXmlFile();
    ASSERT_TRUE(x.SaveXmlFile());
    const QByteArray once = FileBytes();
    for (int i = 0; i < 2; ++i) {
        clsXML again;
        Prepare(again);
        again.OpenXmlFile();
        EXPECT_EQ(Read(again, "A"), "1");
        // An empty entry counts as present: the default d is neither returned nor stored.
        EXPECT_EQ(Read(again, "Empty", "d"), "");
        ASSERT_TRUE(again.SaveXmlFile());
        EXPECT_EQ(FileBytes(), once);
    }
}

// The 4 can only come from the template, since the entry's default is 10.
TEST_F(XmlStoreTest, AMissingFileIsCopiedFromItsTemplate) {
    const QString templ = dir.filePath("CCBackup.xml");
    QFile t(templ);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("<CycleConfigData>\r\n<CycleOptions><NumberOfSteps>4</NumberOfSteps></CycleOptions>\r\n</CycleConfigData>");
    // Closing flushes the text to disk before the store reads the template.
    t.close();
    clsXML x;
    Prepare(x);
    x.OpenXmlFile(templ);
    EXPECT_EQ(Read(x, "NumberOfSteps", "10"), "4");
}

// Pins chosen lines of the two built-in documents, including their indentation. Parsing each one
// afterwards shows that it is well formed, which the text comparisons alone would not.
TEST_F(XmlStoreTest, DefaultDocuments) {
    clsXML x;
    const QString cycle = x.CreateNewCycleConfigFile();
    QStringList lines = cycle.split("\r\n");
    EXPECT_EQ(lines[0], "<CycleConfigData>");
    EXPECT_EQ(lines[1], "   <CycleOptions>");
    EXPECT_EQ(lines[2], "     <Description>New</Description>");
    EXPECT_EQ(lines[6], "     <DelayBeforeRead>0.1</DelayBeforeRead>");
    EXPECT_TRUE(cycle.contains("     <Step_5000_DwellTime>1</Step_5000_DwellTime>\r\n"));
    EXPECT_TRUE(cycle.contains("     <Step_17_CollectData>True</Step_17_CollectData>"));
    EXPECT_TRUE(cycle.endsWith("</CycleConfigData>\r\n"));
    QDomDocument d;
    EXPECT_TRUE(d.setContent(cycle));
    const QString vt = x.CreateNewValveTrainConfigFile();
    EXPECT_TRUE(vt.startsWith("<ValveTrainConfigData>\r\n <ValveTrainConfigurations>\r\n   <Description>Laser</Description>"));
    EXPECT_TRUE(vt.contains("   <GridLineColor>-2147483637</GridLineColor>"));
    EXPECT_TRUE(vt.contains("   <SignalDescription3>Signal 3</SignalDescription3>"));
    EXPECT_TRUE(vt.contains("<Channel1>1</Channel1>"));
    EXPECT_TRUE(vt.contains("<Channel2>0</Channel2>"));
    EXPECT_TRUE(vt.contains("     <Step_1_RPM>1000</Step_1_RPM>"));
    // This document ends without a line break, while the cycle document above ends with one.
    EXPECT_TRUE(vt.endsWith("</RPMStepInfoSet1>\r\n</ValveTrainConfigData>"));
    EXPECT_TRUE(d.setContent(vt));
}

// White space around each piece of text is removed, so the three pieces read as onetwothree. That
// is also what the entry reads as once a save has laid its elements out anew.
TEST_F(XmlStoreTest, AParameterHoldingElementsReadsAsItsSavedText) {
    WriteFile("<CycleConfigData>\r\n<CycleOptions><A>\r\n  one <x>two</x>\r\n three </A><B>1</B></CycleOptions>\r\n</CycleConfigData>");
    clsXML x;
    Prepare(x);
    x.OpenXmlFile();
    const QString read = Read(x, "A");
    EXPECT_EQ(read, "onetwothree");
    // Another entry is changed so that the save has something to write while A itself is left
    // alone.
    x.Parameter = "B";
    x.NewValue = "2";
    x.WriteXmlFile();
    ASSERT_TRUE(x.SaveXmlFile());
    const QByteArray once = FileBytes();
    clsXML again;
    Prepare(again);
    again.OpenXmlFile();
    EXPECT_EQ(Read(again, "A"), read);
    ASSERT_TRUE(again.SaveXmlFile());
    EXPECT_EQ(FileBytes(), once);
}

// The template is used in memory and the target file appears only with the save. If that save
// fails, no partial file may stay behind to be taken for a real one later.
TEST_F(XmlStoreTest, ANewFileIsMadeByItsSaveSoAFailedCreationLeavesNothing) {
    const QString templ = dir.filePath("CCBackup.xml");
    ASSERT_TRUE(testing_support::WriteBytes(templ, "<CycleConfigData>\r\n<CycleOptions/>\r\n</CycleConfigData>"));
    // Returns both the result and the error text, because the full-disk check takes them through
    // two separate callbacks.
    const auto save = [&] {
        clsXML x;
        Prepare(x);
        x.OpenXmlFile(templ);
        x.Parameter = "Description";
        x.NewValue = QString(300, 'd');
        x.WriteXmlFile();
        QString error;
        const bool saved = x.SaveXmlFile(&error);
        return std::make_pair(saved, error);
    };
    // The second callback runs the save again and joins its error with any message boxes after a
    // bar. A note that ends in the bar therefore means no box was recorded.
    const auto r = testing_support::CheckFullDiskWrite(path, [&] { return save().first; }, [&] {
        return (save().second + "|" + script.MessageTexts().join("|")).toUtf8();
    });
    EXPECT_TRUE(r.ProbeSucceeded());
    EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // The file and the system's reason, and no "Error In XML File" before it.
    EXPECT_TRUE(r.limited.note.startsWith((path + ": ").toUtf8())) << r.limited.note.constData();
    EXPECT_TRUE(r.limited.note.endsWith("|")) << r.limited.note.constData();
}

// A file that cannot be read is told as the other kinds tell it, with the reason.
TEST(XmlFileDamage, AFolderInTheFilesPlaceIsToldWithTheReason) {
    // The folder has the name of the expected file, so the path exists but cannot be read as a
    // file. The reason comes from that, not from the XML check passed in.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("Cycle Configurations.xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto read = [](const QByteArray& bytes) { return XmlVerdict(bytes, QStringLiteral("CycleConfigData")); };
    EXPECT_EQ(common::FileDamage(folder, read), "it cannot be read (it is a folder)");
}

// The names the store reads a file by: the first group of a name under the root and the first
// parameter of a name in it, in any case, as the file spells them.
TEST(XmlFileDamage, TheVerdictNamesWhatTheStoreReads) {
    // A repeats a in another case and is left out, so G lists a and B. The group g repeats G, so
    // its c is not listed, and H is named with an empty list.
    const common::ReadVerdict v = XmlVerdict("<R><G><a>1</a><B>2</B><A>3</A></G><g><c>4</c></g><H/></R>", QStringLiteral("R"));
    EXPECT_TRUE(v.damage.isEmpty());
    ASSERT_EQ(v.names.size(), 2);
    EXPECT_EQ(v.names[0].first, "G");
    EXPECT_EQ(v.names[0].second, (QStringList{"a", "B"}));
    EXPECT_EQ(v.names[1].first, "H");
    EXPECT_TRUE(v.names[1].second.isEmpty());
    // Unlike group and parameter names, the root is compared with its case: r does not match R.
    EXPECT_EQ(XmlVerdict("<r/>", QStringLiteral("R")).damage, "its root element is <r>, not <R>");
    EXPECT_EQ(XmlVerdict("", QStringLiteral("R")).damage, "it is empty");
}
