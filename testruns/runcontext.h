#pragma once
// What the test runs share: the neighbours' ports, the configurations in force, and the state of the
// run that lives between the steps of a test.
#include "records/checkinfo.h"
#include "records/controlinfo.h"
#include "records/cyclefile.h"
#include "records/cycleinfo.h"
#include "records/valvetrainanalysis.h"
#include "records/valvetraininfo.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

namespace ports {
class CheckInfo;
class Database;
class DriveOperation;
class LiveSignals;
class TestScreens;
}  // namespace ports

namespace testruns {

// The neighbours' ports. A null port is replaced by the port's defaults (nothing done, false, none).
struct RunPorts {
    // Drive operation: the stop ramp and ramp times, the oil pump.
    ports::DriveOperation* driveOperation = nullptr;
    // The live display, the strip chart, the elapsed time, the RPM graph and the screen's items.
    ports::TestScreens* screens = nullptr;
    // The save-test dialog and the check-info records stored with a test.
    ports::CheckInfo* checks = nullptr;
    // The database page's folder tree, which lists a new data file, and the running test's data window.
    ports::Database* database = nullptr;
    // The signal scan, the alarm stop a screen item asks through it, and the board's acquisition.
    ports::LiveSignals* live = nullptr;
};

// The configurations in force, owned by the configuration side (or by the subsystem itself).
struct RunConfigs {
    records::CycleConfiguration* cycle = nullptr;
    records::ValveTrainConfiguration* valveTrain = nullptr;
};

// State of the run between the steps of a test (ticks on the kit's 64-bit clock).
struct RunState {
    // Cycle tests.
    int CycleStepIndex = 1;
    int16_t ManualRPM = 0;
    int16_t CommandedRPM = 0;  // the speed last sent to the drive in this test (0: none yet)
    // The speed that went to the drive for each step of the test in hand, cycle or valve-train (index
    // 0 no step; -1: none went out for it).
    std::vector<int16_t> SentStepRPM;
    bool StartingManualTest = false;
    bool CollectingCycleData = false;
    records::CycleTestData CycleTestData;
    int CurrentCycle = 0;
    int CurrentStep = 0;
    // Real-time run.
    int RealTimeStartCycle = 1;
    int RealTimeStartStep = 1;
    bool RealTimeReached = false;  // the test's first step reached its speed: a pause can resume it
    qint64 CycleStartTick = 0;
    qint64 CycleDuration = 0;
    qint64 PauseCheckTick = 0;
    qint64 TestStartTick = 0;
    qint64 PauseStartTick = 0;
    qint64 PauseDuration = 0;
    std::vector<float> StepTimes;  // slots 0..NumToAvgForDwellBetweenRPMs
    bool ElapsedTimeRunning = false;
    // Pause.
    int PauseTestAnswer = 0;  // 0 none yet, 1 Continue, 3 Abort Test
    // Valve-train test.
    int ValveTrainStepIndex = 1;
    bool RangeCheckOn = true;
    records::SampleArray ValveTrainData;
    records::SampleArray ValveTrainVelocityData;
    records::SampleProcessor Processor;
    std::vector<float> AnalogValues;  // the last collection's counts
};

}  // namespace testruns
