/*
 * Runs the reading, writing, damage check and start-up repair of the drive parameter file against
 * real files in a temporary folder, with message boxes answered from a script and recorded. The
 * code under test works on globals, so the base fixture resets them and installs an INI control
 * before a test reads or writes. Values go from the file into SavedDriveParameters and back, while
 * edits wait in WorkingDriveParameters until the save question moves or drops them. The start-up
 * tests use a second fixture, which lets the reader make a complete file of defaults and keeps its
 * bytes as the pattern from which damaged variants are cut.
 */
#include "drive/driveinfofile.h"

#include "core/basmorvanel.h"
#include "common/fulldisk_testing.h"
#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "drive/driveparameters.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/profile/profile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace basMorvanel;

// Base fixture: each test gets its own folder, control and dialog script, so files and boxes of
// one test cannot reach another. The parameter globals outlive a test, which is why SetUp clears
// them.
class DriveInfoFileTest : public ::testing::Test {
protected:
    // The control must be installed before the first read or write, since those go through
    // DriveParamsIniControl. Zeroed parameters let a test tell a value the reader stored from one
    // left over.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("DriveParametersInfo.dat"));
        DriveParamsIniControl = &ini;
        SavedDriveParameters = {};
        WorkingDriveParameters = {};
        DriveParamsChanged = false;
        DriveParametersFile = file;
    }
    // The control is a member of the fixture and dies with it, so the global pointer is dropped
    // first and never dangles between tests.
    void TearDown() override { DriveParamsIniControl = nullptr; }

    // Splits on CRLF and skips empty parts, so the piece after the final line end is not counted
    // and the list's size is the number of non-empty lines, section headers included.
    QStringList Lines() const {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // Replaces the whole file with exactly these bytes. It is opened without text mode, so the
    // CRLF in the literals arrives unchanged; the data is flushed when f goes out of scope.
    void WriteFile(const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives the text after the first line starting with the key and '=', in whichever section it
    // stands. An empty value gives an empty text, while an absent key gives "<missing>", so the
    // two stay distinct.
    QString Value(const QStringList& lines, const QString& key) const {
        for (const QString& l : lines)
            if (l.startsWith(key + QLatin1Char('='))) return l.mid(key.size() + 1);
        return QStringLiteral("<missing>");
    }
    // Turns a parameter number into its table row. The numbers have gaps (there is no 112, for
    // example), so a number cannot serve as an index; Integer, Long, Single, Store and Value take
    // the row, ByNumber and SetByNumber the number.
    static int Row(int number) { return drive::RowOfNumber(number); }

    QTemporaryDir dir;
    QString file;
    Cordalis ini;
    dialogs::ScopedScriptedDialogs boxes;
};

TEST_F(DriveInfoFileTest, FileMadeFromNothingHoldsEveryDefaultInTableOrder) {
    // Counts saves through a process-wide observer. The lambda holds a reference to this local, so
    // the observer is taken off again right after the read, before the test can end.
    int saves = 0;
    profile::SetSaveObserver([&](const QString&) { ++saves; });
    ReadDriveInfoFile(file);
    profile::SetSaveObserver({});
    EXPECT_EQ(saves, 1);  // every default in one save of the file
    const QStringList lines = Lines();
    // 176 parameters plus six section headers.
    ASSERT_EQ(lines.size(), 176 + 6);
    EXPECT_EQ(lines[0], "[Group 0]");
    EXPECT_TRUE(lines[1].startsWith("001 Language="));
    int line = 0;
    // Walks the file and the parameter table side by side: one running line index crosses each
    // header and then that group's rows, so a missing, extra or misplaced line shows up as a
    // mismatch.
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(lines[line++], QStringLiteral("[Group %1]").arg(g));
        for (int row : drive::GroupRows(g)) {
            EXPECT_EQ(lines[line++], drive::KeyText(row) + QLatin1Char('=') + drive::DefaultText(row));
        }
    }
    for (const char* gap : {"112 ", "220 ", "435 ", "436 ", "511 "})
        for (const QString& l : lines) EXPECT_FALSE(l.startsWith(QLatin1String(gap))) << l.toStdString();
    // A default goes into the file as its table text, so "000.000" and "1.0" keep their zeros
    // here; the writer, tested below, turns the same values into "0" and "1".
    EXPECT_EQ(Value(lines, "003 Local Reference"), "000.000");
    EXPECT_EQ(Value(lines, "111 Min. Frequency Normal Magnetizing"), "1.0");
    EXPECT_EQ(SavedDriveParameters.Integer(Row(102)), 4500);
    EXPECT_EQ(SavedDriveParameters.Long(Row(106)), 3565);
    EXPECT_FLOAT_EQ(SavedDriveParameters.Single(Row(108)), 0.0397f);
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
}

