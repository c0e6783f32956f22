/*
 * Drives the database page with generated valve-train and cycle files in a temporary folder and
 * checks its tool windows, its questions about unsaved edits and its folder handling. The fixture
 * sets the program-wide settings, lends the page a level array owned by the test and lists the
 * folder; tests then open a file by clicking its row. Dialogs never wait for a person: a test
 * queues the answers first, runs the command, then reads back the recorded messages. Sample
 * supplies counts simple enough for the expected lifts and crossings to be worked out by hand.
 */
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "database/frmdebug.h"
#include "database/frmdynamicduration.h"
#include "database/frmdynamicdurationsetup.h"

#include "common/olecolor.h"
#include "common/testing.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/foldertreeview.h"
#include "platform/display/strip.h"
#include "platform/profile/profile.h"
#include "records/datafolder_fixtures.h"

#include <QDir>
#include <QGroupBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

using namespace records;

namespace {
// Baseline: 0 but 1000 at degree 360, so a count c reads as the lift c / 2000 (travel 0.5). Step 1
// rises through 0.280 (56) and 0.330 (57) to 0.400 and falls through 0.330 (500) and 0.280 (501);
// the later steps are the baseline.
int Sample(int c, int d)
{
    if (c != 1)
        return d == 360 ? 1000 : 0;
    // The edges are steep so that each level is crossed once on the way up and once on the way
    // down. Between 58 and 499 the count stays at 800, so a read-out there is 0.400 whichever
    // degree is taken.
    if (d < 56 || d > 501)
        return 0;
    if (d == 56 || d == 501)
        return 560;
    if (d == 57 || d == 500)
        return 660;
    return 800;
}

// Members are destroyed in reverse order, so the page goes while the scripted dialogs and the
// temporary folder still exist.
struct WindowsFixture : ::testing::Test {
    QTemporaryDir dir;
    // Takes the place of the real message boxes and dialogs for the whole test. Answers are queued
    // before the command that asks, and the texts shown are kept for checking.
    dialogs::ScopedScriptedDialogs dialogs;
    DatabasePage page;
    // One level for each case of the crossing search with a travel of 0.5: 0.3 lies between two
    // samples, 0.33 is met at a sample and 0.6 is above the travel. The remaining zeros are unused
    // levels.
    std::array<float, 8> levels{0.3f, 0.33f, 0.6f, 0, 0, 0, 0, 0};

    // The settings are program-wide, so they are put to known values before the page lists the
    // folder. The files have to be written before ShowFolder, which fills the list the tests click
    // in.
    void SetUp() override
    {
        basMorvanel::DatabaseVersionNumber = 5;
        basMorvanel::VTdbFileOpen = false;
        basMorvanel::DatabaseItemIndex = -1;
        // The zero level of a lift is averaged over this many of the lowest samples, which the
        // smoothing test relies on for its worked figures.
        basMorvanel::NumberDegreesAverageLowest = 5;
        basMorvanel::TravelScaleThreshold = 0.9f;
        // Both switches are needed for the duration window to come up with a valve-train file. The
        // file data window stays off here, and its own test turns it on.
        basMorvanel::EnableValveTrainDynamicDuration = true;
        basMorvanel::ShowingDynamicDurationBox = true;
        basMorvanel::ShowValveTrainExtraInfo = false;
        // Positions are kept in twips, 15 to a pixel here: 1500 and 3000 stand for pixel position
        // (100, 200).
        basMorvanel::DynamicDurationLeft = 1500;
        basMorvanel::DynamicDurationTop = 3000;
        // Pointing the configuration into the temporary folder keeps the level writes of the setup
        // dialog inside the test. The one key already in it lets a test see that the rest of the
        // file survives such a write.
        basMorvanel::ValveTrainConfigurationsFile = dir.filePath("ValveTrain Configurations.dat");
        ASSERT_TRUE(fixtures::WriteFile(basMorvanel::ValveTrainConfigurationsFile,
                                        "[ValveTrain Configurations]\r\nNumberOfSteps=4\r\n"));
        // The page fetches the array through this function each time it needs the levels, so a
        // change made by the setup dialog lands in the test's own array, where it can be compared.
        // Without such a function, or when it returns null, the page falls back on levels of its
        // own.
        page.SetDynamicDurationLevels([this] { return &levels; });
        // A fixed size makes the placement and chart width checks repeatable; the narrowing test
        // comes back to exactly this size.
        page.resize(950, 600);
        // Four steps of which three are complete, 720 samples a revolution of the encoder and no
        // velocity samples. With Sample as the source, the step shown on opening is the one with
        // the 0.400 plateau.
        ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"), fixtures::ValveTrainFile(4, 3, 720, false, Sample)));
        ASSERT_TRUE(fixtures::WriteFile(dir.filePath("C.CYC"), fixtures::CycleFile(1, 4, 3)));
        page.ShowFolder(dir.path());
    }
    // The switches outlive the fixture, so they are turned off for whatever test runs next,
    // including one that does not use this fixture.
    void TearDown() override
    {
        basMorvanel::EnableValveTrainDynamicDuration = false;
        basMorvanel::ShowingDynamicDurationBox = false;
        basMorvanel::ShowValveTrainExtraInfo = false;
    }
    // Finds a list row by the exact file name in column 5. Gives null when the file is not listed,
    // which the test of closing files uses to tell whether the file is still there.
    QTreeWidgetItem* Row(const QString& fileName)
    {
        const auto found = page.lvDatabase->findItems(fileName, Qt::MatchExactly, 5);
        return found.value(0);
    }
    // Builds the valve-train menu afresh and returns its duration submenu, or null if no menu came
    // or the entry is absent. Ask again after each command: the first entry reads Hide or Show
    // according to the state at the time the menu was built.
    QMenu* DurationMenu()
    {
        QMenu* shown = nullptr;
        // The hook hands over the finished menu, so its actions can be triggered directly without
        // a click on the screen.
        page.popupHook = [&](QMenu* m) { shown = m; };
        page.ShowValveTrainMenu(nullptr, QPoint());
        for (QAction* a : shown ? shown->actions() : QList<QAction*>())
            if (a->text() == "Dynamic Duration")
                return a->menu();
        return nullptr;
    }
    // The four texts of one level in the order of the window: the level, the opening degree, the
    // closing degree and the difference of the two.
    QStringList Row(const frmDynamicDuration& w, int k)
    {
        return {w.lblLift[k]->text(), w.LblOpen[k]->text(), w.lblClose[k]->text(), w.lblDelta[k]->text()};
    }
};
}  // namespace

