/*
 * Runs the database page against small test files written into a test folder, with message and
 * input boxes answered from a script. A test lists the folder, opens a row as a click would,
 * drives the page through its public methods or through real key and mouse events, and then
 * compares the widgets, the open document and the files on disk. Answers are queued before the
 * step that asks, because the box is answered while that step is still running. Part of the state
 * is program-wide, such as the number of the open row, so the set-up gives the settings it depends
 * on fixed values first. Some tests build a DatabasePort with a page of its own to cover entering,
 * leaving and printing.
 */
#include "database/databasepage_testing.h"
#include "database/databaseport.h"

#include "common/clock.h"
#include "core/basmorvanel.h"
#include "common/vbtext.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "common/olecolor.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/strip.h"
#include "records/datafolder_fixtures.h"
#include "records/valvetrainfile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using namespace records;

namespace {
// The count of column c at degree d: a triangle that starts at 500, peaks at degree 360 and is
// back at 500 at degree 720, lowered by 10 per column so that a mixed-up column shows in the
// numbers. The divisions are whole-number ones: column 1 at degree 10 gives 500 + 20000 / 360 - 10
// = 500 + 55 - 10 = 545.
int Lift(int c, int d) { return 500 + 2000 * (360 - std::abs(360 - d)) / 360 - 10 * c; }

// Reads the width from the chart itself and not from the record, so a stored width that was not
// drawn is noticed. Traces count from 0 here.
int WidthDrawn(display::Strip* chart, int trace)
{
    // The chart reports the width of its selected channel, so the trace has to be selected first;
    // it stays selected afterwards.
    chart->setChannel(trace);
    return chart->ChannelLineWidth();
}

// Gives each test a page that already lists two files: V.VLT with three RPM steps, and C.CYC with
// three cycles of four steps. A test that needs other content writes over these files or adds its
// own with Put.
struct PageFixture : DatabasePageTest {
    void SetUp() override
    {
        // The base fixture comes first, because the lines below already use its folder and page.
        DatabasePageTest::SetUp();
        basMorvanel::NumberDegreesAverageLowest = 5;
        // The tests that shift counts expect Lift(1, 10) + 1 after one ShiftCounts, which goes
        // with the 1 set here. These settings are program-wide, so they are set again before each
        // test.
        basMorvanel::ValveTrainDatabaseShiftYAxisValue = 1;
        basMorvanel::TravelScaleThreshold = 0.9f;
        Put("V.VLT", fixtures::ValveTrainFile(4, 3, 720, false, Lift));
        Put("C.CYC", fixtures::CycleFile(1, 4, 3, "3.3", "11-30-2026"));
        // Shown last, since the list is made from the files the folder holds at that moment.
        page.ShowFolder(dir.path());
    }
    // A failed assertion returns from Put alone, so the calling test runs on and its later checks
    // fail too. A name that exists already is written over, which the tests of damaged files use.
    void Put(const char* name, const QByteArray& bytes) { ASSERT_TRUE(fixtures::WriteFile(dir.filePath(name), bytes)); }
    // Turns a menu into a list that can be compared in one step, order included. Separators become
    // "-", and the entries of submenus are not followed: a caller passes the submenu itself to see
    // them.
    QStringList MenuTexts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // Looks for the exact text, with the "&" of the shortcut key in it, among the direct entries
    // of the menu. It gives null when there is none, which some tests use to show that an entry is
    // absent.
    QAction* Find(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};
// Rewrites the cycle file's first chart with signal 1 as "Actual RPM", 3 px, red; `more` changes the rest.
void RewriteCycleFile(const QString& path, const std::function<void(records::ControlInfo&)>& more) {
    // A fatal assertion in here ends just this helper. A caller that cannot go on without the
    // rewritten file wraps the call in ASSERT_NO_FATAL_FAILURE.
    records::CycleFile f;
    ASSERT_TRUE(records::ReadCycleFile(path, f, nullptr));
    records::ControlInfo& r = f.controls[0];
    // Data sets are numbered from 1 in the record, while the drawn chart counts its channels from
    // 0, so data set 1 is trace 0.
    r.NumSignals = 2;
    r.DataSetDescription(1) = QStringLiteral("Actual RPM");
    r.DataSetLineWidth(1) = 3;
    // Colours are kept with red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    r.DataSetColor(1) = 0x0000FF;
    // Called after the values above are set, so the caller can replace them as well as add to
    // them.
    more(r);
    ASSERT_TRUE(records::WriteCycleFile(path, f, nullptr));
}

}  // namespace

// Follows one file from the list to the screen: the row, the check info, the traces, the read-out
// and the scale labels all have to be filled by the single click.
TEST_F(PageFixture, ListsTheFolderAndOpensAValveTrainFile)
{
    ASSERT_EQ(page.lvDatabase->topLevelItemCount(), 2);
    // Text columns count from 0 here, so 2 is the date column that ColumnClick knows as 3. The
    // date 11-30-2026 given to the fixture is listed as 2026-11-30.
    EXPECT_EQ(page.lvDatabase->topLevelItem(0)->text(2), "2026-11-30") << "newest date first";
    QTreeWidgetItem* row = Row("V.VLT");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(0), "VT-3");
    page.lvDatabaseItemClick(row);
    ASSERT_TRUE(page.VTdbFileOpen());
    // The row number kept for the open file counts from 1, the list's own index from 0.
    EXPECT_EQ(basMorvanel::DatabaseItemIndex, page.lvDatabase->indexOfTopLevelItem(row) + 1);
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 43);
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItem(1)->text(1), "Head B");
    EXPECT_EQ(page.vtStripChartdb->NumChannels(), 2);
    EXPECT_EQ(page.vtStripChartdb->Points(1).size(), 721);
    EXPECT_EQ(page.lblDegreeData->text(), "360") << "a cursor at 0 reads at 360";
    EXPECT_EQ(page.lblDataRPM->text(), "1500");
    EXPECT_EQ(page.lblVTStripTicdb[9]->text(), "0.900");
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Takes two kinds of edit, a check-info text and a shift of the counts, through the save question,
// and reads the file back from the disk to see that both arrived.
TEST_F(PageFixture, EditedFileIsRewrittenAfterTheQuestionBeforeAnotherOpens)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    // A click on the row loads its text into the editor, and later changes of the editor go to
    // that row, so it has to come before the edit.
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    EXPECT_EQ(page.txtVTdbCheckInfoData->text(), "VT-3");
    EXPECT_FALSE(page.DatabaseFileChanged()) << "loading the editor is no edit";
    page.txtVTdbCheckInfoData->setText("Renamed");
    // QLineEdit sends textEdited for typing but not for setText, so the test reports the new text
    // to the page itself.
    page.CheckInfoTextChanged("Renamed");
    EXPECT_TRUE(page.DatabaseFileChanged());
    page.ShiftCounts(true);

    // Queued before the click, because the question is asked and answered inside
    // lvDatabaseItemClick.
    dialogs.QueueAnswer(dialogs::vbYes);
    page.lvDatabaseItemClick(Row("C.CYC"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the File V.VLT?"});
    EXPECT_TRUE(page.CycledbFileOpen());
    // The saved file's row takes the new test number although another file is open by now.
    EXPECT_EQ(Row("V.VLT")->text(0), "Renamed");

    ValveTrainFile back;
    QString error;
    ASSERT_TRUE(ReadValveTrainFile(dir.filePath("V.VLT"), back, &error));
    // Check-info texts are trimmed before comparing, so padding of the stored field does not count
    // as a difference.
    EXPECT_EQ(vb::TrimFixed(back.checkInfo.TestNumber), "Renamed");
    // Column 1 at degree 10 was 545, and one shift up makes it 546.
    EXPECT_EQ(back.data.At(1, 10), Lift(1, 10) + 1) << "the shift of the shown step is stored";

    // Enter moves to the next row, Up on the first row stays.
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoKey(Qt::Key_Up);
    EXPECT_EQ(page.lvdbCheckInfo->currentItem(), page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoKey(Qt::Key_Return);
    // C.CYC is the open file here, so row 2 reads "Engine A", where V.VLT has "Head B". The length
    // limit of the editor belongs to the row loaded in it.
    EXPECT_EQ(page.txtVTdbCheckInfoData->text(), "Engine A");
    EXPECT_EQ(page.txtVTdbCheckInfoData->maxLength(), 50);

    // A No keeps the file as it is.
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(1));
    // This edit belongs to C.CYC, the file open at this point.
    page.CheckInfoTextChanged("Other");
    dialogs.QueueAnswer(dialogs::vbNo);
    page.lvDatabaseItemClick(Row("V.VLT"));
    // Row 2 of V.VLT shows its own text; had the dropped edit been carried over, "Other" would
    // stand here.
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItem(1)->text(1), "Head B");
}

