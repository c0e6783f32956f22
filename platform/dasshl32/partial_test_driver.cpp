// A driver shell that lacks most entry points, for the missing-function tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int16_t K_OpenDriver(const char*, const char*, int32_t* driverHandle) {
    if (driverHandle) *driverHandle = 1;
    return 0;
}