// Follows the window through its whole life: opened with the file, hidden and shown by the menu,
// then hidden and shown by a change of file. The menu destroys the window and makes a new one,
// while the change of file keeps the same one.
TEST_F(WindowsFixture, DynamicDurationWindowShowsTheCrossingsOfTheShownStep)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    frmDynamicDuration* w = page.DynamicDurationWindow();
    ASSERT_TRUE(w) << "both switches set: the window comes with a valve-train file";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Dynamic Durations...");
    // Remembered at (100, 200), over the page's list here: it opens where it covers none of it.
    const QRect list(page.lvDatabase->mapToGlobal(QPoint(0, 0)), page.lvDatabase->size());
    EXPECT_NE(w->pos(), QPoint(100, 200));
    EXPECT_FALSE(w->frameGeometry().intersects(list)) << "the window covers the page's list";
    // Degrees between samples are interpolated linearly. For .300 the rise from 0.280 at 56 to
    // 0.330 at 57 gives 56 + 0.020 / 0.050 = 56.4; the fall from 0.330 at 500 to 0.280 at 501
    // gives 500 + 0.030 / 0.050 = 500.6; the difference is 444.2.
    const QStringList expected[] = {
        {".300", "56.4", "500.6", "444.2"},  // crossed between samples
        {".330", "57.0", "500.0", "443.0"},  // met exactly at a sample
        {".600", "0", "0", "0.0"},           // above TotalTravel: not searched
        {".000", "0", "0", "0.0"},           // 0: not searched
    };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Row(*w, k), expected[k]) << "level " << k;

    // Hide keeps the place the operator left it at; Show brings it back there.
    QMenu* dd = DurationMenu();
    ASSERT_TRUE(dd);
    EXPECT_EQ(dd->actions().value(0)->text(), "Hide");
    w->move(300, 250);
    dd->actions().value(0)->trigger();
    // Hide deletes the window, so the pointer held in w is dead from here on and the page must be
    // asked for the window again.
    EXPECT_EQ(page.DynamicDurationWindow(), nullptr);
    EXPECT_FALSE(basMorvanel::ShowingDynamicDurationBox);
    // 300 pixels times 15 twips. The place is stored when the window hides, which is why
    // ShowDynamicDuration hides it before deleting it.
    EXPECT_FLOAT_EQ(basMorvanel::DynamicDurationLeft, 4500);
    dd = DurationMenu();
    EXPECT_EQ(dd->actions().value(0)->text(), "Show");
    dd->actions().value(0)->trigger();
    ASSERT_TRUE(page.DynamicDurationWindow());
    // A new window stands at the stored place. The place saved at first was not used because the
    // window would have covered the list.
    EXPECT_EQ(page.DynamicDurationWindow()->pos(), QPoint(300, 250));
    // A new window starts with cleared fields; the figures are there because showing it with a
    // file open recomputes them at once.
    EXPECT_EQ(Row(*page.DynamicDurationWindow(), 0), expected[0]);

    // A cycle file hides the window; the next valve-train file shows it again.
    page.lvDatabaseItemClick(Row("C.CYC"));
    // Here the window is hidden but not deleted, and the switch that says it is open stays set.
    // That is what lets the next valve-train file bring it back without the menu.
    EXPECT_FALSE(page.DynamicDurationWindow()->isVisible());
    page.lvDatabaseItemClick(Row("V.VLT"));
    EXPECT_TRUE(page.DynamicDurationWindow()->isVisible());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// Opens a good file first and a flat one after it, so that anything left on the page from the
// first would be seen. The checks go through the traces, the scale labels, the duration rows and
// the read-out.
TEST_F(WindowsFixture, AFileWithoutLiftRangeLeavesNoFiguresOfTheFileBefore)
{
    // Every sample at one count: the lift has no divisor.
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("Flat.VLT"),
                                    fixtures::ValveTrainFile(4, 3, 720, false, [](int, int) { return 500; })));
    // The folder was listed before the flat file existed, so it is listed again to get a row for
    // it.
    page.ShowFolder(dir.path());
    page.lvDatabaseItemClick(Row("V.VLT"));
    frmDynamicDuration* w = page.DynamicDurationWindow();
    ASSERT_TRUE(w);
    // The good file must have filled the rows and the read-out; otherwise the zeros further down
    // would prove nothing.
    ASSERT_EQ(Row(*w, 0), (QStringList{".300", "56.4", "500.6", "444.2"}));
    page.UpdateVTStripValues(100, false);
    ASSERT_EQ(page.lblDataData->text(), "0.400");

    ASSERT_GT(page.vtStripChartdb->Points(0).size(), 1);

    page.lvDatabaseItemClick(Row("Flat.VLT"));
    // A file without a lift range still counts as open, which shows that the empty chart comes
    // from the data and not from a refused file.
    ASSERT_TRUE(page.VTdbFileOpen());
    EXPECT_EQ(page.Document().FileName(), dir.filePath("Flat.VLT"));
    for (int t = 0; t < page.vtStripChartdb->NumChannels(); ++t)
        EXPECT_TRUE(page.vtStripChartdb->Points(t).isEmpty()) << "no trace of the file before, trace " << t;
    for (QLabel* l : page.lblVTStripTicdb)
        EXPECT_EQ(l->text(), QString()) << "no scale without a lift";
    // The level text in the first column is left out, since it belongs to the settings and not to
    // the file; the two degrees and their difference must be zero.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Row(*w, k).mid(1), (QStringList{"0", "0", "0"})) << "level " << k;
    page.UpdateVTStripValues(100, false);
    for (QLabel* l : {page.lblDataData, page.lblBaselineData, page.lblDeltaData})
        EXPECT_EQ(l->text(), "0.000") << l->objectName().toStdString();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

// A configuration file in use that its reader refused takes the levels only on the operator's Yes;
// they are in force either way.
TEST_F(WindowsFixture, AConfigurationFileNotReadTakesTheLevelsOnlyOnYes)
{
    const QString file = basMorvanel::ValveTrainConfigurationsFile;
    const QByteArray other = "[Other]\r\nRampUpTime=10\r\n";
    ASSERT_TRUE(fixtures::WriteFile(file, other));
    // A local object, so it covers both rounds of the loop: each of them meets the file as one not
    // read and gets the question.
    const testing_support::FileNotReadThisRun notRead(file, "ValveTrain Configurations.dat", "[ValveTrain Configurations]\r\n");
    // No comes first because its check needs the file still in its first state; after the Yes the
    // file holds the new section.
    for (const int answer : {int(dialogs::vbNo), int(dialogs::vbYes)}) {
        SCOPED_TRACE(answer);
        dialogs.Clear();
        // Runs in place of the operator while the dialog is up. The value returned is what the
        // page gets as the dialog's result, so Accepted makes it go on to store the levels.
        dialogs.QueueModal([](QDialog& d) {
            static_cast<frmDynamicDurationSetup&>(d).txtLift[0]->setText("0.25");
            return int(QDialog::Accepted);
        });
        dialogs.QueueAnswer(answer);
        page.DynamicDurationSetup();
        // The question is picked out by its wording, so another message would not be mistaken for
        // it.
        const QStringList asked = dialogs.MessageTexts().filter("was not read");
        ASSERT_EQ(asked.size(), 1) << dialogs.MessageTexts().join(" | ").toStdString();
        EXPECT_TRUE(asked.first().contains(QDir::toNativeSeparators(file)));
        // The No round is the telling one: the array starts at 0.3 and takes 0.25 although nothing
        // is written. In the Yes round it already holds that value.
        EXPECT_FLOAT_EQ(levels[0], 0.25f);
        if (answer == dialogs::vbNo) {
            EXPECT_EQ(testing_support::ReadBytes(file), other);
        } else {
            EXPECT_TRUE(testing_support::ReadBytes(file).contains("[Dynamic Duration]"));
        }
    }
}

