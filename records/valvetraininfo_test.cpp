/*
 * Checks the valve-train options record in three forms: its packed bytes, its derived sample
 * counts and its INI configuration file. The file tests work on real files in a temporary folder
 * that is removed when the test ends. They feed bytes to ReadValveTrainInformation and look at
 * both the configuration it returns and the file afterwards, because reading can itself write
 * defaults back. The round-trip tests go on through WriteValveTrainInformation and read the result
 * again. Each read is given the same default step table and a top RPM of 10000, so the expected
 * step values follow from those two.
 */
#include "records/valvetraininfo.h"

#include "common/testing.h"
#include "common/vbtext.h"
#include "platform/profile/profile.h"
#include "records/binaryrecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {
// Default RPMs for 27 steps, counted from 0 here while stepRPM counts from 1: element 0 is the
// default of step 1. The expected values in the tests below depend on this table.
std::vector<int16_t> DefaultRpm()
{
    std::vector<int16_t> t = {3000, 4000, 5000, 6000, 7000, 8000};
    // Steps 7 to 21 run from 8100 to 9500 by 100.
    for (int i = 7; i <= 21; ++i)
        t.push_back(static_cast<int16_t>(8100 + (i - 7) * 100));
    // Steps 22 to 27 run by 25, ending at 9525 + 5 x 25 = 9650.
    for (int i = 22; i <= 27; ++i)
        t.push_back(static_cast<int16_t>(9525 + (i - 22) * 25));
    return t;
}

// Reads one key straight from the file, past the reader under test. An absent key comes back as
// "<missing>", so it can't be mistaken for one that is present with another value.
QString Ini(const QString& file, const QString& section, const QString& key)
{
    QString out;
    profile::GetPrivateProfileString(section, key, QStringLiteral("<missing>"), out, 1000, file);
    return out;
}

// A configuration as the reader makes it from a file holding only the first line.
ValveTrainConfiguration ReadFresh(const QString& file)
{
    // Replaces whatever the file held. The single line is enough for the reader to recognise the
    // file, and leaves each key to its default.
    WriteBytes(file, "[ValveTrain Configurations]\r\n");
    ValveTrainConfiguration cfg;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns one.
    EXPECT_EQ(ReadValveTrainInformation(file, cfg, DefaultRpm(), 10000), ConfigRead::Read);
    return cfg;
}
}  // namespace

// Pins the byte layout that existing data files rely on. The offsets are running sums of the field
// widths: the five texts take 20 + 10 + 10 + 8 + 50 = 98 bytes, so NumberOfSteps starts at 98.
// Inserting, widening or reordering a field shifts those after it and fails here.
TEST(ValveTrainInfoPacked, GoldenOffsetsAndRoundTrip)
{
    ValveTrainInfo v;
    v.FileID = vb::FixedText("Morvanel ValveTrain", 20);
    v.Description = vb::FixedText("Laser", 50);
    v.NumberOfSteps = 27;
    v.TotalTravel = 0.5f;
    v.InvertSignal = true;
    v.MaxNumberSteps = 500;
    v.NumberCyclesToAverage = 20;
    v.EncoderResolution = 720;
    v.GridLineColor = -2147483637;
    v.DoVelocity = true;
    v.VelHighLimit = 10;
    v.Reserved[0] = 'x';
    RecordWriter w;
    WritePacked(w, v);
    const QByteArray b = w.Data();
    ASSERT_EQ(b.size(), kValveTrainInfoPackedSize);
    // Numbers are stored low byte first: 27 is 1b 00. The explicit lengths are needed because the
    // expected bytes contain NULs, at which a plain C string would end.
    EXPECT_EQ(b.mid(98, 2), QByteArray("\x1b\x00", 2));
    EXPECT_EQ(b.mid(102, 4), QByteArray("\x00\x00\x00\x3f", 4));
    // A bool takes two bytes when packed, and true is ff ff, not 01 00.
    EXPECT_EQ(b.mid(112, 2), QByteArray("\xff\xff", 2));
    EXPECT_EQ(b.mid(128, 4), QByteArray("\xf4\x01\x00\x00", 4));
    EXPECT_EQ(b.mid(138, 4), QByteArray("\x00\x00\xa0\x41", 4));
    EXPECT_EQ(b.mid(144, 2), QByteArray("\xd0\x02", 2));
    EXPECT_EQ(b.mid(168, 4), QByteArray("\x0b\x00\x00\x80", 4));
    EXPECT_EQ(b.mid(178, 2), QByteArray("\xff\xff", 2));
    EXPECT_EQ(b.mid(202, 4), QByteArray("\x00\x00\x20\x41", 4));
    // Reserved fills the rest of the record: 206 + 466 = 672.
    EXPECT_EQ(b.at(206), 'x');
    RecordReader r(b);
    ValveTrainInfo back;
    ReadPacked(r, back);
    EXPECT_FALSE(r.Failed());
    // Compares the whole struct, so fields without an offset check above are still covered by the
    // round trip.
    EXPECT_EQ(back, v);
}

