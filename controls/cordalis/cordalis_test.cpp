/*
 * Checks the INI control against real files in a temporary folder, comparing both the text it
 * returns and the bytes left on disk. The fixture writes a small file and points a control at it;
 * Read selects a key and reads it, and FileValue looks at the same key past the control. Tests
 * without the fixture cover the starting values, the property bag, change signals, the fixed face
 * and the About dialog.
 */
#include "common/testing.h"
#include "controls/cordalis/cordalis.h"

#include "common/propertybag.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/profile/inipropertybag.h"
#include "platform/profile/profile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing_support::ReadBytes;

// An ASSERT can only stand in a function returning void, and it leaves just this helper: the
// calling test goes on after a failure.
void WriteBytes(const QString& path, const QByteArray& data) { ASSERT_TRUE(testing_support::WriteBytes(path, data)); }

QString FileValue(const QString& file, const QString& section, const QString& key) {
    QString v;
    // The fallback text tells a missing key from an empty one, and the limit of 2000 leaves room
    // for the 1200-character value of the long-value test.
    profile::GetPrivateProfileString(section, key, "<missing>", v, 2000, file);
    return v;
}

// Every test gets its own folder, file and control, so changes to the file or to the properties do
// not reach the next test.
class CordalisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("MORVANEL.REG");
        // One number, one empty value and one text, with CRLF line ends; later tests compare the
        // whole file byte for byte, so a change here must be made there too.
        WriteBytes(file, "[Configurations]\r\nRamp=3\r\nEmpty=\r\nText=abc\r\n");
        c.setIniFile(file);
        c.setApplication("Configurations");
    }
    // Leaves Parameter set to the key, so a later WriteIniFile on the same control writes there.
    QString Read(const QString& key) {
        c.setParameter(key);
        return c.ReadIniFile();
    }
    QTemporaryDir dir;
    QString file;
    // Starts as a newly placed control, whose default is "(None)": reading a missing key would
    // write that text to the file unless the test sets another default.
    Cordalis c;
};

}  // namespace

TEST(Cordalis, NewAndLoadedInstancesStartDifferently) {
    Cordalis fresh;
    EXPECT_EQ(fresh.IniFile(), "C:\\WINDOWS\\WIN.INI");
    EXPECT_EQ(fresh.Application(), "Desktop");
    EXPECT_EQ(fresh.Parameter(), "WallPaper");
    EXPECT_EQ(fresh.DefaultValue(), "(None)");
    EXPECT_EQ(fresh.NewValue(), "");
    EXPECT_FALSE(fresh.UseMaxMin());
    EXPECT_EQ(fresh.MinValue(), 0.0f);
    EXPECT_EQ(fresh.MaxValue(), 0.0f);

    common::MemoryPropertyBag empty;
    Cordalis loaded;
    // Moves the value off 0 first, so that the 0 expected below proves the load reset it.
    loaded.setMaxValue(5);
    loaded.ReadProperties(empty);
    EXPECT_EQ(loaded.IniFile(), "C:\\WINDOWS\\WIN.INI");
    EXPECT_EQ(loaded.Application(), "Desktop");
    EXPECT_EQ(loaded.Parameter(), "WallPaper");
    EXPECT_EQ(loaded.DefaultValue(), "");
    EXPECT_EQ(loaded.MaxValue(), 0.0f);
}

TEST(Cordalis, PersistsFourPropertiesOmittingDefaults) {
    common::MemoryPropertyBag bag;
    Cordalis a;
    a.WriteProperties(bag);
    EXPECT_EQ(bag.Count(), 0);

    a.setIniFile("/data/MORVANEL.REG");
    a.setParameter("CommPort");
    a.setUseMaxMin(true);
    a.setDefaultValue("7");  // not persisted
    a.setMinValue(1);
    a.WriteProperties(bag);
    // IniFile, Parameter and UseMaxMin differ from their defaults and are stored. Application
    // still has its default and is left out; DefaultValue and MinValue are not stored at all.
    EXPECT_EQ(bag.Count(), 3);
    EXPECT_EQ(bag.RawValue("IniFile"), "/data/MORVANEL.REG");
    EXPECT_EQ(bag.RawValue("UseMaxMin"), "True");
    EXPECT_FALSE(bag.Contains("Application"));

    Cordalis b;
    b.ReadProperties(bag);
    EXPECT_EQ(b.IniFile(), "/data/MORVANEL.REG");
    EXPECT_EQ(b.Application(), "Desktop");
    EXPECT_EQ(b.Parameter(), "CommPort");
    EXPECT_TRUE(b.UseMaxMin());
    EXPECT_EQ(b.DefaultValue(), "");
    EXPECT_EQ(b.MinValue(), 0.0f);
}

