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
    qToLittleEndian<int16_t>(static_cast<int16_t>(m), b.data() + 142);
    return b;
}

struct Folder {
    QTemporaryDir dir;
    QString Put(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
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

    doc.SetSmoothingNumber(0);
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
        CheckInfo& ci = doc.CycleOpen() ? doc.Cycle().checkInfo : doc.ValveTrain().checkInfo;
        ci.TestNumber = vb::FixedText("renamed", 50);
        ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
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
    ASSERT_TRUE(doc.ExportCsv(csv, 1, &error)) << error.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[5], "0, 0,-.0025,\r") << "zero lift at the baseline's lowest count";
    EXPECT_EQ(lines[5 + 360], "360, .5, .4975,\r");
}
