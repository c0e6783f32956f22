/*
 * Sends the stop ramp and the two ramp times in that order, asking about a stop before each.
 */
#include "core/driveinitialize.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"

namespace drive {

void InitializeDrive(DriveLink& link, float rampUpTime, float rampDownTime, const std::function<bool()>& stopAsked) {
    // The empty function is tested first, because calling one throws.
    const auto stopped = [&] { return stopAsked && stopAsked(); };
    if (stopped()) return;
    // WriteParameter takes no arguments: number and value must be set beforehand.
    link.SetParameter(QStringLiteral("210"));
    link.SetWriteValue(QString::number(basMorvanel::StopRampTime));
    link.WriteParameter();
    if (stopped()) return;
    link.SetRampUpValue(rampUpTime);
    if (stopped()) return;
    link.SetRampDownValue(rampDownTime);
}

}  // namespace drive