// Compares the whole menu of each file kind, so that an added, lost or moved entry is noticed, and
// then uses one entry to see that it acts on the open file.
TEST_F(PageFixture, MenusListTheOpenFile)
{
    QMenu* shown = nullptr;
    // The hook receives the built menu in place of a modal run, which would hold the test until
    // somebody closed the menu. The pointer stays null when no menu is built.
    page.popupHook = [&](QMenu* m) { shown = m; };
    page.ShowValveTrainMenu(nullptr, QPoint());
    EXPECT_EQ(shown, nullptr) << "no menu without an open file";
    page.lvDatabaseItemClick(Row("V.VLT"));
    page.ShowValveTrainMenu(nullptr, QPoint());
    ASSERT_TRUE(shown);
    EXPECT_EQ(MenuTexts(shown), (QStringList{"&Goto RPM", "-", "Show Displac&ment Graph", "Show &Delta Graph",
                                             "Show &Combined Graphs", "-", "&Zoom", "-", "&Print...", "-", "&Save", "-",
                                             "Export Data...", "Move File To Folder...", "Delete File"}));
    QMenu* rpms = Find(shown, "&Goto RPM")->menu();
    EXPECT_EQ(MenuTexts(rpms), (QStringList{"1500", "2000", "2500"}));
    // The third RPM belongs to step 3, so choosing 2500 has to change both the current step and
    // the read-out.
    Find(rpms, "2500")->trigger();
    EXPECT_EQ(page.Document().CurrentStep(), 3);
    EXPECT_EQ(page.lblDataRPM->text(), "2500");

    page.lvDatabaseItemClick(Row("C.CYC"));
    page.ShowCycleMenu(nullptr, QPoint());
    // The same variable now holds the cycle menu, because the hook is called again for each menu
    // shown. Cycles and steps come from the file, three and four of them.
    EXPECT_EQ(MenuTexts(Find(shown, "Goto &Cycle")->menu()), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(MenuTexts(Find(shown, "Goto S&tep")->menu()), (QStringList{"1", "2", "3", "4"}));
}

// A long test's cycles are no list: Goto Cycle asks for the number, refuses what is no cycle of the
// file with a box that says what it takes, asks again, and goes to the one typed; Cancel goes nowhere.
TEST_F(PageFixture, GotoCycleOfALongTestAsksForTheNumber)
{
    // 3000 cycles of four steps, far more than a submenu can list.
    Put("L.CYC", fixtures::CycleFile(1, 4, 3000));
    page.ShowFolder(dir.path());
    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    page.lvDatabaseItemClick(Row("L.CYC"));
    ASSERT_TRUE(page.CycledbFileOpen());
    page.ShowCycleMenu(nullptr, QPoint());
    ASSERT_TRUE(shown);
    // The entry of a short test carries no dots. Its absence, with the dotted entry found next,
    // shows that the submenu was replaced and not just added to.
    EXPECT_FALSE(Find(shown, "Goto &Cycle")) << "no entry per cycle";
    QAction* ask = Find(shown, "Goto &Cycle...");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->menu(), nullptr);
    EXPECT_EQ(MenuTexts(Find(shown, "Goto S&tep")->menu()), (QStringList{"1", "2", "3", "4"})) << "a short list stays";

    const QString refusal = QStringLiteral("\"%1\" is not a number from 1 to 3000.\r\nType a whole number from 1 to 3000.");
    // The five refused answers cover a word, the numbers just below and just above the range, a
    // fraction, and an empty box that was confirmed and not cancelled.
    for (const char* typed : {"abc", "0", "3001", "12.5", ""})
        dialogs.QueueText(QLatin1String(typed));
    // The blanks around the number are accepted; this sixth answer ends the asking.
    dialogs.QueueText(QStringLiteral(" 2500 "));
    ask->trigger();
    // One box for each refused answer, in the order typed, each naming what was typed. The good
    // answer adds none.
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{refusal.arg("abc"), refusal.arg("0"), refusal.arg("3001"),
                                                  refusal.arg("12.5"), refusal.arg("")}));
    int inputs = 0;
    // The record holds message boxes as well as input boxes, so they are told apart by kind. Five
    // refusals and one good answer make six inputs.
    for (const dialogs::Record& r : dialogs.Records())
        if (r.kind == QLatin1String("input")) {
            ++inputs;
            EXPECT_EQ(r.text, "Go to cycle (1 to 3000):");
        }
    EXPECT_EQ(inputs, 6);
    // The scroll bar counts steps from 0 through the whole test: 2499 full cycles of 4 steps lie
    // before cycle 2500, which gives 9996.
    EXPECT_EQ(page.dbScroll->value(), 4 * 2499) << "the first step of cycle 2500";

    // Cancelled: the view stays where it is.
    dialogs.Clear();
    page.ShowCycleMenu(nullptr, QPoint());
    Find(shown, "Goto &Cycle...")->trigger();
    // Still 9996, so cancelling did not send the view back to the start.
    EXPECT_EQ(page.dbScroll->value(), 4 * 2499);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    ASSERT_EQ(dialogs.Records().size(), 1);
    EXPECT_EQ(dialogs.Records()[0].answer, dialogs::vbCancel);
}

// Moves a file that has an unsaved edit. Afterwards the page must hold neither the file nor the
// edit, as a changed mark left behind would raise the save question for a file that is no longer
// open.
TEST_F(PageFixture, MovedFileLeavesTheListAndThePage)
{
    QTemporaryDir other;
    page.lvDatabaseItemClick(Row("V.VLT"));
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoTextChanged("edited");
    // The folder to move to is asked for in a box, and this text is its answer.
    dialogs.QueueText(other.path());
    page.MoveFileToFolder();
    EXPECT_TRUE(QFileInfo::exists(other.filePath("V.VLT")));
    EXPECT_EQ(page.lvDatabase->topLevelItemCount(), 1);
    EXPECT_FALSE(page.VTdbFileOpen());
    EXPECT_FALSE(page.DatabaseFileChanged());
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 0);
}

// A valve-train file that cannot be opened is told with what failed first.
TEST_F(PageFixture, ADamagedValveTrainFileIsToldHeadlineFirst)
{
    // The first 900 bytes replace the whole file while its row stays in the list, so the fault
    // shows at opening and not at listing.
    Put("V.VLT", fixtures::ValveTrainFile(4, 3, 720, false, Lift).left(900));
    page.lvDatabaseItemClick(Row("V.VLT"));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("The valve-train test was not opened.\r\n")) << dialogs.MessageTexts()[0].toStdString();
    EXPECT_TRUE(dialogs.MessageTexts()[0].contains("V.VLT"));
    EXPECT_FALSE(page.VTdbFileOpen());
}

// An opening that fails after the save question must leave the page on the old file. The row
// number, the marked row, the visible view, the editor and the target of the next save are checked
// one by one, since each could already have moved to the clicked row.
TEST_F(PageFixture, DamagedFileGivesAMessageAndKeepsTheOpenFile)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    // Kept before the click, to compare with the row number after the failed opening.
    const int openRow = basMorvanel::DatabaseItemIndex;
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.txtVTdbCheckInfoData->setText("Typed");
    page.CheckInfoTextChanged("Typed");
    Put("C.CYC", fixtures::CycleFile(1, 4, 3).left(3000));
    dialogs.QueueAnswer(dialogs::vbNo);
    page.lvDatabaseItemClick(Row("C.CYC"));
    // Two boxes in this order: the question about the edit of V.VLT, then the message that C.CYC
    // did not open.
    ASSERT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(dialogs.MessageTexts()[1].startsWith("The cycle test was not opened.\r\n")) << dialogs.MessageTexts()[1].toStdString();
    EXPECT_TRUE(dialogs.MessageTexts()[1].contains("C.CYC"));
    EXPECT_TRUE(page.Document().ValveTrainOpen());
    EXPECT_EQ(page.Document().FileName(), dir.filePath("V.VLT"));
    // The page as it was: its row and its view; the edit was dropped by the No, so the list and the
    // editor show the file's text.
    EXPECT_EQ(basMorvanel::DatabaseItemIndex, openRow);
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("V.VLT"));
    // isVisibleTo asks whether the view would show if its parent did, so it gives an answer
    // although the page itself is not shown in this test.
    EXPECT_TRUE(page.ValveTraindb->isVisibleTo(page.picGraphBox));
    EXPECT_FALSE(page.Cycledb->isVisibleTo(page.picGraphBox));
    EXPECT_FALSE(page.DatabaseFileChanged());
    EXPECT_EQ(page.txtVTdbCheckInfoData->text(), "VT-3");
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItem(0)->text(1), "VT-3");
    // A further edit reaches the open file's record, and the save names its own row.
    page.CheckInfoTextChanged("Typed again");
    EXPECT_EQ(vb::TrimFixed(page.Document().ValveTrain().checkInfo.TestNumber), "Typed again");
    ASSERT_TRUE(page.SaveDatabaseFile());
    // A save that went by the clicked row would have put this text on the row of C.CYC; the next
    // line checks that C.CYC still shows its own number.
    EXPECT_EQ(Row("V.VLT")->text(0), "Typed again");
    EXPECT_EQ(Row("C.CYC")->text(0), "T-17");
}

// Answering Yes when the file cannot be written must stop the click that asked. The file stays
// open with its edit and its changed mark, so the user can try again.
TEST_F(PageFixture, AFailedSaveKeepsTheFileOpenWithItsEdits)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    const int openRow = basMorvanel::DatabaseItemIndex;
    page.ShiftCounts(true);
    const QString path = dir.filePath("V.VLT");
    const QFile::Permissions before = QFile::permissions(path);
    // Without write permission the save fails in a way the test can undo later.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup));
    dialogs.QueueAnswer(dialogs::vbYes);
    page.lvDatabaseItemClick(Row("C.CYC"));
    // Given back before the first assertion, because a failing ASSERT leaves the test at once and
    // the file would remain read-only.
    QFile::setPermissions(path, before);
    ASSERT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(dialogs.MessageTexts()[1].startsWith("The file could not be saved."));
    EXPECT_TRUE(page.VTdbFileOpen()) << "the other file is not opened";
    EXPECT_FALSE(page.CycledbFileOpen());
    EXPECT_TRUE(page.DatabaseFileChanged());
    // 546 in the record in memory, the 545 of the file plus the shift.
    EXPECT_EQ(page.Document().ValveTrain().data.At(1, 10), Lift(1, 10) + 1) << "the edit is kept";
    EXPECT_EQ(basMorvanel::DatabaseItemIndex, openRow);
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("V.VLT"));
    // Writable again, the same click asks again and this time saves and opens.
    dialogs.QueueAnswer(dialogs::vbYes);
    // The same click as before: the file is still marked as changed, so the question comes a
    // second time and now the save succeeds.
    page.lvDatabaseItemClick(Row("C.CYC"));
    EXPECT_TRUE(page.CycledbFileOpen());
    ValveTrainFile back;
    ASSERT_TRUE(ReadValveTrainFile(path, back, nullptr));
    EXPECT_EQ(back.data.At(1, 10), Lift(1, 10) + 1);
}

