// The drive page offscreen: the tree and its rows, in-place editing of numbers and choices with the
// keys, the file commands, the menu and the transfers over a scripted drive link.
#include "drive/page/drivepage.h"

#include "core/basmorvanel.h"
#include "core/ports/printing.h"
#include "core/registryinfo.h"
#include "core/neighbours_testing.h"
#include "controls/cordalis/cordalis.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "drive/fakedrivelink.h"
#include "drive/speedscale.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace basMorvanel;
using drivepage::DrivePage;

namespace {

// Keeps the arguments of the latest print call, so that the test of the Print command can compare
// the rows, the selected node and the node list with what the page showed. A later call overwrites
// them.
class RecordingPrinting : public ports::Printing {
public:
    void PrintParameters(const ports::ListRows& r, const QString& selected, const QStringList& n) override {
        rows = r;
        selectedNode = selected;
        nodes = n;
    }
    ports::ListRows rows;
    QString selectedNode;
    QStringList nodes;
};

// Indexes into DrivePage::mnuDriveInfoFile, which holds 17 entries, 0 to 16. The numbers 2, 5, 8,
// 11 and 14 have no name here because no test triggers them. An index changed in the page's menu
// has to be changed here too, or a test runs another command.
enum Menu { kNew = 0, kOpen = 1, kSave = 3, kSaveAs = 4, kPrint = 6, kPrintSetup = 7, kUploadGroup = 9, kUploadAll = 10,
            kDownloadGroup = 12, kDownloadAll = 13, kFeedbackOn = 15, kFeedbackOff = 16 };

// Builds the page on a real tree and list in an active window, with dialogs, drive link, shell and
// printing replaced by scripted ones. The page works on the globals of basMorvanel, so SetUp sets
// them anew for each test and points the file paths into a temporary folder.
class DrivePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        shell.page = QStringLiteral("Drive");
        AppPath = dir.path();
        QDir(dir.path()).mkpath(QStringLiteral("Configurations"));
        DriveParametersFile = dir.filePath(QStringLiteral("Configurations/DriveParametersInfo.dat"));
        // The global points at a member of the fixture. TearDown sets it back to null, since it
        // would otherwise dangle once the fixture is destroyed.
        DriveParamsIniControl = &ini;
        // The program's file holding the factory values, written at once.
        for (int row = 0; row < drive::kDriveParameterCount; ++row) SavedDriveParameters.StoreText(row, drive::DefaultText(row));
        ASSERT_TRUE(WriteDriveInfoFile(DriveParametersFile));
        // Working and saved values start equal, which is what DriveParamsChanged = false stands
        // for. A test that sets one of them by hand has to set the flag as well if it needs a save
        // question.
        WorkingDriveParameters = SavedDriveParameters;
        DriveParamsChanged = false;
        DriveHookedUp = false;

        window.resize(1000, 700);
        // The tree and the list are children of pic, and pic is a child of window, so the window
        // deletes them with itself and the raw pointers own nothing.
        pic = new QWidget(&window);
        pic->setGeometry(0, 0, 1000, 700);
        tv = new QTreeWidget(pic);
        tv->setHeaderHidden(true);
        tv->setGeometry(0, 0, 300, 700);
        lv = new QTreeWidget(pic);
        lv->setColumnCount(2);
        lv->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Data")});
        lv->setGeometry(310, 0, 680, 690);
        lv->header()->resizeSection(0, 300);

        DrivePage::Hooks hooks;
        // The lambda captures the fixture. That holds because TearDown destroys the page, and the
        // hook with it, while the fixture still lives.
        hooks.PopupMenu = [this](QMenu&, const QPoint&) { ++menusShown; };
        page = std::make_unique<DrivePage>(shell, pic, tv, lv, link, printing, hooks);
        // As the window builds the tree at the first visit.
        auto* root = new QTreeWidgetItem(tv, {QStringLiteral("Danfoss VLT 5000")});
        // The root is made current before the page is entered, because EnterPage fills the list
        // for the selected node. That is why a test that selects nothing starts with the 176 rows
        // of the six groups.
        tv->setCurrentItem(root);
        page->LoadDriveFolders(root);
        page->EnterPage();

        window.show();
        QApplication::setActiveWindow(&window);
        // The tests commit edits by moving the focus with lv->setFocus(), and Qt delivers focus
        // changes just within the active window. Without this wait the editors would miss their
        // focus loss and those tests would fail for no fault of the page.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        // The page goes first, while the shell, link, printing and the globals it refers to are
        // still in place.
        page.reset();
        DriveParamsIniControl = nullptr;
        DriveHookedUp = false;
    }

    // Looks for the exact text at every depth of the tree and makes that node current. Selecting
    // the node that is current already does not fill the rows again, so a test that needs a fresh
    // list calls EnterPage afterwards. The ASSERT leaves this helper and not the calling test.
    void SelectNode(const QString& text) {
        const auto found = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        tv->setCurrentItem(found.first());
    }
    // Finds a row by the number its name begins with, so "105" finds "105 Motor Current". It gives
    // null when the group shown has no such row. Clearing the list deletes its items, so call this
    // again after a reload and don't keep the pointer.
    QTreeWidgetItem* Row(const char* number) const {
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            if (lv->topLevelItem(i)->text(0).startsWith(QLatin1String(number))) return lv->topLevelItem(i);
        return nullptr;
    }
    QString Value(const char* number) const { return Row(number) ? Row(number)->text(1) : QStringLiteral("<none>"); }
    // Opens the editor as an operator does: the row is made current, then Enter is pressed on the
    // list. Whether the text box or the choice list opens depends on the parameter, so the tests
    // check which one is visible.
    void EditRow(const char* number) {
        ASSERT_NE(Row(number), nullptr) << number;
        lv->setCurrentItem(Row(number));
        QTest::keyClick(lv, Qt::Key_Return);
    }
    // An unreadable file gives "<unreadable>" and an empty one gives no bytes, so the two can be
    // told apart in a comparison.
    QByteArray Bytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Opened without QIODevice::Text, so the "\r\n" line ends and the garbage bytes reach the disk
    // unchanged on any platform. The file is flushed and closed when f goes out of scope, before
    // the command under test reads it.
    void WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The command runs to its end inside this call, dialogs included. Answers and file names must
    // therefore be queued in boxes beforehand.
    void Trigger(int index) { page->mnuDriveInfoFile[index]->trigger(); }
    // A whole parameter file as the program writes it: the factory values, with some keys' texts changed.
    static QByteArray WholeFile(const QMap<QString, QString>& changed = {}) {
        QByteArray text;
        for (int g = 0; g < drive::kDriveGroupCount; ++g) {
            text += "[" + drive::GroupSection(g).toLatin1() + "]\r\n";
            for (int row : drive::GroupRows(g)) {
                const QString key = drive::KeyText(row);
                // Keys must match KeyText to the letter, since one that does not match is ignored
                // and leaves the factory value. For example, "105 Motor Current" mapped to "12.5"
                // gives the line "105 Motor Current=12.5". With the section header on line one,
                // "001 Language=" lands on the second line, where MorvanelDriveFile looks for it.
                text += (key + "=" + changed.value(key, drive::DefaultText(row)) + "\r\n").toLatin1();
            }
        }
        return text;
    }
    // Takes the parameter's number, such as 105. StoreText, ValueText and DefaultText take the row
    // in the parameter table instead, where 100 is row 19, so the two must not be mixed.
    double Working(int number) const { return WorkingDriveParameters.ByNumber(number); }
    // Bytes of every value, as a file of noise holds them.
    static QByteArray Garbage(int size) {
        QByteArray bytes(size, '\0');
        // The same bytes come out in every run: 13 first, then (7919 + 13) % 251 = 151. As 251 is
        // a prime that does not divide 7919, each stretch of 251 bytes takes every value from 0 to
        // 250 once. Newlines are among them, so the check of the second line has a line to look
        // at.
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
        return bytes;
    }

    QTemporaryDir dir;
    Cordalis ini;
    // Stands in for the message boxes and file dialogs: it hands out the queued answers and file
    // names and records the boxes shown. Clear() before a command makes the counts below it refer
    // to that command alone.
    dialogs::ScopedScriptedDialogs boxes;
    drive::FakeDriveLink link;
    core::FakeShell shell;
    RecordingPrinting printing;
    int menusShown = 0;
    QWidget window;
    QWidget* pic = nullptr;
    QTreeWidget* tv = nullptr;
    QTreeWidget* lv = nullptr;
    std::unique_ptr<DrivePage> page;
};

}  // namespace