TEST(Cordalis, EveryChangeTellsTheHostAndMembersAreLateBound) {
    Cordalis c;
    QStringList changed;
    QObject::connect(&c, &Cordalis::propertyChanged, [&](const QString& m) { changed << m; });
    const QStringList members = {"IniFile", "Application", "Parameter", "DefaultValue", "NewValue", "UseMaxMin",
                                 "MinValue", "MaxValue"};
    for (const QString& m : members) {
        // Starting with M and ending with Value picks out MinValue and MaxValue, which need a
        // float; UseMaxMin needs a bool and the rest take text. The variant must have the
        // property's own type for the comparison below.
        const QVariant v = m == "UseMaxMin" ? QVariant(true) : m.endsWith("Value") && m.startsWith("M") ? QVariant(2.5f)
                                                                                                         : QVariant("x");
        ASSERT_TRUE(c.setProperty(m.toLatin1(), v)) << m.toStdString();
        EXPECT_EQ(c.property(m.toLatin1()), v) << m.toStdString();
    }
    // The list compares order as well as names, so each set must have signalled exactly once.
    EXPECT_EQ(changed, members);
    for (const QString& m : members) c.setProperty(m.toLatin1(), c.property(m.toLatin1()));  // same values again
    EXPECT_EQ(changed, members);  // a set that changes nothing announces nothing

    QString r;
    // IniFile is "x" by now, a relative path, so nothing is written; the call still returns
    // NewValue.
    EXPECT_TRUE(QMetaObject::invokeMethod(&c, "WriteIniFile", Q_RETURN_ARG(QString, r)));
    EXPECT_EQ(r, "x");
}

TEST_F(CordalisTest, ClampsMaximumFirstThenMinimumWithoutWriting) {
    struct Case { const char* value; float min, max; const char* expected; };
    // The reversed range shows the order: 7 in 10..5 is first cut to 5 by the maximum, then raised
    // to 10 by the minimum. Text without a number counts as 0: "abc" becomes .45 in 0.45..2, but
    // in 0..30000 it is within range and returned untouched. Clamped numbers have no zero before
    // the point.
    const Case cases[] = {
        {"3", 0.45f, 2, "2"},     {"0.3", 0.45f, 2, ".45"}, {"abc", 0.45f, 2, ".45"}, {"1.5", 0.45f, 2, "1.5"},
        {"2", 0.45f, 2, "2"},     {".45", 0.45f, 2, ".45"}, {" 1 5", 0.45f, 2, "2"},  // blanks skipped: 15
        {"abc", 0, 30000, "abc"}, {"7", 10, 5, "10"},       {"-3", -0.5f, 1, "-.5"},  {"40000", 0, 30000, "30000"},
    };
    c.setUseMaxMin(true);
    for (const Case& k : cases) {
        ASSERT_TRUE(profile::WritePrivateProfileString("Clamp", "V", k.value, file));
        c.setApplication("Clamp");
        c.setMinValue(k.min);
        c.setMaxValue(k.max);
        EXPECT_EQ(Read("V"), k.expected) << k.value << " in " << k.min << ".." << k.max;
        EXPECT_EQ(FileValue(file, "Clamp", "V"), k.value);  // the file keeps what it holds
    }
}

TEST_F(CordalisTest, MissingOrEmptyKeyTakesTheDefaultAndWritesIt) {
    c.setDefaultValue("75");
    EXPECT_EQ(Read("Speed"), "75");
    EXPECT_EQ(FileValue(file, "Configurations", "Speed"), "75");
    EXPECT_EQ(Read("Empty"), "75");  // empty counts as missing
    EXPECT_EQ(FileValue(file, "Configurations", "Empty"), "75");
    EXPECT_TRUE(c.LastWriteSucceeded());

    // With no default, a read can only give what the file holds: Speed keeps the 75 saved above,
    // and Other stays missing.
    c.setDefaultValue("");
    EXPECT_EQ(Read("Speed"), "75");  // read back from the file
    EXPECT_EQ(Read("Other"), "");
    EXPECT_EQ(FileValue(file, "Configurations", "Other"), "<missing>");
}

