#include "core/registryinfo.h"

#include "core/basmorvanel.h"
#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(kSettingsFileName);
        SavedRegistryInfo = RegistryInfo{};
        WorkingRegistryInfo = RegistryInfo{};  // shows which keys a read sets
    }
    void WriteFile(const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList Lines() {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString all = QString::fromLatin1(f.readAll());
        all.replace("\r\n", "\n");
        QStringList lines = all.split('\n');
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QByteArray Bytes() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What was read saves and reads back as the same settings, and a second save changes no byte.
    void ExpectSavedSettingsReadBack(const char* what) {
        const RegistryInfo read = SavedRegistryInfo;
        QString error;
        ASSERT_TRUE(WriteMorvanelRegistryFile(ini, path, &error)) << error.toStdString();
        const QByteArray saved = Bytes();
        SavedRegistryInfo = RegistryInfo{};
        ReadMorvanelRegistryFile(ini, path);
        EXPECT_EQ(SavedRegistryInfo, read) << what;
        ASSERT_TRUE(WriteMorvanelRegistryFile(ini, path));
        EXPECT_EQ(Bytes(), saved) << what;
    }
    QString Line(const QString& key) {
        for (const QString& l : Lines())
            if (l.startsWith(key + '=')) return l.mid(key.size() + 1);
        return "<missing>";
    }
    QTemporaryDir dir;
    QString path;
    Cordalis ini;
};

}  // namespace

// The records start at the table's defaults, and the names reach the working record.
TEST(SettingsRecord, StartsAtTheTableDefaults) {
    const RegistryInfo d = RegistryInfo::Defaults();
    EXPECT_FALSE(d.LoadAnalogDrivers);
    EXPECT_EQ(d.DriveType, "01");
    EXPECT_EQ(d.CommPort, "1");
    EXPECT_EQ(d.DriveDescription, 1);
    EXPECT_EQ(d.MaxRPM, 10000);
    EXPECT_FLOAT_EQ(d.MaxFrequency, 75.1f);
    EXPECT_FLOAT_EQ(d.LapTimeBetweenRPMs, 0.9f);
    EXPECT_FALSE(d.ReverseDriveDirection);
    EXPECT_EQ(d.StopRampTime, 10);
    EXPECT_FLOAT_EQ(d.TurnOnTime1, 0);
    EXPECT_FLOAT_EQ(d.TurnOffTime3, 2000);
    EXPECT_EQ(d.VTdbBaselineColor, 16711680);
    EXPECT_FLOAT_EQ(d.RatedMotorSpeed, 3550);

    MaxRPM = 123;
    EXPECT_EQ(WorkingRegistryInfo.MaxRPM, 123);
    ResetRunState();
    EXPECT_EQ(MaxRPM, 10000);
    EXPECT_EQ(SavedRegistryInfo, d);
    EXPECT_EQ(EditRegistryInfo, d);
}

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTheDefaultsInTableOrder) {
    ReadMorvanelRegistryFile(ini, path);
    const QStringList expected = {
        "[Configurations]", "LoadAnalogDrivers=0", "LoadThermoDrivers=0", "DriveType=01", "CommPort=1",
        "DriveDescription=1", "DriveHookedUp=False", "MaxRPM=10000", "MaxFrequency=75.1", "SpeedRPMDelta=5",
        "LapTimeBetweenRPMs=.9", "OilPumpTimeOffDelay=3", "OilPumpTimeOnDelay=3", "ReverseDriveDirection=False",
        "StopRampTime=10", "EncoderPulseFailSeconds=10000", "AlarmStopTime=2000", "TurnOnTime1=0", "TurnOnTime2=2000",
        "TurnOnTime3=2000", "TurnOffTime1=0", "TurnOffTime2=2000", "TurnOffTime3=2000", "EnableOutput1=False",
        "NumberDegreesAverageLowest=5", "VTdbBaselineColor=16711680", "VTdbGridLineColor=16777215",
        "DriveStoppedElapsedTime=2", "RatedMotorSpeed=3550"};
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(MaxRPM, 10000);
    EXPECT_FLOAT_EQ(LapTimeBetweenRPMs, 0.9f);
    EXPECT_EQ(VTdbBaselineColor, 0x00FF0000);
    EXPECT_EQ(DriveType, "01");
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
    EXPECT_EQ(SavedRegistryInfo.StopRampTime, 10);
    EXPECT_FALSE(DriveHookedUp);
}

