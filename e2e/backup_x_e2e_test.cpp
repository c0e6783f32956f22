// A damaged, cut or deleted file's good backup, by real window-system input: the bar's Exit clicked
// under a window manager on the simulated rig, run after run in one data folder.
#include "operatorsession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

TEST(BackupOnX, ADamagedScreensGoodBackupOutlivesTwoMoreExitsAndIsNamed) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    const QString screen = QStringLiteral("Morvanel Controls Settings.dat");
    const QString backup = QStringLiteral("Morvanel Backup/Morvanel Controls Settings.dat");
    OperatorSession session(true);
    ProgramRun& run = session.Run();
    run.WriteFile(screen, "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\nContainerInfoGood=True\r\n"
                          "ChildType=Label\r\nDescription=Oil temperature\r\nWidth=1275\r\nHeight=600\r\n");
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    const QByteArray good = run.ReadFile(backup);
    ASSERT_TRUE(good.contains("Oil temperature")) << good.constData();

    run.WriteFile(screen, QByteArray("\x01\xff garbage\0\x7f", 13));
    QFile::remove(run.Path(QStringLiteral("dialogs.log")));
    ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
    const QString told = run.DialogLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("is damaged"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(run.Path(backup)))) << told.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    EXPECT_EQ(run.ReadFile(backup), good);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
        ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
        EXPECT_EQ(run.ReadFile(backup), good) << "run " << i;
    }
}

namespace {
// A run that backed up the file, the file then `befall`en: the first start names the good copy, and
// after two more runs ended by Exit some file still holds the good copy's bytes.
void GoodCopyOutlivesTwoMoreExits(const QString& file, const QString& backup, const std::function<void(ProgramRun&)>& befall) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    OperatorSession session(true);
    ProgramRun& run = session.Run();
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    const QByteArray good = run.ReadFile(backup);
    ASSERT_FALSE(good.isEmpty());
    ASSERT_EQ(good, run.ReadFile(file));

    befall(run);
    QFile::remove(run.Path(QStringLiteral("dialogs.log")));
    ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
    const QString told = run.DialogLog().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(run.Path(file)))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(run.Path(backup)))) << told.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
        ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    }
    QStringList holding;
    QDirIterator it(run.Dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (run.ReadFile(QDir(run.Dir()).relativeFilePath(it.next())) == good) holding << it.filePath();
    EXPECT_FALSE(holding.isEmpty()) << "no file holds the good copy's bytes";
    EXPECT_EQ(run.ReadFile(backup), good);
}
}  // namespace

TEST(BackupOnX, ASettingsFileCutInALineKeepsItsGoodBackupOverTwoMoreExitsAndIsTold) {
    const QString settings = QStringLiteral("MORVANEL.REG");
    GoodCopyOutlivesTwoMoreExits(settings, QStringLiteral("Morvanel Backup/Morvanel.reg"), [&](ProgramRun& run) {
        const QByteArray whole = run.ReadFile(settings);
        const qsizetype line = whole.indexOf("\nMaxRPM=");
        ASSERT_GT(line, 0) << whole.constData();
        run.WriteFile(settings, whole.left(line + 5));  // "\nMaxR"
    });
}

TEST(BackupOnX, ADeletedScreenFileKeepsItsGoodBackupOverTwoMoreExitsAndIsTold) {
    const QString screen = QStringLiteral("Morvanel Controls Settings.dat");
    GoodCopyOutlivesTwoMoreExits(screen, QStringLiteral("Morvanel Backup/Morvanel Controls Settings.dat"),
                                 [&](ProgramRun& run) { QFile::remove(run.Path(screen)); });
}

