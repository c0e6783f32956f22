#pragma once
// The monotonic millisecond clock and the event-pumping wait. Both are replaceable, so hold times,
// time-outs and stop watches run in tests without sleeping.
#include <QEventLoop>
#include <QtGlobal>
#include <functional>

class QObject;

namespace common {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, 64-bit, never going back.
    virtual qint64 NowMs() = 0;
    // Called once per turn of a waiting loop after events were processed: the system clock yields
    // the processor for a moment, a test clock moves its time on.
    virtual void Idle() = 0;
};

// The current clock's time (the program's GetTickCount, without the 49-day wrap).
qint64 TickCount();
// Installs a clock; nullptr restores the system clock. The caller keeps ownership.
void SetClock(Clock* clock);
Clock& CurrentClock();

// Processes pending window events once (DoEvents), counted as a wait on the stack.
void DoEvents();
// One turn of the program's own top-level event loop, as QApplication::exec makes it: not a wait, so
// work queued for a free stack runs in it. Only for a harness standing where exec stands (a test
// driving the whole program); the program's own code waits with Wait, WaitForEvents or DoEvents.
void MainLoopTurn(int maxMs);
// The window system is gone and the program ends on its way out: from now on no wait pumps events
// (a pump would run the window system's connection again); waits only let the clock run.
void EndEventPumps();
bool EventPumpsEnded();

// While one lives (a drive exchange, a board read), the clicks, keys and shortcuts that come during
// its waits are kept and handed out in order once the hold ends, and a stop gesture among them is
// noticed at once (heldinput.h). A window that gets a close meanwhile defers it with AfterInputHold.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
};
bool UserInputHeld();
// The event flags a wait processes with now.
QEventLoop::ProcessEventsFlags WaitEventFlags();
// Runs fn from the event loop once no hold is alive (queued at once when none is); dropped when
// context is gone by then.
void AfterInputHold(QObject* context, std::function<void()> fn);

// A wait (Wait, WaitForEvents, DoEvents, a nested loop that holds a WaitScope) is on the stack: what
// would end the caller's world (the unload) or start work waits until it has returned.
bool WaitOnStack();
// Runs fn from the event loop once no wait is on the stack and no box is open (queued at once when
// none is); dropped when context is gone by then. The unload and the work of timers go through it.
void AfterWaits(QObject* context, std::function<void()> fn);
// Hands the queue of AfterWaits to the event loop when nothing is on the stack (a box closing calls it).
void RunAfterWaitsIfFree();

// Work that a timer (or a kept close) starts: it runs at once when no wait and no box is on the stack,
// else once from the AfterWaits queue. Asked again while it waits there, it is not queued twice;
// Cancel drops the queued run. Keep it a member of the context object given to Run.
class FreeStackRun {
public:
    // True when fn ran now.
    bool Run(QObject* context, std::function<void()> fn);
    bool Queued() const { return queued_; }
    void Cancel();

private:
    bool queued_ = false;
    unsigned generation_ = 0;
};
// Counts a wait on the stack for its lifetime (Wait, WaitForEvents and DoEvents hold one; so do the
// menu and drag loops).
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// A re-entry flag shared by the waits of one domain: a wait started while another wait of the same
// flag runs returns at once.
struct WaitFlag {
    bool busy = false;
};

enum class WaitResult { Done, TimedOut, Reentered };

// Waits up to ms milliseconds on the current clock, processing window events, until `done` (when
// given) returns true. With a flag, a nested wait on the same flag returns Reentered at once.
WaitResult Wait(qint64 ms, const std::function<bool()>& done = {}, WaitFlag* flag = nullptr);

// A clock for tests: time moves only by Advance and by `step` ms per waiting turn.
class FakeClock : public Clock {
public:
    explicit FakeClock(qint64 start = 1000, qint64 step = 1) : now_(start), step_(step) {}
    qint64 NowMs() override { return now_; }
    void Idle() override {
        now_ += step_;
        if (onIdle) onIdle(now_);
    }
    void Advance(qint64 ms) { now_ += ms; }
    void SetStep(qint64 step) { step_ = step; }
    // Called after each waiting turn with the new time (tests use it to script events in time).
    std::function<void(qint64)> onIdle;

private:
    qint64 now_;
    qint64 step_;
};

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { SetClock(&c); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace common
