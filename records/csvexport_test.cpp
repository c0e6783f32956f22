/*
 * Checks the export text against results worked out by hand from one tiny data set, then the file
 * written from it. The helper builds that set in memory, and each test passes its sample arrays
 * with a different scaling, so the same counts appear as normal lift, inverted lift or raw counts.
 */
#include "records/csvexport.h"

#include "common/vbtext.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;

namespace {
// Two columns of three samples; zero lift at 100 counts, full lift (1.0) at 1100.
ValveTrainFile SmallFile(bool velocity)
{
    ValveTrainFile f;
    f.info.Time = "08:09:10";
    f.info.Date = "01-02-2026";
    f.info.NumberOfSteps = 2;
    // The index of the last column, so two columns are exported and the third RPM entry below is
    // left out.
    f.info.NumberStepsComplete = 1;
    f.info.EncoderResolution = 3;
    f.info.TotalTravel = 1.0f;
    f.info.DoVelocity = velocity;
    f.info.VelLowLimit = -50;
    f.info.VelHighLimit = 100;
    f.checkInfo.Comments = vb::FixedText("cam wear", 234);
    f.rpm = {1000, 2000, 0};
    // With a span of 1000, count 350 gives (350 - 100) / 1000 = .25, and 98, just under the
    // baseline, gives -.002.
    const int lift[2][3] = {{100, 600, 1100}, {350, 1100, 98}};
    const int vel[2][3] = {{0, 4096, 2048}, {-4096, 1024, 512}};
    for (int s = 0; s < 2; ++s)
        for (int d = 0; d < 3; ++d) {
            f.data.Set(s, d, static_cast<int16_t>(lift[s][d]));
            f.velocity.Set(s, d, static_cast<int16_t>(vel[s][d]));
        }
    return f;
}

// The 8 characters of the comment and 226 blanks make up the stored width of 234.
const QString kComment = "   Comments: cam wear" + QString(226, ' ') + "\r\n";
}  // namespace

TEST(CsvExport, SmallFileExportsAsText)
{
    const ValveTrainFile f = SmallFile(true);
    // The path is only printed in the header here; nothing is opened.
    const QByteArray csv = ValveTrainCsv("/data/T1.VLT", f, f.data, f.velocity, LiftScaling{100, 1100, 1.0f, false});
    const QString expected = "  File Name: /data/T1.VLT\r\n"
                             "Time & Date: 08:09:10 01-02-2026\r\n" +
                             kComment +
                             "\r\n"
                             "Degree,1000,2000,\r\n"
                             "0, 0, .25,\r\n"
                             "1, .5, 1,\r\n"
                             "2, 1,-.002,\r\n"
                             // velocity from the low limit: -50 + count / 4096 x 150
                             "0,-50,-200,\r\n"
                             "1, 100,-12.5,\r\n"
                             "2, 25,-31.25,\r\n";
    // Numbers that are not negative carry a leading blank in place of the sign, and fractions have
    // no leading zero; each line ends with a comma.
    EXPECT_EQ(QString::fromLatin1(csv), expected);
}

TEST(CsvExport, InvertedSignalZeroSpanAndNoVelocity)
{
    ValveTrainFile f = SmallFile(false);
    f.info.InvertSignal = true;
    // The baseline is now the higher count: 350 gives (350 - 1100) / 1000 = -.75, and the inverted
    // sign makes it .75.
    QStringList lines = QString::fromLatin1(ValveTrainCsv("x", f, f.data, f.velocity, LiftScaling{1100, 100, 1.0f, true}))
                            .split("\r\n");
    // Five lines up to the RPM heading, then three of lift; velocity is off, so no second block
    // follows.
    ASSERT_EQ(lines.size(), 5 + 3 + 1);  // the last line end leaves an empty rest
    EXPECT_EQ(lines[5], "0, 1, .75,") << "samples below the zero count give positive lift";
    EXPECT_EQ(lines[7], "2, 0, 1.002,");

    // No divisor: raw counts, and the header says so.
    lines = QString::fromLatin1(ValveTrainCsv("x", f, f.data, f.velocity, LiftScaling{600, 600, 1.0f, true})).split("\r\n");
    // The note takes the place of the empty line, so the first lift line is still at index 5.
    EXPECT_TRUE(lines[3].contains("raw counts"));
    EXPECT_EQ(lines[5], "0, 100, 350,");

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(ExportValveTrain(dir.filePath("e.csv"), "x", f, f.data, f.velocity, LiftScaling{100, 1100, 1, false}, &error));
    QFile file(dir.filePath("e.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Five heading lines and three lift lines, each closed by CRLF.
    EXPECT_EQ(file.readAll().count("\r\n"), 8);
    // The folder "none" does not exist, so the write must fail and leave a message.
    EXPECT_FALSE(ExportValveTrain(dir.filePath("none/e.csv"), "x", f, f.data, f.velocity, LiftScaling{}, &error));
    EXPECT_FALSE(error.isEmpty());
}
