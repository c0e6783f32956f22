#include "widgets/listvieweditor.h"

#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

class ListViewEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.setColumnCount(3);
        for (int i = 1; i <= 3; ++i)
            new QTreeWidgetItem(&list, QStringList{QStringLiteral("Key%1").arg(i), QStringLiteral("v%1").arg(i), QString()});
        container.resize(300, 200);
        list.setParent(&container);
        list.setGeometry(0, 0, 300, 200);
        container.show();
        editor.onCommit = [this] {
            commits << QStringLiteral("%1:%2").arg(editor.EditListIndex).arg(edit->text());
            UpdateListViewText(&list, edit, editor.EditListIndex, false, 0, 0);
            locks << false;
            return QString();
        };
        editor.onEditLock = [this](bool on) { locks << on; };
    }

    void OpenAt(int row) {
        list.setCurrentItem(list.topLevelItem(row - 1));
        ASSERT_TRUE(editor.Open());
    }

    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &e);
    }

    QWidget container;
    QTreeWidget list;
    QLineEdit* edit = new QLineEdit;
    ListViewEditor editor{&list, edit};
    QStringList commits;
    QList<bool> locks;
};

}  // namespace

TEST(UpdateListViewText, RpmModeTakesTheLeadingNumberWithinItsLimits) {
    QTreeWidget list;
    list.setColumnCount(3);
    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("1"), QString(), QString()});
    QLineEdit edit;
    const std::pair<const char*, const char*> cases[] = {
        {"-5", "1"}, {"12000", "10000"}, {"2500", "2500"}, {"abc", "0"}, {"3000 rpm", "3000"},
        {"1500.5", "1500.5"}, {"0.25", "0.25"},
    };
    for (const auto& [text, expected] : cases) {
        edit.setText(QString::fromLatin1(text));
        edit.show();
        UpdateListViewText(&list, &edit, 1, true, 10000, 2);
        EXPECT_EQ(item->text(2), QString::fromLatin1(expected)) << text;
        EXPECT_TRUE(edit.isHidden());
    }
    edit.setText(QStringLiteral("12.5"));
    UpdateListViewText(&list, &edit, 1, false, 0, 2, true, QStringLiteral(" mm"));
    EXPECT_EQ(item->text(1), QStringLiteral("12.5 mm"));
}

TEST_F(ListViewEditorTest, EnterAndDownMoveOnWithOneCommitPerMove) {
    OpenAt(1);
    EXPECT_EQ(edit->text(), QStringLiteral("v1"));
    edit->setText(QStringLiteral("a"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_EQ(editor.EditListIndex, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("v2"));
    edit->setText(QStringLiteral("b"));
    Key(Qt::Key_Down);
    EXPECT_EQ(editor.EditListIndex, 3);
    EXPECT_EQ(commits, (QStringList{QStringLiteral("1:a"), QStringLiteral("2:b")}));
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("a"));
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("b"));
    EXPECT_TRUE(locks.last());  // the lock is held while the editor stays open
}

TEST_F(ListViewEditorTest, EnterOnTheLastRowAndUpOnTheFirstCloseTheEditor) {
    OpenAt(3);
    Key(Qt::Key_Return);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(commits.size(), 1);
    EXPECT_FALSE(locks.last());

    OpenAt(2);
    Key(Qt::Key_Up);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_EQ(editor.EditListIndex, 1);
    Key(Qt::Key_Up);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(commits.size(), 3);
    EXPECT_FALSE(locks.last());
}

TEST_F(ListViewEditorTest, FocusLossCommitsOnceAndOtherKeysOnlyEdit) {
    OpenAt(2);
    Key(Qt::Key_A);
    EXPECT_TRUE(commits.isEmpty());
    edit->setText(QStringLiteral("typed"));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_FALSE(editor.IsOpen());
    QApplication::sendEvent(edit, &out);  // a second loss with the editor closed commits nothing
    EXPECT_EQ(commits, QStringList{QStringLiteral("2:typed")});
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("typed"));
}

TEST_F(ListViewEditorTest, EscCancelsAndKeepsTheRowThenEnterCommitsAgain) {
    OpenAt(2);
    locks.clear();
    edit->setText(QStringLiteral("typed"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_TRUE(commits.isEmpty());
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("v2"));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(1)) << "the row stays chosen";
    EXPECT_EQ(locks, QList<bool>{false}) << "the bar is free again";
    // The focus the hidden editor lost commits nothing afterwards either.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_TRUE(commits.isEmpty());

    OpenAt(2);
    EXPECT_EQ(edit->text(), QStringLiteral("v2"));
    edit->setText(QStringLiteral("kept"));
    Key(Qt::Key_Enter);
    EXPECT_EQ(commits, QStringList{QStringLiteral("2:kept")});
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("kept"));
}

