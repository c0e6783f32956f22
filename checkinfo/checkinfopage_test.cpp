#include "checkinfo/checkinfosubsystem.h"

#include "common/testing.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/neighbours_testing.h"
#include "platform/dialogs/scripteddialogs.h"
#include "widgets/listvieweditor.h"
#include "widgets/typedtext.h"

#include <QApplication>
#include <QClipboard>
#include <functional>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace checkinfo;
using namespace records;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using R = ports::CheckInfo::Record;

namespace {
// A whole check-info file of the INI form, as the program writes it, with the given test name.
void WriteIniForm(const QString& path, const char* testNumber)
{
    CheckInfo ci;
    for (const auto& f : kCheckInfoFields)
        if (qstrcmp(f.key, "TestNumber") == 0)
            SetField(ci, f, QString::fromLatin1(testNumber));
    ASSERT_TRUE(WriteCheckInfoIni(path, ci));
}
}  // namespace

namespace {

// The page in a window of its own, with the configuration files in a temporary data folder.
struct PageFixture {
    QTemporaryDir dir;
    core::FakeShell shell;
    QWidget host;
    QTreeWidget* tree = new QTreeWidget(&host);
    bool valveTrain = false;
    std::unique_ptr<CheckInfoSubsystem> sub;
    dialogs::ScopedScriptedDialogs scripted;

