#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace common {
namespace {

class SystemClock : public Clock {
public:
    SystemClock() { timer_.start(); }
    qint64 NowMs() override { return timer_.elapsed() + 1000; }
    void Idle() override { QThread::msleep(1); }

private:
    QElapsedTimer timer_;
};

}  // namespace

// External linkage on purpose: one slot per process, whichever library asks.
Clock*& ClockSlot() {
    static Clock* slot = nullptr;
    return slot;
}

Clock& CurrentClock() {
    static SystemClock system;
    Clock* c = ClockSlot();
    return c ? *c : system;
}

qint64 TickCount() { return CurrentClock().NowMs(); }
void SetClock(Clock* clock) { ClockSlot() = clock; }

void DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

WaitResult Wait(qint64 ms, const std::function<bool()>& done, WaitFlag* flag) {
    if (flag) {
        if (flag->busy) return WaitResult::Reentered;
        flag->busy = true;
    }
    struct Release {
        WaitFlag* f;
        ~Release() {
            if (f) f->busy = false;
        }
    } release{flag};
    const qint64 start = TickCount();
    for (;;) {
        if (done && done()) return WaitResult::Done;
        if (TickCount() - start >= ms) return done ? WaitResult::TimedOut : WaitResult::Done;
        DoEvents();
        CurrentClock().Idle();
    }
}

}  // namespace common
