/*
 * Takes a report from the print dialog to a finished print job. PrintCycle and PrintValveTrain
 * refuse while another job runs, show the dialog, take over the chosen printer and hand a page
 * callback to PrintPages. That opens the job, has PlanPages turn the answer into an ordered list
 * of items and calls back for each one; both callbacks draw through PrintPage. An item number is
 * also the index into the labels and into the dialog's selection, so the three must stay aligned.
 */
#include "reports/reportrun.h"

#include "common/vbtext.h"
#include "platform/dialogs/frmprint.h"
#include "platform/print/printer.h"
#include "reports/printjob.h"
#include "reports/reportbottom.h"
#include "reports/reportdata.h"
#include "reports/reportgraph.h"
#include "reports/reportpage.h"

#include <functional>

namespace reports {
namespace {

dialogs::PrintDialogRequest Request(const print::Printer& p, QVector<int> labels, int current, bool valveTrain) {
    dialogs::PrintDialogRequest req;
    for (const print::PrinterInfo& info : print::InstalledPrinters()) req.printers << dialogs::PrinterEntry{info.deviceName, info.port};
    req.currentPrinter = p.DeviceName();
    req.itemLabels = std::move(labels);
    req.currentItem = current;
    req.valveTrain = valveTrain;
    req.includesBaseline = valveTrain;
    return req;
}

// The chosen printer becomes the program's printer (the last installed one of that name).
void TakePrinter(print::Printer& p, const dialogs::PrintDialogAnswer& a) {
    if (!a.printerChanged) return;
    for (const print::PrinterInfo& info : print::InstalledPrinters())
        if (info.deviceName == a.printer) p.SetDevice(info);
}

bool PrintPages(print::Printer& p, const QString& title, const dialogs::PrintDialogAnswer& a, int first, int last,
                const std::function<void(int)>& page) {
    PrintJob job(p, title);
    if (job.Refused()) return false;
    const PagePlan plan = PlanPages(a.selected, first, last, a.copies, a.collate, a.reverse);
    p.SetCopies(plan.printerCopies);
    p.SetCollate(false);  // the plan's passes collate
    // An empty plan draws no page, and the result is then left to Finish.
    for (int item : plan.items) page(item);
    return job.Finish();
}

template <typename Report>
void PrintPage(print::Printer& p, const Report& r, const QString& title, bool valveTrain, const QList<BottomCell>& cells,
               const records::CheckInfo& ci, const std::function<void(const PageGeometry&)>& graph) {
    // The box comes first because it yields the geometry that the text, grid, labels and graph are
    // placed by.
    PageGeometry g = NewPrintBox(p, title, false, valveTrain);
    NewPrintTopText(p, g, ci);
    NewPrintBottomText(p, g, cells);
    NewPrintGridLines(p, g, valveTrain);
    NewPrintVoltageLabels(p, g, r.scaleLabels, valveTrain);
    graph(g);
    p.NewPage();
}

}  // namespace

PagePlan PlanPages(const QVector<bool>& selected, int first, int last, int copies, bool collate, bool reverse) {
    PagePlan plan;
    const int count = static_cast<int>(std::count(selected.begin(), selected.end(), true));
    // With one item or none, collating changes nothing, so the printer repeats the page: one item
    // at 5 copies is one pass at 5. Three items at 2 collated copies are two passes at 1.
    const int passes = (count > 1 && collate) ? copies : 1;
    plan.printerCopies = (count > 1 && collate) ? 1 : copies;
    for (int pass = 0; pass < passes; ++pass) {
        for (int k = first; k <= last; ++k) {
            // Reverse mirrors k within first..last: for 1..3, k = 1 gives 3. The mirroring happens
            // inside a pass, so collated copies stay whole sets.
            const int item = reverse ? last - (k - first) : k;
            if (item >= 0 && item < selected.size() && selected[item]) plan.items.push_back(item);
        }
    }
    return plan;
}

int CurrentCycle(int scrollPosition, int stepsPerCycle) {
    if (stepsPerCycle <= 0) return 1;
    // The 1 is added before rounding, which matters on ties: position 15 at 10 steps is 2.5 and
    // gives 2, while rounding 1.5 first and then adding 1 would give 3.
    return static_cast<int>(vb::RoundHalfEven(static_cast<double>(scrollPosition) / stepsPerCycle + 1));
}

void PrintCycleLap(print::Printer& p, const CycleReport& r, int cycle) {
    if (!r.file) return;
    PrintPage(p, r, r.appTitle + QStringLiteral(" Cycle Analysis"), false, CycleBottomCells(r, cycle), r.file->checkInfo,
              [&](const PageGeometry& g) { PrintCycleGraph(p, g, r, cycle); });
}

void PrintValveTrainStep(print::Printer& p, const ValveTrainReport& r, int step) {
    PrintPage(p, r, r.appTitle + QStringLiteral(" Valve Train Analysis"), true, ValveTrainBottomCells(r, step), r.checkInfo,
              [&](const PageGeometry& g) { PrintValveTrainGraph(p, g, r, step, r.graphType + 1); });
}

bool PrintCycle(print::Printer& p, const CycleReport& r) {
    if (!r.file || PrintJob::RefuseIfRunning(p)) return false;
    // Every cycle the database page shows: the complete ones and a partial last one.
    const int count = records::StoredCycles(*r.file);
    // Slot 0 is a filler that makes the index equal the cycle number: three cycles give {0, 1, 2,
    // 3}. Printing starts at 1 and so passes over it.
    QVector<int> labels(std::max(count, 0) + 1, 0);
    for (int i = 1; i <= count; ++i) labels[i] = i;
    const dialogs::PrintDialogAnswer a =
        dialogs::ShowPrintDialog(Request(p, labels, CurrentCycle(r.scrollPosition, r.file->info.NumberOfSteps), false));
    if (!a.accepted) return false;
    TakePrinter(p, a);
    return PrintPages(p, r.appTitle + QStringLiteral(" Cycle Analysis"), a, 1, count, [&](int cycle) { PrintCycleLap(p, r, cycle); });
}

bool PrintValveTrain(print::Printer& p, const ValveTrainReport& r) {
    if (PrintJob::RefuseIfRunning(p)) return false;
    const int count = std::max<int>(r.info.NumberStepsComplete, 0);
    QVector<int> labels(count + 1, 0);
    // Slot 0 is the baseline here and does print. A step without a stored speed is labelled 0.
    for (int i = 0; i <= count; ++i) labels[i] = i < static_cast<int>(r.rpm.size()) ? r.rpm[static_cast<size_t>(i)] : 0;
    if (r.showToolBoxes) r.showToolBoxes(false);
    const dialogs::PrintDialogAnswer a = dialogs::ShowPrintDialog(Request(p, labels, r.currentStep, true));
    // The tool windows return before the answer is looked at, so a cancelled dialog brings them
    // back too.
    if (r.showToolBoxes) r.showToolBoxes(true);
    if (!a.accepted) return false;
    TakePrinter(p, a);
    // The view is locked only once printing is certain to be tried, and unlocked whether or not
    // PrintPages succeeds.
    if (r.lockView) r.lockView(true);
    const bool ok = PrintPages(p, r.appTitle + QStringLiteral(" Valve Train Analysis"), a, 0, count,
                               [&](int step) { PrintValveTrainStep(p, r, step); });
    if (r.lockView) r.lockView(false);
    return ok;
}

}  // namespace reports
