// The designer by keys: the arrow keys on the marked item, the tool box's pictures by keys.
#include "screens/designer_testing.h"
#include "screens/toolbox.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace screens;
using records::ControlKind;

namespace {
// The marked read-out's place and size, and its record's, as one rectangle each.
QRectF Geometry(const ContainerDragSize& box) { return {box.Left(), box.Top(), box.Width(), box.Height()}; }
QRectF Recorded(const records::ControlInfo& r) { return {r.Left, r.Top, r.Width, r.Height}; }
}  // namespace

// Arrows move the marked item eight pixels (120 twips), one with Ctrl; with Shift they move its right
// or bottom edge. Never past the surface's edges, never under the item's least size; the record
// follows at once and the screen counts as changed. The keys reach the designer from the item's
// element, its frame and the surface alike.
TEST(DesignerKeys, ArrowKeysMoveAndShiftArrowsSizeTheMarkedItem) {
    struct Case {
        const char* name;
        QPointF at;  // the read-out's centre, twips
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int presses;
        QRectF after;  // the read-out is 2190 x 870
    };
    const Case cases[] = {
        {"right", {3000, 3000}, Qt::Key_Right, {}, 1, {1905 + 120, 2565, 2190, 870}},
        {"up twice", {3000, 3000}, Qt::Key_Up, {}, 2, {1905, 2565 - 240, 2190, 870}},
        {"left by one pixel with Ctrl", {3000, 3000}, Qt::Key_Left, Qt::ControlModifier, 1, {1905 - 15, 2565, 2190, 870}},
        {"down, stops at the bottom", {3000, 8400}, Qt::Key_Down, {}, 3, {1905, 9000 - 870, 2190, 870}},
        {"left, stops at 0", {1200, 3000}, Qt::Key_Left, {}, 2, {0, 2565, 2190, 870}},
        {"right, stops at the right edge", {10800, 3000}, Qt::Key_Right, {}, 2, {12000 - 2190, 2565, 2190, 870}},
        {"wider", {3000, 3000}, Qt::Key_Right, Qt::ShiftModifier, 2, {1905, 2565, 2190 + 240, 870}},
        {"taller by one pixel", {3000, 3000}, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, 1,
         {1905, 2565, 2190, 870 + 15}},
        {"narrower, not under the least width", {3000, 3000}, Qt::Key_Left, Qt::ShiftModifier, 20, {1905, 2565, 500, 870}},
        {"lower, not under the least height", {3000, 3000}, Qt::Key_Up, Qt::ShiftModifier, 5, {1905, 2565, 2190, 500}},
        {"wider, not past the right edge", {10800, 3000}, Qt::Key_Right, Qt::ShiftModifier, 3,
         {9705, 2565, 12000 - 9705, 870}},
    };
    for (const Case& c : cases) {
        for (const char* from : {"element", "frame", "surface"}) {
            SCOPED_TRACE(std::string(c.name) + " from the " + from);
            DesignerFixture f;
            ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), static_cast<float>(c.at.x()), static_cast<float>(c.at.y())));
            QWidget* element = f.items.Element(ControlKind::LCD, 1);
            QTest::mouseClick(element, Qt::LeftButton, {}, QPoint(5, 5));
            ASSERT_TRUE(f.Box(1)->Draggable());
            f.state.ScreenSetupChanged = false;
            QList<QRectF> readOuts;
            f.designer.SetReadOut([&](const ContainerDragSize& b) { readOuts << Geometry(b); });
            QWidget* to = std::string_view(from) == "element" ? element
                          : std::string_view(from) == "frame" ? static_cast<QWidget*>(f.Box(1))
                                                              : &f.design;
            for (int k = 0; k < c.presses; ++k) QTest::keyClick(to, c.key, c.mods);
            EXPECT_EQ(Geometry(*f.Box(1)), c.after);
            EXPECT_EQ(Recorded(f.state.WorkingControls(1)), c.after);
            EXPECT_TRUE(f.state.ScreenSetupChanged);
            ASSERT_FALSE(readOuts.isEmpty());
            EXPECT_EQ(readOuts.last(), c.after);
            EXPECT_TRUE(f.Box(1)->Draggable()) << "still marked";
        }
    }
}

namespace {
// The marked read-out made wider than the 12000-twip surface, at `left`.
void Widen(DesignerFixture& f, float left) {
    f.Box(1)->setMaxWidth(20000);
    f.Box(1)->setWidth(12000 + 3210);
    f.Box(1)->Move(left, f.Box(1)->Top());
}
}  // namespace