// Checks the rows for the root and for single groups, the stored row keys, the value texts and the
// node images, and then when the list is filled again and when it is left alone.
TEST_F(DrivePageTest, TreeNodesChooseTheRowsAndTheirImages) {
    ASSERT_EQ(lv->topLevelItemCount(), 176);
    const QTreeWidgetItem* root = tv->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 6);
    EXPECT_EQ(root->child(5)->text(0), QStringLiteral("Group 5 Serial Communications"));
    for (const auto& [row, key, name] : {std::tuple{0, "0Sect", "001 Language"}, std::tuple{19, "19Sect", "100 Configuration"},
                                         std::tuple{113, "113Sect", "400 Brake Function"},
                                         std::tuple{175, "175Sect", "514 Bus Time Interval Function"}}) {
        // Under the root the list index equals the row in the parameter table, and the key stored
        // in the item is that row followed by "Sect". Group 1 begins at index 19 and has 31 rows,
        // so it takes indexes 19 to 49.
        EXPECT_EQ(lv->topLevelItem(row)->data(0, Qt::UserRole).toString(), QLatin1String(key));
        EXPECT_EQ(lv->topLevelItem(row)->text(0), QLatin1String(name));
    }
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));
    // The value texts follow the program's own form: a number below one has no leading zero, the
    // unit comes after a space, and a choice shows its code in brackets before its text.
    EXPECT_EQ(Value("108"), QStringLiteral(".0397 ohm"));
    EXPECT_EQ(Value("329"), QStringLiteral("60 Pulses/Rev."));
    EXPECT_EQ(Value("102"), QStringLiteral("[4500] 45 kW"));

    SelectNode(QStringLiteral("Group 4 Special Functions"));
    EXPECT_EQ(lv->topLevelItemCount(), 49);
    EXPECT_EQ(page->DriveRowCount, 49);
    // The selected group shows as open, and selecting another closes it again. The root keeps
    // "reg" whatever is selected.
    EXPECT_EQ(DrivePage::NodeImage(root->child(4)), QStringLiteral("open"));
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    EXPECT_EQ(lv->topLevelItemCount(), 31);
    EXPECT_EQ(DrivePage::NodeImage(root->child(4)), QStringLiteral("closed"));
    EXPECT_EQ(DrivePage::NodeImage(root->child(1)), QStringLiteral("open"));
    EXPECT_EQ(DrivePage::NodeImage(root), QStringLiteral("reg"));

    // The node shown last does not reload: what the rows show stays.
    Row("105")->setText(1, QStringLiteral("typed"));
    // The text "typed" was put into the cell behind the page's back, so it survives just as long
    // as the list is not filled again. A reload on this click would bring back "89 A".
    page->tvDrive_NodeClick(tv->currentItem());
    EXPECT_EQ(Value("105"), QStringLiteral("typed"));
    // A visit of the page shows the selected node's rows again.
    lv->clear();
    page->EnterPage();
    EXPECT_EQ(lv->topLevelItemCount(), 31);
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));
}

