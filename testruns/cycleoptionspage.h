#pragma once
// The cycle options page: description, step and cycle counts, test mode, delay, averaging, the pause
// rule of a real-time test, the step list (RPM, seconds, collect flag) edited in place, and the step
// graph. It edits a working copy of the configuration in force; Save makes the copy the configuration
// in force and writes the cycle configuration file.
#include "core/savequestion.h"
#include "records/cycleinfo.h"
#include "testruns/cycleconfigfile.h"
#include "testruns/rampcalculation.h"
#include "testruns/heldsteps.h"
#include "testruns/steplistcontrols.h"

#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace core {
class Shell;
}
namespace ports {
struct CycleConfigurationListing;
}

namespace testruns {

struct CycleOptionsContext {
    core::Shell* shell = nullptr;
    QWidget* host = nullptr;  // picCycleConfiguration
    records::CycleConfiguration* current = nullptr;  // the configuration in force
    // The file context (default RPMs, MaxRPM, template) and the ramp calculator with its drive reads.
    std::function<CycleFileContext()> fileContext;
    RampCalculator* ramps = nullptr;
    std::function<bool()> driveConnected;
    RampCalculator::ParameterReader readParameter;
    // After a save: the test screen's RPM graph, strip chart and bound items follow the configuration
    // now in force (told whether the step or cycle count changed since the page was filled).
    std::function<void(const records::CycleConfiguration&, bool cycleStepsChanged)> afterSave;
    // The options menu at a control's position.
    std::function<void(QWidget*, QPoint)> optionsMenu;
    // The holds of the configuration in force: the page is filled with them and a save gives them back.
    StepsHeldToMaximum* held = nullptr;
};

class CycleOptionsPage : public QObject {
    Q_OBJECT
public:
    explicit CycleOptionsPage(CycleOptionsContext ctx, QObject* parent = nullptr);
    ~CycleOptionsPage() override;

    // Controls.
    QLineEdit* txtCycleTestDescription;
    QComboBox* cmbCycleNumberSteps;
    QComboBox* cmbCycleNumberCycles;
    QGroupBox* frameCycleOption;
    std::array<QRadioButton*, 3> optCycleCycleOption{};
    QComboBox* cmbCycleDelayRead;
    QComboBox* cmbCycleNumberAverage;
    QWidget* w;
    std::array<QRadioButton*, 2> optStopTest{};
    QComboBox* cmbCycleStopMin;
    QComboBox* cmbCycleStopCycles;
    QLabel* z1;  // "Number Of Cycles:"
    QLabel* z2;  // "Delay Before Read:"
    QLabel* z3;  // "Number To Average:"
    QLabel* z43;  // "Cycles"
    QLabel* z44;  // "Minutes"
    QLabel* lblCycleNotRead;  // the configuration file was not read: the page shows the defaults

    // The working copy of the options (the steps and their count are the step list's) and the page's flags.
    records::CycleInfo Edit;
    bool CycleOptionsChanged = false;
    bool CycleStepsChanged = false;
    bool DelayReadRefused = false;             // the delay typed last was not taken
    std::optional<float> DelayAtEntryStart;    // the delay before the typing began

    void SetupCycleConfigurations(bool clearList);
    void ClearCycleOptionScreen();
    // Makes the working copy the configuration in force and writes the file; Failed with a message
    // naming the path when the file could not be written, Declined when the operator would not write
    // over a file not read (the edits then stay marked as unsaved).
    core::WriteResult SaveCycleOptions();
    void CycleDelayReadChanged(bool clickEvent);
    // The end of a typed delay (the box left, Enter, a save): a delay that was not taken is told with
    // its range, and the box shows the delay in force again.
    void EndDelayReadEntry();
    void CycleNumberAverageChanged();
    void CycleNumberCyclesChanged();
    // The note that the configuration file in use was not read, shown while it is not.
    void ShowFileNote();
    void ModeClicked(int mode);
    void StopStyleClicked(int style);
    void Layout();

    // The step list.
    void SelectAllCycleConfiguration(bool state);
    void InvertSelectionCycleConfiguration();
    // The options as the page shows them, the steps with both ramp tables worked out.
    records::CycleConfiguration Shown() const;

    // The steps, their list, graph and "Edit RPMs" frame; the other page's operation buttons are
    // cleared through its onChangeAllDone.
    StepListPart& StepParts() { return *steps_; }
    StepListModel& Steps() { return steps_->Model(); }
    const StepListModel& Steps() const { return steps_->Model(); }
    // What the page shows, for the printed listing.
    ports::CycleConfigurationListing Listing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void BuildSteps();
    bool Loading() const;
    void MarkChanged() { CycleOptionsChanged = true; }

    CycleOptionsContext ctx_;
    std::unique_ptr<StepListPart> steps_;
};

}  // namespace testruns