TEST_F(DriveInfoFileTest, WriterUsesItsOwnNumberTextAndKeepsForeignLines) {
    // Starts with a foreign section and a foreign key inside [Group 2], to show that both the
    // filling in of defaults and the later write leave them in place.
    WriteFile("[Other]\r\nkeep=1\r\n[Group 2]\r\nX Foreign=abc\r\n");
    ReadDriveInfoFile(file);
    SavedDriveParameters.Store(Row(201), 0.5);
    SavedDriveParameters.Store(Row(204), -1.25);
    SavedDriveParameters.Store(Row(303), -7);
    ASSERT_TRUE(WriteDriveInfoFile(file));
    const QStringList lines = Lines();
    EXPECT_EQ(lines[0], "[Other]");
    EXPECT_EQ(Value(lines, "keep"), "1");
    EXPECT_EQ(Value(lines, "X Foreign"), "abc");
    // The writer formats the stored number and not the default's text: "000.000" was read as 0 and
    // comes back as "0", and "1.0" as "1". Fractions use a point, as in "-1.25".
    EXPECT_EQ(Value(lines, "003 Local Reference"), "0");
    EXPECT_EQ(Value(lines, "111 Min. Frequency Normal Magnetizing"), "1");
    EXPECT_EQ(Value(lines, "108 Stator Resistor"), "0.0397");
    EXPECT_EQ(Value(lines, "106 Rated Motor Speed"), "3565");
    EXPECT_EQ(Value(lines, "201 Minimum Frequency"), "0.5");
    EXPECT_EQ(Value(lines, "204 Minimum Reference"), "-1.25");
    EXPECT_EQ(Value(lines, "303 Terminal 19, Input"), "-7");
    // The three extra lines are [Other], keep and X Foreign. The [Group 2] header already there is
    // used again and not doubled, so the headers still count six.
    EXPECT_EQ(lines.size(), 176 + 6 + 3);

    // Read back under a comma locale: the same values.
    const QLocale previous;
    // German writes a decimal comma, so a reader that followed the default locale would misread
    // "0.5" or "-1.25". The earlier locale is put back before the comparison, so a mismatch cannot
    // leave it changed for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    const DriveParameters written = SavedDriveParameters;
    SavedDriveParameters = {};
    ReadDriveInfoFile(file);
    QLocale::setDefault(previous);
    EXPECT_EQ(SavedDriveParameters, written);
}

TEST_F(DriveInfoFileTest, ReaderTakesTheLeadingNumberAndRoundsHalfToEven) {
    struct Case {
        const char* key;
        const char* text;
        int number;
        double value;
    };
    // Halves go to the even neighbour in whole-number fields: 7.5 gives 8, 6.5 gives 6 and -3565.5
    // gives -3566. Reading stops at the first character that is no part of a number, so "12abc"
    // gives 12, and "abc" gives 0. The exponent in "2.5E1" counts, giving 25. Only the empty text
    // falls back to the default, 4500.
    const Case cases[] = {
        {"100 Configuration", "12abc", 100, 12},  {"101 Torque Characteristics", "abc", 101, 0},
        {"103 Motor Voltage", "7.5", 103, 8},      {"104 Motor Frequency", "6.5", 104, 6},
        {"105 Motor Current", "2.5E1", 105, 25},   {"106 Rated Motor Speed", "-3565.5", 106, -3566},
        {"108 Stator Resistor", " 1.5x", 108, 1.5}, {"102 Motor Power", "", 102, 4500},
    };
    QByteArray text = "[Group 1]\r\n";
    for (const auto& c : cases) text += QByteArray(c.key) + '=' + c.text + "\r\n";
    WriteFile(text);
    ReadDriveInfoFile(file);
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(SavedDriveParameters.ByNumber(c.number), c.value) << c.key;
    const QStringList lines = Lines();
    // The file is changed only where a value was empty or missing. Text such as "abc" is read as 0
    // but stays in the file as it was.
    EXPECT_EQ(Value(lines, "102 Motor Power"), "4500");  // empty value: default written
    EXPECT_EQ(Value(lines, "101 Torque Characteristics"), "abc");  // not a number: kept
}