// Follows one edit through its whole life: opened, committed by Enter, by an arrow key and by
// focus loss, saved, copied with Save As, replaced by the factory values and opened again. Later
// steps build on the values the earlier ones left, so their order matters.
TEST_F(DrivePageTest, NumberAndChoiceEditedInPlaceAreSavedAndReadBackAlike) {
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    QLineEdit* txt = page->txtDriveEdit;
    QComboBox* cmb = page->cmbDriveEdit;

    EditRow("105");
    ASSERT_TRUE(txt->isVisible());
    // The editor holds the bare number without its unit, selected as a whole, so that typing
    // replaces it.
    EXPECT_EQ(txt->text(), QStringLiteral("89"));
    EXPECT_EQ(txt->selectedText(), QStringLiteral("89"));
    EXPECT_FALSE(shell.editLock);  // Enter on the list opens without the hold
    txt->setText(QStringLiteral("92.5"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(Value("105"), QStringLiteral("92.5 A"));
    EXPECT_FLOAT_EQ(static_cast<float>(Working(105)), 92.5f);
    // ... and moves on to 106 with the text box there.
    EXPECT_EQ(page->EditListIndex(), 7);
    EXPECT_TRUE(txt->isVisible());
    EXPECT_EQ(txt->text(), QStringLiteral("3565"));
    // Moving to the next row by key takes the shell's edit lock, unlike the opening by Enter on
    // the list checked above. Leaving the editor further down gives it back.
    EXPECT_TRUE(shell.editLock);

    // The arrow key commits as Enter does but goes to the row above. The text left in 106 was not
    // touched, so that commit changes nothing.
    QTest::keyClick(txt, Qt::Key_Up);  // back to 105
    EXPECT_EQ(txt->text(), QStringLiteral("92.5"));
    QTest::keyClick(txt, Qt::Key_Up);  // 104 is a choice: the list opens on its entry
    EXPECT_TRUE(txt->isHidden());
    ASSERT_TRUE(cmb->isVisible());
    EXPECT_EQ(cmb->count(), 2);
    EXPECT_EQ(cmb->currentText(), QStringLiteral("[60] 60 Hz"));
    cmb->setCurrentIndex(0);
    QTest::keyClick(cmb, Qt::Key_Return);
    EXPECT_EQ(Value("104"), QStringLiteral("[50] 50 Hz"));
    EXPECT_EQ(Working(104), 50);
    // On to 105, a number again: the list closes, the text box opens.
    EXPECT_TRUE(cmb->isHidden());
    EXPECT_TRUE(txt->isVisible());
    EXPECT_EQ(txt->text(), QStringLiteral("92.5"));
    txt->setText(QStringLiteral("91"));
    lv->setFocus();  // leaving the box commits once and closes it
    EXPECT_TRUE(txt->isHidden());
    EXPECT_EQ(Value("105"), QStringLiteral("91 A"));
    EXPECT_FALSE(shell.editLock);
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());

    Trigger(kSave);
    EXPECT_FALSE(DriveParamsChanged);
    // A choice goes into the file as its bare code, 50, and not as the text "[50] 50 Hz" that the
    // row shows. A number goes without its unit.
    const QString saved = QString::fromLatin1(Bytes(DriveParametersFile));
    EXPECT_TRUE(saved.contains(QStringLiteral("104 Motor Frequency=50\r\n")));
    EXPECT_TRUE(saved.contains(QStringLiteral("105 Motor Current=91\r\n")));
    const QString copy = dir.filePath(QStringLiteral("Configurations/copy.DPF"));
    // This is the file name the scripted dialog hands back to Save As, so it must be queued before
    // the command runs.
    boxes.QueueText(copy);
    Trigger(kSaveAs);

    // Back to the factory values, then both files reopened show the edited texts again.
    boxes.QueueAnswer(dialogs::vbYes);
    Trigger(kNew);
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));
    EXPECT_EQ(Value("104"), QStringLiteral("[60] 60 Hz"));
    boxes.QueueText(copy);
    Trigger(kOpen);
    EXPECT_EQ(Value("105"), QStringLiteral("91 A"));
    EXPECT_EQ(Value("104"), QStringLiteral("[50] 50 Hz"));
    // New has just overwritten the program's file with the factory values. The bytes saved earlier
    // are put back and read into the saved values, while the working values came from the copy.
    // Equality therefore shows that Save and Save As wrote the same set.
    WriteBytes(DriveParametersFile, saved.toLatin1());
    ReadDriveInfoFile(DriveParametersFile);
    EXPECT_EQ(SavedDriveParameters, WorkingDriveParameters);

    // A choice picked and left by the focus is committed once and the list closes.
    EditRow("104");
    ASSERT_TRUE(cmb->isVisible());
    EXPECT_EQ(cmb->currentText(), QStringLiteral("[50] 50 Hz"));
    cmb->setCurrentIndex(1);
    lv->setFocus();
    EXPECT_TRUE(cmb->isHidden());
    EXPECT_EQ(Value("104"), QStringLiteral("[60] 60 Hz"));
    EXPECT_EQ(Working(104), 60);

    // A list left with no choice is refused and told; the row keeps its value.
    DriveParamsChanged = false;
    boxes.Clear();
    EditRow("104");
    ASSERT_TRUE(cmb->isVisible());
    // Index -1 is a combo box with nothing chosen, so the commit on focus loss has no value to
    // store.
    cmb->setCurrentIndex(-1);
    lv->setFocus();
    EXPECT_TRUE(cmb->isHidden());
    EXPECT_EQ(Value("104"), QStringLiteral("[60] 60 Hz"));
    EXPECT_EQ(Working(104), 60);
    // Exactly one box: closing the list must not commit a second time and tell the refusal twice.
    EXPECT_EQ(boxes.MessageTexts().size(), 1) << boxes.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(DriveParamsChanged);
}

// Esc is tested on both editors with a changed value in hand. Row, parameter set and changed flag
// must stay as they were, the selection must stay on the row, and the edit lock must be released.
TEST_F(DrivePageTest, EscClosesEitherEditorAndKeepsTheRow) {
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    QLineEdit* txt = page->txtDriveEdit;
    QComboBox* cmb = page->cmbDriveEdit;
    const DriveParameters before = WorkingDriveParameters;

    EditRow("105");
    ASSERT_TRUE(txt->isVisible());
    // Opening by Enter on the list does not take the lock, so it is set by hand here. Otherwise
    // the check that Esc releases it would pass without proving anything.
    shell.editLock = true;
    txt->setText(QStringLiteral("92.5"));
    QTest::keyClick(txt, Qt::Key_Escape);
    EXPECT_TRUE(txt->isHidden());
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));
    EXPECT_EQ(lv->currentItem(), Row("105"));
    EXPECT_FALSE(shell.editLock);

    EditRow("104");
    ASSERT_TRUE(cmb->isVisible());
    shell.editLock = true;
    cmb->setCurrentIndex(0);
    QTest::keyClick(cmb, Qt::Key_Escape);
    EXPECT_TRUE(cmb->isHidden());
    EXPECT_EQ(Value("104"), QStringLiteral("[60] 60 Hz"));
    EXPECT_EQ(lv->currentItem(), Row("104"));
    EXPECT_FALSE(shell.editLock);

    // Compares the complete set and not just 104 and 105, so that a value stored under a wrong
    // number would show as well.
    EXPECT_EQ(WorkingDriveParameters, before);
    EXPECT_FALSE(DriveParamsChanged);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());

    // Enter still commits after a cancel.
    EditRow("105");
    // The cancel must not leave a state behind that swallows the next commit.
    txt->setText(QStringLiteral("90"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(Value("105"), QStringLiteral("90 A"));
}

// New is run three times: answered No, answered Yes on a file that cannot be written, and answered
// Yes on a writable one. The first two must leave the file and the saved values at 50, and the
// third puts 89 everywhere.
TEST_F(DrivePageTest, NewAsksAndKeepsTheFileUnlessReplacingIsConfirmed) {
    // Saving a value that is not the factory one makes a replaced file recognisable: 50 means
    // kept, 89 means replaced.
    WorkingDriveParameters.SetByNumber(105, 50);
    Trigger(kSave);
    const QByteArray before = Bytes(DriveParametersFile);

    boxes.QueueAnswer(dialogs::vbNo);
    Trigger(kNew);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes().first().icon, QStringLiteral("question"));
    EXPECT_TRUE(boxes.MessageBoxes().first().text.contains(QStringLiteral("factory defaults")));
    EXPECT_EQ(Bytes(DriveParametersFile), before);
    EXPECT_EQ(Working(105), 50);
    EXPECT_FALSE(DriveParamsChanged);

    // A file that cannot be written keeps its values, and so do the saved ones.
    ASSERT_EQ(chmod(QFile::encodeName(DriveParametersFile).constData(), 0444), 0);
    // File permissions do not stop the root user, so under root the file stays writable and the
    // write failure cannot be provoked. The step is skipped then, and the test still passes.
    if (!QFileInfo(DriveParametersFile).isWritable()) {
        boxes.Clear();
        boxes.QueueAnswer(dialogs::vbYes);
        Trigger(kNew);
        EXPECT_EQ(Bytes(DriveParametersFile), before);
        EXPECT_EQ(SavedDriveParameters.ByNumber(105), 50);
        EXPECT_EQ(boxes.MessageTexts().size(), 2);  // the question and the write failure
    }
    // Writing must be possible again, because the confirmed New below has to succeed.
    ASSERT_EQ(chmod(QFile::encodeName(DriveParametersFile).constData(), 0644), 0);

    boxes.QueueAnswer(dialogs::vbYes);
    Trigger(kNew);
    EXPECT_TRUE(QString::fromLatin1(Bytes(DriveParametersFile)).contains(QStringLiteral("105 Motor Current=89\r\n")));
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));
    // The file holds what is in use: leaving asks nothing.
    EXPECT_FALSE(DriveParamsChanged);
    boxes.Clear();
    // True means that the command which asked may go on. With the file and the values in use
    // alike, no question comes first.
    EXPECT_TRUE(CheckForChangesToDriveDatabase());
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_EQ(SavedDriveParameters, drive::FactoryDefaults());
    EXPECT_EQ(WorkingDriveParameters, drive::FactoryDefaults());
}

