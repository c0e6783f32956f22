#pragma once
// The tests of the drive control and of the links under the stop sequence send the stop themselves,
// standing in for the sequence.
#include "common/stopkey.h"

namespace common {

struct StopKeyForTests {
    static StopKey Make() { return StopKey(); }
};

inline StopKey TestStopKey() { return StopKeyForTests::Make(); }

}  // namespace common
