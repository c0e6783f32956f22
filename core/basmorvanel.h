#pragma once
// The run's state shared by every subsystem, as a few structs: start-up switches, test flags, the
// pages' shared flags and the paths in force. Each field is also reachable under its own name
// (basMorvanel::TestRunning is basMorvanel::Test.TestRunning). Settings-backed values live beside
// their readers (registryinfo.h, registrysettings.h). ResetRunState() puts every one of them back.
#include <QString>
#include <QVector>
#include <cstdint>

namespace basMorvanel {

// Start-up: what every module reads (the start-up's own switches live in app/startup.h).
struct StartupState {
    QString AppPath;  // the data folder, normally the program's folder
    int16_t DebugLevel = 0;  // 0 off, 1 to 5 one level, 50 every level
};

// Whether a test runs, stops or pauses, and the program's own end.
struct TestFlags {
    bool TestStopped = false;
    bool TestRunning = false;
    bool StopRequested = false;
    bool TestPaused = false;
    bool ResumingTest = false;
    bool DriveCommanded = false;
    bool FormUnloading = false;
    bool Exiting = false;
    bool AnalogDriversReady = false;
    bool DriveFeedbackOn = false;
    bool StopCommandSent = false;
    bool ClearToolBoxOnStop = false;
};

// Flags the pages share.
struct PageFlags {
    float TravelScaleThreshold = 0;
    bool VTdbFileOpen = false;
    int32_t DatabaseItemIndex = -1;
    int16_t LastNodeIndex = 0;
    QString LastNodeTag;
    bool LoadingControls = false;
};

// Files in force.
struct RunPaths {
    QString CycleConfigurationsFile;
    QString ValveTrainConfigurationsFile;
    QString DriveParametersFile;
    QString TestFileName;
};

// Fields of the main window that its pages use: the test run's progress, the screen's item counts,
// the database graph's zoom.
struct FormFields {
    QVector<float> StepTimes;  // dwell times of the speed steps, 0..NumToAvgForDwellBetweenRPMs
    int16_t CurrentCycle = 0;
    int16_t CurrentStep = 0;
    int16_t ControlCount = 0;
    int16_t VTdbZoomPercent = 0;
};

inline StartupState Startup;
inline TestFlags Test;
inline PageFlags Pages;
inline RunPaths Paths;
inline FormFields Form;

// Every settings record, registry value, board and scan state and the structs above back at their
// starting values (AppPath kept). For test fixtures.
void ResetRunState();

// The fields under their own names.
inline QString& AppPath = Startup.AppPath;
inline int16_t& DebugLevel = Startup.DebugLevel;

inline bool& TestStopped = Test.TestStopped;
inline bool& TestRunning = Test.TestRunning;
inline bool& StopRequested = Test.StopRequested;
inline bool& TestPaused = Test.TestPaused;
inline bool& ResumingTest = Test.ResumingTest;
inline bool& DriveCommanded = Test.DriveCommanded;
inline bool& FormUnloading = Test.FormUnloading;
inline bool& Exiting = Test.Exiting;
inline bool& AnalogDriversReady = Test.AnalogDriversReady;
inline bool& DriveFeedbackOn = Test.DriveFeedbackOn;
inline bool& StopCommandSent = Test.StopCommandSent;
inline bool& ClearToolBoxOnStop = Test.ClearToolBoxOnStop;

inline float& TravelScaleThreshold = Pages.TravelScaleThreshold;
inline bool& VTdbFileOpen = Pages.VTdbFileOpen;
inline int32_t& DatabaseItemIndex = Pages.DatabaseItemIndex;
inline int16_t& LastNodeIndex = Pages.LastNodeIndex;
inline QString& LastNodeTag = Pages.LastNodeTag;
inline bool& LoadingControls = Pages.LoadingControls;

inline QString& CycleConfigurationsFile = Paths.CycleConfigurationsFile;
inline QString& ValveTrainConfigurationsFile = Paths.ValveTrainConfigurationsFile;
inline QString& DriveParametersFile = Paths.DriveParametersFile;
inline QString& TestFileName = Paths.TestFileName;

// The application title: caption of message boxes and the registry key "Software\" + title + "\Settings".
inline const QString AppTitle = QStringLiteral("Morvanel");

}  // namespace basMorvanel