// Listing again must reset both the order and the remembered direction. If just the rows were
// sorted anew, the next click on the date column would flip from the wrong state and leave the
// list as it was.
TEST_F(PageFixture, ListingAFolderAgainSortsDescendingByDateAndResetsTheDirection)
{
    page.ColumnClick(3);  // the first click flips: ascending by date
    // Column 5 holds the file name. V.VLT comes first in ascending order because its date is older
    // than that of C.CYC.
    EXPECT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "V.VLT");
    page.LoadDatabaseInfo(dir.path());
    EXPECT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "C.CYC") << "newest first again";
    page.ColumnClick(3);  // flips the order the list shows: ascending
    EXPECT_FALSE(page.SortDescending);
    EXPECT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "V.VLT");
}

// Ties three things to fixed places: the field key, the row it is shown in and the row number
// remembered between files.
TEST_F(PageFixture, CheckInfoListHoldsFortyThreeRowsAndSelectsTheRowChosenLast)
{
    ValveTrainFile f;
    ASSERT_TRUE(ReadValveTrainFile(dir.filePath("V.VLT"), f, nullptr));
    // Stored with blanks around it; the list below has to show 520 without them.
    SetField(f.checkInfo, *CheckInfoFieldByKey("SpringRate"), "  520 ");
    ASSERT_TRUE(WriteValveTrainFile(dir.filePath("V.VLT"), f, nullptr));
    // The remembered row counts from 1, so 13 stands for item 12, the spring rate. It is set
    // before the opening, which then selects that row.
    page.DatabaseCheckInfoIndex = 13;
    page.lvDatabaseItemClick(Row("V.VLT"));
    QTreeWidget* list = page.lvdbCheckInfo;
    ASSERT_EQ(list->topLevelItemCount(), 43);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Test Number");
    EXPECT_EQ(list->topLevelItem(12)->text(0), "Valve Spring Rate");
    EXPECT_EQ(list->topLevelItem(12)->text(1), "520");
    EXPECT_EQ(list->topLevelItem(42)->text(0), "Comments");
    EXPECT_EQ(list->topLevelItem(42)->text(1), "a comment");
    EXPECT_EQ(list->currentItem(), list->topLevelItem(12));
}

// Uses a lift curve with one known bounce to check that the analysis follows the step shown and is
// made again after a shift.
TEST_F(PageFixture, TheShownStepsBouncesAreFoundAndFollowAShift)
{
    // Column 2 closes near degree 517 and bounces from 560 to 570, highest at 565.
    auto bouncing = [](int c, int d) {
        // The other columns keep the plain triangle, which gives step 1 a curve without a bounce
        // for the last check.
        if (c != 2)
            return Lift(c, d);
        // A steeper triangle between degrees 200 and 520: 500 at both ends and 2500 at 360. At
        // degree 517 it is 500 + 2000 * 3 / 160 = 537, close to the base line, so the valve counts
        // as closed a little before 520.
        if (d >= 200 && d <= 520)
            return 500 + 2000 * (160 - std::abs(360 - d)) / 160;
        if (d >= 560 && d <= 570)
            return d == 565 ? 800 : 700;
        return 500;
    };
    Put("B.VLT", fixtures::ValveTrainFile(4, 3, 720, false, bouncing));
    page.LoadDatabaseInfo(dir.path());
    page.lvDatabaseItemClick(Row("B.VLT"));
    page.ShowStep(2);
    const records::RPM& a = page.StepAnalysis();
    // A range and not one degree, since closing is found where the curve nears its base and not at
    // a sharp edge.
    EXPECT_GE(a.ClosingDegree(), 515);
    EXPECT_LE(a.ClosingDegree(), 520);
    ASSERT_EQ(a.Bumps().size(), 1u);
    EXPECT_EQ(a.Bumps()[0].startDegree, 560);
    EXPECT_EQ(a.Bumps()[0].endDegree, 570);
    EXPECT_EQ(a.Bumps()[0].peakDegree, 565);
    page.ShiftDegrees(true);
    ASSERT_EQ(page.StepAnalysis().Bumps().size(), 1u);
    // One shift moves the samples by one degree, so the bounce that began at 560 begins at 561. An
    // analysis kept from before the shift would still say 560.
    EXPECT_EQ(page.StepAnalysis().Bumps()[0].startDegree, 561);
    page.ShowStep(1);
    EXPECT_TRUE(page.StepAnalysis().Bumps().empty()) << "the triangle of step 1 has no bounce";
}

// Works out each drawn point from the fixture's value formula, so a wrong signal, step, cycle or
// scale would each give another number.
TEST_F(PageFixture, CycleFileIsDrawnAndReadOut)
{
    // The strip chart draws the actual RPM (signal 8) and the commanded RPM (signal 13) from 0 to
    // 200000; the fixture's value of step s, cycle c is v * 10000 + s * 100 + c.
    records::CycleFile f;
    ASSERT_TRUE(records::ReadCycleFile(dir.filePath("C.CYC"), f, nullptr));
    records::ControlInfo& r = f.controls[0];
    r.NumSignals = 2;
    const int16_t sets[2] = {8, 13};
    for (int k = 1; k <= 2; ++k) {
        // The numbers of the signals differ from the data slots they are read from: signals 8 and
        // 13 are expected from slots 10 and 15 below.
        r.DataSetSignal(k) = sets[k - 1];
        r.DataSetLow(k) = 0;
        r.DataSetHigh(k) = 200000;
    }
    ASSERT_TRUE(records::WriteCycleFile(dir.filePath("C.CYC"), f, nullptr));
    page.lvDatabaseItemClick(Row("C.CYC"));
    ASSERT_TRUE(page.CycledbFileOpen());
    ASSERT_EQ(page.StrStripChartdb->NumChannels(), 2);
    // 3 cycles of 4 steps; steps 1 and 3 are collected: a point at x 1, 3, 5, ... after the origin.
    for (int ch = 0; ch < 2; ++ch) {  // the chart counts its channels from 0
        const QList<QPointF> points = page.StrStripChartdb->Points(ch);
        // The origin and two collected steps in each of three cycles: 1 + 3 * 2 = 7.
        ASSERT_EQ(points.size(), 7) << ch;
        EXPECT_EQ(points[0], QPointF(0, 0));
        const int slot = ch == 0 ? 10 : 15;
        for (int i = 1; i < 7; ++i) {
            // Points 1 and 2 belong to cycle 1, 3 and 4 to cycle 2, 5 and 6 to cycle 3; the odd
            // ones are step 1, the even ones step 3. Point 4 is thus cycle 2, step 3, at x = 4 * 1
            // + 3 = 7.
            const int cycle = (i - 1) / 2 + 1, step = (i - 1) % 2 ? 3 : 1;
            EXPECT_EQ(points[i].x(), 4 * (cycle - 1) + step) << ch << " " << i;
            // The range 0 to 200000 is spread over a chart height of 5000. For slot 10, step 1,
            // cycle 1 the value 100101 stands at 100101 / 200000 * 5000 = 2502.525.
            EXPECT_NEAR(points[i].y(), (slot * 10000.0 + step * 100 + cycle) / 200000 * 5000, 0.01) << ch << " " << i;
        }
    }
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItem(0)->text(1), "T-17");
    page.UpdateStripValues(6.5);
    // An x of 6.5 is read as position 6 = 4 * (2 - 1) + 2, so cycle 2, step 2. The value is 10 *
    // 10000 + 2 * 100 + 2 = 100202; step 2 has no drawn point, yet its value is read out.
    EXPECT_EQ(page.StrStripChartdb->CaptionLine(1), "Current Cycle: 2 Current Step: 2 Value: 100202");
}

// Opens and closes a file by way of the port and looks for leftovers of it: traces, numbers,
// colours, line widths, labels and check info. Entering the page, choosing a folder and a click on
// the navigation bar are tried in turn.
TEST(DatabasePort, EnteringThePageShowsTheReadOutWindowBesideTheValveTrainViewOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"), fixtures::ValveTrainFile(2, 1, 720, false, Lift)));
    basMorvanel::DatabaseVersionNumber = 5;
    QWidget host;
    DatabasePort port(&host);
    port.ShowDataFolder(dir.path());
    port.EnterPage();
    EXPECT_EQ(port.Page().lvDatabase->topLevelItemCount(), 1);
    EXPECT_FALSE(port.Page().frmDatabaseInfo->isVisible()) << "not over the cycle view's read-out line";
    EXPECT_EQ(port.DatabaseInfo(), nullptr) << "no valve-train view shown yet";
    port.Page().lvDatabaseItemClick(port.Page().lvDatabase->topLevelItem(0));
    // A second entry while a file is open; the checks that follow are about the state it leaves.
    port.EnterPage();
    // Entering again closes the file: no read-out of zeros, no valve-train view of no file.
    EXPECT_FALSE(port.Page().frmDatabaseInfo->isVisible()) << "entering again, with no file open";
    EXPECT_FALSE(port.Page().ValveTraindb->isVisibleTo(port.Page().picGraphBox));
    // With no file selected nothing of the last one stays shown.
    DatabasePage& page = port.Page();
    EXPECT_FALSE(page.VTdbFileOpen());
    EXPECT_TRUE(page.vtStripChartdb->Points(0).isEmpty());
    // The read-out of no file is zeros in the same formats the values have, three plain numbers
    // and three with three decimals.
    const QStringList readOut{page.lblDataBaseLineRPM->text(), page.lblDataRPM->text(), page.lblDegreeData->text(),
                              page.lblDataData->text(), page.lblBaselineData->text(), page.lblDeltaData->text()};
    EXPECT_EQ(readOut, (QStringList{"0", "0", "0", "0.000", "0.000", "0.000"}));
    // With a file open this value is written in the colour of its trace, so emptying the page has
    // to put the colour back too.
    EXPECT_EQ(page.lblDataData->palette().color(QPalette::WindowText), page.frmDatabaseInfo->palette().color(QPalette::WindowText))
        << "not in the last file's data colour";
    EXPECT_FALSE(page.lblDeltaData->autoFillBackground());
    EXPECT_EQ(page.txtVTdbBaselineLineWidth->text(), "");
    EXPECT_EQ(page.txtVTdbSmooth->text(), "");
    // A swatch without a file goes back to the default palette, which shows that no colour of the
    // last file is kept.
    EXPECT_EQ(page.picVTdbDataColor->palette(), QPalette());
    EXPECT_EQ(page.lblVTStripTicdb[9]->text(), "");
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 0);
    // So after another folder is chosen.
    page.lvDatabaseItemClick(page.lvDatabase->topLevelItem(0));
    ASSERT_FALSE(page.vtStripChartdb->Points(0).isEmpty());
    QTemporaryDir other;
    port.ShowDataFolder(other.path());
    EXPECT_EQ(page.lvDatabase->topLevelItemCount(), 0);
    EXPECT_TRUE(page.vtStripChartdb->Points(0).isEmpty()) << "no old trace beside an empty list";
    EXPECT_EQ(page.lblDataData->text(), "0.000");
    EXPECT_EQ(page.txtVTdbDataLineWidth->text(), "");
    port.ShowDataFolder(dir.path());
    page.lvDatabaseItemClick(page.lvDatabase->topLevelItem(0));
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 43);
    port.CheckForChangesToVTDatabase();
    EXPECT_EQ(port.Page().lvdbCheckInfo->topLevelItemCount(), 0) << "a click on the bar empties the list";
    port.UnloadWindows();
    EXPECT_FALSE(port.Page().frmDatabaseInfo->isVisible());
}

