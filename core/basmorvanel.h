#pragma once
// The run's state shared by every subsystem, as a few structs: start-up switches, test flags, the
// pages' shared flags and the paths in force. Each field is also reachable under its own name
// (basMorvanel::Exiting is basMorvanel::Test.Exiting); the run's phase and what it says are read
// through Phase(), TestRunning() and their kin. Settings-backed values live beside
// their readers (registryinfo.h, registrysettings.h). ResetRunState() puts every one of them back.
#include "common/filling.h"
#include "core/ports/testruns.h"

#include <QString>
#include <QVector>
#include <cstdint>

namespace testruns {
class TestRunSubsystem;
}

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

// The run as the test runs keep it: its phase, the kind of pause in force and whether the motor was
// commanded. Stored here once for every subsystem to read; TestRunSubsystem alone writes it (its
// SetPhase, the pause and the stop sequence).
struct RunRecord {
    ports::RunPhase phase = ports::RunPhase::Idle;
    bool pauseStopsDrive = false;  // the pause in force is the one that stops the drive
    bool driveCommanded = false;   // a speed went to the drive and no stop it confirmed came since
};

class RunKeeper {
public:
    static const RunRecord& Record() { return record_; }

private:
    friend class testruns::TestRunSubsystem;
    friend struct ScopedRunRecord;  // the tests' stand-in for a run (runrecord_testing.h)
    friend void ResetRunState();
    static inline RunRecord record_;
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

// What the run's phase says, read-only.
inline ports::RunPhase Phase() { return RunKeeper::Record().phase; }
// A test is under way and no stop was asked: starting, running, or held by the simple pause.
inline bool TestRunning() {
    const RunRecord& r = RunKeeper::Record();
    using P = ports::RunPhase;
    return r.phase == P::Starting || r.phase == P::Running || (r.phase == P::Paused && !r.pauseStopsDrive);
}
// The pause that stops the drive holds the test (through its stop and its pump's run-on too).
inline bool TestPaused() { return RunKeeper::Record().pauseStopsDrive; }
// No test in hand: none yet, or the last one ended.
inline bool TestStopped() { return Phase() == ports::RunPhase::Idle || Phase() == ports::RunPhase::Ended; }
// The test in hand was asked to stop: its stop sequence, its pump's run-on, or the pause that stops the drive.
inline bool StopRequested() {
    return Phase() == ports::RunPhase::Stopping || Phase() == ports::RunPhase::RunningOn || TestPaused();
}
// A speed went to the drive and no stop the drive confirmed came since.
inline bool DriveCommanded() { return RunKeeper::Record().driveCommanded; }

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
