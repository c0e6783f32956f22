#include "checkinfo/frmsavetestinfo.h"

#include "common/testing.h"
#include "platform/dialogs/scripteddialogs.h"
#include "widgets/typedtext.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolTip>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace checkinfo;
using namespace records;
using testing_support::ReadBytes;

namespace {
struct Fixture {
    QTemporaryDir dir;
    CheckInfo record;
    QString folder;
    SaveTestContext Context(bool cycle)
    {
        folder = dir.filePath("data");
        QDir().mkpath(folder);
        SetField(record, *CheckInfoFieldByKey("TestNumber"), " Old name ");
        SaveTestContext c;
        c.SavingCycleTest = cycle;
        c.configRecord = &record;
        c.dataDirectory = &folder;
        c.configFile = dir.filePath(cycle ? "Cycle Configurations.xml" : "ValveTrain Configurations.dat");
        c.templateFile = dir.filePath("CIBackup.xml");
        c.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5)); };
        testing_support::WriteBytes(c.templateFile, "<CycleConfigData>\r\n<CheckInfo>\r\n</CheckInfo>\r\n</CycleConfigData>\r\n");
        return c;
    }
};
}  // namespace

TEST(SaveTestDialog, LoadsTheRecordAndProposesAName)
{
    Fixture fx;
    frmSaveTestInfo d(fx.Context(true));
    EXPECT_EQ(d.txtTestName->text(), "Old name");
    EXPECT_EQ(d.txtFileName->text(), "C1360905.CYC");
    EXPECT_EQ(d.txtDirectory->text(), fx.folder);
    EXPECT_TRUE(d.txtFileName->isReadOnly());
}

TEST(SaveTestDialog, OkStoresTheDescriptionInBothFormsAndMovesATakenNameOn)
{
    for (bool cycle : {true, false}) {
        Fixture fx;
        dialogs::ScopedScriptedDialogs scripted;
        frmSaveTestInfo d(fx.Context(cycle));
        d.txtTestName->setText(QString(60, QLatin1Char('n')));
        d.txtComments->setPlainText("line one\nline two");
        // A file of the proposed name appears before OK.
        testing_support::WriteBytes(QDir(fx.folder).filePath(cycle ? "C1360905.CYC" : "C1360905.VLT"), "x");
        d.btnOk->click();
        EXPECT_FALSE(d.SaveTestCancelled);
        EXPECT_EQ(d.TestFileName, cycle ? "C1360906.CYC" : "C1360906.VLT");
        EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("TestNumber")), QString(50, QLatin1Char('n')));
        EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("Comments")), "line one\r\nline two");
        const QByteArray written = ReadBytes(fx.dir.filePath(cycle ? "Cycle Configurations.xml" : "ValveTrain Configurations.dat"));
        EXPECT_TRUE(written.contains(QByteArray(50, 'n'))) << cycle;
        EXPECT_TRUE(scripted.MessageTexts().isEmpty());
    }
}

// Every box takes no more than its field stores, so OK stores exactly what the operator sees: typing
// past the limit adds nothing, and a paste into the comment keeps the text around it.
TEST(SaveTestDialog, BoxesTakeNoMoreThanIsStored)
{
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    frmSaveTestInfo d(fx.Context(true));
    d.show();
    d.txtTestName->clear();
    d.txtTestName->setFocus();
    QTest::keyClicks(d.txtTestName, QString(120, QLatin1Char('n')));
    EXPECT_EQ(d.txtTestName->text(), QString(50, QLatin1Char('n')));
    d.txtObjOfTest->clear();
    QTest::keyClicks(d.txtObjOfTest, QString(70, QLatin1Char('o')));
    EXPECT_EQ(d.txtObjOfTest->text(), QString(50, QLatin1Char('o')));
    // About 1800 characters typed into the comment, with line breaks (each stored as CR LF).
    d.txtComments->clear();
    d.txtComments->setFocus();
    for (int line = 0; line < 30; ++line) {
        QTest::keyClicks(d.txtComments, QString(59, QChar('a' + line % 26)));
        QTest::keyClick(d.txtComments, Qt::Key_Return);
    }
    const QString typed = d.txtComments->toPlainText();
    EXPECT_EQ(typed, QString(59, 'a') + "\n" + QString(59, 'b') + "\n" + QString(59, 'c') + "\n" + QString(51, 'd'));
    // A paste in the middle of a full box takes nothing; the text around it stays.
    QTextCursor c = d.txtComments->textCursor();
    c.setPosition(10);
    d.txtComments->setTextCursor(c);
    d.txtComments->insertPlainText(QStringLiteral("PASTED"));
    EXPECT_EQ(d.txtComments->toPlainText(), typed);
    d.btnOk->click();
    ASSERT_FALSE(d.SaveTestCancelled);
    EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("TestNumber")), d.txtTestName->text());
    EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("ObjectOfTest")), d.txtObjOfTest->text());
    EXPECT_EQ(fx.record.Comments, QString(typed).replace("\n", "\r\n")) << "nothing shown is cut";
}