// Runs the dialog three times: accepted, cancelled and accepted with a file that cannot be
// written. After each it compares the levels in force, and after the first also the stored keys
// and the window.
TEST_F(WindowsFixture, SetupDialogStoresTheLevelsInTheConfigurationAndItsFile)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    QStringList shownTexts;
    dialogs.QueueModal([&](QDialog& d) {
        auto& setup = static_cast<frmDynamicDurationSetup&>(d);
        EXPECT_EQ(setup.windowTitle(), "Dynamic Duration Setup...");
        // The texts are collected before any box is changed, so they show what the dialog was
        // opened with.
        for (QLineEdit* box : setup.txtLift)
            shownTexts << box->text();
        setup.txtLift[0]->setText("0.25");
        setup.txtLift[2]->setText("1.25");
        setup.txtLift[3]->setText("abc");
        return int(QDialog::Accepted);
    });
    // The second entry of the submenu opens the setup; the later runs call the same method
    // directly.
    DurationMenu()->actions().value(1)->trigger();
    EXPECT_EQ(shownTexts.mid(0, 4), (QStringList{".300", ".330", ".600", ".000"}));
    EXPECT_FLOAT_EQ(levels[0], 0.25f);
    // Not edited, yet written back with the others: accepting replaces the whole array with what
    // the dialog returns, so an untouched level has to come through its text unchanged.
    EXPECT_FLOAT_EQ(levels[1], 0.33f);
    EXPECT_FLOAT_EQ(levels[2], 1.25f);
    EXPECT_FLOAT_EQ(levels[3], 0) << "a text without a number stores 0";

    const QString file = basMorvanel::ValveTrainConfigurationsFile;
    // The keys count from 0, so Duration 7 is the last of the eight and shows that unused levels
    // are written too. The file holds plain numbers such as 0.25, while the window and the dialog
    // show .250.
    const std::pair<const char*, const char*> stored[] = {{"Duration 0", "0.25"}, {"Duration 1", "0.33"},
                                                          {"Duration 2", "1.25"}, {"Duration 7", "0"}};
    for (const auto& [key, value] : stored) {
        QString text;
        // The default text tells a key that is absent from one that holds 0.
        profile::GetPrivateProfileString("Dynamic Duration", key, "missing", text, 255, file);
        EXPECT_EQ(text, value) << key;
    }
    QString steps;
    profile::GetPrivateProfileString("ValveTrain Configurations", "NumberOfSteps", "", steps, 255, file);
    EXPECT_EQ(steps, "4") << "the rest of the file stays";
    // Accepting ends with a recalculation, so the open window shows the new level without the file
    // being opened again.
    EXPECT_EQ(page.DynamicDurationWindow()->lblLift[0]->text(), ".250") << "recomputed at once";

    // Cancel changes nothing; the next opening shows the stored levels.
    dialogs.QueueModal([&](QDialog& d) {
        auto& setup = static_cast<frmDynamicDurationSetup&>(d);
        EXPECT_EQ(setup.txtLift[0]->text(), ".250");
        setup.txtLift[0]->setText("9");
        return int(QDialog::Rejected);
    });
    page.DynamicDurationSetup();
    EXPECT_FLOAT_EQ(levels[0], 0.25f);

    // A file that cannot be written is reported; the levels in force still change.
    basMorvanel::ValveTrainConfigurationsFile = dir.filePath("no such folder/ValveTrain Configurations.dat");
    dialogs.QueueModal([](QDialog& d) {
        static_cast<frmDynamicDurationSetup&>(d).txtLift[0]->setText(".5");
        return int(QDialog::Accepted);
    });
    page.DynamicDurationSetup();
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
    // The count covers the whole test: neither the accepted nor the cancelled run before this one
    // showed a message.
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("The dynamic duration levels could not be written to\r\n"));
}

// A level typed finer than a thousandth stays as typed when another level is edited later.
TEST_F(WindowsFixture, SetupDialogKeepsLevelsAtThePrecisionTyped)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    dialogs.QueueModal([](QDialog& d) {
        static_cast<frmDynamicDurationSetup&>(d).txtLift[0]->setText("0.4025");
        return int(QDialog::Accepted);
    });
    page.DynamicDurationSetup();
    ASSERT_FLOAT_EQ(levels[0], 0.4025f);
    QString shown;
    dialogs.QueueModal([&](QDialog& d) {
        auto& setup = static_cast<frmDynamicDurationSetup&>(d);
        shown = setup.txtLift[0]->text();
        setup.txtLift[1]->setText("0.2");
        return int(QDialog::Accepted);
    });
    // Only the second box is touched in this run; the first is stored from what it was showing.
    page.DynamicDurationSetup();
    EXPECT_EQ(shown, ".4025");
    EXPECT_FLOAT_EQ(levels[0], 0.4025f) << "saving another level leaves this one as typed";
    EXPECT_FLOAT_EQ(levels[1], 0.2f);
    QString text;
    profile::GetPrivateProfileString("Dynamic Duration", "Duration 0", "missing", text, 255,
                                     basMorvanel::ValveTrainConfigurationsFile);
    EXPECT_EQ(text, "0.4025");
    if (page.DynamicDurationWindow())
        EXPECT_EQ(page.DynamicDurationWindow()->lblLift[0]->text(), ".4025") << "the window shows the level in force";
    // At least three decimals and no leading zero, with more decimals when the level has them: 0.3
    // gives .300, while 0.12345 keeps its five.
    for (const auto& [level, text] : {std::pair{0.3f, ".300"}, {1.25f, "1.250"}, {0.0f, ".000"}, {0.12345f, ".12345"}})
        EXPECT_EQ(records::DurationLevelText(level), text) << level;
}