// Opening fills the working values alone. The opened file, the program's file and the saved values
// stay untouched, and the set counts as changed until it is saved. The second half feeds two files
// that are not parameter files.
TEST_F(DrivePageTest, OpenReadsAParameterFileWithoutChangingIt) {
    const QByteArray programFile = Bytes(DriveParametersFile);
    const QString dpf = dir.filePath(QStringLiteral("other.DPF"));
    const QByteArray whole = WholeFile({{QStringLiteral("001 Language"), QStringLiteral("3")},
                                        {QStringLiteral("105 Motor Current"), QStringLiteral("12.5")}});
    WriteBytes(dpf, whole);
    boxes.QueueText(dpf);
    Trigger(kOpen);
    EXPECT_EQ(Bytes(dpf), whole);
    EXPECT_EQ(Bytes(DriveParametersFile), programFile);
    EXPECT_EQ(Value("001"), QStringLiteral("[3] Danish"));
    EXPECT_EQ(Value("105"), QStringLiteral("12.5 A"));
    // The file holds the factory value for 106, so this shows that keys other than the two changed
    // ones are read as well.
    EXPECT_EQ(Value("106"), QStringLiteral("3565 RPM"));
    // The saved values stay those of the program's file.
    EXPECT_EQ(SavedDriveParameters.ByNumber(105), 89);
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());

    // Not a parameter file: nothing changes, and the file's name is told.
    const DriveParameters held = WorkingDriveParameters;
    DriveParamsChanged = false;
    // The first text has a blank before the equals sign, so its second line does not begin with
    // "001 Language=". The second text has no second line at all. Both must be turned down without
    // touching the values in use.
    for (const QByteArray& bad : {QByteArray("[Group 0]\r\n001 Language = 3\r\n"), QByteArray("[Group 0]")}) {
        boxes.Clear();
        WriteBytes(dpf, bad);
        boxes.QueueText(dpf);
        Trigger(kOpen);
        EXPECT_EQ(Bytes(dpf), bad);
        EXPECT_EQ(WorkingDriveParameters, held) << bad.constData();
        EXPECT_FALSE(DriveParamsChanged);
        ASSERT_EQ(boxes.MessageTexts().size(), 1) << bad.constData();
        EXPECT_TRUE(boxes.MessageTexts()[0].startsWith(QStringLiteral("Cannot read the drive parameters of ") +
                                                       QDir::toNativeSeparators(dpf)));
    }
}

// Runs Open over files damaged in different ways. Each one must be refused as a whole with one box
// that names the file and the reason, and neither the values, the changed flag nor a file on disk
// may move.
TEST_F(DrivePageTest, ADamagedParameterFileSaysWhatIsWrongAndOpensNothing) {
    // An edit in hand, so that a save question would show if the file were taken.
    WorkingDriveParameters.SetByNumber(105, 50);
    DriveParamsChanged = true;
    page->EnterPage();
    const DriveParameters inUse = WorkingDriveParameters, saved = SavedDriveParameters;
    const QByteArray programFile = Bytes(DriveParametersFile);
    const QByteArray whole = WholeFile();
    // Cutting just before this key leaves a file that ends cleanly after 105. The keys from 106 on
    // are missing, too many to name them all, so the box names the first and says that there are
    // more.
    const int cut = whole.indexOf("106 Rated Motor Speed");
    struct Case { const char* name; QByteArray bytes; QStringList said; };
    // The overflowing numbers must be reported with their text and not cut down to something that
    // fits. A key with nothing after the equals sign counts as missing, like one that is not
    // there. The empty file and the garbage are told apart by their own sentences.
    const Case cases[] = {
        {"overflowing power", WholeFile({{QStringLiteral("102 Motor Power"), QStringLiteral("99999999999999")}}),
         {QStringLiteral("102 Motor Power=99999999999999: does not fit the parameter")}},
        {"overflowing language", WholeFile({{QStringLiteral("001 Language"), QStringLiteral("99999")}}),
         {QStringLiteral("001 Language=99999: does not fit the parameter")}},
        {"cut short", whole.left(cut), {QStringLiteral("106 Rated Motor Speed: missing"), QStringLiteral("more")}},
        {"empty value", WholeFile({{QStringLiteral("514 Bus Time Interval Function"), QString()}}),
         {QStringLiteral("514 Bus Time Interval Function: missing")}},
        {"empty file", QByteArray(), {QStringLiteral("\r\nThe file is empty. Nothing was opened.")}},
        {"garbage", Garbage(3000),
         {QStringLiteral("\r\nIt is not a drive parameter file: its second line does not begin with \"001 Language=\".")}},
    };
    const QString dpf = dir.filePath(QStringLiteral("damaged.DPF"));
    for (const Case& c : cases) {
        WriteBytes(dpf, c.bytes);
        boxes.Clear();
        boxes.QueueText(dpf);
        Trigger(kOpen);
        // One box means that the refusal comes without a save question, although an unsaved edit
        // is in hand. The file is judged before the page asks about giving up the edit.
        ASSERT_EQ(boxes.MessageBoxes().size(), 1) << c.name;
        const dialogs::Record box = boxes.MessageBoxes().first();
        EXPECT_EQ(box.icon, QStringLiteral("critical")) << c.name;
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Cannot read the drive parameters of ") + QDir::toNativeSeparators(dpf)))
            << box.text.toStdString();
        for (const QString& part : c.said) EXPECT_TRUE(box.text.contains(part)) << c.name << box.text.toStdString();
        EXPECT_EQ(WorkingDriveParameters, inUse) << c.name;
        EXPECT_EQ(SavedDriveParameters, saved) << c.name;
        EXPECT_TRUE(DriveParamsChanged) << c.name;
        EXPECT_EQ(Value("105"), QStringLiteral("50 A")) << c.name;
        EXPECT_EQ(Bytes(dpf), c.bytes) << c.name;
        EXPECT_EQ(Bytes(DriveParametersFile), programFile) << c.name;
    }
}

