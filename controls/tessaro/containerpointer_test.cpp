// Pointer input sent through the top-level window, as a user's mouse would.
#include "controls/tessaro/containerdragsize.h"

#include "common/propertybag.h"
#include "controls/tessaro/containertest_util.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tessaro;
using tessaro_test::EventLog;
using tessaro_test::MarkersShown;

namespace {
// Shows a top-level window holding one draggable control. The parent's extent comes from the
// ScaleWidth and ScaleHeight properties, 8000 by 6000 twips, and not from the window's 700 by 500
// pixels, so the pointer can go past the clamping edges and still be inside the window. At 15
// twips per pixel the control starts at (100, 100) and is 100 by 80 pixels. It is a child of top,
// which deletes it.
class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        top.setProperty("ScaleWidth", 8000);
        top.setProperty("ScaleHeight", 6000);
        top.resize(700, 500);
        c = new ContainerDragSize(&top);
        c->Move(1500, 1500, 1500, 1200);
        c->setDraggable(true);
        top.show();
        // If this fails, SetUp ends with win still null; TearDown uses win only while held is set,
        // so it then sends nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        win = top.windowHandle();
    }
    // A failed ASSERT can leave a test between Press and Release; held and last then tell which
    // button to let go and where.
    void TearDown() override {
        // Leave no button held for the next test.
        if (held) QTest::mouseRelease(win, held, {}, last);
    }
    QPoint At(QPoint local) const { return c->mapTo(&top, local); }
    // Handles move with the control's extent, so the centre has to be taken again after each Move
    // or resize.
    QPoint HandleCentre(Handle h) const {
        const QWidget* b = c->HandleBox(h);
        return b->mapTo(&top, QPoint(b->width() / 2, b->height() / 2));
    }
    // The press goes to the window, not to a widget, so Qt itself picks the receiver. Only one
    // button is remembered: a second Press before Release would overwrite the first.
    void Press(QPoint windowPt, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mousePress(win, b, m, windowPt);
        held = b;
        last = windowPt;
    }
    void MoveTo(QPoint windowPt) {
        QTest::mouseMove(win, windowPt);
        last = windowPt;
    }
    void Release(QPoint windowPt, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(win, b, {}, windowPt);
        held = Qt::NoButton;
    }

    QWidget top;
    ContainerDragSize* c = nullptr;
    QWindow* win = nullptr;
    Qt::MouseButton held = Qt::NoButton;
    QPoint last;
};
}  // namespace