// The arrows leave alone an item that is locked or not marked, an item at its bound, and everything
// on the cycle page; Alt+arrow is no designer key. Characters are no designer keys either, whatever
// their native codes ('.' is 46 and '%' 37 there, as Delete and the left arrow are).
TEST(DesignerKeys, WhatTheArrowsLeaveAlone) {
    struct Case {
        const char* name;
        std::function<void(DesignerFixture&)> before;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        quint32 native;
    };
    const Case cases[] = {
        {"a locked item", [](DesignerFixture& f) { f.designer.ToggleLock(); }, Qt::Key_Right, {}, 0},
        {"no mark", [](DesignerFixture& f) { f.designer.ClearAllContainerFocus(); }, Qt::Key_Right, {}, 0},
        {"the cycle page", [](DesignerFixture& f) { f.onDesign = false; }, Qt::Key_Down, {}, 0},
        {"Alt", [](DesignerFixture&) {}, Qt::Key_Left, Qt::AltModifier, 0},
        {"at the top already", [](DesignerFixture& f) { f.Box(1)->Move(f.Box(1)->Left(), 0); }, Qt::Key_Up, {}, 0},
        {"wider than the surface, left", [](DesignerFixture& f) { Widen(f, 0); }, Qt::Key_Left, {}, 0},
        {"wider than the surface, right", [](DesignerFixture& f) { Widen(f, 0); }, Qt::Key_Right, {}, 0},
        {"taller than the surface, up",
         [](DesignerFixture& f) {
             f.Box(1)->setMaxHeight(20000);
             f.Box(1)->setHeight(9000 + 600);
             f.Box(1)->Move(f.Box(1)->Left(), 0);
         },
         Qt::Key_Up, {}, 0},
        {"a period", [](DesignerFixture&) {}, Qt::Key_Period, {}, 0x2E},
        {"a percent sign", [](DesignerFixture&) {}, Qt::Key_Percent, Qt::ShiftModifier, 0x25},
        {"an apostrophe", [](DesignerFixture&) {}, Qt::Key_Apostrophe, {}, 0x27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 3000, 3000));
        QWidget* element = f.items.Element(ControlKind::LCD, 1);
        QTest::mouseClick(element, Qt::LeftButton, {}, QPoint(5, 5));
        c.before(f);
        const QRectF before = Geometry(*f.Box(1));
        f.state.ScreenSetupChanged = false;
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, 0, c.native, 0);
        QCoreApplication::sendEvent(element, &press);
        ASSERT_NE(f.Box(1), nullptr) << "deleted";
        EXPECT_EQ(Geometry(*f.Box(1)), before);
        EXPECT_FALSE(f.state.ScreenSetupChanged);
    }
}

// An item wider than the surface keeps its left edge on it: an arrow never pushes it off to the left,
// and one placed off it (a screen saved so) comes back with the first move.
TEST(DesignerKeys, AnItemWiderThanTheSurfaceKeepsItsLeftEdgeOnIt) {
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
        SCOPED_TRACE(key == Qt::Key_Right ? "right" : "left");
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 3000, 3000));
        QWidget* element = f.items.Element(ControlKind::LCD, 1);
        QTest::mouseClick(element, Qt::LeftButton, {}, QPoint(5, 5));
        Widen(f, -3210);
        QTest::keyClick(element, key);
        EXPECT_FLOAT_EQ(f.Box(1)->Left(), 0);
        EXPECT_FLOAT_EQ(f.state.WorkingControls(1).Left, 0);
        QTest::keyClick(element, key);
        EXPECT_FLOAT_EQ(f.Box(1)->Left(), 0);
    }
}

// An item moved and sized by the arrow keys, saved, reads back and is built where it was put.
TEST(DesignerKeys, AnItemPlacedByKeysAndSavedReopensWhereItWasPut) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.dat"));
    QRectF placed;
    {
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 3000, 3000));
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Label"), 9000, 7000));
        QWidget* gauge = f.items.Element(ControlKind::Car, 1);
        QTest::mouseClick(gauge, Qt::LeftButton, {}, QPoint(5, 5));
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}) QTest::keyClick(gauge, key);
        QTest::keyClick(gauge, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(gauge, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
        placed = Geometry(*f.Box(1));
        EXPECT_EQ(placed, QRectF(1485 + 240, 1792 + 120, 3030 - 120, 2415 + 15));
        ASSERT_TRUE(f.commands.SaveControlScreen(path, false));
    }
    DesignerFixture reopened;
    reopened.commands.ReadControlsINI(path, false);
    reopened.items.SetupDesignScreen();
    reopened.commands.SetupConfiguration();
    ASSERT_NE(reopened.Box(1), nullptr);
    EXPECT_EQ(reopened.Box(1)->property("Tag").toString(), QStringLiteral("Car"));
    EXPECT_EQ(Geometry(*reopened.Box(1)), placed);
}

