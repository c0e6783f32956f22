#pragma once
// The database page: the folder tree and the file list of stored tests, the cycle and valve-train
// views of the file open on the page with their graph properties, cursor read-out, zoom and
// pop-up menus, the check-info list of the open file, and the file commands (save, export, move,
// delete). The open file itself is a testdata::TestDocument owned by the page.
#include "core/ports/printing.h"
#include "database/chartmath.h"
#include "testdata/testdocument.h"
#include "testdata/valvetrainanalysis.h"

#include <QPointer>
#include <QMenu>
#include <QWidget>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QScrollBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace display {
class FolderTreeview;
class Strip;
}  // namespace display

class DatabasePage : public QWidget {
    Q_OBJECT
public:
    explicit DatabasePage(QWidget* parent = nullptr);
    ~DatabasePage() override;

    // ---- Controls ----
    display::FolderTreeview* tvDatabaseNew;
    QWidget* picdbRSide;
    QTreeWidget* lvDatabase;
    QWidget* picGraphBox;
    QWidget* Cycledb;
    display::Strip* StrStripChartdb;
    std::array<QLabel*, 6> lblStripTicdb{};
    QWidget* ValveTraindb;
    QWidget* ValveTraindbpic;
    display::Strip* vtStripChartdb;
    std::array<QLabel*, 10> lblVTStripTicdb{};
    QScrollBar* dbScroll;
    QGroupBox* frameCycledbGraphProperties;
    QComboBox* cmbCycledbSignal;
    QLineEdit* txtCycledbDataDescription;
    QLineEdit* txtCycledbDataLineWidth;
    QWidget* picCycledbDataColor;
    QWidget* picCycledbGraphColor;
    QWidget* picCycledbGridColor;
    QPushButton* btnCycledbGraphPicture;
    QGroupBox* frameVTdbGraphProperties;
    QWidget* picVTdbBaselineColor;
    QWidget* picVTdbDataColor;
    QWidget* picVTdbDeltaColor;
    QWidget* picVTdbGraphColor;
    QWidget* picVTdbGridColor;
    QLineEdit* txtVTdbBaselineLineWidth;
    QLineEdit* txtVTdbDataLineWidth;
    QLineEdit* txtVTdbDeltaLineWidth;
    QLineEdit* txtVTdbSmooth;
    QWidget* picVTCheckInfo;
    QLineEdit* txtVTdbCheckInfoData;
    QTreeWidget* lvdbCheckInfo;
    // The cursor read-out window "Data Information..." and its value labels.
    QWidget* frmDatabaseInfo;
    QLabel *lblDataBaseLineRPM, *lblDataRPM, *lblDegreeData, *lblDataData, *lblBaselineData, *lblDeltaData;

    // ---- The open file ----
    testdata::TestDocument& Document() { return doc_; }
    const testdata::TestDocument& Document() const { return doc_; }
    bool CycledbFileOpen() const;
    bool VTdbFileOpen() const;
    bool DatabaseFileChanged() const { return doc_.Changed(); }

    // ---- File list (folder tree and rows) ----
    // Sets the tree's folder; the tree then lists it.
    void ShowFolder(const QString& folder);
    void LoadDatabaseInfo(const QString& folder);
    void ColumnClick(int column);  // 1-based
    void lvDatabaseItemClick(QTreeWidgetItem* item);
    // Several rows selected with overlays enabled: the overlay settings on, else off.
    void SetupForOverlays(bool on);
    bool OverlayFilesSelected = false;
    int DatabaseSortColumn = 0;
    bool SortDescending = true;
    bool RightButtonDown = false;

    // ---- Opening ----
    void OpenCycleFile(const QString& path);
    void OpenValveTrainFile(const QString& path);
    void ChangeDatabaseToCycleScreen(bool cycle);

    // ---- Cycle view ----
    void NewDrawDatabaseFileCycle(bool updateCaptions);
    void ChangeStripChartLabelsdb();
    void UpdateStripValues(double x);
    void UpdateCycledbGraphProperties();
    QString FindCycledbSignalRange(int cycle) const;
    void ChangeCycleZoomWindow(int index);
    int CycledbStripChartChannel = 0;
    int CycledbSelectedChannel = 1;

    // ---- Valve-train view ----
    void NewDrawDatabaseFile(int graphType);
    void DrawDatabaseFileVelocity();
    void UpdateVTStripValues(double x, bool skipSubtraction);
    void ShowStep(int step);
    void ShiftDegrees(bool plus);
    void ShiftCounts(bool plus);
    void SetSmoothing(const QString& text);
    void ChangeValveTrainZoomWindow(int index);
    void ShowValveTrainToolBoxes(bool show);
    int VTdbGraphType = 0;
    int VTdbZoomPercent = 10;
    int LastVTdbRPM = 0;
    const testdata::RPM& StepAnalysis() const { return stepAnalysis_; }
    // Recomputes the dynamic durations of the shown step at DynamicDurationLift.
    void UpdateDynamicDuration();
    const testdata::DurationRows& DynamicDurationRows() const { return durations_; }
    std::array<float, testdata::kDurationLevels> DynamicDurationLift{};

    // ---- Menus and file commands ----
    void ShowCycleMenu(QWidget* control, QPoint at);
    void ShowValveTrainMenu(QWidget* control, QPoint at);
    // The commands behind the menus.
    bool SaveDatabaseFile();
    void CheckForChangesToVTDatabase();
    void ExportData();
    void MoveFileToFolder();
    void DeleteFile();
    // The menu last built (for tests: its actions by text).
    QMenu* LastMenu() const { return lastMenu_; }
    // Test seam: pops a built menu instead of running it modally.
    std::function<void(QMenu*)> popupHook;

    // ---- Check info of the open file ----
    void UpdateCheckInfoList();
    void CheckInfoRowClick(QTreeWidgetItem* item);
    void CheckInfoTextChanged(const QString& text);
    void CheckInfoKey(int key);
    int DatabaseCheckInfoIndex = 0;

    // What the printed reports read of the views, and the view locked while pages print.
    ports::CycleView CycleViewForPrinting() const;
    ports::ValveTrainView ValveTrainViewForPrinting();
    void DisableValveTrainPopupMenu(bool disable);

    // Hooks the shell or other subsystems give.
    std::function<void()> onPrintCycle;
    std::function<void()> onPrintValveTrain;
    std::function<void()> onPrintSetup;
    // The dynamic-duration window shown (true) or hidden, and its setup dialog.
    std::function<void(bool)> onDynamicDurationWindow;
    std::function<void()> onDynamicDurationSetup;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void LayOut();
    void LayOutCycleView();
    void LayOutValveTrainView();
    void SortList();
    void LoadCheckInfoEditor(QTreeWidgetItem* item);
    void AfterMoveOrDelete(const QString& path);
    void RefillVtProperties();
    void RefreshStepAnalysis();
    void EditColour(QWidget* swatch, int32_t& field);
    void ApplyWindow(display::Strip* chart, const database::Window& w);
    const testdata::ControlInfo* StripChart() const;
    testdata::ControlInfo* StripChart();
    QString CurrentFolder() const;

    testdata::TestDocument doc_;
    testdata::RPM stepAnalysis_;
    testdata::DurationRows durations_{};
    database::Window cycleSaved_;
    bool settingScroll_ = false;
    QPointer<QMenu> lastMenu_;
};
