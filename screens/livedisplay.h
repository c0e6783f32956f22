#pragma once
// The live side of the test screen: one pass over every item turns the latest signals into what the
// item shows, tests its value against its alarm bands, raises the band's alarm action (a stop request,
// a request for output 2 or 3) and switches the outputs that push buttons and toggles ask for; the
// flash tick blinks pilot lights whose band flashes.
#include "screens/screenitems.h"
#include "screens/screenstate.h"

#include "core/ports/drivelink.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace screens {

// The requests a pass leaves for the timed output handling.
struct PassFlags {
    bool AlarmStopRequest = false;
    // When the reading that shows a stop band held was taken (the earliest of them); -1: none.
    int64_t AlarmStopReadingTick = -1;
    bool Output1Request = false;
    bool Output2Request = false;
    bool Output3Request = false;
    // An item whose band stops the test shows a drive reading that is not current while the motor is
    // commanded: the signal's name ("Actual RPM"); empty when none.
    QString UnreadStopBand;
};

// What a pass reads of the program and asks of it.
class LiveHost {
public:
    virtual ~LiveHost() = default;
    virtual bool AnalogDriversReady() = 0;
    virtual float AnalogValue(int channel) = 0;     // 12-bit count of channel 0 to 7
    virtual bool DigitalInput(int n) = 0;           // 1 to 3: the line reads 0
    virtual bool DigitalOutputOff(int n) = 0;       // 1 to 3: DigitalOutputState True
    virtual float DriveSignal(int signal) = 0;      // 11 to 14: the drive readings kept above 0
    // When the drive gave the reading that drive signal 11 to 14 holds (common clock; -1: none).
    virtual int64_t DriveSignalTick(int /*signal*/) { return -1; }
    // The motor as the drive last told it (its one owner: any reply, a control reply's included):
    // the actual speed, signal 10.
    virtual drive::MotorReading Motor() = 0;
    virtual bool DriveCommanded() = 0;
    virtual bool EnableOutputsWithDriveNotRunning() = 0;
    virtual bool EnableOutput1() = 0;
    virtual int CurrentCycle() = 0;
    virtual int CurrentStep() = 0;
    virtual int CycleType() = 0;                    // 2 = real time
    virtual bool StopHoldsLine() = 0;
    virtual bool DriveConnected() = 0;
    virtual QString DriveRPM() = 0;                 // the drive control's RPM text
    // Elapsed seconds of a real-time test, computed by the pass from the test's start tick.
    virtual int64_t TestStartTick() = 0;
    virtual int64_t TickCount() = 0;
    virtual bool ElapsedTimeRunning() = 0;
    virtual void SetSecondsElapsed(int32_t seconds) = 0;
    // The timed stop and output handling, fed with the pass's requests.
    virtual void UpdateOutputStates(const PassFlags& flags) = 0;
    // Switches output n (1 to 3): off when True.
    virtual void SetDigitalOutput(int n, bool off) = 0;
};

// An alarm band that carries an action yet no value can fall in: its two edges meet (or cross) as the
// pass below sorts values into bands, so its action is never taken. Counters' limits are the program's.
struct DeadAlarmBand {
    QString lowEdge, highEdge;  // "Low Alarm", "High Alarm"
    int32_t low = 0, high = 0;
    int action = 0;
};
// The first such band of the item, or nothing.
std::optional<DeadAlarmBand> DeadActionBand(const records::ControlInfo& r);
// "The band from Low Alarm 2500 to High Alarm 2500 holds no value: its action STOP could never be taken."
QString DeadBandText(const DeadAlarmBand& band);

class LiveDisplay : public QObject {
    Q_OBJECT
public:
    LiveDisplay(ScreenState& state, ScreenItems& items, LiveHost& host, QObject* parent = nullptr);

    // One pass over every item in use; without stripCharts the strip charts get no point.
    void UpdateCycleScreen(bool stripCharts = true);
    // What the items' alarm actions watch (ports::TestScreens::AlarmWatch flags).
    int AlarmBandWatch() const;
    // Shows a drive reading (signal 10 to 15) in the gauges, read-outs, bars and texts bound to it,
    // outside a pass: the speed the stop watch reads while the drive stops, 0 once it rests, and no
    // commanded speed from the stop on.
    void ShowDriveReading(int signal, float value);
    // One tick of the flash timer.
    void FlashTick();
    // Writes the caption of every elapsed-time text item.
    void UpdatelblTextElapsedCycleTime(int32_t seconds);

    const PassFlags& Flags() const { return flags_; }
    int PilotLightState(int k) const;
    bool PilotLightFlashOff(int k, int band) const;

    // The shown value of an analog count by the item's type and voltage range.
    static float ShownValue(const records::ControlInfo& r, float count);

private:
    float ChannelValue(const records::ControlInfo& r, int channel);
    float ItemValue(const records::ControlInfo& r, float start);
    // Signal 15: the drive's reference while a test commands a speed, else 0.
    float CommandedRPM();
    // While a test commands the motor, an item without a new value keeps the one it was last given.
    float StartValue(const records::ControlInfo& r) const;
    void NoteShown(const records::ControlInfo& r, float v);
    void PerformAction(const records::ControlInfo& r, int action);
    // When the reading of signal s the pass judges was taken: the drive's by its answer, the board's
    // channels and the counts now (the pass reads them).
    int64_t ReadingTick(int s);
    // The band of v (0 normal, 1 low alarm, 2 high alarm), -1 below LowValue.
    static int BandOf(const records::ControlInfo& r, float v);
    void UpdateGauge(int k, records::ControlInfo& r);
    // What an item of each kind shows for value v, with its band's colour and alarm action.
    void ShowGauge(const records::ControlInfo& r, float v);
    void ShowReadout(const records::ControlInfo& r, float v);
    void ShowBar(const records::ControlInfo& r, float v);
    void ShowText(const records::ControlInfo& r, float v);
    // An item on a drive reading shows its age: stale once the reading is old. The actual speed does
    // so at every moment, hatched when the drive has not told it; the others during a test.
    void ShowAge(QWidget* w, const records::ControlInfo& r);
    // After an item's band was judged: a band that stops the test on a reading that is not current
    // while the motor is commanded is noted (PassFlags::UnreadStopBand).
    void NoteUnreadStopBand(const records::ControlInfo& r);
    void UpdateReadout(int k, records::ControlInfo& r);
    void UpdateBar(int k, records::ControlInfo& r);
    void UpdateText(int k, records::ControlInfo& r);
    void UpdatePilotLight(int k, records::ControlInfo& r);
    void UpdateStripChart(records::ControlInfo& r, int s);
    void UpdateSwitch(records::ControlInfo& r);
    void ShowPicture(int k, const records::ControlInfo& r, int colourState);
    void ResetLight(int index);

    ScreenState& state_;
    ScreenItems& items_;
    LiveHost& host_;
    PassFlags flags_;
    std::array<bool, 4> pressed_{};
    std::array<bool, 4> released_{};
    // Per container, rebuilt for a container whenever it is loaded.
    std::vector<int> lightState_;
    std::vector<std::array<bool, 3>> flashOff_;
    std::vector<float> shown_;  // per container: the value its item was last given
};

}  // namespace screens