// The tool box by keys: the arrows walk its pictures three to a row, Enter and Space take the kind
// as they come up (once for a held key), F6 asks for the design page. Taken, the kind is added where it covers no
// other item, marked, and the arrows move it at once.
TEST(DesignerKeys, TheToolBoxsKindsAreAddedByKeys) {
    DesignerFixture f;
    frmToolBox box(f.items.Env());
    QSignalSpy chosen(&box, &frmToolBox::kindChosen);
    QSignalSpy design(&box, &frmToolBox::designAsked);
    QObject::connect(&box, &frmToolBox::kindChosen, &f.designer, &Designer::AddFromToolBox);
    box.show();
    const auto focused = [&] { return box.focusWidget() ? box.focusWidget()->property("Tag").toString() : QString(); };
    const auto key = [&](Qt::Key k, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, k, {}, QString(), repeat), release(QEvent::KeyRelease, k, {}, QString(), repeat);
        QCoreApplication::sendEvent(box.focusWidget(), &press);
        QCoreApplication::sendEvent(box.focusWidget(), &release);
    };
    box.FocusPictures();
    EXPECT_EQ(focused(), QStringLiteral("Label"));
    struct Step {
        Qt::Key key;
        const char* then;
    };
    // Label, StripChart, RPM Graph / Text, LCD, LED / Prog1, Prog2, Prog3 / ... / Toggle, PushButton, Car.
    const Step walk[] = {{Qt::Key_Left, "Label"}, {Qt::Key_Up, "Label"},  {Qt::Key_Right, "StripChart"},
                         {Qt::Key_Down, "LCD"},   {Qt::Key_Left, "Text"}, {Qt::Key_Left, "Text"},
                         {Qt::Key_Right, "LCD"},  {Qt::Key_Right, "LED"}, {Qt::Key_Right, "LED"},
                         {Qt::Key_Down, "Prog3"}, {Qt::Key_Down, "PilotLightSql"}, {Qt::Key_Down, "Car"},
                         {Qt::Key_Down, "Car"},   {Qt::Key_Left, "PushButton"}, {Qt::Key_Up, "PilotLight"}};
    for (const Step& s : walk) {
        key(s.key);
        EXPECT_EQ(focused(), QLatin1String(s.then)) << s.then;
    }
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 1900, 1400));  // where the tool box's adds land
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, {});
    QCoreApplication::sendEvent(box.focusWidget(), &down);
    EXPECT_EQ(chosen.count(), 0) << "taken as the key comes up";
    key(Qt::Key_Return, true);  // held: the key's repeats take nothing
    EXPECT_EQ(chosen.count(), 0);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, {});
    QCoreApplication::sendEvent(box.focusWidget(), &up);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("PilotLight"));
    ASSERT_NE(f.Box(2), nullptr);
    EXPECT_EQ(f.Box(2)->property("Tag").toString(), QStringLiteral("PilotLight"));
    EXPECT_FALSE(Geometry(*f.Box(2)).intersects(Geometry(*f.Box(1))));
    EXPECT_TRUE(f.Box(2)->Draggable());
    EXPECT_FALSE(f.Box(1)->Draggable());
    EXPECT_EQ(f.designer.SelectedControl(), f.Box(2));
    const float left = f.Box(2)->Left();
    f.designer.KeyDown(39, 0);  // the right arrow, as the new item's frame passes it on
    EXPECT_FLOAT_EQ(f.Box(2)->Left(), left + 120);
    EXPECT_FLOAT_EQ(f.state.WorkingControls(2).Left, left + 120);

    key(Qt::Key_Space);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(f.state.ControlCount, 3);
    key(Qt::Key_F6);
    EXPECT_EQ(design.count(), 1);
    f.onDesign = false;  // nothing is added on the cycle page
    key(Qt::Key_Enter);
    EXPECT_EQ(f.state.ControlCount, 3);
}
