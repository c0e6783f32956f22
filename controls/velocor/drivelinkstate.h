#pragma once
// The drive link's state: one instance per loaded library, shared by every DriveControl.
#include "controls/velocor/velocor_export.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace basMorvanelSerial {

struct DriveLinkState {
    // Set by the host through DriveControl.
    QString CommPort = QStringLiteral("0");
    QString DriveAddress = QStringLiteral("00");
    bool DriveConnected = false;
    QString Parameter = QStringLiteral("0");
    QString WriteValue;
    QString RPM = QStringLiteral("0");
    int16_t DriveType = 1;
    int16_t MaxRPM = 20000;
    int16_t FeedbackRPM = 0;  // what the feedback switch writes into 415, 327, 328 and 205; 0: MaxRPM
    float SpeedRPMdelta = 5;
    bool RotateClockwise = true;
    bool HighPriorityRequest = false;
    bool StopDriveRequest = false;
    // The host's own answer whether a stop holds the line (empty: none); the gates ask it beside
    // StopDriveRequest.
    std::function<bool()> HostStopHoldsLine;
    bool StopHeld() const { return StopDriveRequest || (HostStopHoldsLine && HostStopHoldsLine()); }
    // The operator leaves the program: a stop's polls end at the first of its telegrams the drive
    // leaves unanswered, so that no poll of a silent drive holds the way out.
    bool Leaving = false;

    // Results.
    QString Value;
    QString ReturnWriteValue;
    bool Stopped = false;
    bool NotResponding = false;
    bool FeedbackOn = false;
    bool WriteVerified = true;

    // Status flags of the last decoded reply.
    bool ControlReady = false, VLTReady = false, Fault = false, Warning = false, AtReference = false,
         BusControl = false, FrequencyOk = false, Running = false, TemperatureOk = false, VoltageOk = false,
         TorqueOk = false, TimerOk = false;
    float Frequency = 0;  // main actual value in percent
    // What the last reply of any kind carried (a read's, a write's, a speed command's, the stop's,
    // a status poll's): the status word and the main actual value as they came, and when (common
    // clock, -1: no reply yet).
    uint16_t StatusWord = 0;
    uint16_t MainActual = 0;
    int64_t StatusTick = -1;
    // When the drive's reply to a stop command last showed the stop taken: the drive on the line's
    // control and not running at a reference (-1: never).
    int64_t StopTakenTick = -1;

    // Last good readings.
    int32_t MeasuredRPM = 0;
    int32_t RunningRPM = 0;  // the measured RPM that Running uses under feedback
    float LastMotorAmps = 0, LastHorsePower = 0, LastVoltage = 0, LastHeatSinkTemp = 0;
    // When telegrams went out on the line and got an answer, or none (common clock, -1: never): the
    // last answer to a read of each parameter, to any telegram, and the last telegram left unanswered.
    std::map<int, int64_t> AnsweredTick;
    int64_t LastAnswerTick = -1;
    int64_t LastSilenceTick = -1;
    // Apart by kind: the last control telegram (a speed, the stop, a status poll) answered and left
    // unanswered, and since when reads go unanswered (the first read unanswered after the last one
    // answered; -1 while the last read was answered).
    int64_t LastControlAnswerTick = -1;
    int64_t LastControlSilenceTick = -1;
    int64_t ReadsSilentSince = -1;

    // Gated exchanges under way.
    bool ReadBusy = false;
    bool WriteBusy = false;
};

VELOCOR_EXPORT DriveLinkState& LinkState();
// Back to the state at library load (a fresh host, and tests).
VELOCOR_EXPORT void ResetLinkState();

}  // namespace basMorvanelSerial