TEST(ValveTrainInfo, SampleCounts)
{
    struct Case {
        int revs, drop, res;
        int samples;
        float average;
    };
    // With 20 revolutions and 2 dropped: (2 x 2 + 20) x 720 = 17280 samples, and 17280 / 720 - 4 =
    // 20 to average. With 0 and 2 the product is only 2880, so it is raised to 3600, which leaves
    // 5 - 4 = 1. One revolution takes 3600 whatever is dropped, so dropping 5 gives a negative
    // average, 5 - 10 = -5.
    const Case cases[] = {
        {1, 5, 720, 3600, 3600.f / 720 - 10},
        {20, 2, 720, 17280, 20},
        {0, 2, 720, 3600, 1},
        {40, 10, 720, 43200, 40},  // beyond 16 bits: no overflow
    };
    for (const auto& c : cases) {
        ValveTrainInfo v;
        v.RevsToCollect = static_cast<int16_t>(c.revs);
        v.NumberPointsDrop = static_cast<int16_t>(c.drop);
        v.EncoderResolution = static_cast<int16_t>(c.res);
        ComputeSampleCounts(v);
        EXPECT_EQ(v.NumberOfSamplesToCollect, c.samples) << c.revs;
        EXPECT_FLOAT_EQ(v.NumberCyclesToAverage, c.average) << c.revs;
    }
    ValveTrainInfo zero;
    zero.RevsToCollect = 20;
    zero.NumberCyclesToAverage = 7;
    ComputeSampleCounts(zero);  // EncoderResolution 0: no division
    EXPECT_EQ(zero.NumberCyclesToAverage, 7.f);
}

TEST(ValveTrainFile, DefaultsFromAnAlmostEmptyFileAreWrittenBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ValveTrain Configurations.dat");
    const ValveTrainConfiguration cfg = ReadFresh(file);
    EXPECT_EQ(cfg.info.NumberOfSteps, 27);
    EXPECT_EQ(cfg.info.Description, vb::FixedText("Laser", 50));
    EXPECT_EQ(cfg.info.TotalTravel, 0.65f);
    EXPECT_TRUE(cfg.info.DoVelocity);
    EXPECT_EQ(cfg.info.GridLineColor, -2147483637);
    // The stored default, not a computed count: reading doesn't apply the formula, which for 20
    // revolutions would give at least 14400.
    EXPECT_EQ(cfg.info.NumberOfSamplesToCollect, 3600);
    // 27 steps plus the unused entry 0.
    ASSERT_EQ(cfg.stepRPM.size(), 28u);
    EXPECT_EQ(cfg.stepRPM[1], 3000);
    EXPECT_EQ(cfg.stepRPM[27], 9650);
    // From here on the file itself is checked, to show that the defaults were saved and not just
    // returned.
    EXPECT_EQ(Ini(file, "ValveTrain Options", "Revs To Collect"), "20");
    EXPECT_EQ(Ini(file, "RPM Step Info Set 1", "Step 27 RPM"), "9650");
    EXPECT_EQ(Ini(file, "Dynamic Duration", "Duration 7"), "0");
}

