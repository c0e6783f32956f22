#pragma once
// Command-line options of morvanel-rig.
#include "sim/ptyrig.h"

namespace rigsim {

// False with *error for an unknown option or a bad value.
bool ParseRigOptions(int argc, char** argv, RigOptions* out, QString* error);
QString RigUsage();

}  // namespace rigsim