// Guards the path from a declined set to the drive. After No, the working values must return to
// the saved ones, because a download would otherwise send 380 while the file in use holds 440.
TEST_F(DrivePageTest, AnOpenedSetDeclinedAtTheSaveQuestionNeverReachesTheDrive) {
    // The program's file holds 440; a copy holding 380 is opened.
    const QString dpf = dir.filePath(QStringLiteral("380.DPF"));
    WriteBytes(dpf, WholeFile({{QStringLiteral("103 Motor Voltage"), QStringLiteral("380")}}));
    boxes.QueueText(dpf);
    Trigger(kOpen);
    EXPECT_EQ(Value("103"), QStringLiteral("[380] 380 V"));
    const QByteArray programFile = Bytes(DriveParametersFile);

    // Leaving the page: No.
    boxes.QueueAnswer(dialogs::vbNo);
    // The No still lets the command go on, so the result is true. The working values are taken
    // back from the saved ones and the changed flag is cleared.
    EXPECT_TRUE(CheckForChangesToDriveDatabase());
    EXPECT_EQ(Working(103), 440);
    EXPECT_EQ(SavedDriveParameters.ByNumber(103), 440);
    EXPECT_FALSE(DriveParamsChanged);
    EXPECT_EQ(Bytes(DriveParametersFile), programFile);

    // Back on the page, Download All Groups sends what the file in use holds.
    DriveHookedUp = true;
    link.connected = true;
    page->EnterPage();
    EXPECT_EQ(Value("103"), QStringLiteral("[440] 440 V"));
    // No answer is queued, since with nothing changed the download has no save question to ask.
    Trigger(kDownloadAll);
    EXPECT_EQ(link.store.value(QStringLiteral("103")), QStringLiteral("440"));
    EXPECT_EQ(link.store.value(QStringLiteral("105")), QStringLiteral("89"));
}

// Unlike a damaged file, a readable file with values the drive refuses is opened in part. The two
// negative ramp times are left at the values in use and named in one box, and the good 7 for 208
// is taken.
TEST_F(DrivePageTest, OpenKeepsTheValuesInUseForReadValuesTheDriveDoesNotTake) {
    const double ramp = Working(207), jog = Working(211);
    const QString dpf = dir.filePath(QStringLiteral("negative.DPF"));
    WriteBytes(dpf, WholeFile({{QStringLiteral("207 Ramp-up Time 1"), QStringLiteral("-5")},
                               {QStringLiteral("211 Jog Ramp Time"), QStringLiteral("-3")},
                               {QStringLiteral("208 Ramp-down Time 1"), QStringLiteral("7")}}));
    boxes.QueueText(dpf);
    Trigger(kOpen);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    const dialogs::Record box = boxes.MessageBoxes().first();
    EXPECT_TRUE(box.text.startsWith(QDir::toNativeSeparators(dpf))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("207 Ramp-up Time 1 takes no value below 0 sec. (-5 read, ")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("211 Jog Ramp Time takes no value below 0 sec. (-3 read, ")))
        << box.text.toStdString();
    EXPECT_EQ(Working(207), ramp);
    EXPECT_EQ(Working(211), jog);
    EXPECT_EQ(SavedDriveParameters.ByNumber(207), ramp);
    EXPECT_EQ(Working(208), 7) << "the values taken are read";
    // What the save writes is what the drive takes.
    Trigger(kSave);
    // The parameter's key followed by "=-" would be a negative value in the saved file, so its
    // absence shows that the refused numbers did not slip through to the disk.
    for (const char* key : {"207 Ramp-up Time 1=-", "211 Jog Ramp Time=-"})
        EXPECT_FALSE(Bytes(DriveParametersFile).contains(key)) << key;
}

TEST_F(DrivePageTest, SaveAsWritesTheValuesOnThePage) {
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    EditRow("105");
    page->txtDriveEdit->setText(QStringLiteral("77"));
    QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
    // Enter has moved the editor on to 106. Taking the focus away closes it, so no edit is open
    // when the copy is written.
    lv->setFocus();
    const QByteArray programFile = Bytes(DriveParametersFile);
    const QString copy = dir.filePath(QStringLiteral("edited.DPF"));
    boxes.QueueText(copy);
    Trigger(kSaveAs);
    EXPECT_TRUE(QString::fromLatin1(Bytes(copy)).startsWith(QStringLiteral("[Group 0]\r\n001 Language=")));
    EXPECT_TRUE(QString::fromLatin1(Bytes(copy)).contains(QStringLiteral("105 Motor Current=77\r\n")));
    EXPECT_EQ(Bytes(DriveParametersFile), programFile);
    // Save As writes a copy and nothing more. The program's file and the saved values keep 89, so
    // the 77 still counts as an unsaved change.
    EXPECT_EQ(SavedDriveParameters.ByNumber(105), 89);
    EXPECT_TRUE(DriveParamsChanged);
}

// Under the root the rows of the six groups stand in one list, so a value must be stored by its
// own parameter and not by its place in a group. The test edits 110, 111 and 309 there and also
// follows a refused value until it is corrected.
TEST_F(DrivePageTest, EditsUnderTheRootAreStoredAndValuesOutOfRangeRefused) {
    ASSERT_EQ(lv->topLevelItemCount(), 176);
    // 110 takes the range of a signed 16-bit number, and 40000 lies above its end, 32767.
    EditRow("110");
    page->txtDriveEdit->setText(QStringLiteral("40000"));
    QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    const dialogs::Record box = boxes.MessageBoxes().first();
    EXPECT_EQ(box.text, QStringLiteral("110 Motor Magnetizing, 0 RPM takes values from -32768 to 32767.\r\n"
                                       "The previous value is kept."));
    EXPECT_EQ(box.title, QStringLiteral("Morvanel"));
    EXPECT_EQ(box.style, dialogs::vbOKOnly + dialogs::vbExclamation);
    EXPECT_EQ(Working(110), 100);
    EXPECT_EQ(Value("110"), QStringLiteral("100 %"));
    EXPECT_FALSE(DriveParamsChanged) << "a refused value changes nothing";

    // The editor stays on 110 with what was typed; the value typed again goes to 110.
    ASSERT_TRUE(page->txtDriveEdit->isVisible());
    // The index counts from 1, so one is taken off to reach the item. After a refusal the editor
    // must not move on, or the corrected value would land in 111.
    EXPECT_EQ(lv->topLevelItem(page->EditListIndex() - 1)->text(0).left(3), QStringLiteral("110"));
    EXPECT_EQ(page->txtDriveEdit->selectedText(), QStringLiteral("40000"));
    page->txtDriveEdit->setText(QStringLiteral("50"));
    QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
    EXPECT_EQ(Working(110), 50);
    EXPECT_TRUE(DriveParamsChanged);

    // The editor went on to 111; under the root each row is stored by its own group.
    page->txtDriveEdit->setText(QStringLiteral("2.5"));
    QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
    EXPECT_FLOAT_EQ(static_cast<float>(Working(111)), 2.5f);
    lv->setFocus();
    EditRow("309");
    page->txtDriveEdit->setText(QStringLiteral("-2.5"));
    lv->setFocus();
    EXPECT_FLOAT_EQ(static_cast<float>(Working(309)), -2.5f);
    EXPECT_EQ(Value("309"), QStringLiteral("-2.5 Volt"));
    // The count is still that of the refused 40000, so the corrected 50, the 2.5 and the negative
    // -2.5 went through without a word.
    EXPECT_EQ(boxes.MessageBoxes().size(), 1);
}

