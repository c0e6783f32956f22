// The drive page inside the program on the simulated drive: an upload fills the page with the drive's
// values, and a value edited in place and downloaded is what the drive then holds and gives back.
#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/defaults.h"
#include "core/registryinfo.h"
#include "controls/velocor/basmorvanelserial.h"
#include "drive/driveparameters.h"
#include "drive/page/drivepage.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "sim/ptyrig.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Copies the tree depth first: mkpath makes the target with its parents before anything is copied
// into it, and each subfolder is handled by a call of its own. NoDotAndDotDot keeps "." and ".."
// out of the listing; with them the recursion would not end.
void CopyDir(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyDir(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// Indexes into the page's mnuDriveInfoFile, so the numbers must follow that array's order.
enum Menu { kOpen = 1, kUploadGroup = 9, kUploadAll = 10, kDownloadGroup = 12, kDownloadAll = 13 };

QString RowValue(const QTreeWidget* lv, const char* number) {
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->text(0).startsWith(QLatin1String(number))) return lv->topLevelItem(i)->text(1);
    return QStringLiteral("<none>");
}

class DrivePageOnTheRig : public ::testing::Test {
protected:
    // Prepares everything Form_Load reads, so it must be complete before a test loads the form. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        // Keeps settings looked up under the config home inside the temporary folder, away from
        // the user's own.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        // The link state outlives a fixture because it is not a member of it; it is reset here and
        // again in TearDown so that no test starts with the state of the one before.
        basMorvanelSerial::ResetLinkState();
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        // The rig has to be started first, as its path is taken from the running rig. CommPort=1
        // in the registry file below selects the port this variable stands for.
        qputenv("MORVANEL_COM1", rig.SlavePath().toLocal8Bit());
        QFile reg(dir.filePath(QStringLiteral("MORVANEL.REG")));
        ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
        reg.write("[Configurations]\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
        reg.close();
        basMorvanel::AppPath = dir.path();
        basMorvanel::Exiting = false;
        core::TestRun().Idle();
        basMorvanel::SetupColorPalette();
    }
    void TearDown() override {
        rig.Stop();
        qunsetenv("MORVANEL_COM1");
        basMorvanelSerial::ResetLinkState();
    }
    // Members are destroyed in reverse order, so the folder is removed after the dialogs and the
    // rig are gone.
    QTemporaryDir dir;
    rigsim::PtyRig rig;
    dialogs::ScopedScriptedDialogs dialogs;
};

}  // namespace

TEST_F(DrivePageOnTheRig, UploadShowsTheDrivesValuesAndAnEditedValueIsDownloaded) {
    frmMorvanel f;
    Subsystems subsystems(f);
    f.resize(1400, 1000);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    ASSERT_TRUE(basMorvanel::DriveHookedUp) << dialogs.MessageTexts().join('|').toStdString();
    auto* page = dynamic_cast<drivepage::DrivePage*>(f.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    // The in-place editor takes its value when focus leaves it, and focus moves between widgets
    // only in an active window.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    f.Ui().GTList->ClickItem(QStringLiteral("Drive"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Morvanel - Options - Drive"));
    // With no group picked the list holds the rows of all groups; picking Group 2 further down
    // narrows it to 33.
    ASSERT_EQ(f.Ui().lvDrive->topLevelItemCount(), 176);
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "105"), QStringLiteral("89 A"));

    // The drive holds other values than the file: an upload of all groups brings them onto the page.
    rig.Model().SetRawValue(1, 2);
    // Raw values are whole numbers with the decimals implied: 7550 shows as 75.5 A (two places),
    // while 1000 for 202 shows as 100 Hz (one place).
    rig.Model().SetRawValue(105, 7550);
    rig.Model().SetRawValue(202, 1000);
    page->mnuDriveInfoFile[kUploadAll]->trigger();
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "001"), QStringLiteral("[2] French"));
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "105"), QStringLiteral("75.5 A"));
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "202"), QStringLiteral("100 Hz"));
    // Values brought in from the drive count as unsaved changes to the parameter set.
    EXPECT_TRUE(basMorvanel::DriveParamsChanged);

    // 202 edited in place under its group, then the group downloaded (the save question answered Yes).
    const auto groups = f.Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    f.Ui().tvDrive->setCurrentItem(groups.first());
    ASSERT_EQ(f.Ui().lvDrive->topLevelItemCount(), 33);
    f.Ui().lvDrive->setCurrentItem(f.Ui().lvDrive->topLevelItem(2));
    ASSERT_TRUE(f.Ui().lvDrive->currentItem()->text(0).startsWith(QLatin1String("202")));
    QTest::keyClick(f.Ui().lvDrive, Qt::Key_Return);
    ASSERT_TRUE(page->txtDriveEdit->isVisible());
    // The editor holds the bare number; the unit is put back in the row once the value is taken.
    EXPECT_EQ(page->txtDriveEdit->text(), QStringLiteral("100"));
    page->txtDriveEdit->setText(QStringLiteral("90"));
    // Setting the text does not commit it. Moving the focus to the list does.
    f.Ui().lvDrive->setFocus();
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "202"), QStringLiteral("90 Hz"));

    // Drops earlier messages, so the comparison below sees just what the download asks.
    dialogs.Clear();
    dialogs.QueueAnswer(dialogs::vbYes);
    page->mnuDriveInfoFile[kDownloadGroup]->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Do you want to save the changes you\r\nmade to the Parameters?")});
    // 90 Hz with one implied decimal is 900 raw.
    EXPECT_EQ(rig.Model().RawValue(202), 900);
    EXPECT_TRUE(QString::fromLatin1([&] {
                    QFile file(basMorvanel::DriveParametersFile);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }()).contains(QStringLiteral("202 Maximum Frequency=90\r\n")));

    // Read back from the drive: the page shows what the drive now holds.
    basMorvanel::WorkingDriveParameters.SetByNumber(202, 0);
    // The working value was set to 0 just before, so 90 Hz in the row can come from nowhere but
    // the drive.
    page->mnuDriveInfoFile[kUploadGroup]->trigger();
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "202"), QStringLiteral("90 Hz"));
    // The one message is the save question from the download.
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);  // no reading or writing error
}