// One data folder, run after run ended by the bar's Exit. The settings file loses its last lines at a
// line end (it reads whole, with defaults for what it lacks): the start-up tells it, and after two
// Exits its good copy is the backup byte for byte. Then the valve-train configuration is cut inside
// a value and the program killed (SIGKILL) while the start-up's box about it is open: the next start
// tells it, and its Exit keeps the good copy.
TEST(OperatorInputBackups, ACutSettingsFileAndAKillWithTheStartUpsBoxOpenKeepTheGoodCopies) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    const QString settings = QStringLiteral("MORVANEL.REG"), settingsBackup = QStringLiteral("Morvanel Backup/Morvanel.reg");
    const QString valveTrain = QStringLiteral("Configurations/ValveTrain Configurations.dat");
    const QString valveTrainBackup = QStringLiteral("Morvanel Backup/ValveTrain Configurations.dat");
    OperatorSession session(true);
    ProgramRun& run = session.Run();
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    const QByteArray goodSettings = run.ReadFile(settingsBackup), goodValveTrain = run.ReadFile(valveTrainBackup);
    ASSERT_EQ(goodSettings, run.ReadFile(settings));
    ASSERT_EQ(goodValveTrain, run.ReadFile(valveTrain));
    auto told = [&](const QString& file, const QString& backup) {
        const QString log = run.DialogLog().join(QLatin1Char('\n'));
        return log.contains(QDir::toNativeSeparators(run.Path(file))) && log.contains(QDir::toNativeSeparators(run.Path(backup)));
    };

    // Cut after its 16th line.
    const QList<QByteArray> lines = goodSettings.split('\n');
    ASSERT_GT(lines.size(), 20) << goodSettings.constData();
    run.WriteFile(settings, lines.mid(0, 16).join('\n') + '\n');
    QFile::remove(run.Path(QStringLiteral("dialogs.log")));
    ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
    EXPECT_TRUE(told(settings, settingsBackup)) << run.DialogLog().join('\n').toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    EXPECT_EQ(run.ReadFile(settingsBackup), goodSettings);

    const QByteArray whole = run.ReadFile(valveTrain);
    run.WriteFile(valveTrain, whole.left(whole.lastIndexOf('=') + 2));
    session.UseRealBoxes();
    ASSERT_TRUE(session.StartAgainUntilABox(&why)) << why.toStdString();
    run.Kill();
    run.SetEnv(QStringLiteral("MORVANEL_DIALOG_SCRIPT"), run.Path(QStringLiteral("dialogs.script")));
    QFile::remove(run.Path(QStringLiteral("dialogs.log")));
    ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
    EXPECT_TRUE(told(valveTrain, valveTrainBackup)) << run.DialogLog().join('\n').toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    EXPECT_EQ(run.ReadFile(valveTrainBackup), goodValveTrain);
    EXPECT_EQ(run.ReadFile(settingsBackup), goodSettings);
}

// What editors put before the content: an XML declaration before the cycle configuration's root and a
// blank line before the valve-train configuration's first section. Each is read, nothing is told of
// it, and Exit backs each up as it stands; the copy is a file the reader takes, run after run.
TEST(BackupOnX, ConfigurationsAnEditorSavedAreReadAndBackedUp) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    const QString cycle = QStringLiteral("Configurations/Cycle Configurations.xml");
    const QString valveTrain = QStringLiteral("Configurations/ValveTrain Configurations.dat");
    OperatorSession session(true);
    ProgramRun& run = session.Run();
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
    const QByteArray edited[] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + run.ReadFile(cycle),
                                 "\r\n" + run.ReadFile(valveTrain)};
    ASSERT_TRUE(edited[0].contains("<CycleConfigData>"));
    run.WriteFile(cycle, edited[0]);
    run.WriteFile(valveTrain, edited[1]);
    for (int i = 0; i < 2; ++i) {
        QFile::remove(run.Path(QStringLiteral("dialogs.log")));
        ASSERT_TRUE(session.StartAgain(&why)) << why.toStdString();
        const QString told = run.DialogLog().join(QLatin1Char('\n'));
        EXPECT_FALSE(told.contains(QStringLiteral("Configurations"))) << told.toStdString();
        ASSERT_TRUE(session.ExitByTheBar(&why)) << why.toStdString();
        EXPECT_EQ(run.ReadFile(QStringLiteral("Morvanel Backup/Cycle Configurations.xml")), edited[0]) << "run " << i;
        EXPECT_EQ(run.ReadFile(QStringLiteral("Morvanel Backup/ValveTrain Configurations.dat")), edited[1]) << "run " << i;
    }
}