TEST_F(DrivePageTest, AValueBeyondWhatTheDriveTakesIsRefusedAsItIsTyped) {
    // 105 Motor Current goes to the drive in hundredths, as a 32-bit number.
    const struct {
        const char* number;
        const char* typed;
        const char* said;  // empty: taken
    } cases[] = {
        {"105", "99999999999", "105 Motor Current takes values from -21474836.48 to 21474836.47 A."},
        {"105", "21474836.47", ""},
        {"108", "300000", "108 Stator Resistor takes values from -214748.3648 to 214748.3647 ohm."},
        {"207", "30000000", "207 Ramp-up Time 1 takes values from 0 to 21474836.47 sec."},
        {"106", "2147483647", ""},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        EditRow(c.number);
        // Row and stored value are noted before typing, so that the refusal can be checked against
        // what was there and not against a fixed number.
        const QString shown = Value(c.number);
        const double stored = Working(QString::fromLatin1(c.number).toInt());
        page->txtDriveEdit->setText(QLatin1String(c.typed));
        QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
        // After a refusal the editor is still open with the refused text, and after a taken value
        // it stands on the next row. The focus change closes it either way, and the single box
        // expected below shows that the refusal is not told again.
        lv->setFocus();
        if (*c.said == 0) {
            EXPECT_TRUE(boxes.MessageBoxes().isEmpty()) << c.number;
            continue;
        }
        ASSERT_EQ(boxes.MessageBoxes().size(), 1) << c.number;
        EXPECT_EQ(boxes.MessageBoxes().first().text,
                  QLatin1String(c.said) + QStringLiteral("\r\nThe previous value is kept."));
        EXPECT_EQ(Working(QString::fromLatin1(c.number).toInt()), stored);
        EXPECT_EQ(Value(c.number), shown);
    }
}

// A ramp time has a lower end of 0, and its message says so instead of giving a range. -2 would
// fit the number format, so this check is separate from the overflow one.
TEST_F(DrivePageTest, ANegativeRampTimeIsRefusedAndTheRowShowsTheStoredValue) {
    EditRow("208");
    const QString shown = Value("208");
    const double stored = Working(208);
    page->txtDriveEdit->setText(QStringLiteral("-2"));
    QTest::keyClick(page->txtDriveEdit, Qt::Key_Return);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes().first().text,
              QStringLiteral("208 Ramp-down Time 1 takes no value below 0 sec.\r\nThe previous value is kept."));
    EXPECT_EQ(Working(208), stored);
    EXPECT_EQ(Value("208"), shown);
}

// Walks the menu through no drive, a drive with an empty list, and a drive with a group shown. It
// then runs the feedback switch, an upload, a download and the printing. The steps share one link
// and one page, so their order matters.
TEST_F(DrivePageTest, MenuStatesTransfersFeedbackAndPrint) {
    auto& a = page->mnuDriveInfoFile;
    page->ShowDriveFileMenu(lv, QPoint(10, 10));
    EXPECT_EQ(menusShown, 1);
    for (int i : {kUploadGroup, kUploadAll, kDownloadGroup, kDownloadAll}) EXPECT_FALSE(a[i]->isEnabled()) << i;
    for (int i : {kNew, kOpen, kSave, kSaveAs, kPrint, kPrintSetup, kFeedbackOn, kFeedbackOff}) EXPECT_TRUE(a[i]->isEnabled()) << i;
    // Without a drive the feedback state is unknown, so neither item is checked.
    EXPECT_FALSE(a[kFeedbackOn]->isChecked());
    EXPECT_FALSE(a[kFeedbackOff]->isChecked());

    DriveHookedUp = true;
    link.connected = true;
    // Showing the menu reads parameter 100 from the drive, and the reply decides which feedback
    // item is checked: 1 checks on, 0 checks off.
    link.store[QStringLiteral("100")] = QStringLiteral("1");
    // With no rows in the list there is no group to transfer, so the upload of a group stays
    // disabled although the drive answers.
    lv->clear();
    page->ShowDriveFileMenu(lv, QPoint(10, 10));
    EXPECT_FALSE(a[kUploadGroup]->isEnabled());
    EXPECT_FALSE(a[kUploadAll]->isEnabled());  // as the showing before left it
    EXPECT_TRUE(a[kFeedbackOn]->isChecked());
    EXPECT_FALSE(a[kFeedbackOff]->isChecked());

    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    link.store[QStringLiteral("100")] = QStringLiteral("0");
    page->ShowDriveFileMenu(tv, QPoint(5, 5));
    for (int i : {kUploadGroup, kUploadAll, kDownloadGroup, kDownloadAll}) EXPECT_TRUE(a[i]->isEnabled()) << i;
    EXPECT_TRUE(a[kFeedbackOff]->isChecked());
    // Drops what the link recorded so far, so that the comparison below sees the two switches and
    // nothing else.
    link.log.clear();
    Trigger(kFeedbackOn);
    Trigger(kFeedbackOff);
    EXPECT_EQ(link.log, (QStringList{QStringLiteral("feedback=on"), QStringLiteral("feedback=off")}));
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());
    // A switch the drive does not confirm is told.
    link.feedbackRefused = true;
    Trigger(kFeedbackOn);
    ASSERT_EQ(boxes.MessageTexts().size(), 1);
    EXPECT_TRUE(boxes.MessageTexts().first().startsWith(QStringLiteral("The drive does not confirm the switch")));
    EXPECT_TRUE(boxes.MessageTexts().first().endsWith(QStringLiteral("was not switched on.")));
    link.feedbackRefused = false;
    boxes.Clear();

    // Upload of the selected group fills the rows with the drive's values.
    for (int row : drive::GroupRows(1))
        link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = WorkingDriveParameters.ValueText(row);
    // The drive gets the page's own values first and then this one difference, so 105 is the row
    // in which the upload shows.
    link.store[QStringLiteral("105")] = QStringLiteral("55.5");
    Trigger(kUploadGroup);
    EXPECT_EQ(Value("105"), QStringLiteral("55.5 A"));
    EXPECT_TRUE(DriveParamsChanged);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());

    // Download after answering No: the saved values go and the rows show them.
    boxes.QueueAnswer(dialogs::vbNo);
    Trigger(kDownloadGroup);
    EXPECT_EQ(link.store.value(QStringLiteral("105")), QStringLiteral("89"));
    EXPECT_EQ(Value("105"), QStringLiteral("89 A"));

    Trigger(kPrint);
    EXPECT_EQ(printing.rows.size(), 31);
    EXPECT_EQ(printing.rows.first(), (QPair<QString, QString>{QStringLiteral("100 Configuration"), Value("100")}));
    EXPECT_EQ(printing.selectedNode, QStringLiteral("Group 1 Load & Motor"));
    // The root and its six groups.
    ASSERT_EQ(printing.nodes.size(), 7);
    EXPECT_EQ(printing.nodes.first(), QStringLiteral("Danfoss VLT 5000"));
}

