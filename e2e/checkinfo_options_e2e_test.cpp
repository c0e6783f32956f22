// The check-info page and the cycle options page inside the program on the simulated rig: an edit made
// in place and saved when the operator leaves is there again after a restart.
#include "app/composition.h"
#include "app/frmmorvanel.h"
#include "checkinfo/checkinfosubsystem.h"
#include "controls/velocor/basmorvanelserial.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/defaults.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/gtgrouplist.h"
#include "sim/ptyrig.h"
#include "widgets/listvieweditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Copies the tree depth first. QFile::copy does not replace an existing file, so the target should
// be a fresh directory, as the fixture's temporary one is.
void CopyDir(const QString& from, const QString& to)
{
    // Comes before the copying because QFile::copy creates no directories; a directory that is
    // already there counts as success.
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            CopyDir(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else
            QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// Tests the condition before the clock, so one that already holds succeeds even with a timeout of
// 0. Events run on the calling thread, which lets the window's timers and queued work go on during
// the wait.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Both runs of a test share this fixture's directory and rig, so what the first run saves is on
// disk for the second. A fatal failure in SetUp skips the test body, but TearDown still runs.
class PagesOnTheRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The program works on a copy, so its saves leave the source tree's data unchanged.
        CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        basMorvanelSerial::ResetLinkState();
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        qputenv("MORVANEL_COM1", rig.SlavePath().toLocal8Bit());
        QFile reg(dir.filePath(QStringLiteral("MORVANEL.REG")));
        // WriteOnly truncates, so a file copied from the data directory keeps none of its
        // settings, only those written below.
        ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
        reg.write("[Configurations]\r\nCommPort=1\r\nDriveHookedUp=True\r\nDriveDescription=2\r\n");
        reg.close();
        basMorvanel::AppPath = dir.path();
        basMorvanel::SetupColorPalette();
        basMorvanel::SetDefaultRPMSteps();
    }
    void TearDown() override
    {
        rig.Stop();
        qunsetenv("MORVANEL_COM1");
        basMorvanelSerial::ResetLinkState();
    }
    // One run of the program: load, `work`, leave through Exit answering Yes to every question.
    void Run(const std::function<void(frmMorvanel&)>& work)
    {
        // These globals outlive the window. Without the reset, the second run in this process
        // would start with the state the first one's exit left.
        basMorvanel::Exiting = false;
        core::TestRun().Idle();
        basMorvanel::FormUnloading = false;
        basMorvanel::LastNodeTag.clear();
        frmMorvanel f;
        Subsystems subsystems(f);
        f.resize(1400, 1000);
        f.show();
        f.Form_Load();
        ASSERT_TRUE(f.Fields().LoadCompleted);
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        work(f);
        // More answers than one exit is expected to need, since the number of questions depends on
        // what `work` left unsaved.
        for (int i = 0; i < 8; ++i)
            dialogs.QueueAnswer(dialogs::vbYes);
        f.Ui().GTList->ClickItem(QStringLiteral("Exit"));
        // The window lives on this function's stack, so the unload has to finish here, before it
        // is destroyed. A failed assertion in `work` returns only from `work`, so the exit is
        // still carried out.
        ASSERT_TRUE(WaitFor([&] { return f.IsUnloaded(); }, 20000));
    }
    QTemporaryDir dir;
    rigsim::PtyRig rig;
    dialogs::ScopedScriptedDialogs dialogs;
};

