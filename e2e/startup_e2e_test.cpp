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
    EXPECT_FALSE(run.Exists(QStringLiteral("Morvanel Backup/Cycle Configurations.xml")));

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
    EXPECT_EQ(run.RunSecondInstance({QStringLiteral("/NS")}, 10000), 0);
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

TEST(ProgramE2E, BadSettingsValueEndsTheLoadAndExitStillCompletes) {
    ProgramRun run;
    run.WriteFile(QStringLiteral("MORVANEL.REG"), "[Configurations]\r\nLoadAnalogDrivers=maybe\r\nMaxRPM=9000\r\n");
    run.Start({QStringLiteral("/NS")});
    // The error log is written before the message box is shown (and logged): wait for both.
    const auto logged = [&] {
        return run.Exists(QStringLiteral("Morvanel Error Log.txt")) &&
               run.DialogLog().join('\n').contains("Current Operation: ReadMorvanelRegistryFile");
    };
    for (int i = 0; i < 300 && !logged(); ++i) QThread::msleep(50);
    ASSERT_TRUE(logged()) << run.Diagnostics().toStdString();
    const QString log = QString::fromLatin1(run.ReadFile(QStringLiteral("Morvanel Error Log.txt")));
    EXPECT_TRUE(log.contains("Current Operation: ReadMorvanelRegistryFile")) << log.toStdString();
    EXPECT_TRUE(run.DialogLog().join('\n').contains("Current Operation: ReadMorvanelRegistryFile"));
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
