#pragma once
// Charts and counters of the test screen around a cycle test: the strip chart's preparation, the RPM
// graph's plot of the step RPMs, zeroing every item, the limits of the position items, and the strip
// chart's scale labels stepping through its data sets.
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include <array>
#include <cstdint>
#include <vector>

namespace screens {

class ScreenCharts {
public:
    ScreenCharts(ScreenState& state, ScreenItems& items) : state_(state), items_(items) {}

    // Empties the screen's strip chart (child 1) across the cycle's steps.
    void SetupStripChart();
    // Plots the step RPMs of the options being edited on the screen's RPM graph (child 1).
    void UpdateRPMGraphs(int numberOfSteps, const std::vector<int16_t>& stepRPM, bool loop, int32_t maxRPM);
    // The RPM graph (child 1) drawn up to point `step`: the running test's progress.
    void ShowRPMGraphStep(int step);
    // Every item back to zero ("000:00:00" for elapsed-time texts).
    void ResetCycleScreenValues();
    // Limits of items on the cycle or test position from the cycle's counts; true when records changed
    // (the caller then saves the screen as it stands).
    bool UpdateControls(bool cycleStepsChanged, int numberOfSteps, int numberOfCycles);
    // Shows the scale of the next data set on strip chart `child` of item `controlIndex`; the records
    // are the live ones on the cycle page, the designer's otherwise.
    void ChangeStripChartLabels(int controlIndex, int child, bool onCyclePage);
    // The data set whose scale the labels of strip chart `child` show (0 before any step).
    int ScaleSet(int child) const;

private:
    ScreenState& state_;
    ScreenItems& items_;
    std::array<int, 26> scaleSet_{};
};

}  // namespace screens
