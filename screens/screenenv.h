#pragma once
// What the test screens read of the rest of the program while they build and set up items: the data
// folder, the colour palette and the cycle options in force. The host fills it before each use.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace screens {

struct ScreenEnv {
    QString appPath;                          // the data folder
    std::array<int32_t, 31> colorPalette{};   // positions 1 to numberColors
    int numberColors = 0;
    int numberOfSteps = 0;                    // NumberOfSteps of the cycle options in force
    int numberOfCycles = 0;                   // NumberOfCycles of the cycle options in force
    std::vector<int16_t> cycleStepRPM;        // element i - 1 is the RPM of step i
    int32_t maxRPM = 10000;

    int16_t StepRPM(int step) const {
        return step >= 1 && step <= static_cast<int>(cycleStepRPM.size()) ? cycleStepRPM[static_cast<size_t>(step - 1)] : 0;
    }
};

// The palette filled at start-up (positions 1 to 14).
ScreenEnv DefaultPaletteEnv(const QString& appPath);

}  // namespace screens