// Upload Group with the line cut mid-way: the rows the drive did not answer keep the values the page
// showed and say they were not read from the drive; the box names them. The next upload that reads
// them takes the mark away.
TEST_F(DrivePageTest, AnUploadCutMidWayNamesAndMarksWhatItDidNotRead) {
    DriveHookedUp = true;
    link.connected = true;
    // A global list that outlives a test, so it is emptied here and the check at the end speaks
    // for this test alone.
    DriveParamsNotRead.clear();
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    for (int row : drive::GroupRows(1))
        link.store[drive::NumberText(drive::kDriveParameterTable[row].number)] = WorkingDriveParameters.ValueText(row);
    link.store[QStringLiteral("102")] = QStringLiteral("4");
    // The line is cut after the first three reads of the group.
    int reads = 0;
    // The counter goes up before the comparison, so reads 1 to 3 are answered and the fourth and
    // later ones are not. The rows at positions 0 to 2 are thus read, and position 3 is the first
    // that fails.
    link.duringRead = [&](const QString&) { link.silent = ++reads > 3; };
    const QString before105 = Value("105");
    Trigger(kUploadGroup);
    const std::vector<int> rows = drive::GroupRows(1);
    ASSERT_GT(rows.size(), 4u);
    const auto number = [&](size_t i) { return drive::NumberText(drive::kDriveParameterTable[rows[i]].number).toStdString(); };
    const QString note = QStringLiteral("(not read from the drive)");
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Value(number(i).c_str()).endsWith(note), i >= 3) << number(i);
    // 105 is at position 5 of the group, behind the cut. Its old value must stay with the note
    // after it, and must not turn blank or zero.
    EXPECT_EQ(Value("105"), before105 + " " + note);
    ASSERT_EQ(boxes.MessageTexts().size(), 1);
    const QString told = boxes.MessageTexts().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Error Reading some Parameters!\r\n\r\nNot read"))) << told.toStdString();
    EXPECT_TRUE(told.contains(drive::KeyText(rows[3]))) << told.toStdString();
    EXPECT_FALSE(told.contains(drive::KeyText(rows[2]))) << told.toStdString();
    // Given back: read, and no longer marked.
    link.duringRead = {};
    link.silent = false;
    boxes.Clear();
    Trigger(kUploadGroup);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_FALSE(Value(number(i).c_str()).contains(note)) << number(i);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty());
    EXPECT_TRUE(DriveParamsNotRead.isEmpty());
}

// The page with the keeper of the speed scale: MaxRPM 5000 in the settings, 10000 in the drive's 205.
class DrivePageScaleTest : public DrivePageTest {
protected:
    void SetUp() override {
        DrivePageTest::SetUp();
        page->UseScale(scale);
        DriveHookedUp = true;
        link.connected = true;
        // Begin sets the working speed limit from the settings, and Confirmed below passes in the
        // drive's own reply for 205. The two differ on purpose, 5000 against 10000, so a test can
        // see which of them a value came from.
        scale.Begin(5000);
        link.store[QStringLiteral("205")] = QStringLiteral("10000");
        ASSERT_TRUE(scale.Confirmed(QStringLiteral("10000")));
    }
    void TearDown() override {
        // MaxRPM is a global that the next test would inherit. The base TearDown then destroys the
        // page, which holds a plain pointer to scale, before scale itself goes.
        MaxRPM = 10000;
        DrivePageTest::TearDown();
    }
    drive::SpeedScale scale{link};
};

// The feedback switch writes the working MaxRPM into 415, 327, 328 and 205, and the speed scale
// follows the drive's 205. The rows keep the operator's values, 205 with what the drive holds beside
// it, and nothing counts as changed: leaving the page asks nothing.
TEST_F(DrivePageScaleTest, AfterTheFeedbackSwitchTheRowsKeepThePagesValues) {
    SelectNode(QStringLiteral("Group 3 Inputs & Outputs"));
    const QString row327 = Value("327");
    SelectNode(QStringLiteral("Group 2 References & Limits"));
    EXPECT_EQ(Value("205"), QStringLiteral("10000 RPM")) << Value("205").toStdString();
    Trigger(kFeedbackOn);
    EXPECT_TRUE(boxes.MessageTexts().isEmpty()) << boxes.MessageTexts().join('|').toStdString();
    for (const char* p : {"415", "327", "328", "205"}) EXPECT_EQ(link.store.value(QLatin1String(p)), "5000") << p;
    // The link's scale follows the 205 that the drive now holds, down from 10000.
    EXPECT_EQ(link.maxRPM, 5000);
    EXPECT_EQ(WorkingMaxRPM(), 5000);
    // The number in front is still the parameter file's. The switch changed the drive and not the
    // operator's set, so the difference is shown as a note and the changed flag stays false.
    EXPECT_EQ(Value("205"), QStringLiteral("10000 RPM (the drive holds 5000)")) << Value("205").toStdString();
    EXPECT_FALSE(DriveParamsChanged);
    SelectNode(QStringLiteral("Group 3 Inputs & Outputs"));
    EXPECT_EQ(Value("327"), row327);
}

