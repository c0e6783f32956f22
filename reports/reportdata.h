#pragma once
// What a graphical test report is fed: the data file open on the database page and what the page
// shows of it (scale labels, the step or cycle shown, the graph style), with the page's hooks. The
// reports read these and write nothing back.
#include "records/checkinfo.h"
#include "records/cyclefile.h"
#include "records/valvetrainanalysis.h"
#include "records/valvetraininfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace reports {

// A stored cycle test: one page per cycle.
struct CycleReport {
    QString appTitle = QStringLiteral("Morvanel");
    const records::CycleFile* file = nullptr;  // header, check info, items, collect flags, values
    int stripChartIndex = 1;                    // the strip-chart item of file->controls, 1-based
    int stripChartChannel = 1;                  // its channel that the page's scale labels show, 1..20
    QStringList scaleLabels;                    // the cycle view's six scale labels, bottom (0) to top (5)
    int scrollPosition = 0;                     // the view's position in steps over all cycles
    // Lowest and highest value of the shown channel over one cycle, as "lo - hi".
    std::function<QString(int cycle)> signalRange;
};

// A stored valve-train test: one page per RPM step and one for the baseline.
struct ValveTrainReport {
    QString appTitle = QStringLiteral("Morvanel");
    records::CheckInfo checkInfo;
    records::ValveTrainInfo info;  // the header, with the colours and widths the page shows
    std::vector<int> rpm;           // RPM of each step column; element 0 the baseline's
    // The working samples as the page shows them (column 0 the baseline).
    const records::SampleArray* samples = nullptr;
    // The working velocity samples, for a file that holds them; nullptr otherwise.
    const records::SampleArray* velocity = nullptr;
    int16_t maxLiftCount = 0;            // raw count at full lift of the baseline
    int numberDegreesAverageLowest = 5;  // samples averaged at each end for the zero-lift level
    float travelScaleThreshold = 0.9f;
    int currentStep = 1;                 // the step the view shows
    int graphType = 0;                   // 0 displacement, 1 delta, 2 combined, 3 velocity
    QStringList scaleLabels;             // the view's ten scale labels, bottom (0) to top (9)
    std::function<void(bool show)> showToolBoxes;  // the page's floating windows
    std::function<void(bool lock)> lockView;       // locks the valve-train view while pages print
};

}  // namespace reports
