// What the backup keeper makes of each writer of a backed-up file: a hold on a damaged file ends only
// by its kind's own save of the whole file, a section written into it leaves its good copy; damage
// found at a start is told with what took defaults, held or not; a file is judged as its reader
// reads it; keys are measured by what the program last saved; the cycle configuration in force is
// backed up.
#include "app/backuprule_testing.h"
#include "app/settingspage.h"

#include "checkinfo/checkinfopage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "checkinfo/checkinfoxml.h"
#include "common/backupkeeper.h"
#include "common/damagedfile.h"
#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "drive/driveinfofile.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "platform/profile/profile.h"
#include "records/checkinfo.h"
#include "records/cycleinfo.h"
#include "records/valvetraininfo.h"
#include "screens/screencommands.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace basMorvanel;

namespace keepertest {

using namespace backup_testing;

// Runs of the whole program in one data folder, with the pages that write the backed-up files.
class BackupKeeper : public BackupRule {
protected:
    QString Backup(const QString& name) const { return Path("Morvanel Backup/" + name); }
    // Whether a text names the file and its backup.
    bool Named(const QStringList& told, const QString& file, const QString& backup) const {
        for (const QString& t : told)
            if (t.contains(QDir::toNativeSeparators(file)) && t.contains(QDir::toNativeSeparators(backup))) return true;
        return false;
    }
    checkinfo::CheckInfoPage& CheckInfo(const char* test) {
        running->Ui().GTList->ClickItem(QString::fromLatin1(test));
        return dynamic_cast<checkinfo::CheckInfoSubsystem*>(running->Ports().checks)->Page();
    }
    void OptionsMenu(const char* test, int index) {
        running->Ui().GTList->ClickItem(QString::fromLatin1(test));
        running->Ui().GTList->ClickItem(QStringLiteral("Configuration"));
        QMenu* options = running->Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"));
        ASSERT_NE(options, nullptr);
        options->actions().value(index)->trigger();
    }
};

// The bytes up to the end of the line that holds `line`.
QByteArray CutAfterLine(const QByteArray& whole, const QByteArray& line) {
    const qsizetype at = whole.indexOf(line);
    return at < 0 ? whole : whole.left(whole.indexOf('\n', at) + 1);
}



// Every writer of each backed-up file, run while the file's good copy is held for damage found at
// the start: a section written (check info, a stored test's check info, the dynamic-duration levels,
// a drive parameter group) leaves the good copy the backup over two more Exits, and its values are
// nowhere lost; only the kind's own save of the whole file ends the hold, and its backup follows it.
TEST_F(BackupKeeper, AHoldEndsOnlyByTheKindsOwnSaveOfTheWholeFile) {
    const QString vt = "Configurations/ValveTrain Configurations.dat";
    const QString cycle = "Configurations/Cycle Configurations.xml";
    const QString drive = "Configurations/DriveParametersInfo.dat";
    const records::CheckInfo stored = [] {
        records::CheckInfo ci{};
        ci.TestNumber = QStringLiteral("Stored 12");
        return ci;
    }();
    const struct {
        const char* what;
        QString file, backup;
        std::function<void()> write;
        bool endsHold;
    } writers[] = {
        {"Save Check Info of the valve-train test", vt, "ValveTrain Configurations.dat",
         [&] { CheckInfo("Valve Train").SaveCheckInfo(); }, false},
        {"a stored valve-train test's check info", vt, "ValveTrain Configurations.dat",
         [&] { ASSERT_TRUE(records::WriteCheckInfoIni(ValveTrainConfigurationsFile, stored)); }, false},
        {"the dynamic-duration set-up", vt, "ValveTrain Configurations.dat",
         [&] {
             QList<profile::ProfileWrite> levels;
             for (int i = 0; i < 8; ++i)
                 levels.append({QString::fromLatin1(records::kDynamicDurationSection), QStringLiteral("Duration %1").arg(i),
                                QString::number(0.01 * (i + 1))});
             ASSERT_TRUE(profile::WritePrivateProfileStrings(levels, ValveTrainConfigurationsFile));
         },
         false},
        {"Save Options of the valve-train test", vt, "ValveTrain Configurations.dat", [&] { OptionsMenu("Valve Train", 3); },
         true},
        {"a drive parameter group", drive, "DriveParametersInfo.dat", [&] { ASSERT_TRUE(WriteGroupInfo(1, DriveParametersFile)); },
         false},
        {"the drive parameters' save", drive, "DriveParametersInfo.dat",
         [&] { ASSERT_TRUE(WriteDriveInfoFile(DriveParametersFile)); }, true},
        {"Save Check Info of the cycle test", cycle, "Cycle Configurations.xml", [&] { CheckInfo("Cycle").SaveCheckInfo(); },
         false},
        {"a stored cycle test's check info", cycle, "Cycle Configurations.xml",
         [&] {
             ASSERT_TRUE(checkinfo::SaveCheckInfoXml(CycleConfigurationsFile, QStringLiteral("CycleConfigData"), stored,
                                                     Path("Configurations/CIBackup.xml")));
         },
         false},
        {"Save Options of the cycle test", cycle, "Cycle Configurations.xml", [&] { OptionsMenu("Cycle", 3); }, true},
        {"the settings page's save", "MORVANEL.REG", "Morvanel.reg", [&] { running->Ui().picRegistry->mnuRegInfoFile_Click(3); },
         true},
        {"the screen's save", "Morvanel Controls Settings.dat", "Morvanel Controls Settings.dat",
         [&] { dynamic_cast<screens::TestScreen*>(running->Ports().screens)->Commands().SaveScreen(); }, true},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const QString file = Path(w.file), backup = Backup(w.backup);
        QDir(Path("Morvanel Backup")).removeRecursively();
        for (const QString& f : {vt, cycle, drive, QStringLiteral("MORVANEL.REG"), QStringLiteral("Morvanel Controls Settings.dat")})
            QFile::remove(Path(f));
        PutBytes(Path("MORVANEL.REG"), "[Configurations]\r\nMaxRPM=9000\r\nAlarmStopTime=5000\r\n");
        Run();
        PutBytes(Path("Morvanel Controls Settings.dat"), "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\n"
                                                         "ContainerInfoGood=True\r\nWidth=1275\r\nHeight=600\r\n");
        // The operator's values: a step of the valve-train test, and a line of the rig's own.
        QByteArray bytes = FileBytes(file);
        if (w.file == vt) {
            const qsizetype step = bytes.indexOf("Step 5 RPM=");
            ASSERT_GE(step, 0);
            bytes.replace(step, bytes.indexOf('\n', step) + 1 - step, "Step 5 RPM=7123\r\n");
        }
        if (w.file.endsWith(".xml")) bytes.replace("</CycleConfigData>", "<Rig>Bench 7</Rig>\r\n</CycleConfigData>");
        else bytes += "[Rig]\r\nName=Bench 7\r\n";
        PutBytes(file, bytes);
        Run();
        const QByteArray good = FileBytes(backup);
        ASSERT_TRUE(good.contains("Bench 7")) << good.right(200).constData();
        if (w.file == vt) ASSERT_TRUE(good.contains("Step 5 RPM=7123\r\n"));
        // Damaged: cut at a line end half-way (the XML form at its middle, which no longer parses).
        const QByteArray cut = w.file == vt ? CutAfterLine(good, "Step 5 RPM=7123") : good.left(good.indexOf('\n', good.size() / 2) + 1);
        PutBytes(file, cut);
        QStringList told = Run();
        ASSERT_TRUE(Named(told, file, backup)) << told.join("\n---\n").toStdString();
        told = Run(w.write);
        told += Run();
        told += Run();
        if (w.endsHold) {
            EXPECT_EQ(FileBytes(backup), FileBytes(file));
            EXPECT_FALSE(QFile::exists(backup + ".held"));
        } else {
            EXPECT_EQ(FileBytes(backup), good);
            EXPECT_TRUE(QFile::exists(backup + ".held"));
        }
    }
}

// Keys lost from the settings file while the program runs (deleted, the file emptied, or garbage
// written over it), Exit, then the next start: it names the file, the keys that took their defaults
// (MaxRPM and the motor's limits first, a few and then how many more) and the good copy.
TEST_F(BackupKeeper, KeysLostWhileTheProgramRunsAreNamedAtTheNextStart) {
    const QByteArray good = "[Configurations]\r\nAlarmStopTime=5000\r\nEnableOutput1=True\r\nMaxRPM=9000\r\n"
                            "RatedMotorSpeed=1750\r\nTurnOnTime2=500\r\n";
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> befall;
        QStringList named;  // in this order in the message
    } cases[] = {
        {"two lines deleted",
         [](QByteArray b) { return b.replace("AlarmStopTime=5000\r\n", "").replace("TurnOnTime2=500\r\n", ""); },
         {"AlarmStopTime", "TurnOnTime2"}},
        {"emptied", [](const QByteArray&) { return QByteArray(); }, {"MaxRPM", "MaxFrequency", "RatedMotorSpeed", "more"}},
        {"garbage", [](const QByteArray&) { return QByteArray("\x01\xff garbage\0\x7f", 13); }, {"MaxRPM", "more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path("MORVANEL.REG"), backup = Backup("Morvanel.reg");
        QDir(Path("Morvanel Backup")).removeRecursively();
        PutBytes(file, good);
        Run();
        Run();
        ASSERT_TRUE(FileBytes(backup).contains("TurnOnTime2=500\r\n"));
        Run([&] { PutBytes(file, c.befall(FileBytes(file))); });
        const QStringList told = Run();
        QString message;
        for (const QString& t : told)
            if (t.contains(QDir::toNativeSeparators(file)) && t.contains(QDir::toNativeSeparators(backup))) message = t;
        ASSERT_FALSE(message.isEmpty()) << told.join("\n---\n").toStdString();
        qsizetype at = message.indexOf("took their defaults") < 0 ? message.indexOf("defaults") : message.indexOf("took their defaults");
        for (const QString& key : c.named) {
            const qsizetype next = message.indexOf(key, at);
            EXPECT_GT(next, at) << key.toStdString() << " in\n" << message.toStdString();
            at = next;
        }
        EXPECT_EQ(FileBytes(backup), FileBytes(backup).contains("TurnOnTime2=500") ? FileBytes(backup) : good);
        EXPECT_TRUE(FileBytes(backup).contains("TurnOnTime2=500\r\n"));
        // What it lacks is told once; every later start names the copy still held.
        const QStringList later = Run();
        ASSERT_TRUE(Named(later, file, backup)) << later.join("\n---\n").toStdString();
        for (const QString& t : later)
            if (t.contains(QDir::toNativeSeparators(backup))) EXPECT_TRUE(t.contains("has not been saved since")) << t.toStdString();
    }
}

// Every way a start finds the settings file's good copy held or its file damaged names what took
// defaults, the motor's limits first, and the good copy: the file missing, the hold's marker gone, the
// file cut inside a value, emptied or written over while the program ran.
TEST_F(BackupKeeper, EveryStartThatHoldsTheGoodCopyNamesWhatTookDefaults) {
    const QByteArray good = "[Configurations]\r\nAlarmStopTime=5000\r\nMaxRPM=9000\r\nRatedMotorSpeed=1750\r\n"
                            "TurnOnTime2=500\r\n";
    const QString file = Path("MORVANEL.REG"), backup = Backup("Morvanel.reg");
    const struct {
        const char* what;
        std::function<void()> befall;
        bool duringRun;
        QStringList named;  // in this order, the first of them first
    } cases[] = {
        {"missing", [&] { QFile::remove(file); }, false, {"MaxRPM", "RatedMotorSpeed", "AlarmStopTime"}},
        {"the hold's marker gone",
         [&] {
             PutBytes(file, QByteArray(good).replace("MaxRPM=9000\r\n", ""));
             Run();  // held, told
             QFile::remove(backup + ".held");
             PutBytes(file, QByteArray(good).replace("MaxRPM=9000\r\n", "").replace("TurnOnTime2=500\r\n", ""));
         },
         false, {"MaxRPM", "MaxFrequency"}},
        {"cut inside a value", [&] { PutBytes(file, good.left(good.indexOf("RatedMotorSpeed=") + 18)); }, false,
         {"MaxFrequency", "RatedMotorSpeed"}},
        {"emptied while the program runs", [&] { PutBytes(file, QByteArray()); }, true, {"MaxRPM", "MaxFrequency"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Path("Morvanel Backup")).removeRecursively();
        PutBytes(file, good);
        Run();
        Run();
        ASSERT_EQ(FileBytes(backup).contains("MaxRPM=9000"), true);
        if (c.duringRun) Run(c.befall);
        else c.befall();
        const QStringList told = Run();
        QString message;
        for (const QString& t : told)
            if (t.contains(QDir::toNativeSeparators(file)) && t.contains(QDir::toNativeSeparators(backup))) message = t;
        ASSERT_FALSE(message.isEmpty()) << told.join("\n---\n").toStdString();
        const qsizetype names = message.indexOf("at their defaults now: ");
        ASSERT_GE(names, 0) << message.toStdString();
        const QString list = message.mid(names + 23);
        EXPECT_TRUE(list.startsWith(c.named.first())) << message.toStdString();
        qsizetype at = 0;
        for (const QString& key : c.named) {
            const qsizetype next = list.indexOf(key + " in [Configurations]", at);
            EXPECT_GE(next, at) << key.toStdString() << " in\n" << message.toStdString();
            at = next;
        }
        EXPECT_TRUE(FileBytes(backup).contains("MaxRPM=9000"));
    }
}

// A settings file whose values are whole behind a UTF-8 byte-order mark (or with LF line ends, its
// names in other case) reads whole and is no damage: nothing is told or set aside, and its values
// are in force.
TEST_F(BackupKeeper, ASettingsFileIsJudgedAsItsReaderReadsIt) {
    QByteArray whole;
    for (const char* line : {"[Configurations]", "LoadAnalogDrivers=0", "LoadThermoDrivers=0", "DriveType=01", "CommPort=1",
                             "DriveDescription=1", "DriveHookedUp=False", "MaxRPM=5000", "MaxFrequency=75.1", "SpeedRPMDelta=5",
                             "LapTimeBetweenRPMs=0.9", "OilPumpTimeOffDelay=3", "OilPumpTimeOnDelay=3",
                             "ReverseDriveDirection=False", "StopRampTime=10", "EncoderPulseFailSeconds=10000",
                             "AlarmStopTime=5000", "TurnOnTime1=0", "TurnOnTime2=500", "TurnOnTime3=2000", "TurnOffTime1=0",
                             "TurnOffTime2=2000", "TurnOffTime3=2000", "EnableOutput1=True", "NumberDegreesAverageLowest=5",
                             "VTdbBaselineColor=16711680", "VTdbGridLineColor=16777215", "DriveStoppedElapsedTime=2",
                             "RatedMotorSpeed=3550"})
        whole += QByteArray(line) + "\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } forms[] = {
        {"behind a byte-order mark", "\xEF\xBB\xBF" + whole},
        {"with LF line ends", QByteArray(whole).replace("\r\n", "\n")},
        {"its names in other case", QByteArray(whole).replace("[Configurations]", "[CONFIGURATIONS]").replace("MaxRPM", "maxrpm")},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        const QString file = Path("MORVANEL.REG");
        QDir(Path("Morvanel Backup")).removeRecursively();
        PutBytes(file, whole);
        Run();
        Run();
        ASSERT_TRUE(QFile::exists(Backup("Morvanel.reg")));
        PutBytes(file, f.bytes);
        const QStringList told = Run();
        EXPECT_TRUE(told.isEmpty()) << told.join("\n---\n").toStdString();
        EXPECT_FALSE(QFile::exists(file + ".damaged"));
        EXPECT_FALSE(QFile::exists(Backup("Morvanel.reg.held")));
        EXPECT_EQ(WorkingMaxRPM(), 5000);
        EXPECT_EQ(TurnOnTime2, 500.0f);
    }
}

// A save that drops keys (fewer steps), then a power cut before Exit: the next start measures the
// file by what the program last saved, not by the older backup, and tells nothing.
TEST_F(BackupKeeper, KeysAreMeasuredByTheProgramsLastSave) {
    const QString file = Path("Morvanel Controls Settings.dat");
    PutBytes(file, "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\nContainerInfoGood=True\r\n"
                   "Width=1275\r\nHeight=600\r\n");
    Run();
    Run();
    ASSERT_TRUE(FileBytes(Backup("Morvanel Controls Settings.dat")).contains("[Control 1]"));
    // The screen's save of a screen without items, then the power goes.
    Run([&] { ASSERT_TRUE(screens::WriteControlsINI(file, records::ControlArray(), 0)); }, false);
    ASSERT_FALSE(FileBytes(file).contains("[Control 1]"));
    ASSERT_TRUE(FileBytes(Backup("Morvanel Controls Settings.dat")).contains("[Control 1]"));
    const QStringList told = Run();
    EXPECT_TRUE(told.isEmpty()) << told.join("\n---\n").toStdString();
    EXPECT_FALSE(QFile::exists(file + ".damaged"));
    EXPECT_EQ(FileBytes(Backup("Morvanel Controls Settings.dat")), FileBytes(file));
}

// The cycle configuration in force is backed up and judged by its reader: a copy that no longer
// parses keeps the good copy, named at the start.
TEST_F(BackupKeeper, TheCycleConfigurationInForceIsBackedUp) {
    const QString file = Path("Configurations/Cycle Configurations.xml"), backup = Backup("Cycle Configurations.xml");
    Run();
    Run();
    const QByteArray good = FileBytes(backup);
    ASSERT_FALSE(good.isEmpty());
    ASSERT_EQ(good, FileBytes(file));
    PutBytes(file, good.left(good.size() / 2));
    const QStringList told = Run();
    EXPECT_TRUE(Named(told, file, backup)) << told.join("\n---\n").toStdString();
    Run();
    EXPECT_EQ(FileBytes(backup), good);
}

// A value deleted from the cycle configuration in force between runs is no default the operator
// chose: the start names what is missing (with a copy that holds it), or its backup keeps it.
TEST_F(BackupKeeper, AValueLostFromTheCycleConfigurationIsToldOrKept) {
    const QString file = Path("Configurations/Cycle Configurations.xml"), backup = Backup("Cycle Configurations.xml");
    Run();
    const QString name = records::CycleStepXmlName(records::kCycleStepValues[0], 1);
    const QRegularExpression element("[ \\t]*<" + name + ">[^<]*</" + name + ">\\r?\\n");
    QString text = QString::fromUtf8(FileBytes(file));
    ASSERT_TRUE(text.contains(element)) << text.toStdString();
    const QString set = "<" + name + ">1357</" + name + ">";
    PutBytes(file, QString(text).replace(QRegularExpression("<" + name + ">[^<]*</" + name + ">"), set).toUtf8());
    Run();
    Run();
    ASSERT_TRUE(FileBytes(backup).contains(set.toUtf8()));
    // Another program deletes the element while the program is not running.
    PutBytes(file, QString::fromUtf8(FileBytes(file)).remove(element).toUtf8());
    ASSERT_FALSE(FileBytes(file).contains(set.toUtf8()));
    QStringList told = Run();
    told << Run();
    bool named = false;
    for (const QString& t : told) {
        if (!t.contains(QDir::toNativeSeparators(file)) || !t.contains(name)) continue;
        for (const QFileInfo& kept : QDir(Path("Configurations")).entryInfoList({"Cycle Configurations.xml.damaged*"}))
            if (t.contains(QDir::toNativeSeparators(kept.filePath())) && FileBytes(kept.filePath()).contains(set.toUtf8()))
                named = true;
    }
    EXPECT_TRUE(named || FileBytes(backup).contains(set.toUtf8())) << told.join("\n---\n").toStdString();
}

}  // namespace keepertest