TEST_F(DriveInfoFileTest, FileThatCannotBeMadeStillGivesEveryDefaultSilently) {
    // The folder does not exist, so the defaults cannot be saved. The read must still fill the
    // fields, show no box and not create the folder or file.
    const QString unreachable = dir.filePath("missing/DriveParametersInfo.dat");
    ReadDriveInfoFile(unreachable);
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        DriveParameters expected;
        // The expected value takes the same route from text to field as a read value, so rounding
        // and number type cannot cause a difference.
        expected.StoreText(row, drive::DefaultText(row));
        EXPECT_EQ(SavedDriveParameters.Value(row), expected.Value(row)) << drive::KeyText(row).toStdString();
    }
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST_F(DriveInfoFileTest, ReaderIgnoresAClampLeftOnTheControl) {
    // A clamp of 2 to 10 would turn the 0 below into 2 and both 3000 and the default 440 into 10.
    // The reader switches the clamp off and leaves it off, as the last line checks.
    ini.setUseMaxMin(true);
    ini.setMinValue(2);
    ini.setMaxValue(10);
    WriteFile("[Group 0]\r\n001 Language=0\r\n[Group 1]\r\n102 Motor Power=3000\r\n");
    ReadDriveInfoFile(file);
    EXPECT_EQ(SavedDriveParameters.ByNumber(1), 0);
    EXPECT_EQ(SavedDriveParameters.ByNumber(102), 3000);
    EXPECT_EQ(SavedDriveParameters.ByNumber(103), 440);
    EXPECT_FALSE(ini.UseMaxMin());
}

TEST_F(DriveInfoFileTest, OverflowStopsTheReaderAfterTheFieldsBeforeIt) {
    WriteFile("[Group 0]\r\n001 Language=3\r\n[Group 1]\r\n101 Torque Characteristics=2\r\n"
              "102 Motor Power=40000\r\n[Group 2]\r\n202 Maximum Frequency=50\r\n");
    // Marker values in fields behind the overflow: if 99 or 11 is gone afterwards, the reader went
    // on past the point where it had to stop.
    SavedDriveParameters.SetByNumber(103, 99);
    SavedDriveParameters.SetByNumber(202, 11);
    try {
        ReadDriveInfoFile(file);
        FAIL() << "no overflow";
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), common::VbError::Overflow);
    }
    // 40000 does not fit the Integer field of 102 (at most 32767), so that field keeps the 0 from
    // SetUp. 1 and 101 were read before it and hold their new values; 103 and all of [Group 2]
    // were not reached, although the file has a good 202.
    EXPECT_EQ(SavedDriveParameters.ByNumber(1), 3);
    EXPECT_EQ(SavedDriveParameters.ByNumber(101), 2);
    EXPECT_EQ(SavedDriveParameters.ByNumber(102), 0);
    EXPECT_EQ(SavedDriveParameters.ByNumber(103), 99);
    EXPECT_EQ(SavedDriveParameters.ByNumber(202), 11);
    // The defaults of the missing keys read before the overflow are written back; none after it.
    const QStringList lines = Lines();
    // The defaults are collected during the read and saved even when it ends in an exception. So
    // 002 and 100, missing before the overflow, are in the file, while 103 and 201 are not, and
    // the text 40000 is left alone.
    EXPECT_EQ(Value(lines, QStringLiteral("002 Operation Site")), "0");
    EXPECT_EQ(Value(lines, QStringLiteral("100 Configuration")), "1");
    EXPECT_EQ(Value(lines, QStringLiteral("102 Motor Power")), "40000");
    EXPECT_EQ(Value(lines, QStringLiteral("103 Motor Voltage")), "<missing>");
    EXPECT_EQ(Value(lines, QStringLiteral("201 Minimum Frequency")), "<missing>");
}