// Covers the window from its opening size through its two display modes, sorting and clicks to the
// place it stores on closing. Its texts come from functions the page gives it, which read the open
// document when called.
TEST_F(WindowsFixture, ValveTrainFileDataWindowListsTheOpenFile)
{
    // Leaves the file data window as the one of the two optional windows that opens with the file.
    basMorvanel::EnableValveTrainDynamicDuration = false;
    basMorvanel::ShowValveTrainExtraInfo = true;
    // In twips like the other stored places: 150 and 300 are pixels 10 and 20.
    basMorvanel::ValveTrainInfoLeft = 150;
    basMorvanel::ValveTrainInfoTop = 300;
    basMorvanel::ValveTrainInfoWidth = 1000;  // below the smallest size
    basMorvanel::ValveTrainInfoHeight = 9000;
    page.lvDatabaseItemClick(Row("V.VLT"));
    frmDebug* w = page.ValveTrainDataWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(page.ShowingValveTrainInfo());
    EXPECT_EQ(w->windowTitle(), "ValveTrain File Data");
    // 5670 twips are 378 pixels and 7200 are 480, whereas the stored width of 1000 would be only
    // about 66.
    EXPECT_GE(w->width(), common::TwipsToPixels(5670)) << "a width below the smallest snaps back";
    EXPECT_EQ(w->minimumHeight(), common::TwipsToPixels(7200));

    const QStringList header = {"                 Version: 3.3       ", "                    Date: 01-02-2026",
                                "                    Time: 08:09:10",
                                "             Description: valve fixture" + QString(37, ' '),
                                "           NumberOfSteps: 4", "     NumberStepsComplete: 3",
                                "             TotalTravel: 0.5"};
    for (int i = 0; i < header.size(); ++i)
        EXPECT_EQ(w->lstDebugInfo->item(i)->text(), header[i]);
    // The first seven lines are compared in full above; for the rest the number is enough here.
    EXPECT_EQ(w->lstDebugInfo->count(), 11);

    QTreeWidget* t = w->lvDebugInfo;
    QStringList headings;
    for (int c = 0; c < t->columnCount(); ++c)
        headings << t->headerItem()->text(c);
    EXPECT_EQ(headings, (QStringList{"Degree", "1000", "1500", "2000", "2500"}));
    // An assertion and not an expectation, because the following lines reach into rows by number
    // and would meet null in a shorter list.
    ASSERT_EQ(t->topLevelItemCount(), 720);
    EXPECT_EQ(t->topLevelItem(719)->text(0), "719");
    // The first tree column holds the degree, so tree column 2 is data column 1: Sample(1, 57) is
    // 660.
    EXPECT_EQ(t->topLevelItem(57)->text(2), "660") << "raw counts first";
    ASSERT_TRUE(w->RawMode());

    // A double click shows lift values, another the counts again.
    emit t->itemDoubleClicked(t->topLevelItem(0), 0);
    EXPECT_FALSE(w->RawMode());
    // The same cell as a lift: 660 counts above a zero level of 0, times 0.5 over a range of 1000,
    // is 0.33. The peak of 1000 at degree 360 gives the full 0.5.
    EXPECT_EQ(w->lvDebugInfo->topLevelItem(57)->text(2), "0.33");
    EXPECT_EQ(w->lvDebugInfo->topLevelItem(360)->text(1), "0.5");
    w->ToggleMode();
    EXPECT_EQ(w->lvDebugInfo->topLevelItem(57)->text(2), "660");

    // Headings sort by text: descending first, then ascending.
    w->SortByColumn(0);
    // As texts, 99 comes after 719 because the first characters are compared first; for the same
    // reason 10 follows 1 when ascending.
    EXPECT_EQ(t->topLevelItem(0)->text(0), "99");
    w->SortByColumn(0);
    EXPECT_EQ((QStringList{t->topLevelItem(0)->text(0), t->topLevelItem(1)->text(0), t->topLevelItem(2)->text(0)}),
              (QStringList{"0", "1", "10"}));

    // A row click reads the view out at that degree itself.
    QTreeWidgetItem* row = t->findItems("200", Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(row);
    // The click reaches the page through onDegreeClicked, which updates the read-out only while a
    // valve-train file is open.
    emit t->itemClicked(row, 0);
    EXPECT_EQ(page.lblDegreeData->text(), "200");

    // The cycle view hides it, the valve-train view shows it; closing keeps its place.
    page.lvDatabaseItemClick(Row("C.CYC"));
    // Hidden by the view, the window still counts as showing, which is how the page knows to bring
    // it back. Closing it, as done below, ends that.
    EXPECT_FALSE(w->isVisible());
    page.lvDatabaseItemClick(Row("V.VLT"));
    EXPECT_TRUE(w->isVisible());
    w->move(40, 60);
    w->close();
    EXPECT_FALSE(page.ShowingValveTrainInfo());
    // 40 pixels times 15. The width stored is the one the window really had, so the too small 1000
    // from the start is replaced.
    EXPECT_FLOAT_EQ(basMorvanel::ValveTrainInfoLeft, 600);
    EXPECT_FLOAT_EQ(basMorvanel::ValveTrainInfoWidth, common::PixelsToTwips(w->width()));
}

// Sends cursor events straight from the chart and compares its width after each. The narrowing
// hangs on a flag of the page, so a second event must leave the width alone.
TEST_F(WindowsFixture, CycleChartNarrowsOnceAtItsFirstCursorEvent)
{
    page.show();
    page.lvDatabaseItemClick(Row("C.CYC"));
    const int full = page.StrStripChartdb->width();
    // 6.5 is rounded up to 7, the third step of the second cycle with four steps to a cycle.
    // Cutting it off to 6 would read step 2 instead.
    emit page.StrStripChartdb->CursorMoved(6.5);
    EXPECT_EQ(page.StrStripChartdb->width(), common::TwipsToPixels(common::PixelsToTwips(full) - 20));
    EXPECT_LT(page.StrStripChartdb->width(), full);
    EXPECT_EQ(page.StrStripChartdb->CaptionLine(1).left(32), "Current Cycle: 2 Current Step: 3") << "the nearest step";
    const int narrowed = page.StrStripChartdb->width();
    emit page.StrStripChartdb->CursorMoved(3);
    EXPECT_EQ(page.StrStripChartdb->width(), narrowed) << "only the first event of the run";
    // The size is the one the page already has, so nothing is laid out again. It takes the real
    // change to 1000 by 640 and back to restore the width.
    page.resize(950, 600);
    EXPECT_EQ(page.StrStripChartdb->width(), narrowed) << "the view's size is unchanged";
    page.resize(1000, 640);
    page.resize(950, 600);
    EXPECT_EQ(page.StrStripChartdb->width(), full) << "a resize of the view gives the full width back";
}

// Runs both commands on an edited file and answers No each time. The (edited) in the question
// shows that the operator is told of the unsaved changes before deciding.
TEST_F(WindowsFixture, MoveAndDeleteAskFirstAndARefusalKeepsTheFile)
{
    QTemporaryDir other;
    page.lvDatabaseItemClick(Row("V.VLT"));
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoTextChanged("edited");
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* question;
    } cases[] = {
        {"move", [&] { dialogs.QueueText(other.path()); page.MoveFileToFolder(); },
         "Are you sure you want to move \"V.VLT\" (edited) to\r\n"},
        {"delete", [&] { page.DeleteFile(); }, "Are you sure you want to send \"V.VLT\" (edited) to the trash?"},
    };
    for (const Case& c : cases) {
        // Empties the record, so the count of one below belongs to this command alone. The folder
        // for the move is queued inside the command, after this line.
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbNo);
        c.command();
        // One message means that the refusal ends the command: no save question follows it.
        ASSERT_EQ(dialogs.MessageTexts().size(), 1) << c.name;
        EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith(c.question)) << c.name << ": " << dialogs.MessageTexts()[0].toStdString();
        EXPECT_EQ(dialogs.MessageBoxes()[0].style, dialogs::vbYesNo | dialogs::vbQuestion) << c.name;
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("V.VLT"))) << c.name;
        EXPECT_TRUE(page.VTdbFileOpen()) << c.name;
        EXPECT_TRUE(page.DatabaseFileChanged()) << c.name;
        EXPECT_TRUE(Row("V.VLT")) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(other.filePath("V.VLT")));
}

