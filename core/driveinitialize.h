#pragma once
// The drive's set-up before a cycle test, over any drive link: the stop ramp into parameter 210,
// then the ramp times. A stop asked before or during one of these writes leaves the rest unwritten.
#include "core/ports/drivelink.h"

namespace drive {

// StopRampTime into 210, then the verified ramp writes of 207 and 208; each write only while no
// stop is asked (StopRequested, FormUnloading, the link's stop request).
void InitializeDrive(DriveLink& link, float rampUpTime, float rampDownTime);

}  // namespace drive