TEST_F(SettingsFileTest, ValuesAreClampedForTheRunWhileTheFileKeepsThem) {
    WriteFile("[Configurations]\r\nMaxRPM=45000\r\nOilPumpTimeOnDelay=0.5\r\nOilPumpTimeOffDelay=abc\r\n"
              "CommPort=10\r\nDriveType=5\r\nReverseDriveDirection=1\r\nLoadAnalogDrivers=0\r\n"
              "DriveHookedUp=true\r\nStopRampTime=7.5\r\n");
    ReadMorvanelRegistryFile(ini, path);
    EXPECT_EQ(MaxRPM, 30000);
    EXPECT_FLOAT_EQ(OilPumpTimeOnDelay, 1);
    EXPECT_FLOAT_EQ(OilPumpTimeOffDelay, 3);  // a word is no number: the default, not a bound
    EXPECT_EQ(CommPort, "10");  // the whole port number, not its first digit
    EXPECT_EQ(DriveType, "5 ");
    EXPECT_FALSE(ReverseDriveDirection);
    EXPECT_FALSE(LoadAnalogDrivers);
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_EQ(StopRampTime, 8);
    EXPECT_EQ(Line("MaxRPM"), "45000");
    EXPECT_EQ(Line("OilPumpTimeOnDelay"), "0.5");
    EXPECT_EQ(Line("OilPumpTimeOffDelay"), "abc");

    WriteMorvanelRegistryFile(ini, path);
    EXPECT_EQ(Line("MaxRPM"), "30000");
    EXPECT_EQ(Line("CommPort"), "10");
    EXPECT_EQ(Line("LoadAnalogDrivers"), "False");
    EXPECT_EQ(Line("LapTimeBetweenRPMs"), "0.9");
    EXPECT_EQ(Line("MaxFrequency"), "75.1");
    DriveType.clear();
    ReadMorvanelRegistryFile(ini, path);
    EXPECT_EQ(DriveType, "5 ");  // both characters were saved
}

// Every value the read changes is noted for the operator: a number outside its range (MaxRPM 0
// would make every step 0) and a word in a numeric key. Values it uses as written are not.
TEST_F(SettingsFileTest, ClampedValuesAreNoted) {
    const struct {
        const char* line;
        int32_t maxRpm;
        float delta;
        const char* note;
    } cases[] = {
        {"MaxRPM=0", 1, 5, "MaxRPM=0 is outside 1 to 30000: 1 is used."},
        {"MaxRPM=-5", 1, 5, "MaxRPM=-5 is outside 1 to 30000: 1 is used."},
        {"MaxRPM=45000", 30000, 5, "MaxRPM=45000 is outside 1 to 30000: 30000 is used."},
        {"MaxRPM=fast", 10000, 5, "MaxRPM=fast is no number: the default 10000 is used."},
        {"SpeedRPMDelta=-1", 10000, 0, "SpeedRPMDelta=-1 is outside 0 to 100: 0 is used."},
        {"SpeedRPMDelta=250", 10000, 100, "SpeedRPMDelta=250 is outside 0 to 100: 100 is used."},
        {"MaxRPM=1", 1, 5, nullptr},
        {"MaxRPM=30000", 30000, 5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(QByteArray("[Configurations]\r\n") + c.line + "\r\n");
        QStringList notes;
        ReadMorvanelRegistryFile(ini, path, &notes);
        EXPECT_EQ(MaxRPM, c.maxRpm);
        EXPECT_FLOAT_EQ(SpeedRPMDelta, c.delta);
        EXPECT_EQ(notes, c.note ? QStringList{QString::fromLatin1(c.note)} : QStringList());
    }
}

TEST_F(SettingsFileTest, ABadValueIsReportedButNoKeyIsLeftAtZero) {
    WriteFile("[Configurations]\r\nMaxRPM=abc\r\nOilPumpTimeOffDelay=12abc\r\nMaxFrequency=60\r\nStopRampTime=20\r\n");
    try {
        ReadMorvanelRegistryFile(ini, path);
        ADD_FAILURE() << "the read did not fail";
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), common::VbError::TypeMismatch);
    }
    // The failing keys take their defaults, the keys after them are read.
    EXPECT_EQ(MaxRPM, 10000);
    EXPECT_FLOAT_EQ(OilPumpTimeOffDelay, 3);
    EXPECT_FLOAT_EQ(MaxFrequency, 60);
    EXPECT_EQ(StopRampTime, 20);
    EXPECT_EQ(RatedMotorSpeed, 3550);
    // A save afterwards writes real values, not zeros.
    WriteMorvanelRegistryFile(ini, path);
    EXPECT_EQ(Line("RatedMotorSpeed"), "3550");
    EXPECT_EQ(Line("AlarmStopTime"), "2000");
}