// After its question the page brings back its tool windows unless told not to. On the way to
// another page that would put the read-out window over it, so this order of calls is tested with
// an edited file, which is what raises the question.
TEST(DatabasePort, LeavingWithAnEditedFileLeavesTheReadOutWindowClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"), fixtures::ValveTrainFile(2, 1, 720, false, Lift)));
    basMorvanel::DatabaseVersionNumber = 5;
    dialogs::ScopedScriptedDialogs dialogs;
    QWidget host;
    host.resize(900, 600);
    DatabasePort port(&host);
    host.show();
    port.ShowDataFolder(dir.path());
    port.EnterPage();
    port.Page().lvDatabaseItemClick(port.Page().lvDatabase->topLevelItem(0));
    port.Page().ShiftCounts(true);
    // Without the window open at this point, the check for a closed window at the end would show
    // nothing.
    ASSERT_TRUE(port.Page().frmDatabaseInfo->isVisible());
    // The navigation bar: the windows are unloaded, then the questions are asked.
    port.UnloadWindows();
    dialogs.QueueAnswer(dialogs::vbNo);
    port.CheckForChangesToVTDatabase();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the File V.VLT?"});
    EXPECT_FALSE(port.Page().frmDatabaseInfo->isVisible()) << "not brought back over the next page";
    EXPECT_FALSE(port.Page().DatabaseFileChanged());
}

// Covers two uses of the cycle chart's scale: stepping the labels through the data sets, and
// hiding them while zoomed and bringing them back.
TEST_F(PageFixture, CycleLabelsFollowDoubleClicksAndZoomRestores)
{
    records::CycleFile f;
    ASSERT_TRUE(records::ReadCycleFile(dir.filePath("C.CYC"), f, nullptr));
    records::ControlInfo& r = f.controls[0];
    r.NumSignals = 3;
    // Three different ranges on the same signal, so the labels tell which data set they belong to.
    const float ranges[3][2] = {{0, 10000}, {1000, 3000}, {0, 7}};
    for (int k = 1; k <= 3; ++k) {
        r.DataSetSignal(k) = 8;
        r.DataSetLow(k) = ranges[k - 1][0];
        r.DataSetHigh(k) = ranges[k - 1][1];
        r.DataSetDescription(k) = QStringLiteral("set %1").arg(k);
    }
    ASSERT_TRUE(records::WriteCycleFile(dir.filePath("C.CYC"), f, nullptr));
    page.lvDatabaseItemClick(Row("C.CYC"));
    ASSERT_EQ(page.StrStripChartdb->NumChannels(), 3);
    EXPECT_EQ(page.lblStripTicdb[5]->text(), "10000");
    std::vector<int> channels;
    // Four steps over three data sets, starting from the first, show the return from 3 to 1.
    for (int i = 0; i < 4; ++i) {
        page.ChangeStripChartLabelsdb();
        channels.push_back(page.CycledbStripChartChannel);
        if (i == 0) {
            QStringList texts;
            for (QLabel* l : page.lblStripTicdb)
                texts << l->text();
            // Data set 2 runs from 1000 to 3000, so its six labels lie 2000 / 5 = 400 apart.
            EXPECT_EQ(texts.join(','), "1000,1400,1800,2200,2600,3000");
            EXPECT_EQ(page.StrStripChartdb->Caption(), "set 2");
        }
    }
    EXPECT_EQ(channels, (std::vector<int>{2, 3, 1, 2}));

    page.StrStripChartdb->setCursorX(3);
    page.StrStripChartdb->setCursorY(2500);
    // The window of the unzoomed chart, kept to compare with the window after zooming back.
    const double left = page.StrStripChartdb->WindowLeft(), right = page.StrStripChartdb->WindowRight();
    page.ChangeCycleZoomWindow(5);
    // The window is laid around the cursor: x 3 with 2 on each side gives 1 to 5.
    EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowLeft(), 1);
    EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowRight(), 5);
    EXPECT_TRUE(page.lblStripTicdb[0]->isHidden());
    // A second zoom on top of the first. The return to full size must still give the window from
    // before the first one and not the one this step replaces.
    page.ChangeCycleZoomWindow(1);
    page.ChangeCycleZoomWindow(10);
    EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowLeft(), std::round(left));
    EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowRight(), std::round(right));
    EXPECT_FALSE(page.lblStripTicdb[0]->isHidden());
}

// Checks what the printing side is handed: the open document, the graph kind, the scale labels and
// the function that locks the view.
TEST_F(PageFixture, PrintGoesToThePrintingPortWithTheView)
{
    struct Recorder : ports::Printing {
        int graphType = -1;
        QStringList labels;
        QString file;
        void PrintValveTrain(const records::TestDocument& d, const ports::ValveTrainView& v) override
        {
            graphType = v.graphType;
            labels = v.scaleLabels;
            file = d.FileName();
            // The lock is set here and not released, so the state during printing can still be
            // checked after the call.
            v.lockView(true);
        }
    } recorder;
    // The port makes its own page, and the fixture's page and its Row lookup are not used here.
    // That is why the row is searched by file name in column 5.
    QWidget host;
    DatabasePort port(&host, &recorder);
    DatabasePage& p = port.Page();
    p.resize(900, 600);
    p.ShowFolder(dir.path());
    p.lvDatabaseItemClick(p.lvDatabase->findItems("V.VLT", Qt::MatchExactly, 5).value(0));
    p.onPrintValveTrain();
    EXPECT_EQ(recorder.file, dir.filePath("V.VLT"));
    EXPECT_EQ(recorder.graphType, 0);
    // value gives an empty text when the index does not exist, so a short list fails the
    // comparison and does not crash the test.
    EXPECT_EQ(recorder.labels.value(9), "0.900");
    EXPECT_FALSE(p.lvDatabase->isEnabled()) << "the view is locked while pages print";
}

// Compares the labels first with the grid they stand at and then with those handed to the printer,
// so that screen and paper agree.
TEST_F(PageFixture, ScaleLabelsAtOpeningStandOnTheGridAndArePrinted)
{
    struct Recorder : ports::Printing {
        QStringList labels;
        void PrintCycle(const records::TestDocument&, const ports::CycleView& v) override { labels = v.scaleLabels; }
    } recorder;
    QWidget host;
    DatabasePort port(&host, &recorder);
    DatabasePage& p = port.Page();
    p.resize(900, 600);
    // One range from zero, one that starts above it and one that crosses it; an offset or a sign
    // lost in the calculation shows in the last two.
    const std::pair<float, float> ranges[] = {{0, 10000}, {1000, 3000}, {-50, 50}};
    for (const auto& [low, high] : ranges) {
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        RewriteCycleFile(dir.filePath("C.CYC"), [&](records::ControlInfo& r) {
            r.DataSetLow(1) = low;
            r.DataSetHigh(1) = high;
        });
        p.ShowFolder(dir.path());
        p.lvDatabaseItemClick(p.lvDatabase->findItems("C.CYC", Qt::MatchExactly, 5).value(0));
        ASSERT_TRUE(p.CycledbFileOpen());
        // Label j names the value of grid line j, counted up from the bottom of the plot.
        const int gaps = p.StrStripChartdb->YDivisions();
        // Asserted before the loop, as the loop uses this number to index the six labels; more
        // than five gaps would run past the array.
        ASSERT_EQ(gaps, 5);
        QStringList shown;
        for (int j = 0; j <= gaps; ++j) {
            shown << p.lblStripTicdb[static_cast<size_t>(j)]->text();
            // For 1000 to 3000, label 2 must read 1000 + 2000 * 2 / 5 = 1800; for -50 to 50, label
            // 1 must read -30.
            EXPECT_NEAR(vb::Val(shown.last()), low + (high - low) * j / gaps, 1) << j;
        }
        p.onPrintCycle();
        EXPECT_EQ(recorder.labels, shown);
    }
}

