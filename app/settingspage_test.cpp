/*
 * Drives the settings page as an operator would, against a real settings file in a temporary
 * folder, with key and focus events sent straight to its widgets and message boxes answered by a
 * script. A typical test opens the page, clicks a section node, types values into rows, then saves
 * through the menu or answers the save question. Results are checked where they can differ: the
 * row's text, the edit copy EditRegistryInfo, the saved record SavedRegistryInfo, the working
 * variables and the bytes on disk. Those records and variables belong to basMorvanel and outlive a
 * test, so the fixture resets some of them and reads a fresh file before each one.
 */
#include "app/settingspage.h"

#include "core/registryinfo.h"
#include "drive/fakedrivelink.h"
#include "drive/speedscale.h"
#include "controls/cordalis/cordalis.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

// A file that cannot be opened reads as empty bytes, just as an empty file does, so a check that
// the text contains a line fails instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs a function without a result. When the assertion fails it
// leaves this helper alone, and the calling test runs on with the failure recorded. The file is
// closed as f goes out of scope, so its bytes are there for the next reader.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Google Test builds a new fixture for each test, so the folder, the INI control and the page
// start fresh. The basMorvanel variables do not, which is why SetUp has to put them back.
class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last listed node is shared program state: each test starts with none.
        basMorvanel::LastNodeTag.clear();
        basMorvanel::LastNodeIndex = 1;
        basMorvanel::Exiting = false;  // an exit an earlier test left under way asks otherwise
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("MORVANEL.REG"));
        // The record is emptied before the read so that nothing an earlier test saved is left in
        // it. The path names no file yet, and the read creates it.
        SavedRegistryInfo = RegistryInfo{};
        ReadMorvanelRegistryFile(ini, path);  // a fresh file with the 28 defaults
    }

    // Brings the page to the state the main window would, in the order its steps depend on: the
    // path is set before RegOpen loads the lines, and the tree is built from what was loaded. Any
    // extra text has to be in the file before that load, and a test that writes its own file must
    // do so before calling this. No section is chosen here; tests do that with NodeClick.
    void Open(const QByteArray& extra = QByteArray()) {
        if (!extra.isEmpty()) WriteAll(path, ReadAll(path) + extra);
        page.RegFileName = path;
        page.SetIni(&ini);
        page.resize(600, 400);
        page.RegOpen();
        page.RegLoadFolders();
        page.SetupRegistryList();
        page.PreparePage();
        page.show();
    }

    // Searches just the direct children of the root, which are the file's sections, and gives a
    // null pointer when none has that name.
    QTreeWidgetItem* Section(const QString& name) {
        QTreeWidgetItem* root = page.tvRegistry->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name) return root->child(i);
        return nullptr;
    }

    // Selects the row of the key and opens the editor over it, as Enter on the list does. An open
    // editor first loses the focus, as a click on the list makes it.
    void EditRow(const QString& key) {
        if (page.Editor().IsOpen()) {
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            // sendEvent delivers the event before it returns, so the old edit has ended by the
            // time the next row is looked up, and no event loop has to run.
            QApplication::sendEvent(page.txtRegEdit, &out);
        }
        for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i) {
            if (page.lvRegistry->topLevelItem(i)->text(0) == key) {
                page.lvRegistry->setCurrentItem(page.lvRegistry->topLevelItem(i));
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(page.lvRegistry, &enter);
                return;
            }
        }
        // Reached when no row has the key. The failure ends this helper and not the test; Type
        // then stops at its own check that the editor is open.
        FAIL() << key.toStdString();
    }

    // Goes to the edit box and not to the list, so it acts on the edit in progress: Return commits
    // and moves down a row, Up commits and moves up.
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(page.txtRegEdit, &e);
    }

    // Leaves the editor open in most cases: on the next row when the value was taken, on the same
    // row when it was refused. The next call copes with either, because EditRow first takes the
    // focus away.
    void Type(const QString& key, const QString& value) {
        EditRow(key);
        ASSERT_TRUE(page.Editor().IsOpen());
        page.txtRegEdit->setText(value);
        Key(Qt::Key_Return);
    }

    // Members are destroyed in reverse order, so the page goes first, while the INI control it was
    // given still exists, and the folder with the settings file goes last. Keep the page below the
    // control when adding members.
    QTemporaryDir dir;
    QString path;
    Cordalis ini;
    SettingsPage page;
};

}  // namespace

TEST_F(SettingsPageTest, FreshFileListsItsSettingsInFileOrder) {
    Open();
    ASSERT_TRUE(page.RegFileLoaded);
    QTreeWidgetItem* root = page.tvRegistry->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Morvanel Registry"));
    ASSERT_EQ(root->childCount(), 1);

    // The root stands for the file as a whole and has no keys of its own, so choosing it lists
    // nothing.
    page.NodeClick(root);
    EXPECT_EQ(page.lvRegistry->topLevelItemCount(), 0);

    page.NodeClick(Section(QStringLiteral("Configurations")));
    ASSERT_EQ(page.lvRegistry->topLevelItemCount(), 28);
    for (int i = 0; i < 28; ++i) {
        // Comparing row by row against the key table checks the order as well as the presence of
        // the keys. A new setting changes the count of 28 here and in the other tests that use it.
        EXPECT_EQ(page.lvRegistry->topLevelItem(i)->text(0), QLatin1String(kSettingsKeys[i].key));
        // Defaults in another form than a save's show as a save writes them.
        const QString key = QLatin1String(kSettingsKeys[i].key);
        const QString shown = i < 2 ? QStringLiteral("False")
                              : key == QLatin1String("LapTimeBetweenRPMs") ? QStringLiteral("0.9")
                                                                            : QLatin1String(kSettingsKeys[i].defaultText);
        EXPECT_EQ(page.lvRegistry->topLevelItem(i)->text(1), shown) << key.toStdString();
    }
    // A second click on the listed section changes no rows.
    page.lvRegistry->topLevelItem(0)->setText(1, QStringLiteral("edited"));
    // The text put into the first row serves as a marker: listing the section again would rebuild
    // the rows and lose it, so its survival shows that the click was ignored.
    page.NodeClick(Section(QStringLiteral("Configurations")));
    EXPECT_EQ(page.lvRegistry->topLevelItem(0)->text(1), QStringLiteral("edited"));
}