// What a box does not take is told beside it: characters the files cannot hold (never stored as "?"),
// and what goes past its field's length. Tab in the comment moves the focus on and stores no tab.
TEST(SaveTestDialog, WhatABoxDoesNotTakeIsToldAndTabMovesOn)
{
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    frmSaveTestInfo d(fx.Context(false));
    d.show();
    const auto told = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    struct Case {
        const char* name;
        QWidget* box;
        QString typed;
        QString word;
    };
    const Case cases[] = {
        {"object, past its length", d.txtObjOfTest, QString(51, QLatin1Char('o')), widgets::LengthWord(50)},
        {"comment, a Cyrillic letter", d.txtComments, QString::fromUtf8("Ж ok"), widgets::CodePageWord(QString::fromUtf8("Ж"))},
        {"comment, past its length", d.txtComments, QString(240, QLatin1Char('c')), widgets::LengthWord(234)},
        {"test name, a Greek letter", d.txtTestName, QString::fromUtf8("Rig Ω"), widgets::CodePageWord(QString::fromUtf8("Ω"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* line = qobject_cast<QLineEdit*>(c.box))
            line->clear();
        else
            d.txtComments->clear();
        QToolTip::hideText();
        for (const QChar ch : c.typed)
            QTest::sendKeyEvent(QTest::Click, c.box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(told(), c.word);
    }
    EXPECT_EQ(d.txtTestName->text(), "Rig ");
    d.txtComments->clear();
    QTest::keyClicks(d.txtComments, "a");
    QTest::keyClick(d.txtComments, Qt::Key_Tab);
    QTest::keyClicks(d.txtComments, "b");
    EXPECT_EQ(d.txtComments->toPlainText(), "ab");
    d.btnOk->click();
    ASSERT_FALSE(d.SaveTestCancelled);
    EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("TestNumber")), "Rig");
    EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("Comments")), "ab");
    const QByteArray written = ReadBytes(fx.dir.filePath("ValveTrain Configurations.dat"));
    EXPECT_FALSE(written.contains("Rig ?")) << written.toStdString();
    EXPECT_FALSE(written.contains('\t'));
}

// Room left in the comment takes the front of a paste, up to the limit.
TEST(SaveTestDialog, CommentTakesThePartOfAPasteThatFits)
{
    Fixture fx;
    frmSaveTestInfo d(fx.Context(false));
    d.txtComments->setPlainText(QString(230, QLatin1Char('x')));
    QTextCursor c = d.txtComments->textCursor();
    c.setPosition(100);
    d.txtComments->setTextCursor(c);
    d.txtComments->insertPlainText(QStringLiteral("1\n23456"));
    EXPECT_EQ(d.txtComments->toPlainText(), QString(100, 'x') + "1\n2" + QString(130, 'x'));
    EXPECT_EQ(d.txtComments->textCursor().position(), 103) << "the cursor after what was taken";
    d.txtComments->undo();
    EXPECT_EQ(d.txtComments->toPlainText(), QString(230, QLatin1Char('x'))) << "one undo takes the paste back";
}

// A paste into a nearly full comment loses its characters the files cannot hold first: what fits of
// the rest is taken, and the refusal is told.
TEST(SaveTestDialog, APasteWithCharactersTheFilesCannotHoldTakesWhatFitsOfTheRest)
{
    Fixture fx;
    frmSaveTestInfo d(fx.Context(false));
    d.show();
    const int width = CheckInfoFieldByKey("Comments")->width;
    const QString own(width - 3, QLatin1Char('a'));
    d.txtComments->setPlainText(own);
    d.txtComments->moveCursor(QTextCursor::End);
    QToolTip::hideText();
    QApplication::clipboard()->setText(QString::fromUtf8("ΩЖ€bc"));
    d.txtComments->paste();
    EXPECT_EQ(d.txtComments->toPlainText(), own + QString::fromUtf8("€bc"));
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), widgets::CodePageWord(QString::fromUtf8("ΩЖ")));
    d.txtComments->undo();
    EXPECT_EQ(d.txtComments->toPlainText(), own);
}

