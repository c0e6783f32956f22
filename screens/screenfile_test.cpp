/*
 * These tests run the screen file reader, writer and recogniser on real files in a temporary
 * folder. A test either builds records in memory and saves them, or puts hand-written bytes on
 * disk and reads them. The outcome is then compared as whole records, as raw bytes, or key by key
 * through the profile functions, which look at the file without going through the code under test.
 * Reading an own file also adds its missing keys, so several tests look at the file again after a
 * read. Record and data set numbers start at 1 throughout.
 */
#include "screens/screenfile.h"

#include "common/testing.h"
#include "platform/profile/profile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace screens;
using records::ControlArray;
using records::ControlInfo;
using records::ControlInfoField;
using records::ControlKind;
using records::Overloaded;

namespace {

// A record of the kind whose every persisted field holds a value of its own (no default), data sets
// 1 to NumSignals + 1 included.
ControlInfo Distinct(ControlKind kind, int seed, int numSignals) {
    ControlInfo r;
    // Spacing the seeds by 1000 keeps the values of different records apart: seed 2 numbers its
    // fields from 2001, seed 3 from 3001. A reader that mixed up two numeric fields or two records
    // would therefore fail the comparison.
    int n = seed * 1000;
    for (const ControlInfoField& f : records::ControlInfoFields()) {
        // A field without a key is not kept in the file. It stays at its starting value here,
        // since any other value would be lost on the way and break the comparison of whole
        // records.
        if (!f.key) continue;
        ++n;
        // The values are chosen to survive the trip exactly: the 16-bit ones stay below 30000, the
        // 32-bit ones are negative to cover the sign, and the fractions .25 and .5 have an exact
        // binary form. Booleans alternate with the parity of n.
        std::visit(Overloaded{
                       [&](int16_t ControlInfo::*m) { r.*m = static_cast<int16_t>(n % 30000); },
                       [&](int32_t ControlInfo::*m) { r.*m = -n * 1001; },
                       [&](float ControlInfo::*m) { r.*m = n + 0.25f; },
                       [&](bool ControlInfo::*m) { r.*m = (n % 2) == 0; },
                       [&](records::FixedField ControlInfo::*m) { r.*m = QStringLiteral("t%1 x").arg(n); },
                       [&](records::SetArray<int16_t> ControlInfo::*m) {
                           // Sets past numSignals + 1 are left alone, because they are not part of
                           // what the file holds for this record.
                           for (int k = 1; k <= numSignals + 1; ++k) (r.*m)(k) = static_cast<int16_t>(n + k);
                       },
                       [&](records::SetArray<int32_t> ControlInfo::*m) {
                           for (int k = 1; k <= numSignals + 1; ++k) (r.*m)(k) = n * 7 + k;
                       },
                       [&](records::SetArray<float> ControlInfo::*m) {
                           for (int k = 1; k <= numSignals + 1; ++k) (r.*m)(k) = n + k * 0.5f;
                       },
                       [&](records::SetArray<records::FixedField> ControlInfo::*m) {
                           for (int k = 1; k <= numSignals + 1; ++k) (r.*m)(k) = QStringLiteral("Set %1").arg(k);
                       },
                   },
                   f.ref);
    }
    // These four replace values made up by the loop. The reader skips a section that is not good,
    // the kind must be a real one, and NumSignals must agree with the sets filled above. The
    // colour has its top bit set, so as a signed 32-bit value it is -2147483644 and checks that
    // negative colours come back intact.
    r.ContainerInfoGood = true;
    r.ChildType = records::KindText(kind);
    r.NumSignals = static_cast<int16_t>(numSignals);
    r.NormalColor = static_cast<int32_t>(0x80000004u);
    return r;
}

// Googletest makes a new fixture for each test, so each one starts with an empty folder of its own
// and the file names can repeat between tests.
class ScreenFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("Morvanel Controls Settings.dat")) const {
        return dir_.filePath(name);
    }
    // A failed ASSERT in here ends only this helper. The test is marked as failed but goes on
    // running.
    void WriteText(const QString& name, const QByteArray& text) {
        ASSERT_TRUE(testing_support::WriteBytes(Path(name), text));
    }
    QString Value(const QString& section, const QString& key, const QString& name = QString()) const {
        QString v;
        profile::GetPrivateProfileString(section, key, QStringLiteral("<none>"), v, 1000,
                                         name.isEmpty() ? Path() : Path(name));
        return v;
    }
    QTemporaryDir dir_;
};

}  // namespace