TEST_F(SettingsPageTest, EditEnterAndSaveWritesTheFileAndClampsTheWorkingValue) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    // 45000 lies above the upper limit of 30000, so the edit copy takes 30000. The commit counts
    // as accepted, and Return carries the editor to the next row.
    Type(QStringLiteral("MaxRPM"), QStringLiteral("45000"));
    EXPECT_TRUE(page.RegInfoChanged);
    EXPECT_EQ(EditRegistryInfo.MaxRPM, 30000);  // the value in force
    EXPECT_TRUE(page.Editor().IsOpen());  // moved on to MaxFrequency
    page.txtRegEdit->setText(QStringLiteral("123.5"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Up);  // back, commits SpeedRPMDelta unchanged
    // Up has put the editor back on MaxFrequency, still open. Losing the focus ends that last edit
    // before the menu is used.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(page.txtRegEdit, &out);
    EXPECT_FALSE(page.Editor().IsOpen());

    // Index 3 is the menu's save entry. It writes the whole edit copy without asking a question
    // first.
    page.mnuRegInfoFile_Click(3);
    EXPECT_FALSE(page.RegInfoChanged);
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.contains("MaxRPM=30000\r\n"));
    EXPECT_TRUE(file.contains("MaxFrequency=123.5\r\n"));
    // A save reaches three places with different timing. The record and the file take both new
    // values at once, and the working MaxFrequency follows them, while the working MaxRPM waits
    // for the next start.
    EXPECT_EQ(SavedRegistryInfo.MaxRPM, 30000);
    EXPECT_EQ(MaxRPM, 10000);  // the drive link took MaxRPM at start-up: the new value at the next
    EXPECT_FLOAT_EQ(MaxFrequency, 123.5f);
}

TEST_F(SettingsPageTest, AValueOutsideItsRangeShowsTheValueInForce) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    // The cases run in order on one page, so each starts from what the one before left. Numeric
    // keys are brought to the nearest limit, as 500 becomes 100 for StopRampTime, while DriveType
    // and CommPort refuse a bad value and keep the old one. The restart notice depends on the
    // value in force: SpeedRPMDelta 7.5 gives it because 5 is in force, and typing 5 gives none.
    // The last accepted value of each key is what the file checks after the loop expect.
    const struct {
        const char* key;
        const char* typed;
        const char* shown;
        const char* message;  // empty: none
    } cases[] = {
        {"SpeedRPMDelta", "-5", "0",
         "SpeedRPMDelta takes values from 0 to 100.\r\n0 is used.\r\n"
         "SpeedRPMDelta 0 takes effect when the program is started again; until then 5 stays in force."},
        {"StopRampTime", "500", "100", "StopRampTime takes values from 1 to 100.\r\n100 is used."},
        {"StopRampTime", "0", "1", "StopRampTime takes values from 1 to 100.\r\n1 is used."},
        {"StopRampTime", "100", "100", ""},
        {"SpeedRPMDelta", "5", "5", ""},
        {"SpeedRPMDelta", "7.5", "7.5",
         "SpeedRPMDelta 7.5 takes effect when the program is started again; until then 5 stays in force."},
        {"MaxRPM", "0", "1",
         "MaxRPM takes values from 1 to 30000.\r\n1 is used.\r\n"
         "MaxRPM 1 takes effect when the program is started again; until then 10000 stays in force."},
        {"MaxRPM", "-500", "1",
         "MaxRPM takes values from 1 to 30000.\r\n1 is used.\r\n"
         "MaxRPM 1 takes effect when the program is started again; until then 10000 stays in force."},
        {"MaxRPM", "10000", "10000", ""},
        // A number kept as text: text would read as 0, and a cut gives another valid address.
        {"DriveType", "123", "01", "DriveType takes a whole number from 0 to 99.\r\nThe previous value is kept."},
        {"DriveType", "ab", "01", "\"ab\" is not a valid value for DriveType.\r\nThe previous value is kept."},
        {"DriveType", "1.5", "01", "\"1.5\" is not a valid value for DriveType.\r\nThe previous value is kept."},
        {"CommPort", "x", "1", "\"x\" is not a valid value for CommPort.\r\nThe previous value is kept."},
        {"CommPort", "", "1", "\"\" is not a valid value for CommPort.\r\nThe previous value is kept."},
        {"CommPort", "123", "1", "CommPort takes a whole number from 0 to 10.\r\nThe previous value is kept."},
        {"CommPort", "1", "1", ""},
    };
    auto row = [&](const char* key) {
        for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i)
            if (page.lvRegistry->topLevelItem(i)->text(0) == QLatin1String(key)) return page.lvRegistry->topLevelItem(i);
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    for (const auto& c : cases) {
        // Cleared before Type, not after it, because Type may first end an edit left open by the
        // previous case. A message from that would be counted here and fail the comparison.
        script.Clear();
        Type(QLatin1String(c.key), QLatin1String(c.typed));
        ASSERT_TRUE(row(c.key));
        EXPECT_EQ(row(c.key)->text(1), QLatin1String(c.shown)) << c.key << " <- " << c.typed;
        const QStringList expected = *c.message ? QStringList{QLatin1String(c.message)} : QStringList{};
        EXPECT_EQ(script.MessageTexts(), expected) << c.key << " <- " << c.typed;
    }
    // One save at the end covers all the cases. StopRampTime comes into force at once,
    // SpeedRPMDelta reaches just the file, and the two text keys are written with the values that
    // survived the refusals.
    page.mnuRegInfoFile_Click(3);
    EXPECT_EQ(StopRampTime, 100);
    EXPECT_FLOAT_EQ(SpeedRPMDelta, 5);  // the drive link's value until the next start
    EXPECT_TRUE(ReadAll(path).contains("SpeedRPMDelta=7.5\r\n"));
    EXPECT_TRUE(ReadAll(path).contains("StopRampTime=100\r\n"));
    EXPECT_TRUE(ReadAll(path).contains("DriveType=01\r\n"));
    EXPECT_TRUE(ReadAll(path).contains("CommPort=1\r\n"));
}

