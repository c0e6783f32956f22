#include "core/signalscan.h"

#include <algorithm>
#include <cmath>

#include "core/registryinfo.h"
#include "common/clock.h"

namespace {

// Signal numbers and their list texts.
const char* const kSignalNames[] = {"Channel 0",   "Channel 1",    "Channel 2",      "Channel 3",
                                    "Channel 4",   "Channel 5",    "Channel 6",      "Channel 7",
                                    "Cycle Position", "Test Position", "Actual RPM",  "Current",
                                    "Horse Power", "Voltage",      "HeatSink Temp.", "Commanded RPM"};

// Item kinds that show one signal.
bool ShowsOneSignal(const QString& kind) {
    static const QString kinds[] = {"Car", "LCD", "LED", "Prog1", "Prog2", "Prog3", "Text"};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

QString TrimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' ')) ++a;
    while (b > a && s[b - 1] == QLatin1Char(' ')) --b;
    return s.mid(a, b - a);
}

}  // namespace

QString SignalListText(int signal) {
    if (signal < 0 || signal >= static_cast<int>(std::size(kSignalNames))) return QString();
    return QString::fromLatin1(kSignalNames[signal]);
}

OutputSettings OutputSettings::FromSettingsFile() {
    namespace m = basMorvanel;
    OutputSettings s;
    s.AlarmStopTime = m::AlarmStopTime;
    s.TurnOnTime = {0, m::TurnOnTime1, m::TurnOnTime2, m::TurnOnTime3};
    s.TurnOffTime = {0, m::TurnOffTime1, m::TurnOffTime2, m::TurnOffTime3};
    s.EnableOutput1 = m::EnableOutput1;
    return s;
}

void SignalScan::ReadAllSignals(bool board) {
    if (board && basMorvanel::AnalogDriversReady) {
        const bool realTime = basAnalogDriver::CycleType() == 2;
        const int32_t count = realTime ? 8 : 8 * static_cast<int32_t>(basAnalogDriver::EffectiveNumberToAverage());
        basMorvanel::ReadAnalogChannels(count, 0, 7, 0, 0);
        basAnalogDriver::ReadDigitalInputs();
    }
    if (Drive && !Drive->StopHoldsLine() && Drive->DriveConnected()) ReadDriveSignals();
}

namespace basMorvanel {

int DriveSignalParameter(int signal) {
    static constexpr int kParameters[] = {517, 520, 523, 524, 537};
    return signal >= 10 && signal <= 14 ? kParameters[signal - 10] : 0;
}

float DriveSignalValue(int signal) {
    switch (signal) {
    case 11: return DriveSignalMotorAmps;
    case 12: return DriveSignalHorsePower;
    case 13: return DriveSignalVoltage;
    case 14: return DriveSignalHeatSinkTemp;
    default: return 0;
    }
}

qint64 DriveSignalTick(int signal) {
    return signal >= 11 && signal <= 14 ? DriveSignals.ReadTick[static_cast<size_t>(signal - 11)] : -1;
}

void NoteDriveSignal(int signal, float value, qint64 tick) {
    if (signal < 11 || signal > 14) return;
    // A read the drive left unanswered gives its last answer, which may be of a test before.
    if (tick >= 0 && tick < DriveSignals.Since) return;
    switch (signal) {
    case 11: DriveSignalMotorAmps = value; break;
    case 12: DriveSignalHorsePower = value; break;
    case 13: DriveSignalVoltage = value; break;
    case 14: DriveSignalHeatSinkTemp = value; break;
    default: return;
    }
    DriveSignals.ReadTick[static_cast<size_t>(signal - 11)] = tick;
}

}  // namespace basMorvanel

void SignalScan::ReadDriveSignals() {
    if (!basMorvanel::DriveCommanded() || !Drive) return;
    // A read left unanswered gives the value of the last answer: it keeps that answer's time, so the
    // read-outs show it as stale once it is old.
    auto take = [this](bool on, int signal, auto read) {
        if (!on || !Drive->DriveReady()) return;
        const float v = static_cast<float>((Drive->*read)());
        const qint64 tick = Drive->AnsweredTick(basMorvanel::DriveSignalParameter(signal));
        if (v > 0.0f && tick >= 0) basMorvanel::NoteDriveSignal(signal, v, tick);
    };
    // The speed's reply reaches the motor's owner through the link: read, never kept here.
    if (DriveSignalRPMTurnedOn && Drive->DriveReady()) Drive->ReadRPMNow();
    take(DriveSignalHorsePowerTurnedOn, 12, &DriveReadings::HorsePower);
    take(DriveSignalMotorAmpsTurnedOn, 11, &DriveReadings::MotorAmps);
    take(DriveSignalVoltageTurnedOn, 13, &DriveReadings::Voltage);
    take(DriveSignalHeatSinkTempTurnedOn, 14, &DriveReadings::HeatSinkTemp);
}

