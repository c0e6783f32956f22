#pragma once
// Port of the test screens (screens/): the current screen, the designer, the live display pass.
// The defaults do nothing, but for the live display pass, whose default the shell gives.
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;
namespace records {
class ControlArray;
}

namespace ports {

class TestScreens {
public:
    virtual ~TestScreens() = default;
    virtual void ReadControlsINI(const QString& /*path*/) {}
    virtual void SetupDesignScreen() {}
    virtual void SetupConfiguration() {}
    virtual void TransferControls(bool /*passToCycle*/) {}
    virtual void ResetCycleScreenValues() {}
    virtual void SetupToolTipForConfig() {}
    // The screen's save question; false when the save failed (the action that asked stops).
    virtual bool CheckForChangesToScreen() { return true; }
    // CheckDriveSignalsTurnedOn and CheckBehaviorTimer of the signal scan over the screen's items.
    virtual void CheckSignals() {}
    // One live display pass; sets the signal scan's request flags.
    virtual void UpdateCycleScreen() {}
    // What the alarm actions of the screen's items watch: some band acts (on any signal), signals the
    // board gives (channels, digital inputs), signals the drive gives (its readings); 0 when no item
    // has an alarm action.
    enum AlarmWatch { HasAlarmActions = 1, WatchesBoard = 2, WatchesDrive = 4 };
    virtual int AlarmBandWatch() const { return 0; }
    // A live pass that judges the alarm bands and acts on them as the display pass does, but adds no
    // point to the strip charts (a collecting test's chart holds one point a step).
    virtual void UpdateAlarmBands() {}
    // After a pass: the signal ("Actual RPM") of an item whose band stops the test and whose drive
    // reading was not current while the motor was commanded; empty when none.
    virtual QString UnreadStopBand() const { return {}; }
    // Shows a drive reading (signal 10 to 15) in the items bound to it, outside the display pass.
    virtual void ShowDriveReading(int /*signal*/, float /*value*/) {}
    // The designer's tool window, when loaded.
    virtual QWidget* ToolBox() { return nullptr; }
    virtual void UnloadToolBox() {}
    // The screen in use (records 1 to ControlCount(); cycle data files store it) and the designer's
    // copy (the database page loads a data file's records into it); nullptr without screens.
    virtual records::ControlArray* ActiveControls() { return nullptr; }
    virtual records::ControlArray* WorkingControls() { return nullptr; }
    virtual int ControlCount() const { return 0; }
    // The screen holds a strip chart (the cycle test collects data only then).
    virtual bool StripChartOnScreen() const { return false; }
    // Around a cycle test: the strip chart emptied across the steps of the options in force, the
    // elapsed-time texts of a real-time test, the RPM graph and the position items after the cycle
    // options were saved (the screen is then written as it stands).
    virtual void SetupStripChart() {}
    virtual void UpdatelblTextElapsedCycleTime(int32_t /*seconds*/) {}
    virtual void UpdateRPMGraphs(int /*steps*/, const std::vector<int16_t>& /*stepRPM*/, bool /*loop*/) {}
    // During a cycle test: the RPM graph shows its plot up to step `step` (nothing without one).
    virtual void ShowRPMGraphStep(int /*step*/) {}
    virtual void UpdateControls(bool /*cycleStepsChanged*/, int /*steps*/, int /*cycles*/) {}
};

}  // namespace ports