// Moving a file with unsaved edits asks the save question after the move is confirmed: Yes writes
// the edits and moves, No moves the file as it is on the disk, and Esc or a failed save keeps the
// file where it is, still edited.
TEST_F(WindowsFixture, MovingAnEditedFileAsksItsSaveQuestion)
{
    // Read once before any round, since a round may move the file away or save the edit into it.
    // Each round writes these bytes back and so starts from the same file.
    const QByteArray original = [&] {
        QFile f(dir.filePath("V.VLT"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Each row is one way the save question can end. The answer is for that question; the move
    // itself is confirmed with Yes in each round.
    struct Case {
        int answer;
        bool readOnly;  // the save fails
        bool moved;
        bool edited;    // the moved file holds the edit
    } cases[] = {
        {dialogs::vbYes, false, true, true},
        {dialogs::vbNo, false, true, false},
        {dialogs::vbCancel, false, false, false},
        {dialogs::vbYes, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " read-only " << c.readOnly);
        QTemporaryDir other;
        ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"), original));
        page.ShowFolder(dir.path());
        page.lvDatabaseItemClick(Row("V.VLT"));
        page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
        page.CheckInfoTextChanged("Moved1");
        ASSERT_TRUE(page.DatabaseFileChanged());
        if (c.readOnly)
            QFile::setPermissions(dir.filePath("V.VLT"), QFileDevice::ReadOwner);
        dialogs.Clear();
        dialogs.QueueText(other.path());
        // The answers are queued in the order the command asks for them: the target folder, the
        // confirmation, then the save question.
        dialogs.QueueAnswer(dialogs::vbYes);  // the move is confirmed
        dialogs.QueueAnswer(c.answer);
        page.MoveFileToFolder();
        // Gives the write permission back so that the next round can restore the file. After a
        // successful move there is no file at this path to change.
        QFile::setPermissions(dir.filePath("V.VLT"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList texts = dialogs.MessageTexts();
        // At least two, not exactly: a failed save may add a message of its own after the two
        // questions.
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts[1], "Do you want to save the changes you\r\nmade to the File V.VLT?");
        const QString where = c.moved ? other.filePath("V.VLT") : dir.filePath("V.VLT");
        EXPECT_EQ(QFileInfo::exists(other.filePath("V.VLT")), c.moved);
        QFile f(where);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The text Moved1 can be in the file only if the save took place, so this tells a move
        // after saving from a move of the file as it was on the disk.
        EXPECT_EQ(f.readAll().contains("Moved1"), c.edited);
        if (!c.moved) {
            EXPECT_TRUE(page.VTdbFileOpen());
            EXPECT_TRUE(page.DatabaseFileChanged()) << "the edits stay, still marked";
        }
        // Edits still pending would raise the save question when the next round lists the folder.
        // Answering No here clears them first.
        if (page.DatabaseFileChanged()) {
            dialogs.QueueAnswer(dialogs::vbNo);  // the edits of a file left in place are dropped
            page.CheckForChangesToVTDatabase();
        }
    }
}

namespace {
// Scripted answers that also look at the page the moment a box is asked.
struct WatchingDialogs : dialogs::ScopedScriptedDialogs {
    std::function<void()> onAsk;
    void OnRecord(const dialogs::Record&) override
    {
        // The hook is optional; without one this behaves like plain scripted dialogs.
        if (onAsk)
            onAsk();
    }
};
}  // namespace

// Clicks by the mouse on another folder of the tree or another row of the list while the open file
// has unsaved edits: during the question the list keeps the open file's row, and after Esc the tree
// and the list mark what the page shows; a No moves both marks to what was clicked.
TEST_F(WindowsFixture, ClicksWithUnsavedEditsMarkWhatThePageShows)
{
    QTemporaryDir other;
    page.show();
    // Mouse events need real positions in a laid out window, so the test waits until the page is
    // on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.lvDatabaseItemClick(Row("V.VLT"));
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoTextChanged("Edited1");
    ASSERT_TRUE(page.DatabaseFileChanged());

    WatchingDialogs watch;
    QList<QTreeWidgetItem*> markedWhileAsked;
    // A copy taken while the question is open. Looking after the command would show the final
    // selection and miss a mark that had jumped ahead.
    watch.onAsk = [&] { markedWhileAsked = page.lvDatabase->selectedItems(); };
    display::FolderTreeview* tree = page.tvDatabaseNew;
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_TRUE(model);
    // Persistent: the tree's rows move as the model reads the folders.
    const QPersistentModelIndex listed = model->index(dir.path());
    const QPersistentModelIndex clicked = model->index(other.path());
    // The current row and the selected row are separate states of the view and can differ, so both
    // have to match.
    const auto marks = [&](const QModelIndex& i) {
        return tree->currentIndex() == i && tree->selectionModel()->selectedRows() == QModelIndexList{i};
    };

    // The tree: a click on the other folder, Esc on the question.
    tree->scrollTo(clicked);
    // The model reads folders in the background, and until the row is laid out its rectangle is
    // empty and there is no point to click on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->visualRect(clicked).isEmpty(); }, 5000));
    watch.QueueAnswer(dialogs::vbCancel);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(clicked).center());
    ASSERT_EQ(watch.MessageTexts().size(), 1);
    // Waits for the marks instead of testing them at once, because the tree may be put back only
    // after the click has been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks(listed); }, 2000)) << "the tree marks the folder listed";
    EXPECT_EQ(QDir(page.tvDatabaseNew->FolderPath()), QDir(dir.path()));
    EXPECT_TRUE(page.DatabaseFileChanged());

    // The list: a click on the cycle file's row, Esc, then No.
    QTreeWidgetItem* open = Row("V.VLT");
    QTreeWidgetItem* cycle = Row("C.CYC");
    // Clicks the middle of the row through the viewport, so selection and click handling run in
    // the order they have for a real click.
    const auto clickRow = [&](QTreeWidgetItem* row) {
        QTest::mouseClick(page.lvDatabase->viewport(), Qt::LeftButton, {},
                          page.lvDatabase->visualItemRect(row).center());
    };
    watch.Clear();
    watch.QueueAnswer(dialogs::vbCancel);
    clickRow(cycle);
    ASSERT_EQ(watch.MessageTexts().size(), 1);
    // The click fell on the cycle file's row, yet the open file's row is the one marked during the
    // question.
    EXPECT_EQ(markedWhileAsked, QList<QTreeWidgetItem*>{open}) << "the open file's row while asked";
    EXPECT_EQ(page.lvDatabase->selectedItems(), QList<QTreeWidgetItem*>{open}) << "after Esc";
    EXPECT_TRUE(page.VTdbFileOpen());

    watch.Clear();
    watch.QueueAnswer(dialogs::vbNo);
    clickRow(cycle);
    ASSERT_EQ(watch.MessageTexts().size(), 1);
    EXPECT_EQ(markedWhileAsked, QList<QTreeWidgetItem*>{open});
    EXPECT_TRUE(page.CycledbFileOpen());
    EXPECT_EQ(page.lvDatabase->selectedItems(), QList<QTreeWidgetItem*>{cycle}) << "after No";
}

// Another folder chosen while the open file has unsaved edits: Esc leaves the page as it was (tree,
// list, check info and the edits); No drops the edits and lists the new folder.
TEST_F(WindowsFixture, EscOnTheFolderChangeQuestionLeavesThePageAsItWas)
{
    QTemporaryDir other;
    page.ShowFolder(dir.path());
    page.lvDatabaseItemClick(Row("V.VLT"));
    page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
    page.CheckInfoTextChanged("Edited1");
    ASSERT_TRUE(page.DatabaseFileChanged());
    const int rows = page.lvDatabase->topLevelItemCount();
    const int checkRows = page.lvdbCheckInfo->topLevelItemCount();
    // The other folder is empty, so a count of zero here could not tell a page left alone from one
    // that had been relisted.
    ASSERT_GT(rows, 0);
    ASSERT_GT(checkRows, 0);
    const QString last = basMorvanel::DatabaseLastDirectory;

    dialogs.Clear();
    dialogs.QueueAnswer(dialogs::vbCancel);
    page.tvDatabaseNew->setFolderPath(other.path());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts()[0], "Do you want to save the changes you\r\nmade to the File V.VLT?");
    EXPECT_EQ(QDir(page.tvDatabaseNew->FolderPath()), QDir(dir.path()));
    EXPECT_EQ(page.lvDatabase->topLevelItemCount(), rows);
    EXPECT_EQ(page.lvdbCheckInfo->topLevelItemCount(), checkRows);
    EXPECT_TRUE(page.VTdbFileOpen());
    EXPECT_TRUE(page.DatabaseFileChanged());
    // The remembered folder must not move on a cancelled change, or the next start would open a
    // folder the operator did not go to.
    EXPECT_EQ(basMorvanel::DatabaseLastDirectory, last);

    dialogs.QueueAnswer(dialogs::vbNo);
    page.tvDatabaseNew->setFolderPath(other.path());
    EXPECT_EQ(QDir(page.tvDatabaseNew->FolderPath()), QDir(other.path()));
    EXPECT_EQ(page.lvDatabase->topLevelItemCount(), 0);
    EXPECT_FALSE(page.VTdbFileOpen());
    EXPECT_FALSE(page.DatabaseFileChanged());
    // Read from the disk to show that No dropped the edit and did not save it on the way out.
    QFile f(dir.filePath("V.VLT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Edited1"));
}

// The export's failure breaks its line with CR LF.
TEST_F(WindowsFixture, AnExportThatCannotBeWrittenIsTold)
{
    page.lvDatabaseItemClick(Row("V.VLT"));
    dialogs.Clear();
    // The folder in the path does not exist, so the export fails when it tries to write its file.
    dialogs.QueueText(dir.filePath("no such folder/V.CSV"));
    page.ExportData();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("The export file could not be written.\r\n"))
        << dialogs.MessageTexts()[0].toStdString();
}

// Works without the fixture and so sets the two settings it needs itself. One file in the first
// folder and two in the second let the row count tell which folder is listed.
TEST(DatabasePortFolder, StartUpAndSavedTestsListTheirFolder)
{
    QTemporaryDir last, data;
    ASSERT_TRUE(fixtures::WriteFile(last.filePath("A.VLT"), fixtures::ValveTrainFile(2, 1, 720, false, Sample)));
    ASSERT_TRUE(fixtures::WriteFile(data.filePath("B.CYC"), fixtures::CycleFile(1, 4, 3)));
    ASSERT_TRUE(fixtures::WriteFile(data.filePath("C.CYC"), fixtures::CycleFile(1, 4, 3)));
    basMorvanel::DatabaseVersionNumber = 5;
    basMorvanel::DatabaseLastDirectory = last.path();
    QWidget host;
    DatabasePort port(&host);
    QTreeWidget* list = port.Page().lvDatabase;

    bool loaded = false;
    int asked = 0;  // the page's checks of the start-up so far
    // The page calls this function repeatedly to learn whether the start-up is over. Counting the
    // calls proves that it has looked and held back, where an empty list alone could just mean it
    // had not looked yet.
    port.ShowLastFolderAfterStartUp([&] {
        ++asked;
        return loaded;
    });
    // The page has looked twice and found the start-up under way: it lists nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked >= 2; }, 5000));
    EXPECT_EQ(list->topLevelItemCount(), 0) << "nothing before the start-up has ended";
    loaded = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 1; }, 5000));
    EXPECT_EQ(port.Page().tvDatabaseNew->FolderPath(), last.path());

    port.EnterPage();
    EXPECT_EQ(list->topLevelItemCount(), 1) << "entering the page lists nothing anew";

    // A test run wrote a file into its data folder: the tree moves there, also to the folder it shows.
    port.ShowDataFolder(data.path());
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // Written after the folder was listed. The tree's path does not change with the next call, so
    // the third row appears only if the folder is read again regardless.
    ASSERT_TRUE(fixtures::WriteFile(data.filePath("D.CYC"), fixtures::CycleFile(1, 4, 3)));
    port.ShowDataFolder(data.path());
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(basMorvanel::DatabaseLastDirectory, data.path()) << "written back at exit";
}

