#pragma once
// The valve-train options page: description, step count and step list with its graph, revolutions,
// dwell, the "Signal Options" frame (displacement and velocity signals), the graph properties and the
// hidden test-type box. It edits a working copy of the configuration in force: the options in Edit, the
// steps in the step list's model.
#include "core/savequestion.h"
#include "records/checkinfo.h"
#include "records/valvetraininfo.h"
#include "testruns/heldsteps.h"
#include "testruns/steplistcontrols.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QWidget;

namespace core {
class Shell;
}
namespace ports {
struct ValveTrainConfigurationListing;
}

namespace testruns {

struct ValveTrainOptionsContext {
    core::Shell* shell = nullptr;
    QWidget* host = nullptr;  // picValveTrainConfiguration
    records::ValveTrainConfiguration* current = nullptr;
    // The holds of the configuration in force: the page is filled with them and a save gives them back.
    StepsHeldToMaximum* held = nullptr;
    // The valve-train check info a save writes with the options.
    std::function<records::CheckInfo()> checkInfo;
    std::function<void(QWidget*, QPoint)> optionsMenu;
};

class ValveTrainOptionsPage : public QObject {
    Q_OBJECT
public:
    explicit ValveTrainOptionsPage(ValveTrainOptionsContext ctx, QObject* parent = nullptr);
    ~ValveTrainOptionsPage() override;

    // Top rows.
    QLineEdit* txtVTDescription;
    QComboBox* cmbVTNumberSteps;
    QComboBox* cmbVTRevsCollect;
    QComboBox* cmbVTDwellAtRPM;
    // Signal options.
    QGroupBox* FrameVTOptions;
    QListWidget* lstVTSignal;
    QLineEdit* txtVTTotalTravel;
    QLabel* lblTotalTravel;
    QComboBox* cmbVTChannel;
    QComboBox* cmbVTType;
    QComboBox* cmbVTVoltage;
    QComboBox* cmbVTInvertSignal;
    QLineEdit* txtVTDataLineWidth;
    QFrame* picVTDataColor;
    QLineEdit* txtVTLowLimit;
    QLineEdit* txtVTHighLimit;
    QLabel* lblLowLimit;
    QLabel* lblHighLimit;
    QCheckBox* chkVTLaserOnly;
    // Graph properties.
    QGroupBox* FrameVTProperties;
    QFrame* picVTBaselineColor;
    QLineEdit* txtVTBaselineLineWidth;
    QFrame* picVTDeltaColor;
    QLineEdit* txtVTDeltaLineWidth;
    QFrame* picVTGraphColor;
    QFrame* picVTGridColor;
    QLineEdit* txtVTSmooth;
    QLabel* lblVTNotRead;  // the configuration file was not read: the page shows the defaults
    // Test type (hidden frame).
    QGroupBox* FrameTestType;
    std::array<QRadioButton*, 2> optVTConfigType{};
    QComboBox* cmbVTSweepSec;
    QCheckBox* chkRefreshGraph;

    // The working copy of the options (the steps and their count are the step list's).
    records::ValveTrainInfo Edit;
    bool ValveTrainOptionsChanged = false;
    int16_t VTSignalShown = 0;

    void SetupValveTrainConfigurations(bool clearList);
    void ClearValveTrainOptionScreen();
    void VTDelayReadChanged();
    // "Save Options": the working copy becomes the options in force and is written, the steps as set;
    // Failed, told, when the options leave nothing to average or the file could not be written;
    // Declined when the operator would not write over a file not read.
    core::WriteResult SaveValveTrainOptions();
    // The options as the page shows them, steps 1..count.
    records::ValveTrainConfiguration Shown() const;
    void Layout();
    // Whether the options leave a revolution to average once NumberPointsDrop samples are dropped;
    // when not, tells the operator. The revolutions box and the saves refuse options that fail it.
    static bool CheckRevolutionsToAverage(const records::ValveTrainInfo& info);

    // Signal options.
    void LoadValveTrainSignalData(bool useTempValues);
    void UpdateValveTrainSignalData();
    void SignalSwitched(int item);
    void LaserOnlyClicked();
    void TypeClicked();

    // The note that the configuration file in use was not read, shown while it is not.
    void ShowFileNote();
    // The steps, their list, graph and "Edit RPMs" frame; the other page's operation buttons are
    // cleared through its onChangeAllDone.
    StepListPart& StepParts() { return *steps_; }
    StepListModel& Steps() { return steps_->Model(); }
    const StepListModel& Steps() const { return steps_->Model(); }

    // The Line Width boxes follow widgets::LineWidthOf; an entry ended (Enter, focus gone) with
    // anything else is refused with its message and the box shows the stored width again.

    ports::ValveTrainConfigurationListing Listing() const;
    // A colour box's colour (OLE) as the page holds it.
    static uint32_t BoxColor(const QFrame* box);
    static void SetBoxColor(QFrame* box, uint32_t ole);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void BuildSignal();
    void BuildSteps();
    void FillVoltages(int type);
    void ChooseColor(QFrame* box, int32_t* field);
    void ConnectLineWidth(QLineEdit* box);
    int16_t* LineWidthField(const QLineEdit* box);
    void StoreLineWidths();
    void LineWidthEntered(QLineEdit* box);
    void MarkChanged() { ValveTrainOptionsChanged = true; }

    ValveTrainOptionsContext ctx_;
    std::unique_ptr<StepListPart> steps_;
};

}  // namespace testruns
