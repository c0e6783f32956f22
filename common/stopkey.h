#pragma once
// The right to send the drive its stop command (drive::DriveLink::Stop, DriveControl::StopDrive).
// Only the stop sequence makes one, so that a stop given anywhere else does not compile: every way of
// stopping the motor passes through the sequence. The links below it pass on the key they are handed.

namespace testruns {
class StopSequence;
}

namespace common {

struct StopKeyForTests;

class StopKey {
private:
    StopKey() {}
    friend class testruns::StopSequence;
    friend struct StopKeyForTests;  // the tests of the drive control and its links (stopkey_testing.h)
};

}  // namespace common
