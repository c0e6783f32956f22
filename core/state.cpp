/*
 * Returns the program's shared run state to its defaults in one call, carrying the application
 * path across.
 */
#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/signalscan.h"

namespace basMorvanel {

void ResetRunState() {
    // Copied out first, since Startup = {} would clear the path with the rest.
    const QString appPath = Startup.AppPath;
    Startup = {};
    Startup.AppPath = appPath;
    Test = {};
    core::RunKeeper::value_ = {};
    Pages = {};
    Paths = {};
    Form = {};
    Registry = {};
    // One Defaults() result fills all three, so they start out equal.
    SavedRegistryInfo = EditRegistryInfo = WorkingRegistryInfo = RegistryInfo::Defaults();
    DriveSignals = {};
    basAnalogDriver::Board = {};
    basAnalogDriver::HoldOilPump(false);
}

}  // namespace basMorvanel
