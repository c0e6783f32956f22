/*
 * Tests the page plan and the current cycle as plain calculations, then whole print runs with the
 * dialog answered by a script. A test queues its answer before it calls PrintCycle or
 * PrintValveTrain, because the dialog is shown inside that call. The output is read back either as
 * text from a PDF or as the drawing operations of a captured job. The scripted dialogs also record
 * what was shown, which lets the tests tell a refusal, a cancel and an empty choice apart.
 */
#include "reports/reportrun.h"

#include "platform/dialogs/frmprint.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/print/pdftools_testing.h"
#include "platform/print/printcapture_testing.h"
#include "platform/print/printer.h"
#include "reports/printjob.h"
#include "reports/report_fixtures_testing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reports_testing;
using namespace print_testing;

namespace {

// The defaults describe the plain run: the whole range, one copy, collated, in forward order.
// QueueOk(scripted, {}) asks for just that.
struct Choice {
    bool all = true;
    int copies = 1;
    bool collate = true;
    bool reverse = false;
};

// Answers the print dialog with OK after making the choice.
void QueueOk(dialogs::ScriptedDialogs& scripted, Choice c) {
    // The choice is captured by value because the answer runs later, when QueueOk has already
    // returned.
    scripted.QueueModal([c](QDialog& d) {
        // The cast is to a reference, so a dialog of another type throws instead of being answered
        // wrongly.
        auto& f = dynamic_cast<dialogs::frmPrint&>(d);
        if (c.all) f.optStepRange[0]->click();
        // The list of copies starts at 1, so 2 copies is index 1.
        f.cmbNumCopies->setCurrentIndex(c.copies - 1);
        f.chkCollate->setChecked(c.collate);
        f.chkReverse->setChecked(c.reverse);
        f.btnOk->click();
        return f.result();
    });
}

// The cycle number each page of a cycle report shows ("Cycle: n of m").
QList<int> CyclesOfPages(const QString& pdf) {
    QList<int> out;
    static const QRegularExpression cycle(QStringLiteral("Cycle: (\\d+) of"));
    // Pages count from 1. A page without the cycle text adds 0 to the list, so it shows up as a
    // mismatch and is not skipped.
    for (int page = 1; page <= PdfPages(pdf); ++page) out << cycle.match(PdfText(pdf, page)).captured(1).toInt();
    return out;
}

}  // namespace

TEST(ReportRun, PagePlanFollowsCopiesCollateAndOrder) {
    const QVector<bool> three{false, true, true, true};
    const QVector<bool> one{false, false, true, false};
    const QVector<bool> none{false, false, false, false};
    struct Case {
        QVector<bool> selected;
        int copies;
        bool collate, reverse;
        int printerCopies;
        std::vector<int> items;
    };
    // The first three rows cover two or more pages, where collate decides between repeated passes
    // and printer copies. In the last two rows collate is on but has no effect: a single page at 5
    // copies stays one item, and an empty selection still passes its 3 copies on.
    const Case cases[] = {
        {three, 2, true, false, 1, {1, 2, 3, 1, 2, 3}},
        {three, 2, true, true, 1, {3, 2, 1, 3, 2, 1}},
        {three, 2, false, false, 2, {1, 2, 3}},
        {one, 5, true, false, 5, {2}},
        {none, 3, true, false, 3, {}},
    };
    for (const Case& c : cases) {
        const PagePlan plan = PlanPages(c.selected, 1, 3, c.copies, c.collate, c.reverse);
        EXPECT_EQ(plan.printerCopies, c.printerCopies);
        EXPECT_EQ(plan.items, c.items);
    }
    // A baseline item (0) comes first, or last in reverse.
    EXPECT_EQ(PlanPages({true, false, true}, 0, 2, 1, true, true).items, (std::vector<int>{2, 0}));
}

TEST(ReportRun, CurrentCycleRoundsHalfToEven) {
    EXPECT_EQ(CurrentCycle(20, 10), 3);
    EXPECT_EQ(CurrentCycle(25, 10), 4);  // 3.5
    // This tie tells half-to-even from half-up, which would give 3; the tie above goes to 4 under
    // both.
    EXPECT_EQ(CurrentCycle(15, 10), 2);  // 2.5
    EXPECT_EQ(CurrentCycle(7, 0), 1);    // no steps: the first cycle
}

