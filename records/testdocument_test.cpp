/*
 * Checks an opened document against files built by the fixtures, whose samples come from simple
 * formulas so that expected values can be worked out by hand. A test typically writes a file into
 * its own temporary folder, opens it, edits or analyses it through the document, and compares the
 * document's state or what is read back after a save. The later tests hand the document's working
 * samples, current step and scaling on to the free analysis functions. There the zero levels are
 * updated before the scaling is read, since lift is measured from them.
 */
#include "records/testdocument.h"

#include "common/vbtext.h"
#include "records/datafolder_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;

namespace {
// Baseline from 500 up to 2500 at degree 360; step columns lower by 10 counts per column.
int Lift(int c, int d) { return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c; }

QByteArray WithSmoothing(QByteArray b, int m)
{
    // b is taken by value, so asking for writable data detaches it and the caller's bytes stay as
    // they were. The window is a 16-bit little-endian number at byte 142, so the array must hold
    // at least 144 bytes.
    qToLittleEndian<int16_t>(static_cast<int16_t>(m), b.data() + 142);
    return b;
}

struct Folder {
    QTemporaryDir dir;
    QString Put(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        // The ASSERT macros return without a value and do not compile in a function that returns a
        // path, so a failed write is recorded here and the test goes on.
        EXPECT_TRUE(fixtures::WriteFile(path, bytes));
        return path;
    }
};
}  // namespace

TEST(TestDocument, OpensAValveTrainFileAndDerivesWhatTheViewNeeds)
{
    Folder folder;
    const QString path = folder.Put("A.VLT", WithSmoothing(fixtures::ValveTrainFile(4, 3, 720, true, Lift), 3));
    TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(path, 2000, &error)) << error.toStdString();
    EXPECT_TRUE(doc.ValveTrainOpen());
    EXPECT_EQ(doc.FileName(), path);
    EXPECT_EQ(doc.CurrentStep(), 2) << "the column whose RPM was shown last";
    EXPECT_TRUE(doc.DataValid());
    EXPECT_EQ(doc.Range().maxLiftCount, 2500);
    EXPECT_EQ(doc.Range().liftCountSpan, 2000);
    EXPECT_EQ(doc.ValveTrain().data.At(1, 100), Lift(1, 100));
    // Smoothed by the file's window of 3: row 0 averages rows 719, 0 and 1.
    EXPECT_EQ(doc.Working().At(0, 0), (Lift(0, 719) + Lift(0, 0) + Lift(0, 1)) / 3);
    EXPECT_EQ(doc.WorkingVelocity().At(3, 5), Lift(3, 5) + 1);

    ASSERT_TRUE(doc.OpenValveTrainFile(path, 9999, &error));
    EXPECT_EQ(doc.CurrentStep(), 1) << "no column has the RPM: column 1";
    doc.SetCurrentStep(7);
    EXPECT_EQ(doc.CurrentStep(), 3);

    // Smoothing is turned off first because the mean below needs the plain samples: averaged over
    // 3 they would read 503, 505, 510, 516 and 521, whose mean of 511 differs from the expected
    // 510.
    doc.SetSmoothingNumber(0);
    // Rows 714 to 718 near the end average 521, so the first five rows give the lower level, and
    // that one is chosen.
    doc.UpdateZeroLevels(5);
    EXPECT_EQ(doc.Zero().baselineMinCount, 510.0f);  // Int((500 + 505 + 511 + 516 + 522) / 5)
    const LiftScaling s = doc.Scaling();
    EXPECT_EQ(s.maxLiftCount, 2500);
    EXPECT_EQ(s.totalTravel, 0.5f);
}