// A value the commit refuses is told, and the editor stays on its row holding what was typed, selected,
// whichever key committed it: what is typed next goes to the same row. Leaving it so ends the edit
// without telling it again; a value taken then moves on as ever.
TEST_F(ListViewEditorTest, ARefusedValueKeepsTheEditorOnItsRow) {
    const QString why = QStringLiteral("Key2 takes no x.");
    editor.onCommit = [this, why] {
        commits << QStringLiteral("%1:%2").arg(editor.EditListIndex).arg(edit->text());
        if (edit->text().startsWith(u'x')) {
            edit->hide();  // as a commit that writes the row first hides the editor
            return why;
        }
        UpdateListViewText(&list, edit, editor.EditListIndex, false, 0, 0);
        locks << false;
        return QString();
    };
    dialogs::ScopedScriptedDialogs script;
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(key);
        commits.clear();
        script.Clear();
        OpenAt(2);
        edit->setText(QStringLiteral("x1"));
        Key(key);
        EXPECT_TRUE(editor.IsOpen());
        EXPECT_EQ(editor.EditListIndex, 2);
        EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
        EXPECT_EQ(edit->text(), QStringLiteral("x1"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("x1"));
        EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("v2"));
        EXPECT_TRUE(locks.last()) << "the edit goes on";
        ASSERT_EQ(script.MessageBoxes().size(), 1);
        EXPECT_EQ(script.MessageBoxes().first().text, why);
        EXPECT_EQ(script.MessageBoxes().first().style, dialogs::vbOKOnly + dialogs::vbExclamation);

        // Leaving with the refused text: the edit ends, nothing more is committed or told.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(edit, &out);
        EXPECT_FALSE(editor.IsOpen());
        EXPECT_FALSE(locks.last());
        EXPECT_EQ(commits, QStringList{QStringLiteral("2:x1")});
        EXPECT_EQ(script.MessageBoxes().size(), 1);
    }

    // Retyped after the refusal: the value goes to the same row, and the editor moves on.
    commits.clear();
    OpenAt(2);
    edit->setText(QStringLiteral("x2"));
    Key(Qt::Key_Return);
    edit->setText(QStringLiteral("12"));
    Key(Qt::Key_Return);
    EXPECT_EQ(commits, (QStringList{QStringLiteral("2:x2"), QStringLiteral("2:12")}));
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("12"));
    EXPECT_EQ(list.topLevelItem(2)->text(1), QStringLiteral("v3"));
    EXPECT_EQ(editor.EditListIndex, 3);
    // A refused text changed before the focus goes is committed, and its refusal told again.
    script.Clear();
    edit->setText(QStringLiteral("x3"));
    Key(Qt::Key_Return);
    edit->setText(QStringLiteral("x4"));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(commits.last(), QStringLiteral("3:x4"));
    EXPECT_EQ(script.MessageBoxes().size(), 2);
}

TEST_F(ListViewEditorTest, NothingSelectedOpensNothing) {
    list.setCurrentItem(nullptr);
    list.clearSelection();
    EXPECT_FALSE(editor.Open());
    EXPECT_FALSE(editor.IsOpen());
}

TEST_F(ListViewEditorTest, PopupKeepsTheEditOpen) {
    OpenAt(2);
    edit->setText(QStringLiteral("typed"));
    // The editor's own context menu is no move to another control.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &popup);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_TRUE(commits.isEmpty());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(commits, QStringList{QStringLiteral("2:typed")});
}

namespace {

// A page as the program builds one: the list and the editor's text box are made before the editor,
// so the page's teardown destroys them while the editor still exists.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QStringList& commits) {
        resize(300, 200);
        list = new QTreeWidget(this);
        list->setGeometry(0, 0, 300, 200);
        list->setColumnCount(2);
        for (int i = 1; i <= 2; ++i) new QTreeWidgetItem(list, QStringList{QStringLiteral("Key%1").arg(i), QStringLiteral("v%1").arg(i)});
        edit = new QLineEdit;
        editor = new ListViewEditor(list, edit, this);
        editor->onCommit = [this, &commits] {
            commits << edit->text();
            UpdateListViewText(list, edit, editor->EditListIndex, false, 0, 0);
            return QString();
        };
    }
    // Opens an edit that holds the keyboard focus, as a user's edit does.
    bool OpenWithFocus() {
        show();
        QApplication::setActiveWindow(this);
        list->setCurrentItem(list->topLevelItem(0));
        if (!editor->Open()) return false;
        edit->setText(QStringLiteral("typed"));
        return QApplication::focusWidget() == edit;
    }
    QTreeWidget* list;
    QLineEdit* edit;
    ListViewEditor* editor;
};

}  // namespace

TEST(ListViewEditorTeardown, AnEditOpenWhileItsPageOrEditorIsDestroyedCommitsNothing) {
    {
        QStringList commits;
        auto* page = new Page(commits);
        if (!page->OpenWithFocus()) {
            delete page;
            GTEST_SKIP() << "this platform gives no window the keyboard focus";
        }
        delete page;  // the dying page takes the focus from the open edit
        EXPECT_TRUE(commits.isEmpty());
    }
    {
        QStringList commits;
        Page page(commits);
        ASSERT_TRUE(page.OpenWithFocus());
        delete page.list;  // the editor's text box dies with the list, holding the focus
        EXPECT_TRUE(commits.isEmpty());
        EXPECT_FALSE(page.editor->IsOpen());
    }
    {
        // The page stays: a real loss of focus still commits.
        QStringList commits;
        Page page(commits);
        ASSERT_TRUE(page.OpenWithFocus());
        page.list->setFocus();
        EXPECT_EQ(commits, QStringList{QStringLiteral("typed")});
    }
}

#include "listvieweditor_test.moc"