// A text wider than the list must not be cut off: the column grows to the width the text needs and
// the list scrolls sideways.
TEST_F(PageFixture, LongCheckInfoDataShowsWholeWithAScrollBar)
{
    records::CycleFile f;
    ASSERT_TRUE(records::ReadCycleFile(dir.filePath("C.CYC"), f, nullptr));
    const QString longText = QStringLiteral("Morvanel rig, head 4, exhaust side, 2nd run");
    f.checkInfo.ObjectOfTest = longText;
    ASSERT_TRUE(records::WriteCycleFile(dir.filePath("C.CYC"), f, nullptr));
    // Shown so that the list has a real size and its scroll bar can be visible.
    page.show();
    page.lvDatabaseItemClick(Row("C.CYC"));
    QTreeWidget* list = page.lvdbCheckInfo;
    QTreeWidgetItem* row = nullptr;
    // Found by its text, so the test does not depend on the place of this field in the list.
    for (int i = 0; i < list->topLevelItemCount() && !row; ++i)
        if (list->topLevelItem(i)->text(1) == longText)
            row = list->topLevelItem(i);
    ASSERT_TRUE(row);
    common::DoEvents();  // the scroll bar follows the columns on the next layout
    const QModelIndex cell = list->indexFromItem(row, 1);
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    // The size hint of the cell's delegate is the width needed to draw the text whole, in the font
    // of the list.
    EXPECT_GE(list->columnWidth(1), list->itemDelegateForIndex(cell)->sizeHint(opt, cell).width());
    EXPECT_GT(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

// The menu commands act on the open file, so a right click has to open the clicked row before the
// menu appears. Otherwise "Delete File" would remove another file than the one pointed at.
TEST_F(PageFixture, RightClickActsOnTheRowClicked)
{
    page.show();
    page.lvDatabaseItemClick(Row("V.VLT"));
    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    const auto rightClick = [&](const QString& file) {
        // Emptied before each click, so that a menu left from the click before cannot pass for a
        // new one.
        shown = nullptr;
        // Looked up at each click, because sorting and opening may have moved the row.
        const QPoint at = page.lvDatabase->visualItemRect(Row(file)).center();
        QTest::mousePress(page.lvDatabase->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(page.lvDatabase->viewport(), Qt::RightButton, {}, at);
    };
    // The open file's own row, after a sort forgot its place: its menu, nothing opened again.
    page.ColumnClick(6);
    rightClick("V.VLT");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Find(shown, "&Goto RPM"));
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("V.VLT"));

    // Another row: its file is opened (after the save question) and the menu is its own.
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoTextChanged("edited");
    dialogs.QueueAnswer(dialogs::vbNo);
    rightClick("C.CYC");
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the File V.VLT?"});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Find(shown, "Goto &Cycle")) << "the cycle menu of the row clicked";
    EXPECT_TRUE(page.CycledbFileOpen());
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("C.CYC"));
    // The mark for a held right button must be gone once the click is done.
    EXPECT_FALSE(page.RightButtonDown);

    // "Delete File" names the row's file with its description, and deletes that file only.
    dialogs.Clear();
    dialogs.QueueAnswer(dialogs::vbYes);
    // Triggered from the menu the click gave, so the file deleted is the one that menu was built
    // for.
    Find(shown, "Delete File")->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Are you sure you want to send \"C.CYC\" (T-17) to the trash?"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("C.CYC")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("V.VLT")));
}

// When the opening fails the page keeps the old file, and a menu shown now would act on that file
// while the user pointed at another row.
TEST_F(PageFixture, RightClickOnARowThatDoesNotOpenShowsNoMenu)
{
    page.show();
    page.lvDatabaseItemClick(Row("V.VLT"));
    QTreeWidgetItem* other = Row("C.CYC");
    // Removed after the folder was listed: the row is still there to click, while the opening has
    // nothing to read.
    QFile::remove(dir.filePath("C.CYC"));
    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    const QPoint at = page.lvDatabase->visualItemRect(other).center();
    QTest::mousePress(page.lvDatabase->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(page.lvDatabase->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << "the opening's message";
    EXPECT_EQ(shown, nullptr) << "no menu that would act on another file than the row clicked";
    EXPECT_TRUE(page.VTdbFileOpen());
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("V.VLT"));
}

// Removing the open file, by deleting or by moving, must empty both views and not just the one in
// use. Read-outs are moved off zero first, so that zeros afterwards prove a reset.
TEST_F(PageFixture, RemovingTheOpenFileEmptiesTheView)
{
    // A second cycle file whose values differ from the first one's.
    records::CycleFile f;
    ASSERT_TRUE(records::ReadCycleFile(dir.filePath("C.CYC"), f, nullptr));
    f.controls[0].NumSignals = 1;
    f.controls[0].DataSetSignal(1) = 8;
    ASSERT_TRUE(records::WriteCycleFile(dir.filePath("C.CYC"), f, nullptr));
    for (int step = 0; step <= f.info.NumberOfSteps; ++step)
        for (int cycle = 0; cycle <= f.info.NumberCyclesComplete; ++cycle)
            for (int slot = 0; slot < 16; ++slot)
                f.data.Set(slot, step, cycle, 7);
    ASSERT_TRUE(records::WriteCycleFile(dir.filePath("D.CYC"), f, nullptr));
    // A file opened after another reads out its own values at the cursor.
    page.LoadDatabaseInfo(dir.path());
    page.lvDatabaseItemClick(Row("C.CYC"));
    page.UpdateStripValues(6.5);
    page.lvDatabaseItemClick(Row("D.CYC"));
    // The cursor was moved in the first file and not since, so the opening itself has to read out
    // the new file at that place.
    EXPECT_EQ(page.StrStripChartdb->CaptionLine(1).toStdString(), "Current Cycle: 2 Current Step: 2 Value: 7");
    QTemporaryDir other;
    struct Case {
        const char* file;
        std::function<void()> remove;
    } cases[] = {
        {"V.VLT", [&] { page.DeleteFile(); }},
        {"C.CYC", [&] { dialogs.QueueText(other.path()); page.MoveFileToFolder(); }},
    };
    for (const Case& c : cases) {
        page.LoadDatabaseInfo(dir.path());
        page.lvDatabaseItemClick(Row(c.file));
        // Both read-outs are moved for either file kind, which gives each view something to be
        // cleared.
        page.UpdateStripValues(6.5);
        page.UpdateVTStripValues(200, false);
        ASSERT_FALSE((page.CycledbFileOpen() ? page.StrStripChartdb : page.vtStripChartdb)->Points(0).isEmpty()) << c.file;
        // The Yes is for the question before deleting. A move takes its folder from the text
        // queued in its own case.
        dialogs.QueueAnswer(dialogs::vbYes);
        c.remove();
        ASSERT_FALSE(QFileInfo::exists(dir.filePath(c.file))) << c.file;
        // Both charts are checked trace by trace, whichever of them had shown the file.
        for (display::Strip* chart : {page.StrStripChartdb, page.vtStripChartdb})
            for (int t = 0; t < chart->NumChannels(); ++t)
                EXPECT_TRUE(chart->Points(t).isEmpty()) << c.file << " trace " << t;
        EXPECT_EQ(page.StrStripChartdb->CaptionLine(1), "Current Cycle: 0 Current Step: 0 Value: 0") << c.file;
        const QStringList readOut{page.lblDataBaseLineRPM->text(), page.lblDataRPM->text(), page.lblDegreeData->text(),
                                  page.lblDataData->text(), page.lblBaselineData->text(), page.lblDeltaData->text()};
        EXPECT_EQ(readOut, (QStringList{"0", "0", "0", "0.000", "0.000", "0.000"})) << c.file;
        for (QLabel* l : page.lblStripTicdb)
            EXPECT_EQ(l->text(), "") << c.file;
        for (QLabel* l : page.lblVTStripTicdb)
            EXPECT_EQ(l->text(), "") << c.file;
        EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 0) << c.file;
        EXPECT_EQ(page.txtCycledbDataDescription->text(), "") << c.file;
        EXPECT_EQ(page.txtVTdbDataLineWidth->text(), "") << c.file;
        EXPECT_EQ(page.picVTdbDataColor->palette(), QPalette()) << c.file;
    }
}