    PageFixture()
    {
        basMorvanel::AppPath = dir.path();
        QDir().mkpath(dir.filePath("Configurations"));
        WriteBytes(dir.filePath("Configurations/CIBackup.xml"),
                   "<CycleConfigData>\r\n        <CheckInfo>\r\n        </CheckInfo>\r\n</CycleConfigData>\r\n");
        basMorvanel::CycleConfigurationsFile = dir.filePath("Configurations/Cycle Configurations.xml");
        basMorvanel::ValveTrainConfigurationsFile = dir.filePath("Configurations/ValveTrain Configurations.dat");
        basMorvanel::UseDefaultCheckInfo = true;
        basMorvanel::LastNodeTag.clear();
        basMorvanel::LastNodeIndex = 0;
        basMorvanel::Exiting = false;
        host.resize(800, 500);
        auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Check Information")});
        tree->setCurrentItem(root);
        CheckInfoPageContext ctx;
        ctx.shell = &shell;
        ctx.host = &host;
        ctx.tree = tree;
        ctx.valveTrain = [this] { return valveTrain; };
        ctx.regFileLoaded = [] { return true; };
        sub = std::make_unique<CheckInfoSubsystem>(ctx);
        sub->LoadCheckInfoFolders();
        host.show();
        QApplication::setActiveWindow(&host);
    }
    CheckInfoPage& page() { return sub->Page(); }
    QTreeWidgetItem* Node(const QString& text)
    {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Shows the page for one test as the navigation bar does, then clicks a node.
    void Show(bool vt, const QString& node)
    {
        valveTrain = vt;
        sub->ClearCheckInfoScreen();
        sub->CopyRecord(vt ? R::ValveTrain : R::Cycle, vt ? R::VTdb : R::Cycledb);
        page().NodeClick(Node(node));
    }
    QString Cell(int row, int col = 1) { return page().lvCheckInfo->topLevelItem(row)->text(col); }
    QString Field(R r, const char* key) { return FieldText(*sub->RecordOf(r), *CheckInfoFieldByKey(key)); }
};

}  // namespace

TEST(CheckInfoPage, TreeAndRowsByCategory)
{
    PageFixture fx;
    ASSERT_EQ(fx.tree->topLevelItem(0)->childCount(), 7);
    EXPECT_EQ(fx.tree->topLevelItem(0)->child(6)->text(0), "Comments");  // never sorted
    fx.Show(false, "Check Information");
    auto* lv = fx.page().lvCheckInfo;
    ASSERT_EQ(lv->topLevelItemCount(), 42);
    EXPECT_EQ(fx.Cell(0, 0), "Test Number");
    EXPECT_EQ(fx.Cell(12, 0), "Valve Spring Rate");
    EXPECT_EQ(fx.Cell(41, 0), "Exhaust Weight (grams)");
    fx.page().NodeClick(fx.Node("Comments"));
    ASSERT_EQ(lv->topLevelItemCount(), 1);
    EXPECT_TRUE(fx.page().CheckInfoCommentsShown);
    // A second click on the node shown does not reload; after a bar click it does.
    lv->clear();
    fx.page().NodeClick(fx.Node("Comments"));
    EXPECT_EQ(lv->topLevelItemCount(), 0);
    fx.page().ClearCheckInfoScreen();
    fx.page().NodeClick(fx.Node("Comments"));
    EXPECT_EQ(lv->topLevelItemCount(), 1);
}

// The list shows the rows of the node the tree marks: at the first visit the root's (made current
// at start-up), at a later one those of the node marked last (the list was cleared at the leaving).
TEST(CheckInfoPage, TheListShowsTheMarkedNodesRowsAtEachVisit)
{
    PageFixture fx;
    EXPECT_EQ(fx.tree->currentItem(), fx.tree->topLevelItem(0));
    EXPECT_EQ(fx.page().lvCheckInfo->topLevelItemCount(), 42) << "the first visit";
    fx.tree->setCurrentItem(fx.Node("Comments"));
    fx.page().NodeClick(fx.Node("Comments"));
    fx.host.hide();
    fx.sub->ClearCheckInfoScreen();
    ASSERT_EQ(fx.page().lvCheckInfo->topLevelItemCount(), 0);
    fx.host.show();
    EXPECT_EQ(fx.page().lvCheckInfo->topLevelItemCount(), 1) << "a later visit";
    EXPECT_TRUE(fx.page().CheckInfoCommentsShown);
}

TEST(CheckInfoPage, EditInPlaceMovesWithKeysAndStoresByCaption)
{
    PageFixture fx;
    fx.Show(false, "Camshaft Information");
    auto& page = fx.page();
    auto* lv = page.lvCheckInfo;
    lv->setCurrentItem(lv->topLevelItem(0));
    QTest::keyClick(lv, Qt::Key_Return);  // Enter on the list opens the editor without the lock
    ASSERT_TRUE(page.Editor().IsOpen());
    EXPECT_FALSE(fx.shell.editLock);
    EXPECT_EQ(page.txtCheckInfo0->maxLength(), 30);
    page.txtCheckInfo0->setText("  CAM-7");
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Down);
    EXPECT_EQ(fx.Cell(0), "  CAM-7");
    ASSERT_TRUE(page.Editor().IsOpen());  // reopened on the next row, the bar locked
    EXPECT_TRUE(fx.shell.editLock);
    EXPECT_EQ(page.txtCheckInfo0->maxLength(), 20);
    page.txtCheckInfo0->setText("365");
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Up);
    EXPECT_EQ(fx.Cell(1), "365");
    page.txtCheckInfo0->setText("CAM-8");
    page.Editor().LostFocus();  // leaving the box commits
    EXPECT_FALSE(page.Editor().IsOpen());
    EXPECT_FALSE(fx.shell.editLock);
    EXPECT_EQ(fx.Field(R::Cycledb, "CamshaftNumber"), "CAM-8");
    EXPECT_EQ(fx.Field(R::Cycledb, "DurationLashInt"), "365");
    EXPECT_TRUE(page.CheckInfoChanged);
    // Up on the first row stores and closes; Enter on the last row does the same.
    lv->setCurrentItem(lv->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Up);
    EXPECT_FALSE(page.Editor().IsOpen());
    lv->setCurrentItem(lv->topLevelItem(lv->topLevelItemCount() - 1));
    page.EditlvCheckInfoEntry();
    page.txtCheckInfo0->setText("0.03");
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Return);
    EXPECT_FALSE(page.Editor().IsOpen());
    EXPECT_EQ(fx.Field(R::Cycledb, "LashExh"), "0.03");
    // The record of the test in force is not touched by the page.
    EXPECT_EQ(fx.Field(R::Cycle, "CamshaftNumber"), "");
}