TEST_F(CordalisTest, EmptyDefaultCreatesNoFile) {
    const QString missing = dir.filePath("Drive.DPF");
    Cordalis loaded;
    // Loading from an empty bag clears the "(None)" default; with it, the read below would try to
    // write and so create the file.
    loaded.ReadProperties(common::MemoryPropertyBag());
    loaded.setIniFile(missing);
    loaded.setApplication("Group 0");
    loaded.setParameter("P001");
    EXPECT_EQ(loaded.ReadIniFile(), "");
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(CordalisTest, PropertiesStickBetweenReads) {
    c.setUseMaxMin(true);
    c.setMinValue(0);
    c.setMaxValue(2);
    // The file holds 3, which the range 0..2 cuts to 2; once UseMaxMin is off, the same key reads
    // as 3 again.
    EXPECT_EQ(Read("Ramp"), "2");
    c.setDefaultValue("9");
    EXPECT_EQ(Read("NotThere"), "2");  // default written, then clamped by the same range
    EXPECT_EQ(FileValue(file, "Configurations", "NotThere"), "9");
    c.setUseMaxMin(false);
    EXPECT_EQ(Read("Ramp"), "3");
    EXPECT_EQ(c.DefaultValue(), "9");
}

TEST_F(CordalisTest, LongValuesAreCutTo999Characters) {
    const QString longValue(1200, QLatin1Char('7'));
    c.setParameter("Long");
    c.setNewValue(longValue);
    EXPECT_EQ(c.WriteIniFile(), longValue);
    // The write puts all 1200 characters in the file; only the control's read cuts them.
    EXPECT_EQ(FileValue(file, "Configurations", "Long"), longValue);
    EXPECT_EQ(c.ReadIniFile(), longValue.left(999));
}

TEST_F(CordalisTest, WriteReplacesInPlaceAndCreatesAsNeeded) {
    // Differs in case from the file's "Text": the key is found all the same, and the file keeps
    // its own spelling.
    c.setParameter("text");
    c.setNewValue("xyz");
    EXPECT_EQ(c.WriteIniFile(), "xyz");
    EXPECT_EQ(ReadBytes(file), QByteArray("[Configurations]\r\nRamp=3\r\nEmpty=\r\nText=xyz\r\n"));
    // An empty value must leave the line "Text=" in place, not remove the key.
    c.setNewValue("");
    c.WriteIniFile();
    EXPECT_EQ(ReadBytes(file), QByteArray("[Configurations]\r\nRamp=3\r\nEmpty=\r\nText=\r\n"));

    // Neither file, section nor key exists yet; one write makes all three.
    const QString fresh = dir.filePath("Controls.MSF");
    c.setIniFile(fresh);
    c.setApplication("Control 1");
    c.setParameter("Left");
    c.setNewValue("120");
    c.WriteIniFile();
    EXPECT_TRUE(c.LastWriteSucceeded());
    EXPECT_EQ(ReadBytes(fresh), QByteArray("[Control 1]\r\nLeft=120\r\n"));
}

TEST_F(CordalisTest, LineBreaksAreAFailedWriteThatChangesNothing) {
    const QByteArray before = ReadBytes(file);
    struct Case { const char* section; const char* key; const char* value; };
    const Case cases[] = {{"Configurations", "Ramp", "1\r\n[Evil]"}, {"Config\nurations", "Ramp", "1"},
                          {"Configurations", "Ra\rmp", "1"}};
    for (const Case& k : cases) {
        c.setApplication(k.section);
        c.setParameter(k.key);
        c.setNewValue(k.value);
        EXPECT_EQ(c.WriteIniFile(), k.value);  // still returns NewValue
        EXPECT_FALSE(c.LastWriteSucceeded()) << k.value;
        // A good write between the cases turns LastWriteSucceeded true again, so each failure is
        // shown by its own case. Ramp goes to 4 and back to 3 to let the final byte comparison
        // hold.
        c.setApplication("Configurations");
        c.setParameter("Ramp");
        c.setNewValue("4");
        c.WriteIniFile();
        EXPECT_TRUE(c.LastWriteSucceeded());
        c.setNewValue("3");
        c.WriteIniFile();
    }
    EXPECT_EQ(ReadBytes(file), before);
    // A default carrying a line break is returned but not written.
    c.setDefaultValue("a\nb");
    EXPECT_EQ(Read("Fresh"), "a\nb");
    EXPECT_FALSE(c.LastWriteSucceeded());
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(CordalisTest, UnsetOrRelativeFileReadsAsMissingAndWritesFail) {
    const QString cwd = QDir::currentPath();
    // The fixture's file now lies in the current folder, so a relative "MORVANEL.REG" would find
    // Ramp=3 if it were resolved; the empty result shows it is not.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const QString& path : {QString(), QString("MORVANEL.REG"), QString("C:\\WINDOWS\\WIN.INI")}) {
        c.setIniFile(path);
        // Undoes the 75 from the round before, which would otherwise hide a missing value.
        c.setDefaultValue("");
        EXPECT_EQ(Read("Ramp"), "") << path.toStdString();
        c.setDefaultValue("75");
        EXPECT_EQ(Read("Ramp"), "75");
        EXPECT_FALSE(c.LastWriteSucceeded());
        c.setNewValue("5");
        EXPECT_EQ(c.WriteIniFile(), "5");
        EXPECT_FALSE(c.LastWriteSucceeded());
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(cwd);
    // Only the fixture's file may remain: a drive path taken as a plain file name would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"MORVANEL.REG"});
}

TEST_F(CordalisTest, FailedWriteToAMissingFolderIsReported) {
    c.setIniFile(dir.filePath("NoFolder/x.ini"));
    c.setNewValue("1");
    // Parameter is still the "WallPaper" of a new control; the missing folder alone makes the
    // write fail, and the write must not create it.
    EXPECT_EQ(c.WriteIniFile(), "1");
    EXPECT_FALSE(c.LastWriteSucceeded());
    EXPECT_FALSE(QDir(dir.filePath("NoFolder")).exists());
}

TEST(Cordalis, FaceStaysAt480Twips) {
    Cordalis c;
    EXPECT_EQ(c.size(), QSize(32, 32));
    c.resize(200, 90);
    EXPECT_EQ(c.size(), QSize(32, 32));
    EXPECT_EQ(c.sizeHint(), QSize(32, 32));
    const QImage face = c.grab().toImage();
    // This corner lies outside the icon's page, which starts at 6, 3.
    EXPECT_EQ(face.pixelColor(0, 0), QColor(255, 255, 255));  // window background
}

TEST(Cordalis, ShowAboutRunsTheModalAboutDialog) {
    dialogs::ScopedScriptedDialogs scripted;
    QStringList labels;
    // Runs in place of the user when the dialog opens: it gathers the label texts while the dialog
    // exists, then accepts it.
    scripted.QueueModal([&](QDialog& d) {
        for (const QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
        return int(QDialog::Accepted);
    });
    Cordalis c;
    c.ShowAbout();
    ASSERT_EQ(scripted.Records().size(), 1);
    EXPECT_EQ(scripted.Records()[0].kind, "modal");
    EXPECT_TRUE(labels.contains("Cordalis 1.0")) << labels.join('|').toStdString();
}

TEST(Cordalis, LoadsFromAnIniPropertyBag) {
    QTemporaryDir dir;
    const QString store = dir.filePath("form.ini");
    {
        profile::IniPropertyBag bag(store, "Cordalis1");
        Cordalis a;
        a.setApplication("Check Info");
        a.WriteProperties(bag);
        EXPECT_TRUE(bag.WritesSucceeded());
    }
    EXPECT_EQ(ReadBytes(store), QByteArray("[Cordalis1]\r\nApplication=Check Info\r\n"));
    // The section name in lower case must find the "[Cordalis1]" written above.
    profile::IniPropertyBag bag(store, "cordalis1");
    Cordalis b;
    b.ReadProperties(bag);
    EXPECT_EQ(b.Application(), "Check Info");
    EXPECT_EQ(b.IniFile(), "C:\\WINDOWS\\WIN.INI");
}
