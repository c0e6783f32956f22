/*
 * Pins down how a cycle configuration is stored, from its packed byte form to the older INI text.
 * The packed record is checked against offsets worked out by hand and then read back, so a mistake
 * shared by writer and reader still shows. The INI tests write small files into a temporary
 * folder, run the reader on them, and check the values it returns. One of them also reads the file
 * again, because the reader puts missing defaults back into it.
 */
#include "records/cycleinfo.h"

#include "common/testing.h"
#include "common/vbtext.h"
#include "platform/profile/profile.h"
#include "records/binaryrecord.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {
// 31 entries, with entry 0 serving step 1, so step 3 defaults to 8350 and step 31 to 8150.
const std::vector<int16_t> kDefaultRpm = {8200, 8300, 8350, 8350, 7900, 7500, 7250, 7250, 7400, 7500, 7600,
                                          7750, 7900, 8050, 8200, 8350, 8400, 8500, 8150, 7650, 7250, 7150,
                                          7150, 7250, 7400, 7500, 7650, 7800, 7950, 8050, 8150};

// Reads one key straight from the file. The "<missing>" fallback keeps an absent key apart from
// one that was written back with some value.
QString Ini(const QString& file, const QString& section, const QString& key)
{
    QString out;
    profile::GetPrivateProfileString(section, key, QStringLiteral("<missing>"), out, 1000, file);
    return out;
}
}  // namespace

// Fields follow each other without padding: texts of 20, 10, 10 and 8 bytes put Description at 48,
// its 50 bytes put NumberOfSteps at 98, and Reserved runs from 138 to 637.
TEST(CycleInfoPacked, GoldenOffsetsAndRoundTrip)
{
    CycleInfo c;
    c.FileID = vb::FixedText("Morvanel Cycle", 20);
    c.Version = vb::FixedText("3.2", 10);
    c.Date = vb::FixedText("12-13-2026", 10);
    c.Time = vb::FixedText("09:05:00", 8);
    c.Description = vb::FixedText("Desc", 50);
    c.NumberOfSteps = 31;
    c.NumberStepsComplete = 7;
    c.NumberOfCycles = -2;
    c.NumberCyclesComplete = 3;
    c.CycleType = RealTime;
    c.DelayBeforeRead = 1.5f;
    c.NumberToAverage = 20;
    c.RampUpTime = 10;
    c.RampDownTime = 0.5f;
    c.MaxNumberSteps = 70000;
    c.MaxNumberCycles = 1500;
    c.NumberOfControls = 12;
    c.StopMinute = 4;
    c.StopCycle = 5;
    c.CycleStopStyle = StopByCycles;
    // The last reserved byte, 138 + 499 = 637, proves that the reserved block is stored in full
    // and ends the record.
    c.Reserved[499] = 'z';
    RecordWriter w;
    WritePacked(w, c);
    const QByteArray b = w.Data();
    ASSERT_EQ(b.size(), kCycleInfoPackedSize);
    EXPECT_EQ(b.mid(0, 20), QByteArray("Morvanel Cycle      "));
    EXPECT_EQ(b.mid(48, 4), QByteArray("Desc"));
    EXPECT_EQ(b.mid(98, 2), QByteArray("\x1f\x00", 2));
    // -2 in little-endian two's complement, which shows that the sign survives.
    EXPECT_EQ(b.mid(102, 2), QByteArray("\xfe\xff", 2));
    EXPECT_EQ(b.mid(108, 4), QByteArray("\x00\x00\xc0\x3f", 4));  // 1.5f
    EXPECT_EQ(b.mid(122, 4), QByteArray("\x70\x11\x01\x00", 4));  // 70000
    EXPECT_EQ(b.mid(130, 2), QByteArray("\x0c\x00", 2));
    EXPECT_EQ(b.mid(136, 2), QByteArray("\x01\x00", 2));
    EXPECT_EQ(b.at(637), 'z');
    RecordReader r(b);
    CycleInfo back;
    ReadPacked(r, back);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(back, c);

    // A record never assigned must pack to zero bytes throughout, its text fields included, not to
    // spaces.
    RecordWriter z;
    WritePacked(z, CycleInfo());
    EXPECT_EQ(z.Data(), QByteArray(kCycleInfoPackedSize, '\0'));
}

TEST(CycleInfoValues, StepDefaultsAndNames)
{
    EXPECT_EQ(CycleStepRpmDefault(1, 31, kDefaultRpm), "8200");
    EXPECT_EQ(CycleStepRpmDefault(31, 31, kDefaultRpm), "8150");
    // 40 steps are more than the 31 table entries, so the table is dropped even for steps it could
    // cover.
    EXPECT_EQ(CycleStepRpmDefault(1, 40, kDefaultRpm), "0");
    EXPECT_EQ(CycleStepRpmDefault(2, 40, kDefaultRpm), "1");
    EXPECT_EQ(CycleStepXmlName(kCycleStepValues[0], 12), "Step_12_RPM");
    EXPECT_EQ(CycleStepIniKey(kCycleStepValues[3], 3), "Step 3 Collect Data");
}

