#pragma once
// Port of the live signals as the test runs read them: the main window's signal scan, the alarm stop
// a screen item's stop band asks through it, and the board's encoder-clocked acquisition and digital
// inputs. The defaults read nothing and ask no stop.
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace ports {

class LiveSignals {
public:
    virtual ~LiveSignals() = default;
    // One read of every signal.
    virtual void ReadEverySignal() {}
    // The drive's readings alone, as the scan takes them (what an alarm band on a drive signal needs).
    virtual void ReadDriveReadings() {}
    // The alarm stop of a screen item: asked on the last pass; the moment its stop time counts from
    // (-1: no stop band holds); whether the alarm's stop ended the test (read by the save). Both flags
    // are cleared by the stop sequence.
    virtual bool AlarmStopAsked() const { return false; }
    virtual qint64 AlarmStopCountsFrom() const { return -1; }
    virtual bool AlarmMadeTheStop() const { return false; }
    virtual void ClearAlarmStop() {}
    // count samples of one channel clocked and triggered by the encoder (raw words; fewer when the
    // acquisition did not complete).
    virtual std::vector<int16_t> EncoderSamples(int32_t /*count*/, int16_t /*channel*/) { return {}; }
    virtual void ReadInputs() {}
};

}  // namespace ports