TEST(ValveTrainFile, RoundTripOfOptionsStepsCheckInfoAndDynamicDuration)
{
    QTemporaryDir dir;
    const QString defaultFile = dir.filePath("ValveTrain Configurations.dat");
    ValveTrainConfiguration cfg = ReadFresh(defaultFile);
    cfg.info.Description = vb::FixedText("Run", 50);
    cfg.info.ConfigType = SweepTest;
    cfg.info.SweepTime = 12;
    cfg.info.InvertSignal = true;
    cfg.info.DoVelocity = false;
    cfg.info.RevsToCollect = 20;
    cfg.info.NumberOfSteps = 3;
    cfg.stepRPM = {0, 1000, 2000, 3000};
    cfg.DynamicDurationLift = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    CheckInfo ci;
    SetField(ci, kCheckInfoFields[0], QStringLiteral("VT test"));
    // A line break would end the value in an INI file, so the writer has to flatten it; it is
    // expected back as one space.
    SetField(ci, kCheckInfoFields[42], QStringLiteral("two\r\nlines"));
    QString error;
    ASSERT_TRUE(WriteValveTrainInformation(defaultFile, cfg, ci, &error)) << error.toStdString();
    // The writer updates cfg itself: (2 x 2 + 20) x 720 = 17280, with the default of 2 dropped
    // points. The comparison with the configuration read back relies on this, as the file holds
    // the computed counts.
    EXPECT_EQ(cfg.info.NumberOfSamplesToCollect, 17280);
    const QByteArray bytes = ReadBytes(defaultFile);
    EXPECT_TRUE(bytes.startsWith("[ValveTrain Configurations]\r\nRampUpTime=10\r\n"));
    // The text keeps its fixed width in the file: 3 characters and 47 spaces make 50.
    EXPECT_TRUE(bytes.contains("Description=Run" + QByteArray(47, ' ') + "\r\n"));
    EXPECT_TRUE(bytes.contains("Invert Signal=True\r\n"));
    EXPECT_FALSE(bytes.contains("Step 4 RPM"));  // old steps 4..27 gone
    EXPECT_EQ(Ini(defaultFile, "Check Info", "TestNumber"), "VT test");
    EXPECT_EQ(Ini(defaultFile, "Check Info", "Comments"), "two lines");
    EXPECT_EQ(Ini(defaultFile, "Dynamic Duration", "Duration 7"), "0.8");

    ValveTrainConfiguration back;
    ASSERT_EQ(ReadValveTrainInformation(defaultFile, back, DefaultRpm(), 10000), ConfigRead::Read);
    EXPECT_EQ(back, cfg);
    EXPECT_EQ(ReadBytes(defaultFile), bytes);  // a complete file gains nothing

    // An options file holds no [Dynamic Duration], and reading it leaves the levels alone.
    const QString options = dir.filePath("Laser.MOF");
    ASSERT_TRUE(WriteValveTrainInformation(options, cfg, ci));
    EXPECT_FALSE(ReadBytes(options).contains("Dynamic Duration"));
    ValveTrainConfiguration fromOptions;
    // A marker value that is neither the default 0 nor the 0.4 in cfg, so a change by the reader
    // would show.
    fromOptions.DynamicDurationLift[3] = 9;
    ASSERT_EQ(ReadValveTrainInformation(options, fromOptions, DefaultRpm(), 10000), ConfigRead::Read);
    EXPECT_EQ(fromOptions.DynamicDurationLift[3], 9.f);
    // Only info is compared, since the lift levels differ on purpose.
    EXPECT_EQ(fromOptions.info, cfg.info);
}

