#pragma once
// A wait that sleeps in the event loop: like Wait it processes window events and honours the re-entry
// flag, but on the system clock it blocks until something arrives (a window event, a timer, input on a
// serial line or socket) or the time is up, instead of turning once a millisecond. On a test clock it
// turns as Wait does, so fake time moves as before.
#include "common/clock.h"

namespace common {

// Without wakeOnSockets, input on sockets and serial lines does not wake the wait (nor is it handled
// until the wait ends): for a caller that reads its line itself once the time is up.
WaitResult WaitForEvents(qint64 ms, const std::function<bool()>& done = {}, WaitFlag* flag = nullptr,
                         bool wakeOnSockets = true);

}  // namespace common
