// Input that comes while a hold waits: kept, shown to the stop-gesture hook at once, and handed out
// in order after the hold, each to a receiver that still lives.
#include "common/clock.h"
#include "common/heldinput.h"
#include "common/modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStringList>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A window that logs the input it gets as "<name>:<what>".
class LogWindow : public QWindow {
public:
    LogWindow(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    std::function<void()> onPress;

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
            case QEvent::MouseButtonPress:
                log_ << name_ + QStringLiteral(":press");
                if (onPress) onPress();
                return true;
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

// A box opened by a timer inside the wait: what was kept before it acts before it, as it would have
// without the hold.
TEST_F(HeldInput, InputKeptBeforeABoxOpensActsBeforeTheBox) {
    LogWindow w(QStringLiteral("w"), log);
    LogWindow box(QStringLiteral("box"), log);
    box.setModality(Qt::ApplicationModal);
    QStringList atOpen;
    bool closed = false;
    {
        const common::InputHold hold;
        Click(&w, QEvent::MouseButtonPress);
        Click(&w, QEvent::MouseButtonRelease);
        common::Wait(20);
        ASSERT_EQ(common::KeptInputCount(), 2);
        QTimer::singleShot(0, [&] {
            const common::ModalScope open;
            atOpen = log;
            box.show();
            QEventLoop loop;
            Key(&box, QEvent::KeyPress, Qt::Key_Return);  // the box's own input, live
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            box.hide();
            closed = true;
        });
        for (int i = 0; i < 200 && !closed; ++i) common::Wait(1);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(atOpen, (QStringList{QStringLiteral("w:press"), QStringLiteral("w:release")}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("w:press"), QStringLiteral("w:release"), QStringLiteral("box:down Return")}));
}

// A box that a kept click's own handler opens: the input kept behind that click meets the box as it
// would have live (the window under the box gets nothing, the box gets its own).
TEST_F(HeldInput, InputKeptBehindAClickThatOpensABoxMeetsTheBox) {
    LogWindow w(QStringLiteral("w"), log);
    LogWindow box(QStringLiteral("box"), log);
    box.setModality(Qt::ApplicationModal);
    w.onPress = [&] {
        const common::ModalScope open;
        box.show();
        HandOut(log, 2);
        box.hide();
    };
    {
        const common::InputHold hold;
        Click(&w, QEvent::MouseButtonPress);
        Click(&w, QEvent::MouseButtonRelease);
        Key(&box, QEvent::KeyPress, Qt::Key_Return);
        common::Wait(50);
        ASSERT_EQ(common::KeptInputCount(), 3);
    }
    HandOut(log, 3);
    EXPECT_EQ(common::KeptInputCount(), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("w:press"), QStringLiteral("box:down Return")}));
}

// A window with buttons that count their clicks.
struct ButtonWindow {
    ButtonWindow() {
        top.setGeometry(100, 100, 300, 200);
        for (QPushButton* button : {&a, &b}) {
            button->setParent(&top);
            QObject::connect(button, &QPushButton::clicked, [button, this] { clicks << button->text(); });
        }
        a.setText(QStringLiteral("a"));
        b.setText(QStringLiteral("b"));
        a.setGeometry(20, 20, 80, 30);
        b.setGeometry(150, 20, 80, 30);
        top.show();
        QCoreApplication::processEvents();
    }
    QPointF Centre(const QWidget& w) const { return w.mapTo(&top, QPointF(w.rect().center())); }
    void Post(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QCoreApplication::postEvent(top.windowHandle(), new QMouseEvent(type, at, at, top.mapToGlobal(at),
                                                                        type == QEvent::MouseMove ? Qt::NoButton : button,
                                                                        held, Qt::NoModifier));
    }
    void ClickOn(const QWidget& w) {
        Post(QEvent::MouseButtonPress, Centre(w));
        Post(QEvent::MouseButtonRelease, Centre(w));
    }
    QWidget top;
    QPushButton a, b;
    QStringList clicks;
};