TEST_F(SettingsPageTest, UnchangedCommitStillAsksAndNoLeavesTheFileAlone) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    const QByteArray before = ReadAll(path);
    // Return on an untouched row still counts as a commit and marks the settings changed. The page
    // does not compare the text with the old value, so the save question follows even though
    // nothing differs.
    EditRow(QStringLiteral("CommPort"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(page.RegInfoChanged);

    dialogs::ScopedScriptedDialogs script;
    // The answer has to be queued before the call that asks, since the question is answered within
    // that call.
    script.QueueAnswer(dialogs::vbNo);
    page.CheckChangesRegInfo();
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    const auto box = script.MessageBoxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Do you want to save the changes you\r\nmade to the Registry?"));
    EXPECT_EQ(box.style, dialogs::vbYesNo + dialogs::vbQuestion);
    EXPECT_EQ(box.title, QStringLiteral("Morvanel"));
    EXPECT_FALSE(page.RegInfoChanged);
    EXPECT_EQ(ReadAll(path), before);

    page.CheckChangesRegInfo();  // nothing changed since: no question
    EXPECT_EQ(script.MessageBoxes().size(), 1);
}

TEST_F(SettingsPageTest, EnterOnTheLastRowAndUpOnTheFirstCloseTheEditor) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    QList<bool> locks;
    QObject::connect(&page, &SettingsPage::editLockChanged, [&](bool on) { locks << on; });

    // RatedMotorSpeed is the last row, so Return has no row to move to: the value is committed,
    // the editor closes and the selection stays where it was. LoadAnalogDrivers is the first row,
    // and Up there ends the edit the same way.
    EditRow(QStringLiteral("RatedMotorSpeed"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(page.Editor().IsOpen());
    EXPECT_EQ(page.lvRegistry->currentItem()->text(0), QStringLiteral("RatedMotorSpeed"));

    EditRow(QStringLiteral("LoadAnalogDrivers"));
    Key(Qt::Key_Up);
    EXPECT_FALSE(page.Editor().IsOpen());
    // Just the latest signal counts: however often the lock was switched during the edits, it must
    // be off once the editor has closed.
    ASSERT_FALSE(locks.isEmpty());
    EXPECT_FALSE(locks.last());

    page.ListDblClick();  // the double click takes the lock before it opens the editor
    EXPECT_TRUE(page.Editor().IsOpen());
    EXPECT_TRUE(locks.last());
}

TEST_F(SettingsPageTest, OnlyTheConfigurationsSectionChangesSettings) {
    // The added section repeats the name MaxRPM on purpose. Its row shows 5 while the real setting
    // stays at 10000, so a key counts as a setting by its section as well as by its name.
    Open("[Other]\r\nMaxRPM=5\r\nColour=red\r\n");
    ASSERT_EQ(page.tvRegistry->topLevelItem(0)->childCount(), 2);
    page.NodeClick(Section(QStringLiteral("Configurations")));
    EXPECT_EQ(page.lvRegistry->topLevelItemCount(), 28);  // the list ends at the next header

    // A row of another section is no setting: its edit is refused, nothing is marked to save.
    page.NodeClick(Section(QStringLiteral("Other")));
    ASSERT_EQ(page.lvRegistry->topLevelItemCount(), 2);
    dialogs::ScopedScriptedDialogs script;
    for (const char* key : {"MaxRPM", "Colour"}) {
        script.Clear();
        EditRow(QString::fromLatin1(key));
        EXPECT_FALSE(page.Editor().IsOpen()) << key;
        ASSERT_EQ(script.MessageBoxes().size(), 1) << key;
        EXPECT_EQ(script.MessageBoxes()[0].text,
                  QString::fromLatin1(key) + QStringLiteral(" is not one of the program's settings: it cannot be changed here."));
        EXPECT_EQ(script.MessageBoxes()[0].icon, QStringLiteral("exclamation"));
    }
    EXPECT_EQ(page.lvRegistry->topLevelItem(0)->text(1), QStringLiteral("5"));
    EXPECT_EQ(page.lvRegistry->topLevelItem(1)->text(1), QStringLiteral("red"));
    EXPECT_FALSE(page.RegInfoChanged);
    EXPECT_EQ(EditRegistryInfo.MaxRPM, 10000);
    // Leaving asks nothing.
    EXPECT_TRUE(page.CheckChangesRegInfo());
    // The one box still counted is the refusal of Colour from the last round of the loop, so
    // leaving the page added no question.
    EXPECT_EQ(script.MessageBoxes().size(), 1);
}

// A refused value keeps the editor on its key, holding what was typed, selected: the value typed next
// goes to that key, not to the next row. Refused edits alone change nothing, and leaving asks nothing.
TEST_F(SettingsPageTest, ARefusedValueKeepsTheEditorOnItsKeyAndMarksNothingChanged) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    const std::pair<const char*, const char*> refused[] = {{"DriveType", "123"}, {"DriveType", "ab"}, {"CommPort", "x"}};
    for (const auto& [key, typed] : refused) {
        SCOPED_TRACE(std::string(key) + " <- " + typed);
        // From the second round on, Type begins with the refused edit of the round before still
        // open. As the script is emptied first, a count of exactly one box also shows that
        // dropping that edit was silent.
        script.Clear();
        Type(QLatin1String(key), QLatin1String(typed));
        ASSERT_EQ(script.MessageBoxes().size(), 1);
        EXPECT_TRUE(script.MessageBoxes().first().text.endsWith(QStringLiteral("The previous value is kept.")));
        ASSERT_TRUE(page.Editor().IsOpen());
        EXPECT_EQ(page.lvRegistry->currentItem()->text(0), QLatin1String(key));
        // EditListIndex counts rows from 1 and topLevelItem from 0, hence the subtraction.
        // Checking it beside the current item makes sure that the editor and the selection agree
        // on the row.
        EXPECT_EQ(page.lvRegistry->topLevelItem(page.Editor().EditListIndex - 1)->text(0), QLatin1String(key));
        EXPECT_EQ(page.txtRegEdit->selectedText(), QLatin1String(typed));
        EXPECT_FALSE(page.RegInfoChanged);
    }
    // The editor left as it was: the edit ends without a word, and leaving the page asks nothing.
    script.Clear();
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(page.txtRegEdit, &out);
    EXPECT_FALSE(page.Editor().IsOpen());
    EXPECT_TRUE(page.CheckChangesRegInfo());
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
    EXPECT_FALSE(page.RegInfoChanged);

    // Retyped: taken by DriveType; CommPort, the next row, keeps its value, and the editor moves on to it.
    const RegistryInfo before = EditRegistryInfo;
    Type(QStringLiteral("DriveType"), QStringLiteral("123"));
    // The editor is still on DriveType after the refusal, so the text can be replaced without
    // choosing the row again. The 7 is stored with a blank after it because the address is kept
    // two characters wide.
    page.txtRegEdit->setText(QStringLiteral("7"));
    Key(Qt::Key_Return);
    EXPECT_EQ(EditRegistryInfo.DriveType, QStringLiteral("7 "));
    EXPECT_EQ(EditRegistryInfo.CommPort, before.CommPort);
    EXPECT_TRUE(page.RegInfoChanged);
    ASSERT_TRUE(page.Editor().IsOpen());
    EXPECT_EQ(page.lvRegistry->currentItem()->text(0), QStringLiteral("CommPort"));
}

TEST_F(SettingsPageTest, ValueThatDoesNotConvertKeepsThePreviousOne) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    Type(QStringLiteral("MaxRPM"), QStringLiteral("12abc"));
    EXPECT_EQ(EditRegistryInfo.MaxRPM, 10000);
    // Row 6 is MaxRPM in file order. The row goes back to the old number and does not keep the
    // text that failed to convert.
    EXPECT_EQ(page.lvRegistry->topLevelItem(6)->text(1), QStringLiteral("10000"));
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_TRUE(script.MessageBoxes().first().text.contains(QStringLiteral("MaxRPM")));

    Type(QStringLiteral("MaxFrequency"), QStringLiteral("maybe"));
    EXPECT_FLOAT_EQ(EditRegistryInfo.MaxFrequency, 75.1f);

    Type(QStringLiteral("DriveHookedUp"), QStringLiteral("true"));
    EXPECT_TRUE(EditRegistryInfo.DriveHookedUp);
    Type(QStringLiteral("DriveType"), QStringLiteral("123"));
    EXPECT_EQ(EditRegistryInfo.DriveType, QStringLiteral("01"));
    // Three refusals, for MaxRPM, MaxFrequency and DriveType. The lower-case true between them was
    // accepted as a Boolean and raised no box.
    ASSERT_EQ(script.MessageBoxes().size(), 3);
    EXPECT_EQ(script.MessageBoxes().last().text,
              QStringLiteral("DriveType takes a whole number from 0 to 99.\r\nThe previous value is kept."));
}