TEST(CycleInfoOldIni, ReadsWithDefaultsClampsAndWritesMissingKeysBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Cycle Configurations.dat");
    WriteBytes(file,
               "[Cycle Configurations]\r\nRampUpTime=25\r\nMaxNumberSteps=3\r\nCycleInitialRamp=2.5\r\n"
               "[Cycle Options]\r\nDescription=Old one\r\nNumberOfSteps=3\r\nStop Minute=9\r\nNumberToAverage=x\r\n"
               "[RPM Step Info Set 1]\r\nStep 1 RPM=1000\r\nStep 2 RPM=99999\r\n"
               "[Collect Data Info Set 1]\r\nStep 1 Collect Data=True\r\nStep 2 Collect Data=1\r\nStep 3 Collect Data=-1\r\n"
               "[Dwell At RPM Data Info Set 1]\r\nStep 1 Dwell Time=0\r\n");
    CycleConfiguration c;
    ASSERT_TRUE(OldReadCycleInformation(file, c, kDefaultRpm, 10000));
    // 25 in the file comes out as 20, the top of the range.
    EXPECT_EQ(c.info.RampUpTime, 20.f);
    EXPECT_EQ(c.info.RampDownTime, 10.f);
    EXPECT_EQ(c.info.MaxNumberCycles, 1500);
    EXPECT_EQ(c.CycleInitialRamp, 2.5f);
    EXPECT_EQ(c.info.Description, vb::FixedText("Old one", 50));
    EXPECT_EQ(c.info.StopMinute, 3);        // held to MaxNumberSteps
    EXPECT_EQ(c.info.NumberToAverage, 20);  // not a number: its default
    ASSERT_EQ(c.steps.Count(), 3);
    EXPECT_EQ(c.steps.RPM[1], 1000);
    // 99999 is held to the maxRPM of 10000 before it is stored; it would not fit the 16-bit field.
    EXPECT_EQ(c.steps.RPM[2], 10000);
    EXPECT_EQ(c.steps.RPM[3], 8350);
    EXPECT_TRUE(c.steps.CollectData[1]);
    // Of the numeric texts, -1 counts as true here and 1 as false.
    EXPECT_FALSE(c.steps.CollectData[2]);
    EXPECT_TRUE(c.steps.CollectData[3]);
    // A stored 0 is raised to 1, the same value that the missing step 2 gets as its default.
    EXPECT_EQ(c.steps.DwellTime[1], 1);
    EXPECT_EQ(c.steps.DwellTime[2], 1);
    // Missing keys were written back with their defaults; present ones untouched.
    EXPECT_EQ(Ini(file, "Cycle Configurations", "RampDownTime"), "10");
    // Clamping touches only the value in memory: the file keeps 25 although RampUpTime was read as
    // 20.
    EXPECT_EQ(Ini(file, "Cycle Configurations", "RampUpTime"), "25");
    EXPECT_EQ(Ini(file, "RPM Step Info Set 1", "Step 3 RPM"), "8350");
    EXPECT_EQ(Ini(file, "Ramp Step Info Set 1 No Feedback", "Step 2 Ramp"), "0");
}

// The step count sizes all the tables, so a bad count must be settled before any step is read.
// NumberOfSteps and the table size have to agree afterwards.
TEST(CycleInfoOldIni, DamagedFilesNeverOverrunTheTables)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray content;
        int steps;
    };
    // Zero, negative and non-numeric counts take the default of 31, while a huge number is a valid
    // number and is clamped to 1000 instead.
    const Case cases[] = {
        {"[Cycle Options]\r\nNumberOfSteps=0\r\n", 31},
        {"[Cycle Options]\r\nNumberOfSteps=-5\r\n", 31},
        {"[Cycle Options]\r\nNumberOfSteps=999999999\r\n", 1000},
        {"[Cycle Options]\r\nNumberOfSteps=\x01\x02garbage\r\n", 31},
    };
    int k = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("f%1.dat").arg(k++));
        WriteBytes(file, c.content);
        CycleConfiguration cfg;
        // The result is ignored because it reports only whether defaults could be written back;
        // the values are filled either way.
        OldReadCycleInformation(file, cfg, kDefaultRpm, 10000);
        EXPECT_EQ(cfg.info.NumberOfSteps, c.steps) << c.content.constData();
        EXPECT_EQ(cfg.steps.Count(), c.steps);
    }
}
