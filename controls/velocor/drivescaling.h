#pragma once
#include "controls/velocor/velocor_export.h"
// Factors between the drive's integers and engineering values, per parameter number:
// engineering value = drive integer × read factor; drive integer = engineering value × write factor.
namespace basMorvanelSerial {

struct ScalingFactors {
    double read;
    double write;
};

// A parameter number in no row of the table gets 1 both ways.
VELOCOR_EXPORT ScalingFactors FactorsFor(int parameter);
// True when the parameter number has a row of its own.
VELOCOR_EXPORT bool HasScalingRow(int parameter);

}  // namespace basMorvanelSerial