TEST_F(SettingsPageTest, AOneCharacterDriveAddressKeepsItsPaddingThroughSaveAndPage) {
    QByteArray file = ReadAll(path);
    ASSERT_TRUE(file.contains("\r\nDriveType=01\r\n"));
    // The line breaks on both sides make the match cover a whole line, so no other text containing
    // the same characters can be replaced.
    WriteAll(path, file.replace("\r\nDriveType=01\r\n", "\r\nDriveType=5\r\n"));
    ReadMorvanelRegistryFile(ini, path);
    ASSERT_EQ(DriveType, QStringLiteral("5 "));
    WriteMorvanelRegistryFile(ini, path);  // the padding is written as it is, without quotes
    EXPECT_TRUE(ReadAll(path).contains("\r\nDriveType=5 \r\n")) << ReadAll(path).constData();

    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    EditRow(QStringLiteral("DriveType"));
    ASSERT_TRUE(page.Editor().IsOpen());
    EXPECT_FALSE(page.txtRegEdit->text().contains(QLatin1Char('"')));
    // Trimmed because the padding blank may or may not show in the edit box; what matters is that
    // committing the text as shown gives the two-character address again.
    EXPECT_EQ(page.txtRegEdit->text().trimmed(), QStringLiteral("5"));
    Key(Qt::Key_Return);  // committed as shown
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(page.txtRegEdit, &out);
    EXPECT_EQ(EditRegistryInfo.DriveType, QStringLiteral("5 "));
    page.mnuRegInfoFile_Click(3);
    EXPECT_TRUE(ReadAll(path).contains("\r\nDriveType=5 \r\n"));

    // Emptied first, so that the value checked afterwards can have come from nowhere but the file.
    DriveType.clear();  // the next start reads the address back
    ReadMorvanelRegistryFile(ini, path);
    EXPECT_EQ(DriveType, QStringLiteral("5 "));
}

