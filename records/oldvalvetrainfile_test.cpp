/*
 * Exercises the conversion of older valve-train files through real files in a temporary folder
 * and, for the step counts, in memory. Fixture files carry sample and RPM values computed from
 * their position, so a shifted column or row shows up as a wrong number. The failure tests compare
 * the file's bytes before and after, because a refused or failed conversion must leave the older
 * test readable.
 */
#include "records/oldvalvetrainfile.h"

#include "common/vbtext.h"
#include "records/datafolder.h"
#include "records/datafolder_fixtures.h"
#include "common/fulldisk_testing.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;

namespace {
// Encodes the position: column 4, row 719 gives 1000 + 40 + 19 = 1059. No stored sample is 0, so a
// 0 read back means an empty cell.
int Sample(int s, int d) { return 1000 + 10 * s + d % 50; }
// Header texts are padded to a fixed width, so they are trimmed before comparing.
QString Field(const QString& s) { return vb::TrimFixed(s).trimmed(); }
}  // namespace

TEST(OldValveTrainFile, ConvertsInPlaceIntoTheCurrentFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OLD.VLT");
    // The date fills all 12 characters of the older field, to show that the last two are dropped.
    ASSERT_TRUE(fixtures::WriteFile(path, fixtures::OldValveTrainFile(4, 4, 720, Sample, 3.0f, 1, "03-04-2025xy")));
    QString error;
    ASSERT_TRUE(ConvertOldValveTrainFile(path, &error)) << error.toStdString();
    // Five columns of 720 samples need 836 + 7200 = 8036 bytes in the older layout, so this size
    // shows that the new layout has taken the file's place.
    EXPECT_EQ(QFileInfo(path).size(), 9606);

    ValveTrainFile f;
    ASSERT_TRUE(ReadValveTrainFile(path, f, &error)) << error.toStdString();
    EXPECT_EQ(f.info.NumberOfSteps, 4);
    EXPECT_EQ(f.info.NumberStepsComplete, 4);
    EXPECT_EQ(f.info.EncoderResolution, 720);
    EXPECT_EQ(Field(f.info.FileID), "Morvanel ValveTrain");
    EXPECT_EQ(Field(f.info.Version), "3.3");
    EXPECT_EQ(f.info.Date, "03-04-2025") << "the first ten characters of the older date";
    EXPECT_EQ(f.info.Time, "10:11:12");
    EXPECT_EQ(Field(f.info.Description), "OLD-1");
    EXPECT_EQ(f.info.MaxNumberSteps, 4);
    EXPECT_EQ(f.info.TotalTravel, 0.45f);
    EXPECT_TRUE(f.info.InvertSignal);
    EXPECT_EQ(f.info.SmoothingNumber, 3);
    EXPECT_EQ(f.info.BaselineColor, 0xFF0000);
    EXPECT_EQ(f.info.DeltaLineColor, 0xFFFF);
    EXPECT_EQ(static_cast<uint32_t>(f.info.GridLineColor), 0x8000000Bu);
    EXPECT_FALSE(f.info.DoVelocity);
    // The fixture's RPM is 800 + 100 per column, with the baseline at index 0.
    EXPECT_EQ(f.rpm, (std::vector<int16_t>{800, 900, 1000, 1100, 1200}));
    EXPECT_EQ(f.data.At(4, 719), Sample(4, 719));
    EXPECT_EQ(f.data.At(0, 0), Sample(0, 0));

    EXPECT_EQ(Field(f.checkInfo.TestNumber), "OLD-1");
    EXPECT_EQ(Field(f.checkInfo.Locks), "Locks");
    EXPECT_EQ(Field(f.checkInfo.Comments), "old comment");
    // Entries 0, 4 and 26 together would reveal a shift in the member table, and the last lies
    // past the skipped entry 24.
    EXPECT_EQ(Field(f.checkInfo.DurationLashInt), "0");
    EXPECT_EQ(Field(f.checkInfo.LiftInt), "1");          // entry 4: 0.25 x 4
    EXPECT_EQ(Field(f.checkInfo.PushRodWeightExh), "6.5");  // entry 26
    EXPECT_EQ(Field(f.checkInfo.InstalledHeightExh), "1.75");
    // A field the older file lacks is stored as blanks in its full width, not as an empty string.
    EXPECT_EQ(f.checkInfo.RockerStyle, QString(30, ' '));
    EXPECT_EQ(f.checkInfo.TestNumber.size(), 50);

    // Listed as a current-format file afterwards; a second conversion is refused as not older.
    DataFileRow row;
    ASSERT_TRUE(ReadDataFileRow(dir.path(), "OLD.VLT", 5, &row));
    EXPECT_EQ(row.kind, DataFileKind::ValveTrain);
}

