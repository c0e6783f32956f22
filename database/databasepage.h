#pragma once
// The database page: the folder tree and the file list of stored tests, the cycle and valve-train
// views of the file open on the page with their graph properties, cursor read-out, zoom and
// pop-up menus, the check-info list of the open file, and the file commands (save, export, move,
// delete). The open file itself is a records::TestDocument owned by the page.
#include "core/ports/printing.h"
#include "core/toolplacement.h"
#include "database/chartmath.h"
#include "records/testdocument.h"
#include "records/valvetrainanalysis.h"

#include <QPointer>
#include <QMenu>
#include <QWidget>
#include <array>
#include <functional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QScrollBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class frmDebug;
class frmDynamicDuration;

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
    // The velocity row: shown for a file with velocity samples, its values shown only.
    QWidget* picVTdbVelocityColor;
    QLineEdit* txtVTdbVelocityLineWidth;
    std::array<QLabel*, 2> lblVTdbVelocityRow{};
    QWidget* picVTCheckInfo;
    QLineEdit* txtVTdbCheckInfoData;
    QTreeWidget* lvdbCheckInfo;
    // The cursor read-out window "Data Information..." and its value labels.
    QWidget* frmDatabaseInfo;
    QLabel *lblDataBaseLineRPM, *lblDataRPM, *lblDegreeData, *lblDataData, *lblBaselineData, *lblDeltaData;

    // ---- The open file ----
    records::TestDocument& Document() { return doc_; }
    const records::TestDocument& Document() const { return doc_; }
    bool CycledbFileOpen() const;
    bool VTdbFileOpen() const;
    bool DatabaseFileChanged() const { return doc_.Changed(); }

    // ---- File list (folder tree and rows) ----
    // Sets the tree's folder; the tree then lists it.
    void ShowFolder(const QString& folder);
    // Lists the folder and watches it: files copied into it or taken out of it show in the list a
    // moment later, the rows kept in the order shown.
    void LoadDatabaseInfo(const QString& folder);
    static constexpr int kRelistDelayMs = 300;  // a copy of many files lists once
    void ColumnClick(int column);  // 1-based
    void lvDatabaseItemClick(QTreeWidgetItem* item);
    // Several rows selected with overlays enabled: the overlay settings on, else off.
    void SetupForOverlays(bool on);
    bool OverlayFilesSelected = false;
    int DatabaseSortColumn = 0;
    bool SortDescending = true;
    bool RightButtonDown = false;

    // ---- Opening ----
    // False with a message when the file cannot be opened: the page then stays as it was.
    bool OpenCycleFile(const QString& path);
    bool OpenValveTrainFile(const QString& path);
    void ChangeDatabaseToCycleScreen(bool cycle);
    // No file selected any more: the open file is let go, and the charts, read-outs, properties and
    // check info emptied.
    void CloseOpenFile();
    // A newly opened file shows both views unzoomed (100 %) with their scale labels.
    void ResetZoomForNewFile();

    // ---- Cycle view ----
    void NewDrawDatabaseFileCycle(bool updateCaptions);
    void ChangeStripChartLabelsdb();
    void UpdateStripValues(double x);
    // The chart reports a new cursor x: the first report of the run narrows the chart by 20 twips
    // (a resize of Cycledb gives it its full width again); every report refreshes the read-out.
    void CycleCursorMoved(double x);
    bool CycledbChartNarrowed = false;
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
    const records::RPM& StepAnalysis() const { return stepAnalysis_; }

    // ---- Tool windows of the valve-train view ----
    // Dynamic durations: the window "Dynamic Durations..." and its setup dialog, offered when
    // EnableValveTrainDynamicDuration is set.
    using DurationLevels = std::array<float, records::kDurationLevels>;
    // Where the eight lift levels live (the valve-train configuration in force); unset, the page
    // keeps its own.
    void SetDynamicDurationLevels(std::function<DurationLevels*()> where) { levelsOf_ = std::move(where); }
    DurationLevels& DynamicDurationLift();
    // Recomputes the dynamic durations of the shown step and shows them in the window when loaded.
    void UpdateDynamicDuration();
    const records::DurationRows& DynamicDurationRows() const { return durations_; }
    // The submenu's first entry: shows the window (true) or closes it, and keeps the choice in
    // ShowingDynamicDurationBox.
    void ShowDynamicDuration(bool show);
    // The submenu's first entry reads "Hide".
    bool DynamicDurationShown = false;
    // The submenu's "Edit": the setup dialog; "&Save" stores the levels in the configuration in force
    // and in the valve-train configuration file, then recomputes.
    void DynamicDurationSetup();
    frmDynamicDuration* DynamicDurationWindow() const;
    // The window "ValveTrain File Data" of the open valve-train file, opened with every valve-train
    // file when ShowValveTrainExtraInfo is set.
    void OpenValveTrainDataWindow();
    frmDebug* ValveTrainDataWindow() const;
    bool ShowingValveTrainInfo() const;
    // Leaving the page: the read-out window hidden (its place kept), the other two closed.
    void UnloadToolWindows();
    // "Data Information..." at its remembered place, or beside the graph when none is remembered.
    void PlaceDatabaseInfo();
    // Where the page's tool windows open when they have no remembered place: beside the graph, over a
    // corner of its plot at the most, clear of the page's lists, properties and scale labels; with
    // `besideMainWindow` (the larger windows), beside the main window where the screen has room.
    core::ToolWindowRoom ToolWindowRoom(bool besideMainWindow = false) const;

    // ---- Menus and file commands ----
    void ShowCycleMenu(QWidget* control, QPoint at);
    void ShowValveTrainMenu(QWidget* control, QPoint at);
    // The commands behind the menus.
    bool SaveDatabaseFile();
    // The question about unsaved edits of the open file; false when Yes was answered and the file
    // could not be saved (the edits stay, marked, and the action that asked stops). The tool windows
    // come back after the question unless restoreToolWindows is false (the navigation bar closes
    // them next), and after a failed save.
    bool CheckForChangesToVTDatabase(bool restoreToolWindows = true);
    // No to the save question: the open file read back from the disk, and every view of it redrawn.
    void ReadOpenFileBack();
    // The cycle view's chart and properties again from the open file, on the channel shown.
    void ShowCycleFileAgain();
    void ExportData();
    // Whether the export may be written to path: never a name with wildcards, and over a stored test
    // only after the replace question (told or asked here).
    bool MayExportTo(const QString& path);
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
    // A report of the open file is printing: the file stays open and its menus stay shut until it ends.
    bool ReportPrinting() const { return reportPrinting_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void BuildFileList();
    void BuildCycleView();
    void BuildValveTrainView();
    void BuildStepScroll();
    void BuildCycleProperties();
    void BuildValveTrainProperties();
    void AddVelocityRow(QGridLayout* g);
    void AddShiftButtons(QGridLayout* g);
    void BuildCheckInfo();
    void BuildReadOutWindow();
    void FillRows();
    void WatchListedFolder();
    void RelistFolder();
    void LayOut();
    void SizeListColumns();
    void LayOutCycleView();
    void LayOutValveTrainView();
    void SortList();
    // The open file's row selected again (none when the page remembers no row).
    void SelectOpenRow();
    // Puts the tree back to the folder the list shows.
    void RestoreListedFolder();
    QString RowPath(const QTreeWidgetItem* row) const;
    // A right click on a row of the list: that row's file is opened as a click opens it, so the menu
    // that follows acts on it. False when no file is open on the page afterwards, or another than the row's.
    bool OpenRowForMenu(QTreeWidgetItem* row);
    // The Menu key and Shift+F10 on the lists and the graphs open the menus a right click opens there.
    void ConnectMenuKeys();
    // Tab as the page reads, its rows where they stand now.
    void ChainTabs();
    // The open file as the confirmations name it: "file name" (the test's description).
    QString OpenFileTitle() const;
    // The open file was moved or deleted: the charts, read-outs, properties and check info emptied.
    void ClearView();
    // The read-outs of no file: the cycle chart's read-out line and the values of "Data Information...".
    void ResetReadOut();
    // Fills the cycle graph properties of one data set of the strip chart.
    void ShowCycledbSignal(int channel);
    void LoadCheckInfoEditor(QTreeWidgetItem* item);
    void AfterMoveOrDelete(const QString& path);
    void RefillVtProperties();
    // The ten scale labels for the graph kind last drawn and the chart's visible y window.
    void UpdateVTScaleLabels();
    void RefreshStepAnalysis();
    // The colour dialog on a swatch: true when another colour was chosen (stored, shown, the file marked).
    bool EditColour(QWidget* swatch, int32_t& field);
    void ApplyWindow(display::Strip* chart, const database::Window& w);
    const records::ControlInfo* StripChart() const;
    records::ControlInfo* StripChart();
    QString CurrentFolder() const;
    void PrintReport(const std::function<void()>& print);
    struct ToolWindowsAside;

    records::TestDocument doc_;
    QString listedFolder_;          // the folder the list shows
    QFileSystemWatcher* folderWatch_ = nullptr;
    QTimer* relistTimer_ = nullptr;
    bool restoringFolder_ = false;  // the tree is put back to it
    records::RPM stepAnalysis_;
    records::DurationRows durations_{};
    DurationLevels ownLevels_{};
    std::function<DurationLevels*()> levelsOf_;
    QPointer<frmDynamicDuration> dynamicDuration_;
    QPointer<frmDebug> debug_;
    database::Window cycleSaved_;
    // The valve-train graph kind whose scale the labels show (-1: none drawn) and the top of that scale.
    int vtLabelKind_ = -1;
    float vtScaleTop_ = 0;
    bool settingScroll_ = false;
    bool cycleLaidOut_ = false;
    QPointer<QMenu> lastMenu_;
    bool reportPrinting_ = false;
};
