// Input that comes while a hold waits: kept, shown to the stop-gesture hook at once, and handed out
// in order after the hold, each to a receiver that still lives.
#include "common/clock.h"
#include "common/heldinput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window that logs the input it gets as "<name>:<what>".
class LogWindow : public QWindow {
public:
    LogWindow(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const auto* k = static_cast<QKeyEvent*>(e);
                log_ << name_ + (e->type() == QEvent::KeyPress ? QStringLiteral(":down ") : QStringLiteral(":up ")) +
                            QKeySequence(k->key()).toString();
                return true;
            }
            case QEvent::MouseButtonPress: log_ << name_ + QStringLiteral(":press"); return true;
            case QEvent::MouseButtonRelease: log_ << name_ + QStringLiteral(":release"); return true;
            case QEvent::User: log_ << name_ + QStringLiteral(":user"); return true;
            default: return QWindow::event(e);
        }
    }

private:
    QString name_;
    QStringList& log_;
};

// An object that logs the shortcuts it gets.
class ShortcutOwner : public QObject {
public:
    explicit ShortcutOwner(QStringList& log) : log_(log) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return QObject::event(e);
        log_ << QStringLiteral("shortcut ") + static_cast<QShortcutEvent*>(e)->key().toString();
        return true;
    }

private:
    QStringList& log_;
};

void Key(QObject* to, QEvent::Type type, int key) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier));
}

void Click(QObject* to, QEvent::Type type) {
    QCoreApplication::postEvent(to, new QMouseEvent(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                     Qt::NoModifier));
}

// Turns the event loop until the log has n lines or 200 turns went by.
void HandOut(const QStringList& log, int n) {
    for (int i = 0; i < 200 && log.size() < n; ++i) QCoreApplication::processEvents();
}

class HeldInput : public ::testing::Test {
protected:
    void TearDown() override {
        common::SetStopGestureHook({});
        HandOut(log, 1 << 20);  // nothing kept is left for the next test
        EXPECT_EQ(common::KeptInputCount(), 0);
    }
    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    QStringList log;
};

TEST_F(HeldInput, KeptDuringTheHoldHandedOutInOrderAfterItAheadOfLaterInput) {
    LogWindow a(QStringLiteral("a"), log), b(QStringLiteral("b"), log);
    ShortcutOwner owner(log);
    {
        const common::InputHold hold;
        Key(&a, QEvent::KeyPress, Qt::Key_A);
        Click(&b, QEvent::MouseButtonPress);
        QCoreApplication::postEvent(&a, new QEvent(QEvent::User));  // not input: goes on during the hold
        Click(&b, QEvent::MouseButtonRelease);
        QCoreApplication::postEvent(&owner, new QShortcutEvent(QKeySequence(Qt::Key_F5), 1));
        Key(&a, QEvent::KeyRelease, Qt::Key_A);
        common::Wait(100);
        EXPECT_EQ(log, QStringList{QStringLiteral("a:user")});
        EXPECT_EQ(common::KeptInputCount(), 5);
    }
    // Comes after the hold but before the kept input is out: it waits behind it.
    Key(&b, QEvent::KeyPress, Qt::Key_Z);
    HandOut(log, 7);
    EXPECT_EQ(log, (QStringList{QStringLiteral("a:user"), QStringLiteral("a:down A"), QStringLiteral("b:press"),
                                QStringLiteral("b:release"), QStringLiteral("shortcut F5"), QStringLiteral("a:up A"),
                                QStringLiteral("b:down Z")}));
    // Nothing is handed out twice.
    HandOut(log, 8);
    EXPECT_EQ(log.size(), 7);
}

