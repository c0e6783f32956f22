// The input gate: while an operation is in hand only its own controls, the open box and what the
// app admits act; live and kept input are judged alike, kept input at the moment it is handed out;
// input kept by a plain hold with nothing in hand is handed out whole.
#include "common/clock.h"
#include "common/heldinput.h"
#include "common/inputgate.h"
#include "common/operation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

void PostClick(QWidget* w) {
    const QPointF at = w->rect().center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w->windowHandle(),
                                    new QMouseEvent(type, at, at, w->mapToGlobal(at), Qt::LeftButton,
                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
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

}  // namespace
