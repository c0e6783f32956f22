#pragma once
// The graph area of a report page: the grid (and the degree scale of a valve-train page), the scale
// labels, and the traces of one cycle or of one valve-train step. An area that cannot be scaled (no
// steps, no samples, a zero span) is left empty inside its frame.
#include <QStringList>

namespace print {
class Printer;
}

namespace reports {

struct PageGeometry;
struct CycleReport;
struct ValveTrainReport;

// Sets g.labelSpacing.
void NewPrintGridLines(print::Printer& p, PageGeometry& g, bool valveTrain);
// labels: bottom (index 0) to top; ten for a valve-train page, six for a cycle page.
void NewPrintVoltageLabels(print::Printer& p, const PageGeometry& g, const QStringList& labels, bool valveTrain);

// Graph units (0 bottom edge, 5000 top edge) of a stored cycle value of data-set signal `signal`
// (0..13) on an item of polarity `type` and voltage range `voltage`, scaled lo..hi. False when it
// cannot be formed (hi equal to lo).
bool CycleGraphUnits(int signal, int type, int voltage, float lo, float hi, float value, double* units);
void PrintCycleGraph(print::Printer& p, const PageGeometry& g, const CycleReport& r, int cycle);

// style: 1 displacement, 2 delta, 3 combined, 4 velocity (the baseline's and the step's velocity over
// the velocity limits; nothing for a file without velocity samples). The zero-lift levels are found for the page
// alone; nothing shared is written. Each trace starts from the graph's left edge (the delta trace at
// its middle, the others at its bottom); fullPagePrint leaves the start points at the page's origin.
void PrintValveTrainGraph(print::Printer& p, const PageGeometry& g, const ValveTrainReport& r, int step, int style,
                          bool fullPagePrint = false);

}  // namespace reports
