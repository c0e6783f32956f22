#pragma once
// Built-in tables: default RPM steps of the cycle and valve-train configurations, the colour palette
// of the screen-item editor; and two path functions of the main window.
#include "common/paths.h"

#include <QString>
#include <array>
#include <cstdint>

namespace basMorvanel {

// Index 0 unused; indexes 1..31 and 1..27 as the configuration readers address them.
inline std::array<int16_t, 32> DefaultCycleRPM{};
inline std::array<int16_t, 28> DefaultValveTrainRPM{};
// OLE colours, index 0 unused, 1..14.
inline std::array<int32_t, 15> ColorPalette{};
inline int16_t NumberColors = 0;

void SetDefaultRPMSteps();
void SetupColorPalette();

// The default RPM of step i of a cycle configuration with the given number of steps (0 when the
// table gives none), and of step i of a valve-train configuration.
int16_t DefaultCycleStepRPM(int step, int numberOfSteps);
int16_t DefaultValveTrainStepRPM(int step);

}  // namespace basMorvanel

// The main window's two path functions (common/paths.h).
namespace morvanelpaths {
using common::FindAppDirectory;
using common::StripOneDirectory;
}  // namespace morvanelpaths