// A kept click acts on the button that was under it, whatever the pointer or the window's layout do
// before it is handed out: the copies are whole, not sharing their point with the device's record.
TEST_F(HeldInput, AKeptClickActsOnTheButtonThatWasUnderIt) {
    const struct {
        const char* name;
        bool pointerMovesAway;
        bool buttonMoves;
    } cases[] = {{"pointer moves away", true, false}, {"button moves", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonWindow w;
        {
            const common::InputHold hold;
            w.ClickOn(w.a);
            common::Wait(20);  // kept before anything else comes
            ASSERT_EQ(common::KeptInputCount(), 2);
            if (c.pointerMovesAway) {
                w.Post(QEvent::MouseMove, QPointF(5, 180));
                common::Wait(20);
            }
            if (c.buttonMoves) w.a.move(20, 120);
        }
        HandOut(log, 1 << 10);
        EXPECT_EQ(w.clicks, QStringList{QStringLiteral("a")});
    }
}

// Keys typed ahead go where the focus is as each is handed out, as the window system's queue gives
// them: the arrow that moves the focus sends the keys after it to the new place.
TEST_F(HeldInput, KeptKeysFollowTheFocusTheKeysBeforeThemMoved) {
    ButtonWindow w;
    QStringList keys;
    struct Keys : QObject {
        QStringList& keys;
        QWidget& next;
        Keys(QStringList& k, QWidget& n) : keys(k), next(n) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            keys << static_cast<QWidget*>(o)->objectName() + QLatin1Char(' ') +
                        QKeySequence(static_cast<QKeyEvent*>(e)->key()).toString();
            if (o != &next) next.setFocus();
            return true;
        }
    } filter(keys, w.b);
    w.a.setObjectName(QStringLiteral("a"));
    w.b.setObjectName(QStringLiteral("b"));
    w.a.installEventFilter(&filter);
    w.b.installEventFilter(&filter);
    w.top.activateWindow();
    w.a.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.a.hasFocus());
    {
        const common::InputHold hold;
        Key(w.top.windowHandle(), QEvent::KeyPress, Qt::Key_Down);
        Key(w.top.windowHandle(), QEvent::KeyPress, Qt::Key_Right);
        common::Wait(20);
        ASSERT_EQ(common::KeptInputCount(), 2);
    }
    for (int i = 0; i < 200 && keys.size() < 2; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a Down"), QStringLiteral("b Right")}));
}

// A click on a button that was disabled when it came does not act, though the button was enabled by
// the time the click is handed out; a click on an enabled one beside it does.
TEST_F(HeldInput, AKeptClickOnAButtonDisabledWhenItCameDoesNotAct) {
    ButtonWindow w;
    w.b.setEnabled(false);
    {
        const common::InputHold hold;
        w.ClickOn(w.b);
        w.ClickOn(w.a);
        common::Wait(20);
        ASSERT_EQ(common::KeptInputCount(), 4);
        w.b.setEnabled(true);
    }
    HandOut(log, 1 << 10);
    EXPECT_EQ(w.clicks, QStringList{QStringLiteral("a")});
}

// A widget that logs the mouse events it gets.
class MouseLog : public QWidget {
public:
    explicit MouseLog(QStringList& log) : log_(log) {}

protected:
    void mousePressEvent(QMouseEvent*) override { log_ << QStringLiteral("press"); }
    void mouseReleaseEvent(QMouseEvent*) override { log_ << QStringLiteral("release"); }
    void mouseDoubleClickEvent(QMouseEvent*) override { log_ << QStringLiteral("double"); }

private:
    QStringList& log_;
};