TEST_F(DriveInfoFileTest, SaveQuestionYesNoAndUnchanged) {
    ReadDriveInfoFile(file);
    const DriveParameters saved = SavedDriveParameters;

    WorkingDriveParameters = saved;
    WorkingDriveParameters.SetByNumber(202, 60);
    // The flag decides, not a comparison: the working values differ from the saved ones here, yet
    // no question comes while DriveParamsChanged is false.
    CheckForChangesToDriveDatabase();  // flag clear: nothing
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_EQ(SavedDriveParameters, saved);

    DriveParamsChanged = true;
    // Answers are queued before the call, because the box takes its answer while the call runs. No
    // copies the saved values over the working ones, so the edit to 60 is lost.
    boxes.QueueAnswer(dialogs::vbNo);
    CheckForChangesToDriveDatabase();
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes()[0].text, "Do you want to save the changes you\r\nmade to the Parameters?");
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "question");
    EXPECT_EQ(boxes.MessageBoxes()[0].title, AppTitle);
    EXPECT_EQ(WorkingDriveParameters, saved);
    EXPECT_FALSE(DriveParamsChanged);

    WorkingDriveParameters.SetByNumber(202, 60);
    DriveParamsChanged = true;
    // Yes goes the other way: the working values become the saved ones and are written to
    // DriveParametersFile, which SetUp pointed at the test's file.
    boxes.QueueAnswer(dialogs::vbYes);
    CheckForChangesToDriveDatabase();
    EXPECT_EQ(SavedDriveParameters.ByNumber(202), 60);
    EXPECT_EQ(SavedDriveParameters, WorkingDriveParameters);
    EXPECT_EQ(Value(Lines(), "202 Maximum Frequency"), "60");
    EXPECT_FALSE(DriveParamsChanged);
}

TEST_F(DriveInfoFileTest, FileThatCannotBeWrittenIsReportedAndStaysChanged) {
    ReadDriveInfoFile(file);
    const DriveParameters saved = SavedDriveParameters;
    // Only the target path is changed, to a folder that does not exist. The question can then be
    // answered with Yes while the write behind it fails.
    DriveParametersFile = dir.filePath("missing/DriveParametersInfo.dat");
    WorkingDriveParameters = saved;
    WorkingDriveParameters.SetByNumber(202, 60);
    DriveParamsChanged = true;
    boxes.QueueAnswer(dialogs::vbYes);
    CheckForChangesToDriveDatabase();
    const auto msgs = boxes.MessageBoxes();
    // The question comes first and the critical box second. The saved values must not take the
    // edit, or they would differ from the file; the working 60 and the set flag let the operator
    // try again.
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[1].icon, "critical");
    EXPECT_TRUE(msgs[1].text.startsWith("Error Saving Parameter File!\r\n"));
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_EQ(SavedDriveParameters, saved);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(202), 60);
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

