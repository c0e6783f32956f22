#pragma once
// The simulated drive's parameter set: the 176 parameters of groups 0 to 5 with their factory
// defaults, in engineering units, and the resolution at which the drive holds each parameter and
// reading.
#include <span>

namespace rigsim {

struct ParameterDefault {
    int number;
    double value;  // engineering units
};

std::span<const ParameterDefault> ParameterDefaults();

// Engineering units of one step of the drive's integer for a parameter or reading (0.01 for a
// value kept in hundredths); 1 for a number the drive keeps in whole units.
double Resolution(int parameter);

}  // namespace rigsim
