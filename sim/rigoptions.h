#pragma once
// Command-line options of morvanel-rig.
#include "sim/ptyrig.h"

namespace rigsim {

// False with *error for an unknown option or a bad value.
bool ParseRigOptions(int argc, char** argv, RigOptions* out, QString* error);
QString RigUsage();
// Adds "parameter=value" to *settings; false when the line is not of that form.
bool ParseSetting(const QString& line, QMap<int, double>* settings);
// A run command at the keypad, "run=PERCENT" (of the maximum reference, 0 to 100): false for any other line.
bool ParseKeypadRun(const QString& line, double* percent);

}  // namespace rigsim
