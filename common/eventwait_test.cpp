#include "common/eventwait.h"
#include "common/modal.h"
#include "common/heldinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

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

TEST(InputHold, HoldsUserInputAndRunsDeferredWorkOnlyAfterTheLastHoldEnds) {
    QObject context;
    int ran = 0;
    EXPECT_FALSE(common::UserInputHeld());
    EXPECT_FALSE(common::heldinput::KeepingNow());
    {
        common::InputHold outer;
        {
            common::InputHold inner;
            // Input is kept by the application's filter, not left in the window system's queue.
            EXPECT_TRUE(common::heldinput::KeepingNow());
            EXPECT_FALSE(common::WaitEventFlags().testFlag(QEventLoop::ExcludeUserInputEvents));
            common::AfterInputHold(&context, [&] { ++ran; });
        }
        // Still held by the outer hold: events run, the deferred work does not.
        common::DoEvents();
        EXPECT_EQ(ran, 0);
        EXPECT_TRUE(common::UserInputHeld());
    }
    EXPECT_FALSE(common::UserInputHeld());
    EXPECT_EQ(ran, 0);  // queued, not run inside the hold's end
    common::DoEvents();
    EXPECT_EQ(ran, 1);

    // Work for a context that is gone by then is dropped; with no hold it is queued at once.
    {
        auto gone = std::make_unique<QObject>();
        common::InputHold hold;
        common::AfterInputHold(gone.get(), [&] { ran += 10; });
        gone.reset();
    }
    common::AfterInputHold(&context, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    common::DoEvents();
    EXPECT_EQ(ran, 2);
}

// Work asked for inside a wait (the unload asked during a run-on) runs only once the outermost wait
// has returned, on the system clock and on a test clock, whichever wait it was.
TEST(AfterWaits, RunsOnlyOnceTheLastWaitOnTheStackHasReturned) {
    QObject context;
    for (const bool testClock : {false, true}) {
        SCOPED_TRACE(testClock ? "test clock" : "system clock");
        common::FakeClock clock;
        std::unique_ptr<common::ScopedClock> scoped;
        if (testClock) scoped = std::make_unique<common::ScopedClock>(clock);
        int ran = 0;
        bool ranInsideAWait = false;
        EXPECT_FALSE(common::WaitOnStack());
        QTimer::singleShot(0, [&] {
            // Asked from an event inside the outer wait, with a nested plain wait still to come.
            EXPECT_TRUE(common::WaitOnStack());
            common::AfterWaits(&context, [&] {
                ++ran;
                ranInsideAWait = common::WaitOnStack();
            });
            common::Wait(10);
        });
        common::WaitForEvents(40);
        EXPECT_FALSE(common::WaitOnStack());
        EXPECT_EQ(ran, 0);  // queued at the outer wait's return, not run inside it
        // A pump (DoEvents counts as a wait) that takes it from the event loop hands it back.
        common::DoEvents();
        EXPECT_EQ(ran, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
        EXPECT_FALSE(ranInsideAWait);
    }
    // With no wait on the stack it is queued at once; a box open holds it until the box closes.
    int ran = 0;
    common::AfterWaits(&context, [&] { ++ran; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    {
        const common::ModalScope box;
        common::AfterWaits(&context, [&] { ++ran; });
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 2);
}

// Counts the queued calls posted to the object it watches.
class PostCounter : public QObject {
public:
    int posts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++posts;
        return QObject::eventFilter(watched, event);
    }
};

// Work asked for while a box is open waits in the queue of AfterWaits: the box's event loop, turning
// on the test clock, is not handed it again on every turn (a busy loop under every box), and it
// runs once when the box closes. The same for work the event loop takes while the box is open.
TEST(AfterWaits, WorkAskedUnderABoxIsNotPostedAgainOnEveryTurnOfItsLoop) {
    common::FakeClock clock;
    common::ScopedClock scoped(clock);
    QObject context;
    PostCounter counter;
    context.installEventFilter(&counter);
    for (const bool fromTheLoop : {false, true}) {
        SCOPED_TRACE(fromTheLoop ? "taken by the loop under the box" : "asked under the box");
        int ran = 0;
        counter.posts = 0;
        {
            const common::ModalScope box;
            const qint64 opened = clock.NowMs();
            if (fromTheLoop) QTimer::singleShot(0, &context, [&] { common::AfterWaits(&context, [&] { ++ran; }); });
            else common::AfterWaits(&context, [&] { ++ran; });
            // The box's own loop: it processes the window events and the clock moves on.
            while (clock.NowMs() - opened < 200) {
                QCoreApplication::processEvents();
                clock.Idle();
            }
            EXPECT_EQ(ran, 0);
            EXPECT_LE(counter.posts, 1) << "posted again on every turn of the box's loop";
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
        EXPECT_LE(counter.posts, 2);
    }
}

}  // namespace
