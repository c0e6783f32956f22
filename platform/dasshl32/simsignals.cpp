#include "platform/dasshl32/simsignals.h"

#include <algorithm>
#include <cmath>

namespace simdas {
namespace {

constexpr double kPi = 3.14159265358979323846;

int Clamp12(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 4095); }

// A repeatable number in -1..1 for a revolution and a salt.
double Noise(int64_t rev, int salt) {
    uint64_t x = static_cast<uint64_t>(rev) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(salt) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return static_cast<double>(x % 20001) / 10000.0 - 1.0;
}

// Lift as a fraction of the peak at crank angle deg (continuous in deg).
double LiftFraction(const CamModel& cam, double deg, int64_t rev, double rpm) {
    double d = deg - cam.peakDeg;
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    double lift = 0.0;
    if (std::fabs(d) < cam.halfWidthDeg) lift = 0.5 * (1.0 + std::cos(kPi * d / cam.halfWidthDeg));
    // The valve leaves its seat again after closing when the spring cannot follow the cam.
    const double sinceClose = d - cam.halfWidthDeg;
    if (rpm > cam.bounceRpm && sinceClose > 0.0 && sinceClose < 45.0) {
        const double grow = (rpm - cam.bounceRpm) / cam.bounceRpm;
        const double amp = std::min(0.25, 0.12 * grow) * (1.0 + 0.2 * Noise(rev, 7));
        lift += amp * std::fabs(std::sin(kPi * sinceClose / 15.0)) * std::exp(-sinceClose / 18.0);
    }
    return lift;
}

}  // namespace

int LiftCount(const CamModel& cam, int pos, int64_t rev, double rpm) {
    const double deg = pos * 360.0 / kPulsesPerRev;
    return Clamp12(kZeroCount + cam.liftCounts * LiftFraction(cam, deg, rev, rpm) + cam.noiseCounts * Noise(rev, pos));
}

int VelocityCount(const CamModel& cam, int pos, int64_t rev, double rpm) {
    const double deg = pos * 360.0 / kPulsesPerRev;
    const double step = 360.0 / kPulsesPerRev;
    const double slope = (LiftFraction(cam, deg + step, rev, rpm) - LiftFraction(cam, deg - step, rev, rpm)) / (2 * step);
    // Counts per degree of lift fraction, scaled by the speed (1000 RPM gives a moderate swing).
    const double v = slope * cam.halfWidthDeg * 600.0 * (rpm / 1000.0);
    return Clamp12(kZeroCount + v + cam.noiseCounts * Noise(rev, pos + 1000));
}

int OilPressureCount(double rpm) { return Clamp12(600.0 + 2400.0 * (1.0 - std::exp(-std::max(0.0, rpm) / 2500.0))); }
int OilTempCount(double rpm) { return Clamp12(1400.0 + 0.12 * std::max(0.0, rpm)); }
int HeadTempCount(double rpm) { return Clamp12(1300.0 + 0.08 * std::max(0.0, rpm)); }

}  // namespace simdas
