#include "common/heldinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace common {
namespace {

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
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return true;
        default:
            return false;
    }
}

class Keeper : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;
};

struct Kept {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

struct State {
    QPointer<Keeper> keeper;
    std::deque<Kept> kept;
    std::vector<int> holdLevels;            // the event-loop level each live hold began at
    std::vector<const QEvent*> handingOut;  // copies being delivered now (not kept again)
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
    for (const QWindow* p = w; p; p = p->transientParent() ? p->transientParent() : p->parent())
        if (p == modal) return false;  // the modal window itself or one of its own
    if (modal->modality() == Qt::ApplicationModal) return true;
    for (const QWindow* p = modal->transientParent(); p; p = p->transientParent())
        if (p == w) return true;  // window-modal over this window
    return false;
}

void PostHandOut() {
    if (Keeper* k = S().keeper) QMetaObject::invokeMethod(k, &HandOutNext, Qt::QueuedConnection);
}

// One kept event per turn of the event loop, so input that comes meanwhile queues up behind it.
void HandOutNext() {
    State& s = S();
    if (heldinput::KeepingNow() || s.kept.empty()) return;  // the hold's end posts again
    Kept next = std::move(s.kept.front());
    s.kept.pop_front();
    if (!s.kept.empty()) PostHandOut();
    if (!next.receiver || BlockedByModal(next.receiver)) return;
    s.handingOut.push_back(next.event.get());
    struct Done {
        ~Done() { S().handingOut.pop_back(); }
    } done;
    QCoreApplication::sendEvent(next.receiver, next.event.get());
}

bool Keeper::eventFilter(QObject* receiver, QEvent* event) {
    State& s = S();
    if (!Keepable(receiver, *event)) return false;
    const bool holding = heldinput::KeepingNow();
    // Once something is kept, later input waits behind it, so the order stays.
    if (!holding && s.kept.empty()) return false;
    if (std::find(s.handingOut.begin(), s.handingOut.end(), event) != s.handingOut.end()) return false;
    if (s.hook) {
        try {
            s.hook(receiver, *event);
        } catch (...) {
        }
    }
    s.kept.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    if (!holding) PostHandOut();
    event->accept();
    return true;
}

}  // namespace

void SetStopGestureHook(StopGestureHook hook) { S().hook = std::move(hook); }

int KeptInputCount() { return static_cast<int>(S().kept.size()); }

namespace heldinput {

void HoldBegins() {
    State& s = S();
    if (s.holdLevels.empty()) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (!s.keeper) {
                s.kept.clear();  // of an application that is gone
                s.keeper = new Keeper;
                s.keeper->setParent(app);
            }
            // In front of the program's own filters, which would otherwise act on held input.
            app->installEventFilter(s.keeper);
        }
    }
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

}  // namespace heldinput
}  // namespace common
