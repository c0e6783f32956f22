// The input gate: while an operation is in hand only its own controls, the open box and what the
// app admits act; live and kept input are judged alike, kept input at the moment it is handed out;
// input kept by a plain hold with nothing in hand is handed out whole.
#include "common/clock.h"
#include "common/heldinput.h"
#include "common/inputgate.h"
#include "common/operation.h"
#include "common/testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringListModel>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A click at the widget's centre, as the window system gives it to the widget's window.
void PostClick(QWidget* w) {
    QWidget* top = w->window();
    const QPointF at = w->mapTo(top, w->rect().center());
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(top->windowHandle(),
                                    new QMouseEvent(type, at, at, top->mapToGlobal(at), Qt::LeftButton,
                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
}

void PostKey(QWindow* window, int key) {
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier));
}

void Turn(int turns = 50) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

class InputGate : public ::testing::Test {
protected:
    void SetUp() override {
        for (QPushButton** b : {&own, &other}) {
            *b = new QPushButton(QStringLiteral("button"));
            (*b)->resize(80, 30);
            (*b)->show();
        }
        QObject::connect(own, &QPushButton::clicked, [this] { ++ownClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        common::InstallInputGate();
    }
    void TearDown() override {
        common::SetFreeInputProbe({});
        common::SetTestControlsProbe({});
        common::SetTestInHandProbe({});
        Turn();
        delete own;
        delete other;
    }
    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    QPushButton* own = nullptr;
    QPushButton* other = nullptr;
    int ownClicks = 0, otherClicks = 0;
};

TEST_F(InputGate, LiveInputActsOnlyOnTheOperationsOwnControlsWhileItIsInHand) {
    {
        common::Operation op(common::OperationKind::Transfer);
        op.Own(own);
        EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::BusyCursor);
        PostClick(own);
        PostClick(other);
        Turn();
        EXPECT_EQ(ownClicks, 1);
        EXPECT_EQ(otherClicks, 0) << "dropped, not kept for later";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Turn();
    EXPECT_EQ(otherClicks, 0);
    PostClick(other);
    Turn();
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(InputGate, KeptInputIsJudgedWhenItIsHandedOut) {
    // A plain hold with nothing in hand: everything kept is handed out.
    {
        const common::InputHold hold;
        PostClick(own);
        PostClick(other);
        common::Wait(20);
    }
    Turn();
    EXPECT_EQ(ownClicks, 1);
    EXPECT_EQ(otherClicks, 1);
    // Kept before the operation began, handed out inside it: only its own control acts.
    std::unique_ptr<common::Operation> op;
    {
        const common::InputHold hold;
        PostClick(other);
        PostClick(own);
        common::Wait(20);
        EXPECT_EQ(common::KeptInputCount(), 4);
        op = std::make_unique<common::Operation>(common::OperationKind::FileWork);
        op->Own(own);
    }
    Turn();
    EXPECT_EQ(ownClicks, 2);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(common::KeptInputCount(), 0);
    op.reset();
    // Kept inside the operation and handed out after its end: judged as it goes, it acts.
    {
        op = std::make_unique<common::Operation>(common::OperationKind::FileWork);
        const common::InputHold hold;
        common::Wait(1);
        op.reset();
        PostClick(other);
        common::Wait(20);
    }
    Turn();
    EXPECT_EQ(otherClicks, 2);
}

TEST_F(InputGate, TheAppAdmitsTheStopGesturesAndTheTestsControls) {
    bool test = true;
    common::SetTestInHandProbe([&] { return test; });
    common::SetTestControlsProbe([this](const QWidget* w) { return w == own; });
    common::SetFreeInputProbe([this](QObject*, const QEvent&, const QWidget* w) { return w == other && ownClicks > 0; });
    PostClick(other);
    PostClick(own);
    PostClick(other);
    Turn();
    EXPECT_EQ(ownClicks, 1) << "the test's own control";
    EXPECT_EQ(otherClicks, 1) << "admitted by the app only after the first";
    // The test's controls are its own only while a test is in hand; other operations own theirs.
    test = false;
    {
        const common::Operation op(common::OperationKind::Print);
        common::SetFreeInputProbe({});
        PostClick(own);
        Turn();
        EXPECT_EQ(ownClicks, 1);
    }
    // Mouse moves and non-input events always pass.
    const common::Operation op(common::OperationKind::Print);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(common::InputAdmitted(other->windowHandle(), move));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(common::InputAdmitted(other->windowHandle(), key));
}

// A window that only tells takes its clicks and keys whatever is in hand; the others stay gated.
TEST_F(InputGate, AWindowThatOnlyTellsTakesItsInputWhateverIsInHand) {
    common::AdmitInputAlways(other);
    bool test = true;
    common::SetTestInHandProbe([&] { return test; });
    PostClick(other);
    PostClick(own);
    Turn();
    EXPECT_EQ(otherClicks, 1) << "during a test";
    EXPECT_EQ(ownClicks, 0);
    test = false;
    const common::Operation op(common::OperationKind::Transfer);
    PostClick(other);
    PostKey(own->windowHandle(), Qt::Key_Space);
    Turn();
    EXPECT_EQ(otherClicks, 2) << "during another operation";
    EXPECT_EQ(ownClicks, 0);
}

// A key is judged by the widget that has the focus, whichever the pointer stands over: two buttons
// in one window, the operation owning one; Space on the owned one acts, on the other it is dropped.
TEST_F(InputGate, AKeyIsJudgedByTheFocusWidgetNotTheOneUnderThePointer) {
    QWidget window;
    window.resize(100, 80);
    auto* owned = new QPushButton(QStringLiteral("owned"), &window);
    owned->setGeometry(0, 0, 100, 30);
    auto* notOwned = new QPushButton(QStringLiteral("not owned"), &window);
    notOwned->setGeometry(0, 40, 100, 30);
    int ownedClicks = 0, notOwnedClicks = 0;
    QObject::connect(owned, &QPushButton::clicked, [&] { ++ownedClicks; });
    QObject::connect(notOwned, &QPushButton::clicked, [&] { ++notOwnedClicks; });
    window.show();
    window.activateWindow();
    Turn();
    common::Operation op(common::OperationKind::Transfer);
    op.Own(owned);
    const QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    for (QPushButton* focus : {owned, notOwned}) {
        QPushButton* pointed = focus == owned ? notOwned : owned;
        SCOPED_TRACE(focus->text().toStdString());
        focus->setFocus();
        QCursor::setPos(pointed->mapToGlobal(pointed->rect().center()));
        Turn();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), pointed);
        EXPECT_EQ(common::InputTarget(window.windowHandle(), space), focus);
        EXPECT_EQ(common::InputAdmitted(window.windowHandle(), space), focus == owned);
        PostKey(window.windowHandle(), Qt::Key_Space);
        Turn();
    }
    EXPECT_EQ(ownedClicks, 1);
    EXPECT_EQ(notOwnedClicks, 0);
}

// The box an operation opened takes input as it would alone, and so does whatever it opened: the
// completer's list of its entry (a popup with no parent), a menu opened from it, a window transient
// for it. The same menu with no box open is not the operation's: dropped.
TEST_F(InputGate, TheBoxInFrontAndWhatItOpenedTakeTheirInput) {
    const testing_support::RealModalWindows real;
    const common::Operation op(common::OperationKind::Print);
    QDialog box;
    auto* entry = new QLineEdit(&box);
    auto* completer = new QCompleter(new QStringListModel({QStringLiteral("/home"), QStringLiteral("/tmp")}, &box), &box);
    entry->setCompleter(completer);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &box);
    cancel->move(0, 40);
    QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
    QWidget transient(&box, Qt::Tool);
    transient.resize(80, 40);
    auto* inTransient = new QPushButton(QStringLiteral("button"), &transient);
    inTransient->resize(80, 40);
    int transientClicks = 0;
    QObject::connect(inTransient, &QPushButton::clicked, [&] { ++transientClicks; });
    QMenu menu;  // opened from the box, with no parent of its own
    int menuActs = 0;
    QObject::connect(menu.addAction(QStringLiteral("act")), &QAction::triggered, [&] { ++menuActs; });