// Opens a file without velocity samples and then one with them, so that the row for the velocity
// line width is seen both hidden and shown.
TEST_F(WindowsFixture, VelocityFileShowsItsRowAndStaysOnTheVelocityGraphAcrossSteps)
{
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("W.VLT"), fixtures::ValveTrainFile(4, 3, 720, true, Sample)));
    page.LoadDatabaseInfo(dir.path());
    page.lvDatabaseItemClick(Row("V.VLT"));
    // The page is not on the screen in this test, so isVisible would be false either way; isHidden
    // tells whether the row itself was hidden.
    EXPECT_TRUE(page.txtVTdbVelocityLineWidth->isHidden()) << "no velocity samples";
    page.lvDatabaseItemClick(Row("W.VLT"));
    EXPECT_FALSE(page.txtVTdbVelocityLineWidth->isHidden());
    EXPECT_TRUE(page.txtVTdbVelocityLineWidth->isReadOnly());

    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    page.ShowValveTrainMenu(nullptr, QPoint());
    ASSERT_TRUE(shown);
    for (QAction* a : shown->actions())
        if (a->text() == "Show Velocity Graph")
            a->trigger();
    ASSERT_EQ(page.VTdbGraphType, 3);
    page.ShowStep(2);
    // Two channels and graph type 3 after a change of step mean that the new step was drawn as
    // velocity and the page did not fall back to the lift graph.
    EXPECT_EQ(page.vtStripChartdb->NumChannels(), 2) << "the velocity graph of the new step";
    // One point more than the 720 samples of the file.
    EXPECT_EQ(page.vtStripChartdb->Points(1).size(), 721);
    EXPECT_DOUBLE_EQ(page.vtStripChartdb->FullScaleHigh(), 100);
}

