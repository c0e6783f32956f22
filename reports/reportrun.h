#pragma once
// The report runs: offer the cycles or steps in the print dialog, then print the chosen pages in the
// requested order and number, one print job. The page routines draw one page each.
#include <QVector>
#include <vector>

namespace print {
class Printer;
}

namespace reports {

struct CycleReport;
struct ValveTrainReport;

// The order in which the pages come out and the printer's copy count: with two or more pages and
// collate, one pass per copy at one copy each; otherwise one pass and the printer repeats each page.
struct PagePlan {
    int printerCopies = 1;
    std::vector<int> items;  // every pass, in order
};
PagePlan PlanPages(const QVector<bool>& selected, int first, int last, int copies, bool collate, bool reverse);

// The item the database view shows: the cycle under the scroll position.
int CurrentCycle(int scrollPosition, int stepsPerCycle);

// Each returns true when a job was printed; false when refused (another job runs), cancelled, or
// when it failed (the operator has been told).
bool PrintCycle(print::Printer& p, const CycleReport& r);
bool PrintValveTrain(print::Printer& p, const ValveTrainReport& r);

// One page of a cycle (1-based) or of a step (0 the baseline), ending with a new page.
void PrintCycleLap(print::Printer& p, const CycleReport& r, int cycle);
void PrintValveTrainStep(print::Printer& p, const ValveTrainReport& r, int step);

}  // namespace reports