TEST_F(SettingsPageTest, PopupMenuCommands) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    QList<QPair<QString, QString>> printed;
    int exits = 0, newInfo = 0;
    QObject::connect(&page, &SettingsPage::printRequested, [&](const QList<QPair<QString, QString>>& rows) { printed = rows; });
    QObject::connect(&page, &SettingsPage::exitRequested, [&] { ++exits; });
    QObject::connect(&page, &SettingsPage::newCheckInfoRequested, [&] { ++newInfo; });

    // The print entry hands over the rows as key and value pairs, taken from the list as shown.
    // The page does no printing itself; it emits a signal for the main window.
    page.mnuRegInfoFile_Click(6);
    ASSERT_EQ(printed.size(), 28);
    EXPECT_EQ(printed.at(6), qMakePair(QStringLiteral("MaxRPM"), QStringLiteral("10000")));

    const QByteArray before = ReadAll(path);
    dialogs::ScopedScriptedDialogs script;
    Type(QStringLiteral("MaxRPM"), QStringLiteral("20000"));
    EXPECT_EQ(script.MessageTexts(), QStringList{QStringLiteral("MaxRPM 20000 takes effect when the program is started again; "
                                                                "until then 10000 stays in force.")});
    script.Clear();
    // These indexes are not positions in the menu: Exit answers to 11, although it is the tenth
    // action, separators included. The page emits its signal and asks nothing, even with an
    // unsaved edit; file and mark stay as they were.
    page.mnuRegInfoFile_Click(11);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
    EXPECT_EQ(ReadAll(path), before);

    page.mnuRegInfoFile_Click(0);
    EXPECT_EQ(newInfo, 1);
    EXPECT_TRUE(page.RegInfoChanged);
    const auto actions = page.mnuRegInfo->actions();
    const QStringList captions = [&] {
        QStringList c;
        // Separators become a dash, so that the comparison covers the grouping of the entries as
        // well as their order and captions.
        for (QAction* a : actions) c << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return c;
    }();
    EXPECT_EQ(captions, (QStringList{"&New Registry Info", "&Open Registry Info...", "-", "&Save Registry Info",
                                     "Sav&e Registry Info As...", "-", "&Print...", "Print Set&up...", "-", "E&xit"}));
}

TEST_F(SettingsPageTest, FileThatDoesNotStartWithTheSectionShowsNothing) {
    // The section header has to be the file's first line. With a comment above it the file counts
    // as not loaded, and the tree has its root and nothing below.
    WriteAll(path, "; comment\r\n[Configurations]\r\nMaxRPM=1\r\n");
    Open();
    EXPECT_FALSE(page.RegFileLoaded);
    EXPECT_EQ(page.tvRegistry->topLevelItem(0)->childCount(), 0);

    // A second page, given neither an INI control nor an existing file, shows that RegOpen copes
    // with a missing path by leaving RegFileLoaded false.
    SettingsPage missing;
    missing.RegFileName = dir.filePath(QStringLiteral("none.REG"));
    missing.RegOpen();
    EXPECT_FALSE(missing.RegFileLoaded);
}

TEST_F(SettingsPageTest, OddLinesDoNotStopThePage) {
    // Each line breaks a different expectation. The one without an equals sign gives no row.
    // MaxRPM keeps the blanks around its key, but its value shows as 20 without them. The line of
    // 300 letters is cut at 200 characters, before its equals sign, and so gives no row either.
    // The header without a closing bracket ends the section but adds no node to the tree, and the
    // last line has no line break.
    WriteAll(path, QByteArray("[Configurations]\r\nno equals here\r\n  MaxRPM = 20 \r\n") + QByteArray(300, 'x') +
                       "=long\r\n[Broken\r\nLast=1");
    SavedRegistryInfo.MaxRPM = 20;  // as the start-up read it: the row shows the value in force
    Open();
    ASSERT_TRUE(page.RegFileLoaded);
    ASSERT_EQ(page.tvRegistry->topLevelItem(0)->childCount(), 1);
    page.NodeClick(Section(QStringLiteral("Configurations")));
    ASSERT_EQ(page.lvRegistry->topLevelItemCount(), 1);  // the cut line lost its "=", "[Broken" ends it
    EXPECT_EQ(page.lvRegistry->topLevelItem(0)->text(0), QStringLiteral("  MaxRPM "));
    EXPECT_EQ(page.lvRegistry->topLevelItem(0)->text(1), QStringLiteral("20"));
}

TEST_F(SettingsPageTest, ColumnClickSortsTheRowsByThatColumn) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    QHeaderView* header = page.lvRegistry->header();
    ASSERT_TRUE(header->sectionsClickable());  // the column headers take clicks
    // A point five pixels inside the first column and halfway down the header. The click goes to
    // the header's viewport, since that is the widget that receives mouse events in a Qt scroll
    // area.
    const QPoint at(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QStringList keys;
    for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i) keys << page.lvRegistry->topLevelItem(i)->text(0);
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    // In file order the first row is LoadAnalogDrivers, so finding AlarmStopTime on top proves
    // that the click moved the rows and that they were not in order already.
    EXPECT_EQ(keys.first(), QStringLiteral("AlarmStopTime"));
}

TEST_F(SettingsPageTest, ZeroMaxFrequencyIsRefusedWithAMessage) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    // Zero and below are refused here, unlike MaxRPM, where 0 is raised to 1. The previous 75.1
    // stays both in the edit copy and in row 7, and the 60 typed afterwards is accepted without a
    // message.
    for (const char* typed : {"0", "-3", "0.0"}) {
        script.Clear();
        Type(QStringLiteral("MaxFrequency"), QString::fromLatin1(typed));
        EXPECT_FLOAT_EQ(EditRegistryInfo.MaxFrequency, 75.1f) << typed;
        ASSERT_EQ(script.MessageBoxes().size(), 1) << typed;
        EXPECT_TRUE(script.MessageBoxes().first().text.contains(QStringLiteral("MaxFrequency"))) << typed;
        EXPECT_EQ(page.lvRegistry->topLevelItem(7)->text(1), QStringLiteral("75.1")) << typed;
    }
    script.Clear();
    Type(QStringLiteral("MaxFrequency"), QStringLiteral("60"));
    EXPECT_FLOAT_EQ(EditRegistryInfo.MaxFrequency, 60.0f);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
}

