// The database page with long stored tests, empty ones, and the list and reports around them.
#include "database/databasepage_testing.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/strip.h"
#include "records/cyclefile.h"
#include "records/datafolder_fixtures.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace records;

namespace {
// Adds nothing to the base fixture but the suite's name. GoogleTest makes a new fixture object for
// each test, so the page, folder and messages start afresh.
struct StoredTests : DatabasePageTest {};

// A cycle test of n steps, `cycles` dimensioned and `complete` of them done, stored through the
// writer. Trace 1 shows the RPM (y = r / 100), trace 2 analog channel 0 (y = r x 5000 / 4096).
CycleFile CycleTest(int n, int cycles, int complete)
{
    CycleFile f;
    StampCycleHeader(f.info, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    f.info.Version = vb::FixedText(QStringLiteral("3.3"), 10);
    // The header counts are 16-bit, so steps and cycles must each stay within 32767; their product
    // may be larger.
    f.info.NumberOfSteps = f.info.NumberStepsComplete = static_cast<int16_t>(n);
    f.info.NumberOfCycles = static_cast<int16_t>(cycles);
    f.info.NumberCyclesComplete = static_cast<int16_t>(complete);
    f.info.NumberOfControls = 1;
    ControlInfo chart;
    chart.ChildType = QStringLiteral("StripChart");
    chart.NumSignals = 2;
    chart.Type = 1;
    // With the scaling given above, the top of either range is drawn at the same height: 500000 /
    // 100 and 4096 x 5000 / 4096 are both 5000.
    chart.DataSetSignal(1) = 8;
    chart.DataSetLow(1) = 0;
    chart.DataSetHigh(1) = 500000;
    chart.DataSetSignal(2) = 0;
    chart.DataSetLow(2) = 0;
    chart.DataSetHigh(2) = 4096;
    f.controls = {chart};
    f.stepRPM.assign(n, 1000);
    f.collectData.assign(n, true);
    // Room is made for every cycle before the first Set, though only the complete ones are filled
    // below.
    EXPECT_TRUE(f.data.Dimension(n, cycles));
    for (int c = 1; c <= complete; ++c)
        for (int s = 1; s <= n; ++s) {
            // The value names its own place, so a sample drawn from the wrong cycle shows up:
            // cycle 2, step 3 holds 203. This works while a cycle has fewer than 100 steps.
            f.data.Set(10, s, c, 100.0f * c + s);
            // The remainder keeps the count within 0 to 4095, inside the trace's range, however
            // many cycles there are.
            f.data.Set(0, s, c, float((c + s) % 4096));
        }
    return f;
}
}  // namespace

// Pages to the first, a middle and the last cycle, and compares both traces and the caption with
// the values CycleTest stored.
TEST_F(StoredTests, EveryCycleOfALongTestCanBePagedToAndReadOut)
{
    // 20 x 10000 makes 200000 steps in a row, beyond a 16-bit number although each count fits one.
    constexpr int n = 20, k = 10000;
    QString error;
    ASSERT_TRUE(WriteCycleFile(dir.filePath("LONG.CYC"), CycleTest(n, k, k), &error)) << error.toStdString();
    page.ShowFolder(dir.path());
    ASSERT_TRUE(Row("LONG.CYC"));
    page.lvDatabaseItemClick(Row("LONG.CYC"));
    ASSERT_TRUE(page.CycledbFileOpen());
    display::Strip* chart = page.StrStripChartdb;
    ASSERT_EQ(chart->NumChannels(), 2);
    for (const int cycle : {1, 5000, 10000}) {
        SCOPED_TRACE(cycle);
        // The scroll value is the number of steps before the cycle: for cycle 5000 it is 20 x 4999
        // = 99980, and its steps lie at x 99981 to 100000.
        page.dbScroll->setValue(n * (cycle - 1));
        const double left = chart->WindowLeft(), right = chart->WindowRight();
        EXPECT_LE(left, n * (cycle - 1) + 1);
        EXPECT_GE(right, n * cycle);
        for (int t = 0; t < 2; ++t) {
            QList<QPointF> shown;
            // The window may show more than the one cycle, so only the points within it are kept
            // for comparison.
            for (const QPointF& p : chart->Points(t))
                if (p.x() > n * (cycle - 1) && p.x() <= n * cycle)
                    shown << p;
            // Must stop the test on a mismatch, because the loop below indexes n points.
            ASSERT_EQ(shown.size(), n) << "trace " << t;
            for (int s = 1; s <= n; ++s) {
                // For cycle 5000, step 1, trace 1 expects 500001 / 100 = 5000.01; trace 2 expects
                // 5001 % 4096 = 905, scaled to about 1104.74.
                const double y = t == 0 ? (100.0 * cycle + s) / 100 : ((cycle + s) % 4096) * 5000.0 / 4096;
                EXPECT_EQ(shown[s - 1].x(), n * (cycle - 1) + s);
                EXPECT_NEAR(shown[s - 1].y(), y, 0.01) << "trace " << t << " step " << s;
            }
        }
        // The read-out takes a position in the whole test and splits it into cycle and step: 99983
        // is step 3 of cycle 5000. Its value is the stored 500003, not the scaled height of the
        // trace.
        page.UpdateStripValues(n * (cycle - 1) + 3);
        EXPECT_TRUE(chart->CaptionLine(1).startsWith(QStringLiteral("Current Cycle: %1 Current Step: 3 Value: %2")
                                                         .arg(cycle)
                                                         .arg(100 * cycle + 3)))
            << chart->CaptionLine(1).toStdString();
    }
}

TEST_F(StoredTests, ATestWithNoCompletedCycleSaysSo)
{
    ASSERT_TRUE(WriteCycleFile(dir.filePath("EMPTY.CYC"), CycleTest(4, 3, 0), nullptr));
    ASSERT_TRUE(WriteCycleFile(dir.filePath("DONE.CYC"), CycleTest(4, 3, 1), nullptr));
    page.ShowFolder(dir.path());
    // One complete cycle of three is enough to open without a message, so the message below comes
    // from EMPTY.CYC alone.
    page.lvDatabaseItemClick(Row("DONE.CYC"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    page.lvDatabaseItemClick(Row("EMPTY.CYC"));
    EXPECT_TRUE(page.CycledbFileOpen()) << "its check info is still there to read";
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{"This test holds no completed cycle."});
}

// A test stopped part-way through a cycle (an alarm's stop of a real-time test) stored the steps it
// ran, each with its cycle and step number: they are drawn and read out, the cycle can be paged to,
// and nothing past them reads as a value.
TEST_F(StoredTests, ATestStoppedInACycleShowsTheStepsItStored)
{
    // The two stops differ in what precedes them: FIRST.CYC has no complete cycle at all,
    // SECOND.CYC has one.
    struct Case {
        const char* name;
        int complete;  // cycles complete
        int partial;   // steps stored of the cycle after them
    };
    constexpr int n = 5;
    for (const Case c : {Case{"FIRST.CYC", 0, 3}, Case{"SECOND.CYC", 1, 2}}) {
        SCOPED_TRACE(c.name);
        CycleFile f = CycleTest(n, 3, c.complete);
        const int cycle = c.complete + 1;
        for (int s = 1; s <= c.partial; ++s) {
            // CycleTest fills complete cycles only, so the stopped cycle's samples are added here,
            // along with their cycle number at index 8 and step number at index 9.
            f.data.Set(8, s, cycle, float(cycle));
            f.data.Set(9, s, cycle, float(s));
            f.data.Set(10, s, cycle, 100.0f * cycle + s);
            f.data.Set(0, s, cycle, float((cycle + s) % 4096));
        }
        // Here the header counts the steps of the stopped cycle, not the n that CycleTest put in.
        f.info.NumberStepsComplete = static_cast<int16_t>(c.partial);
        ASSERT_TRUE(WriteCycleFile(dir.filePath(c.name), f, nullptr));
        // Both cases run on the same fixture, so messages from the first must not count against
        // the second.
        dialogs.Clear();
        page.ShowFolder(dir.path());
        page.lvDatabaseItemClick(Row(c.name));
        ASSERT_TRUE(page.CycledbFileOpen());
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
        // Position of the last stored step: 3 for FIRST.CYC, 5 x 1 + 2 = 7 for SECOND.CYC.
        const int stored = n * c.complete + c.partial;
        EXPECT_EQ(page.dbScroll->maximum(), n * c.complete) << "the stopped cycle can be paged to";
        page.dbScroll->setValue(n * c.complete);
        QList<double> xs;
        for (const QPointF& p : page.StrStripChartdb->Points(0))
            if (p.x() > n * c.complete)
                xs << p.x();
        // For SECOND.CYC these are 6 and 7; a point at 8 or beyond would be a step that never ran.
        QList<double> expected;
        for (int s = 1; s <= c.partial; ++s)
            expected << n * c.complete + s;
        EXPECT_EQ(xs, expected);
        page.UpdateStripValues(stored);
        EXPECT_TRUE(page.StrStripChartdb->CaptionLine(1).startsWith(
            QStringLiteral("Current Cycle: %1 Current Step: %2 Value: %3").arg(cycle).arg(c.partial).arg(100 * cycle + c.partial)))
            << page.StrStripChartdb->CaptionLine(1).toStdString();
        // One past the end must read as zeros: in SECOND.CYC position 7 gives cycle 2, step 2,
        // value 202, and position 8 gives nothing.
        page.UpdateStripValues(stored + 1);
        EXPECT_EQ(page.StrStripChartdb->CaptionLine(1), QStringLiteral("Current Cycle: 0 Current Step: 0 Value: 0"));
    }
}

// A valve-train test stored with its baseline alone (a one-step test, or one stopped after its
// baseline) opens and shows the baseline alone: no data trace, read-out, duration or RPM to go to of
// a step that never ran.
TEST_F(StoredTests, AValveTrainTestOfItsBaselineAloneOpens)
{
    // Two steps set (1000 and 1500 RPM), none complete.
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("ONE.VLT"), fixtures::ValveTrainFile(2, 0, 720, true, [](int c, int d) {
        // Column 0, the baseline, climbs from 500 at degree 0 to 2500 at 360 and falls back to 500
        // at 720; any other column is a flat 650.
        return c == 0 ? 500 + 2000 * (360 - std::abs(360 - d)) / 360 : 650;
    })));
    // This level lies below the 0.500 the baseline reaches, so a baseline wrongly taken for a data
    // step would cross it and give an opening degree.
    page.DynamicDurationLift() = {0.3f};
    page.ShowFolder(dir.path());
    ASSERT_TRUE(Row("ONE.VLT"));
    page.lvDatabaseItemClick(Row("ONE.VLT"));
    EXPECT_TRUE(page.VTdbFileOpen());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join('|').toStdString();
    EXPECT_EQ(page.dbScroll->maximum(), 0);
    EXPECT_EQ(page.Document().CurrentStep(), 0);
    for (int kind : {0, 3}) {
        page.VTdbGraphType = kind;
        page.NewDrawDatabaseFile(kind);
        // Degrees 0 to 720 with both ends counted make 721 points.
        EXPECT_EQ(page.vtStripChartdb->Points(0).size(), 721) << "the baseline, graph " << kind;
        // A single point draws no line, so a trace holding one still counts as empty.
        for (int t = 1; t < page.vtStripChartdb->NumChannels(); ++t)
            EXPECT_LE(page.vtStripChartdb->Points(t).size(), 1) << "no data trace, graph " << kind << " trace " << t;
    }
    page.UpdateVTStripValues(361, false);
    EXPECT_EQ(page.lblDataBaseLineRPM->text(), "1000");
    EXPECT_EQ(page.lblBaselineData->text(), "0.500");
    // The data fields must be blank, not "0", which would look like a measured value.
    for (QLabel* l : {page.lblDataRPM, page.lblDataData, page.lblDeltaData})
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    page.UpdateDynamicDuration();
    EXPECT_EQ(page.DynamicDurationRows()[0].open, "0") << "the baseline is no data step";
    EXPECT_TRUE(page.StepAnalysis().Curve().empty());
    QMenu* shown = nullptr;
    // The hook catches the menu, so its entries can be examined without anyone choosing from it.
    page.popupHook = [&](QMenu* m) { shown = m; };
    page.ShowValveTrainMenu(nullptr, QPoint());
    ASSERT_TRUE(shown);
    QMenu* rpms = shown->actions().front()->menu();
    ASSERT_TRUE(rpms);
    EXPECT_TRUE(rpms->actions().isEmpty()) << "no RPM of a step that never ran";
}