// A double-click kept during a hold reaches the widget as it does live: the press that the double
// click's own event follows goes to no widget.
TEST_F(HeldInput, AKeptDoubleClickReachesTheWidgetAsItDoesLive) {
    QStringList live;
    MouseLog w(log);
    w.setGeometry(100, 100, 100, 100);
    w.show();
    QCoreApplication::processEvents();
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    HandOut(log, 1 << 10);
    live = std::exchange(log, {});
    ASSERT_TRUE(live.contains(QStringLiteral("double"))) << live.join(QLatin1Char(' ')).toStdString();
    {
        const common::InputHold hold;
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
        common::Wait(20);
        EXPECT_TRUE(log.isEmpty());
    }
    HandOut(log, 1 << 10);
    EXPECT_EQ(log, live);
}

// A touch inside a hold becomes a click: the hook sees its press at once, the button acts after the
// hold.
TEST_F(HeldInput, ATouchInsideAHoldActsAsAClick) {
    ButtonWindow w;
    QPointingDevice* screen = QTest::createTouchDevice();
    QStringList seen;
    common::SetStopGestureHook([&](QObject*, const QEvent& e) {
        if (e.type() == QEvent::MouseButtonPress) seen << QStringLiteral("press");
        return false;
    });
    {
        const common::InputHold hold;
        const QPoint at = w.Centre(w.a).toPoint();
        QTest::touchEvent(&w.top, screen).press(0, at, &w.top);
        QTest::touchEvent(&w.top, screen).release(0, at, &w.top);
        common::Wait(20);
        EXPECT_EQ(seen, QStringList{QStringLiteral("press")});
        EXPECT_TRUE(w.clicks.isEmpty());
    }
    HandOut(log, 1 << 10);
    EXPECT_EQ(w.clicks, QStringList{QStringLiteral("a")});
}

// A key handed out that makes a shortcut: the shortcut acts with it, ahead of the input kept behind.
TEST_F(HeldInput, AShortcutMadeAtHandOutKeepsItsPlace) {
    ButtonWindow w;
    LogWindow other(QStringLiteral("other"), log);
    QShortcut f5(QKeySequence(Qt::Key_F5), &w.top);
    QObject::connect(&f5, &QShortcut::activated, [&] { log << QStringLiteral("shortcut F5"); });
    w.top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.top, 2000));
    {
        const common::InputHold hold;
        Key(w.top.windowHandle(), QEvent::KeyPress, Qt::Key_F5);
        Click(&other, QEvent::MouseButtonPress);
        common::Wait(20);
        ASSERT_EQ(common::KeptInputCount(), 2);
    }
    HandOut(log, 2);
    HandOut(log, 3);
    EXPECT_EQ(log, (QStringList{QStringLiteral("shortcut F5"), QStringLiteral("other:press")}));
}

}  // namespace

namespace {

// A key kept for a window that was hidden or closed before it is handed out acts nowhere: the window
// system gives no key to a window that is not shown, and its focus widget is not the operator's to
// press any more. A window still shown gets it (the control row).
TEST(HeldInputHidden, AKeyKeptForAWindowNoLongerShownDoesNotAct) {
    common::FakeClock clock{1000, 1};
    const common::ScopedClock scoped{clock};
    const struct {
        const char* name;
        std::function<void(QWidget&)> meanwhile;
        int clicks;
    } cases[] = {{"still shown", [](QWidget&) {}, 1},
                 {"hidden", [](QWidget& w) { w.hide(); }, 0},
                 {"closed", [](QWidget& w) { w.close(); }, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget top;
        auto* button = new QPushButton(QStringLiteral("ok"), &top);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        top.show();
        top.activateWindow();
        button->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(top.focusWidget(), button);
        {
            const common::InputHold hold;
            Key(top.windowHandle(), QEvent::KeyPress, Qt::Key_Space);
            Key(top.windowHandle(), QEvent::KeyRelease, Qt::Key_Space);
            common::Wait(20);
            ASSERT_EQ(common::KeptInputCount(), 2);
            c.meanwhile(top);
        }
        for (int i = 0; i < 200 && common::KeptInputCount() > 0; ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicks);
    }
}

}  // namespace
