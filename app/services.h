#pragma once
// What the application core calls in the later subsystems: one interface per neighbour. Each has a
// default that does the least the core needs; a subsystem installs its own implementation at start-up
// (services::Install...), and the shell never changes for it.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTreeWidgetItem;
class frmMorvanel;

namespace services {

// Drive operation: set-up at start-up, the parameter file, unsaved parameter changes.
class DriveOperation {
public:
    virtual ~DriveOperation() = default;
    virtual void SetupDrive(frmMorvanel&) {}
    virtual void ReadDriveInfoFile(frmMorvanel&, const QString& /*path*/) {}
    virtual void CheckForChangesToDriveDatabase(frmMorvanel&) {}
    // CurrentDriveParameters = SavedDriveParameters (the drive page starts from the file values).
    virtual void CopySavedToCurrent() {}
};

// Test screens: the current screen, the designer, the live display pass.
class TestScreens {
public:
    virtual ~TestScreens() = default;
    virtual void ReadControlsINI(frmMorvanel&, const QString& /*path*/) {}
    virtual void SetupDesignScreen(frmMorvanel&) {}
    virtual void SetupConfiguration(frmMorvanel&) {}
    virtual void TransferControls(frmMorvanel&, bool /*passToCycle*/) {}
    virtual void ResetCycleScreenValues(frmMorvanel&) {}
    virtual void SetupToolTipForConfig(frmMorvanel&) {}
    virtual void CheckForChangesToScreen(frmMorvanel&) {}
    // CheckDriveSignalsTurnedOn and CheckBehaviorTimer of the signal scan over the screen's items.
    virtual void CheckSignals(frmMorvanel&) {}
    // One live display pass; sets the main window's alarm request flags. The default clears them.
    virtual void UpdateCycleScreen(frmMorvanel&);
    // The designer's tool window, when loaded.
    virtual QWidget* ToolBox() { return nullptr; }
    virtual void UnloadToolBox() {}
};

// Check info: readers, the page, its unsaved-change check and file commands.
class CheckInfo {
public:
    virtual ~CheckInfo() = default;
    enum class Record { Cycle, ValveTrain, Cycledb, VTdb, Edit };
    virtual void ReadCheckInfoXml(frmMorvanel&, const QString& /*path*/, const QString& /*root*/, Record) {}
    virtual void ReadCheckInfoIni(frmMorvanel&, const QString& /*path*/, Record) {}
    // Copies one record into another (the navigation bar's record switches).
    virtual void CopyRecord(Record /*from*/, Record /*to*/) {}
    virtual void ClearCheckInfoScreen(frmMorvanel&) {}
    virtual void CheckChangesCheckInfo(frmMorvanel&) {}
    virtual void LoadCheckInfoFolders(frmMorvanel&) {}
    virtual void ClearCheckInfo(frmMorvanel&) {}
    virtual void FileOpenCheckInfo(frmMorvanel&) {}
    virtual void ShowSaveTestInfo(frmMorvanel&) {}
};

// Test runs: configurations, starters, pause, options pages, the stop sequence, tool windows.
class TestRuns {
public:
    virtual ~TestRuns() = default;
    virtual bool ReadCycleInfo(frmMorvanel&, const QString& /*path*/) { return false; }
    virtual bool ReadValveTrainInformation(frmMorvanel&, const QString& /*path*/) { return false; }
    // CycleType of the cycle configuration in force: 0 manual, 1 automatic, 2 real time.
    virtual int CycleType() const { return 0; }
    virtual int NumberToAverage() const { return 1; }
    virtual float TotalTravel() const { return 0; }
    virtual void CycleManualTest(frmMorvanel&) {}
    virtual void CycleAutoTest(frmMorvanel&) {}
    virtual void CycleRealTimeTest(frmMorvanel&) {}
    virtual void ValveTrainTest(frmMorvanel&) {}
    virtual void PauseDrive(frmMorvanel&) {}
    virtual void SetupCycleConfigurations(frmMorvanel&, bool /*clearList*/) {}
    virtual void SetupValveTrainConfigurations(frmMorvanel&, bool /*clearList*/) {}
    virtual void CheckChangesCycleOptions(frmMorvanel&) {}
    virtual void CheckChangesValveTrainOptions(frmMorvanel&) {}
    virtual void LoadValveTrainProperties(frmMorvanel&) {}
    virtual void UpdateVTStripChartsLabels(frmMorvanel&, bool /*delta*/, bool /*database*/, float /*yMax*/, float /*xMax*/) {}
    virtual void UpdateValveTrainLabels(frmMorvanel&, float, float) {}
    // One tick of the stop sequence (tmrStopDrive). The default sends the drive's stop command until
    // the drive reports Stopped, then ends the test.
    virtual void StopDrive(frmMorvanel& f);
    // Tool windows, when loaded.
    virtual QWidget* CycleToolbox() { return nullptr; }
    virtual QWidget* ValveTrainToolbox() { return nullptr; }
    virtual QWidget* PauseTest() { return nullptr; }
    virtual QWidget* DynamicDuration() { return nullptr; }
    virtual QWidget* DebugWindow() { return nullptr; }
    virtual void LoadCycleToolbox(frmMorvanel&) {}
    virtual void LoadValveTrainToolbox(frmMorvanel&) {}
    virtual void UnloadToolWindows() {}
};

// Test database: its unsaved-change check and its page's windows.
class Database {
public:
    virtual ~Database() = default;
    virtual void CheckForChangesToVTDatabase(frmMorvanel&) {}
    // Entering the Database page: deselect the file list, clear the graph, show the cursor window.
    virtual void EnterPage(frmMorvanel&) {}
    virtual QWidget* DatabaseInfo() { return nullptr; }
    virtual void UnloadWindows() {}
};

// Drive parameter screens: the drive page's tree.
class DriveScreens {
public:
    virtual ~DriveScreens() = default;
    // Adds the six group nodes under the drive tree's root.
    virtual void LoadDriveFolders(frmMorvanel&, QTreeWidgetItem* root);
};

// Printing and reports: the settings listing.
class Printing {
public:
    virtual ~Printing() = default;
    // rows: (key, value) pairs of the settings page's list; an empty list prints nothing.
    virtual void PrintRegFileInfo(frmMorvanel&, const QList<QPair<QString, QString>>& /*rows*/) {}
};

DriveOperation& Drive();
TestScreens& Screens();
CheckInfo& Checks();
TestRuns& Runs();
Database& Db();
DriveScreens& DrivePage();
Printing& Print();

// Installs an implementation (ownership taken); nullptr restores the default.
void Install(DriveOperation* s);
void Install(TestScreens* s);
void Install(CheckInfo* s);
void Install(TestRuns* s);
void Install(Database* s);
void Install(DriveScreens* s);
void Install(Printing* s);

// The six drive parameter groups, as the drive tree shows them.
QStringList DriveGroupCaptions();

}  // namespace services