TEST(TestDocument, AFileThatFailsToOpenLeavesTheDocumentAsItWas)
{
    Folder folder;
    const QString good = folder.Put("good.VLT", fixtures::ValveTrainFile(2, 1, 720, false, Lift));
    const QByteArray vlt = fixtures::ValveTrainFile(2, 1, 720, false, Lift);
    const std::pair<const char*, QByteArray> bad[] = {
        {"cut.VLT", vlt.left(vlt.size() - 1)},
        {"empty.VLT", QByteArray()},
        {"cycle.VLT", fixtures::CycleFile(0, 1, 1)},
        {"oldcut.VLT", fixtures::OldValveTrainFile(2, 2, 720, Lift).left(900)},
    };
    TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(good, 0, &error));
    // An unsaved edit makes a lost or reloaded document visible. Opened with RPM 0 the document
    // stands at step 1, whose row 0 goes from 490 to 497.
    doc.ShiftCounts(true, 7);
    for (const auto& [name, bytes] : bad) {
        EXPECT_FALSE(doc.OpenValveTrainFile(folder.Put(name, bytes), 0, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_EQ(doc.FileName(), good) << name;
        EXPECT_TRUE(doc.Changed()) << name;
        EXPECT_EQ(doc.Working().At(1, 0), Lift(1, 0) + 7) << name;
    }
    EXPECT_FALSE(doc.OpenValveTrainFile(folder.dir.filePath("missing.VLT"), 0, &error));
    const QString cycles[] = {folder.Put("v51.CYC", fixtures::CycleFile(1, 2, 2, "5.1")),
                              folder.Put("cut.CYC", fixtures::CycleFile(1, 2, 2).left(5000))};
    for (const QString& path : cycles) {
        EXPECT_FALSE(doc.OpenCycleFile(path, 5, &error)) << path.toStdString();
        EXPECT_TRUE(doc.ValveTrainOpen());
    }
}

TEST(TestDocument, OlderFileIsConvertedOnOpening)
{
    Folder folder;
    const QString path = folder.Put("OLD.VLT", fixtures::OldValveTrainFile(4, 4, 720, Lift));
    TestDocument doc;
    bool converted = false;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(path, 0, &error, &converted)) << error.toStdString();
    EXPECT_TRUE(converted);
    EXPECT_EQ(QFileInfo(path).size(), 9606);
    EXPECT_EQ(doc.LastColumn(), 4);
    EXPECT_EQ(doc.Rpm(4), 1200);
    EXPECT_TRUE(doc.ValveTrain().info.InvertSignal);
    // The first opening rewrote the file on disk, so the second finds the new layout and has to
    // set the flag back to false.
    ASSERT_TRUE(doc.OpenValveTrainFile(path, 0, &error, &converted));
    EXPECT_FALSE(converted) << "a converted file is read as it is";
}

TEST(TestDocument, EditsReachTheFileOnlyWhenSaved)
{
    Folder folder;
    const QByteArray original = fixtures::ValveTrainFile(3, 2, 720, true, Lift);
    const QString path = folder.Put("E.VLT", original);
    TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(path, 1500, &error));
    ASSERT_EQ(doc.CurrentStep(), 1);
    // The turn wraps row 719 of column 1 to row 0 and the count shift then adds 1, so after both
    // edits row 0 holds 495 + 1 = 496 and row 1 holds 490 + 1 = 491.
    doc.ShiftDegrees(true);
    doc.ShiftCounts(true, 1);
    doc.SetSmoothingNumber(150);
    EXPECT_EQ(doc.ValveTrain().info.SmoothingNumber, 100);
    doc.ValveTrain().info.DataLineColor = 0x123456;
    EXPECT_TRUE(doc.Changed());
    EXPECT_EQ(doc.ValveTrain().data.At(0, 0), Lift(0, 0)) << "the baseline is never shifted";

    TestDocument reread;
    ASSERT_TRUE(reread.OpenValveTrainFile(path, 0, &error));
    EXPECT_EQ(reread.ValveTrain().data.At(1, 0), Lift(1, 0)) << "nothing written before the save";

    ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
    EXPECT_FALSE(doc.Changed());
    EXPECT_EQ(QFileInfo(path).size(), original.size());
    ASSERT_TRUE(reread.OpenValveTrainFile(path, 0, &error));
    EXPECT_EQ(reread.ValveTrain().data.At(1, 0), Lift(1, 719) + 1);
    EXPECT_EQ(reread.ValveTrain().data.At(1, 1), Lift(1, 0) + 1);
    EXPECT_EQ(reread.ValveTrain().info.SmoothingNumber, 100);
    EXPECT_EQ(reread.ValveTrain().info.DataLineColor, 0x123456);
    EXPECT_EQ(reread.ValveTrain().velocity.At(2, 3), Lift(2, 3) + 1) << "velocity goes back as read";

    TestDocument none;
    EXPECT_FALSE(none.Save(&error));
}