void SignalScan::SelectSignal(int signal) {
    switch (signal) {
    case 10: DriveSignalRPMTurnedOn = true; break;
    case 11: DriveSignalMotorAmpsTurnedOn = true; break;
    case 12: DriveSignalHorsePowerTurnedOn = true; break;
    case 13: DriveSignalVoltageTurnedOn = true; break;
    case 14: DriveSignalHeatSinkTempTurnedOn = true; break;
    default: break;
    }
}

void SignalScan::SelectDriveSignals(const ScanItem& item) {
    if (!item.ContainerInfoGood) return;
    const QString kind = TrimBlanks(item.ChildType);
    if (ShowsOneSignal(kind)) {
        SelectSignal(item.Signal);
    } else if (kind == QLatin1String("StripChart")) {
        const int sets = std::min<int>(item.NumSignals, static_cast<int>(item.DataSetSignal.size()) - 1);
        for (int j = 1; j <= sets; ++j) {
            const int d = item.DataSetSignal[static_cast<size_t>(j)];
            SelectSignal(d >= 8 ? d + 2 : d);
        }
    }
}

bool SignalScan::Flashes(const ScanItem& item) {
    return item.ContainerInfoGood && (item.Behavior0 == 1 || item.Behavior1 == 1 || item.Behavior2 == 1);
}

void SignalScan::UpdateOutputStates() {
    const OutputSettings s = Settings ? Settings() : OutputSettings::FromSettingsFile();
    const qint64 now = common::TickCount();

    if (AlarmStopRequest) {
        // The stop time counts from the first reading in the band (a pass may judge it a beat after
        // the drive gave it), never from before the last pass that found the band not held, and is
        // judged at every reading: however far apart the readings come, the stop acts at the first
        // one after it ran out.
        const qint64 read = AlarmStopReadingTick >= 0 && clearAt_ >= 0 ? std::clamp(AlarmStopReadingTick, clearAt_, now) : now;
        stopTimer_.StartIfIdle(read);
        stopTimer_.elapsed = now - stopTimer_.start;
        if (static_cast<double>(stopTimer_.elapsed) >= s.AlarmStopTime) {
            // The timer keeps running, so the stop is asked for once per request.
            if (basMorvanel::TestRunning()) {
                AlarmStoppedTest = true;
                if (RequestStop) RequestStop();
            }
        }
    } else {
        stopTimer_.Stop();
        clearAt_ = now;
    }

    if (s.EnableOutput1) TimeOutput(1, Output1Request, s);
    TimeOutput(2, Output2Request, s);
    TimeOutput(3, Output3Request, s);
}

void SignalScan::TimeOutput(int n, bool request, const OutputSettings& s) {
    const auto i = static_cast<size_t>(n);
    HoldTimer& on = onTimer_[i];
    HoldTimer& off = offTimer_[i];
    const int16_t state = basAnalogDriver::DigitalOutputState[i];
    const qint64 now = common::TickCount();
    if (request) {
        off.Stop();
        if (state == basAnalogDriver::kOutputOn) return;
        on.StartIfIdle(now);
        if (static_cast<double>(on.elapsed) >= s.TurnOnTime[i]) {
            basAnalogDriver::SetDigitalOutput(static_cast<int16_t>(n), basAnalogDriver::kOutputOn);
            on.Stop();
        } else {
            on.elapsed = now - on.start;
        }
    } else {
        on.Stop();
        if (state == basAnalogDriver::kOutputOff) return;
        off.StartIfIdle(now);
        if (static_cast<double>(off.elapsed) >= s.TurnOffTime[i]) {
            basAnalogDriver::SetDigitalOutput(static_cast<int16_t>(n), basAnalogDriver::kOutputOff);
            off.Stop();
        } else {
            off.elapsed = now - off.start;
        }
    }
}

std::vector<int16_t> SignalScanPort::EncoderSamples(int32_t count, int16_t channel) {
    basAnalogDriver::AcquireAnalogDMA(count, channel, channel, 1, 1);
    const auto& s = basAnalogDriver::DMASamples;
    return std::vector<int16_t>(s.begin(), s.begin() + std::min<size_t>(s.size(), static_cast<size_t>(std::max(0, count))));
}