// Saves one record of each kind, reads them back and saves again. Equal records show that no
// persisted field is lost or swapped, and equal bytes show that reading and writing settle on a
// single form.
TEST_F(ScreenFileTest, EveryKindRoundTripsEveryPersistedKey) {
    ControlArray screen;
    screen.Resize(records::kControlKindCount);
    for (int i = 1; i <= records::kControlKindCount; ++i) {
        // Kinds count from 0 and records from 1, so record 1 holds kind 0.
        const auto kind = static_cast<ControlKind>(i - 1);
        // A strip chart gets 13 signals and thus 14 data sets. The others vary from 1 to 4
        // signals: record 3 has 1 + 3 = 4 signals and five data sets.
        screen(i) = Distinct(kind, i, kind == ControlKind::StripChart ? 13 : 1 + (i % 4));
    }
    ASSERT_TRUE(WriteControlsINI(Path(), screen, screen.Count()));
    ASSERT_TRUE(MorvanelControlFile(Path()));

    ControlArray back;
    // The reader never yields a negative count, so -1 shows whether it set the number at all.
    int number = -1;
    const ScreenReadResult result = ReadControlsINI(Path(), back, number);
    EXPECT_TRUE(result.replaced);
    EXPECT_EQ(result.badValues, 0) << result.firstBadValue.toStdString();
    ASSERT_EQ(number, records::kControlKindCount);
    for (int i = 1; i <= number; ++i) EXPECT_TRUE(back(i) == screen(i)) << "record " << i;

    // Nothing was missing, so the read added nothing; a second write gives the same bytes.
    const QByteArray first = testing_support::ReadBytes(Path());
    ASSERT_TRUE(WriteControlsINI(Path(), back, number));
    EXPECT_EQ(testing_support::ReadBytes(Path()), first);
    // This pins the layout: the header section with the count comes first, ContainerInfoGood leads
    // each item's section, lines end in CR LF and Booleans are spelled out.
    EXPECT_TRUE(first.startsWith("[Controls Information]\r\nNumberControls=15\r\n[Control 1]\r\nContainerInfoGood=True\r\n"));
}

