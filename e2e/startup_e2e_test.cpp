// The program as a whole: start-up, settings written, single instance, failures at start-up, and the
// end of a session, on the simulated rig.
#include "programrun.h"

#include "core/registrysettings.h"
#include "platform/registry/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {
constexpr int kStartMs = 30000;
constexpr int kExitMs = 20000;

QStringList SettingsLines(const ProgramRun& run) {
    return QString::fromLatin1(run.ReadFile(QStringLiteral("MORVANEL.REG"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
}  // namespace

TEST(ProgramE2E, FreshStartWritesSettingsAndEndsTheSessionOnSigterm) {
    ProgramRun run;
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    const QStringList lines = SettingsLines(run);
    ASSERT_EQ(lines.size(), 29) << lines.join('|').toStdString();
    EXPECT_EQ(lines.first(), "[Configurations]");
    EXPECT_TRUE(lines.at(1).startsWith("LoadAnalogDrivers="));

    run.Terminate();
    ASSERT_TRUE(run.WaitForExit(kExitMs));
    EXPECT_TRUE(run.Exists(QStringLiteral("Morvanel Backup/Morvanel.reg")));
    EXPECT_TRUE(run.Exists(QStringLiteral("Morvanel Backup/ANALOG.CFG")));
    // The cycle configuration in force is backed up as the other files the program reads.
    EXPECT_EQ(run.ReadFile(QStringLiteral("Morvanel Backup/Cycle Configurations.xml")),
              run.ReadFile(QStringLiteral("Configurations/Cycle Configurations.xml")));

    registry::Store store(run.ConfigHome() + QStringLiteral("/morvanel/") + QFileInfo(registry::Store::DefaultPath()).fileName());
    int values = 0;
    for (const auto& s : basMorvanel::kRegistrySettings) {
        registry::Value v;
        if (store.QueryValue(registry::LocalMachine, QStringLiteral("Software\\Morvanel\\Settings"), QString::fromLatin1(s.name), &v) ==
            registry::Success)
            ++values;
    }
    EXPECT_EQ(values, 39);
    registry::Value runOnce;
    ASSERT_EQ(store.QueryValue(registry::CurrentUser, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"),
                               QStringLiteral("Morvanel"), &runOnce),
              registry::Success);
    EXPECT_EQ(runOnce.text, QDir(run.Dir()).absoluteFilePath(QStringLiteral("morvanel")));
}

TEST(ProgramE2E, SecondStartInTheSameFolderEndsAtOnce) {
    ProgramRun run;
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    EXPECT_EQ(run.RunSecondInstance({QStringLiteral("/NS")}, 10000), 2);
    EXPECT_TRUE(run.DialogLog().join('\n').contains("Morvanel is already running in this data folder:"))
        << run.DialogLog().join('\n').toStdString();
    EXPECT_TRUE(run.Running());
    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(kExitMs));
}

TEST(ProgramE2E, BoardThatDoesNotOpenIsReportedAndStartUpGoesOn) {
    ProgramRun run;
    run.WriteFile(QStringLiteral("MORVANEL.REG"), "[Configurations]\r\nLoadAnalogDrivers=True\r\n");
    // No board driver beside the program: the board cannot open.
    QFile::remove(run.Path(QStringLiteral("libdasshl32.so")));
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    const QString log = run.DialogLog().join('\n');
    EXPECT_TRUE(log.contains("The Data Aquisition Board did not initialize correct!")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tcritical\t"));
    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(kExitMs));
}

TEST(ProgramE2E, DriveOnTheSimulatedRigIsSetUp) {
    ProgramRun run;
    ASSERT_TRUE(run.StartRig());
    run.WriteFile(QStringLiteral("MORVANEL.REG"),
                  "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    const QString log = run.DialogLog().join('\n');
    EXPECT_FALSE(log.contains("Comm Port invalid")) << log.toStdString();
    EXPECT_FALSE(log.contains("Drive Feedback is turned off")) << log.toStdString();
    run.Terminate();
    EXPECT_TRUE(run.WaitForExit(kExitMs));
}

// A drive that answers late, past the 50 ms attempt: the replies to re-sent telegrams come while the
// next read waits. Each read still takes its own parameter's value, so the drive is set up without a box.
TEST(ProgramE2E, ADriveThatAnswersLateIsSetUpWithItsOwnValues) {
    for (const QStringList& rigArgs : {QStringList{"--late", "30"}, QStringList{"--late", "60"},
                                       QStringList{"--pace", "--late", "20"}}) {
        SCOPED_TRACE(rigArgs.join(' ').toStdString());
        ProgramRun run;
        ASSERT_TRUE(run.StartRig(rigArgs));
        run.WriteFile(QStringLiteral("MORVANEL.REG"),
                      "[Configurations]\r\nLoadAnalogDrivers=True\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
        run.Start({QStringLiteral("/NS")});
        ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
        EXPECT_TRUE(run.DialogLog().isEmpty()) << run.DialogLog().join('\n').toStdString();
        run.Terminate();
        EXPECT_TRUE(run.WaitForExit(kExitMs));
    }
}

TEST(ProgramE2E, BadSettingsValueIsToldByKeyAndTheLoadGoesOn) {
    ProgramRun run;
    run.WriteFile(QStringLiteral("MORVANEL.REG"), "[Configurations]\r\nLoadAnalogDrivers=maybe\r\nMaxRPM=9000\r\n");
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    // One box naming the file and the key; no error ended the load.
    const QString log = run.DialogLog().join('\n');
    EXPECT_EQ(log.count(QStringLiteral("LoadAnalogDrivers=maybe: Type mismatch; the default 0 is used")), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QDir::toNativeSeparators(run.Path(QStringLiteral("MORVANEL.REG"))))) << log.toStdString();
    EXPECT_FALSE(log.contains("Current Operation")) << log.toStdString();
    EXPECT_FALSE(run.Exists(QStringLiteral("Morvanel Error Log.txt")));
    run.Terminate();
    ASSERT_TRUE(run.WaitForExit(kExitMs));
    // The keys after the bad one were read, nothing was written back as zeros.
    const QString settings = QString::fromLatin1(run.ReadFile(QStringLiteral("MORVANEL.REG")));
    EXPECT_TRUE(settings.contains("MaxRPM=9000\r\n"));
    EXPECT_FALSE(settings.contains("=0\r\nMaxFrequency")) << settings.toStdString();
    EXPECT_TRUE(run.Exists(QStringLiteral("Morvanel Backup/Morvanel.reg")));
}

TEST(ProgramE2E, SigtermThenCtrlCEndsAStartUpMessageAndTheSession) {
    ProgramRun run;
    // Real message boxes, which wait for a button: the one about the damaged settings file stays up.
    run.SetEnv(QStringLiteral("MORVANEL_DIALOG_SCRIPT"), QString());
    run.WriteFile(QStringLiteral("MORVANEL.REG"), QByteArray("\x01\xff garbage\0\x7f", 13));
    run.Start({QStringLiteral("/NS")});
    // The file is set aside just before the message shows.
    for (int i = 0; i < 600 && !run.Exists(QStringLiteral("MORVANEL.REG.damaged")); ++i) QThread::msleep(50);
    ASSERT_TRUE(run.Exists(QStringLiteral("MORVANEL.REG.damaged"))) << run.Diagnostics().toStdString();
    // A Ctrl+C right after it does not turn the session's end into an ordinary close.
    run.Terminate();
    ::kill(static_cast<pid_t>(run.ProcessId()), SIGINT);
    ASSERT_TRUE(run.WaitForExit(kExitMs)) << "the message kept the program up";
    EXPECT_EQ(run.ExitCode(), 0);
    // The session's end ran in full: the run-once entry and the backups of the unload.
    registry::Store store(run.ConfigHome() + QStringLiteral("/morvanel/") + QFileInfo(registry::Store::DefaultPath()).fileName());
    registry::Value runOnce;
    EXPECT_EQ(store.QueryValue(registry::CurrentUser, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"),
                               QStringLiteral("Morvanel"), &runOnce),
              registry::Success);
    EXPECT_TRUE(run.Exists(QStringLiteral("Morvanel Backup/ANALOG.CFG")));
    EXPECT_TRUE(QString::fromLatin1(run.ReadFile(QStringLiteral("MORVANEL.REG"))).startsWith("[Configurations]\r\n"));
}

TEST(ProgramE2E, DamagedFilesInUseAreToldOnceKeptAsideAndNotRefilledSilently) {
    ProgramRun run;
    run.Start({QStringLiteral("/NS")});
    ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
    run.Terminate();
    ASSERT_TRUE(run.WaitForExit(kExitMs));
    // The whole files of a first run.
    const QString drive = QStringLiteral("Configurations/DriveParametersInfo.dat");
    const QString valveTrain = QStringLiteral("Configurations/ValveTrain Configurations.dat");
    const QString cycle = QStringLiteral("Configurations/Cycle Configurations.xml");
    const QString screen = QStringLiteral("Morvanel Controls Settings.dat");
    const QMap<QString, QByteArray> whole = {{drive, run.ReadFile(drive)},
                                              {valveTrain, run.ReadFile(valveTrain)},
                                              {cycle, run.ReadFile(cycle)}};
    const auto firstLines = [](const QByteArray& bytes, int n) {
        const QList<QByteArray> lines = bytes.split('\n');
        QByteArray out;
        for (int i = 0; i < n && i < lines.size(); ++i) out += lines[i] + '\n';
        return out;
    };
    QByteArray overflow = whole[drive];
    overflow.replace("102 Motor Power=4500", "102 Motor Power=99999999999999");
    // A screen that counts five items and holds the sections of three.
    const QByteArray threeOfFive = "[Controls Information]\r\nNumberControls=5\r\n[Control 1]\r\nContainerInfoGood=False\r\n"
                                   "[Control 2]\r\nContainerInfoGood=False\r\n[Control 3]\r\nContainerInfoGood=False\r\n";
    struct Case {
        QString file;
        QByteArray bytes;
        QString said;  // what the one box says after the path
    } cases[] = {
        {drive, firstLines(whole[drive], 30), QStringLiteral("is damaged: it is cut short")},
        {drive, overflow, QStringLiteral("102 Motor Power=99999999999999: does not fit the parameter")},
        {valveTrain, firstLines(whole[valveTrain], 20), QStringLiteral("is damaged: it is cut short")},
        {screen, threeOfFive, QStringLiteral("the sections of item(s) 4, 5 are missing")},
        {cycle, whole[cycle].left(whole[cycle].size() / 2), QStringLiteral("is damaged: it does not parse")},
    };
    for (const Case& c : cases) {
        for (auto it = whole.begin(); it != whole.end(); ++it) run.WriteFile(it.key(), it.value());
        run.WriteFile(c.file, c.bytes);
        QFile::remove(run.Path(c.file + ".damaged"));
        QFile::remove(run.Path(QStringLiteral("dialogs.log")));
        QFile::remove(run.Path(QStringLiteral("captions.log")));
        run.Start({QStringLiteral("/NS")});
        ASSERT_TRUE(run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) << run.Diagnostics().toStdString();
        run.Terminate();
        ASSERT_TRUE(run.WaitForExit(kExitMs));
        QStringList told;
        for (const QString& line : run.DialogLog())
            if (line.contains(QDir::toNativeSeparators(run.Path(c.file)))) told << line;
        ASSERT_EQ(told.size(), 1) << c.file.toStdString() << "\n" << run.DialogLog().join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(c.said)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("It was kept as"))) << told[0].toStdString();
        EXPECT_EQ(run.ReadFile(c.file + ".damaged"), c.bytes) << c.file.toStdString();
        // The refilled drive parameters are listed; the backup of the last good run stays.
        if (c.file == drive) {
            EXPECT_TRUE(told[0].contains(QStringLiteral("took their factory values"))) << told[0].toStdString();
            EXPECT_EQ(run.ReadFile(QStringLiteral("Morvanel Backup/DriveParametersInfo.dat")), whole[drive]);
        }
    }
}

// A good screen backed up at the end of a run, the screen in use then damaged: the run that finds it
// says where the good copy is, and neither it nor the two runs after it replace that copy with the
// empty screen the program started with.
TEST(ProgramE2E, ADamagedScreensGoodBackupOutlivesTheRunsAfterIt) {
    const QString screen = QStringLiteral("Morvanel Controls Settings.dat");
    const QString backup = QStringLiteral("Morvanel Backup/Morvanel Controls Settings.dat");
    ProgramRun run;
    run.WriteFile(screen, "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\nContainerInfoGood=True\r\n"
                          "ChildType=Label\r\nDescription=Oil temperature\r\nWidth=1275\r\nHeight=600\r\n");
    const auto runOnce = [&] {
        QFile::remove(run.Path(QStringLiteral("dialogs.log")));
        QFile::remove(run.Path(QStringLiteral("captions.log")));
        run.Start({QStringLiteral("/NS")});
        if (!run.WaitForCaption(QStringLiteral("Morvanel - Test"), kStartMs)) return false;
        run.Terminate();
        return run.WaitForExit(kExitMs);
    };
    ASSERT_TRUE(runOnce()) << run.Diagnostics().toStdString();
    const QByteArray good = run.ReadFile(backup);
    ASSERT_TRUE(good.contains("Oil temperature")) << good.constData();
    run.WriteFile(screen, QByteArray("\x01\xff garbage\0\x7f", 13));
    ASSERT_TRUE(runOnce()) << run.Diagnostics().toStdString();
    const QString told = run.DialogLog().join('\n');
    EXPECT_TRUE(told.contains(QStringLiteral("is damaged"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(run.Path(backup)))) << told.toStdString();
    EXPECT_EQ(run.ReadFile(backup), good);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(runOnce()) << run.Diagnostics().toStdString();
        EXPECT_EQ(run.ReadFile(backup), good) << "run " << i;
    }
    EXPECT_NE(run.ReadFile(screen), good);  // the screen in use is the empty one
}