TEST(TestDocument, CycleFileOpensAndRewrites)
{
    Folder folder;
    const QByteArray bytes = fixtures::CycleFile(2, 5, 3);
    const QString path = folder.Put("C.CYC", bytes);
    TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenCycleFile(path, 5, &error)) << error.toStdString();
    EXPECT_TRUE(doc.CycleOpen());
    EXPECT_EQ(doc.StripChartIndex(), 1);
    // The expected value spells out its indices as 9 x 10000 + 4 x 100 + 2, so two swapped indices
    // would give another number.
    EXPECT_EQ(doc.Cycle().data.At(9, 4, 2), 90402.0f);
    doc.Cycle().checkInfo.TestNumber = vb::FixedText("renamed", 50);
    ASSERT_TRUE(doc.Save(&error));
    TestDocument back;
    ASSERT_TRUE(back.OpenCycleFile(path, 5, &error));
    EXPECT_EQ(vb::TrimFixed(back.Cycle().checkInfo.TestNumber), "renamed");
    EXPECT_EQ(back.Cycle().data, doc.Cycle().data);
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());

    EXPECT_EQ(CycleScaleLabels(0, 10000).join(','), "0,2000,4000,6000,8000,10000");
    EXPECT_EQ(CycleScaleLabels(1000, 3000).join(','), "1000,1400,1800,2200,2600,3000");
    // The step of 1.2E+19 is beyond a signed 64-bit integer, so the labels must not pass through
    // one.
    EXPECT_EQ(CycleScaleLabels(0, 6e19f).join(QLatin1Char(',')), "0,1.2E+19,2.4E+19,3.6E+19,4.8E+19,6E+19");
}

TEST(TestDocument, RewriteKeepsTheBytesPastTheLastBlock)
{
    const QByteArray tail = QByteArray("kept by another program") + QByteArray(77, '\x5a');  // 100 bytes
    const std::pair<const char*, QByteArray> files[] = {
        {"T.CYC", fixtures::CycleFile(1, 3, 2) + tail},
        {"T.VLT", fixtures::ValveTrainFile(3, 2, 720, true, Lift) + tail},
    };
    for (const auto& [name, bytes] : files) {
        Folder folder;
        const QString path = folder.Put(name, bytes);
        TestDocument doc;
        QString error;
        ASSERT_TRUE(QByteArray(name).endsWith("CYC") ? doc.OpenCycleFile(path, 5, &error)
                                                     : doc.OpenValveTrainFile(path, 0, &error))
            << error.toStdString();
        // A reference into the open document, not a copy: the new name has to be in the document's
        // own record when Save runs.
        CheckInfo& ci = doc.CycleOpen() ? doc.Cycle().checkInfo : doc.ValveTrain().checkInfo;
        ci.TestNumber = vb::FixedText("renamed", 50);
        ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
        // Declared after the folder, so it is closed before the folder's destructor removes the
        // directory.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray back = f.readAll();
        EXPECT_EQ(back.size(), bytes.size()) << name;
        EXPECT_EQ(back.right(tail.size()), tail) << name;
        EXPECT_TRUE(back.contains("renamed")) << name;
        EXPECT_EQ(back.mid(0, 600), bytes.mid(0, 600)) << name << ": the header as read";
    }
}

TEST(TestDocument, ExportUsesTheZeroLevelOfTheCurrentSamples)
{
    Folder folder;
    const QString path = folder.Put("X.VLT", fixtures::ValveTrainFile(2, 1, 720, false, Lift));
    TestDocument doc;
    QString error;
    ASSERT_TRUE(doc.OpenValveTrainFile(path, 0, &error));
    const QString csv = folder.dir.filePath("X.CSV");
    // The test sets no zero level beforehand. With one degree averaged it is the lowest baseline
    // count, 500; column 1 starts at 490 and gives (490 - 500) x 0.5 / 2000 = -0.0025, and its
    // 2490 at degree 360 gives 1990 x 0.5 / 2000 = 0.4975.
    ASSERT_TRUE(doc.ExportCsv(csv, 1, &error)) << error.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at the newline leaves the carriage return on each line, which is why the expected
    // texts end in one. Five lines come before the line of degree 0.
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[5], "0, 0,-.0025,\r") << "zero lift at the baseline's lowest count";
    EXPECT_EQ(lines[5 + 360], "360, .5, .4975,\r");
}