TEST_F(DriveInfoFileTest, ReadOnlyFileKeepsItsContent) {
    ReadDriveInfoFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Replacing a file by renaming a new one over it needs write access to the folder only, so a
    // read-only mode on the file would not stop it by itself. The writer has to respect the mode
    // on its own.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0444), 0);
    if (QFileInfo(file).isWritable()) GTEST_SKIP() << "running with rights that ignore file modes";
    SavedDriveParameters.SetByNumber(202, 60);
    EXPECT_FALSE(WriteDriveInfoFile(file));
    EXPECT_EQ(boxes.MessageBoxes().size(), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Working copies have names that start with a dot, so the listing must include hidden files to
    // find one left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no copy left behind
}

TEST_F(DriveInfoFileTest, AFullDiskOrReadOnlyFileIsReportedAndTheFileStaysByteForByte) {
    ReadDriveInfoFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Two edits make the new content differ from the old. An unchanged file then proves that the
    // write was refused, and not that it wrote the same bytes again.
    SavedDriveParameters.SetByNumber(202, 60);
    SavedDriveParameters.SetByNumber(433, 12345);
    // The first callback does the write and the second supplies the text to judge, here all
    // recorded box texts joined, so the message for the operator is checked along with the file.
    const auto r = testing_support::CheckFullDiskWrite(
        file, [&] { return WriteDriveInfoFile(file); },
        [&] {
            QByteArray texts;
            for (const auto& m : boxes.MessageBoxes()) texts += m.text.toUtf8() + '\n';
            return texts;
        });
    EXPECT_TRUE(r.ProbeSucceeded());
    EXPECT_TRUE(r.Held()) << r.Describe().toStdString();
    EXPECT_TRUE(r.limited.note.startsWith("Error Saving Parameter File!\r\n")) << r.limited.note.constData();
    // The reason comes with the file's name.
    EXPECT_TRUE(r.limited.note.contains(QFile::encodeName(file) + ": File too large")) << r.limited.note.constData();

    // Read-only for every user, even one whom file modes do not bind.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0444), 0);
    EXPECT_FALSE(WriteDriveInfoFile(file));
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DriveParametersInfo.dat"});
}

TEST_F(DriveInfoFileTest, ReadingAtStartUpRemovesWorkingCopiesACrashLeftBehind) {
    // Copies whose writer has ended, or made before this program started.
    const pid_t ended = ::fork();
    // The child leaves through _exit, so it runs none of the test program's exit handlers and
    // flushes none of its buffers. Waiting for it then reaps it; an unreaped child would still
    // hold its process number and could pass for a living writer.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The two stale names cover separate reasons for removal. The first carries the number of an
    // ended process and a present file time; the second carries no process number and is dated an
    // hour back.
    const QStringList stale = {".DriveParametersInfo.dat." + QString::number(ended) + ".a1B2c3",
                               ".DriveParametersInfo.dat.XyZ789"};
    // Near misses that must survive: an ending of seven characters instead of six, a name without
    // the leading dot, and a working copy of another file.
    const QStringList foreign = {".DriveParametersInfo.dat.toolong", "DriveParametersInfo.dat.a1B2c3", ".Other.dat.a1B2c3"};
    for (const QString& name : stale + foreign) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("[Group 0]\r\n433 To");
        // The bytes must reach the file before its time is set, as a write flushed later would
        // move the modification time back to the present.
        f.flush();
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(name.contains("XyZ") ? -3600 : 0),
                      QFileDevice::FileModificationTime);
    }
    ReadDriveInfoFile(file);
    QStringList expected = foreign + QStringList{"DriveParametersInfo.dat"};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// ---- The program's own file at start-up ------------------------------------------------------------

class DriveFileAtStartUp : public DriveInfoFileTest {
protected:
    // The base SetUp must run first, since the read needs its control and path. The saved values
    // are zeroed again after the file is made, so a later match with the factory values comes from
    // the read under test.
    void SetUp() override {
        DriveInfoFileTest::SetUp();
        DriveParamsRefilled.clear();
        ReadDriveInfoFile(file);  // a whole file of defaults
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        whole = f.readAll();
        SavedDriveParameters = {};
    }
    void TearDown() override {
        DriveParamsRefilled.clear();
        DriveInfoFileTest::TearDown();
    }
    // The whole file's first n lines, each with its line end.
    QByteArray FirstLines(int n) const {
        // Splitting at the line feed leaves the carriage return on each piece, so adding the line
        // feed back gives the original bytes.
        const QList<QByteArray> lines = whole.split('\n');
        QByteArray out;
        for (int i = 0; i < n && i < lines.size(); ++i) out += lines[i] + '\n';
        return out;
    }
    // The marker text keeps an absent file apart from an empty one.
    QByteArray Bytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray whole;
};

TEST_F(DriveFileAtStartUp, AFileCutShortIsKeptAsideToldAndItsRefilledParametersListed) {
    // Cut to 30 lines (in [Group 1]), and cut inside its last line.
    for (const QByteArray& cut : {FirstLines(30), whole.left(whole.size() - 3)}) {
        WriteFile(cut);
        const QString text = ReadDriveInfoFileAtStartUp(file);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The drive parameter file\r\n%1\r\nis damaged: it is cut short")
                                        .arg(QDir::toNativeSeparators(file))))
            << text.toStdString();
        const QString kept = file + ".damaged";
        EXPECT_TRUE(text.contains(QStringLiteral("It was kept as\r\n") + QDir::toNativeSeparators(kept)));
        EXPECT_EQ(Bytes(kept), cut);  // kept before anything was written
        // Removed so that the second round finds the same name free for its own copy.
        ASSERT_TRUE(QFile::remove(kept));
        // The missing parameters took their factory values and are named; the file is whole again.
        const int missing = cut.size() < 2000 ? 176 - 28 : 1;
        EXPECT_EQ(DriveParamsRefilled.size(), missing);
        EXPECT_TRUE(text.contains(QStringLiteral("%1 parameter(s) took their factory values:").arg(missing)));
        EXPECT_TRUE(text.contains(QStringLiteral("514")));
        EXPECT_TRUE(text.contains(QStringLiteral("confirm it at a download")));
        EXPECT_EQ(SavedDriveParameters, drive::FactoryDefaults());
        EXPECT_TRUE(DriveInfoFileDamage(file).isEmpty()) << DriveInfoFileDamage(file).toStdString();
    }
}

