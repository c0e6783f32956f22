#pragma once
// What the test runs share: the neighbours' services they call (hooks set by the composition root),
// the configurations in force, and the state of the run that lives between the steps of a test.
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

class QWidget;

namespace testruns {

// The neighbours' services; an unset hook does nothing or gives the stated default.
struct RunHooks {
    // Drive operation: stop ramp (parameter 210) and the ramp times; the oil pump on output 1, on then
    // wait or wait then off (window events run during the wait).
    std::function<void(float rampUp, float rampDown)> InitializeDrive;
    std::function<void(bool on, float seconds)> OilPump;
    // Signal scan and screen.
    std::function<void()> ReadAllSignals;
    std::function<void()> UpdateCycleScreen;
    std::function<void()> SetupStripChart;
    std::function<void()> ResetCycleScreenValues;
    std::function<bool()> StripChartOnScreen;           // default false
    std::function<void(int step)> ShowRPMGraphStep;     // the RPM graph's step marker, when one is on the screen
    std::function<void(int32_t seconds)> UpdateElapsedTime;
    std::function<void(int cycle, int step)> SetPosition;  // "Cycle Position" and "Test Position"
    std::function<std::vector<records::ControlInfo>()> ScreenItems;  // items 1..ControlCount
    // The alarm stop of a screen item (read by the save, cleared by the stop sequence).
    std::function<bool()> AlarmStopRequest;
    std::function<void()> ClearAlarmStopRequest;
    // Check info: the save-test dialog (true: save under basMorvanel::TestFileName) and the record.
    std::function<bool(bool cycleTest)> ShowSaveTestInfo;
    std::function<records::CheckInfo(bool cycleTest)> CheckInfo;
    // Board: count samples of one channel clocked and triggered by the encoder (raw words; fewer
    // when the acquisition did not complete), and the digital inputs.
    std::function<std::vector<int16_t>(int32_t count, int16_t channel)> AcquireEncoderSamples;
    std::function<void()> ReadDigitalInputs;
    // The valve-train data window of the running test: refilled when it is shown, else opened and
    // filled when `open` is true. Returns the window (nullptr when there is none).
    std::function<QWidget*(bool open)> ShowRawData;
    // The database page's folder tree lists a new data file.
    std::function<void(const QString& folder)> ShowDataFolder;
    // The time stamped into a data file's header (default: now).
    std::function<QDateTime()> Now;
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
    bool ManualRPMActive = false;
    int16_t ManualRPM = 0;
    bool StartingManualTest = false;
    bool CollectingCycleData = false;
    records::CycleTestData CycleTestData;
    int CurrentCycle = 0;
    int CurrentStep = 0;
    // Real-time run.
    int RealTimeStartCycle = 1;
    int RealTimeStartStep = 1;
    qint64 CycleStartTick = 0;
    qint64 CycleDuration = 0;
    qint64 PauseCheckTick = 0;
    qint64 TestStartTick = 0;
    qint64 PauseStartTick = 0;
    qint64 PauseDuration = 0;
    std::vector<float> StepTimes;  // slots 0..NumToAvgForDwellBetweenRPMs
    bool ElapsedTimeRunning = false;
    // Stop sequence and pause.
    qint64 StopSentTick = 0;
    int UnansweredStops = 0;  // stop commands in a row the drive did not confirm
    bool StepPaused = false;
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
