#include "common/heldinput.h"

#include "common/inputgate.h"
#include "common/keyrepeat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace common {
namespace {

bool IsTouch(const QEvent& e) {
    switch (e.type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: return true;
        default: return false;
    }
}

bool IsButton(const QEvent& e) {
    return e.type() == QEvent::MouseButtonPress || e.type() == QEvent::MouseButtonRelease ||
           e.type() == QEvent::MouseButtonDblClick;
}

// Input that reaches a window from the window system; a matched shortcut goes to its owner instead.
bool Keepable(const QObject* receiver, const QEvent& e) {
    if (e.type() == QEvent::Shortcut) return true;
    if (!receiver->isWindowType()) return false;
    switch (e.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: return IsTouch(e);
    }
}

// A pointer event's values as it came. A clone would share its point with the pointing device's own
// record, which the next pointer event rewrites.
struct PointerCopy {
    QEvent::Type type = QEvent::None;
    QPointF position, scenePosition, globalPosition;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    QPointer<const QPointingDevice> device;
    quint64 timestamp = 0;
    // Wheel only.
    QPoint pixelDelta, angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;
    Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
};

PointerCopy CopyOf(const QSinglePointEvent& e) {
    PointerCopy c;
    c.type = e.type();
    c.position = e.position();
    c.scenePosition = e.scenePosition();
    c.globalPosition = e.globalPosition();
    c.button = e.button();
    c.buttons = e.buttons();
    c.modifiers = e.modifiers();
    c.device = e.pointingDevice();
    c.timestamp = e.timestamp();
    if (e.type() == QEvent::Wheel) {
        const auto& w = static_cast<const QWheelEvent&>(e);
        c.pixelDelta = w.pixelDelta();
        c.angleDelta = w.angleDelta();
        c.phase = w.phase();
        c.inverted = w.inverted();
        c.source = w.source();
    }
    return c;
}

std::unique_ptr<QEvent> EventOf(const PointerCopy& c) {
    const QPointingDevice* device = c.device ? c.device.data() : QPointingDevice::primaryPointingDevice();
    std::unique_ptr<QInputEvent> e;
    if (c.type == QEvent::Wheel)
        e = std::make_unique<QWheelEvent>(c.position, c.globalPosition, c.pixelDelta, c.angleDelta, c.buttons,
                                          c.modifiers, c.phase, c.inverted, c.source, device);
    else
        e = std::make_unique<QMouseEvent>(c.type, c.position, c.scenePosition, c.globalPosition, c.button, c.buttons,
                                          c.modifiers, device);
    e->setTimestamp(c.timestamp);
    return e;
}

class Keeper : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

struct Kept {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;        // keys, shortcuts, a double-click's press
    std::optional<PointerCopy> pointer;   // mouse and wheel
    // A button event: the widget under it when it came, and the position in it.
    QPointer<QWidget> under;
    QPointF inUnder;
    bool underDisabled = false;
    // A key: its window was shown when it came (a key for a window closed since acts nowhere).
    bool windowShown = false;
};

struct HandingOut {
    const QEvent* event;
    int level;  // the event-loop level it went at
    size_t holds;  // live holds then
};

struct State {
    QPointer<Keeper> keeper;
    std::deque<Kept> kept;
    std::vector<int> holdLevels;         // the event-loop level each live hold began at
    std::vector<HandingOut> handingOut;  // copies being delivered now
    StopGestureHook hook;
};

State& S() {
    static State s;
    return s;
}

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

void HandOutNext();

// A modal window opened since the input was kept blocks it, as the window system's own input would be.
bool BlockedByModal(const QObject* receiver) {
    if (!receiver->isWindowType()) return false;
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal) return false;
    const auto* w = static_cast<const QWindow*>(receiver);
    if (OfTheBoxInFront(w)) return false;
    if (modal->modality() == Qt::ApplicationModal) return true;
    for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
        if (p == w) return true;  // window-modal over this window
    return false;
}

void PostHandOut() {
    if (Keeper* k = S().keeper) QMetaObject::invokeMethod(k, &HandOutNext, Qt::QueuedConnection);
}

Kept KeepCopy(QObject* receiver, const QEvent& e) {
    Kept k{receiver, {}, {}, {}, {}, false};
    if (e.type() == QEvent::KeyPress || e.type() == QEvent::KeyRelease) {
        k.event.reset(e.clone());
        k.windowShown = static_cast<QWindow*>(receiver)->isVisible();
    } else if (e.type() == QEvent::Shortcut) {
        k.event.reset(e.clone());
    } else {
        const auto& p = static_cast<const QSinglePointEvent&>(e);
        if (e.type() == QEvent::MouseButtonPress &&
            static_cast<const QMouseEvent&>(e).flags().testFlag(Qt::MouseEventCreatedDoubleClick)) {
            // The press a double-click's own event follows: Qt gives it to no widget, it only notes the
            // widget at its position (which a clone keeps). A new event could not carry its mark.
            k.event.reset(e.clone());
            return k;
        }
        k.pointer = CopyOf(p);
        if (IsButton(e)) {
            k.under = WidgetUnder(receiver, p.position());
            if (k.under) {
                k.inUnder = k.under->mapFrom(k.under->window(), p.position());
                k.underDisabled = !k.under->isEnabled();
            }
        }
    }
    return k;
}