    // No box: the menu is nobody's.
    menu.popup(QPoint(10, 10));
    Turn();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(common::InputAdmitted(menu.windowHandle(), down));
    menu.close();

    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    transient.show();
    Turn();
    ASSERT_EQ(QGuiApplication::modalWindow(), box.windowHandle());
    EXPECT_TRUE(common::InputAdmitted(box.windowHandle(), down));
    EXPECT_FALSE(common::InputAdmitted(own->windowHandle(), down)) << "a window the box blocks";
    // A window transient for the box.
    PostClick(inTransient);
    Turn();
    EXPECT_EQ(transientClicks, 1);
    // A menu the box opened: a key and a click reach it.
    menu.popup(QPoint(10, 10));
    Turn();
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_TRUE(common::InputAdmitted(menu.windowHandle(), down));
    PostClick(&menu);  // on its one entry
    Turn();
    EXPECT_EQ(menuActs, 1);
    EXPECT_FALSE(menu.isVisible());

    // The completer's list: the keys the window system gives the box's window or the list's go to
    // the list, Esc closes it; the next Esc closes the box.
    entry->setFocus();
    completer->setCompletionPrefix(QStringLiteral("/"));
    completer->complete();
    Turn();
    QWidget* list = completer->popup();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->parent(), nullptr);
    EXPECT_TRUE(common::InputAdmitted(box.windowHandle(), down));
    EXPECT_TRUE(common::InputAdmitted(list->windowHandle(), down));
    PostKey(list->windowHandle(), Qt::Key_Escape);
    Turn();
    EXPECT_FALSE(list->isVisible()) << "Esc did not reach the completer's list";
    EXPECT_TRUE(box.isVisible());
    PostKey(box.windowHandle(), Qt::Key_Escape);
    Turn();
    EXPECT_FALSE(box.isVisible()) << "the second Esc did not close the box";
    // Its Cancel closes it too.
    box.show();
    Turn();
    PostClick(cancel);
    Turn();
    EXPECT_FALSE(box.isVisible());
}

}  // namespace