TEST_F(ScreenFileTest, WriterLeavesNoOldKeyNoNulsAndMarksDeletedRecords) {
    WriteText(QStringLiteral("s.MSF"), "[Control 9]\r\nOld=1\r\n");
    ControlArray screen;
    screen.Resize(2);
    screen(1).ContainerInfoGood = true;
    screen(1).ChildType = QStringLiteral("LCD");
    // Record 2 has the same contents as record 1 and differs only in the flag, so its short
    // section below is due to the flag and not to empty fields.
    screen(2) = screen(1);
    screen(2).ContainerInfoGood = false;
    ASSERT_TRUE(WriteControlsINI(Path(QStringLiteral("s.MSF")), screen, 2));
    const QByteArray bytes = testing_support::ReadBytes(Path(QStringLiteral("s.MSF")));
    EXPECT_FALSE(bytes.contains("Old="));
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_TRUE(bytes.contains("\r\nUnit=\r\n"));  // never assigned: empty, not ten NULs
    // Three letters and 47 blanks make up the field's width of 50.
    EXPECT_TRUE(bytes.contains("\r\nChildType=LCD" + QByteArray(47, ' ') + "\r\n"));
    EXPECT_TRUE(bytes.endsWith("[Control 2]\r\nContainerInfoGood=False\r\n"));
    // NumSignals is never set on this record, and a single set is expected instead of all 20.
    EXPECT_EQ(profile::ProfileKeys(QStringLiteral("Control 1"), Path(QStringLiteral("s.MSF"))).filter(QStringLiteral("DataSetColor")).size(), 1);

    // A read-only screen file is not replaced, and no working copy stays behind.
    const QByteArray before = testing_support::ReadBytes(Path(QStringLiteral("s.MSF")));
    QFile::setPermissions(Path(QStringLiteral("s.MSF")), QFile::ReadOwner | QFile::ReadGroup);
    QString error;
    EXPECT_FALSE(WriteControlsINI(Path(QStringLiteral("s.MSF")), screen, 1, nullptr, &error));
    EXPECT_EQ(error, Path(QStringLiteral("s.MSF")) + QStringLiteral(": ") + qt_error_string(EACCES));
    // A bare file name is refused, and the message names the file just as the caller gave it.
    EXPECT_FALSE(WriteControlsINI(QStringLiteral("s.MSF"), screen, 1, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("s.MSF: Not a full path"));
    QFile::setPermissions(Path(QStringLiteral("s.MSF")), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(testing_support::ReadBytes(Path(QStringLiteral("s.MSF"))), before);
    // Hidden files are listed too, so a leftover working copy would be counted whatever its name.
    // Only s.MSF may remain after both refused writes.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ScreenFileTest, AnyTextSavesAgainToTheSameBytes) {
    // What a file's text value is written as once read: up to its first NUL, line breaks as blanks,
    // padded to the field's width of 50.
    struct Case {
        const char* name;
        // The bytes put after "ChildType=" in the file; written is what must stand there after a
        // save.
        QByteArray value;
        QByteArray written;
    };
    // The text may be at most 50 bytes long. "Car " has 4, so 46 blanks are added.
    const auto padded = [](QByteArray text) { return text + QByteArray(50 - text.size(), ' '); };
    // Values holding a NUL are given with their length, since a plain literal would end at the
    // first NUL and the case would test nothing.
    const Case cases[] = {
        {"CR then NUL", QByteArray("Car\r\0", 5), padded("Car ")},
        {"NUL inside", QByteArray("Car\0xyz", 7), padded("Car")},
        {"NUL first", QByteArray("\0Car", 4), padded("")},
        {"only NULs, wider than the field", QByteArray(60, '\0'), padded("")},
        {"lone CR inside", "a\rb", padded("a b")},
        {"blanks at both ends", "  lead and trail  ", padded("  lead and trail  ")},
        {"longer than the field", QByteArray(60, 'x'), QByteArray(50, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(QStringLiteral("t.dat"), "[Controls Information]\r\nNumberControls=1\r\n"
                                           "[Control 1]\r\nContainerInfoGood=True\r\nChildType=" + c.value + "\r\n");
        QByteArray saves[2];
        // The first round reads the hand-written value and saves it, the second reads that save.
        // If the two saves are equal, further saves no longer change the text.
        for (QByteArray& saved : saves) {
            ControlArray screen;
            int number = 0;
            ReadControlsINI(Path(QStringLiteral("t.dat")), screen, number);
            ASSERT_EQ(number, 1);
            ASSERT_TRUE(WriteControlsINI(Path(QStringLiteral("t.dat")), screen, number));
            saved = testing_support::ReadBytes(Path(QStringLiteral("t.dat")));
        }
        // The line breaks on both sides make this an exact match, so a missing or extra blank
        // fails it.
        EXPECT_TRUE(saves[0].contains("\r\nChildType=" + c.written + "\r\n"));
        EXPECT_FALSE(saves[0].contains('\0'));
        EXPECT_EQ(saves[1], saves[0]);
    }

    // Fields set in memory: NUL-padded from a packed record, a line break, NULs inside.
    ControlArray screen;
    screen.Resize(1);
    screen(1) = Distinct(ControlKind::LCD, 1, 1);
    screen(1).ChildType.SetRaw(QStringLiteral("LCD"));
    screen(1).Description = QStringLiteral("two\nlines");
    // Nothing stands before the first NUL, so the text counts as empty and V is dropped. As the
    // field was assigned, it is written as ten blanks, unlike a Unit that was never assigned,
    // which is written with nothing after the equals sign.
    screen(1).Unit.SetRaw(QString(QChar(0)) + QStringLiteral("V"));
    ASSERT_TRUE(WriteControlsINI(Path(QStringLiteral("m.dat")), screen, 1));
    const QByteArray first = testing_support::ReadBytes(Path(QStringLiteral("m.dat")));
    EXPECT_TRUE(first.contains("\r\nChildType=LCD" + QByteArray(47, ' ') + "\r\n"));
    EXPECT_TRUE(first.contains("\r\nUnit=" + QByteArray(10, ' ') + "\r\n"));
    int number = 0;
    ReadControlsINI(Path(QStringLiteral("m.dat")), screen, number);
    ASSERT_TRUE(WriteControlsINI(Path(QStringLiteral("m.dat")), screen, number));
    EXPECT_EQ(testing_support::ReadBytes(Path(QStringLiteral("m.dat"))), first);
}

// Four sections are counted but only 1 and 3 are in use: 2 is marked as not good and 4 does not
// exist. Records are packed without gaps, so section 3 becomes record 2, and section numbers must
// not be taken for record numbers after a read.
TEST_F(ScreenFileTest, SkipsUnusedSectionsAndAddsMissingOnes) {
    WriteText(QStringLiteral("a.dat"),
              "[Controls Information]\r\nNumberControls=4\r\n"
              "[Control 1]\r\nContainerInfoGood=True\r\nChildType=Car\r\n"
              "[Control 2]\r\nContainerInfoGood=False\r\n"
              "[Control 3]\r\nContainerInfoGood=true\r\nChildType=LED\r\nNumSignals=4\r\n");
    ControlArray screen;
    int number = 0;
    ReadControlsINI(Path(QStringLiteral("a.dat")), screen, number);
    ASSERT_EQ(number, 2);
    EXPECT_EQ(screen(1).ChildType.Trimmed(), QStringLiteral("Car"));
    EXPECT_EQ(screen(2).ChildType.Trimmed(), QStringLiteral("LED"));
    // Defaults of missing keys, in the record and in the file.
    EXPECT_EQ(screen(1).HighAlarm, 8000);
    EXPECT_EQ(screen(1).NormalColor, static_cast<int32_t>(0x80000004u));
    EXPECT_TRUE(screen(1).OwnsOutput2);
    EXPECT_EQ(screen(1).Description.Trimmed(), QStringLiteral("Morvanel Control"));
    EXPECT_EQ(screen(1).NumSignals, 1);  // 0 is raised to 1
    // One signal means two data sets, so set 2 is filled in and set 3 must not appear. Control 3
    // has four signals and therefore gets sets up to 5.
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("DataSetColor 2"), QStringLiteral("a.dat")), QStringLiteral("255"));
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("DataSetDescription 2"), QStringLiteral("a.dat")), QStringLiteral("Signal 2"));
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("DataSetColor 3"), QStringLiteral("a.dat")), QStringLiteral("<none>"));
    EXPECT_EQ(Value(QStringLiteral("Control 3"), QStringLiteral("DataSetHigh 5"), QStringLiteral("a.dat")), QStringLiteral("0"));
    // Not every missing key is added: this one stays out of the file.
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("TrackBackPicture"), QStringLiteral("a.dat")), QStringLiteral("<none>"));
    // The absent section gets its flag as "0", the form of the default, where the writer would
    // spell out False. It counts as not in use, so nothing becomes a record from it.
    EXPECT_EQ(Value(QStringLiteral("Control 4"), QStringLiteral("ContainerInfoGood"), QStringLiteral("a.dat")), QStringLiteral("0"));
    EXPECT_EQ(screen(2).DataSetDescription(5).Trimmed(), QStringLiteral("Signal 5"));
}