namespace {
// A valve-train file of triangles whose lift is computed by hand: n samples per revolution, the high
// point at n / 2; column c (the baseline, then one data step) starts at first[c] counts and moves by
// rise[c] counts a sample up to the high point and back (down for an inverted signal).
struct TriangleFile {
    int n = 360;
    std::array<int, 2> first{100, 100};
    std::array<int, 2> rise{5, 4};
    bool invert = false;
    // With the default counts the baseline climbs 5 x 180 = 900 counts, so a travel of 0.9 makes
    // one count worth 0.001 of lift.
    float travel = 0.9f;
    int stepsComplete = 1;

    int Count(int c, int d) const
    {
        // Steps from the nearer end of the revolution: with n = 360 it is 0 at degree 0, 180 at
        // degree 180 and 1 at degree 359; with n = 1 it stays 0.
        const int t = n / 2 - std::abs(n / 2 - d);
        return first[static_cast<size_t>(c)] + rise[static_cast<size_t>(c)] * t;
    }
    QByteArray Bytes() const
    {
        QByteArray b = fixtures::ValveTrainFile(2, stepsComplete, n, false,
                                                [this](int c, int d) { return c <= 1 ? Count(c, d) : 0; });
        qToLittleEndian<float>(travel, b.data() + 102);
        qToLittleEndian<int16_t>(invert ? -1 : 0, b.data() + 112);
        return b;
    }
};

QList<QByteArray> ExportLines(TestDocument& doc, const QString& path, int degreesAverageLowest)
{
    QString error;
    EXPECT_TRUE(doc.ExportCsv(path, degreesAverageLowest, &error)) << error.toStdString();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().split('\n');
}
}  // namespace