// Opening fills the property boxes from data set 1, and choosing another entry shows that data
// set. Neither may mark the file as changed, or the save question would come up for a file nobody
// edited.
TEST_F(PageFixture, OpeningACycleFileFillsTheGraphPropertiesOfSignalOne)
{
    ASSERT_NO_FATAL_FAILURE(RewriteCycleFile(
        dir.filePath("C.CYC"), [](records::ControlInfo& r) { r.DataSetDescription(2) = QStringLiteral("Commanded RPM"); }));
    page.lvDatabaseItemClick(Row("C.CYC"));
    EXPECT_EQ(page.cmbCycledbSignal->currentText(), "1");
    EXPECT_EQ(page.txtCycledbDataDescription->text(), "Actual RPM");
    EXPECT_EQ(page.txtCycledbDataLineWidth->text(), "3");
    EXPECT_EQ(page.picCycledbDataColor->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_FALSE(page.DatabaseFileChanged()) << "filling the boxes is no edit";
    page.cmbCycledbSignal->setCurrentIndex(1);
    // QComboBox sends activated for a choice by the user but not for setCurrentIndex, so the test
    // sends it itself.
    emit page.cmbCycledbSignal->activated(1);
    EXPECT_EQ(page.txtCycledbDataDescription->text(), "Commanded RPM");
    EXPECT_FALSE(page.DatabaseFileChanged()) << "showing another signal is no edit";
}

// The six columns have to fill the list without a sideways scroll bar, with the first two equally
// wide.
TEST_F(PageFixture, FileListColumnsShareTheListsWidthWhenThePageFirstShows)
{
    // Listed while the page was hidden: the columns are sized when the list gets its width.
    page.show();
    // The widths are worked out from the visible list, so the test waits until the window is
    // really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const int width = page.lvDatabase->viewport()->width();
    int sum = 0;
    for (int c = 0; c < 6; ++c)
        sum += page.lvDatabase->columnWidth(c);
    EXPECT_GE(page.lvDatabase->columnWidth(0), width / 8);
    EXPECT_EQ(page.lvDatabase->columnWidth(0), page.lvDatabase->columnWidth(1));
    // Up to two pixels may remain, which leaves room for rounding when the width is shared out;
    // more than the full width would need scrolling.
    EXPECT_GE(sum, width - 2);
    EXPECT_LE(sum, width);
}

// A zoom belongs to the file it was made in. The test zooms one view, opens a file of the other
// kind and expects the full window and the visible labels there.
TEST_F(PageFixture, NewlyOpenedFileStartsUnzoomedWithItsLabels)
{
    // Zoomed in one view, then a file of the other kind is opened.
    struct Case {
        const char* zoomedIn;
        const char* opened;
    };
    // The third pair repeats the first after V.VLT itself was zoomed in the second, so the
    // valve-train view is also tried with an old zoom behind it.
    const Case cases[] = {{"C.CYC", "V.VLT"}, {"V.VLT", "C.CYC"}, {"C.CYC", "V.VLT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zoomedIn) + " then " + c.opened);
        page.lvDatabaseItemClick(Row(c.zoomedIn));
        if (QString(c.zoomedIn) == "C.CYC") {
            page.StrStripChartdb->setCursorX(2);
            page.StrStripChartdb->setCursorY(2500);
            page.ChangeCycleZoomWindow(3);
        } else {
            page.vtStripChartdb->setCursorX(360);
            page.vtStripChartdb->setCursorY(2500);
            page.ChangeValveTrainZoomWindow(3);
        }
        page.lvdbCheckInfo->clear();
        page.lvDatabaseItemClick(Row(c.opened));
        EXPECT_EQ(page.VTdbZoomPercent, 10);
        if (QString(c.opened) == "C.CYC") {
            ASSERT_TRUE(page.CycledbFileOpen());
            EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowLeft(), 0);
            // Positions follow 4 * (cycle - 1) + step, so x 0 to 4 takes in the four steps of the
            // first cycle.
            EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowRight(), 4);
            EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowBottom(), 0);
            EXPECT_DOUBLE_EQ(page.StrStripChartdb->WindowTop(), 5000);
            for (QLabel* l : page.lblStripTicdb)
                EXPECT_FALSE(l->isHidden());
        } else {
            ASSERT_TRUE(page.VTdbFileOpen());
            EXPECT_DOUBLE_EQ(page.vtStripChartdb->WindowLeft(), 0);
            // The whole degree range of the valve-train file, on the same height of 5000 as the
            // cycle chart.
            EXPECT_DOUBLE_EQ(page.vtStripChartdb->WindowRight(), 720);
            EXPECT_DOUBLE_EQ(page.vtStripChartdb->WindowBottom(), 0);
            EXPECT_DOUBLE_EQ(page.vtStripChartdb->WindowTop(), 5000);
            for (QLabel* l : page.lblVTStripTicdb)
                EXPECT_FALSE(l->isHidden());
        }
    }
}

// A read-out value has the colour of its trace, and where that is hard to read on the window the
// label gets a background of its own. The test measures the contrast and does not fix which
// background is used, except on the black graph.
TEST_F(PageFixture, ReadOutValuesKeepTheTraceColoursAndReadWell)
{
    // Relative luminance of a colour from 0 (black) to 1 (white). Each channel is made linear
    // first, as the stored values follow the sRGB curve, and green weighs most because the eye is
    // most sensitive to it.
    auto luminance = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        // Goes from 1 for equal colours to 21 for black on white. Yellow has a luminance of about
        // 0.93, so on black it reaches 0.98 / 0.05, nearly 20, and on white just 1.05 / 0.98,
        // about 1.07.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Yellow delta on a black graph and on a white one; blue and red stay on the window's grey.
    for (const int32_t graphBack : {0x000000, 0xFFFFFF}) {
        SCOPED_TRACE(graphBack);
        records::ValveTrainFile f;
        ASSERT_TRUE(records::ReadValveTrainFile(dir.filePath("V.VLT"), f, nullptr));
        f.info.BaselineColor = 0xFF0000;
        f.info.DataLineColor = 0x0000FF;
        f.info.DeltaLineColor = 0x00FFFF;
        f.info.GraphBackColor = graphBack;
        ASSERT_TRUE(records::WriteValveTrainFile(dir.filePath("V.VLT"), f, nullptr));
        // In the second round V.VLT is still open from the first; opening the other file in
        // between makes the page read the rewritten one.
        page.lvDatabaseItemClick(Row("C.CYC"));
        page.lvDatabaseItemClick(Row("V.VLT"));
        ASSERT_TRUE(page.VTdbFileOpen());
        const QColor window = page.frmDatabaseInfo->palette().color(QPalette::Window);
        const std::pair<QLabel*, int32_t> values[] = {{page.lblBaselineData, 0xFF0000}, {page.lblDataData, 0x0000FF},
                                                      {page.lblDeltaData, 0x00FFFF}};
        for (const auto& [label, colour] : values) {
            const QColor text = label->palette().color(QPalette::WindowText);
            // A label that does not fill its background shows the window behind it, so the
            // contrast is taken against the colour that is really seen.
            const QColor back = label->autoFillBackground() ? label->palette().color(QPalette::Window) : window;
            EXPECT_EQ(text, common::OleToQColor(colour)) << label->objectName().toStdString();
            EXPECT_GE(contrast(text, back), 3.0) << text.name().toStdString() << " on " << back.name().toStdString();
        }
        EXPECT_FALSE(page.lblDataData->autoFillBackground()) << "red reads well on the window as it is";
        if (graphBack == 0)
            EXPECT_EQ(page.lblDeltaData->palette().color(QPalette::Window), QColor(Qt::black)) << "the graph's own background";
    }
}

// One rule for four boxes: whole numbers from 1 to 10. A refused text must leave the record, the
// changed mark and the box as they were, with a single message.
TEST_F(PageFixture, EveryWidthBoxTakesOnlyTheWidthsTheGraphsDraw)
{
    struct Box {
        const char* file;
        QLineEdit* edit;
        std::function<int()> stored;
    } boxes[] = {
        {"C.CYC", page.txtCycledbDataLineWidth, [&] { return page.Document().Cycle().controls[page.Document().StripChartIndex() - 1].DataSetLineWidth(1); }},
        {"V.VLT", page.txtVTdbBaselineLineWidth, [&] { return page.Document().ValveTrain().info.BaselineWidth; }},
        {"V.VLT", page.txtVTdbDataLineWidth, [&] { return page.Document().ValveTrain().info.DataLineWidth; }},
        {"V.VLT", page.txtVTdbDeltaLineWidth, [&] { return page.Document().ValveTrain().info.DeltaLineWidth; }},
    };
    const struct {
        const char* typed;
        // Both sides of the upper limit are tried, 10 and 11, then the largest 16-bit number,
        // zero, a negative number, a fraction and a word.
        bool taken;
    } texts[] = {{"3", true}, {"10", true}, {"11", false}, {"50", false}, {"32767", false},
                 {"0", false}, {"-2", false}, {"2.5", false}, {"abc", false}};
    const QString refusal = "Line Width takes a whole number of pixels from 1 to 10.";
    for (const Box& b : boxes) {
        for (const auto& t : texts) {
            page.LoadDatabaseInfo(dir.path());
            page.lvDatabaseItemClick(Row(b.file));
            // Each text starts with an unchanged file, so the mark found after Enter comes from
            // this text alone.
            page.Document().SetChanged(false);
            // Read through the function on each use, because opening a file fills the document
            // again.
            const int before = b.stored();
            dialogs.Clear();
            // setText puts the whole text in at once, without keystrokes, so Enter is where it
            // gets judged.
            b.edit->setText(QString::fromLatin1(t.typed));
            QTest::keyClick(b.edit, Qt::Key_Return);
            const std::string what = b.edit->objectName().toStdString() + " " + t.typed;
            if (t.taken) {
                EXPECT_EQ(b.stored(), QString::fromLatin1(t.typed).toInt()) << what;
                EXPECT_TRUE(page.DatabaseFileChanged()) << what;
                EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << what;
            } else {
                EXPECT_EQ(b.stored(), before) << what;
                EXPECT_FALSE(page.DatabaseFileChanged()) << what;
                EXPECT_EQ(dialogs.MessageTexts(), QStringList{refusal}) << what;
                // The refused text must not stay in the box, where it would look like the width in
                // use.
                EXPECT_EQ(b.edit->text(), QString::number(before)) << what << ": the box shows the width in force";
            }
        }
    }
}