// Each case damages one part of a file and checks that everything else is still read. When no item
// is found, the records already in memory must stay as they were.
TEST_F(ScreenFileTest, DamagedFilesLoseOnlyWhatIsDamaged) {
    struct Case {
        const char* name;
        QByteArray text;
        int number;       // NumberControls after the read
        int badValues;
    };
    // In the first case LowValue exceeds 32 bits, 70000 exceeds the 16 bits of ChildIndex and
    // "maybe" is no Boolean, which makes three bad values. A senseless or missing count is not
    // among them: it reads as 0 and badValues stays 0.
    const Case cases[] = {
        {"value too large for a Long, and a Boolean that is none",
         "[Controls Information]\r\nNumberControls=2\r\n"
         "[Control 1]\r\nContainerInfoGood=True\r\nLowValue=99999999999\r\nFontBold=maybe\r\nHighValue=7\r\n"
         "[Control 2]\r\nContainerInfoGood=True\r\nChildIndex=70000\r\nHighValue=9\r\n",
         2, 3},
        {"item count far too large", "[Controls Information]\r\nNumberControls=40000\r\n"
                                     "[Control 1]\r\nContainerInfoGood=True\r\nHighValue=7\r\n", 1, 0},
        {"header section missing", "[Control 1]\r\nContainerInfoGood=True\r\n", 0, 0},
        {"no section in use", "[Controls Information]\r\nNumberControls=2\r\n", 0, 0},
        {"garbage count", "[Controls Information]\r\nNumberControls=lots\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(QStringLiteral("d.dat"), c.text);
        ControlArray screen;
        screen.Resize(1);
        screen(1).Signal = 5;  // kept when the file replaces nothing
        // Starting from -1 shows that the count is set to 0 even when no record is replaced.
        int number = -1;
        const ScreenReadResult result = ReadControlsINI(Path(QStringLiteral("d.dat")), screen, number);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(result.badValues, c.badValues);
        if (number == 0) {
            EXPECT_EQ(screen(1).Signal, 5);
            continue;
        }
        EXPECT_EQ(screen(1).HighValue, 7);  // read on past the damage
        EXPECT_EQ(screen(1).LowValue, 0);
        EXPECT_FALSE(screen(1).FontBold);
        if (number == 2) {
            EXPECT_EQ(screen(2).ChildIndex, 0);
            EXPECT_EQ(screen(2).HighValue, 9);
        }
    }
    // The far too large count reads only as many sections as there are containers.
    EXPECT_EQ(ReadNumberControls(Path(QStringLiteral("d.dat"))), 0);
    WriteText(QStringLiteral("big.dat"), "[Controls Information]\r\nNumberControls=40000\r\n");
    EXPECT_EQ(ReadNumberControls(Path(QStringLiteral("big.dat"))), kMaxControls);
}

// The limit has to hold on both ways. With NumSignals at kMaxNumSignals the last data set is 20,
// the highest a record has.
TEST_F(ScreenFileTest, NumSignalsNeverReachesPastTwentyDataSets) {
    WriteText(QStringLiteral("n.dat"), "[Controls Information]\r\nNumberControls=1\r\n"
                                       "[Control 1]\r\nContainerInfoGood=True\r\nNumSignals=25\r\n");
    ControlArray screen;
    int number = 0;
    ReadControlsINI(Path(QStringLiteral("n.dat")), screen, number);
    ASSERT_EQ(number, 1);
    EXPECT_EQ(screen(1).NumSignals, kMaxNumSignals);
    EXPECT_EQ(screen(1).DataSetColor(20), 255);
    // Setting the field in memory goes past the reader's cap, so the writer must limit it too; 30
    // signals would otherwise ask for 31 data sets.
    screen(1).NumSignals = 30;
    ASSERT_TRUE(WriteControlsINI(Path(QStringLiteral("w.dat")), screen, 1));
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("DataSetColor 20"), QStringLiteral("w.dat")), QStringLiteral("255"));
    EXPECT_EQ(Value(QStringLiteral("Control 1"), QStringLiteral("DataSetColor 21"), QStringLiteral("w.dat")), QStringLiteral("<none>"));
}

