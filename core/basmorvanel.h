#pragma once
// Module-level state of the program shared by every subsystem: paths, start-up switches and the test
// flags. Settings-backed variables live beside their readers (registryinfo.h, registrysettings.h).
#include <QString>
#include <cstdint>

namespace basMorvanel {

// Start-up
inline QString AppPath;              // the data folder, normally the program's folder
inline bool InDevelopmentMode = false;
inline bool ShowSplash = true;
inline int16_t DebugLevel = 0;       // 0 off, 1 to 5 one level, 50 every level

// Test state
inline bool TestStopped = false;
inline bool TestRunning = false;
inline bool StopRequested = false;
inline bool TestPaused = false;
inline bool ResumingTest = false;
inline bool DriveCommanded = false;
inline bool FormUnloading = false;
inline bool Exiting = false;
inline bool AnalogDriversReady = false;
inline bool DriveFeedbackOn = false;

// Shared flags of the pages
inline float TravelScaleThreshold = 0;
inline bool ViewingDatabase = false;
inline bool VTdbFileOpen = false;
inline int32_t DatabaseItemIndex = -1;
inline int16_t LastNodeIndex = 0;
inline QString LastNodeTag;
inline bool LoadingControls = false;
inline bool StopCommandSent = false;
inline bool ClearToolBoxOnStop = false;

// Paths
inline QString CycleConfigurationsFile;
inline QString ValveTrainConfigurationsFile;
inline QString DriveParametersFile;
inline QString TestFileName;

// The application title: caption of message boxes and the registry key "Software\" + title + "\Settings".
inline const QString AppTitle = QStringLiteral("Morvanel");

}  // namespace basMorvanel