// A paste at the start of a full comment keeps the operator's text whole and takes what fits.
TEST(SaveTestDialog, APasteAtTheStartOfTheCommentKeepsTheTextThatWasThere)
{
    Fixture fx;
    frmSaveTestInfo d(fx.Context(false));
    const QString own(220, QLatin1Char('a'));
    d.txtComments->setPlainText(own);
    const int room = CheckInfoFieldByKey("Comments")->width - 220;
    QApplication::clipboard()->setText(QString(40, QLatin1Char('P')));
    d.txtComments->moveCursor(QTextCursor::Start);
    d.txtComments->paste();
    EXPECT_EQ(d.txtComments->toPlainText(), QString(room, QLatin1Char('P')) + own);
    d.txtComments->undo();
    EXPECT_EQ(d.txtComments->toPlainText(), own);
}

TEST(SaveTestDialog, CancelCloseBoxAndBadFolderChangeNothing)
{
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    SaveTestContext c = fx.Context(false);
    const CheckInfo before = fx.record;
    {
        frmSaveTestInfo d(c);
        d.txtTestName->setText("typed");
        d.btnCancel->click();
        EXPECT_TRUE(d.SaveTestCancelled);
    }
    {
        frmSaveTestInfo d(c);
        d.SaveTestCancelled = false;  // as if left from an earlier use
        d.show();
        d.close();
        EXPECT_TRUE(d.SaveTestCancelled);
    }
    {
        frmSaveTestInfo d(c);
        d.show();
        d.txtDirectory->setText(fx.dir.filePath("gone"));
        d.btnOk->click();
        EXPECT_EQ(scripted.MessageTexts(), QStringList{"Not a Valid Data Directory"});
        // The dialog stays open for another folder, not accepted and nothing saved.
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.SaveTestCancelled) << "nothing is saved";
    }
    EXPECT_EQ(fx.record, before);
    EXPECT_FALSE(QFile::exists(c.configFile));

    // The modal form: a scripted close gives no name.
    scripted.QueueModal([](QDialog& d) {
        d.close();
        return 0;
    });
    QString name = "unchanged";
    EXPECT_FALSE(ShowSaveTestInfo(c, &name));
    EXPECT_EQ(name, "unchanged");
}

TEST(SaveTestDialog, FolderButtonChangesTheDataFolderAtOnce)
{
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    SaveTestContext c = fx.Context(true);
    frmSaveTestInfo d(c);
    const QString other = fx.dir.filePath("other");
    QDir().mkpath(other);
    scripted.QueueText(other);
    d.btnChangeDir->click();
    EXPECT_EQ(fx.folder, other);
    EXPECT_EQ(d.txtDirectory->text(), other);
    d.btnCancel->click();
    EXPECT_EQ(fx.folder, other);  // stays chosen after Cancel
}