TEST_F(SettingsFileTest, ASaveMakesTheSavedValuesWorkingAgain) {
    ReadMorvanelRegistryFile(ini, path);
    MaxFrequency = 62.5f;  // taken from the drive during the run
    DriveHookedUp = false;
    SavedRegistryInfo.DriveHookedUp = true;
    WriteMorvanelRegistryFile(ini, path);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_EQ(Line("DriveHookedUp"), "True");
}

TEST_F(SettingsFileTest, ShutDownRewritesOnlyTheLapTime) {
    WriteFile("[Configurations]\r\nLapTimeBetweenRPMs=25\r\nMaxRPM=45000\r\nOther=x\r\n");
    ReadMorvanelRegistryFile(ini, path);
    EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, 20);
    SaveLapTimeBetweenRPMs(ini, path);
    EXPECT_EQ(Line("LapTimeBetweenRPMs"), "20");
    EXPECT_EQ(Line("MaxRPM"), "45000");
    SavedRegistryInfo.LapTimeBetweenRPMs = 1.25f;  // recomputed by a real-time test
    LapTimeBetweenRPMs = 0;
    SaveLapTimeBetweenRPMs(ini, path);
    EXPECT_EQ(Line("LapTimeBetweenRPMs"), "1.25");
    EXPECT_FLOAT_EQ(LapTimeBetweenRPMs, 1.25f);
    EXPECT_EQ(Line("Other"), "x");
}

// A text key keeps the value its own saved text reads back as, so a save and a read change nothing.
TEST_F(SettingsFileTest, TextKeysReadAsTheirSavedTextReadsBack) {
    struct Case { QByteArray line; QString commPort; QString driveType; };
    const Case cases[] = {
        {"CommPort=\r\r\r1\r\nDriveType=\"\"5", "1", "  "},  // lone CRs; quotes left by the cut
        {"CommPort=  \r\nDriveType=\"07\"", "1", "07"},      // blanks only: the default
        {"CommPort=\"\"\"\"\r\nDriveType=\"\"\"\"", "1", "  "},
        {"CommPort=3\r\nDriveType=4", "3", "4 "},
    };
    for (const Case& c : cases) {
        WriteFile("[Configurations]\r\n" + c.line + "\r\n");
        ReadMorvanelRegistryFile(ini, path);
        EXPECT_EQ(SavedRegistryInfo.CommPort, c.commPort) << c.line.constData();
        EXPECT_EQ(SavedRegistryInfo.DriveType, c.driveType) << c.line.constData();
        ExpectSavedSettingsReadBack(c.line.constData());
    }
}

// "Key = Value": the blanks around a value are no part of it, for every kind of key; a text key's
// value is cut to its width after they go.
TEST_F(SettingsFileTest, BlanksAroundTheEqualsSignAreNoPartOfTheValue) {
    WriteFile("[Configurations]\r\nDriveType = 07\r\nCommPort = 3\r\nDriveHookedUp = True\r\nMaxRPM = 5000\r\n"
              "LapTimeBetweenRPMs =\t1.5 \r\nEnableOutput1 = true\r\n");
    QStringList notes;
    ReadMorvanelRegistryFile(ini, path, &notes);
    EXPECT_EQ(SavedRegistryInfo.DriveType, "07");
    EXPECT_EQ(DriveType, "07");
    EXPECT_EQ(SavedRegistryInfo.CommPort, "3");
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(SavedRegistryInfo.EnableOutput1);
    EXPECT_EQ(SavedRegistryInfo.MaxRPM, 5000);
    EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, 1.5f);
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
    EXPECT_EQ(Line("DriveType "), " 07");  // the file keeps its own form
}