// The page shows the parameter file's 205, with what the drive holds beside it; a download or an
// upload settles it as any parameter, and only a save puts the drive's value into the file.
TEST_F(DrivePageScaleTest, ThePageShowsTheFiles205AndSaysWhatTheDriveHolds) {
    // Every round starts with 6000 in the file and 10000 in the drive. A download brings the drive
    // to 6000, an upload brings the page to 10000, and in both cases the note goes away because
    // the two agree. The upload alone makes the set differ from the file.
    const struct {
        const char* what;
        int command;  // -1: none
        const char* shown;
        const char* drive;
        bool changed;
    } cases[] = {
        {"shown", -1, "6000 RPM (the drive holds 10000)", "10000", false},
        {"downloaded", kDownloadAll, "6000 RPM", "6000", false},
        {"uploaded", kUploadGroup, "10000 RPM", "10000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.store[QStringLiteral("205")] = QStringLiteral("10000");
        // The download round leaves 6000 in the drive, so the store and the keeper are both set
        // back, or the next round would start from the wrong difference.
        ASSERT_TRUE(scale.Confirmed(QStringLiteral("10000")));
        SavedDriveParameters.SetByNumber(205, 6000);
        ASSERT_TRUE(WriteDriveInfoFile(DriveParametersFile));
        const QByteArray file = Bytes(DriveParametersFile);
        WorkingDriveParameters = SavedDriveParameters;
        DriveParamsChanged = false;
        SelectNode(QStringLiteral("Group 2 References & Limits"));
        // From the second round on the node is selected already and would keep its old rows, so
        // the visit fills them again.
        page->EnterPage();
        if (c.command >= 0) Trigger(c.command);
        EXPECT_EQ(Value("205"), QLatin1String(c.shown));
        EXPECT_EQ(link.store.value(QStringLiteral("205")), QLatin1String(c.drive));
        EXPECT_EQ(scale.DriveHolds(), QByteArray(c.drive).toInt());
        EXPECT_EQ(DriveParamsChanged, c.changed);
        EXPECT_EQ(Bytes(DriveParametersFile), file);
        EXPECT_EQ(SavedDriveParameters.ByNumber(205), 6000);
        EXPECT_TRUE(boxes.MessageTexts().isEmpty()) << boxes.MessageTexts().join('|').toStdString();
        // An edit of the row edits the number, not what is said beside it.
        EditRow("205");
        // The first word of the shown text is the number, 6000 out of "6000 RPM (the drive holds
        // 10000)". The unit and the note must not get into the text box.
        EXPECT_EQ(page->txtDriveEdit->text(), QByteArray(c.shown).split(' ').first());
        // Esc closes the box without a commit, so the edit does not carry over into the next
        // round.
        QTest::keyClick(page->txtDriveEdit, Qt::Key_Escape);
        boxes.Clear();
    }
}

// After Turn Off Feedback the drive holds 100 = 0: its row shows the file's value with the drive's
// beside it, as 205's does, and a download that would send the file's 1 back asks first (No sends
// nothing); a download that does not send 100 asks nothing.
TEST_F(DrivePageScaleTest, Row100ShowsWhatTheDriveHoldsAndADownloadThatChangesItBackAsks) {
    const QString closed = QStringLiteral("[1] Speed Closed Loop");
    const QString question = QStringLiteral(
        "100 Configuration is [1] Speed Closed Loop in the parameter file; the drive holds [0] Speed Open Loop.\r\n"
        "The download sends the file's value and changes what the drive holds.\r\n\r\nSend the parameters to the drive?");
    link.store[QStringLiteral("100")] = QStringLiteral("1");
    ASSERT_EQ(WorkingDriveParameters.ByNumber(100), 1);
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    page->ShowDriveFileMenu(lv, {});  // reads 100: the drive holds the file's value
    EXPECT_EQ(Value("100"), closed);
    Trigger(kFeedbackOff);
    ASSERT_EQ(link.store.value(QStringLiteral("100")), "0");
    EXPECT_EQ(Value("100"), closed + QStringLiteral(" (the drive holds [0] Speed Open Loop)"));
    // The note runs past the data column of a window of 800 pixels: the whole text is the cell's tip.
    EXPECT_EQ(Row("100")->toolTip(1), Value("100"));
    EXPECT_TRUE(boxes.MessageTexts().isEmpty()) << boxes.MessageTexts().join('|').toStdString();
    // With the flag cleared no save question can come first, so any box in the rounds below is the
    // one about 100.
    DriveParamsChanged = false;

    // The rounds depend on their order: the drive keeps 0 through the first three, and the Yes
    // that sends the 1 comes last, since after it there is no difference left to ask about.
    const struct {
        const char* what;
        const char* node;
        int command;
        int answer;  // 0: no question expected
        const char* drive100;
    } cases[] = {
        {"a group without 100", "Group 0 Operation & Display", kDownloadGroup, 0, "0"},
        {"all groups, No", "Group 1 Load & Motor", kDownloadAll, dialogs::vbNo, "0"},
        {"its group, No", "Group 1 Load & Motor", kDownloadGroup, dialogs::vbNo, "0"},
        {"all groups, Yes", "Group 1 Load & Motor", kDownloadAll, dialogs::vbYes, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        link.log.clear();
        SelectNode(QLatin1String(c.node));
        if (c.answer) boxes.QueueAnswer(c.answer);
        Trigger(c.command);
        EXPECT_EQ(boxes.MessageTexts(), c.answer ? QStringList{question} : QStringList{});
        EXPECT_EQ(link.store.value(QStringLiteral("100")), QLatin1String(c.drive100));
        // Log entries with a W are the writes. After No there must be none at all, so the question
        // comes before the first parameter is sent and not when 100's turn comes.
        if (c.answer == dialogs::vbNo) EXPECT_TRUE(link.log.filter(QStringLiteral("W")).isEmpty()) << "nothing sent";
        else EXPECT_FALSE(link.log.filter(QStringLiteral("W")).isEmpty());
    }
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    EXPECT_EQ(Value("100"), closed) << "the drive holds the file's value again";
    EXPECT_TRUE(Row("100")->toolTip(1).isEmpty());
    EXPECT_TRUE(scale.FeedbackOn());
}

// Every reply for 100 (the menu's read, an upload, a download's echo) sets the feedback state through
// the keeper: its own, the runs' and the link's.
TEST_F(DrivePageScaleTest, EveryReplyFor100SetsTheFeedbackStateThroughTheKeeper) {
    SelectNode(QStringLiteral("Group 1 Load & Motor"));
    // drive100 is what the drive holds before the command and current100 what the page holds. The
    // download case sends the page's 0 over the drive's 1, so the echo turns the state off. The
    // expected state flips from one case to the next, so a state left over from the case before
    // cannot pass.
    const struct {
        const char* what;
        const char* drive100;
        int command;  // -1: the menu shown
        double current100;
        bool on;
    } cases[] = {
        {"menu, off", "0", -1, 1, false},
        {"upload, on", "1", kUploadGroup, 1, true},
        {"download, off", "1", kDownloadGroup, 0, false},
        {"menu, on", "1", -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link.store[QStringLiteral("100")] = QLatin1String(c.drive100);
        WorkingDriveParameters.SetByNumber(100, c.current100);
        DriveParamsChanged = false;
        if (c.command < 0) page->ShowDriveFileMenu(lv, {});
        else Trigger(c.command);
        // Three copies of the same state, in the keeper, in the global the runs use and in the
        // link. They must agree after every reply.
        EXPECT_EQ(scale.FeedbackOn(), c.on);
        EXPECT_EQ(DriveFeedbackOn, c.on);
        EXPECT_EQ(link.feedbackState, c.on);
        boxes.Clear();
    }
}

// A switch the drive does not confirm, with no reply for 205 since: the drive holds its old 205 or the
// working MaxRPM. The operator is told both that and the switch's own failure; the link keeps the
// larger scale and speeds are held to the smaller until an upload reads 205.
TEST_F(DrivePageScaleTest, AnUnconfirmedFeedbackSwitchLeavesTheScaleOnTheSafeSide) {
    link.feedbackRefused = true;
    link.readOverride[QStringLiteral("205")] = QString();  // unanswered
    Trigger(kFeedbackOn);
    // Two boxes in this order: first the doubt about 205 with its consequence for the speeds, then
    // the failed switch itself.
    EXPECT_EQ(boxes.MessageTexts(),
              QStringList({"The drive did not answer whether it took 5000 RPM into parameter 205, so until 205 is read again "
                           "(Upload Group, or a restart) speeds are held to 5000 RPM and may turn slower than shown.",
                           "The drive does not confirm the switch of its speed feedback!\r\nThe speed feedback was not "
                           "switched on."}));
    EXPECT_FALSE(scale.Settled());
    // The doubt is between 10000, the old value, and 5000, the one just sent. The link keeps the
    // larger and the speeds are limited by the smaller, whichever of them the drive really holds.
    EXPECT_EQ(link.maxRPM, 10000);
    EXPECT_EQ(WorkingMaxRPM(), 5000);

    boxes.Clear();
    // Lets the link answer for 205 again. The upload then reads 10000, which settles the scale,
    // while the working limit stays at the 5000 of the settings.
    link.readOverride.clear();
    SelectNode(QStringLiteral("Group 2 References & Limits"));
    Trigger(kUploadGroup);
    EXPECT_TRUE(scale.Settled());
    EXPECT_EQ(link.maxRPM, 10000);
    EXPECT_EQ(WorkingMaxRPM(), 5000);
}
