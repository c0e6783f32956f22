#include "clock.h"

#include "common/heldinput.h"
#include "common/modal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <utility>
#include <vector>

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

struct HoldState {
    int depth = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> after;
};

HoldState& Hold() {
    static HoldState h;
    return h;
}

HoldState& Waits() {
    static HoldState w;
    return w;
}

void Queue(QObject* context, std::function<void()> fn) {
    if (context) QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// Work queued for an empty stack that a pump (a wait, a box) takes from the event loop goes back to
// the queue and runs once that pump has returned.
void QueueForFreeStack(QObject* context, std::function<void()> fn) {
    if (!context) return;
    QPointer<QObject> alive(context);
    Queue(context, [alive, fn = std::move(fn)]() mutable {
        if (WaitOnStack() || ModalOpen()) AfterWaits(alive.data(), std::move(fn));
        else fn();
    });
}

}  // namespace

InputHold::InputHold() {
    ++Hold().depth;
    heldinput::HoldBegins();
}

InputHold::~InputHold() {
    HoldState& h = Hold();
    --h.depth;
    heldinput::HoldEnds();
    if (h.depth > 0) return;
    auto after = std::exchange(h.after, {});
    for (auto& [context, fn] : after) Queue(context.data(), std::move(fn));
    // Qt's glib dispatcher on X11 does not count the window system's queue as pending: woken, it
    // takes what came meanwhile at once.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

bool UserInputHeld() { return Hold().depth > 0; }

WaitScope::WaitScope() { ++Waits().depth; }

WaitScope::~WaitScope() {
    --Waits().depth;
    RunAfterWaitsIfFree();
}

bool WaitOnStack() { return Waits().depth > 0; }

void RunAfterWaitsIfFree() {
    HoldState& w = Waits();
    if (w.depth > 0 || ModalOpen()) return;
    auto after = std::exchange(w.after, {});
    for (auto& [context, fn] : after) QueueForFreeStack(context.data(), std::move(fn));
}

void AfterWaits(QObject* context, std::function<void()> fn) {
    if (WaitOnStack() || ModalOpen()) Waits().after.emplace_back(context, std::move(fn));
    else QueueForFreeStack(context, std::move(fn));
}

bool FreeStackRun::Run(QObject* context, std::function<void()> fn) {
    if (!WaitOnStack() && !ModalOpen()) {
        if (queued_) Cancel();  // the same work, asked again: it runs once
        fn();
        return true;
    }
    if (queued_) return false;
    queued_ = true;
    const unsigned generation = generation_;
    AfterWaits(context, [this, generation, fn = std::move(fn)] {
        if (generation != generation_) return;
        queued_ = false;
        fn();
    });
    return false;
}

void FreeStackRun::Cancel() {
    queued_ = false;
    ++generation_;
}

// Input is not left in the window system's queue during a hold: the keeper takes it (heldinput.h).
QEventLoop::ProcessEventsFlags WaitEventFlags() { return QEventLoop::AllEvents; }

void AfterInputHold(QObject* context, std::function<void()> fn) {
    if (UserInputHeld()) Hold().after.emplace_back(context, std::move(fn));
    else Queue(context, std::move(fn));
}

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

namespace {
bool& PumpsEnded() {
    static bool ended = false;
    return ended;
}
}  // namespace

void EndEventPumps() { PumpsEnded() = true; }
bool EventPumpsEnded() { return PumpsEnded(); }

void DoEvents() {
    if (!QCoreApplication::instance() || PumpsEnded()) return;
    // A pump is a wait: what would end the caller's world, or start work, waits until it returned.
    const WaitScope onStack;
    QCoreApplication::processEvents(WaitEventFlags());
}

void MainLoopTurn(int maxMs) {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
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
    const WaitScope onStack;
    const qint64 start = TickCount();
    for (;;) {
        if (done && done()) return WaitResult::Done;
        if (TickCount() - start >= ms) return done ? WaitResult::TimedOut : WaitResult::Done;
        DoEvents();
        CurrentClock().Idle();
    }
}

}  // namespace common