TEST_F(StoredTests, ASaveKeepsTheListInTheOrderItShows)
{
    // By date the cycle file (11-30-2026) comes first, by description descending the valve-train
    // file ("VT-3" after "T-17").
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("C.CYC"), fixtures::CycleFile(1, 4, 3, "3.3", "11-30-2026")));
    ASSERT_TRUE(fixtures::WriteFile(dir.filePath("V.VLT"),
                                    fixtures::ValveTrainFile(4, 3, 720, false, [](int, int d) { return 500 + d; })));
    page.ShowFolder(dir.path());
    page.ColumnClick(1);
    // A heading click may leave either direction, so a second one is made only when the first
    // ended ascending.
    if (!page.SortDescending)
        page.ColumnClick(1);
    ASSERT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "V.VLT") << "descending by description";
    page.LoadDatabaseInfo(dir.path());  // another listing shows the rows by date
    ASSERT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "C.CYC");
    page.lvDatabaseItemClick(Row("C.CYC"));
    // The earlier click on the description heading must not come back: sorting by it again after
    // the save would put V.VLT first.
    ASSERT_TRUE(page.SaveDatabaseFile());
    EXPECT_EQ(page.lvDatabase->topLevelItem(0)->text(5), "C.CYC") << "still by date";
    EXPECT_EQ(page.lvDatabase->topLevelItem(1)->text(5), "V.VLT");
}