// What a row's editor does not take is told beside it: a value past its field's 30 characters, a
// character the files cannot hold. Tab in the comment's box types no tab.
TEST(CheckInfoPage, WhatTheEditorsDoNotTakeIsTold)
{
    PageFixture fx;
    fx.Show(false, "Camshaft Information");
    auto& page = fx.page();
    const auto told = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    const auto type = [](QWidget* box, const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    };
    page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    page.txtCheckInfo0->clear();
    QToolTip::hideText();
    type(page.txtCheckInfo0, QString(31, QLatin1Char('c')));
    EXPECT_EQ(told(), widgets::LengthWord(30));
    page.txtCheckInfo0->clear();
    QToolTip::hideText();
    type(page.txtCheckInfo0, QString::fromUtf8("NP-Ω"));
    EXPECT_EQ(told(), widgets::CodePageWord(QString::fromUtf8("Ω")));
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Return);
    EXPECT_EQ(fx.Field(R::Cycledb, "CamshaftNumber"), "NP-");

    fx.Show(true, "Comments");
    page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    ASSERT_TRUE(page.txtCheckInfo1->isVisible());
    page.txtCheckInfo1->clear();
    QTest::keyClicks(page.txtCheckInfo1, "a");
    QTest::keyClick(page.txtCheckInfo1, Qt::Key_Tab);
    EXPECT_FALSE(page.txtCheckInfo1->toPlainText().contains(QLatin1Char('\t')));
    // A paste into a nearly full comment loses what the files cannot hold first, then takes what fits.
    const QString own(CheckInfoFieldByKey("Comments")->width - 3, QLatin1Char('a'));
    page.txtCheckInfo1->setPlainText(own);
    page.txtCheckInfo1->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QString::fromUtf8("ΩЖ€bc"));
    page.txtCheckInfo1->paste();
    EXPECT_EQ(page.txtCheckInfo1->toPlainText(), own + QString::fromUtf8("€bc"));
}

TEST(CheckInfoPage, CommentEditorKeepsLineBreaksAndCommitsOnFocusLoss)
{
    PageFixture fx;
    fx.Show(true, "Comments");
    auto& page = fx.page();
    page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    ASSERT_TRUE(page.txtCheckInfo1->isVisible());
    page.txtCheckInfo1->setFocus();
    QTest::keyClicks(page.txtCheckInfo1, "one");
    QTest::keyClick(page.txtCheckInfo1, Qt::Key_Return);  // a new line, not a commit
    QTest::keyClicks(page.txtCheckInfo1, "two");
    EXPECT_TRUE(page.txtCheckInfo1->isVisible());
    // The limit counts as the record stores: the line break is CR LF, two of the 234 characters.
    page.txtCheckInfo1->setPlainText(page.txtCheckInfo1->toPlainText() + QString(300, QLatin1Char('x')));
    const QString shown = page.txtCheckInfo1->toPlainText();
    EXPECT_EQ(shown.size(), 233);
    page.lvCheckInfo->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(page.txtCheckInfo1->isVisible());
    const QString stored = fx.Field(R::VTdb, "Comments");
    EXPECT_TRUE(stored.startsWith("one\r\ntwo"));
    EXPECT_EQ(stored, QString(shown).replace("\n", "\r\n")) << "nothing typed is dropped";
    EXPECT_EQ(stored.size(), 234);
    // Several line breaks: the box stops where the stored form is full.
    page.EditlvCheckInfoEntry();
    page.txtCheckInfo1->setPlainText(QString("a\n").repeated(100));
    EXPECT_EQ(page.txtCheckInfo1->toPlainText(), QString("a\n").repeated(78));
}

