#pragma once
// Port of printing and reports (reports/): every "Print..." of the pages. The pages hand over what
// they show (list rows, tree texts, the options on screen, the open test document and its view);
// printing reads it and writes nothing back. The default prints nothing.
#include "records/testdocument.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ports {

// A list's rows: first column, second column.
using ListRows = QList<QPair<QString, QString>>;

// What the options page shows of a cycle configuration, unsaved edits included.
struct CycleConfigurationListing {
    QString description;
    QString numberOfSteps;
    QString numberOfCycles;
    QString delayBeforeRead;
    QString numberToAverage;
    ListRows steps;  // step number, RPM
};

// What the options page shows of a valve-train configuration.
struct ValveTrainConfigurationListing {
    QString description;
    QString numberOfSteps;
    QString totalTravel;
    QString signal;
    QString type;
    QString voltage;
    QString invertSignal;
    QString revsToCollect;
    QString dwellAtRPM;
    bool sweep = false;  // "Sweep" chosen (else "Normal")
    QString sweepSeconds;
    bool refreshGraph = false;
    ListRows steps;
};

// What the database page's cycle view shows of the open cycle file.
struct CycleView {
    int stripChartChannel = 1;  // the channel whose scale labels the view shows, 1..20
    QStringList scaleLabels;    // the view's six scale labels, bottom (0) to top (5)
    int scrollPosition = 0;     // position in steps over all cycles
    // Lowest and highest value of the shown channel over one cycle, as "lo - hi".
    std::function<QString(int cycle)> signalRange;
};

// What the database page's valve-train view shows of the open valve-train file.
struct ValveTrainView {
    int graphType = 0;                   // 0 displacement, 1 delta, 2 combined, 3 velocity
    QStringList scaleLabels;             // the view's ten scale labels, bottom (0) to top (9)
    int numberDegreesAverageLowest = 5;  // the setting
    std::function<void(bool show)> showToolBoxes;  // the page's floating windows
    std::function<void(bool lock)> lockView;       // locks the view while the pages print
};

// The raw samples of the current valve-train step.
struct ValveTrainRawData {
    QString description;        // Description of the valve-train options in force, all 50 characters
    std::vector<int> samples;   // element d: the step's sample at degree d (0 to EncoderResolution - 1)
};

class Printing {
public:
    virtual ~Printing() = default;

    // The listings of the settings, check-info and drive pages: the rows the page's list shows, and
    // the texts of its tree (the selected node, and every node from the root in the order added). An
    // empty list prints nothing and says so.
    virtual void PrintRegFileInfo(const ListRows& /*rows*/) {}
    virtual void PrintCheckInfo(const ListRows& /*rows*/, const QString& /*selectedNode*/, const QStringList& /*nodes*/) {}
    virtual void PrintParameters(const ListRows& /*rows*/, const QString& /*selectedNode*/, const QStringList& /*nodes*/) {}

    // The configuration listings of the options page.
    virtual void PrintCycleConfigurations(const CycleConfigurationListing&) {}
    virtual void PrintValveTrainConfigurations(const ValveTrainConfigurationListing&) {}

    // The analysis reports of the test document open on the database page, through the print dialog.
    virtual void PrintCycle(const records::TestDocument&, const CycleView&) {}
    virtual void PrintValveTrain(const records::TestDocument&, const ValveTrainView&) {}

    // "Print Setup...": the printer dialog; the printer, paper, orientation, margins, copies and
    // collation chosen there, and a PDF file, serve every later print until the program ends.
    virtual void PrintSetup() {}

    // The raw samples of a valve-train step, one line per degree, after the printer dialog (nothing
    // when it is cancelled). No command of the program offers it.
    virtual void PrintValveTrainRawData(const ValveTrainRawData&) {}
};

}  // namespace ports
