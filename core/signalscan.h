#pragma once
// The live signal scan of the main window: the board's channels and inputs and the drive's readings,
// which drive readings the screen shows, the flash timer, and the timed alarm stop and outputs.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/ports/livesignals.h"

namespace basMorvanel {
// Drive readings shown as signals 11 to 14, each kept at its last value above 0. The actual speed
// (signal 10) is the motor's, kept by its one owner (drive::MotorState) and asked there.
struct DriveSignalValues {
    float DriveSignalMotorAmps = 0.0f;
    float DriveSignalHorsePower = 0.0f;
    float DriveSignalVoltage = 0.0f;
    float DriveSignalHeatSinkTemp = 0.0f;
    // When the drive gave each of them (signals 11 to 14, in that order), on the common clock; -1 none.
    std::array<qint64, 4> ReadTick{-1, -1, -1, -1};
    // Readings the drive gave before this tick belong to a test before (-1: none such).
    qint64 Since = -1;
};
inline DriveSignalValues DriveSignals;
inline float& DriveSignalMotorAmps = DriveSignals.DriveSignalMotorAmps;
inline float& DriveSignalHorsePower = DriveSignals.DriveSignalHorsePower;
inline float& DriveSignalVoltage = DriveSignals.DriveSignalVoltage;
inline float& DriveSignalHeatSinkTemp = DriveSignals.DriveSignalHeatSinkTemp;
// The drive's parameter that gives drive signal 10 to 14 (0 outside).
int DriveSignalParameter(int signal);
// The reading drive signal 11 to 14 holds (0 outside).
float DriveSignalValue(int signal);
// When the drive gave the reading that drive signal 11 to 14 holds (-1: none, or outside).
qint64 DriveSignalTick(int signal);
// Drive signal 11 to 14 takes a reading the drive gave at `tick`.
void NoteDriveSignal(int signal, float value, qint64 tick);
}  // namespace basMorvanel

// The drive control's members the scan reads.
class DriveReadings {
public:
    virtual ~DriveReadings() = default;
    virtual bool StopHoldsLine() = 0;
    virtual bool DriveConnected() = 0;
    virtual bool DriveReady() = 0;
    virtual int32_t ReadRPMNow() = 0;
    virtual float HorsePower() = 0;
    virtual float MotorAmps() = 0;
    virtual float Voltage() = 0;
    virtual float HeatSinkTemp() = 0;
    // When the drive last answered a read of the parameter (-1: never): what the readings above
    // give when the read goes unanswered is the value of that answer.
    virtual qint64 AnsweredTick(int /*parameter*/) { return -1; }
};

// Binds a drive control by its members (DriveControl: ReadRPMNow(), DriveReady(), ...).
template <class Drive>
class DriveReadingsOf : public DriveReadings {
public:
    explicit DriveReadingsOf(Drive& d) : d_(d) {}
    bool StopHoldsLine() override { return d_.StopHoldsLine(); }
    bool DriveConnected() override { return d_.DriveConnected(); }
    bool DriveReady() override { return d_.DriveReady(); }
    int32_t ReadRPMNow() override { return d_.ReadRPMNow(); }
    float HorsePower() override { return d_.HorsePower(); }
    float MotorAmps() override { return d_.MotorAmps(); }
    float Voltage() override { return d_.Voltage(); }
    float HeatSinkTemp() override { return d_.HeatSinkTemp(); }
    qint64 AnsweredTick(int parameter) override { return d_.AnsweredTick(parameter); }

private:
    Drive& d_;
};

// Settings of the alarm stop and outputs (milliseconds), as in the settings file.
struct OutputSettings {
    float AlarmStopTime = 2000;
    std::array<float, 4> TurnOnTime{0, 0, 2000, 2000};   // index 1..3
    std::array<float, 4> TurnOffTime{0, 0, 2000, 2000};  // index 1..3
    bool EnableOutput1 = false;
    // The values of the settings file as read (basMorvanel::AlarmStopTime, TurnOnTime1, ...).
    static OutputSettings FromSettingsFile();
};

// What the scan needs of one screen item (ControlInfo).
struct ScanItem {
    bool ContainerInfoGood = false;
    QString ChildType;
    int16_t Signal = 0;
    int16_t NumSignals = 0;
    std::array<int16_t, 21> DataSetSignal{};  // data sets 1..20
    int16_t Behavior0 = 0, Behavior1 = 0, Behavior2 = 0;
};

// List text of a signal number 0..15 ("Channel 0" .. "Commanded RPM"); empty outside.
QString SignalListText(int signal);