// A comment longer than its cell reads whole in the row's tip, line breaks kept; a value that shows
// whole has no tip.
TEST(CheckInfoPage, ACommentCutInItsCellReadsWholeInATip)
{
    PageFixture fx;
    fx.Show(true, "Comments");
    auto& page = fx.page();
    QTreeWidgetItem* row = page.lvCheckInfo->topLevelItem(0);
    ASSERT_TRUE(row);
    const QString longComment = QStringLiteral("spring seat worn <3> ").repeated(10) + QStringLiteral("\r\nsecond line");
    row->setText(1, longComment);
    const QString tip = page.DataTip(row);
    ASSERT_FALSE(tip.isEmpty());
    QTextDocument doc;
    doc.setHtml(tip);
    EXPECT_EQ(doc.toPlainText(), QString(longComment).replace("\r\n", "\n"));
    row->setText(1, QStringLiteral("short"));
    EXPECT_TRUE(page.DataTip(row).isEmpty());

    row->setText(1, longComment);
    const QPoint at = page.lvCheckInfo->visualItemRect(row).center();
    QHelpEvent help(QEvent::ToolTip, at, page.lvCheckInfo->viewport()->mapToGlobal(at));
    QApplication::sendEvent(page.lvCheckInfo->viewport(), &help);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), tip);
    QToolTip::hideText();
}

TEST(CheckInfoPage, SortedByDataAnEditGoesIntoItsOwnRowsField)
{
    PageFixture fx;
    fx.Show(false, "Camshaft Information");
    auto& page = fx.page();
    auto* lv = page.lvCheckInfo;
    auto edit = [&](QTreeWidgetItem* row, const char* text) {
        lv->setCurrentItem(row);
        page.EditlvCheckInfoEntry();
        page.txtCheckInfo0->setText(text);
        page.Editor().LostFocus();
    };
    edit(lv->topLevelItem(0), "a");  // Camshaft Number
    edit(lv->topLevelItem(1), "c");  // Intake Duration @ Lash
    edit(lv->topLevelItem(2), "e");  // Exhaust Duration @ Lash
    emit lv->header()->sectionClicked(1);
    QTreeWidgetItem* c = lv->findItems("c", Qt::MatchExactly, 1).value(0);
    ASSERT_TRUE(c);
    ASSERT_EQ(lv->indexOfTopLevelItem(c), lv->topLevelItemCount() - 2) << "sorted by Data: a, c, e last";
    edit(c, "z");
    EXPECT_EQ(lv->indexOfTopLevelItem(c), lv->topLevelItemCount() - 1) << "the new text sorts last";
    EXPECT_EQ(c->text(0), "Intake Duration @ Lash");
    EXPECT_EQ(fx.Field(R::Cycledb, "DurationLashInt"), "z");
    EXPECT_EQ(fx.Field(R::Cycledb, "DurationLashExh"), "e");
    EXPECT_EQ(fx.Field(R::Cycledb, "CamshaftNumber"), "a");
}