TEST(SaveTestDialog, ATestWithDataIsDiscardedOnlyWhenTheOperatorSaysSo)
{
    // Esc (also a second one right after the Esc that stopped the test), Cancel and the close box.
    const std::pair<const char*, std::function<void(frmSaveTestInfo&)>> ways[] = {
        {"Esc", [](frmSaveTestInfo& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Cancel", [](frmSaveTestInfo& d) { d.btnCancel->click(); }},
        {"close box", [](frmSaveTestInfo& d) { d.close(); }},
    };
    for (const int answer : {dialogs::vbNo, dialogs::vbYes}) {
        for (const auto& [way, cancel] : ways) {
            SCOPED_TRACE(testing::Message() << way << " " << answer);
            Fixture fx;
            dialogs::ScopedScriptedDialogs scripted;
            SaveTestContext c = fx.Context(true);
            c.collectedData = true;
            frmSaveTestInfo d(c);
            d.show();
            d.txtTestName->setText("typed");
            scripted.QueueAnswer(answer);
            cancel(d);
            ASSERT_EQ(scripted.MessageBoxes().size(), 1);
            EXPECT_EQ(scripted.MessageBoxes()[0].text, QStringLiteral("Discard this test's data?"));
            EXPECT_EQ(scripted.MessageBoxes()[0].style, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2);
            if (answer == dialogs::vbYes) {
                EXPECT_FALSE(d.isVisible());
                EXPECT_TRUE(d.SaveTestCancelled);
                continue;
            }
            EXPECT_TRUE(d.isVisible()) << "No keeps the dialog and the test";
            EXPECT_EQ(d.txtTestName->text(), "typed");
            // Then OK still saves the test.
            d.btnOk->click();
            EXPECT_FALSE(d.SaveTestCancelled);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
    // Through the modal form: the close box asked, No, then Yes.
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    SaveTestContext c = fx.Context(true);
    c.collectedData = true;
    scripted.QueueModal([&](QDialog& d) {
        d.show();
        scripted.QueueAnswer(dialogs::vbNo);
        d.close();
        EXPECT_TRUE(d.isVisible());
        scripted.QueueAnswer(dialogs::vbYes);
        d.close();
        return 0;
    });
    QString name = "unchanged";
    EXPECT_FALSE(ShowSaveTestInfo(c, &name));
    EXPECT_EQ(scripted.MessageTexts(), QStringList({"Discard this test's data?", "Discard this test's data?"}));
    EXPECT_EQ(name, "unchanged");
}

// The end of the session with the dialog open: nothing is asked (not even for a test with data), the
// dialog ends as if OK had been pressed without writing the configuration file, and the name shown
// moves on past a file of that name written meanwhile. Asked for after the end, the dialog is not
// shown and gives the name it would have shown.
TEST(SaveTestDialog, TheSessionsEndKeepsTheTestUnderTheNameShownWithoutAsking)
{
    Fixture fx;
    dialogs::ScopedScriptedDialogs scripted;
    SaveTestContext c = fx.Context(true);
    c.collectedData = true;
    {
        frmSaveTestInfo d(c);
        d.setModal(true);
        d.show();
        d.txtTestName->setText("typed");
        testing_support::WriteBytes(QDir(fx.folder).filePath("C1360905.CYC"), "another copy's file");
        dialogs::SetSessionEnding(true);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.SaveTestCancelled);
        EXPECT_EQ(d.TestFileName, "C1360906.CYC");
        EXPECT_TRUE(scripted.Records().isEmpty()) << scripted.MessageTexts().join('|').toStdString();
        EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("TestNumber")), "typed");
        EXPECT_FALSE(QFile::exists(c.configFile));
    }
    QString name;
    EXPECT_TRUE(ShowSaveTestInfo(c, &name));
    EXPECT_EQ(name, "C1360906.CYC");
    EXPECT_TRUE(scripted.Records().isEmpty());
    dialogs::SetSessionEnding(false);
}

// A description the configuration file does not take is told with what failed first; the test is
// saved all the same, under the name shown.
TEST(SaveTestDialog, AConfigurationThatCannotBeWrittenIsToldHeadlineFirst)
{
    for (bool cycle : {true, false}) {
        Fixture fx;
        dialogs::ScopedScriptedDialogs scripted;
        const SaveTestContext c = fx.Context(cycle);
        testing_support::WriteBytes(c.configFile, cycle ? "<CycleConfigData>\r\n</CycleConfigData>\r\n" : "[Check Info]\r\n");
        QFile::setPermissions(c.configFile, QFileDevice::ReadOwner);
        frmSaveTestInfo d(c);
        d.btnOk->click();
        QFile::setPermissions(c.configFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_FALSE(d.SaveTestCancelled) << cycle;
        ASSERT_EQ(scripted.MessageTexts().size(), 1) << cycle;
        EXPECT_TRUE(scripted.MessageTexts().first().startsWith("The check information was not saved.\r\n"))
            << scripted.MessageTexts().first().toStdString();
    }
}

// A configuration file in use that its reader refused takes the description only on the operator's
// Yes; the record (and so the data file) takes it either way.
TEST(SaveTestDialog, AConfigurationFileNotReadTakesTheDescriptionOnlyOnYes)
{
    const QByteArray other = "[Other]\r\nRampUpTime=10\r\n";
    for (const int answer : {int(dialogs::vbNo), int(dialogs::vbYes)}) {
        SCOPED_TRACE(answer);
        Fixture fx;
        dialogs::ScopedScriptedDialogs scripted;
        const SaveTestContext c = fx.Context(false);
        testing_support::WriteBytes(c.configFile, other);
        const testing_support::FileNotReadThisRun notRead(c.configFile, "ValveTrain Configurations.dat",
                                                          "[ValveTrain Configurations]\r\n");
        frmSaveTestInfo d(c);
        d.txtTestName->setText("Bench 7");
        scripted.QueueAnswer(answer);
        d.btnOk->click();
        const QStringList asked = scripted.MessageTexts().filter("was not read");
        ASSERT_EQ(asked.size(), 1) << scripted.MessageTexts().join(" | ").toStdString();
        EXPECT_TRUE(asked.first().contains(QDir::toNativeSeparators(c.configFile)));
        EXPECT_FALSE(d.SaveTestCancelled);
        EXPECT_EQ(FieldText(fx.record, *CheckInfoFieldByKey("TestNumber")), "Bench 7");
        if (answer == dialogs::vbNo) {
            EXPECT_EQ(ReadBytes(c.configFile), other);
        } else {
            EXPECT_TRUE(ReadBytes(c.configFile).contains("Bench 7"));
        }
    }
}