// A negative ramp time: refused on the page before any download; one that reaches a download all the
// same (from a parameter file) is refused by the drive, named, and not counted as written.
TEST_F(DrivePageOnTheRig, ANegativeRampTimeNeverReachesTheDrive) {
    frmMorvanel f;
    Subsystems subsystems(f);
    f.resize(1400, 1000);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    auto* page = dynamic_cast<drivepage::DrivePage*>(f.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Ui().GTList->ClickItem(QStringLiteral("Drive"));
    const auto groups = f.Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    f.Ui().tvDrive->setCurrentItem(groups.first());
    // The drive's own value is the baseline, so the check after the download needs no fixed
    // number.
    const int32_t held = rig.Model().RawValue(208);
    const QString shown = RowValue(f.Ui().lvDrive, "208");

    const auto rows = f.Ui().lvDrive->findItems(QStringLiteral("208 Ramp-down Time 1"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    f.Ui().lvDrive->setCurrentItem(rows.first());
    QTest::keyClick(f.Ui().lvDrive, Qt::Key_Return);
    ASSERT_TRUE(page->txtDriveEdit->isVisible());
    dialogs.Clear();
    page->txtDriveEdit->setText(QStringLiteral("-2"));
    // Leaving the editor runs the range check, which refuses -2 and puts the old value back.
    f.Ui().lvDrive->setFocus();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("208 Ramp-down Time 1 takes no value below 0 sec.\r\nThe previous value is kept.")});
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "208"), shown);

    basMorvanel::WorkingDriveParameters.SetByNumber(208, -2);
    // The working set was written directly, past the page's check. Clearing the flag keeps the
    // save question away, so the single message expected below is the error report.
    basMorvanel::DriveParamsChanged = false;
    dialogs.Clear();
    page->mnuDriveInfoFile[kDownloadGroup]->trigger();
    EXPECT_EQ(rig.Model().RawValue(208), held);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    // One refusal does not stop the group: the other 32 parameters are still written.
    EXPECT_EQ(dialogs.MessageTexts().first(),
              QStringLiteral("Error Writing some Parameters!\r\n\r\n32 of 33 written.\r\n\r\n"
                             "Refused by the drive:\r\n208 Ramp-down Time 1 (error 2)"));
}

// A parameter file opened and then declined at the save question never reaches the drive: the file
// in use holds 440 V, a copy holding 380 V is opened, Edit Reg asks the question (No), and Download
// All Groups back on the drive page sends 440.
TEST_F(DrivePageOnTheRig, AnOpenedSetDeclinedAtTheSaveQuestionIsNotDownloaded) {
    frmMorvanel f;
    Subsystems subsystems(f);
    f.resize(1400, 1000);
    f.show();
    f.Form_Load();
    ASSERT_TRUE(f.Fields().LoadCompleted);
    ASSERT_TRUE(basMorvanel::DriveHookedUp) << dialogs.MessageTexts().join('|').toStdString();
    auto* page = dynamic_cast<drivepage::DrivePage*>(f.Ports().drivePage);
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Ui().GTList->ClickItem(QStringLiteral("Drive"));
    ASSERT_EQ(RowValue(f.Ui().lvDrive, "103"), QStringLiteral("[440] 440 V"));

    QFile in(basMorvanel::DriveParametersFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray copy = in.readAll();
    in.close();
    // Without this check a file lacking the line would pass through replace unchanged, and the
    // copy would still hold 440.
    ASSERT_TRUE(copy.contains("103 Motor Voltage=440\r\n"));
    copy.replace("103 Motor Voltage=440\r\n", "103 Motor Voltage=380\r\n");
    const QString dpf = dir.filePath(QStringLiteral("Configurations/380.DPF"));
    QFile out(dpf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(copy);
    out.close();

    dialogs.Clear();
    // Answers the file dialog that Open shows; it must be queued before the trigger.
    dialogs.QueueText(dpf);
    page->mnuDriveInfoFile[kOpen]->trigger();
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "103"), QStringLiteral("[380] 380 V"));
    dialogs.QueueAnswer(dialogs::vbNo);
    // Leaving the drive page with the opened set unsaved raises the question, which takes the No
    // queued above.
    f.Ui().GTList->ClickItem(QStringLiteral("Edit Reg"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Do you want to save the changes you\r\nmade to the Parameters?")});
    f.Ui().GTList->ClickItem(QStringLiteral("Drive"));
    // No drops the opened set and brings back the values of the file in use.
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "103"), QStringLiteral("[440] 440 V"));

    // Puts a third value in the drive, neither 440 nor 380, so the final reading shows what the
    // download sent.
    rig.Model().SetRawValue(103, 200);
    page->mnuDriveInfoFile[kDownloadAll]->trigger();
    // Still the one question from Edit Reg: the download asks nothing more and reports no error.
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << dialogs.MessageTexts().join('|').toStdString();
    // What the drive now holds, read back.
    basMorvanel::WorkingDriveParameters.SetByNumber(103, 0);
    // The working value is 0 by now, so 440 in the row has to be read from the drive.
    page->mnuDriveInfoFile[kUploadAll]->trigger();
    EXPECT_EQ(RowValue(f.Ui().lvDrive, "103"), QStringLiteral("[440] 440 V"));
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << dialogs.MessageTexts().join('|').toStdString();
}
