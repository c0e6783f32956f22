#pragma once
// Signals of the simulated rig as 12-bit counts: valve lift and velocity from a cam profile, oil
// pressure and temperatures that follow the motor speed.
#include <cstdint>

namespace simdas {

struct CamModel {
    double peakDeg = 180.0;      // crank angle of the peak lift
    double halfWidthDeg = 70.0;  // the valve is open peakDeg +- halfWidthDeg
    double liftCounts = 1600.0;  // peak lift above the zero count 2048
    double bounceRpm = 2500.0;   // the closing bounce grows above this speed
    double noiseCounts = 6.0;    // per-revolution noise
};

// Encoder positions per revolution.
inline constexpr int kPulsesPerRev = 720;
inline constexpr int kZeroCount = 2048;

// Lift count at encoder position pos (0..719) of revolution rev at the given speed.
int LiftCount(const CamModel& cam, int pos, int64_t rev, double rpm);
// Velocity count (2048 at rest) at the same place; the swing grows with the speed.
int VelocityCount(const CamModel& cam, int pos, int64_t rev, double rpm);
int OilPressureCount(double rpm);
int OilTempCount(double rpm);
int HeadTempCount(double rpm);

}  // namespace simdas