// Searches all levels of the tree; the first match wins, and the result is null if there is none.
QTreeWidgetItem* Node(QTreeWidget* tree, const char* text)
{
    const auto found = tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

TEST_F(PagesOnTheRig, CheckInfoAndCycleOptionEditsSurviveARestart)
{
    Run([&](frmMorvanel& f) {
        f.Ui().GTList->ClickItem(QStringLiteral("Check Info"));
        ASSERT_EQ(f.windowTitle(), QStringLiteral("Morvanel - Test - Check Info - Cycle"));
        auto* checks = dynamic_cast<checkinfo::CheckInfoSubsystem*>(f.Ports().checks);
        ASSERT_NE(checks, nullptr);
        auto& page = checks->Page();
        QTreeWidgetItem* general = Node(f.Ui().tvCheckInfo, "General Information");
        ASSERT_NE(general, nullptr);
        f.Ui().tvCheckInfo->setCurrentItem(general);
        page.NodeClick(general);
        ASSERT_EQ(page.lvCheckInfo->topLevelItemCount(), 2);
        page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
        // Return opens the editor on the current row, which is why row 0 is made current first.
        QTest::keyClick(page.lvCheckInfo, Qt::Key_Return);
        ASSERT_TRUE(page.Editor().IsOpen());
        page.txtCheckInfo0->setText(QStringLiteral("Rig test 7"));
        // Down takes the text into row 0 and moves the editor to row 1, so the same text box now
        // edits the second row.
        QTest::keyClick(page.txtCheckInfo0, Qt::Key_Down);
        page.txtCheckInfo0->setText(QStringLiteral("V8 head"));
        // No further key ends the second edit, so the loss of focus is called directly to take it
        // in.
        page.Editor().LostFocus();
        EXPECT_TRUE(page.CheckInfoChanged);

        // Leaving the page asks, Yes writes the cycle configuration's check info.
        dialogs.Clear();
        // Queued before the click because the question comes up while the click is being handled.
        dialogs.QueueAnswer(dialogs::vbYes);
        f.Ui().GTList->ClickItem(QStringLiteral("Configuration"));
        EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Do you want to save the changes you\r\nmade to the Check Info?")));
        EXPECT_FALSE(page.CheckInfoChanged);

        // The cycle options page: the description typed and saved from the menu.
        ASSERT_EQ(f.windowTitle(), QStringLiteral("Morvanel - Test - Configuration - Cycle"));
        auto* description = f.Ui().picCycleConfiguration->findChild<QLineEdit*>(QStringLiteral("txtCycleTestDescription"));
        auto* menu = f.Ui().picCycleConfiguration->findChild<QMenu*>(QStringLiteral("mnuOption"));
        ASSERT_TRUE(description && menu);
        description->setText(QStringLiteral("Rig cycle"));
        menu->actions().at(3)->trigger();  // "&Save Options"
    });

    Run([&](frmMorvanel& f) {
        auto* checks = dynamic_cast<checkinfo::CheckInfoSubsystem*>(f.Ports().checks);
        ASSERT_NE(checks, nullptr);
        using R = ports::CheckInfo::Record;
        // Read before the page is opened, so the value comes from the record loaded at startup,
        // not from anything the page does.
        EXPECT_EQ(records::FieldText(*checks->RecordOf(R::Cycle), records::kCheckInfoFields[0]), QStringLiteral("Rig test 7"));
        f.Ui().GTList->ClickItem(QStringLiteral("Check Info"));
        auto& page = checks->Page();
        QTreeWidgetItem* general = Node(f.Ui().tvCheckInfo, "General Information");
        f.Ui().tvCheckInfo->setCurrentItem(general);
        page.NodeClick(general);
        ASSERT_EQ(page.lvCheckInfo->topLevelItemCount(), 2);
        EXPECT_EQ(page.lvCheckInfo->topLevelItem(0)->text(1), QStringLiteral("Rig test 7"));
        EXPECT_EQ(page.lvCheckInfo->topLevelItem(1)->text(1), QStringLiteral("V8 head"));
        f.Ui().GTList->ClickItem(QStringLiteral("Configuration"));
        auto* description = f.Ui().picCycleConfiguration->findChild<QLineEdit*>(QStringLiteral("txtCycleTestDescription"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->text(), QStringLiteral("Rig cycle"));
        EXPECT_EQ(f.Ports().runs->CycleType(), 0);
    });
}
