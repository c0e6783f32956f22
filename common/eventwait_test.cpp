#include "common/eventwait.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(WaitForEvents, AnEventEndsTheWaitOnTheSystemClockAndFakeTimeMovesOnATestClock) {
    // System clock: the wait sleeps until the timer's event sets the flag, long before its limit.
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    EXPECT_EQ(common::WaitForEvents(60000, [&] { return fired; }), common::WaitResult::Done);

    // A nested wait on the same flag returns at once.
    common::WaitFlag flag;
    common::WaitResult inner = common::WaitResult::Done;
    QTimer::singleShot(0, [&] { inner = common::WaitForEvents(60000, {}, &flag); });
    common::WaitForEvents(20, {}, &flag);
    EXPECT_EQ(inner, common::WaitResult::Reentered);

    // A test clock: the wait turns and the fake time moves by the wait's length.
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    EXPECT_EQ(common::WaitForEvents(50, [] { return false; }), common::WaitResult::TimedOut);
    EXPECT_EQ(clock.NowMs(), 1050);
}

}  // namespace
