/*
 * Runs waits against a FakeClock, so hundreds of milliseconds pass without sleeping. In each test
 * the ScopedClock is declared after its FakeClock and so is destroyed first, taking the clock out
 * of use while it still exists. Until then time moves only through Advance and the step that a
 * waiting turn adds.
 */
#include "common/clock.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace common;

TEST(Clock, FakeClockDrivesWaitWithoutSleeping) {
    FakeClock clock(5000, 10);
    ScopedClock scoped(clock);
    EXPECT_EQ(TickCount(), 5000);
    clock.Advance(250);
    EXPECT_EQ(TickCount(), 5250);

    // A plain hold: done once the time has passed.
    EXPECT_EQ(Wait(100), WaitResult::Done);
    // The hold starts at 5250 and is due at 5350; with a step of 10 the upper limit leaves room
    // for one turn more.
    EXPECT_GE(TickCount(), 5350);
    EXPECT_LT(TickCount(), 5370);

    // Done when the condition turns true, before the time-out.
    const qint64 start = TickCount();
    EXPECT_EQ(Wait(1000, [&] { return TickCount() - start >= 200; }), WaitResult::Done);
    EXPECT_LT(TickCount() - start, 1000);

    // A condition that never turns true times out.
    const qint64 t0 = TickCount();
    EXPECT_EQ(Wait(300, [] { return false; }), WaitResult::TimedOut);
    EXPECT_GE(TickCount() - t0, 300);
}

TEST(Clock, NestedWaitOnTheSameFlagReturnsAtOnce) {
    FakeClock clock;
    ScopedClock scoped(clock);
    WaitFlag flag;
    WaitResult inner = WaitResult::Done;
    WaitResult other = WaitResult::TimedOut;
    bool asked = false;
    const auto outer = Wait(
        100,
        [&] {
            // The outer wait asks this condition while it holds the flag; asked limits the nested
            // waits to the first call.
            if (!asked) {
                asked = true;
                inner = Wait(50, {}, &flag);
                WaitFlag second;
                other = Wait(5, {}, &second);  // another flag may wait
            }
            return false;
        },
        &flag);
    EXPECT_EQ(outer, WaitResult::TimedOut);
    EXPECT_EQ(inner, WaitResult::Reentered);
    EXPECT_EQ(other, WaitResult::Done);
    EXPECT_FALSE(flag.busy);

    // The flag is released when the condition throws.
    EXPECT_THROW(Wait(10, []() -> bool { throw std::runtime_error("x"); }, &flag), std::runtime_error);
    EXPECT_FALSE(flag.busy);
}

TEST(Clock, WaitProcessesWindowEvents) {
    FakeClock clock;
    ScopedClock scoped(clock);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_EQ(Wait(1000, [&] { return fired; }), WaitResult::Done);

    std::vector<qint64> seen;
    clock.onIdle = [&](qint64 now) { seen.push_back(now); };
    clock.SetStep(25);
    Wait(100);
    ASSERT_FALSE(seen.empty());
    // The earlier wait may have moved the clock, so two neighbouring turns are compared, not
    // absolute times.
    EXPECT_EQ(seen[1] - seen[0], 25);
}

TEST(Clock, SystemClockIsBackAfterTheScope) {
    {
        FakeClock clock(1);
        ScopedClock scoped(clock);
        EXPECT_EQ(&CurrentClock(), &clock);
    }
    const qint64 a = TickCount();
    const qint64 b = TickCount();
    EXPECT_GE(b, a);
    // The fake clock stood at 1, so a reading this high cannot come from it.
    EXPECT_GE(a, 1000);
}