TEST(CheckInfoPage, EscClosesEitherEditorAndKeepsTheRow)
{
    PageFixture fx;
    fx.Show(false, "Camshaft Information");
    auto& page = fx.page();
    auto* lv = page.lvCheckInfo;
    lv->setCurrentItem(lv->topLevelItem(0));
    fx.shell.editLock = true;
    page.EditlvCheckInfoEntry();
    ASSERT_TRUE(page.Editor().IsOpen());
    page.txtCheckInfo0->setText("CAM-9");
    QTest::keyClick(page.txtCheckInfo0, Qt::Key_Escape);
    EXPECT_FALSE(page.Editor().IsOpen());
    EXPECT_EQ(fx.Cell(0), "");
    EXPECT_EQ(lv->currentItem(), lv->topLevelItem(0));
    EXPECT_FALSE(fx.shell.editLock);
    EXPECT_FALSE(page.CheckInfoChanged);
    EXPECT_EQ(fx.Field(R::Cycledb, "CamshaftNumber"), "");

    fx.Show(true, "Comments");
    lv->setCurrentItem(lv->topLevelItem(0));
    fx.shell.editLock = true;
    page.EditlvCheckInfoEntry();
    ASSERT_TRUE(page.txtCheckInfo1->isVisible());
    page.txtCheckInfo1->setFocus();
    QTest::keyClicks(page.txtCheckInfo1, "dropped");
    QTest::keyClick(page.txtCheckInfo1, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(page.txtCheckInfo1->isVisible());
    EXPECT_EQ(fx.Cell(0), "");
    EXPECT_FALSE(fx.shell.editLock);
    EXPECT_FALSE(page.CheckInfoChanged);
    EXPECT_EQ(fx.Field(R::VTdb, "Comments"), "");
}

TEST(CheckInfoPage, SaveOpenAndTheLeavingCheck)
{
    PageFixture fx;
    auto& page = fx.page();
    // Valve-train page: Save writes [Check Info] of the configuration file and clears the flag.
    fx.Show(true, "General Information");
    page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    page.txtCheckInfo0->setText("VT-1");
    page.Editor().LostFocus();
    page.mnuCheckInfoFile_Click(3);
    EXPECT_FALSE(page.CheckInfoChanged);
    EXPECT_TRUE(ReadBytes(basMorvanel::ValveTrainConfigurationsFile).contains("TestNumber=VT-1\r\n"));
    EXPECT_EQ(fx.Field(R::ValveTrain, "TestNumber"), "VT-1");

    // Save As on the cycle page makes an XML file from the template; the record in force stays.
    fx.Show(false, "General Information");
    const QString chk = fx.dir.filePath("one.CHK");
    fx.scripted.QueueText(chk);
    page.mnuCheckInfoFile_Click(4);
    bool iniForm = true;
    EXPECT_TRUE(MorvanelCheckInfoFile(chk, &iniForm));
    EXPECT_FALSE(iniForm);
    EXPECT_FALSE(page.CheckInfoChanged);

    // Open an INI-form file on the cycle page, leave answering Yes: stored in the XML configuration.
    const QString ini = fx.dir.filePath("two.CHK");
    WriteIniForm(ini, "From INI");
    fx.scripted.QueueText(ini);
    page.mnuCheckInfoFile_Click(1);
    EXPECT_TRUE(page.CheckInfoChanged);
    EXPECT_EQ(fx.Cell(0), "From INI");
    fx.scripted.QueueAnswer(dialogs::vbYes);
    page.CheckChangesCheckInfo();
    EXPECT_FALSE(page.CheckInfoChanged);
    EXPECT_EQ(fx.Field(R::Cycle, "TestNumber"), "From INI");
    EXPECT_TRUE(ReadBytes(basMorvanel::CycleConfigurationsFile).contains("<TestNumber>From INI</TestNumber>"));

    // New, then No: the record in force comes back from the file.
    page.mnuCheckInfoFile_Click(0);
    EXPECT_EQ(fx.Cell(0), "");
    fx.scripted.QueueAnswer(dialogs::vbNo);
    page.CheckChangesCheckInfo();
    EXPECT_EQ(fx.Field(R::Cycle, "TestNumber"), "From INI");

    // A file of neither form is refused with a message; nothing changes.
    const QString junk = fx.dir.filePath("junk.CHK");
    WriteBytes(junk, "hello\r\nworld\r\n");
    fx.scripted.Clear();
    fx.scripted.QueueText(junk);
    const CheckInfo before = *fx.sub->RecordOf(R::Cycledb);
    page.mnuCheckInfoFile_Click(1);
    EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{"Not a Check Info File!\r\n" + QDir::toNativeSeparators(junk)});
    EXPECT_EQ(*fx.sub->RecordOf(R::Cycledb), before);
    EXPECT_FALSE(page.CheckInfoChanged);
}

