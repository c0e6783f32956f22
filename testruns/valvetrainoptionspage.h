#pragma once
// The valve-train options page: description, step count and step list with its graph, revolutions,
// dwell, the "Signal Options" frame (displacement and velocity signals), the graph properties and the
// hidden test-type box. It edits a working copy (Edit with VTdbRPM) of the configuration in force.
#include "records/valvetraininfo.h"
#include "testruns/steplistedit.h"
#include "testruns/steplistmodel.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Graph;
class ListViewEditor;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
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
    // Edit RPMs.
    QGroupBox* FrameVTMath;
    QLineEdit* txtVTChangeAll;
    std::array<QRadioButton*, 4> optVTChange{};
    QPushButton* btnVTInsertRPM;
    QPushButton* btnVTDeleteRPM;
    Graph* ValveTrainGraph;
    QTreeWidget* lvVTRPMSteps;
    QLineEdit* txtVTRPM;
    QLabel* lblVTNotRead;  // the configuration file was not read: the page shows the defaults
    // Test type (hidden frame).
    QGroupBox* FrameTestType;
    std::array<QRadioButton*, 2> optVTConfigType{};
    QComboBox* cmbVTSweepSec;
    QCheckBox* chkRefreshGraph;

    // The working copy: EditValveTrainInfo and VTdbRPM (index 0 no step).
    records::ValveTrainInfo Edit;
    std::vector<int16_t> VTdbRPM{0};
    bool ValveTrainOptionsChanged = false;
    int16_t VTSignalShown = 0;

    void SetupValveTrainConfigurations(bool clearList);
    void ClearValveTrainOptionScreen();
    void VTDelayReadChanged();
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

    // Step list and graph.
    void ValveTrainNumberStepsChanged(bool clickEvent);
    // The count set through the step list; growing with useLastRPM, the new steps copy the last.
    void UpdateVTRPM(bool useLastRPM, int numberSteps);
    // The step list and graph again, after the working copy's steps were held from outside.
    void ShowSteps();
    // The note that the configuration file in use was not read, shown while it is not.
    void ShowFileNote();
    void EditlvVTRPMEntry();
    void ParseVTlvRPM();
    void InsertClicked();
    void DeleteClicked();
    void ChangeAllClicked(int operation);
    void StepMarker(int point);
    void ClearChangeOptions();
    std::function<void()> onChangeAllDone;
    // The step list: every edit of VTdbRPM and the count goes through it, with the holds.
    StepListModel& Steps() { return *steps_; }

    // The Line Width boxes follow widgets::LineWidthOf; an entry ended (Enter, focus gone) with
    // anything else is refused with its message and the box shows the stored width again.

    ListViewEditor& Editor() { return *editor_; }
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
    void SetupGraph();
    void FillRows();
    // Rows first..last (from 1) and the graph show what the model holds.
    void ShowRows(int first, int last);
    void CommitCell();
    void ChooseColor(QFrame* box, int32_t* field);
    void ConnectLineWidth(QLineEdit* box);
    int16_t* LineWidthField(const QLineEdit* box);
    void StoreLineWidths();
    void LineWidthEntered(QLineEdit* box);
    void SetLock(bool on);
    void MarkChanged() { ValveTrainOptionsChanged = true; }

    ValveTrainOptionsContext ctx_;
    std::unique_ptr<ListViewEditor> editor_;
    std::unique_ptr<StepListModel> steps_;
};

}  // namespace testruns