TEST(OldValveTrainFile, LastStepApartFromNumberOfStepsKeepsEveryStoredColumn)
{
    struct Case {
        int steps, last;
        int expectSteps;
    };
    // More steps than stored columns, more columns than steps, and a test holding just its
    // baseline. In the second case the count is raised from 2 to 5 so that the RPM list reaches
    // column 5.
    for (const Case c : {Case{6, 2, 6}, Case{2, 5, 5}, Case{0, 0, 0}}) {
        OldValveTrainInfo old;
        SampleArray samples;
        const QByteArray bytes = fixtures::OldValveTrainFile(c.steps, c.last, 100, Sample);
        ASSERT_TRUE(DecodeOldValveTrainFile(bytes, old, samples, nullptr));
        const ValveTrainFile f = AssignOldValuesToNewVariables(old, samples);
        EXPECT_EQ(f.info.NumberOfSteps, c.expectSteps);
        EXPECT_EQ(f.info.NumberStepsComplete, c.last);
        ASSERT_EQ(f.rpm.size(), static_cast<size_t>(c.expectSteps + 1));
        EXPECT_EQ(f.rpm[c.last], 800 + 100 * c.last);
        ValveTrainFile back;
        QString error;
        // The round trip through the encoder proves that counts, RPM list and samples agree well
        // enough for the file to be read again.
        ASSERT_TRUE(DecodeValveTrainFile(EncodeValveTrainFile(f), back, &error)) << error.toStdString();
        // Row 99 is the last of the 100 points, and the column after the last stored one must be
        // empty.
        EXPECT_EQ(back.data.At(c.last, 99), Sample(c.last, 99)) << c.steps << "/" << c.last;
        EXPECT_EQ(back.data.At(c.last + 1, 0), 0);
    }
}

TEST(OldValveTrainFile, DamagedOlderFilesAreNotConverted)
{
    QTemporaryDir dir;
    // Overwrites one 16-bit header value at a byte offset. The array is taken by value, so good
    // stays intact for the other cases.
    auto with = [](QByteArray b, int offset, int v) {
        qToLittleEndian<int16_t>(static_cast<int16_t>(v), b.data() + offset);
        return b;
    };
    const QByteArray good = fixtures::OldValveTrainFile(2, 2, 720, Sample);
    // Offset 602 is LastStep and 30 is PointsPerRevolution. The values 51 and 721 lie just past
    // their limits, and cutting a single byte is enough to make the samples incomplete.
    const std::pair<const char*, QByteArray> cases[] = {
        {"zero length", QByteArray()},
        {"header cut", good.left(800)},
        {"samples cut", good.left(good.size() - 1)},
        {"LastStep beyond the RPM list", with(good, 602, 51)},
        {"negative LastStep", with(good, 602, -2)},
        {"points beyond a revolution", with(good, 30, 721)},
        {"negative points", with(good, 30, -1)},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = dir.filePath("bad.VLT");
        ASSERT_TRUE(fixtures::WriteFile(path, bytes));
        QString error;
        EXPECT_FALSE(ConvertOldValveTrainFile(path, &error)) << name;
        EXPECT_TRUE(error.contains("bad.VLT")) << name;
        // Opened inside the loop so that it is closed again before the next case writes to the
        // same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << name << ": the older file stays whole";
    }
}

// An older test where the program cannot write (a read-only folder, a full disk): the conversion
// says that it needs to write, and the file stays whole.
TEST(OldValveTrainFile, AConversionThatCannotWriteSaysSoAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("OLD.VLT");
    const QByteArray old = fixtures::OldValveTrainFile(2, 2, 720, Sample);
    ASSERT_TRUE(fixtures::WriteFile(path, old));
    QString error;
    // The conversion runs in a child process, so its error text does not reach the variable here;
    // the second function hands it back as bytes in r.note.
    const testing_support::ChildWrite r = testing_support::RunWriteInChild(
        512, [&] { return ConvertOldValveTrainFile(path, &error); }, [&] { return error.toUtf8(); });
    // Checked first, as the result and the note mean something only when the child ended normally.
    ASSERT_TRUE(r.exited);
    EXPECT_FALSE(r.succeeded);
    const QString told = QString::fromUtf8(r.note);
    EXPECT_TRUE(told.startsWith("\"OLD.VLT\" is a valve-train test in the older format.")) << told.toStdString();
    EXPECT_TRUE(told.contains("needs to write into its folder")) << told.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte equality shows that the failed write did not touch the older file.
    EXPECT_EQ(f.readAll(), old);
}
