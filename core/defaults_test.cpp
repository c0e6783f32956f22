/*
 * Checks the tables at their ends and where the valve-train steps change from 100 to 25, and the
 * lookups just past their limits.
 */
#include "core/defaults.h"

#include <gtest/gtest.h>

using namespace basMorvanel;

TEST(Defaults, StepTablesAndPalette) {
    // Both tables and the palette start zeroed, so they must be filled before the checks.
    SetDefaultRPMSteps();
    SetupColorPalette();
    EXPECT_EQ(DefaultCycleRPM[1], 8200);
    EXPECT_EQ(DefaultCycleRPM[18], 8500);
    EXPECT_EQ(DefaultCycleRPM[31], 8150);
    EXPECT_EQ(DefaultValveTrainRPM[6], 8000);
    EXPECT_EQ(DefaultValveTrainRPM[7], 8100);
    EXPECT_EQ(DefaultValveTrainRPM[21], 9500);
    EXPECT_EQ(DefaultValveTrainRPM[22], 9525);
    EXPECT_EQ(DefaultValveTrainRPM[27], 9650);
    // 31 steps take every default; 32 or more take none.
    EXPECT_EQ(DefaultCycleStepRPM(31, 31), 8150);
    // Step 1 has a table value, so the 0 comes from the number of steps alone.
    EXPECT_EQ(DefaultCycleStepRPM(1, 32), 0);
    EXPECT_EQ(DefaultValveTrainStepRPM(28), 0);
    EXPECT_EQ(NumberColors, 14);
    EXPECT_EQ(ColorPalette[1], 128);
    EXPECT_EQ(ColorPalette[12], 16711935);
    EXPECT_EQ(ColorPalette[14], 8421504);
}