class SignalScan {
public:
    // Request flags, set by the live display on every pass.
    bool AlarmStopRequest = false;
    // When the reading that showed the stop band held was taken (-1: the pass's own time).
    qint64 AlarmStopReadingTick = -1;
    // The alarm's stop request stopped a running test: set where the stop is armed, so that the
    // test's end tells the cause only when the alarm made the stop; cleared with the request after it.
    bool AlarmStoppedTest = false;
    bool Output1Request = false;
    bool Output2Request = false;
    bool Output3Request = false;

    // Hooks the main window fills.
    DriveReadings* Drive = nullptr;
    std::function<OutputSettings()> Settings;           // default OutputSettings::FromSettingsFile()
    std::function<void()> RequestStop;                  // the run's one way into a stop (the alarm's)

    // Without board, only the drive's readings (as the scan takes them).
    void ReadAllSignals(bool board = true);
    // The moment the stop time of a stop band held counts from; -1 when none holds.
    qint64 AlarmStopSince() const { return stopTimer_.running ? stopTimer_.start : -1; }
    void ReadDriveSignals();
    // items[1..count] of the current screen (ActiveControls, ControlCount), any record with the
    // ScanItem field names.
    template <class Items>
    void CheckDriveSignalsTurnedOn(const Items& items, int count) {
        for (int i = 1; i <= count; ++i) SelectDriveSignals(View(items[i]));
    }
    // True when one of items[1..count] flashes: the flash timer is then to run, else to stop.
    template <class Items>
    bool CheckBehaviorTimer(const Items& items, int count) {
        bool flash = false;
        for (int i = 1; i <= count && !flash; ++i) flash = Flashes(View(items[i]));
        return flash;
    }
    void UpdateOutputStates();

    // Selection flags: drive readings some screen item shows.
    bool DriveSignalRPMTurnedOn = false;
    bool DriveSignalHorsePowerTurnedOn = false;
    bool DriveSignalMotorAmpsTurnedOn = false;
    bool DriveSignalVoltageTurnedOn = false;
    bool DriveSignalHeatSinkTempTurnedOn = false;

private:
    qint64 clearAt_ = -1;  // the last pass that found no stop band held
    struct HoldTimer {
        bool running = false;
        qint64 start = 0;
        qint64 elapsed = 0;
        void Stop() {
            running = false;
            elapsed = 0;
        }
        void StartIfIdle(qint64 now) {
            if (running) return;
            running = true;
            start = now;
            elapsed = 0;
        }
    };

    template <class Item>
    static ScanItem View(const Item& it) {
        ScanItem v;
        v.ContainerInfoGood = static_cast<bool>(it.ContainerInfoGood);
        v.ChildType = QString(it.ChildType);
        v.Signal = static_cast<int16_t>(it.Signal);
        v.NumSignals = static_cast<int16_t>(it.NumSignals);
        const int n = static_cast<int>(std::size(it.DataSetSignal));
        for (int j = 0; j < n && j < 21; ++j) v.DataSetSignal[static_cast<size_t>(j)] = static_cast<int16_t>(it.DataSetSignal[j]);
        v.Behavior0 = static_cast<int16_t>(it.Behavior0);
        v.Behavior1 = static_cast<int16_t>(it.Behavior1);
        v.Behavior2 = static_cast<int16_t>(it.Behavior2);
        return v;
    }
    void SelectDriveSignals(const ScanItem& item);
    void SelectSignal(int signal);
    static bool Flashes(const ScanItem& item);
    void TimeOutput(int n, bool request, const OutputSettings& s);

    HoldTimer stopTimer_;
    std::array<HoldTimer, 4> onTimer_;   // outputs 1..3
    std::array<HoldTimer, 4> offTimer_;  // outputs 1..3
};

// The live signals port over the scan and the board (the analog driver's free functions and its
// sample buffer).
class SignalScanPort : public ports::LiveSignals {
public:
    explicit SignalScanPort(SignalScan& scan) : scan_(scan) {}
    void ReadEverySignal() override { scan_.ReadAllSignals(); }
    void ReadDriveReadings() override { scan_.ReadAllSignals(false); }
    bool AlarmStopAsked() const override { return scan_.AlarmStopRequest; }
    qint64 AlarmStopCountsFrom() const override { return scan_.AlarmStopSince(); }
    bool AlarmMadeTheStop() const override { return scan_.AlarmStoppedTest; }
    void ClearAlarmStop() override {
        scan_.AlarmStopRequest = false;
        scan_.AlarmStoppedTest = false;
    }
    std::vector<int16_t> EncoderSamples(int32_t count, int16_t channel) override;
    void ReadInputs() override { basAnalogDriver::ReadDigitalInputs(); }

private:
    SignalScan& scan_;
};
