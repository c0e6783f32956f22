#pragma once
// Ramp values of the cycle steps: for each step the speed change from the step before (the last step
// before step 1) gives a ramp for a drive without feedback (MaxRPM / (max frequency / 60) / change)
// and one with feedback (rated speed / change), signed as the change, rounded to two decimals.
#include "records/cycleinfo.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace drive {
class DriveLink;
}

namespace testruns {

// Fills Ramp and RampNoFeedback of steps 1..numberOfSteps (held to the table). A maximum frequency of
// 0 or less gives no-feedback ramps of 0 instead of a division by zero.
void CalculateRamps(records::CycleSteps& steps, int numberOfSteps, int32_t maxRPM, float driveMaxFrequency,
                    int32_t driveRatedSpeed);

// The drive constants in use, read from the drive once per run when it is connected.
class RampCalculator {
public:
    struct Settings {
        int32_t MaxRPM = 0;
        float MaxFrequency = 0;
        float RatedMotorSpeed = 0;
    };
    // readParameter gives the drive's value of a parameter number as text ("" when the read failed).
    using ParameterReader = std::function<QString(int parameter)>;

    // CalculateRampNumbers: returns false (tables untouched) when a calculation is already running.
    bool CalculateRampNumbers(records::CycleSteps& steps, int numberOfSteps, const Settings& settings,
                              bool driveConnected, const ParameterReader& readParameter);

    float DriveMaxFrequency() const { return driveMaxFrequency_; }
    int32_t DriveRatedSpeed() const { return driveRatedSpeed_; }
    bool MaxFrequencyRead() const { return maxFrequencyRead_; }
    bool RatedSpeedRead() const { return ratedSpeedRead_; }

private:
    float driveMaxFrequency_ = 0;
    bool maxFrequencyRead_ = false;
    int32_t driveRatedSpeed_ = 0;
    bool ratedSpeedRead_ = false;
    bool calculating_ = false;
};

// One read of a drive parameter through the link: the text of this read only, "" when the read
// failed (no answer, a busy or closed link, an error of the link), never the value of an earlier read.
QString ReadDriveParameter(drive::DriveLink* link, int parameter);

}  // namespace testruns