// New and Open replace the page's edits only after their save question, which Esc answers by keeping
// them. An opened description that is the one in force is nothing to save: leaving asks nothing.
TEST(CheckInfoPage, NewAndOpenAskFirstAndTheDescriptionInForceIsNoChange)
{
    PageFixture fx;
    auto& page = fx.page();
    fx.Show(false, "General Information");
    const QString same = fx.dir.filePath("same.CHK");
    fx.scripted.QueueText(same);
    page.mnuCheckInfoFile_Click(4);
    // The record in force as the start-up reads it from a file holding this description.
    fx.sub->ReadCheckInfoXml(same, QStringLiteral("CycleConfigData"), R::Cycle);
    fx.Show(false, "General Information");
    const QString other = fx.dir.filePath("other.CHK");
    WriteIniForm(other, "Other");

    fx.scripted.Clear();
    fx.scripted.QueueText(same);
    page.mnuCheckInfoFile_Click(1);
    EXPECT_FALSE(page.CheckInfoChanged);
    EXPECT_TRUE(page.CheckChangesCheckInfo());
    EXPECT_TRUE(fx.scripted.MessageTexts().isEmpty()) << fx.scripted.MessageTexts().join(" | ").toStdString();

    const QString question = QStringLiteral("Do you want to save the changes you\r\nmade to the Check Info?");
    const auto edit = [&] {
        page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
        page.EditlvCheckInfoEntry();
        page.txtCheckInfo0->setText("Typed");
        page.Editor().LostFocus();
        ASSERT_TRUE(page.CheckInfoChanged);
    };
    const struct {
        const char* what;
        std::function<void()> run;
        QString after;  // the first row once the command went ahead
    } commands[] = {
        {"Open", [&] { fx.scripted.QueueText(other); page.mnuCheckInfoFile_Click(1); }, "Other"},
        {"New", [&] { page.mnuCheckInfoFile_Click(0); }, ""},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        edit();
        fx.scripted.Clear();
        fx.scripted.QueueAnswer(dialogs::vbCancel);
        c.run();
        EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{question});
        EXPECT_EQ(fx.Cell(0), "Typed");
        EXPECT_TRUE(page.CheckInfoChanged);
        fx.scripted.Clear();
        fx.scripted.QueueAnswer(dialogs::vbNo);
        c.run();
        EXPECT_EQ(fx.scripted.MessageTexts(), QStringList{question});
        EXPECT_EQ(fx.Cell(0), c.after);
        EXPECT_TRUE(page.CheckInfoChanged);
        EXPECT_NE(fx.Field(R::Cycle, "TestNumber"), "Typed");
        fx.scripted.QueueAnswer(dialogs::vbNo);
        page.CheckChangesCheckInfo();
    }
}