// A text key's value is kept as its saved text reads back: without the blanks around it, also inside
// quotes, before the cut to its width.
TEST(SettingsTextField, BlanksAroundAValueGoBeforeTheCut) {
    const SettingsKey* driveType = nullptr;
    const SettingsKey* commPort = nullptr;
    for (const SettingsKey& k : kSettingsKeys) {
        if (qstrcmp(k.key, "DriveType") == 0) driveType = &k;
        if (qstrcmp(k.key, "CommPort") == 0) commPort = &k;
    }
    ASSERT_TRUE(driveType && commPort);
    const struct {
        const SettingsKey* k;
        const char* text;
        const char* kept;
    } cases[] = {
        {driveType, " 07", "07"},    {driveType, "\t07 ", "07"}, {driveType, "  7", "7 "},
        {driveType, "\" 07\"", "07"}, {driveType, "7", "7 "},     {commPort, " 10", "10"},
        {commPort, "  3 ", "3"},     {commPort, "\" 4 \"", "4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsTextField(*c.k, QLatin1String(c.text)), QLatin1String(c.kept)) << c.k->key << " \"" << c.text << "\"";
        // What is kept keeps again to itself.
        EXPECT_EQ(SettingsTextField(*c.k, QLatin1String(c.kept)), QLatin1String(c.kept)) << c.k->key;
    }
}

// A text that converts outside its key's range reads as its saved text reads back: clamped.
TEST_F(SettingsFileTest, EveryValueReadsAsItsSavedTextReadsBack) {
    struct Case { QByteArray file; float lapTime; int32_t maxRpm; QString commPort; };
    const Case cases[] = {
        {"[Configurations]\r\nLapTimeBetweenRPMs=True\r\n", 0, 10000, "1"},
        {"[Configurations\r\nLapTimeBetweenRPMs=True\r\n", 0, 10000, "1"},  // no closing bracket
        {"[Configurations]\r\nlaptimebetweenRPMS=true\r\n", 0, 10000, "1"},
        {"[Configurations]\r\nLapTimeBetweenRPMs=False\r\nMaxRPM=True\r\n", 0, 1, "1"},  // never 0
        {"[Configurations]\r\nLapTimeBetweenRPMs=25\r\nCommPort=99e-5\r\n", 20, 10000, "10"},  // cut to "99"
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        SavedRegistryInfo = RegistryInfo{};
        ReadMorvanelRegistryFile(ini, path);
        EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, c.lapTime) << c.file.constData();
        EXPECT_FLOAT_EQ(LapTimeBetweenRPMs, c.lapTime) << c.file.constData();
        EXPECT_EQ(SavedRegistryInfo.MaxRPM, c.maxRpm) << c.file.constData();
        EXPECT_EQ(SavedRegistryInfo.CommPort, c.commPort) << c.file.constData();
        ExpectSavedSettingsReadBack(c.file.constData());
    }
}

TEST_F(SettingsFileTest, AFailedSaveNamesTheFileAndTheReason) {
    ReadMorvanelRegistryFile(ini, path);
    QFile::setPermissions(path, QFile::ReadOwner);
    QString error;
    EXPECT_FALSE(WriteMorvanelRegistryFile(ini, path, &error));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
    EXPECT_GT(error.size(), path.size() + 2);
}

// The settings reader's verdict on bytes: each damage in its own words, nothing of a whole file, and
// a last line cut in its value is no key it reads.
TEST(SettingsVerdict, TellsEachDamageInItsOwnWords) {
    const struct {
        QByteArray bytes;
        const char* damage;  // how it starts; "" for whole
    } cases[] = {
        {"[Configurations]\r\nMaxRPM=5000\r\n", ""},
        {"", "it is empty"},
        {"[Configurations]\rMaxRPM=5000\r", "its lines end in CR alone"},
        {"[Rig]\r\nName=Bench 7\r\n", "it holds no settings"},
        {"[Configurations]\r\nMaxRPM=50", "it is cut short: its last line stops in the middle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const QString damage = basMorvanel::SettingsVerdict(c.bytes).damage;
        if (*c.damage == 0) EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
        else EXPECT_TRUE(damage.startsWith(QLatin1String(c.damage))) << damage.toStdString();
    }
    const common::ReadVerdict cut = basMorvanel::SettingsVerdict("[Configurations]\r\nMaxRPM=5000\r\nAlarmStopTime=50");
    ASSERT_EQ(cut.names.size(), 1);
    EXPECT_EQ(cut.names[0].first, QStringLiteral("Configurations"));
    EXPECT_EQ(cut.names[0].second, QStringList{QStringLiteral("MaxRPM")});
}