// The kept event as it came: a button event to the widget that was under it, wherever that widget is
// now; a key to its window, which gives it to its focus as it is now, as the window system's queue
// does: a key that moves the focus sends the keys after it to the new place.
std::pair<QObject*, std::unique_ptr<QEvent>> Delivery(Kept& k) {
    if (!k.pointer) return {k.receiver.data(), std::move(k.event)};
    PointerCopy c = *k.pointer;
    QObject* to = k.receiver;
    if (k.under) {
        QWidget* top = k.under->window();
        if (QWindow* window = top->windowHandle()) {
            c.position = c.scenePosition = k.under->mapTo(top, k.inUnder);
            c.globalPosition = top->mapToGlobal(c.position);
            to = window;
        }
    }
    return {to, EventOf(c)};
}

void DeliverFront() {
    State& s = S();
    Kept next = std::move(s.kept.front());
    s.kept.pop_front();
    if (!next.receiver || BlockedByModal(next.receiver)) return;
    if (next.windowShown && !static_cast<QWindow*>(next.receiver.data())->isVisible()) return;
    // A press on a widget that was disabled when it came would not have reached it.
    if (next.underDisabled && next.pointer && next.pointer->type != QEvent::MouseButtonRelease) return;
    QWidget* target = next.pointer ? next.under.data() : nullptr;
    auto [to, event] = Delivery(next);
    if (!to) return;
    // The gate judges it as it acts now: whatever came into hand meanwhile has its say.
    if (!InputAdmitted(next.pointer ? to : next.receiver.data(), *event, target)) return;
    s.handingOut.push_back({event.get(), LoopLevel(), s.holdLevels.size()});
    struct Done {
        ~Done() { S().handingOut.pop_back(); }
    } done;
    QCoreApplication::sendEvent(to, event.get());
}

// One kept event per turn of the event loop, so input that comes meanwhile queues up behind it.
void HandOutNext() {
    State& s = S();
    if (heldinput::KeepingNow() || s.kept.empty()) return;  // the hold's end posts again
    if (s.kept.size() > 1) PostHandOut();
    DeliverFront();
}

// Sent by the delivery of a kept event itself (the event, a shortcut its key makes): not new input.
// Input from the window system is spontaneous, and comes meanwhile only through a wait or a loop.
bool CausedByHandOut(const QEvent* event) {
    const State& s = S();
    if (s.handingOut.empty()) return false;
    const HandingOut& now = s.handingOut.back();
    if (now.event == event) return true;
    return !event->spontaneous() && now.level == LoopLevel() && now.holds == s.holdLevels.size();
}

bool Keeper::eventFilter(QObject* receiver, QEvent* event) {
    State& s = S();
    const bool gated = GatedInput(receiver, *event);
    if (!gated && !Keepable(receiver, *event)) return false;
    // What the hand-out delivers was judged as it went.
    if (CausedByHandOut(event)) return false;
    // Input the operation in hand does not admit is dropped here, live or held.
    if (gated && !InputAdmitted(receiver, *event)) {
        event->accept();
        return true;
    }
    if (!Keepable(receiver, *event)) return false;
    const bool holding = heldinput::KeepingNow();
    // Once something is kept, later input waits behind it, so the order stays.
    if (!holding && s.kept.empty()) return false;
    if (IsTouch(*event)) {
        // Left unaccepted, Qt makes it the mouse events a click is made of, which are kept as clicks are.
        event->ignore();
        return true;
    }
    if (s.hook) {
        try {
            s.hook(receiver, *event);
        } catch (...) {
        }
    }
    s.kept.push_back(KeepCopy(receiver, *event));
    if (!holding) PostHandOut();
    event->accept();
    return true;
}

}  // namespace

void SetStopGestureHook(StopGestureHook hook) { S().hook = std::move(hook); }

QWidget* WidgetUnder(const QObject* window, QPointF at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        QWidget* hit = top->childAt(at.toPoint());
        return hit ? hit : top;
    }
    return nullptr;
}

int KeptInputCount() { return static_cast<int>(S().kept.size()); }

namespace heldinput {

void InstallKeeper() {
    State& s = S();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (!s.keeper) {
            s.kept.clear();  // of an application that is gone
            s.keeper = new Keeper;
            s.keeper->setParent(app);
        }
        // In front of the program's own filters, which would otherwise act on held or dropped input;
        // behind the one that marks a held key's repeats.
        app->installEventFilter(s.keeper);
        KeepKeyRepeatsMarkedFirst();
    }
}

void HoldBegins() {
    State& s = S();
    if (s.holdLevels.empty()) InstallKeeper();
    s.holdLevels.push_back(LoopLevel());
}

void HoldEnds() {
    State& s = S();
    if (!s.holdLevels.empty()) s.holdLevels.pop_back();
    if (!s.kept.empty() && !KeepingNow()) PostHandOut();
}

bool KeepingNow() {
    const State& s = S();
    return !s.holdLevels.empty() && s.holdLevels.back() == LoopLevel();
}

void HandOutBeforeBox() {
    State& s = S();
    // A box that the hand-out itself opens meets the rest of the input as it would have met it live.
    if (!s.handingOut.empty()) return;
    for (size_t n = s.kept.size(); n > 0 && !s.kept.empty(); --n) DeliverFront();
}

}  // namespace heldinput
}  // namespace common
