/*
 * Blocks in the event loop until something arrives, then checks whether the wait is over. When a
 * test clock is installed or the loop cannot be used, Wait does the work instead. Otherwise a busy
 * flag is refused first, and only then are the flag and the stack count taken for the wait's
 * duration.
 */
#include "common/eventwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

namespace common {

// The installed test clock, if any (clock.cpp).
Clock*& ClockSlot();

namespace {

// A test clock moves on in Idle, which the blocking loop never calls, so fake time would stand
// still there.
bool CanSleepInEventLoop() {
    return ClockSlot() == nullptr && QCoreApplication::instance() && QAbstractEventDispatcher::instance() &&
           !EventPumpsEnded();
}

}  // namespace

WaitResult WaitForEvents(qint64 ms, const std::function<bool()>& done, WaitFlag* flag, bool wakeOnSockets) {
    if (!CanSleepInEventLoop()) return Wait(ms, done, flag);
    WaitFlag unshared;
    WaitFlag& domain = flag ? *flag : unshared;
    if (domain.busy) return WaitResult::Reentered;
    const QScopedValueRollback<bool> busy(domain.busy, true);
    const WaitScope onStack;
    // Ends when the timer fires (or the clock says the time is up, whichever comes first).
    const qint64 start = TickCount();
    bool expired = false;
    // A quiet event loop would sleep past the limit; this timer wakes it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
    deadline.start(static_cast<int>(std::clamp<qint64>(ms, 0, 1 << 30)));
    for (;;) {
        // Asked before the time check, so a condition met right at the limit still gives Done.
        if (done && done()) return WaitResult::Done;
        if (expired || TickCount() - start >= ms) return done ? WaitResult::TimedOut : WaitResult::Done;
        QEventLoop::ProcessEventsFlags what = WaitEventFlags() | QEventLoop::WaitForMoreEvents;
        if (!wakeOnSockets) what |= QEventLoop::ExcludeSocketNotifiers;
        QCoreApplication::processEvents(what);
    }
}

}  // namespace common