// Every row shows its value as a save writes it, whatever form the file held it in.
TEST_F(SettingsPageTest, EveryRowShowsWhatASaveWrites) {
    // Six keys in forms a save would not use: -1 and 0 for Booleans, a lower-case true and a
    // number with a trailing zero. The other 22 are left out, yet the page must list all 28.
    WriteAll(path, "[Configurations]\r\nLoadAnalogDrivers=-1\r\nLoadThermoDrivers=0\r\nDriveHookedUp=0\r\n"
                   "ReverseDriveDirection=true\r\nLapTimeBetweenRPMs=0.90\r\nEnableOutput1=-1\r\n");
    SavedRegistryInfo = RegistryInfo{};
    ReadMorvanelRegistryFile(ini, path);
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    QHash<QString, QString> shown;
    for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i)
        shown.insert(page.lvRegistry->topLevelItem(i)->text(0), page.lvRegistry->topLevelItem(i)->text(1));
    ASSERT_EQ(shown.size(), 28);
    EXPECT_EQ(shown.value(QStringLiteral("LoadThermoDrivers")), QStringLiteral("False"));
    // Marked by hand because no row was edited. The check after the save then shows that the mark
    // was cleared, so the file was really written.
    page.RegInfoChanged = true;
    page.mnuRegInfoFile_Click(3);
    ASSERT_FALSE(page.RegInfoChanged);
    int compared = 0;
    for (const QByteArray& line : ReadAll(path).split('\n')) {
        // Splitting at the line feed leaves the carriage return at the end of each line; trimming
        // removes it before the value is compared.
        const QString body = QString::fromLatin1(line).trimmed();
        const qsizetype eq = body.indexOf(QLatin1Char('='));
        if (eq < 0 || !shown.contains(body.left(eq))) continue;
        EXPECT_EQ(shown.value(body.left(eq)), body.mid(eq + 1)) << body.toStdString();
        ++compared;
    }
    // Lines without an equals sign or with an unlisted key are skipped in the loop, so the count
    // guards against a pass in which few or no values were compared.
    EXPECT_EQ(compared, 28);
}

// A colour key takes a colour: 0 to &HFFFFFF. Anything else is refused and the colour in force stays.
TEST_F(SettingsPageTest, ColourKeysRefuseWhatIsNoColour) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    const struct {
        const char* key;
        const char* typed;
        // The value held after the commit, whether the old one survived or the new one was taken.
        int32_t kept;
        bool refused;
    } cases[] = {
        {"VTdbGridLineColor", "-7", 16777215, true},      {"VTdbBaselineColor", "-1", 16711680, true},
        {"VTdbGridLineColor", "16777216", 16777215, true}, {"VTdbGridLineColor", "0", 0, false},
        {"VTdbBaselineColor", "255", 255, false},          {"VTdbBaselineColor", "16777215", 16777215, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.typed);
        script.Clear();
        Type(QLatin1String(c.key), QLatin1String(c.typed));
        const int32_t held = QLatin1String(c.key) == QLatin1String("VTdbGridLineColor") ? EditRegistryInfo.VTdbGridLineColor
                                                                                      : EditRegistryInfo.VTdbBaselineColor;
        EXPECT_EQ(held, c.kept);
        EXPECT_EQ(script.MessageTexts(),
                  c.refused ? QStringList{QStringLiteral("%1 takes a colour from 0 to 16777215.\r\nThe previous value is kept.")
                                              .arg(QLatin1String(c.key))}
                            : QStringList{});
        if (c.refused) {
            // The row shows the colour in force again.
            for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i)
                if (page.lvRegistry->topLevelItem(i)->text(0) == QLatin1String(c.key))
                    EXPECT_EQ(page.lvRegistry->topLevelItem(i)->text(1), QString::number(c.kept));
        }
    }
}

TEST_F(SettingsPageTest, SavingIntoAReadOnlyFileIsReported) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    Type(QStringLiteral("MaxRPM"), QStringLiteral("7000"));
    // Read after the edit, since typing changes just the edit copy. The comparison further down
    // therefore shows that the failed save left every byte alone.
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    dialogs::ScopedScriptedDialogs script;
    script.QueueAnswer(dialogs::vbYes);  // save the changes when the page is left
    page.CheckChangesRegInfo();
    QStringList texts = script.MessageTexts();
    // The first text is the save question, the second the report that the write failed. The menu's
    // save asks nothing, so there a single box is expected.
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("could not be saved"))) << texts[1].toStdString();
    EXPECT_EQ(script.MessageBoxes()[1].icon, QStringLiteral("critical"));
    EXPECT_EQ(ReadAll(path), before);

    // The menu's save reports it too, and the changes stay unsaved.
    script.Clear();
    page.RegInfoChanged = true;
    page.mnuRegInfoFile_Click(3);
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_TRUE(page.RegInfoChanged);

    // With the file writable again the same save succeeds and writes 7000 without the value being
    // typed again: the edit copy has outlived both failed attempts.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    script.Clear();
    page.mnuRegInfoFile_Click(3);
    EXPECT_TRUE(script.MessageBoxes().isEmpty());
    EXPECT_FALSE(page.RegInfoChanged);
    EXPECT_TRUE(ReadAll(path).contains("\r\nMaxRPM=7000\r\n"));
}

