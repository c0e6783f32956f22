#include "core/driveinitialize.h"

#include "core/basmorvanel.h"
#include "core/registryinfo.h"

namespace drive {

void InitializeDrive(DriveLink& link, float rampUpTime, float rampDownTime) {
    const auto stopAsked = [&link] {
        return basMorvanel::StopRequested() || basMorvanel::FormUnloading || link.StopDriveRequest();
    };
    if (stopAsked()) return;
    link.SetParameter(QStringLiteral("210"));
    link.SetWriteValue(QString::number(basMorvanel::StopRampTime));
    link.WriteParameter();
    if (stopAsked()) return;
    link.SetRampUpValue(rampUpTime);
    if (stopAsked()) return;
    link.SetRampDownValue(rampDownTime);
}

}  // namespace drive