// Start-up checks the file twice before it reads it, and the second check of the same bytes gives the
// first one's answer: each check judges the bytes the file holds when it is made.
TEST_F(DriveFileAtStartUp, EachCheckJudgesWhatTheFileHoldsThen) {
    QByteArray unfit = whole;
    // With the size unchanged, an answer remembered by name and size would be wrong here and again
    // when the whole file returns. The order of the states is therefore part of the test.
    unfit.replace("205 Maximum Reference=10000", "205 Maximum Reference=abcde");  // same size
    const struct {
        const char* name;
        QByteArray bytes;  // null: no file
        bool damaged;
    } states[] = {
        {"whole", whole, false},         {"a value that is no number", unfit, true}, {"whole again", whole, false},
        {"cut short", FirstLines(30), true}, {"missing", QByteArray(), false},        {"empty", QByteArray(""), true},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        // Null and empty byte arrays mean different things in the table: null removes the file,
        // which is no damage, while QByteArray("") leaves a file of zero bytes, which is. Testing
        // isEmpty here would merge the two.
        if (s.bytes.isNull()) ASSERT_TRUE(QFile::remove(file));
        else WriteFile(s.bytes);
        for (int check = 0; check < 2; ++check) EXPECT_EQ(DriveInfoFileDamage(file).isEmpty(), !s.damaged) << check;
    }
}

// The read takes a value from the first section and the first key of a name: a value that does not
// fit there is damage, though a later section or key of the same name holds a good one, and the
// start-up read tells it instead of failing.
TEST_F(DriveFileAtStartUp, AValueIsJudgedWhereTheReadTakesIt) {
    const qsizetype group2 = whole.indexOf("[Group 2]");
    ASSERT_GT(group2, 0);
    QByteArray firstUnfit = whole;
    firstUnfit.replace("102 Motor Power=4500", "102 Motor Power=99999999999999");
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        // [Group 1] again after the first, whole: the first one's 102 is read.
        {"two sections of a name", firstUnfit.left(group2) + whole.mid(whole.indexOf("[Group 1]"), group2 - whole.indexOf("[Group 1]")) +
                                       firstUnfit.mid(group2)},
        // The key twice in its section, the first unfit.
        {"two keys of a name", QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=99999999999999\r\n102 Motor Power=4500")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        WriteFile(f.bytes);
        EXPECT_EQ(DriveInfoFileDamage(file), QStringLiteral("it holds values that cannot be used"));
        QString text;
        // ReadDriveInfoFile raises an overflow for such a number. The start-up read has to report
        // it in its text instead and carry on with the factory value.
        EXPECT_NO_THROW(text = ReadDriveInfoFileAtStartUp(file));
        EXPECT_TRUE(text.contains(QStringLiteral("102 Motor Power=99999999999999: does not fit the parameter"))) << text.toStdString();
        EXPECT_EQ(SavedDriveParameters.ByNumber(102), 4500);
        QFile::remove(file + ".damaged");
    }
}