TEST_F(PointerTest, BodyDragRaisesItsEventsInOrderAndFollowsThePointer) {
    EventLog log(*c, true);
    const QPoint start = At({50, 40});  // inside the frame, no content: the surface
    Press(start, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(c->Dragging());
    EXPECT_EQ(MarkersShown(*c), 0);
    MoveTo(start + QPoint(10, 5));
    EXPECT_EQ(c->Left(), 1650.0f);
    EXPECT_EQ(c->Top(), 1575.0f);
    EXPECT_EQ(c->pos(), QPoint(110, 105));
    MoveTo(start + QPoint(20, 5));
    EXPECT_EQ(c->Left(), 1800.0f);
    EXPECT_EQ(c->Top(), 1575.0f);
    EXPECT_EQ(MarkersShown(*c), 0);
    Release(start + QPoint(20, 5));
    EXPECT_FALSE(c->Dragging());
    EXPECT_EQ(MarkersShown(*c), 8);
    // Positions are relative to the control as it stood before the step. The press at (50, 40)
    // pixels is (750, 600) twips and the first move reads (900, 675). The control then follows, so
    // ten more pixels to the right read 900 again and not 1050.
    EXPECT_EQ(log.events, (QStringList{"MouseDown(1,1,750,600)", "MouseMove(1,0,900,675)", "ControlChanged",
                                       "MouseMove(1,0,900,600)", "ControlChanged", "MouseUp(1,0,750,600)", "Click"}));
}

// 300 pixels are 4500 twips, more than the 1500 to the left and above, so both sides stop at 0.
// The move to the other side overshoots the far edges in the same way.
TEST_F(PointerTest, BodyDragStopsAtTheParentsEdges) {
    const QPoint start = At({50, 40});
    Press(start);
    MoveTo(start + QPoint(-300, -300));
    EXPECT_EQ(c->Left(), 0.0f);
    EXPECT_EQ(c->Top(), 0.0f);
    MoveTo(start + QPoint(450, 350));
    EXPECT_EQ(c->Left(), 6500.0f);  // 8000 - 1500
    EXPECT_EQ(c->Top(), 4800.0f);   // 6000 - 1200
    Release(last);

    // Wider than the parent: any step puts it at 8000 - 9000.
    c->Move(0, 0, 9000, 1200);
    const QPoint s2 = At({300, 40});
    Press(s2);
    MoveTo(s2 + QPoint(-1, 0));
    EXPECT_EQ(c->Left(), -1000.0f);
    Release(last);
}

TEST_F(PointerTest, NoDisplacementRaisesNothing) {
    EventLog log(*c);
    const QPoint start = At({50, 40});
    Press(start);
    // Sent straight to the control at the press position, with the left button reported as held,
    // so it is a drag step of zero length.
    QMouseEvent same(QEvent::MouseMove, QPointF(50, 40), c->mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &same);
    EXPECT_EQ(log.events, QStringList{"MouseDown"});
    Release(start);

    // The same in a resize step.
    Press(HandleCentre(Handle::RMiddle));
    log.Clear();
    short b = 1, s = 0;
    float x = 30, y = 30;  // the press position within the handle
    c->ResizeControl(b, s, x, y);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(c->ScaleWidth(), 1500.0f);
    Release(last);
}

// The press and the click are still reported; only the left button starts a drag.
TEST_F(PointerTest, RightButtonOnTheBodyMovesNothing) {
    EventLog log(*c);
    const QPoint start = At({50, 40});
    Press(start, Qt::RightButton);
    EXPECT_FALSE(c->Dragging());
    MoveTo(start + QPoint(10, 10));
    Release(last, Qt::RightButton);
    EXPECT_EQ(c->Left(), 1500.0f);
    EXPECT_EQ(log.events, (QStringList{"MouseDown", "MouseUp", "Click"}));
}

// The handler receives the button by reference and turns 1 into 2. No drag starts, so the control
// has to look at the button after raising the signal, not before.
TEST_F(PointerTest, MouseDownHandlerDecidesWhetherADragStarts) {
    QObject::connect(c, &ContainerDragSize::MouseDown, c, [](short& button, short&, float&, float&) { button = 2; });
    const QPoint start = At({50, 40});
    Press(start);
    EXPECT_FALSE(c->Dragging());
    MoveTo(start + QPoint(10, 10));
    EXPECT_EQ(c->Left(), 1500.0f);
    Release(last);
}

TEST_F(PointerTest, UnselectedControlDoesNotDrag) {
    c->setDraggable(false);
    EventLog log(*c);
    const QPoint start = At({50, 40});
    Press(start);
    MoveTo(start + QPoint(10, 10));
    Release(last);
    EXPECT_EQ(c->Left(), 1500.0f);
    EXPECT_EQ(log.events, (QStringList{"MouseDown", "MouseUp", "Click"}));
}

// The handle is hidden by the press, yet the moves must still arrive. The 7 pixels downwards have
// no effect, as this handle changes only the width.
TEST_F(PointerTest, RightHandleResizeKeepsFollowingAfterTheHandleHides) {
    c->Move(6000, 0, 1500, 1200);
    EventLog log(*c);
    const QPoint start = HandleCentre(Handle::RMiddle);
    Press(start);
    EXPECT_TRUE(c->Resizing());
    EXPECT_TRUE(c->HandleBox(Handle::RMiddle)->isHidden());
    EXPECT_EQ(MarkersShown(*c), 0);
    MoveTo(start + QPoint(30, 7));  // 450 twips to the right
    EXPECT_EQ(c->ScaleWidth(), 1950.0f);
    EXPECT_EQ(c->ScaleHeight(), 1200.0f);
    // One ControlChanged comes with the new extent and the other from the step itself, as the last
    // move at the edge shows.
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged", "ControlChanged"}));
    log.Clear();
    MoveTo(start + QPoint(60, 7));  // another 450: held at the parent's edge, 8000 - 6000
    EXPECT_EQ(c->ScaleWidth(), 2000.0f);
    // 2000 / 15 is 133.3: the widget has whole pixels, while ScaleWidth keeps the exact twips.
    EXPECT_EQ(c->width(), 133);
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged", "ControlChanged"}));
    log.Clear();
    MoveTo(start + QPoint(70, 7));  // the extent stays: only the step's own event
    EXPECT_EQ(log.events, QStringList{"ControlChanged"});
    log.Clear();
    Release(last);
    EXPECT_FALSE(c->Resizing());
    EXPECT_EQ(MarkersShown(*c), 8);
    EXPECT_TRUE(log.events.isEmpty());  // a resize raises nothing at the press or the release
    EXPECT_EQ(c->Left(), 6000.0f);
}

// With the minimum above the maximum, 1500 + 450 = 1950 is raised to 3000 and cut to 2000. In the
// second step 2000 - 75 = 1925 is raised to 2500, although only 2000 are left beside Left 6000.
TEST_F(PointerTest, HandleClampsByMinimumAndMaximum) {
    c->Move(6000, 0, 1500, 1200);
    c->setMinWidth(3000);
    c->setMaxWidth(2000);
    const QPoint start = HandleCentre(Handle::RMiddle);
    Press(start);
    MoveTo(start + QPoint(30, 0));
    EXPECT_EQ(c->ScaleWidth(), 2000.0f);
    Release(last);
    c->setMinWidth(2500);
    c->setMaxWidth(100000);
    const QPoint again = HandleCentre(Handle::RMiddle);
    Press(again);
    MoveTo(again + QPoint(-5, 0));
    EXPECT_EQ(c->ScaleWidth(), 2500.0f);  // past the parent's edge
    Release(last);
}

// 20 pixels down are 300 twips, so 1200 becomes 1500; the 25 pixels across are ignored.
TEST_F(PointerTest, BottomHandleChangesOnlyTheHeight) {
    const QPoint start = HandleCentre(Handle::BotMiddle);
    Press(start);
    MoveTo(start + QPoint(25, 20));
    Release(last);
    EXPECT_EQ(c->ScaleWidth(), 1500.0f);
    EXPECT_EQ(c->ScaleHeight(), 1500.0f);
}

// The height takes the new width, 1500 + 300 = 1800, whatever the upward movement.
TEST_F(PointerTest, CornerHandleMakesTheControlSquare) {
    c->Move(1500, 1500, 1500, 1000);
    const QPoint start = HandleCentre(Handle::RBotCorner);
    Press(start, Qt::RightButton);  // any button starts a resize
    EXPECT_TRUE(c->Resizing());
    MoveTo(start + QPoint(20, -47));  // +300, -705 twips
    EXPECT_EQ(c->ScaleWidth(), 1800.0f);
    EXPECT_EQ(c->ScaleHeight(), 1800.0f);
    Release(last, Qt::RightButton);
    EXPECT_FALSE(c->Resizing());
}

// Locking in the middle of a drag must also give up the mouse grab. The release still raises
// MouseUp and Click. The two moves after unlocking show that no drag state was left behind to
// resume.
TEST_F(PointerTest, SettingLockedEndsADragAndNothingMovesWithoutAButton) {
    EventLog log(*c);
    const QPoint start = At({50, 40});
    Press(start);
    ASSERT_TRUE(c->Dragging());
    c->setLocked(true);
    EXPECT_FALSE(c->Dragging());
    EXPECT_NE(QWidget::mouseGrabber(), c);
    EXPECT_EQ(MarkersShown(*c), 0);
    MoveTo(start + QPoint(10, 0));
    Release(last);
    EXPECT_EQ(log.events, (QStringList{"MouseDown", "MouseUp", "Click"}));
    c->setLocked(false);
    MoveTo(start + QPoint(30, 10));
    MoveTo(start + QPoint(40, 20));
    EXPECT_EQ(c->Left(), 1500.0f);
    EXPECT_EQ(c->Top(), 1500.0f);
}

// Draggable is set to false first, so that the markers seen afterwards come from the loaded
// values. Loaded as locked, the control shows its markers, while setLocked during a drag leaves
// them hidden. Pressing a handle hides them until the release, but no resize starts.
TEST_F(PointerTest, LoadedLockedSelectionShowsMarkersAndHandlesDoNothing) {
    common::MemoryPropertyBag bag;
    bag.SetRawValue("Draggable", "True");
    bag.SetRawValue("Locked", "True");
    c->setDraggable(false);
    c->ReadProperties(bag);
    EXPECT_TRUE(c->Locked());
    EXPECT_EQ(MarkersShown(*c), 8);
    const QPoint start = HandleCentre(Handle::RMiddle);
    Press(start);
    EXPECT_EQ(MarkersShown(*c), 0);
    MoveTo(start + QPoint(30, 0));
    EXPECT_EQ(c->ScaleWidth(), 1500.0f);
    Release(last);
    EXPECT_FALSE(c->Resizing());
    EXPECT_EQ(MarkersShown(*c), 8);
    // A body press on a locked control starts nothing.
    Press(At({50, 40}));
    EXPECT_FALSE(c->Dragging());
    Release(last);
}

// A plain QLabel does not accept a press, and Qt then offers it to the parent widget. The empty
// log shows that the control does not take such a press, or one on an anchor, as its own.
TEST_F(PointerTest, ContainedControlAndAnchorsTakeTheirOwnPresses) {
    auto* child = new QLabel(c);
    child->show();
    c->setResizeChild(true);
    EventLog log(*c);
    Press(child->mapTo(&top, QPoint(10, 10)));
    EXPECT_FALSE(c->Dragging());
    Release(last);
    const QWidget* anchor = c->AnchorBox(2);
    Press(anchor->mapTo(&top, QPoint(2, 2)));
    EXPECT_FALSE(c->Dragging());
    EXPECT_FALSE(c->Resizing());
    Release(last);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(c->Left(), 1500.0f);
}

TEST_F(PointerTest, PictureRaisesItsOwnEvents) {
    c->setPicVisible(true);
    c->setResizeChild(true);
    EventLog log(*c, true);
    const QWidget* pic = c->imgPicture();
    const QPoint start = pic->mapTo(&top, QPoint(4, 2));
    // This move comes before any button is down and is reported with button 0, which relies on the
    // picture's mouse tracking. The point (4, 2) in pixels reads as (60, 30) twips within the
    // picture.
    MoveTo(start);
    Press(start);
    EXPECT_FALSE(c->Dragging());
    MoveTo(start + QPoint(2, 0));
    Release(last);
    EXPECT_EQ(log.events, (QStringList{"PicMouseMove(0,0,60,30)", "PicMouseDown(1,0,60,30)", "PicMouseMove(1,0,90,30)",
                                       "PicMouseUp(1,0,90,30)", "PicClick"}));
    EXPECT_EQ(c->Left(), 1500.0f);
}

// QTest presses and releases Shift around the A, which gives the entries with 16. The key code for
// A is 65, while KeyPress carries the character, here 97 for a lower-case a. The Left key produces
// no character, so it has no KeyPress.
TEST_F(PointerTest, KeysRaiseKeyEvents) {
    EventLog log(*c);
    c->setFocus();
    QTest::keyClick(c, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(c, Qt::Key_Left);
    EXPECT_EQ(log.events, (QStringList{"KeyDown(16,1)", "KeyDown(65,1)", "KeyPress(97)", "KeyUp(65,1)", "KeyUp(16,0)",
                                       "KeyDown(37,0)", "KeyUp(37,0)"}));
}

// The second press arrives as a double click and raises DblClick in place of MouseDown, and the
// release after it raises no second Click. Draggable is off so that the presses start no drag.
TEST_F(PointerTest, DoubleClickOnTheSurface) {
    EventLog log(*c);
    c->setDraggable(false);
    QTest::mouseDClick(win, Qt::LeftButton, {}, At({50, 40}));
    EXPECT_EQ(log.events, (QStringList{"MouseDown", "MouseUp", "Click", "DblClick", "MouseUp"}));
}

// Plain QWidget calls in pixels must update the twips members too: 120 by 90 pixels become 1800 by
// 1350, and the position (20, 30) becomes (300, 450). The log is compared before the move, so it
// covers the resize alone.
TEST_F(PointerTest, ResizeFromOutsideTheSiteMembersIsTakenAsTheExtent) {
    EventLog log(*c);
    c->resize(120, 90);
    EXPECT_EQ(c->ScaleWidth(), 1800.0f);
    EXPECT_EQ(c->ScaleHeight(), 1350.0f);
    EXPECT_EQ(log.events, (QStringList{"Resize", "ControlChanged"}));
    c->move(20, 30);
    EXPECT_EQ(c->Left(), 300.0f);
    EXPECT_EQ(c->Top(), 450.0f);
}
