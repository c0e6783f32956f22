#pragma once
// The operator's steps on a real X server, one after the other from a timer, so that they go on
// inside the boxes' own loops.
#include "programtime.h"
#include "xinput_testing.h"

#include "common/operation.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QVariant>
#include <QMap>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace xsteps {

// A command given straight to the program (a bar button, a menu action) as the operator's real input
// reaches it: real input is held while the program waits on the drive's line or a box, and a bare
// call then is refused. So the call is made once `ready` holds, checked in the same turn, tried again
// every 20 ms for at most `waitMs`; from the event loop, so that a box the command opens runs its
// own loop with the steps going on inside it.
inline void WhenReady(std::function<void()> act, std::function<bool()> ready = &common::MayStart, int waitMs = 30000) {
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act = std::move(act), ready = std::move(ready), waitMs, since, weak = std::weak_ptr(attempt)] {
        if (ready() || since->elapsed() > waitMs) return act();  // late: acted anyway, the step's own wait tells
        if (auto again = weak.lock()) QTimer::singleShot(20, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(); });
}

// The operator's steps, one after the other from a timer, so that they go on inside the boxes'
// own loops: each step acts once and then waits until its outcome holds (at most its time, counted as
// the time the program had a processor). A step whose outcome never comes fails the run, which then
// closes what is open and ends.
class Steps {
public:
    struct Step {
        QString what;
        std::function<void()> act;
        std::function<bool()> done;
        int timeoutMs;
    };
    void Add(const QString& what, std::function<void()> act, std::function<bool()> done, int timeoutMs = 10000) {
        steps_.push_back({what, std::move(act), std::move(done), timeoutMs});
    }
    // Waits until `done` holds, no input.
    void Await(const QString& what, std::function<bool()> done, int timeoutMs = 10000) {
        Add(what, [] {}, std::move(done), timeoutMs);
    }
    void Start() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(30);
    }
    bool Ended() const { return at_ >= steps_.size() || failed_; }
    const QString& Failure() const { return failure_; }
    // Milliseconds from the act of the step named to the moment its outcome held.
    qint64 Took(const QString& what) const { return took_.value(what, -1); }

private:
    void Tick() {
        if (Ended()) return;
        Step& s = steps_[at_];
        if (!since_.isValid()) {
            since_.start();
            s.act();
            return;  // the input's outcome comes in later turns
        }
        if (s.done()) {
            took_.insert(s.what, since_.elapsed());
            std::printf("%5lld ms  %s\n", static_cast<long long>(since_.elapsed()), qPrintable(s.what));
            since_ = programtime::Timer();
            ++at_;
            return;
        }
        if (since_.elapsed() > s.timeoutMs) {
            failed_ = true;
            failure_ = QStringLiteral("no outcome within %1 ms: %2").arg(s.timeoutMs).arg(s.what) + OnScreen();
            timer_.stop();
            // What is open ends without asking, so that the operation under it ends too.
            QTimer::singleShot(0, [] { dialogs::SetSessionEnding(true); });
        }
    }

    // What the operator had in front of them when a step failed: the windows shown and a box's text,
    // and which of them has the keys (the X server's focus, and the program's focus window).
    static QString OnScreen() {
        QString shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            shown += QStringLiteral("\n  shown: %1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
            if (w->windowHandle()) shown += QStringLiteral(" (window %1)").arg(w->windowHandle()->winId());
            if (const QVariant t = w->property("text"); t.isValid()) shown += QStringLiteral(": ") + t.toString();
        }
        const QWindow* focus = QGuiApplication::focusWindow();
        const QWidget* active = QApplication::activeWindow();
        shown += QStringLiteral("\n  keys: X focus on window %1, focus window %2, active %3, popup %4")
                     .arg(xinput::FocusWindow())
                     .arg(focus ? focus->winId() : 0)
                     .arg(active ? QString::fromLatin1(active->metaObject()->className()) : QStringLiteral("none"),
                          QApplication::activePopupWidget()
                              ? QString::fromLatin1(QApplication::activePopupWidget()->metaObject()->className())
                              : QStringLiteral("none"));
        return shown;
    }

    std::vector<Step> steps_;
    size_t at_ = 0;
    bool failed_ = false;
    QString failure_;
    programtime::Timer since_;
    QTimer timer_;
    QMap<QString, qint64> took_;
};

}  // namespace xsteps