// A save that fails changes nothing in force; No after it (or instead of it) takes the page back to
// the saved values, so neither the page nor a later save of the file, nor the unload's write of
// LapTimeBetweenRPMs, brings the dropped values back. Esc keeps the edits marked.
TEST_F(SettingsPageTest, NoDropsTheEditsAndAFailedSaveChangesNothingInForce) {
    Open();
    const int32_t maxRpm = MaxRPM;
    const float lapTime = SavedRegistryInfo.LapTimeBetweenRPMs;
    struct Case {
        QList<int> answers;  // to the question, asked once per entry
        bool readOnly;
        bool kept;           // the edits stay, marked
    };
    // Three ways out of the question: Yes on a read-only file followed by No, No at once, and
    // Cancel. The first two end with the edits dropped, the third keeps them marked.
    const Case cases[] = {
        {{dialogs::vbYes, dialogs::vbNo}, true, false},
        {{dialogs::vbNo}, false, false},
        {{dialogs::vbCancel}, false, true},
    };
    page.NodeClick(Section(QStringLiteral("Configurations")));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answers.first() << " read-only " << c.readOnly);
        Type(QStringLiteral("MaxRPM"), QStringLiteral("7000"));
        Type(QStringLiteral("LapTimeBetweenRPMs"), QStringLiteral("3"));
        ASSERT_TRUE(page.RegInfoChanged);
        if (c.readOnly) ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        dialogs::ScopedScriptedDialogs script;
        for (int a : c.answers) {
            script.QueueAnswer(a);
            // True means that the caller may go on. No gives that; Cancel does not, and neither
            // does Yes here, because the only Yes in the table meets a read-only file and its save
            // fails.
            EXPECT_EQ(page.CheckChangesRegInfo(), a == dialogs::vbNo);
            // Whatever the answer, a failed save left the values in force as the file has them.
            EXPECT_EQ(MaxRPM, maxRpm);
            EXPECT_EQ(SavedRegistryInfo.MaxRPM, maxRpm);
        }
        // Made writable before the lap time is written below. Otherwise that write could not reach
        // the file, and the checks for dropped values would prove nothing.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(page.RegInfoChanged, c.kept);
        EXPECT_EQ(EditRegistryInfo.MaxRPM, c.kept ? 7000 : maxRpm);
        QStringList shown;
        for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i)
            shown << page.lvRegistry->topLevelItem(i)->text(0) + "=" + page.lvRegistry->topLevelItem(i)->text(1);
        EXPECT_EQ(shown.contains(QStringLiteral("MaxRPM=7000")), c.kept) << shown.join(' ').toStdString();
        SaveLapTimeBetweenRPMs(ini, path);  // as the unload does
        const QByteArray after = ReadAll(path);
        EXPECT_FALSE(after.contains("MaxRPM=7000")) << after.toStdString();
        EXPECT_FALSE(after.contains("LapTimeBetweenRPMs=3\r\n")) << after.toStdString();
        EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, lapTime);
        // After Cancel the edits are still pending, so No is given to put the page and the edit
        // copy back to the saved values.
        if (c.kept) {
            script.QueueAnswer(dialogs::vbNo);
            page.CheckChangesRegInfo();
        }
    }
}

// What the program changed while running stays in force whatever the answer to the question: the
// drive set-up's DriveHookedUp (cleared when the drive did not answer) and MaxFrequency (read from the
// drive), and the lap time a real-time test learned, which the page shows and the unload writes.
TEST_F(SettingsPageTest, AnswersKeepWhatTheProgramLearnedWhileRunning) {
    QByteArray file = ReadAll(path);
    // The file has to say True so that it differs from the False set as the running value below.
    // Only then can the checks tell which of the two a save writes.
    file.replace("DriveHookedUp=False", "DriveHookedUp=True");
    WriteAll(path, file);
    ReadMorvanelRegistryFile(ini, path);
    const int32_t fileMaxRpm = MaxRPM;
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    auto shown = [&](const char* key) {
        for (int i = 0; i < page.lvRegistry->topLevelItemCount(); ++i)
            if (page.lvRegistry->topLevelItem(i)->text(0) == QLatin1String(key)) return page.lvRegistry->topLevelItem(i)->text(1);
        return QString();
    };
    // No comes first because it must find the file's original MaxRPM. The Yes round saves 7000,
    // after which the page could no longer go back to the original number.
    for (const int answer : {dialogs::vbNo, dialogs::vbYes}) {
        SCOPED_TRACE(answer == dialogs::vbNo ? "No" : "Yes");
        // The drive did not answer at start-up; a real-time test learned its lap time.
        DriveHookedUp = false;
        MaxFrequency = 50;
        // The lap time is set in both the working variable and the saved record, while the two
        // values above change in the working variables alone. That is why the page shows 1.25 for
        // the lap time but still the saved 75.1 for MaxFrequency.
        LapTimeBetweenRPMs = SavedRegistryInfo.LapTimeBetweenRPMs = 1.25f;
        page.PreparePage();
        EXPECT_EQ(shown("LapTimeBetweenRPMs"), QStringLiteral("1.25"));  // the value in force
        EXPECT_EQ(shown("DriveHookedUp"), QStringLiteral("False"));
        EXPECT_EQ(shown("MaxFrequency"), QStringLiteral("75.1"));
        Type(QStringLiteral("MaxRPM"), QStringLiteral("7000"));
        dialogs::ScopedScriptedDialogs script;
        script.QueueAnswer(answer);
        EXPECT_TRUE(page.CheckChangesRegInfo());
        // Neither answer may push the file's values over what was learned. Even after Yes, which
        // saves the whole edit copy, the unedited DriveHookedUp stays False in force while the
        // saved record says True.
        EXPECT_FALSE(DriveHookedUp);
        EXPECT_FLOAT_EQ(MaxFrequency, 50);
        EXPECT_FLOAT_EQ(LapTimeBetweenRPMs, 1.25f);
        EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, 1.25f);
        EXPECT_TRUE(SavedRegistryInfo.DriveHookedUp);
        EXPECT_EQ(MaxRPM, fileMaxRpm);  // the drive link's scale and the steps' limit until the next start
        EXPECT_EQ(shown("MaxRPM"), QString::number(answer == dialogs::vbYes ? 7000 : fileMaxRpm));
        EXPECT_EQ(shown("LapTimeBetweenRPMs"), QStringLiteral("1.25"));
        SaveLapTimeBetweenRPMs(ini, path);  // as the unload does
        const QByteArray after = ReadAll(path);
        EXPECT_TRUE(after.contains("\r\nLapTimeBetweenRPMs=1.25\r\n")) << after.toStdString();
        EXPECT_TRUE(after.contains("\r\nDriveHookedUp=True\r\n")) << after.toStdString();
        EXPECT_TRUE(after.contains("\r\nMaxFrequency=75.1\r\n")) << after.toStdString();
        EXPECT_EQ(after.contains("\r\nMaxRPM=7000\r\n"), answer == dialogs::vbYes);
    }
}

