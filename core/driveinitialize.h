#pragma once
// The drive's set-up before a cycle test, over any drive link: the stop ramp into parameter 210,
// then the ramp times. A stop asked before or during one of these writes leaves the rest unwritten.
#include "core/ports/drivelink.h"

#include <functional>

namespace drive {

// StopRampTime into 210, then the verified ramp writes of 207 and 208; each write only while
// `stopAsked` (the run's own rule; empty: never) says no stop was asked.
void InitializeDrive(DriveLink& link, float rampUpTime, float rampDownTime, const std::function<bool()>& stopAsked);

}  // namespace drive