TEST(ValveTrainFile, ValuesAsTheFileHoldsThem)
{
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const ValveTrainInfo&)> check;
    };
    // Out-of-range numbers are mostly held to the nearest limit: TotalTravel 5 becomes 2, and
    // 999999 steps become 80 though the number exceeds 16 bits. A step count below 1 goes to the
    // default 27 instead, not up to 1. For a flag, "1" is true but "-1" is false.
    const Case cases[] = {
        {"Invert Signal", "True", [](const ValveTrainInfo& v) { return v.InvertSignal; }},
        {"Invert Signal", "-1", [](const ValveTrainInfo& v) { return !v.InvertSignal; }},
        {"Invert Signal", "1", [](const ValveTrainInfo& v) { return v.InvertSignal; }},
        {"DoVelocity", "False", [](const ValveTrainInfo& v) { return !v.DoVelocity; }},
        {"RefreshGraph", "0.5", [](const ValveTrainInfo& v) { return v.RefreshGraph == 0; }},
        {"TotalTravel", "5", [](const ValveTrainInfo& v) { return v.TotalTravel == 2.f; }},
        {"NumberOfSteps", "999999", [](const ValveTrainInfo& v) { return v.NumberOfSteps == kValveTrainMaxSteps; }},
        {"NumberOfSteps", "0", [](const ValveTrainInfo& v) { return v.NumberOfSteps == 27; }},
        {"NumberOfSteps", "-4", [](const ValveTrainInfo& v) { return v.NumberOfSteps == 27; }},
        {"EncoderResolution", "0", [](const ValveTrainInfo& v) { return v.EncoderResolution == 720; }},
        {"NumberCyclesToAverage", "0", [](const ValveTrainInfo& v) { return v.NumberCyclesToAverage == 2.f; }},
        {"SmoothingNumber", "\x01garbage", [](const ValveTrainInfo& v) { return v.SmoothingNumber == 0; }},
        {"BaselineColor", "99999999999", [](const ValveTrainInfo& v) { return v.BaselineColor == 16711680; }},
        {"Description", "Five5", [](const ValveTrainInfo& v) { return v.Description == vb::FixedText("Five5", 50); }},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("x.MOF");
    for (const auto& c : cases) {
        // True for keys that belong in [ValveTrain Configurations], false for those in [ValveTrain
        // Options]. A new case must be sorted correctly here: in the wrong section its key counts
        // as missing and the default is tested instead.
        const bool options = !QByteArray(c.key).contains("Steps") && QByteArray(c.key) != "Description" &&
                             QByteArray(c.key) != "TotalTravel" && !QByteArray(c.key).contains("Signal") &&
                             QByteArray(c.key) != "DoVelocity" && QByteArray(c.key) != "RefreshGraph";
        const QByteArray section = options ? "ValveTrain Configurations" : "ValveTrain Options";
        WriteBytes(file, "[ValveTrain Configurations]\r\n[" + section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        ValveTrainConfiguration cfg;
        ASSERT_EQ(ReadValveTrainInformation(file, cfg, DefaultRpm(), 10000), ConfigRead::Read);
        EXPECT_TRUE(c.check(cfg.info)) << c.key << "=" << c.value;
        // The step table is sized from the count in use, not the text in the file: 999999 gives 81
        // entries.
        EXPECT_EQ(static_cast<int>(cfg.stepRPM.size()), cfg.info.NumberOfSteps + 1);
    }
}

TEST(ValveTrainFile, ValuesNotUsedAsTheyStandAreNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.MOF");
    WriteBytes(file, "[ValveTrain Configurations]\r\nEncoderResolution=0\r\n"
                     "[ValveTrain Options]\r\nTotalTravel=5\r\nNumberOfSteps=3\r\n"
                     "[RPM Step Info Set 1]\r\nStep 1 RPM=12000\r\nStep 2 RPM=abc\r\nStep 3 RPM=4000\r\n");
    ValveTrainConfiguration cfg;
    QStringList adjusted;
    ASSERT_EQ(ReadValveTrainInformation(file, cfg, DefaultRpm(), 10000, nullptr, FileUse::Own, &adjusted), ConfigRead::Read);
    // Exactly four lines, in file order. Step 1 is cut to the top RPM passed in, and step 2, being
    // no number, takes its own default, the second in the table. Step 3 is valid and keys absent
    // from the file are merely defaulted, so neither is listed.
    EXPECT_EQ(adjusted, (QStringList{"[ValveTrain Configurations] EncoderResolution=0: used as 720",
                                     "[ValveTrain Options] TotalTravel=5: used as 2",
                                     "[RPM Step Info Set 1] Step 1 RPM=12000: used as 10000",
                                     "[RPM Step Info Set 1] Step 2 RPM=abc: used as 4000"}))
        << adjusted.join('|').toStdString();
    EXPECT_EQ(cfg.stepRPM[1], 10000);
    EXPECT_EQ(cfg.stepRPM[3], 4000);
}

// A file may ask for more steps than the default table covers. Steps 28 to 30 then have no default
// to take and become 0, which is also what is written back.
TEST(ValveTrainFile, StepsBeyondTheTableReadAsZeroAndSamplesAtLeast3600)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.MOF");
    WriteBytes(file, "[ValveTrain Configurations]\r\nNumberOfSamplesToCollect=1000\r\n[ValveTrain Options]\r\nNumberOfSteps=30\r\n");
    ValveTrainConfiguration cfg;
    ASSERT_EQ(ReadValveTrainInformation(file, cfg, DefaultRpm(), 10000), ConfigRead::Read);
    EXPECT_EQ(cfg.info.NumberOfSamplesToCollect, 3600);
    EXPECT_EQ(cfg.stepRPM[27], 9650);
    EXPECT_EQ(cfg.stepRPM[28], 0);
    EXPECT_EQ(cfg.stepRPM[30], 0);
    EXPECT_EQ(Ini(file, "RPM Step Info Set 1", "Step 30 RPM"), "0");
}