// The count is a missing key like any other: its default of 0 is written back, and that write
// creates the file. The 3 passed in must not survive.
TEST_F(ScreenFileTest, MissingFileReadsAsEmptyScreenAndIsCreated) {
    ControlArray screen;
    int number = 3;
    ReadControlsINI(Path(QStringLiteral("none.dat")), screen, number);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(Value(QStringLiteral("Controls Information"), QStringLiteral("NumberControls"), QStringLiteral("none.dat")), QStringLiteral("0"));
}

TEST_F(ScreenFileTest, RecognisesScreenFilesByTheirSecondLine) {
    struct Case {
        const char* text;
        bool screen;
    };
    const Case cases[] = {
        {"[Controls Information]\r\nNumberControls=2\r\n", true},
        {"[x]\nNumberControls=", true},
        {"[Controls Information]\r\nnumbercontrols=2\r\n", false},
        {"[Controls Information]\r\n", false},
        {"", false},
        {"[Controls Information]\r\n NumberControls=2\r\n", false},
    };
    for (const Case& c : cases) {
        WriteText(QStringLiteral("f.MSF"), c.text);
        EXPECT_EQ(MorvanelControlFile(Path(QStringLiteral("f.MSF"))), c.screen) << c.text;
    }
    EXPECT_FALSE(MorvanelControlFile(Path(QStringLiteral("missing.MSF"))));
}