TEST_F(SettingsPageTest, QuotedPaddingOfEarlierFilesIsReadWithoutItsQuotes) {
    // Kept unchanged because each round replaces the DriveType=01 line, which a file altered by
    // the round before no longer has.
    const QByteArray fresh = ReadAll(path);
    for (const char* stored : {"DriveType=\"5 \"", "DriveType=\"5\"", "DriveType=5 "}) {
        QByteArray file = fresh;
        WriteAll(path, file.replace("\r\nDriveType=01\r\n", QByteArray("\r\n") + stored + "\r\n"));
        ReadMorvanelRegistryFile(ini, path);
        EXPECT_EQ(DriveType, QStringLiteral("5 ")) << stored;

        // A separate page for each stored form, never shown. Its methods are called directly, so
        // reading and committing are checked without keys or focus.
        SettingsPage shown;
        shown.RegFileName = path;
        shown.SetIni(&ini);
        shown.RegOpen();
        shown.RegLoadFolders();
        shown.PreparePage();
        shown.LoadSectionInfo(QStringLiteral("Configurations"));
        EXPECT_EQ(shown.lvRegistry->topLevelItem(2)->text(1), QStringLiteral("5")) << stored;
        // The index counts from 1, so 3 is the row read as item 2 above. Setting it tells
        // UpdateRegistryInfo which row to commit without opening the editor on it.
        shown.Editor().EditListIndex = 3;  // committed as shown
        shown.UpdateRegistryInfo();
        EXPECT_EQ(EditRegistryInfo.DriveType, QStringLiteral("5 ")) << stored;
        shown.mnuRegInfoFile_Click(3);
        EXPECT_TRUE(ReadAll(path).contains("\r\nDriveType=5 \r\n")) << stored;
    }
}

// A value typed with blanks around it is taken as the file reader takes it: without them, before it is
// cut to its key's width; what is saved reads back as the value in force.
TEST_F(SettingsPageTest, BlanksAroundATypedTextValueAreNoPartOfIt) {
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    dialogs::ScopedScriptedDialogs script;
    // Trimming has to come before the cut to two characters: cut first, " 07" would lose its 7.
    // For DriveType, "  7 " is trimmed to 7 and then padded to two characters, while CommPort 3
    // gets no padding. A tab counts as a blank too.
    const struct {
        const char* key;
        const char* typed;
        const char* held;   // the field
        const char* saved;  // the line written
    } cases[] = {
        {"DriveType", " 07", "07", "DriveType=07"},
        {"DriveType", "  7 ", "7 ", "DriveType=7 "},
        {"DriveType", "\t12 ", "12", "DriveType=12"},
        {"CommPort", " 10", "10", "CommPort=10"},
        {"CommPort", "  3", "3", "CommPort=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " typed \"" << c.typed << "\"");
        Type(QLatin1String(c.key), QLatin1String(c.typed));
        const QString held = qstrcmp(c.key, "DriveType") == 0 ? EditRegistryInfo.DriveType : EditRegistryInfo.CommPort;
        EXPECT_EQ(held, QLatin1String(c.held));
        // Return has moved the editor on to the next row; this ends that edit before the save.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(page.txtRegEdit, &out);
        page.mnuRegInfoFile_Click(3);
        EXPECT_TRUE(ReadAll(path).contains(QByteArray("\r\n") + c.saved + "\r\n")) << ReadAll(path).constData();
        // The record is copied before the file is read again, so that what the save left in memory
        // can be compared with what the next start would read.
        const RegistryInfo saved = SavedRegistryInfo;
        ReadMorvanelRegistryFile(ini, path);
        EXPECT_EQ(SavedRegistryInfo.DriveType, saved.DriveType);
        EXPECT_EQ(SavedRegistryInfo.CommPort, saved.CommPort);
    }
    EXPECT_TRUE(script.MessageBoxes().isEmpty()) << script.MessageBoxes().first().text.toStdString();
}

// The drive holds a 205 below the settings' MaxRPM: the speed scale works to it, and the settings
// record keeps what the file holds. A save of another key writes the file's MaxRPM, and the working
// maximum stays the drive's.
TEST_F(SettingsPageTest, TheDrivesLowerMaximumIsTheScalesNotTheSettings) {
    ReadMorvanelRegistryFile(ini, path);
    ASSERT_EQ(MaxRPM, 10000);
    dialogs::ScopedScriptedDialogs script;
    drive::FakeDriveLink link;
    drive::SpeedScale scale(link);
    // The scale begins with the settings' 10000, and the confirmed 4000 then lowers the maximum it
    // works to. WorkingMaxRPM and the setting MaxRPM are separate values from here on.
    scale.Begin(MaxRPM);
    ASSERT_TRUE(scale.Confirmed(QStringLiteral("4000")));
    EXPECT_EQ(WorkingMaxRPM(), 4000);
    EXPECT_EQ(MaxRPM, 10000);
    EXPECT_EQ(SavedRegistryInfo.MaxRPM, 10000);
    Open();
    page.NodeClick(Section(QStringLiteral("Configurations")));
    // Another key is edited because a save writes all the settings. Had the drive's 4000 found its
    // way into the record, this save would put it into the file in place of 10000.
    Type(QStringLiteral("OilPumpTimeOnDelay"), QStringLiteral("2"));
    page.mnuRegInfoFile_Click(3);
    EXPECT_FALSE(page.RegInfoChanged);
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.contains("\r\nMaxRPM=10000\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("\r\nOilPumpTimeOnDelay=2\r\n")) << file.toStdString();
    EXPECT_EQ(MaxRPM, 10000);
    EXPECT_EQ(WorkingMaxRPM(), 4000);
}