TEST(CheckInfoPage, AFailedSaveIsReportedAndTheFileStaysWhole)
{
    PageFixture fx;
    auto& page = fx.page();
    const QByteArray old = "[Check Info]\r\nTestNumber=Old\r\n";
    WriteBytes(basMorvanel::ValveTrainConfigurationsFile, old);
    QFile::setPermissions(basMorvanel::ValveTrainConfigurationsFile, QFileDevice::ReadOwner);
    fx.Show(true, "General Information");
    page.CheckInfoChanged = true;
    page.mnuCheckInfoFile_Click(3);
    // What failed comes first, then the writer's reason.
    const QString headline = QStringLiteral("The check information was not saved.\r\n");
    ASSERT_EQ(fx.scripted.MessageTexts().size(), 1);
    EXPECT_TRUE(fx.scripted.MessageTexts().first().startsWith(headline)) << fx.scripted.MessageTexts().first().toStdString();
    EXPECT_TRUE(fx.scripted.MessageTexts().first().contains(basMorvanel::ValveTrainConfigurationsFile));
    EXPECT_TRUE(page.CheckInfoChanged);
    EXPECT_EQ(ReadBytes(basMorvanel::ValveTrainConfigurationsFile), old);

    // The same headline from Save As into a read-only file and from Yes to the leave question.
    const QString locked = fx.dir.filePath("locked.CHK");
    WriteBytes(locked, old);
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    fx.scripted.Clear();
    fx.scripted.QueueText(locked);
    page.mnuCheckInfoFile_Click(4);
    fx.scripted.QueueAnswer(dialogs::vbYes);
    EXPECT_FALSE(page.CheckChangesCheckInfo());
    const QStringList told = fx.scripted.MessageTexts().filter(headline);
    ASSERT_EQ(told.size(), 2) << fx.scripted.MessageTexts().join(" | ").toStdString();
    EXPECT_TRUE(told.at(0).startsWith(headline));
    EXPECT_TRUE(told.at(0).contains(locked));
    EXPECT_TRUE(told.at(1).startsWith(headline));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(basMorvanel::ValveTrainConfigurationsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(CheckInfoPage, ThePageSaysWhichTestsRecordItShows)
{
    PageFixture fx;
    QLabel* label = fx.page().lblCheckInfoRecord;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Check Info of the Cycle Test");
    EXPECT_TRUE(label->isVisible());
    // The navigation bar hides the page, switches the record and shows the page again.
    for (bool vt : {true, false, true}) {
        fx.host.hide();
        fx.valveTrain = vt;
        fx.host.show();
        EXPECT_EQ(label->text(), vt ? "Check Info of the ValveTrain Test" : "Check Info of the Cycle Test");
    }
    // Above the list, clear of it.
    EXPECT_LE(label->geometry().bottom(), fx.page().lvCheckInfo->geometry().top());
    EXPECT_GE(label->height(), label->sizeHint().height());
}

// Open reads the chosen file into a copy before the save question: a damaged check-info file of
// either form is told once, naming it and what is wrong; nothing is asked, the page keeps its edits
// and the record in force, and the file keeps its bytes.
TEST(CheckInfoPage, ADamagedCheckInfoFileIsToldAndOpensNothing)
{
    PageFixture fx;
    auto& page = fx.page();
    fx.Show(false, "General Information");
    const QString xml = fx.dir.filePath("whole.CHK"), ini = fx.dir.filePath("whole-ini.CHK");
    fx.scripted.QueueText(xml);
    page.mnuCheckInfoFile_Click(4);
    WriteIniForm(ini, "Whole");
    const QByteArray xmlBytes = ReadBytes(xml), iniBytes = ReadBytes(ini);
    // The line of one key taken out.
    QByteArray xmlLacking = xmlBytes;
    const qsizetype at = xmlLacking.indexOf("<Comments");
    ASSERT_GT(at, 0);
    const qsizetype from = xmlLacking.lastIndexOf('\n', at) + 1;
    xmlLacking.remove(from, xmlLacking.indexOf('\n', at) + 1 - from);
    const struct {
        const char* what;
        QByteArray bytes;
        const char* said;
    } damaged[] = {
        {"XML cut short", xmlBytes.left(xmlBytes.size() / 2), "The file is damaged: "},
        {"XML lacking a key", xmlLacking, "CheckInfo/Comments"},
        {"INI cut short", iniBytes.left(iniBytes.indexOf("Comments=")), "values are missing: [Check Info] Comments"},
    };
    page.lvCheckInfo->setCurrentItem(page.lvCheckInfo->topLevelItem(0));
    page.EditlvCheckInfoEntry();
    page.txtCheckInfo0->setText("Typed");
    page.Editor().LostFocus();
    ASSERT_TRUE(page.CheckInfoChanged);
    const CheckInfo inForce = *fx.sub->RecordOf(R::Cycle);
    const QString file = fx.dir.filePath("damaged.CHK");
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        WriteBytes(file, d.bytes);
        fx.scripted.Clear();
        fx.scripted.QueueText(file);
        page.mnuCheckInfoFile_Click(1);
        const auto boxes = fx.scripted.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, "critical");
        EXPECT_TRUE(boxes[0].text.startsWith("Cannot read the check info of " + QDir::toNativeSeparators(file) + "\r\n"))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(d.said)) << boxes[0].text.toStdString();
        EXPECT_EQ(fx.Cell(0), "Typed");
        EXPECT_TRUE(page.CheckInfoChanged);
        EXPECT_EQ(*fx.sub->RecordOf(R::Cycle), inForce);
        EXPECT_EQ(ReadBytes(file), d.bytes);
    }
}