// The other side of the same rule: a value the read does not take is no damage. A later section or key
// of a name is never read, and a value is read cut to 999 characters, so what follows is not judged.
TEST_F(DriveFileAtStartUp, AValueTheReadDoesNotTakeIsNoDamage) {
    const qsizetype group1 = whole.indexOf("[Group 1]");
    const qsizetype group2 = whole.indexOf("[Group 2]");
    ASSERT_GT(group1, 0);
    const QByteArray unfitGroup1 =
        whole.mid(group1, group2 - group1).replace("102 Motor Power=4500", "102 Motor Power=99999999999999");
    // 4500, blanks up to the 999th character, then a digit the read never sees (45009 would not fit).
    const QByteArray long1000 = "4500" + QByteArray(995, ' ') + "9";
    ASSERT_EQ(long1000.size(), 1000);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"a second section of the name, unfit", whole.left(group2) + unfitGroup1 + whole.mid(group2)},
        {"a second section of the name at the end, unfit", whole + unfitGroup1},
        {"the key again in its section, unfit", QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=4500\r\n102 Motor Power=abc")},
        {"a value of 1000 characters whose last does not fit", QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=" + long1000)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        WriteFile(f.bytes);
        // Nothing is wrong in what the read takes, so the text is empty, no parameter is listed as
        // refilled and no copy is made beside the file.
        EXPECT_EQ(DriveInfoFileDamage(file), QString());
        QString text;
        EXPECT_NO_THROW(text = ReadDriveInfoFileAtStartUp(file));
        EXPECT_EQ(text, QString());
        EXPECT_EQ(SavedDriveParameters.ByNumber(102), 4500);
        EXPECT_TRUE(DriveParamsRefilled.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(file + ".damaged"));
    }
    // One character more is read: 999 characters that do not fit are told.
    WriteFile(QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=" + long1000.left(998) + "9"));
    // Here 4500 and 994 blanks come before the 9, which makes it the 999th character. It is still
    // read, and 45009 is too large for the field, just as 40000 is in the overflow test.
    EXPECT_EQ(DriveInfoFileDamage(file), QStringLiteral("it holds values that cannot be used"));
}

// The read finds the file by a name in another case or with backslashes, as every profile read does:
// the check judges that same file, which is kept aside and mended where it lies, so an unfit value in it
// is told instead of ending the read.
TEST_F(DriveFileAtStartUp, TheCheckJudgesTheFileTheReadFindsByItsName) {
    // The file on disk has an all-lowercase name, and the one made by SetUp is removed, so the
    // requested name can only be met by ignoring case.
    const QString real = dir.filePath(QStringLiteral("driveparametersinfo.dat"));
    QFile::remove(file);
    const QString backslashed =
        QString(dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\\DriveParametersInfo.dat");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* damage;
        const char* told;
        QByteArray after;  // the file, once read
    } files[] = {
        {"an unfit value", QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=99999999999999"),
         "it holds values that cannot be used", "102 Motor Power=99999999999999: does not fit the parameter",
         QByteArray(whole).replace("102 Motor Power=4500", "102 Motor Power=99999999999999")},
        {"cut in its last line", whole.left(whole.size() - 3), "it is cut short: its last line stops in the middle",
         "1 parameter(s) took their factory values", whole},  // the cut line goes, its default comes in
    };
    for (const QString& named : {file, backslashed}) {
        for (const auto& f : files) {
            SCOPED_TRACE(named.toStdString() + ", " + f.name);
            QFile out(real);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(f.bytes);
            out.close();
            SavedDriveParameters = {};
            EXPECT_EQ(DriveInfoFileDamage(named), QLatin1String(f.damage));
            QString text;
            EXPECT_NO_THROW(text = ReadDriveInfoFileAtStartUp(named));
            EXPECT_TRUE(text.contains(QLatin1String(f.told))) << text.toStdString();
            EXPECT_EQ(SavedDriveParameters, drive::FactoryDefaults());
            // Both the kept copy and the mended file carry the name found on disk. A second file
            // under the requested spelling would split the parameters between two files, which the
            // check on the original path rules out.
            EXPECT_EQ(Bytes(real + ".damaged"), f.bytes);
            EXPECT_EQ(Bytes(real), f.after);
            EXPECT_FALSE(QFileInfo::exists(file));
            QFile::remove(real + ".damaged");
        }
    }
}

TEST_F(DriveFileAtStartUp, AValueThatDoesNotFitIsToldByKeyAndTheReadGoesOn) {
    QByteArray bytes = whole;
    bytes.replace("102 Motor Power=4500", "102 Motor Power=99999999999999");
    bytes.replace("103 Motor Voltage=440", "103 Motor Voltage=380");
    bytes.replace("205 Maximum Reference=10000", "205 Maximum Reference=abc");
    WriteFile(bytes);
    QString text;
    EXPECT_NO_THROW(text = ReadDriveInfoFileAtStartUp(file));
    // The message quotes the key with its rejected text and gives the reason: too large for 102,
    // not a number for 205. The good 380 between them shows that the read did not stop at the
    // first.
    EXPECT_TRUE(text.contains(QStringLiteral("102 Motor Power=99999999999999: does not fit the parameter")));
    EXPECT_TRUE(text.contains(QStringLiteral("205 Maximum Reference=abc: is no number")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 parameter(s) took their factory values:\r\n102, 205")));
    EXPECT_EQ(SavedDriveParameters.ByNumber(102), 4500);
    EXPECT_EQ(SavedDriveParameters.ByNumber(103), 380);  // read after the bad key
    EXPECT_EQ(SavedDriveParameters.ByNumber(205), 10000);
    // The list holds table rows in reading order, while the message names parameter numbers.
    EXPECT_EQ(DriveParamsRefilled, (QList<int>{Row(102), Row(205)}));
    EXPECT_EQ(Bytes(file + ".damaged"), bytes);
    EXPECT_EQ(Bytes(file), bytes);  // the file keeps what it holds until it is saved
}

TEST_F(DriveFileAtStartUp, GarbageAndEmptyFilesAreToldAndAWholeFileIsMade) {
    QByteArray garbage(3000, '\0');
    // A fixed formula gives the same bytes on each run, so a failure can be repeated. They run
    // through the values 0 to 250 and form no section header.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    for (const QByteArray& bytes : {garbage, QByteArray()}) {
        WriteFile(bytes);
        const QString text = ReadDriveInfoFileAtStartUp(file);
        EXPECT_TRUE(text.contains(bytes.isEmpty() ? QStringLiteral("is damaged: it is empty")
                                                  : QStringLiteral("holds none of the sections")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("176 parameter(s) took their factory values")));
        EXPECT_EQ(DriveParamsRefilled.size(), 176);
        EXPECT_EQ(Bytes(file), whole);
        // An empty file has no content to compare. The copy from the first round is still there
        // during the second, so its presence would prove nothing about the empty case.
        if (!bytes.isEmpty()) {
            EXPECT_EQ(Bytes(file + ".damaged"), garbage);  // moved aside whole
        }
    }
}

TEST_F(DriveFileAtStartUp, AFileThatCannotBeKeptAsideIsNotWrittenInto) {
    WriteFile(FirstLines(30));
    // Without write access to the folder no new name can be made in it, so neither a copy nor a
    // replacement of the file is possible.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    if (QFileInfo(dir.path()).isWritable()) {
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        GTEST_SKIP() << "running with rights that ignore file modes";
    }
    const QString text = ReadDriveInfoFileAtStartUp(file);
    // Restored before the checks, because the temporary folder cannot delete its contents at the
    // end without write access.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_TRUE(text.contains(QStringLiteral("could not be kept aside"))) << text.toStdString();
    EXPECT_EQ(Bytes(file), FirstLines(30));
    // The 148 missing parameters still take their factory values in memory. Only the file goes
    // without them, since writing would alter the sole copy of the damaged content.
    EXPECT_EQ(DriveParamsRefilled.size(), 148);
}

TEST_F(DriveFileAtStartUp, KeysAnOlderLayoutLacksAreFilledWithoutAWord) {
    // Every group there, the file ending whole, keys missing inside the groups.
    QByteArray bytes = whole;
    // Whole lines are taken out, line ends included, so the file still has its six groups and a
    // finished last line. That separates an older layout from a cut file, and the missing keys are
    // then filled without a message.
    bytes.replace("447 Torque, Speed FB Torque Compensation=0\r\n", "");
    bytes.replace("131 Initial Voltage=0\r\n", "");
    WriteFile(bytes);
    EXPECT_TRUE(ReadDriveInfoFileAtStartUp(file).isEmpty());
    EXPECT_TRUE(DriveParamsRefilled.isEmpty());
    EXPECT_FALSE(QFile::exists(file + ".damaged"));
    // Equal size shows that both lines came back, without fixing where in their groups they stand.
    // The file made from nothing below is compared byte for byte instead.
    EXPECT_EQ(Bytes(file).size(), whole.size());  // filled in as ever
    // A missing file is made without a word too.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(ReadDriveInfoFileAtStartUp(file).isEmpty());
    EXPECT_EQ(Bytes(file), whole);
}

}  // namespace

