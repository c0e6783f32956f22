#pragma once
// The simulated drive's parameter set: the 176 parameters of groups 0 to 5 with their factory
// defaults, in engineering units.
#include <span>

namespace rigsim {

struct ParameterDefault {
    int number;
    double value;  // engineering units
};

std::span<const ParameterDefault> ParameterDefaults();

}  // namespace rigsim