TEST_F(HeldInput, TheHookSeesEachKeptEventAtOnceAndTheEventStillComesOnceAfterTheHold) {
    LogWindow w(QStringLiteral("w"), log);
    QStringList seen;
    common::SetStopGestureHook([&](QObject* receiver, const QEvent& e) {
        const bool esc = e.type() == QEvent::KeyRelease && static_cast<const QKeyEvent&>(e).key() == Qt::Key_Escape;
        seen << QStringLiteral("%1 %2 at %3 %4")
                    .arg(receiver == &w ? QStringLiteral("w") : QStringLiteral("?"))
                    .arg(esc ? QStringLiteral("esc") : QStringLiteral("other"))
                    .arg(common::TickCount())
                    .arg(common::UserInputHeld() ? QStringLiteral("held") : QStringLiteral("free"));
        return esc;
    });
    {
        const common::InputHold hold;
        clock.onIdle = [&](qint64 now) {
            if (now == 1020) Key(&w, QEvent::KeyPress, Qt::Key_Escape);
            if (now == 1030) Key(&w, QEvent::KeyRelease, Qt::Key_Escape);
        };
        common::Wait(200);
        clock.onIdle = nullptr;
    }
    // Seen on the turn each came, inside the hold, not when the hold ended.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("w other at 1020 held"), QStringLiteral("w esc at 1030 held")}));
    EXPECT_TRUE(log.isEmpty());
    HandOut(log, 3);
    EXPECT_EQ(log, (QStringList{QStringLiteral("w:down Esc"), QStringLiteral("w:up Esc")}));
    EXPECT_EQ(seen.size(), 2);  // handed out, not shown to the hook again
}

TEST_F(HeldInput, AReceiverDeletedMeanwhileIsSkipped) {
    auto gone = std::make_unique<LogWindow>(QStringLiteral("gone"), log);
    LogWindow stays(QStringLiteral("stays"), log);
    {
        const common::InputHold hold;
        Click(gone.get(), QEvent::MouseButtonPress);
        Click(&stays, QEvent::MouseButtonPress);
        Click(gone.get(), QEvent::MouseButtonRelease);
        Click(&stays, QEvent::MouseButtonRelease);
        common::Wait(50);
        ASSERT_EQ(common::KeptInputCount(), 4);
    }
    gone.reset();
    HandOut(log, 3);
    EXPECT_EQ(log, (QStringList{QStringLiteral("stays:press"), QStringLiteral("stays:release")}));
}

TEST_F(HeldInput, AHoldThatFollowsAtOnceKeepsTheInputUntilItEndsToo) {
    LogWindow w(QStringLiteral("w"), log);
    {
        const common::InputHold hold;
        Key(&w, QEvent::KeyPress, Qt::Key_1);
        common::Wait(50);
    }
    {
        // A run of exchanges: the next one waits before the event loop had a turn.
        const common::InputHold next;
        Key(&w, QEvent::KeyPress, Qt::Key_2);
        common::Wait(50);
        EXPECT_TRUE(log.isEmpty());
    }
    HandOut(log, 2);
    EXPECT_EQ(log, (QStringList{QStringLiteral("w:down 1"), QStringLiteral("w:down 2")}));
}

TEST_F(HeldInput, ABoxOpenedInsideAWaitGetsItsInputLive) {
    LogWindow w(QStringLiteral("w"), log);
    LogWindow box(QStringLiteral("box"), log);
    bool answered = false;
    {
        const common::InputHold hold;
        Key(&w, QEvent::KeyPress, Qt::Key_A);  // kept before the box opens
        QTimer::singleShot(0, [&] {
            // A timer's handler inside the wait runs a modal loop, as a message box does.
            QEventLoop loop;
            Key(&box, QEvent::KeyPress, Qt::Key_Return);
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            answered = log.contains(QStringLiteral("box:down Return"));
        });
        for (int i = 0; i < 200 && !answered; ++i) common::Wait(1);
    }
    // Whatever was kept before the box went out first, in order.
    EXPECT_TRUE(answered) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("w:down A"), QStringLiteral("box:down Return")}));
}

TEST_F(HeldInput, KeptInputForAWindowThatAModalBoxNowBlocksIsDropped) {
    LogWindow w(QStringLiteral("w"), log);
    LogWindow box(QStringLiteral("box"), log);
    box.setModality(Qt::ApplicationModal);
    {
        const common::InputHold hold;
        Click(&w, QEvent::MouseButtonPress);
        Click(&w, QEvent::MouseButtonRelease);
        Key(&box, QEvent::KeyPress, Qt::Key_Return);
        common::Wait(50);
        ASSERT_EQ(common::KeptInputCount(), 3);
    }
    // The first click's handler opens a box before the rest is out: the window under it gets nothing
    // more, the box gets its own input.
    box.show();
    HandOut(log, 1);
    box.hide();
    HandOut(log, 2);
    EXPECT_EQ(common::KeptInputCount(), 0);
    EXPECT_EQ(log, QStringList{QStringLiteral("box:down Return")});
}

}  // namespace