// No to the question about an edited cycle file shows the file as it is on the disk in every widget of
// the cycle view: the description, the width, the colour swatches and the chart itself.
TEST_F(PageFixture, NoShowsTheCycleFileAgainInEveryWidgetOfTheView)
{
    // The graph and grid colours are given values different from the edits below, so that each
    // swatch has something to return to.
    ASSERT_NO_FATAL_FAILURE(RewriteCycleFile(dir.filePath("C.CYC"), [](records::ControlInfo& r) {
        r.TrackBackColor = 0x00FF00;
        r.XGridColor = 0xFFFFFF;
    }));
    page.show();
    page.lvDatabaseItemClick(Row("C.CYC"));
    const auto swatch = [](QWidget* w) { return w->palette().color(QPalette::Window); };
    // The chart is asked and not the record; selecting the channel comes first, because width and
    // colour are those of the selected one.
    const auto trace = [&](int t) {
        page.StrStripChartdb->setChannel(t);
        return std::pair<int, uint32_t>(page.StrStripChartdb->ChannelLineWidth(), page.StrStripChartdb->ChannelColor());
    };

    page.txtCycledbDataDescription->setText(QStringLiteral("Edited"));
    page.txtCycledbDataLineWidth->setText(QStringLiteral("7"));
    QTest::keyClick(page.txtCycledbDataLineWidth, Qt::Key_Return);  // a width is taken at Enter
    // The scripted colour dialog takes its colour as a decimal number in text form, with red in
    // the lowest byte, so this one is blue.
    dialogs.QueueText(QString::number(0xFF0000));
    QTest::mouseDClick(page.picCycledbDataColor, Qt::LeftButton);
    dialogs.QueueText(QString::number(0x000080));
    QTest::mouseDClick(page.picCycledbGraphColor, Qt::LeftButton);
    dialogs.QueueText(QString::number(0x808080));
    QTest::mouseDClick(page.picCycledbGridColor, Qt::LeftButton);
    ASSERT_TRUE(page.DatabaseFileChanged());
    // Makes sure that the edits had reached the chart. Otherwise finding the old look after the No
    // would prove nothing.
    ASSERT_EQ(trace(0), (std::pair<int, uint32_t>(7, 0xFF0000)));

    dialogs.Clear();
    dialogs.QueueAnswer(dialogs::vbNo);
    // No also gives true: the edits are dropped and the action that asked may go on. False is kept
    // for a save that failed.
    EXPECT_TRUE(page.CheckForChangesToVTDatabase());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Do you want to save the changes you\r\nmade to the File C.CYC?"});
    EXPECT_FALSE(page.DatabaseFileChanged());
    EXPECT_EQ(page.txtCycledbDataDescription->text(), "Actual RPM");
    EXPECT_EQ(page.txtCycledbDataLineWidth->text(), "3");
    EXPECT_EQ(swatch(page.picCycledbDataColor), common::OleToQColor(0x0000FF));
    EXPECT_EQ(swatch(page.picCycledbGraphColor), common::OleToQColor(0x00FF00));
    EXPECT_EQ(swatch(page.picCycledbGridColor), common::OleToQColor(0xFFFFFF));
    EXPECT_EQ(page.StrStripChartdb->Caption(), "Actual RPM");
    // The trace is red and 3 pixels wide again, so the chart was drawn from the file read back and
    // not just the boxes refilled.
    EXPECT_EQ(trace(0), (std::pair<int, uint32_t>(3, 0x0000FF)));
    EXPECT_EQ(page.StrStripChartdb->BackColor(), 0x00FF00u);
    EXPECT_FALSE(page.DatabaseFileChanged()) << "showing the file again is no edit";
}

// The ten labels must name the part of the scale that is visible, and a redraw or a change of step
// must not put the labels of the full scale back over a zoomed chart.
TEST_F(PageFixture, ZoomedValveTrainLabelsMatchTheDrawnRangeAfterEveryRedraw)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    ASSERT_TRUE(page.VTdbFileOpen());
    // Lift of chart height y on the file's scale (travel 0.5: Ymax 0.9, zero at 500, 0.9 at 5000).
    auto check = [&](const std::string& when) {
        display::Strip* chart = page.vtStripChartdb;
        const double bottom = chart->WindowBottom(), top = chart->WindowTop();
        for (int k = 0; k < 10; ++k) {
            // Label 9 stands at the top of the window and label 0 a tenth above its bottom.
            // Unzoomed, label 5 is at 5000 - 4 * 500 = 3000, which reads (3000 - 500) / 4500 * 0.9
            // = 0.5.
            const double y = top - (9 - k) * (top - bottom) / 10;
            // Labels show three decimals, so half of the last one is the most that rounding can
            // add.
            EXPECT_NEAR(page.lblVTStripTicdb[k]->text().toDouble(), (y - 500) / 4500 * 0.9, 0.0005)
                << when << ", label " << k << " in the window " << bottom << " to " << top;
            EXPECT_FALSE(page.lblVTStripTicdb[k]->isHidden()) << when << ", label " << k;
        }
    };
    page.vtStripChartdb->setCursorY(3000);
    page.UpdateVTStripValues(300, false);
    page.ChangeValveTrainZoomWindow(3);  // 30 %
    // The zoom has to narrow the height as well; with the full 5000 still shown, the checks below
    // would pass without testing anything.
    ASSERT_LT(page.vtStripChartdb->WindowTop() - page.vtStripChartdb->WindowBottom(), 5000);
    check("after the zoom");
    page.NewDrawDatabaseFile(page.VTdbGraphType);
    check("after a redraw");
    page.ShowStep(2);
    check("after a step change");
    page.ChangeValveTrainZoomWindow(0);
    check("at 5 %");
    page.ChangeValveTrainZoomWindow(10);
    EXPECT_EQ(page.lblVTStripTicdb[9]->text(), "0.900");
    EXPECT_EQ(page.lblVTStripTicdb[0]->text(), "0.000");
    check("at 100 %");
}

// Follows the boxes key by key. A key that makes the text a wrong width is refused at once, while
// a good text counts only when it is finished with Enter or by leaving the box.
TEST_F(PageFixture, WidthBoxesRefuseOnTheSpotAndKeepTheWidthInForce)
{
    struct Box {
        const char* file;
        QLineEdit* edit;
        std::function<int()> stored;
        std::function<int()> drawn;  // the width the chart draws the box's trace with
    } boxes[] = {
        {"C.CYC", page.txtCycledbDataLineWidth,
         [&] { return page.Document().Cycle().controls[page.Document().StripChartIndex() - 1].DataSetLineWidth(1); },
         [&] { return WidthDrawn(page.StrStripChartdb, 0); }},
        {"V.VLT", page.txtVTdbBaselineLineWidth, [&] { return page.Document().ValveTrain().info.BaselineWidth; },
         [&] { return WidthDrawn(page.vtStripChartdb, 0); }},
        {"V.VLT", page.txtVTdbDataLineWidth, [&] { return page.Document().ValveTrain().info.DataLineWidth; },
         [&] { return WidthDrawn(page.vtStripChartdb, 1); }},
        {"V.VLT", page.txtVTdbDeltaLineWidth, [&] { return page.Document().ValveTrain().info.DeltaLineWidth; },
         [&] { return WidthDrawn(page.vtStripChartdb, 2); }},
    };
    enum End { Enter, FocusChange };
    const struct {
        const char* keys;  // typed one by one into the emptied box
        End end;
        // An emptied box is the special case: Enter on it is refused with a message, while leaving
        // it quietly brings the old width back.
        int taken;         // 0: refused, the old width stays
        int messages;
    } cases[] = {
        {"99", Enter, 0, 1}, {"11", Enter, 0, 1}, {"11", FocusChange, 0, 1}, {"99", FocusChange, 0, 1},
        {"0", Enter, 0, 1},  {"a", Enter, 0, 1},  {"2.", Enter, 0, 1},   {"", Enter, 0, 1},
        {"", FocusChange, 0, 0}, {"7", Enter, 7, 0}, {"10", Enter, 10, 0}, {"7", FocusChange, 7, 0},
    };
    const QString refusal = "Line Width takes a whole number of pixels from 1 to 10.";
    // A second box that can take the focus, which is how a test leaves the box under test.
    QLineEdit elsewhere(&page);
    page.show();
    page.activateWindow();
    // Focus changes work in an active window only, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto type = [](QLineEdit* box, const char* keys) {
        box->setFocus();
        box->selectAll();
        // The old text is removed by a key, as a user would do it. The empty box this leaves for a
        // moment must not raise a message.
        QTest::keyClick(box, Qt::Key_Backspace);
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(box, *k);
    };
    for (const Box& b : boxes) {
        for (const auto& c : cases) {
            page.LoadDatabaseInfo(dir.path());
            page.lvDatabaseItemClick(Row(b.file));
            // Graph kind 2 draws baseline, data and delta as traces 0, 1 and 2, the numbers the
            // drawn functions above ask for.
            page.VTdbGraphType = 2;  // combined: every valve-train width is drawn
            if (page.VTdbFileOpen()) {
                page.NewDrawDatabaseFile(2);
            } else {
                page.Document().Cycle().controls[page.Document().StripChartIndex() - 1].NumSignals = 1;
                page.NewDrawDatabaseFileCycle(true);
            }
            // A common starting width of 4, which none of the tried texts gives, so a width that
            // was taken differs from one that was kept.
            type(b.edit, "4");
            QTest::keyClick(b.edit, Qt::Key_Return);
            const int before = b.stored();
            ASSERT_EQ(before, 4);
            ASSERT_EQ(b.drawn(), 4);
            page.Document().SetChanged(false);
            dialogs.Clear();
            type(b.edit, c.keys);
            const std::string what = b.edit->objectName().toStdString() + " <- \"" + c.keys + "\"" +
                                     (c.end == Enter ? " Enter" : " focus change");
            // A refused text other than the empty one gives its single message while typing: in
            // "11" the first 1 is a good width and the second makes it 11. The Enter or focus
            // change that follows must then add no second message.
            const int atKeys = c.taken == 0 && *c.keys ? 1 : 0;
            EXPECT_EQ(dialogs.MessageTexts().size(), atKeys) << what << ": refused at the keystroke";
            // Even a good 7 is not stored yet, as the user might still be typing.
            EXPECT_EQ(b.stored(), before) << what << ": nothing taken while typing";
            if (c.end == Enter)
                QTest::keyClick(b.edit, Qt::Key_Return);
            else
                elsewhere.setFocus();
            const int expected = c.taken ? c.taken : before;
            EXPECT_EQ(b.stored(), expected) << what;
            EXPECT_EQ(b.drawn(), expected) << what << ": the drawing";
            EXPECT_EQ(b.edit->text(), QString::number(expected)) << what << ": the box";
            EXPECT_EQ(page.DatabaseFileChanged(), c.taken != 0 && c.taken != before) << what;
            EXPECT_EQ(dialogs.MessageTexts(), c.messages ? QStringList{refusal} : QStringList()) << what;
            // An edit left marked would bring up the save question when the file of the next box
            // is opened.
            page.Document().SetChanged(false);
        }
    }
}

