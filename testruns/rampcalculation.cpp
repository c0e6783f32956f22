/*
 * Turns the speed changes between neighbouring cycle steps into ramp values. CalculateRampNumbers
 * settles the two drive constants, from the reader or else from the settings, and passes them to
 * CalculateRamps, which writes both ramp tables in place. A constant that was read once is not
 * asked for again. ReadDriveParameter can serve as the reader, its empty text on failure being
 * what selects the settings value.
 */
#include "testruns/rampcalculation.h"

#include "common/vberror.h"
#include "common/vbtext.h"
#include "core/ports/drivelink.h"

#include <cmath>

namespace testruns {

namespace {
// Rounds by way of text: 7.9893 is formatted as "7.99" and parsed back.
float TwoDecimals(double v) { return static_cast<float>(vb::Val(vb::Format(static_cast<float>(v), QStringLiteral("0.00")))); }

int32_t Rounded(double v)
{
    const double r = vb::RoundHalfEven(v);
    // The range is tested before the cast, since converting NaN or a double outside int32_t is
    // undefined; such values give 0.
    return std::isfinite(r) && std::fabs(r) < 2147483647.0 ? static_cast<int32_t>(r) : 0;
}
}  // namespace

void CalculateRamps(records::CycleSteps& steps, int numberOfSteps, int32_t maxRPM, float driveMaxFrequency,
                    int32_t driveRatedSpeed)
{
    const int n = std::min(numberOfSteps, steps.Count());
    const float f = static_cast<float>(driveMaxFrequency / 60.0f);
    for (int i = 1; i <= n; ++i) {
        // The steps form a loop, so step 1 follows step n; with a single step it is its own
        // predecessor and the change is 0.
        const int p = i == 1 ? n : i - 1;
        const int16_t d = static_cast<int16_t>(steps.RPM[i] - steps.RPM[p]);
        if (d == 0) {
            steps.Ramp[i] = 0;
            steps.RampNoFeedback[i] = 0;
            continue;
        }
        // With 10000, 75.1 and a change of 1000: 75.1 / 60 = 1.2517, and 10000 / 1.2517 / 1000 =
        // 7.989.
        const double noFeedback = f > 0 ? double(maxRPM) / double(f) / d : 0.0;
        const double feedback = double(driveRatedSpeed) / d;
        steps.RampNoFeedback[i] = TwoDecimals(static_cast<float>(noFeedback));
        steps.Ramp[i] = TwoDecimals(static_cast<float>(feedback));
    }
}

bool RampCalculator::CalculateRampNumbers(records::CycleSteps& steps, int numberOfSteps, const Settings& settings,
                                          bool driveConnected, const ParameterReader& readParameter)
{
    // The reader may call back into this method before it returns; the nested call stops here.
    if (calculating_)
        return false;
    calculating_ = true;
    if (driveConnected && readParameter) {
        if (!maxFrequencyRead_) {
            const QString t = readParameter(202);
            // An empty answer leaves the flag unset, so the next call with a drive asks again.
            driveMaxFrequency_ = t.isEmpty() ? settings.MaxFrequency : vb::ToSingle(vb::Val(t));
            maxFrequencyRead_ = !t.isEmpty();
        }
        if (!ratedSpeedRead_) {
            const QString t = readParameter(106);
            driveRatedSpeed_ = Rounded(t.isEmpty() ? settings.RatedMotorSpeed : vb::Val(t));
            ratedSpeedRead_ = !t.isEmpty();
        }
        // The fraction is dropped before comparing, so 75.9 matches a speed of 75. The read flags
        // stay set, and later calls do not ask again.
        if (static_cast<int32_t>(std::trunc(driveMaxFrequency_)) == driveRatedSpeed_) {
            driveMaxFrequency_ = settings.MaxFrequency;
            driveRatedSpeed_ = Rounded(settings.RatedMotorSpeed);
        }
    } else {
        driveMaxFrequency_ = settings.MaxFrequency;
        driveRatedSpeed_ = Rounded(settings.RatedMotorSpeed);
    }
    // A drive answering 0 for its maximum frequency: the settings value serves instead.
    const float frequency = driveMaxFrequency_ > 0 ? driveMaxFrequency_ : settings.MaxFrequency;
    CalculateRamps(steps, numberOfSteps, settings.MaxRPM, frequency, driveRatedSpeed_);
    calculating_ = false;
    return true;
}

QString ReadDriveParameter(drive::DriveLink* link, int parameter)
{
    if (!link)
        return QString();
    try {
        // ReadParameter takes no number, so the parameter has to be selected first.
        link->SetParameter(QString::number(parameter));
        return link->ReadParameter();
    } catch (const common::VbError&) {
        return QString();
    }
}

}  // namespace testruns