TEST_F(StoredTests, AReportPrintsFromTheFileOpenWhenItStarted)
{
    ASSERT_TRUE(WriteCycleFile(dir.filePath("A.CYC"), CycleTest(4, 3, 3), nullptr));
    ASSERT_TRUE(WriteCycleFile(dir.filePath("B.CYC"), CycleTest(5, 2, 2), nullptr));
    page.ShowFolder(dir.path());
    page.lvDatabaseItemClick(Row("A.CYC"));
    ASSERT_TRUE(page.Document().FileName().endsWith("A.CYC"));
    // The report lets events run between its pages; a click on another row comes in meanwhile.
    QString printedFrom;
    bool menuShown = false;
    page.popupHook = [&](QMenu*) { menuShown = true; };
    // Plays the part of the report: what it does happens while printing is under way, as a click
    // arriving between pages would.
    page.onPrintCycle = [&] {
        EXPECT_TRUE(page.ReportPrinting());
        page.lvDatabaseItemClick(Row("B.CYC"));
        // Opening the menu that started the report had already set this, so it is cleared to
        // detect a second menu.
        menuShown = false;
        page.ShowCycleMenu(nullptr, QPoint());
        EXPECT_FALSE(menuShown) << "no file command while the report prints";
        // Read after the click on B.CYC, so it shows whether that click changed the open document.
        printedFrom = page.Document().FileName();
    };
    page.ShowCycleMenu(nullptr, QPoint());
    ASSERT_TRUE(menuShown);
    QMenu* menu = page.LastMenu();
    QAction* print = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("&Print..."))
            print = a;
    ASSERT_TRUE(print);
    // The hook runs within this call, so its results can be checked straight afterwards.
    print->trigger();
    EXPECT_TRUE(printedFrom.endsWith("A.CYC"));
    // Exactly one message: the click on B.CYC is refused with a text, the menu request silently.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{"A report of the open file is printing.\r\nOpen another file when it has finished."});
    EXPECT_FALSE(page.ReportPrinting());
    page.lvDatabaseItemClick(Row("B.CYC"));
    EXPECT_TRUE(page.Document().FileName().endsWith("B.CYC")) << "once printed, another file opens";
}