// In the overlay state the read-out window grows taller. The added height must stay below the rows
// and not be shared out among them.
TEST_F(PageFixture, DataInformationRowsKeepTheirHeightInTheOverlayState)
{
    page.show();
    page.lvDatabaseItemClick(Row("V.VLT"));
    QWidget* info = page.frmDatabaseInfo;
    info->show();
    QApplication::processEvents();
    // The distance between two rows and the height of one value, measured in the normal state for
    // comparison.
    const int rowStep = page.lblDataRPM->y() - page.lblDataBaseLineRPM->y();
    const int deltaHeight = page.lblDeltaData->height();
    page.SetupForOverlays(true);
    info->show();
    QApplication::processEvents();
    // The window has to be more than twice as tall as the rows need, or there would be no spare
    // height for them to spread into.
    ASSERT_GT(info->height(), 2 * page.lblDeltaData->geometry().bottom()) << "the overlay state's taller window";
    EXPECT_EQ(page.lblDataRPM->y() - page.lblDataBaseLineRPM->y(), rowStep) << "the rows do not spread out";
    EXPECT_EQ(page.lblDeltaData->height(), deltaHeight) << "the Delta value is no tall block";
    page.SetupForOverlays(false);
}

// Files copied into the folder listed, or taken out of it, show in the list without choosing
// another folder and back; the open file's row stays marked and the order stays as shown.
TEST_F(PageFixture, FilesCopiedIntoTheFolderShowInTheList)
{
    page.ColumnClick(6);
    page.ColumnClick(6);  // by file name, ascending
    page.lvDatabaseItemClick(Row("V.VLT"));
    ASSERT_TRUE(page.VTdbFileOpen());
    Put("A.VLT", fixtures::ValveTrainFile(2, 1, 720, false, Lift));
    // Waiting this way keeps events running, which the folder watch and its short delay need. The
    // ten seconds are an upper limit, as the wait ends once the count fits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.lvDatabase->topLevelItemCount() == 3; }, 10000));
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < page.lvDatabase->topLevelItemCount(); ++i)
            out << page.lvDatabase->topLevelItem(i)->text(5);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"A.VLT", "C.CYC", "V.VLT"}));
    EXPECT_EQ(page.lvDatabase->currentItem(), Row("V.VLT")) << "the open file's row stays marked";
    // V.VLT was row 2 behind C.CYC; A.VLT sorts before both and pushes it to row 3. When C.CYC
    // goes it is row 2 again, so the number has to be worked out anew at each listing.
    EXPECT_EQ(basMorvanel::DatabaseItemIndex, 3);
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), 43) << "the open file stays open";

    ASSERT_TRUE(QFile::remove(dir.filePath("C.CYC")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.lvDatabase->topLevelItemCount() == 2; }, 10000));
    EXPECT_EQ(names(), (QStringList{"A.VLT", "V.VLT"}));
    EXPECT_EQ(basMorvanel::DatabaseItemIndex, 2);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Every valve-train graph draws its points where its own labels read the value the read-out (or,
// for velocity, the export) gives at that degree: known samples in, the drawn height read back
// against the label texts, within a tenth of a label step.
TEST_F(PageFixture, EveryGraphDrawsItsValuesWhereItsLabelsReadThem)
{
    // Zero lift at 1000 counts, full lift 1.0 at 2000 (travel 1.0: lift scale 1.6, delta scale 0.2).
    // The baseline peaks at 0.990 and drops out to 0 counts at degree 100; the step stands 0.050
    // above it away from the peak and 0.200 below it at the peak.
    const auto sample = [](int c, int d) {
        const int away = std::abs(360 - d);
        // Degree 100 is the dropout and degree 200 a single sample at full lift. Elsewhere the
        // baseline is a triangle with its top at 1990, which has come down to 1000 at 198 degrees
        // from the peak.
        if (c == 0)
            return d == 100 ? 0 : d == 200 ? 2000 : 1000 + std::max(0, 990 - 5 * away);
        // The step tops out at 1790, 200 counts under the baseline, and stays at 1050 away from
        // the peak, 50 counts over it. The delta therefore takes both signs.
        return 1050 + std::max(0, 740 - 5 * away);
    };
    QByteArray bytes = fixtures::ValveTrainFile(2, 1, 720, true, sample);
    // The values are written into the bytes of the file at fixed places, lowest byte first, so the
    // page gets them by way of its normal reading.
    qToLittleEndian<float>(1.0f, bytes.data() + 102);    // TotalTravel
    qToLittleEndian<float>(-2.5f, bytes.data() + 198);   // VelLowLimit
    qToLittleEndian<float>(7.5f, bytes.data() + 202);    // VelHighLimit
    Put("L.VLT", bytes);
    page.ShowFolder(dir.path());
    page.lvDatabaseItemClick(Row("L.VLT"));
    ASSERT_TRUE(page.VTdbFileOpen());
    display::Strip* chart = page.vtStripChartdb;

    // The value the labels give at chart height y: label k stands (9 - k) tenths of the window
    // below its top; between two labels the value runs straight.
    const auto readBack = [&](double y, const QStringList& labels, double* step) {
        const double bottom = chart->WindowBottom(), top = chart->WindowTop(), gap = (top - bottom) / 10;
        // The height of label 0. On the full window of 0 to 5000 the gap is 500 and label 0 stands
        // at 500, so with labels from 0.000 to 0.900 a height of 3000 reads 2500 / 500 * 0.1 =
        // 0.5.
        const double at0 = top - 9 * gap;
        const double v0 = labels[0].toDouble(), v9 = labels[9].toDouble();
        *step = (v9 - v0) / 9;
        return v0 + (y - at0) / gap * *step;
    };
    const auto heightAt = [&](int trace, int x) {
        for (const QPointF& p : chart->Points(trace))
            if (p.x() == x)
                return p.y();
        // A fatal assertion needs a function without a result, so the missing point is reported as
        // a plain failure and a value is returned for the loop to go on.
        ADD_FAILURE() << "no point at x " << x << " in trace " << trace;
        return 0.0;
    };
    struct Graph {
        int kind;
        std::vector<std::pair<int, QLabel*>> traces;  // trace index and the read-out it matches
    };
    // The delta is trace 0 on its own graph and trace 2 on the combined one. The velocity traces
    // have no read-out, so their null label sends the check to VelocityValue.
    const Graph graphs[] = {
        {0, {{0, page.lblBaselineData}, {1, page.lblDataData}}},
        {1, {{0, page.lblDeltaData}}},
        {2, {{0, page.lblBaselineData}, {1, page.lblDataData}, {2, page.lblDeltaData}}},
        {3, {{0, nullptr}, {1, nullptr}}},
    };
    for (const Graph& g : graphs) {
        if (g.kind == 3) {
            // The velocity graph has its own drawing method; the other three share
            // NewDrawDatabaseFile.
            page.VTdbGraphType = 3;
            page.DrawDatabaseFileVelocity();
        } else {
            page.VTdbGraphType = g.kind;
            page.NewDrawDatabaseFile(g.kind);
        }
        // Zoomed in and back out to the full view, as the zoom menu does.
        page.ChangeValveTrainZoomWindow(3);
        page.ChangeValveTrainZoomWindow(10);
        // A sample of degree d is drawn at x = d + 1: 101 is the dropout, 201 the full lift and
        // 361 the peak. The others lie on the slopes and at both ends.
        for (const int x : {1, 101, 201, 300, 361, 420, 720}) {
            // Moves the read-out to the same x first, because the expected value is taken from its
            // label.
            page.UpdateVTStripValues(x, false);
            for (const auto& [trace, readOut] : g.traces) {
                SCOPED_TRACE(testing::Message() << "kind " << g.kind << " trace " << trace << " x " << x);
                // The combined graph labels its lift; its delta trace stands on the delta graph's scale.
                QStringList labels;
                for (QLabel* l : page.lblVTStripTicdb)
                    labels << l->text();
                if (g.kind == 2 && trace == 2)
                    labels = records::LiftScaleLabels(true, 0.2f);
                double step = 0;
                const double drawn = readBack(heightAt(trace, x), labels, &step);
                // The fixture's velocity count is one more than the lift count of the same degree,
                // so a graph that drew lift in place of velocity would not go unnoticed.
                const double expected = readOut ? readOut->text().toDouble()
                                                : records::VelocityValue(static_cast<int16_t>(sample(trace, x - 1) + 1), -2.5f, 7.5f);
                EXPECT_NEAR(drawn, expected, std::abs(step) / 10);
            }
        }
    }
    // The read-outs themselves, by hand: lift = (count - 1000) / 1000.
    page.VTdbGraphType = 0;
    page.NewDrawDatabaseFile(0);
    page.UpdateVTStripValues(361, false);
    // The read-out is the reference for the drawn heights above, so it is checked here against
    // plain numbers: (1990 - 1000) / 1000 = 0.990, (1790 - 1000) / 1000 = 0.790, and their
    // difference of -0.200.
    EXPECT_EQ(page.lblBaselineData->text(), "0.990");
    EXPECT_EQ(page.lblDataData->text(), "0.790");
    EXPECT_EQ(page.lblDeltaData->text(), "-0.200");
    page.UpdateVTStripValues(101, false);
    // The formula alone would give (0 - 1000) / 1000 = -1 for a count of 0. The step is not
    // affected at this degree and reads (1050 - 1000) / 1000 = 0.050.
    EXPECT_EQ(page.lblBaselineData->text(), "0.000") << "the dropout reads as no lift";
    EXPECT_EQ(page.lblDataData->text(), "0.050");
}