TEST(ReportRun, FiveCycleFileGivesFivePages) {
    dialogs::ScopedScriptedDialogs scripted;
    // The fixture takes the steps per cycle first and the number of cycles second.
    const auto file = CycleFixture(10, 5);
    ASSERT_TRUE(file);
    PdfFilePrinter pdf(QStringLiteral("report.pdf"));
    QueueOk(scripted, {});
    ASSERT_TRUE(PrintCycle(pdf.printer, CycleReportOf(file.get())));
    EXPECT_EQ(PdfPages(pdf.path), 5);
    // The page count alone would miss a repeated or misplaced cycle, so the numbers printed on the
    // pages are compared as well.
    EXPECT_EQ(CyclesOfPages(pdf.path), QList<int>({1, 2, 3, 4, 5}));
    const QString first = PdfText(pdf.path, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Morvanel Cycle Analysis")));
    EXPECT_TRUE(first.contains(QStringLiteral("T-1042")));
    EXPECT_TRUE(first.contains(QStringLiteral("Mon Dec 14 2026")));
    EXPECT_TRUE(first.contains(QStringLiteral("1:45 pm")));
}

TEST(ReportRun, CollatedReversedCopiesComeOutAsWholeSets) {
    dialogs::ScopedScriptedDialogs scripted;
    const auto file = CycleFixture(4, 3);
    struct Case {
        Choice choice;
        QList<int> pages;
    };
    // The first row is carried by the plan: six items at one printer copy. The second is a plan of
    // three items at two printer copies, so the repeats come from the printer and stand next to
    // each other.
    const Case cases[] = {
        {{true, 2, true, true}, {3, 2, 1, 3, 2, 1}},
        {{true, 2, false, false}, {1, 1, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        PdfFilePrinter pdf(QStringLiteral("report.pdf"));
        QueueOk(scripted, c.choice);
        ASSERT_TRUE(PrintCycle(pdf.printer, CycleReportOf(file.get())));
        EXPECT_EQ(CyclesOfPages(pdf.path), c.pages);
        // The uncollated case set 2 copies on this printer, so reading 1 shows that the setting
        // does not outlast the job.
        EXPECT_EQ(pdf.printer.Copies(), 1);  // the next print starts afresh
    }
}

// A cancelled dialog prints nothing and says nothing; a choice of nothing (no cycle marked, or a file
// with no completed cycle) prints nothing and says so. No file is asked for.
TEST(ReportRun, CancelCloseOrNothingChosenOpenNoJob) {
    const auto file = CycleFixture(4, 3);
    const auto none = CycleFixture(4, 0);
    ASSERT_TRUE(file && none);
    // Used for the file with no cycles. Choosing the whole range and pressing OK still yields
    // nothing there, since the plan runs from 1 to 0.
    const auto ok = [](dialogs::frmPrint& f) {
        f.optStepRange[0]->click();
        f.btnOk->click();
    };
    struct Way {
        const char* what;
        const records::CycleFile* file;
        std::function<void(dialogs::frmPrint&)> answer;
        QStringList told;
    };
    const Way ways[] = {
        {"cancel", file.get(), [](dialogs::frmPrint& f) { f.btnCancel->click(); }, {}},
        {"close box", file.get(), [](dialogs::frmPrint& f) { f.close(); }, {}},
        {"no cycle marked", file.get(),
         [](dialogs::frmPrint& f) {
             // Clears whatever the dialog had marked on opening, so that OK is pressed with an
             // empty selection.
             for (int i = 0; i < f.lstSteps->count(); ++i) f.lstSteps->item(i)->setCheckState(Qt::Unchecked);
             f.btnOk->click();
         },
         {kNothingToPrintText}},
        {"no completed cycle", none.get(), ok, {kNothingToPrintText}},
    };
    for (const Way& way : ways) {
        // A fresh script for each way keeps the record count below to that way alone.
        dialogs::ScopedScriptedDialogs scripted;
        print::Printer printer(print::InstalledPrinters().constLast());
        // Capturing by reference is enough here, because the dialog runs within this same turn of
        // the loop.
        scripted.QueueModal([&](QDialog& d) {
            way.answer(dynamic_cast<dialogs::frmPrint&>(d));
            return d.result();
        });
        EXPECT_FALSE(PrintCycle(printer, CycleReportOf(way.file))) << way.what;
        // The print dialog, then only what the operator is told: no file was asked for.
        ASSERT_EQ(scripted.Records().size(), 1 + way.told.size()) << way.what;
        // A cancel leaves this one record; an empty choice adds a message as the second.
        EXPECT_EQ(scripted.Records().at(0).kind, QStringLiteral("modal")) << way.what;
        EXPECT_EQ(scripted.MessageTexts(), way.told) << way.what;
        EXPECT_EQ(printer.SheetsOutput(), 0) << way.what;
        EXPECT_FALSE(printer.JobOpen()) << way.what;
    }
}

// A test stopped inside a cycle (a real-time test stopped by an alarm in its first cycle, or a test
// stopped after complete cycles) prints every cycle the database page shows: the partial last one
// marked as such, drawn up to its last stored step.
TEST(ReportRun, ATestStoppedInsideACyclePrintsThePartialCycleMarkedAsSuch) {
    struct Case {
        int complete;  // cycles complete
        int partial;   // steps stored of the cycle after them
        QStringList lastPage;
    };
    constexpr int n = 4;
    // The colour by which the trace is told from the other lines on the page.
    const QColor trace(255, 0, 0);
    const Case cases[] = {
        {0, 3, {"1 of 1 (partial)", "3 of 4"}},
        {2, 2, {"3 of 3 (partial)", "2 of 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complete);
        // The fixture starts with three cycles, and the complete count is then lowered to the
        // case's value. The cycle after those becomes the one the test stopped in.
        const auto file = CycleFixture(n, 3);
        ASSERT_TRUE(file);
        file->info.NumberCyclesComplete = static_cast<int16_t>(c.complete);
        const int cycle = c.complete + 1;
        // Stores steps for the stopped cycle up to the partial count. With 2 complete and 2
        // partial, steps 1 and 2 of cycle 3 are written.
        for (int s = 1; s <= c.partial; ++s) {
            file->data.Set(8, s, cycle, float(cycle));
            file->data.Set(9, s, cycle, float(s));
        }
        dialogs::ScopedScriptedDialogs scripted;
        print::Printer printer;
        CapturedJob job;
        CaptureInto(printer, job);
        QueueOk(scripted, {});
        ASSERT_TRUE(PrintCycle(printer, CycleReportOf(file.get())));
        EXPECT_TRUE(scripted.MessageTexts().isEmpty()) << scripted.MessageTexts().join('|').toStdString();
        // One page per complete cycle and one for the partial cycle, whose number is therefore
        // also the page total.
        ASSERT_EQ(job.pages.size(), static_cast<size_t>(cycle));
        for (int page = 0; page < cycle; ++page) {
            // Pages count from 0 here, so with 2 complete cycles the partial one is page 2, the
            // third sheet.
            const bool partial = page == c.complete;
            const QString shown = partial ? c.lastPage.at(0) : QStringLiteral("%1 of %2").arg(page + 1).arg(cycle);
            const QString steps = partial ? c.lastPage.at(1) : QString::number(n);
            EXPECT_TRUE(job.FindText(page, shown)) << page << " " << job.Texts(page).join('|').toStdString();
            EXPECT_TRUE(job.FindText(page, steps)) << page;
            size_t lines = 0;
            // The comparison adds 1 for a trace line and 0 for anything else. A full cycle must
            // reach 4, the partial ones 3 and 2.
            for (const print::PageOp& op : job.pages.at(page)) lines += op.kind == print::PageOp::Line && op.color == trace;
            // One segment per stored step; none for the steps the stopped cycle never reached.
            EXPECT_EQ(lines, static_cast<size_t>(partial ? c.partial : n)) << page;
        }
    }
}

TEST(ReportRun, ValveTrainRunHidesToolWindowsAroundTheDialogAndLocksTheViewWhilePrinting) {
    ValveTrainReport r = ValveTrainFixture(4);
    QStringList events;
    // Both hooks write into one list, as does the dialog's answer, so the list gives the order
    // across all three.
    r.showToolBoxes = [&](bool show) { events << (show ? "show" : "hide"); };
    r.lockView = [&](bool lock) { events << (lock ? "lock" : "unlock"); };
    {
        dialogs::ScopedScriptedDialogs scripted;
        print::Printer printer;
        CapturedJob job;
        CaptureInto(printer, job);
        scripted.QueueModal([&](QDialog& d) {
            events << "dialog";
            auto& f = dynamic_cast<dialogs::frmPrint&>(d);
            // Row 0 is the baseline. Marking it beside the step already chosen gives the two pages
            // checked below.
            f.lstSteps->item(0)->setCheckState(Qt::Checked);  // the baseline, with step 1 shown
            f.btnOk->click();
            return f.result();
        });
        ASSERT_TRUE(PrintValveTrain(printer, r));
        // The tool windows are back before the view is locked, so the lock spans the printing and
        // not the dialog.
        EXPECT_EQ(events, QStringList({"hide", "dialog", "show", "lock", "unlock"}));
        ASSERT_EQ(job.pages.size(), 2u);
        EXPECT_TRUE(job.FindText(0, "Morvanel Valve Train Analysis"));
        EXPECT_TRUE(job.FindText(0, "500"));   // the baseline page: RPM 500
        EXPECT_TRUE(job.FindText(1, "1000"));  // then step 1
    }
    // The hooks hold a reference to this list, so clearing it is enough to start the second run
    // afresh.
    events.clear();
    {
        dialogs::ScopedScriptedDialogs scripted;
        print::Printer printer;
        EXPECT_FALSE(PrintValveTrain(printer, r));  // not answered: cancelled
        // Without an accepted answer the run ends before the lock, yet the tool windows still come
        // back.
        EXPECT_EQ(events, QStringList({"hide", "show"}));
    }
}

TEST(ReportRun, SecondPrintWhileOneRunsIsRefusedBeforeTheDialog) {
    dialogs::ScopedScriptedDialogs scripted;
    const auto file = CycleFixture(4, 3);
    print::Printer printer;
    CapturedJob job;
    CaptureInto(printer, job);
    // This job stays open until the test ends, which keeps the printer busy for both calls below.
    // Being declared last, it is also destroyed before the printer and the capture it uses.
    PrintJob running(printer, QStringLiteral("listing"));
    EXPECT_FALSE(PrintCycle(printer, CycleReportOf(file.get())));
    EXPECT_FALSE(PrintValveTrain(printer, ValveTrainFixture(2)));
    // Two records, both of them messages, leave no room for a print dialog: each run stopped at
    // its busy check.
    ASSERT_EQ(scripted.Records().size(), 2);
    EXPECT_EQ(scripted.MessageTexts(), QStringList({kPrintBusyText, kPrintBusyText}));
}