// The progress window's calls and the trace points, in the order the reader makes them.
class RecordingProgress : public ScreenFileProgress {
public:
    void Show(const QString& message, int max, bool centred) override {
        // The Boolean is recorded as 0 or 1, so "show ... 2 0" means two steps in a window that is
        // not centred.
        calls << QStringLiteral("show %1 %2 %3").arg(message).arg(max).arg(centred);
    }
    void Step(int done) override { calls << QStringLiteral("step %1").arg(done); }
    void Close() override { calls << QStringLiteral("close"); }
    void Trace(const QString& point) override { calls << QStringLiteral("trace ") + point; }
    // Window calls and trace points go into one list, so their order relative to each other is
    // compared as well.
    QStringList calls;
};

// The window's maximum is the file's count, not the number of items kept. Section 1 is skipped and
// still makes its step, so the bar reaches the end.
TEST_F(ScreenFileTest, ReaderTracesItsStepsAroundTheProgressWindow) {
    WriteText(QStringLiteral("a.dat"),
              "[Controls Information]\r\nNumberControls=2\r\n"
              "[Control 1]\r\nContainerInfoGood=False\r\n[Control 2]\r\nContainerInfoGood=True\r\n");
    ControlArray screen;
    int number = 0;
    RecordingProgress progress;
    ReadControlsINI(Path(QStringLiteral("a.dat")), screen, number, &progress);
    EXPECT_EQ(progress.calls, (QStringList{"trace Start", "trace 1", "show Loading Control Screen Data... 2 0",
                                           "trace 2", "trace 3", "step 1", "step 2", "close", "trace End"}));
    // An empty screen ends after its count, with no window.
    progress.calls.clear();
    ReadControlsINI(Path(QStringLiteral("none.dat")), screen, number, &progress);
    // Neither "close" nor "trace End" comes here, so a caller cannot count on either of them after
    // every read.
    EXPECT_EQ(progress.calls, (QStringList{"trace Start", "trace 1"}));
}