// Every result of the database view reads as computed by hand from the file's own samples: the
// read-out at the cursor, a dynamic duration and the export line of that degree.
TEST(TestDocument, TheAnalysisReadsAsComputedByHandAtTheEdges)
{
    struct Case {
        const char* name;
        TriangleFile file;
        int averageLowest;   // NumberDegreesAverageLowest
        // Chart position counted from 1: 181 reads degree index 180, and a position past the data
        // is held to the last sample.
        double cursorX;
        const char *degree, *data, *baseline, *delta;
        float level;
        const char *open, *close;
        int exportDegree;
        const char* exportLine;  // lift of the baseline and the step at exportDegree
    };
    // Full lift and zero lift both lie at 2000 counts here, so the lift has no divisor: the
    // read-out shows 0.000 and the export writes the bare counts.
    TriangleFile oneSample;  // a single sample per revolution: no span, no lift
    oneSample.n = 1;
    oneSample.first = {2000, 1600};
    oneSample.travel = 2.0f;
    TriangleFile inverted;  // zero lift at 3000 counts, full lift (0.9) at 2100
    inverted.first = {3000, 3000};
    inverted.rise = {-5, -4};
    inverted.invert = true;
    TriangleFile negative;  // every count below 0: zero lift at -1000, full lift at -100
    negative.first = {-1000, -1000};
    // Degrees 714 to 718 average 120, so the first stretch with 110 sets the level. The step
    // reaches a lift of 0.5 at 610 counts, which is 127.5 samples from either end of the
    // revolution.
    TriangleFile full;      // 720 samples: zero lift at Int(mean of degrees 0..4) = 110, full at 1900
    full.n = 720;
    full.travel = 1.79f;
    const Case cases[] = {
        // Lift = (count - 100) / 1000; the cursor past the data reads the last sample, degree 359.
        {"360 samples", TriangleFile(), 1, 720, "360", "0.004", "0.005", "-0.001", 0.4f, "100.0", "260.0", 359,
         "359, .005, .004,"},
        {"one sample, fewer than the degrees averaged", oneSample, 5, 1, "1", "0.000", "0.000", "0.000", 0.5f, "0",
         "0", 0, "0, 2000, 1600,"},
        {"inverted, one degree averaged", inverted, 1, 181, "181", "0.720", "0.900", "-0.180", 0.4f, "100.0", "260.0",
         180, "180, .9, .72,"},
        {"a baseline wholly below 0", negative, 1, 181, "181", "0.720", "0.900", "-0.180", 0.4f, "100.0", "260.0", 180,
         "180, .9, .72,"},
        // Lift = (count - 110) / 1000: the step's 0.500 lies between degrees 127 and 128, 592 and 593.
        {"720 samples, five degrees averaged", full, 5, 361, "361", "1.430", "1.790", "-0.360", 0.5f, "127.5",
         "592.5", 360, "360, 1.79, 1.43,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        TestDocument doc;
        QString error;
        ASSERT_TRUE(doc.OpenValveTrainFile(folder.Put("T.VLT", c.file.Bytes()), 0, &error)) << error.toStdString();
        // Has to come before Scaling() is read: the lift in both the read-out and the durations is
        // measured from the level set here.
        doc.UpdateZeroLevels(c.averageLowest);
        const ReadOut r = ComputeReadOut(c.cursorX, false, doc.Working(), doc.CurrentStep(), c.file.n,
                                         doc.ValveTrain().rpm, doc.Scaling());
        EXPECT_EQ(r.degree, c.degree);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.baseline, c.baseline);
        EXPECT_EQ(r.delta, c.delta);
        // One level is given and the other seven start as 0, which the search leaves out, so row 0
        // is the one to compare.
        const DurationRows rows = DynamicDurations({c.level}, doc.Working(), doc.CurrentStep(), c.file.n, doc.Scaling());
        EXPECT_EQ(rows[0].open, c.open);
        EXPECT_EQ(rows[0].close, c.close);
        const QList<QByteArray> lines = ExportLines(doc, folder.dir.filePath("T.CSV"), c.averageLowest);
        ASSERT_GT(lines.size(), 5 + c.exportDegree);
        EXPECT_EQ(lines[5 + c.exportDegree], QByteArray(c.exportLine) + '\r');
    }
}

// A test stopped after its baseline holds no data step: nothing reads or analyses one.
TEST(TestDocument, ABaselineOnlyTestShowsNoDataStep)
{
    TriangleFile file;
    file.stepsComplete = 0;
    Folder folder;
    TestDocument doc;
    QString error;
    // An RPM that no column has normally leads to step 1; here no data step was completed, so the
    // baseline stays the current column.
    ASSERT_TRUE(doc.OpenValveTrainFile(folder.Put("B.VLT", file.Bytes()), 1500, &error)) << error.toStdString();
    EXPECT_EQ(doc.CurrentStep(), 0);
    doc.SetCurrentStep(1);
    EXPECT_EQ(doc.CurrentStep(), 0) << "no step to go to";
    doc.UpdateZeroLevels(1);
    const ReadOut r = ComputeReadOut(181, false, doc.Working(), doc.CurrentStep(), file.n, doc.ValveTrain().rpm,
                                     doc.Scaling());
    EXPECT_FALSE(r.dataStep);
    EXPECT_EQ(r.baseline, "0.900");
    EXPECT_EQ(r.data, QString());
    EXPECT_EQ(r.delta, QString());
    EXPECT_EQ(r.dataRpm, 0);
    const DurationRows rows = DynamicDurations({0.4f}, doc.Working(), doc.CurrentStep(), file.n, doc.Scaling());
    EXPECT_EQ(rows[0].open, "0") << "the baseline is no data step";
    EXPECT_EQ(rows[0].close, "0");
    // Step 0 must leave the curve empty, so that a bounce search cannot take the baseline for a
    // data step.
    RPM analysis;
    analysis.SetData(doc.Working(), doc.CurrentStep(), file.n, doc.Scaling());
    EXPECT_TRUE(analysis.Curve().empty());
}
