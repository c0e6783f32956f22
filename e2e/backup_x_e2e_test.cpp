// A damaged screen's good backup, by real window-system input: the bar's Exit clicked under a window
// manager on the simulated rig, run after run in one data folder.
#include "operatorsession.h"

#include <QDir>
#include <QFile>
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