// Checks that the durations are worked out from the step's lift whatever graph is drawn: once on
// opening, once after a change of step and once after a shift.
TEST_F(WindowsFixture, DurationsFollowTheStepWhileTheVelocityGraphIsShown)
{
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("W.VLT"), fixtures::ValveTrainFile(4, 3, 720, true, Sample)));
    page.LoadDatabaseInfo(dir.path());
    page.lvDatabaseItemClick(Row("W.VLT"));
    ASSERT_TRUE(page.DynamicDurationWindow());
    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    page.ShowValveTrainMenu(nullptr, QPoint());
    ASSERT_TRUE(shown);
    for (QAction* a : shown->actions())
        if (a->text() == "Show Velocity Graph")
            a->trigger();
    ASSERT_EQ(page.VTdbGraphType, 3);
    EXPECT_EQ(Row(*page.DynamicDurationWindow(), 0), QStringList({".300", "56.4", "500.6", "444.2"}));
    // Step 2 is the baseline: 0.5 at degree 360 alone.
    page.ShowStep(2);
    // The rise from 0 at 359 to 0.5 at 360 meets 0.3 after 0.3 / 0.5 = 0.6 of a degree, and the
    // fall meets it 0.4 after 360. That leaves 0.8 between them.
    EXPECT_EQ(Row(*page.DynamicDurationWindow(), 0), QStringList({".300", "359.6", "360.4", "0.8"}));
    page.ShiftDegrees(true);
    // The shift moves both crossings by one degree and leaves their distance as it was.
    EXPECT_EQ(Row(*page.DynamicDurationWindow(), 0), QStringList({".300", "360.6", "361.4", "0.8"}));
}

// Turns smoothing on while the velocity graph is up, reads one value, then switches to the
// displacement graph and reads it again. The same figure twice shows that the read-out does not
// depend on the graph drawn.
TEST_F(WindowsFixture, ReadOutFollowsSmoothingWhileTheVelocityGraphIsShown)
{
    // Baseline 100 but 1100 at degree 360 and 0 at degrees 0 to 2: its averaged zero level is 40
    // counts, 52 once smoothed over five degrees.
    const auto sample = [](int c, int d) { return c == 1 ? Sample(1, d) : d < 3 ? 0 : d == 360 ? 1100 : 100; };
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("Z.VLT"), fixtures::ValveTrainFile(4, 3, 720, true, sample)));
    page.LoadDatabaseInfo(dir.path());
    page.lvDatabaseItemClick(Row("Z.VLT"));
    QMenu* shown = nullptr;
    page.popupHook = [&](QMenu* m) { shown = m; };
    const auto show = [&](const QString& graph) {
        page.ShowValveTrainMenu(nullptr, QPoint());
        ASSERT_TRUE(shown);
        for (QAction* a : shown->actions())
            if (a->text() == graph)
                a->trigger();
    };
    show(QStringLiteral("Show Velocity Graph"));
    ASSERT_EQ(page.VTdbGraphType, 3);
    page.SetSmoothing(QStringLiteral("5"));
    page.UpdateVTStripValues(101, false);
    // Degree 100: (100 - 52) x 0.5 / (1100 - 52).
    EXPECT_EQ(page.lblBaselineData->text(), "0.023");
    show(QStringLiteral("Show Displac&ment Graph"));
    page.UpdateVTStripValues(101, false);
    EXPECT_EQ(page.lblBaselineData->text(), "0.023");
}

// The read-out window is kept above other windows: it shows only beside the valve-train view and
// stands aside while the page's own dialogs are up.
TEST_F(WindowsFixture, DataInformationStandsAsideForThePagesDialogs)
{
    struct Watching : dialogs::ScopedScriptedDialogs {
        std::function<void()> seen;
        void OnRecord(const dialogs::Record&) override
        {
            if (seen)
                seen();
        }
    } watching;
    page.show();
    // Asking for the tool windows is not enough: the page also requires the valve-train view, so
    // this call and the one with the cycle file must show nothing.
    page.ShowValveTrainToolBoxes(true);
    EXPECT_FALSE(page.frmDatabaseInfo->isVisible()) << "no valve-train file: the cycle view's read-out line stays clear";
    page.lvDatabaseItemClick(Row("C.CYC"));
    page.ShowValveTrainToolBoxes(true);
    EXPECT_FALSE(page.frmDatabaseInfo->isVisible()) << "beside the cycle view";
    page.lvDatabaseItemClick(Row("V.VLT"));
    ASSERT_TRUE(page.frmDatabaseInfo->isVisible());

    QStringList over;
    watching.seen = [&] {
        // Notes the kind of any dialog that came up while the window was visible, so a failure
        // names the dialog it stood over.
        if (page.frmDatabaseInfo->isVisible())
            over << watching.Records().last().kind;
    };
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"export", [&] { page.ExportData(); }},
        {"move", [&] { page.MoveFileToFolder(); }},
        {"move confirmed no", [&] { watching.QueueText(dir.path()); watching.QueueAnswer(dialogs::vbNo); page.MoveFileToFolder(); }},
        {"delete", [&] { watching.QueueAnswer(dialogs::vbNo); page.DeleteFile(); }},
    };
    for (const auto& [name, command] : commands) {
        over.clear();
        watching.Clear();
        command();
        // Without a recorded dialog the empty list of overlaps would mean nothing, so each command
        // must have asked at least once.
        EXPECT_FALSE(watching.Records().isEmpty()) << name;
        EXPECT_TRUE(over.isEmpty()) << name << ": over " << over.join(", ").toStdString();
        EXPECT_TRUE(page.frmDatabaseInfo->isVisible()) << name << ": back once the dialog is answered";
    }
    page.hide();
}