TEST(ValveTrainFile, UnrecognisedOrUnwritableFilesChangeNothing)
{
    QTemporaryDir dir;
    ValveTrainConfiguration cfg;
    // Differs from a fresh configuration, so that a reader resetting cfg before it gives up would
    // be caught.
    cfg.info.NumberOfSteps = 5;
    const ValveTrainConfiguration before = cfg;
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage\r\n[ValveTrain Options]\r\n"),
                                      QByteArray("\x00\x01\x02", 3)}) {
        const QString file = dir.filePath("bad.dat");
        WriteBytes(file, content);
        EXPECT_EQ(ReadValveTrainInformation(file, cfg, DefaultRpm(), 10000), ConfigRead::NotRecognised);
        EXPECT_EQ(cfg, before);
        // A file that isn't recognised must not gain defaults either, or reading some unrelated
        // file would alter it.
        EXPECT_EQ(ReadBytes(file), content);
    }
    EXPECT_EQ(ReadValveTrainInformation(dir.filePath("missing.dat"), cfg, DefaultRpm(), 10000), ConfigRead::NotRecognised);

    const QString ro = dir.filePath("ro.MOF");
    const QByteArray old = "[ValveTrain Configurations]\r\nRampUpTime=3\r\n";
    WriteBytes(ro, old);
    // The folder stays writable, so on some systems a rename could still replace this file. The
    // writer is expected to respect the file's own permission and refuse.
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    QString error;
    ValveTrainConfiguration c2 = ReadFresh(dir.filePath("fresh.MOF"));
    EXPECT_FALSE(WriteValveTrainInformation(ro, c2, CheckInfo(), &error));
    EXPECT_TRUE(error.contains(ro));
    EXPECT_EQ(ReadBytes(ro), old);
}

// A description that ends in NULs before a line break: what is read is what the writer writes back.
TEST(ValveTrainFile, ADescriptionWithNulsReadsAsItIsSaved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.MOF");
    // The lengths are given so that the embedded NULs reach the file.
    for (const QByteArray& value : {QByteArray("\0\0\r", 3), QByteArray("a\0b", 3), QByteArray("\0x\0\r\0", 5)}) {
        WriteBytes(file, "[ValveTrain Configurations]\r\n[ValveTrain Options]\r\nDescription=" + value + "\r\n");
        ValveTrainConfiguration first;
        ASSERT_EQ(ReadValveTrainInformation(file, first, DefaultRpm(), 10000), ConfigRead::Read);
        ASSERT_TRUE(WriteValveTrainInformation(file, first, CheckInfo()));
        // The first save may tidy the raw value; from then on, reading and saving must reproduce
        // the same bytes.
        const QByteArray once = ReadBytes(file);
        ValveTrainConfiguration second;
        ASSERT_EQ(ReadValveTrainInformation(file, second, DefaultRpm(), 10000), ConfigRead::Read);
        EXPECT_EQ(second.info.Description, first.info.Description) << value.toHex().constData();
        ASSERT_TRUE(WriteValveTrainInformation(file, second, CheckInfo()));
        EXPECT_EQ(ReadBytes(file), once) << value.toHex().constData();
    }
}