// A configuration file in use that its reader refused takes the check information by no way of saving
// without the operator's Yes: Save, the leaving question, Save As onto it.
TEST(CheckInfoPage, AConfigurationFileNotReadTakesTheCheckInfoOnlyOnYes)
{
    const QByteArray other = "[Other]\r\nRampUpTime=10\r\n";
    enum class Way { Save, Leave, Exit, SaveAs };
    for (const Way way : {Way::Save, Way::Leave, Way::Exit, Way::SaveAs})
        for (const int answer : {int(dialogs::vbNo), int(dialogs::vbYes)}) {
            SCOPED_TRACE(::testing::Message() << "way " << int(way) << ", answer " << answer);
            PageFixture fx;
            const QString file = basMorvanel::ValveTrainConfigurationsFile;
            WriteBytes(file, other);
            const testing_support::FileNotReadThisRun notRead(file, "ValveTrain Configurations.dat",
                                                              "[ValveTrain Configurations]\r\n");
            fx.Show(true, "General Information");
            fx.page().CheckInfoChanged = true;
            fx.scripted.Clear();
            const bool leaving = way == Way::Leave || way == Way::Exit;
            if (leaving)
                fx.scripted.QueueAnswer(dialogs::vbYes);  // save the changes
            if (way == Way::SaveAs)
                fx.scripted.QueueText(file);
            fx.scripted.QueueAnswer(answer);
            fx.scripted.QueueAnswer(dialogs::vbYes);  // to "Exit anyway?", were it asked
            basMorvanel::Exiting = way == Way::Exit;
            bool goesOn = true;
            if (leaving)
                goesOn = fx.page().CheckChangesCheckInfo();
            else
                fx.page().mnuCheckInfoFile_Click(way == Way::Save ? 3 : 4);
            basMorvanel::Exiting = false;
            const QStringList asked = fx.scripted.MessageTexts().filter("was not read");
            ASSERT_EQ(asked.size(), 1) << fx.scripted.MessageTexts().join(" | ").toStdString();
            EXPECT_TRUE(asked.first().contains(QDir::toNativeSeparators(file)));
            if (answer == dialogs::vbNo) {
                EXPECT_EQ(ReadBytes(file), other);
                EXPECT_TRUE(fx.page().CheckInfoChanged || way == Way::SaveAs);
                // Declined, not failed: the leave stops, and no save is told as one that could not be made.
                EXPECT_TRUE(!leaving || !goesOn);
                EXPECT_TRUE(fx.scripted.MessageTexts().filter("could not be saved").isEmpty())
                    << fx.scripted.MessageTexts().join(" | ").toStdString();
            } else {
                EXPECT_TRUE(ReadBytes(file).contains("[Check Info]"));
            }
        }
}

// The leave question's No goes back to what is in force: a file not read is not read for it, and
// nothing is written into it.
TEST(CheckInfoPage, ALeaveDiscardedLeavesAConfigurationFileNotReadAsItWas)
{
    const QByteArray other = "[Other]\r\nRampUpTime=10\r\n";
    PageFixture fx;
    const QString file = basMorvanel::ValveTrainConfigurationsFile;
    WriteBytes(file, other);
    const testing_support::FileNotReadThisRun notRead(file, "ValveTrain Configurations.dat", "[ValveTrain Configurations]\r\n");
    fx.Show(true, "General Information");
    fx.page().CheckInfoChanged = true;
    fx.scripted.Clear();
    fx.scripted.QueueAnswer(dialogs::vbNo);  // do not save the changes
    fx.page().CheckChangesCheckInfo();
    EXPECT_EQ(ReadBytes(file), other);
    EXPECT_TRUE(fx.scripted.MessageTexts().filter("Cannot read the check info").isEmpty()) << fx.scripted.MessageTexts().join(" | ").toStdString();
    EXPECT_FALSE(fx.page().CheckInfoChanged);
}