// The valve-train layout and its windows belong to an open valve-train file: whatever closes it
// (another folder, the file deleted) leaves the page in its plain layout with none of them up.
TEST_F(WindowsFixture, TheValveTrainLayoutAndWindowsGoWhenItsFileCloses)
{
    QTemporaryDir other;
    ASSERT_TRUE(fixtures::WriteFile(QDir(other.path()).filePath("C2.CYC"), fixtures::CycleFile(1, 4, 3)));
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"another folder", [&] { page.ShowFolder(other.path()); }},
        {"the file deleted", [&] { dialogs.QueueAnswer(dialogs::vbYes); page.DeleteFile(); }},
    };
    page.show();
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        page.ShowFolder(dir.path());
        // Writes the file again if an earlier run has removed it; the listing that follows then
        // gives it a row.
        if (!Row("V.VLT"))
            ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"), fixtures::ValveTrainFile(4, 3, 720, false, Sample)));
        page.ShowFolder(dir.path());
        page.lvDatabaseItemClick(Row("V.VLT"));
        ASSERT_TRUE(page.VTdbFileOpen());
        ASSERT_TRUE(page.frmDatabaseInfo->isVisible());
        ASSERT_TRUE(page.DynamicDurationWindow() && page.DynamicDurationWindow()->isVisible());
        close();
        EXPECT_FALSE(page.VTdbFileOpen());
        EXPECT_FALSE(page.frmDatabaseInfo->isVisible()) << "\"Data Information...\" of no file";
        // The window may be gone or merely hidden; either is right, so a null pointer passes too.
        EXPECT_FALSE(page.DynamicDurationWindow() && page.DynamicDurationWindow()->isVisible());
        // Asked relative to the graph box, so the answer is about the layout itself and not about
        // whether the page is on the screen.
        EXPECT_FALSE(page.ValveTraindb->isVisibleTo(page.picGraphBox)) << "the valve-train graph layout";
        EXPECT_FALSE(page.frameVTdbGraphProperties->isVisibleTo(&page));
        EXPECT_TRUE(page.Cycledb->isVisibleTo(page.picGraphBox));
        // A valve-train file opened again brings them back.
        page.ShowFolder(dir.path());
        if (Row("V.VLT")) {
            page.lvDatabaseItemClick(Row("V.VLT"));
            EXPECT_TRUE(page.frmDatabaseInfo->isVisible());
        }
    }
    page.hide();
}

// Every way the page changes the open file is a change that leaving asks about; a colour dialog
// cancelled, or a value given again as it was, is none.
TEST_F(WindowsFixture, EveryWayOfChangingTheOpenFileIsAskedAboutOnLeaving)
{
    // Setting a text from code does not send editingFinished, so it is sent by hand to make the
    // page take the width.
    const auto width = [](QLineEdit* box, const char* text) {
        box->setText(QString::fromLatin1(text));
        emit box->editingFinished();
    };
    // Double-clicks the swatch, which opens the colour dialog. An empty answer queues nothing, and
    // the dialog then ends as cancelled.
    const auto pick = [this](QWidget* swatch, const QString& answer) {
        if (!answer.isEmpty())
            dialogs.QueueText(answer);
        QTest::mouseDClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
    };
    // The swatch's present colour as the number the scripted dialog expects, so that choosing it
    // gives back the value already set.
    const auto same = [](QWidget* swatch) {
        return QString::number(common::QColorToOle(swatch->palette().color(swatch->backgroundRole())));
    };
    struct Way {
        const char* name;
        const char* file;
        std::function<void()> make;
        bool changes;
    };
    const QString other = QString::number(0x123456);
    const Way ways[] = {
        {"baseline width", "V.VLT", [&] { width(page.txtVTdbBaselineLineWidth, "7"); }, true},
        {"data width", "V.VLT", [&] { width(page.txtVTdbDataLineWidth, "7"); }, true},
        {"delta width", "V.VLT", [&] { width(page.txtVTdbDeltaLineWidth, "7"); }, true},
        {"a width as it was", "V.VLT", [&] { width(page.txtVTdbDataLineWidth, qPrintable(page.txtVTdbDataLineWidth->text())); }, false},
        {"smoothing", "V.VLT", [&] { page.txtVTdbSmooth->setText("9"); }, true},
        {"baseline colour", "V.VLT", [&] { pick(page.picVTdbBaselineColor, other); }, true},
        {"data colour", "V.VLT", [&] { pick(page.picVTdbDataColor, other); }, true},
        {"delta colour", "V.VLT", [&] { pick(page.picVTdbDeltaColor, other); }, true},
        {"graph colour", "V.VLT", [&] { pick(page.picVTdbGraphColor, other); }, true},
        {"grid colour", "V.VLT", [&] { pick(page.picVTdbGridColor, other); }, true},
        {"a colour dialog cancelled", "V.VLT", [&] { pick(page.picVTdbDataColor, QString()); }, false},
        {"check info typed", "V.VLT", [&] {
             page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(0));
             page.CheckInfoTextChanged("Typed");
         }, true},
        {"description", "C.CYC", [&] { page.txtCycledbDataDescription->setText("Another signal"); }, true},
        {"cycle line width", "C.CYC", [&] { width(page.txtCycledbDataLineWidth, "7"); }, true},
        {"cycle data colour", "C.CYC", [&] { pick(page.picCycledbDataColor, other); }, true},
        {"cycle graph colour", "C.CYC", [&] { pick(page.picCycledbGraphColor, other); }, true},
        {"cycle grid colour", "C.CYC", [&] { pick(page.picCycledbGridColor, other); }, true},
        {"cycle graph colour cancelled", "C.CYC", [&] { pick(page.picCycledbGraphColor, QString()); }, false},
        {"cycle grid colour as it was", "C.CYC", [&] { pick(page.picCycledbGridColor, same(page.picCycledbGridColor)); }, false},
        // What the page shows of the file is no change to it.
        {"another check-info row", "V.VLT", [&] {
             // Selecting a row and moving on with the arrow key changes what is shown of the check
             // info, not its text.
             page.CheckInfoRowClick(page.lvdbCheckInfo->topLevelItem(1));
             page.CheckInfoKey(Qt::Key_Down);
         }, false},
        {"the velocity graph, then the lift graph", "V.VLT", [&] {
             // Type 3 is the velocity graph and 0 the lift graph; redrawing either must not mark
             // the file as changed.
             page.NewDrawDatabaseFile(3);
             page.NewDrawDatabaseFile(0);
         }, false},
    };
    page.show();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        page.ShowFolder(dir.path());
        page.lvDatabaseItemClick(Row(QLatin1String(way.file)));
        // An edit left over from the row before would make the next checks pass or fail for the
        // wrong reason.
        ASSERT_FALSE(page.DatabaseFileChanged());
        way.make();
        EXPECT_EQ(page.DatabaseFileChanged(), way.changes);
        dialogs.Clear();
        dialogs.QueueAnswer(dialogs::vbCancel);
        // The check returns true when the page may go on: with nothing changed it does so without
        // asking, and with a change the Cancel makes it false.
        EXPECT_EQ(page.CheckForChangesToVTDatabase(), !way.changes);
        EXPECT_EQ(dialogs.MessageTexts().size(), way.changes ? 1 : 0);
        // Dropped, for the next way.
        dialogs.QueueAnswer(dialogs::vbNo);
        // Called again because Cancel kept the edits. With No they are dropped, so closing the
        // file does not carry them into the next row.
        page.CheckForChangesToVTDatabase();
        page.CloseOpenFile();
    }
    page.hide();
}
