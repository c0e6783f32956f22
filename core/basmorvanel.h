#pragma once
// The run's state shared by every subsystem, as a few structs: start-up switches, test flags, the
// pages' shared flags and the paths in force. Each field is also reachable under its own name
// (basMorvanel::Exiting is basMorvanel::Test.Exiting); the run's phase and what it says are read
// through Phase(), TestRunning() and their kin. Settings-backed values live beside
// their readers (registryinfo.h, registrysettings.h). ResetRunState() puts every one of them back.
#include "common/filling.h"
#include "core/ports/testruns.h"
#include "core/runkeeper.h"

#include <QString>
#include <QVector>
#include <cstdint>

namespace basMorvanel {

// Start-up: what every module reads (the start-up's own switches live in app/startup.h).
struct StartupState {
    QString AppPath;  // the data folder, normally the program's folder
    int16_t DebugLevel = 0;  // 0 off, 1 to 5 one level, 50 every level
};

// The program's own end, the board and the drive's feedback.
struct TestFlags {
    bool FormUnloading = false;
    bool Exiting = false;
    bool AnalogDriversReady = false;
    bool DriveFeedbackOn = false;
};

// Flags the pages share.
struct PageFlags {
    float TravelScaleThreshold = 0;
    bool VTdbFileOpen = false;
    int32_t DatabaseItemIndex = -1;
    int16_t LastNodeIndex = 0;
    QString LastNodeTag;
    common::Filling LoadingControls;  // a page is filling its controls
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

// What the run's state says, read-only (core::RunKeeper owns it; ports::RunStatus says what each means).
inline const ports::RunStatus& Run() { return core::RunKeeper::State(); }
inline ports::RunPhase Phase() { return Run().phase; }
inline bool TestRunning() { return Run().TestRunning(); }
inline bool TestPaused() { return Run().TestPaused(); }
inline bool TestStopped() { return Run().TestStopped(); }
inline bool StopRequested() { return Run().StopRequested(); }
inline bool DriveCommanded() { return Run().driveCommanded; }

inline bool& FormUnloading = Test.FormUnloading;
inline bool& Exiting = Test.Exiting;
inline bool& AnalogDriversReady = Test.AnalogDriversReady;
inline bool& DriveFeedbackOn = Test.DriveFeedbackOn;

inline float& TravelScaleThreshold = Pages.TravelScaleThreshold;
inline bool& VTdbFileOpen = Pages.VTdbFileOpen;
inline int32_t& DatabaseItemIndex = Pages.DatabaseItemIndex;
inline int16_t& LastNodeIndex = Pages.LastNodeIndex;
inline QString& LastNodeTag = Pages.LastNodeTag;
inline common::Filling& LoadingControls = Pages.LoadingControls;

inline QString& CycleConfigurationsFile = Paths.CycleConfigurationsFile;
inline QString& ValveTrainConfigurationsFile = Paths.ValveTrainConfigurationsFile;
inline QString& DriveParametersFile = Paths.DriveParametersFile;
inline QString& TestFileName = Paths.TestFileName;

// The application title: caption of message boxes and the registry key "Software\" + title + "\Settings".
inline const QString AppTitle = QStringLiteral("Morvanel");

}  // namespace basMorvanel
