/*
 * Keeps the display items of the test screen in step with a cycle test. The methods find widgets
 * through items_ by kind and child number, both records and children counting from 1, and leave
 * out the widget step when the lookup gives nothing. UpdateRPMGraphs loads the curve, after which
 * ShowRPMGraphStep and the reset only change how many of its points are drawn. UpdateControls
 * writes the same scale to record and widget, so that both agree. The only state held here is
 * scaleSet_, the data set each strip chart's labels last showed.
 */
#include "screens/screencharts.h"

#include "screens/stripchartitem.h"

#include "controls/plotvane/graph.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "platform/display/strip.h"

#include <QLabel>
#include <cmath>

namespace screens {

using records::ControlInfo;
using records::ControlKind;

// The step count comes from Env() and not from a parameter, so the environment has to carry the
// new count before this is called.
void ScreenCharts::SetupStripChart() {
    if (!state_.StripChartOnScreen) return;
    if (auto* frame = items_.ElementAs<StripChartFrame>(ControlKind::StripChart, 1))
        frame->PrepareForTest(items_.Env().numberOfSteps);
}

void ScreenCharts::UpdateRPMGraphs(int n, const std::vector<int16_t>& stepRPM, bool loop, int32_t maxRPM) {
    if (!items_.ElementSlotUsed(ControlKind::RPMGraph, 1)) return;
    auto* g = items_.ElementAs<Graph>(ControlKind::RPMGraph, 1);
    if (!g) return;
    g->setDataSetNumber(1);
    g->setBackColor(0);
    g->setAppearance(0);
    g->setStyle(0);
    g->setNumDataPoints(n);
    g->setNumDataSets(1);
    g->setDataRevColor(0xFFFFFF);
    g->setDataSetColor(255);
    g->setDataSetLineWidth(1);
    g->setDataSetLineStyle(0);
    g->setDataSetStyle(0);
    g->setDrawXGrid(false);
    g->setDrawYGrid(true);
    g->setNumXGridLines(n);
    g->setNumYGridLines(9);
    g->setXGridColor(0xFFFFFF);
    g->setYGridColor(0xFFFFFF);
    g->setYmin(0);
    g->setXmin(0);
    // The axes run from 0 to n and from 0 to maxRPM. With n = 3 the points stand at x = 1, 2 and
    // 3, so the first is one step in from the left edge.
    g->setYmax(static_cast<float>(maxRPM));
    g->setXmax(static_cast<float>(n));
    g->setLoopGraph(loop);
    for (int i = 1; i <= n; ++i) {
        // Selects the point that the two setters below write to, so it has to come first in each
        // round.
        g->setDataPointNumber(i);
        g->setXValue(static_cast<float>(i));
        // Steps without a stored RPM are plotted at 0: n = 5 with three values puts points 4 and 5
        // on the base line and never reads past the vector.
        g->setYValue(i <= static_cast<int>(stepRPM.size()) ? stepRPM[static_cast<size_t>(i - 1)] : 0);
    }
    g->DrawGraph();
}

void ScreenCharts::ShowRPMGraphStep(int step) {
    if (!items_.ElementSlotUsed(ControlKind::RPMGraph, 1)) return;
    if (auto* g = items_.ElementAs<Graph>(ControlKind::RPMGraph, 1)) {
        g->setDataPointsToDisplay(step);
        g->DrawGraph();
    }
}

void ScreenCharts::ResetCycleScreenValues() {
    // With fewer records than items nothing is reset, since the loop indexes up to ControlCount.
    // UpdateControls instead works on as many records as there are.
    if (state_.ActiveControls.Count() < state_.ControlCount) return;
    for (int k = 1; k <= state_.ControlCount; ++k) {
        const ControlInfo& r = state_.ActiveControls(k);
        if (!r.ContainerInfoGood) continue;
        const ControlKind kind = records::KindOf(r);
        const int c = r.ChildIndex;
        // Zeroed, the items show no reading.
        if (QWidget* w = items_.Element(kind, c)) display::ShowNoReading(w);
        switch (kind) {
        case ControlKind::Car:
            if (auto* g = items_.ElementAs<display::Car>(kind, c)) g->setValue(0);
            break;
        case ControlKind::LED: case ControlKind::LCD:
            if (auto* n = items_.ElementAs<display::NumLED>(kind, c)) n->setValue(0);
            break;
        case ControlKind::Prog1: case ControlKind::Prog2: case ControlKind::Prog3:
            if (auto* b = items_.ElementAs<display::GTProgress>(kind, c)) b->setValue(0);
            break;
        case ControlKind::Text:
            if (auto* l = items_.ElementAs<QLabel>(kind, c))
                l->setText(r.Signal == 16 ? QStringLiteral("000:00:00") : QStringLiteral("0"));
            break;
        case ControlKind::RPMGraph:
            // Looks for child 1, as the other RPM graph methods do, whatever child number the
            // record names.
            if (auto* g = items_.ElementAs<Graph>(kind, 1)) {
                g->setDataPointsToDisplay(0);
                g->DrawGraph();
            }
            break;
        case ControlKind::StripChart: SetupStripChart(); break;
        default: break;
        }
    }
}

bool ScreenCharts::UpdateControls(bool cycleStepsChanged, int numberOfSteps, int numberOfCycles) {
    if (!cycleStepsChanged) return false;
    bool changed = false;
    const int count = std::min(state_.ControlCount, state_.ActiveControls.Count());
    for (int k = 1; k <= count; ++k) {
        ControlInfo& r = state_.ActiveControls(k);
        const ControlKind kind = records::KindOf(r);
        const bool shows = kind == ControlKind::LCD || kind == ControlKind::Car || kind == ControlKind::LED ||
                           kind == ControlKind::Prog1 || kind == ControlKind::Prog2 || kind == ControlKind::Prog3 ||
                           kind == ControlKind::Text;
        // Only position items are rescaled: signal 8 is measured against the number of cycles,
        // signal 9 against the number of steps.
        if (!r.ContainerInfoGood || !shows || (r.Signal != 8 && r.Signal != 9)) continue;
        const int n = r.Signal == 9 ? numberOfSteps : numberOfCycles;
        r.HighValue = n;
        // Alarms sit at 90% and 80% of the count, rounded down: 10 gives 9 and 8, 7 gives 6 and 5.
        // Small counts can make them meet, as 5 gives 4 and 4.
        r.HighAlarm = static_cast<int32_t>(std::floor(n - n * 0.1));
        r.LowAlarm = static_cast<int32_t>(std::floor(n - n * 0.2));
        r.LowValue = 0;
        // Says that a record was written, even if its values were the same before or no widget was
        // found.
        changed = true;
        if (auto* g = items_.ElementAs<display::Car>(kind, r.ChildIndex)) {
            g->setScaleMax(n);
            g->setScaleMin(0);
            // Gauge type 0 warns at the lower alarm and signals danger at the higher one; other
            // types swap them. For a count of 7 that is 5 then 6, or 6 then 5.
            g->setWarningLimit(g->GaugeType() == 0 ? r.LowAlarm : r.HighAlarm);
            g->setDangerLimit(g->GaugeType() == 0 ? r.HighAlarm : r.LowAlarm);
        } else if (auto* b = items_.ElementAs<display::GTProgress>(kind, r.ChildIndex)) {
            b->setMax(static_cast<float>(n));
            b->setMin(0);
        }
    }
    return changed;
}

// A child outside 0 to 25 gives 0, the same answer as a chart whose labels were never stepped.
int ScreenCharts::ScaleSet(int child) const {
    return child >= 0 && child < static_cast<int>(scaleSet_.size()) ? scaleSet_[static_cast<size_t>(child)] : 0;
}

void ScreenCharts::ChangeStripChartLabels(int controlIndex, int child, bool onCyclePage) {
    const records::ControlArray& records = onCyclePage ? state_.ActiveControls : state_.WorkingControls;
    auto* frame = items_.ElementAs<StripChartFrame>(ControlKind::StripChart, child);
    if (!frame || controlIndex < 1 || controlIndex > records.Count() || child < 0 ||
        child >= static_cast<int>(scaleSet_.size()))
        return;
    const ControlInfo r = records(controlIndex);
    const int count = std::min(frame->Chart()->NumChannels(), records::kDataSets);
    int d = scaleSet_[static_cast<size_t>(child)] + 1;
    // Wraps to the first set: three channels give 1, 2, 3, 1. A chart with no channels stays on 1.
    if (d > count) d = 1;
    scaleSet_[static_cast<size_t>(child)] = d;
    frame->ShowScale(r, d);
}

}  // namespace screens
