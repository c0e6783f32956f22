/*
 * Fills the shared default tables and looks up single steps in them. The tables hold zeros until
 * the two set-up functions have run, so a lookup made earlier returns 0. The lists here count from
 * 0 and the tables from 1, hence the shift by one.
 */
#include "core/defaults.h"

namespace basMorvanel {

void SetDefaultRPMSteps() {
    static constexpr int16_t cycle[31] = {8200, 8300, 8350, 8350, 7900, 7500, 7250, 7250, 7400, 7500, 7600,
                                          7750, 7900, 8050, 8200, 8350, 8400, 8500, 8150, 7650, 7250, 7150,
                                          7150, 7250, 7400, 7500, 7650, 7800, 7950, 8050, 8150};
    for (int i = 0; i < 31; ++i) DefaultCycleRPM[i + 1] = cycle[i];
    static constexpr int16_t first[6] = {3000, 4000, 5000, 6000, 7000, 8000};
    for (int i = 0; i < 6; ++i) DefaultValveTrainRPM[i + 1] = first[i];
    // Steps of 100 from 8100 at index 7 to 9500 at 21, then steps of 25 from 9525 at index 22 to
    // 9650 at 27.
    for (int i = 7; i <= 21; ++i) DefaultValveTrainRPM[i] = static_cast<int16_t>(8100 + (i - 7) * 100);
    for (int i = 22; i <= 27; ++i) DefaultValveTrainRPM[i] = static_cast<int16_t>(9525 + (i - 22) * 25);
}

void SetupColorPalette() {
    static constexpr int32_t palette[14] = {128,     255,     32896,    65535,    32768,    65280,    8421376,
                                            16776960, 8388608, 16711680, 8388736, 16711935, 16777215, 8421504};
    for (int i = 0; i < 14; ++i) ColorPalette[i + 1] = palette[i];
    NumberColors = 14;
}

int16_t DefaultCycleStepRPM(int step, int numberOfSteps) {
    // A configuration of 32 or more steps gets 0 even for step 1.
    if (numberOfSteps >= 32 || step < 1 || step > 31) return 0;
    return DefaultCycleRPM[step];
}

int16_t DefaultValveTrainStepRPM(int step) { return (step >= 1 && step <= 27) ? DefaultValveTrainRPM[step] : 0; }

}  // namespace basMorvanel