namespace {

// A key kept during a hold goes, when handed out, where the window system's keys go then: to the
// popup that is open, or to the widget that grabs the keyboard. The gate judges it there, as it
// judges the same key live: neither the menu nobody's operation opened nor the button outside the
// operation acts, though the focus of the key's window is the operation's own control.
TEST_F(InputGate, AKeptKeyIsJudgedWhereItGoesAsTheLiveKeyIs) {
    enum class Takes { Menu, Grabber };
    const struct {
        const char* name;
        Takes takes;
        int key;
    } cases[] = {{"an open menu", Takes::Menu, Qt::Key_Return}, {"a keyboard grabber", Takes::Grabber, Qt::Key_Space}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        int menuActs = 0;
        QAction* act = menu.addAction(QStringLiteral("act"));
        QObject::connect(act, &QAction::triggered, [&] { ++menuActs; });
        const int otherBefore = otherClicks;
        own->activateWindow();
        own->setFocus();
        Turn();
        common::Operation op(common::OperationKind::Transfer);
        op.Own(own);
        {
            const common::InputHold hold;
            PostKey(own->windowHandle(), c.key);
            common::Wait(20);
            ASSERT_EQ(common::KeptInputCount(), 2);
            // Opened after the key came, before it is handed out (as an earlier kept key may open it).
            if (c.takes == Takes::Menu) {
                menu.popup(QPoint(10, 10));
                menu.setActiveAction(act);
            } else {
                other->grabKeyboard();
            }
            const QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            // Live, the key would be dropped now.
            EXPECT_FALSE(common::InputAdmitted(own->windowHandle(), press));
        }
        Turn();
        EXPECT_EQ(menuActs, 0) << "a kept key acted on the menu the live key may not reach";
        EXPECT_EQ(otherClicks, otherBefore) << "a kept key acted on the grabber the live key may not reach";
        other->releaseKeyboard();
        menu.close();
        Turn();
    }
}

}  // namespace
