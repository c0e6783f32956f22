/*
 * Drives the screen designer through a test fixture that holds the screen state, the items, the
 * item adder, the designer and a scripted dialog box, and checks what selecting, dragging, menus,
 * keys, paste and drops leave behind. Most tests add an item, clear ScreenSetupChanged, send Qt
 * mouse or key events or call the designer directly, then compare the container on the surface
 * with its entry in WorkingControls. An item has to be marked by a press and release before a
 * command can act on it. Positions are in twips on a 12000 x 9000 pane, while mouse points are in
 * pixels.
 */
#include "screens/designer.h"
#include "screens/designer_testing.h"

#include "common/olecolor.h"
#include "controls/tessaro/containerdragsize.h"
#include "controls/plotvane/graph.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/strip.h"
#include "screens/stripchartitem.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <functional>
#include <string_view>
#include <gtest/gtest.h>

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

TEST(Designer, DraggingMovesTheItemWithinThePaneAndRecordsOnRelease) {
    struct Case {
        const char* name;
        // A pixel is 15 twips, so {20, 10} adds 300 and 150: 1485 + 300 = 1785 and 792 + 150 =
        // 942. The other two cases overshoot the pane, -6000 and +30000 twips, and stop at 0, 0
        // and at the pane's size less the item's: 8970 and 6585.
        QPoint by;        // pixels
        float left, top;  // twips afterwards
    };
    // The car's container starts at 1485, 792, 3030 x 2415 twips.
    const Case cases[] = {
        {"a step", {20, 10}, 1785, 942},
        {"past the left and top", {-400, -400}, 0, 0},
        {"past the right and bottom", {2000, 2000}, 12000 - 3030, 9000 - 2415},
    };
    for (const Case& c : cases) {
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 3000, 2000));
        // Adding the item is a change of its own, so the flag is cleared here; what the end of the
        // loop finds set must come from the drag.
        f.state.ScreenSetupChanged = false;
        QWidget* gauge = f.items.Element(ControlKind::Car, 1);
        QTest::mousePress(gauge, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseMove(gauge, QPoint(50, 50) + c.by);
        // While the button is held the record keeps the old place. Code that reads WorkingControls
        // during a drag therefore sees where the item was, not where the pointer has taken it.
        EXPECT_FLOAT_EQ(f.state.WorkingControls(1).Left, 1485) << c.name;  // not before the release
        QTest::mouseRelease(gauge, Qt::LeftButton, {}, QPoint(50, 50) + c.by);
        EXPECT_FLOAT_EQ(f.Box(1)->Left(), c.left) << c.name;
        EXPECT_FLOAT_EQ(f.Box(1)->Top(), c.top) << c.name;
        EXPECT_FLOAT_EQ(f.state.WorkingControls(1).Left, c.left) << c.name;
        EXPECT_FLOAT_EQ(f.state.WorkingControls(1).Top, c.top) << c.name;
        // Draggable is how the tests read the mark: the dragged item stays marked and selected
        // after the release, ready for the next key or menu command.
        EXPECT_TRUE(f.Box(1)->Draggable()) << c.name;
        EXPECT_TRUE(f.state.ScreenSetupChanged) << c.name;
        EXPECT_EQ(f.designer.SelectedControl(), gauge);
    }
}

TEST(Designer, AZeroMoveAndAFramePressChangeNothing) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 3000, 2000));
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Toggle"), 6000, 6000));
    QWidget* led = f.items.Element(ControlKind::LCD, 1);
    f.state.ScreenSetupChanged = false;
    // Drag takes the starting point in the widget and then the distance. A distance of {0, 0} is a
    // plain click: it marks the item but must not count as a change of the screen.
    DesignerFixture::Drag(led, {10, 10}, {0, 0});
    EXPECT_FALSE(f.state.ScreenSetupChanged);
    EXPECT_TRUE(f.Box(1)->Draggable());
    // A press on the other item's frame clears every mark and does not move it; its release marks it.
    const float left = f.Box(2)->Left();
    // The point (2, 2) lies on the container's own edge, so the event goes to the container and
    // not to the element inside it.
    QTest::mousePress(f.Box(2), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(f.Box(1)->Draggable());
    QTest::mouseMove(f.Box(2), QPoint(40, 40));
    QTest::mouseRelease(f.Box(2), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FLOAT_EQ(f.Box(2)->Left(), left);
    EXPECT_TRUE(f.Box(2)->Draggable());
    // After a press on the frame the selection is the container itself; after a press on an
    // element it is that element, as in the dragging test. Code using SelectedControl has to cope
    // with both.
    EXPECT_EQ(f.designer.SelectedControl(), f.Box(2));
}

TEST(Designer, KeysCutCopyPasteAndDelete) {
    struct Case {
        int key, shift;
        bool deletes;
    };
    // Shift is a sum of bits, 1 for Shift and 2 for Ctrl, so 3 is both. Delete works alone, with
    // Shift and with both, but not with Ctrl alone, and X with both keys down is not a cut.
    const Case deletes[] = {{46, 0, true}, {46, 1, true}, {46, 3, true}, {46, 2, false}, {88, 3, false}};
    for (const Case& c : deletes) {
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("PilotLight"), 3000, 3000));
        // A pilot light is drawn on its container's picture, so that picture takes the click which
        // marks the item.
        DesignerFixture::Drag(f.Box(1)->imgPicture(), {5, 5}, {0, 0});
        f.designer.KeyDown(c.key, c.shift);
        EXPECT_EQ(f.Box(1) == nullptr, c.deletes) << c.key << " " << c.shift;
    }

    DesignerFixture f;
    // With nothing cut or copied yet, a paste adds no item and leaves the count at 0.
    f.designer.KeyDown(86, 2);  // Ctrl+V before any copy
    EXPECT_EQ(f.state.ControlCount, 0);
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("StripChart"), 4000, 4000));
    DesignerFixture::Drag(f.items.Element(ControlKind::StripChart, 1), {30, 30}, {0, 0});
    f.designer.KeyDown(88, 2);  // Ctrl+X
    EXPECT_EQ(f.Box(1), nullptr);
    // The screen-wide strip chart flag has to fall with the item. If it stayed set, the screen
    // would go on claiming a chart that is no longer there.
    EXPECT_FALSE(f.state.StripChartOnScreen);
    EXPECT_FALSE(f.state.WorkingControls(1).ContainerInfoGood);
    // A cut empties the item's slot but does not lower the count. An index up to ControlCount can
    // thus have no container, which is why loops over the items test Box(i) for null.
    EXPECT_EQ(f.state.ControlCount, 1);
    // The selection is dropped along with the widget, so a later command has no deleted item to
    // act on.
    EXPECT_EQ(f.designer.SelectedControl(), nullptr);
    f.designer.KeyDown(86, 2);  // Ctrl+V: the strip chart as it was cut, at (100, 100)
    ASSERT_NE(f.Box(1), nullptr);
    EXPECT_FLOAT_EQ(f.Box(1)->Left(), 100);
    EXPECT_FLOAT_EQ(f.Box(1)->Width(), 5430);
    EXPECT_TRUE(f.state.StripChartOnScreen);
    // After a drop from the tool box the paste is gone until the next cut or copy.
    f.adder.DropKind(QStringLiteral("Label"), 3000, 3000);
    f.designer.KeyDown(86, 2);
    EXPECT_EQ(f.state.ControlCount, 3);
    // Keys on an instrument: Delete deletes, the key-up goes to the window's handler.
    QList<int> keysUp;
    f.designer.SetFormKeyHandler([&](int k, int) { keysUp << k; });
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 6000, 6000));
    // The count just after the add serves as the new gauge's index, since earlier steps have
    // already used lower ones.
    const int car = f.state.ControlCount;
    QWidget* gauge = f.items.Element(ControlKind::Car, 1);
    DesignerFixture::Drag(gauge, {30, 30}, {0, 0});
    // keyClick sends a press and a release. The handler sees the release, and the list is checked
    // before Delete is sent, so it holds nothing but Esc, code 27.
    QTest::keyClick(gauge, Qt::Key_Escape);
    EXPECT_EQ(keysUp, QList<int>{27});
    QTest::keyClick(gauge, Qt::Key_Delete);
    EXPECT_EQ(f.Box(car), nullptr);
    // The keys do nothing while the cycle page is on show.
    f.onDesign = false;
    f.designer.KeyDown(46, 0);
    EXPECT_NE(f.Box(1), nullptr);
}

// A paste gives back the item as it was cut or copied (size, border, settings), whatever came to its
// container and record between: deleted, its index taken again, the screen resequenced as a save does.
TEST(Designer, APasteGivesBackTheItemAsItWasCutOrCopied) {
    struct Case {
        const char* what;
        // Each step tries to spoil what the first cut or copy took: by pasting and cutting again,
        // by deleting, or by renumbering the records. The paste that follows has to find the
        // settings untouched.
        std::function<void(DesignerFixture&)> between;  // after the first cut or copy, before the paste
        bool cut;
    };
    // A press and release on the container's edge marks the item without moving it, whatever its
    // kind.
    const auto select = [](DesignerFixture& f, ContainerDragSize* box) {
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, 2));
    };
    const Case cases[] = {
        {"cut, paste", [](DesignerFixture&) {}, true},
        {"cut, paste, cut the pasted one",
         [&](DesignerFixture& f) {
             f.designer.Paste();
             // The pasted item is found through the adder, because its index need not be the one
             // it had before the cut. The second cut then takes its copy from a pasted item, so a
             // setting lost in the first paste would show in the last one.
             select(f, f.adder.Added());
             f.designer.Cut();
         },
         true},
        {"cut, delete another", [&](DesignerFixture& f) {
             // Deleting the LCD must not replace the label held for the paste: Delete removes an
             // item but does not take a copy.
             select(f, f.Box(2));
             f.designer.Delete();
         }, true},
        {"cut, resequenced", [](DesignerFixture& f) { f.commands.ResequenceControlInfo(); }, true},
        {"copy, then the source cut", [](DesignerFixture& f) { f.designer.Delete(); }, false},
    };
    for (const Case& c : cases) {
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Label"), 3000, 3000));
        ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 8000, 6000));
        // Both sizes are whole pixels, 85 x 40 at 15 twips each, so they come back from the widget
        // without rounding.
        f.Box(1)->SetExtent(1275, 600);
        // This is a reference into the live records, so the lines below change the item's stored
        // settings directly, not a copy of them.
        ControlInfo& r = f.state.WorkingControls(1);
        r.Description = QStringLiteral("Oil temperature");
        r.FontSize = 14;
        r.ForeColor = 255;
        select(f, f.Box(1));
        f.designer.SetBorder(1);
        ASSERT_EQ(f.Box(1)->Appearance(), 1);
        // The values are copied out before the cut, because the reference would show whatever the
        // slot holds afterwards. The copy is taken after SetBorder and so includes the new border.
        const ControlInfo before = r;
        c.cut ? f.designer.Cut() : f.designer.Copy();
        if (c.cut) ASSERT_EQ(f.Box(1), nullptr) << c.what;
        c.between(f);
        f.designer.Paste();
        ContainerDragSize* box = f.adder.Added();
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_FLOAT_EQ(box->Width(), 1275) << c.what;
        EXPECT_FLOAT_EQ(box->Height(), 600) << c.what;
        EXPECT_EQ(box->Appearance(), 1) << c.what;
        // The record is looked up by the container's Index property. A paste may land in another
        // slot than 1, where the old record would prove nothing.
        const ControlInfo& pasted = f.state.WorkingControls(box->property("Index").toInt());
        // The raw text is trimmed before it is compared, so padding around the description does
        // not matter.
        EXPECT_EQ(pasted.Description.Raw().trimmed(), "Oil temperature") << c.what;
        EXPECT_FLOAT_EQ(pasted.FontSize, 14) << c.what;
        EXPECT_EQ(pasted.ForeColor, 255) << c.what;
        EXPECT_EQ(pasted.ChildType.Raw().trimmed(), before.ChildType.Raw().trimmed()) << c.what;
        EXPECT_TRUE(pasted.ContainerInfoGood) << c.what;
    }
}

// Cut then Paste of an item of each kind gives back its record whole (all but its place and numbers),
// its size and border, and what its display shows: an RPM graph's line width and X grid, a strip
// chart's channels.
TEST(Designer, CutThenPasteGivesBackEverySettingOfEveryKind) {
    const char* const kinds[] = {"Car", "Text", "LCD", "Label", "LED", "StripChart", "Prog1", "Prog2",
                                 "Prog3", "RPM Graph", "PilotLight", "PilotLightSql", "PilotLight3D", "PushButton", "Toggle"};
    for (const char* kindText : kinds) {
        SCOPED_TRACE(kindText);
        const QString kind = QString::fromLatin1(kindText);
        // A fresh screen for each kind keeps one kind's item, limits and held copy from affecting
        // the next.
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(kind, 4000, 4000));
        f.Box(1)->SetExtent(3300, 2700);
        ControlInfo& r = f.state.WorkingControls(1);
        // The same fields are set for every kind, including those whose display has no use for
        // them. The paste has to carry the whole record and not just the part its kind shows.
        r.Description = QStringLiteral("Set by the operator");
        r.NormalColor = 0x123456;
        r.HighValue = 7777;
        r.DataSetLineWidth(1) = 2;
        r.DataSetLineWidth(2) = 3;
        r.DrawXGrid = true;
        r.NumXGridLines = 4;
        r.NumSignals = 2;
        r.DataSetHigh(2) = 55.5f;
        QTest::mousePress(f.Box(1), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseRelease(f.Box(1), Qt::LeftButton, {}, QPoint(2, 2));
        f.designer.SetBorder(1);
        // Not const, because the place, size and numbers are overwritten below before the records
        // are compared.
        ControlInfo before = r;
        f.designer.Cut();
        ASSERT_EQ(f.Box(1), nullptr);
        f.designer.Paste();
        ContainerDragSize* box = f.adder.Added();
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->Width(), 3300);
        EXPECT_FLOAT_EQ(box->Height(), 2700);
        EXPECT_EQ(box->Appearance(), 1);
        const ControlInfo& pasted = f.state.WorkingControls(box->property("Index").toInt());
        // A pasted item may get a new place, container number and number within its kind. Those
        // fields and the size are levelled with the pasted record so that the comparison of whole
        // records covers all the others; a field added to ControlInfo and its comparison is then
        // checked here without further work.
        before.Left = pasted.Left;
        before.Top = pasted.Top;
        before.Width = pasted.Width;
        before.Height = pasted.Height;
        before.ContainerIndex = pasted.ContainerIndex;
        before.ChildIndex = pasted.ChildIndex;
        EXPECT_FLOAT_EQ(pasted.Width, 3300);
        EXPECT_EQ(pasted.ContainerBorderStyle, 1);
        EXPECT_TRUE(pasted == before);
        EXPECT_EQ(pasted.DataSetLineWidth(1), 2);
        EXPECT_TRUE(pasted.DrawXGrid);
        if (kind == QLatin1String("RPM Graph")) {
            // ChildIndex numbers the elements of one kind, while the container index runs over all
            // items, so the element is looked up with the former.
            auto* graph = f.items.ElementAs<Graph>(ControlKind::RPMGraph, pasted.ChildIndex);
            ASSERT_NE(graph, nullptr);
            // The graph's data set properties refer to the data set chosen last, so number 1 is
            // chosen before its line width is read.
            graph->setDataSetNumber(1);
            EXPECT_EQ(graph->DataSetLineWidth(), 2);
            EXPECT_TRUE(graph->DrawXGrid());
            EXPECT_EQ(graph->NumXGridLines(), 4);
        }
        if (kind == QLatin1String("StripChart")) {
            auto* frame = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, pasted.ChildIndex);
            ASSERT_NE(frame, nullptr);
            display::Strip& chart = *frame->Chart();
            EXPECT_EQ(chart.NumChannels(), 2);
            // Channels count from 0 and the record's data sets from 1: data set 2, given width 3
            // above, is read back here as channel 1.
            chart.setChannel(1);
            EXPECT_EQ(chart.ChannelLineWidth(), 3);
            EXPECT_EQ(chart.Caption(), QStringLiteral("Signal 1"));
            EXPECT_TRUE(f.state.StripChartOnScreen);
        }
    }
}

// Pastes of one copied read-out: each lands clear of the items before it, none stacked on another,
// and those past the kind's limit of 20 are refused with the limit named.
TEST(Designer, PastesStepAsideAndStopAtTheKindsLimitWithAWord) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 3000, 3000));
    DesignerFixture::Drag(f.items.Element(ControlKind::LCD, 1), {10, 10}, {0, 0});
    f.designer.KeyDown(67, 2);  // Ctrl+C
    // The original is the first of the 20 allowed, so 19 of the 22 pastes succeed and the last 3
    // are refused, each with a message.
    for (int k = 0; k < 22; ++k) f.designer.KeyDown(86, 2);  // Ctrl+V
    // A set keeps equal corners once. Two pastes on the same spot would leave it with fewer than
    // 20 entries, even with 20 items on the screen.
    QSet<QPair<float, float>> corners;
    int items = 0;
    for (int i = 1; i <= f.state.ControlCount; ++i)
        if (ContainerDragSize* box = f.Box(i)) {
            ++items;
            corners.insert({box->Left(), box->Top()});
            // Stepping aside must move the record along with the container; otherwise the item
            // would return to its unshifted place when the screen is built from the records.
            EXPECT_FLOAT_EQ(f.state.WorkingControls(i).Left, box->Left()) << i;
            EXPECT_FLOAT_EQ(f.state.WorkingControls(i).Top, box->Top()) << i;
            EXPECT_LE(box->Left() + box->Width(), 12000) << i;
            EXPECT_LE(box->Top() + box->Height(), 9000) << i;
        }
    EXPECT_EQ(items, 20);
    EXPECT_EQ(corners.size(), 20) << "no paste stacked on another item";
    // Different corners alone do not rule out a partial overlap, so each pair is compared once.
    // These rectangles are in whole pixels, and two that merely lie side by side do not intersect.
    for (int i = 1; i <= f.state.ControlCount; ++i)
        for (int j = i + 1; j <= f.state.ControlCount; ++j)
            if (ContainerDragSize *a = f.Box(i), *b = f.Box(j); a && b)
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << i << " covers " << j;
    const QStringList said = f.script.MessageTexts();
    ASSERT_EQ(said.size(), 3);
    for (const QString& text : said) {
        EXPECT_TRUE(text.contains("at most 20 items of the kind LCD")) << text.toStdString();
        EXPECT_TRUE(dialogs::BreaksAreCrLf(text));
    }
}

// A screen with a gauge, a read-out, a strip chart and an RPM graph: the strip chart and the graph cut
// and pasted, a label dropped beside the gauge and a kind taken from the tool box by keys each land
// where they cover no other item, the record holding the place.
TEST(Designer, EveryAddLandsWhereItCoversNoOther) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 1900, 1400));        // 385, 192 to 3415, 2607
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 5000, 700));         // 3905, 265 to 6095, 1135
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("StripChart"), 8500, 6500));  // 5785, 4400 to 11215, 8600
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("RPM Graph"), 2000, 7000));   // 1220, 6107 to 2780, 7892
    // The zero drag marks the element, then Ctrl+X and Ctrl+V run on it. The 1 is the number
    // within the kind, so this works for the sole strip chart and the sole graph alike.
    const auto cutAndPaste = [&](ControlKind kind) {
        DesignerFixture::Drag(f.items.Element(kind, 1), {20, 20}, {0, 0});
        f.designer.KeyDown(88, 2);
        f.designer.KeyDown(86, 2);
    };
    struct Way {
        const char* name;
        std::function<void()> add;
    };
    // The ways run in this order on one screen, so every add has to avoid what the earlier ones
    // placed as well as the first four items. The label's drop point is 300 twips right of the
    // gauge's edge at 3415 and level with its middle.
    const Way ways[] = {
        {"a strip chart pasted", [&] { cutAndPaste(ControlKind::StripChart); }},
        {"an RPM graph pasted", [&] { cutAndPaste(ControlKind::RPMGraph); }},
        {"a label dropped beside the gauge", [&] { f.adder.DropKind(QStringLiteral("Label"), 3715, 1400); }},
        {"a read-out from the tool box", [&] { f.designer.AddFromToolBox(QStringLiteral("LED")); }},
    };
    for (const Way& way : ways) {
        way.add();
        ContainerDragSize* added = f.adder.Added();
        ASSERT_NE(added, nullptr) << way.name;
        const QRectF at(added->Left(), added->Top(), added->Width(), added->Height());
        // Stepping aside may not push an item over the pane's edge, so a free place counts only if
        // the whole item fits in it.
        EXPECT_TRUE(QRectF(0, 0, 12000, 9000).contains(at)) << way.name;
        const ControlInfo& r = f.state.WorkingControls(added->property("Index").toInt());
        EXPECT_EQ(QPointF(r.Left, r.Top), at.topLeft()) << way.name;
        // Empty slots and the new item itself are passed over. QRectF does not count a shared edge
        // as an intersection, so items may touch.
        for (int i = 1; i <= f.state.ControlCount; ++i)
            if (ContainerDragSize* other = f.Box(i); other && other != added)
                EXPECT_FALSE(at.intersects(QRectF(other->Left(), other->Top(), other->Width(), other->Height())))
                    << way.name << " covers item " << i << " (" << other->property("Tag").toString().toStdString() << ")";
    }
}

TEST(Designer, ContextMenuLockAndBorder) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Prog1"), 3000, 3000));
    QWidget* bar = f.items.Element(ControlKind::Prog1, 1);
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(5, 5));
    QMenu* menu = f.designer.ContextMenu();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // Entries are found by their present text, because the lock entry is one action whose text
    // changes. A null result means that no entry reads so at the moment.
    const auto action = [&](const QString& text) -> QAction* {
        for (QAction* a : menu->actions()) if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_NE(action(QStringLiteral("Lock Control")), nullptr);
    // Nothing has been cut or copied on this screen, so there is nothing to paste and the entry is
    // greyed.
    EXPECT_FALSE(action(QStringLiteral("&Paste"))->isEnabled());
    f.state.ScreenSetupChanged = false;
    f.designer.ToggleLock();
    EXPECT_TRUE(f.Box(1)->Locked());
    // Locking does not mark the screen as changed, so leaving after it alone would not bring up
    // the question about saving.
    EXPECT_FALSE(f.state.ScreenSetupChanged);
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(bar, Qt::RightButton, {}, QPoint(5, 5));
    menu->hide();
    EXPECT_EQ(action(QStringLiteral("Unlock Control"))->text(), QStringLiteral("Unlock Control"));
    // A locked item is not dragged.
    const float left = f.Box(1)->Left();
    DesignerFixture::Drag(bar, {5, 5}, {30, 30});
    EXPECT_FLOAT_EQ(f.Box(1)->Left(), left);
    // The lock stops dragging but not the border command. The change flag was still clear after
    // the lock, so this is the step that sets it.
    f.designer.SetBorder(1);
    EXPECT_EQ(f.Box(1)->Appearance(), 1);
    EXPECT_EQ(f.state.WorkingControls(1).ContainerBorderStyle, 1);
    EXPECT_TRUE(f.state.ScreenSetupChanged);
    // A right click on the empty design surface opens the screen file menu.
    QTest::mouseRelease(&f.design, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_TRUE(f.designer.FileMenu()->isVisible());
    f.designer.FileMenu()->hide();
}

TEST(Designer, ContextMenuOpensAtTheClick) {
    // A right click 10 x 6 pixels into the element: the menu's place is the container's place plus the
    // element's offset plus the click, in twips, whatever the kind.
    for (const char* kind : {"Prog1", "Prog3", "LCD", "Car"}) {
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QLatin1String(kind), 3000, 3000)) << kind;
        QWidget* element = f.items.Element(records::KindOf(QLatin1String(kind)), 1);
        ASSERT_NE(element, nullptr) << kind;
        QTest::mousePress(element, Qt::RightButton, {}, QPoint(10, 6));
        QTest::mouseRelease(element, Qt::RightButton, {}, QPoint(10, 6));
        f.designer.ContextMenu()->hide();
        // The place is kept after the menu is hidden, so it can be read here.
        const QPointF at = f.designer.LastMenuPosition();
        // For an element 4 pixels inside its container, a click at 10 gives Left + 14 * 15 = Left
        // + 210 twips. Leaving out the element's offset would open the menu a little to the left
        // of the pointer.
        EXPECT_FLOAT_EQ(at.x(), f.Box(1)->Left() + common::PixelsToTwips(element->x() + 10)) << kind;
        EXPECT_FLOAT_EQ(at.y(), f.Box(1)->Top() + common::PixelsToTwips(element->y() + 6)) << kind;
    }
}

TEST(Designer, EveryKindOpensTheItemMenuOnItsElementAndOnItsFrame) {
    // Right clicks as the window delivers them: a press that the pressed widget does not take goes on to
    // its parents, and the release follows it.
    const char* const kinds[] = {"Car",        "Text",          "LCD",          "LED",        "Label",
                                 "Prog1",      "Prog2",         "Prog3",        "StripChart", "RPM Graph",
                                 "PilotLight", "PilotLightSql", "PilotLight3D", "PushButton", "Toggle"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QLatin1String(kind), 4000, 4000));
        ContainerDragSize* box = f.Box(1);
        QWidget* element = f.items.Element(records::KindOf(QLatin1String(kind)), 1);
        // Some kinds have no element of their own and are drawn on the container's picture; for
        // them the picture stands in.
        if (!element) element = box->imgPicture();
        ASSERT_NE(element, nullptr);
        // Both menus are hidden first, so what is visible afterwards was opened by this click. The
        // result pairs the item menu with the file menu, and having both checked catches a click
        // that also reaches the surface behind the item.
        const auto rightClick = [&](QWidget* w, QPoint at) {
            f.designer.ContextMenu()->hide();
            f.designer.FileMenu()->hide();
            QTest::mousePress(w, Qt::RightButton, {}, at);
            QTest::mouseRelease(w, Qt::RightButton, {}, at);
            const bool item = f.designer.ContextMenu()->isVisible(), file = f.designer.FileMenu()->isVisible();
            f.designer.ContextMenu()->hide();
            f.designer.FileMenu()->hide();
            return std::pair{item, file};
        };
        EXPECT_EQ(rightClick(element, QPoint(element->width() / 2, element->height() / 2)), std::pair(true, false))
            << "on the element";
        // The selection may be the container or anything inside it, depending on which widget took
        // the press; either one leads to the same item.
        EXPECT_TRUE(f.designer.SelectedControl() && (f.designer.SelectedControl() == box || box->isAncestorOf(f.designer.SelectedControl())));
        // The frame: the container's own edge, outside its element.
        const QPoint edge = element->mapTo(box, QPoint(0, element->height() / 2)) - QPoint(1, 0);
        // Makes sure that the point really misses the element and its children, or the next click
        // would just repeat the one above.
        ASSERT_EQ(box->childAt(edge) == element || (box->childAt(edge) && element->isAncestorOf(box->childAt(edge))), false);
        EXPECT_EQ(rightClick(box, edge), std::pair(true, false)) << "on the frame";
        EXPECT_TRUE(f.designer.SelectedControl() && (f.designer.SelectedControl() == box || box->isAncestorOf(f.designer.SelectedControl())));
    }
}

// The grab handles are part of a marked item's frame: a right click on any of them opens the item's
// menu and sizes nothing, whatever the kind.
TEST(Designer, TheGrabHandlesOfAMarkedItemOpenItsMenu) {
    for (const char* kind : {"Label", "Text", "PushButton", "Prog1", "Car"}) {
        SCOPED_TRACE(kind);
        DesignerFixture f;
        ASSERT_TRUE(f.adder.AddControl(QLatin1String(kind), 4000, 4000));
        ContainerDragSize* box = f.Box(1);
        QWidget* element = f.items.Element(records::KindOf(QLatin1String(kind)), 1);
        if (!element) element = box->imgPicture();
        ASSERT_NE(element, nullptr);
        // The handles show on a marked item, so it is marked with a left click first.
        QTest::mouseClick(element, Qt::LeftButton, {}, QPoint(element->width() / 2, element->height() / 2));
        ASSERT_TRUE(box->Draggable());
        const float width = box->Width(), height = box->Height(), left = box->Left(), top = box->Top();
        int markers = 0;
        // The search stops at direct children, so widgets deeper inside the element are not taken
        // for handles.
        for (QWidget* m : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString name = m->objectName();
            if (!name.startsWith("AnchorBox") && name != "RMiddle" && name != "BotMiddle" && name != "RBotCorner") continue;
            ++markers;
            ASSERT_TRUE(m->isVisible()) << name.toStdString();
            f.designer.ContextMenu()->hide();
            f.designer.FileMenu()->hide();
            const QPoint at(m->width() / 2, m->height() / 2);
            QTest::mousePress(m, Qt::RightButton, {}, at);
            // The pointer moves 3 pixels, 45 twips, with the right button's press still open. If
            // the handles took any button for sizing, the size checks after the loop would show
            // it.
            QTest::mouseMove(m, at + QPoint(3, 3));
            QTest::mouseRelease(m, Qt::RightButton, {}, at + QPoint(3, 3));
            EXPECT_TRUE(f.designer.ContextMenu()->isVisible()) << name.toStdString();
            EXPECT_FALSE(f.designer.FileMenu()->isVisible()) << name.toStdString();
            EXPECT_EQ(f.designer.SelectedControl(), box) << name.toStdString();
            EXPECT_TRUE(box->Draggable()) << name.toStdString();
            f.designer.ContextMenu()->hide();
        }
        // Without this count, a handle whose name no longer matched would be skipped and the test
        // would still pass.
        EXPECT_EQ(markers, 8);
        EXPECT_FLOAT_EQ(box->Width(), width);
        EXPECT_FLOAT_EQ(box->Height(), height);
        EXPECT_FLOAT_EQ(box->Left(), left);
        EXPECT_FLOAT_EQ(box->Top(), top);
    }
}

TEST(Designer, DropAddsOnTheSurfaceOnlyNotOverAnItem) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Car"), 3000, 3000));  // 1485, 792 to 4515, 3207 twips
    f.state.ScreenSetupChanged = false;
    // The drag as the surface receives it (a drop over an item reaches the surface, as items take none).
    QObject& filter = f.designer;
    // Sends the move and the drop with the same data and returns whether each was accepted. Both
    // matter: the move decides what the pointer shows, the drop whether an item is added.
    const auto drop = [&](QPoint at) {
        QMimeData data;
        data.setData(QStringLiteral("application/x-morvanel-kind"), QByteArrayLiteral("Label"));
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        filter.eventFilter(&f.design, &move);
        QDropEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        filter.eventFilter(&f.design, &e);
        return std::pair{move.isAccepted(), e.isAccepted()};
    };
    QList<QRectF> readOuts;
    // Set after the gauge was added, so the list holds read-outs from the drops alone.
    f.designer.SetReadOut([&](const ContainerDragSize& b) { readOuts << QRectF(b.Left(), b.Top(), b.Width(), b.Height()); });
    // In twips the point is 3000, 2250, which falls inside the gauge.
    EXPECT_EQ(drop(QPoint(200, 150)), std::pair(false, false));  // over the gauge
    EXPECT_EQ(f.state.ControlCount, 1);
    EXPECT_EQ(f.Box(2), nullptr);
    EXPECT_FALSE(f.state.ScreenSetupChanged);
    EXPECT_EQ(drop(QPoint(600, 450)), std::pair(true, true));  // on the bare surface
    EXPECT_EQ(f.state.ControlCount, 2);
    ASSERT_NE(f.Box(2), nullptr);
    EXPECT_EQ(f.Box(2)->property("Tag").toString(), QStringLiteral("Label"));
    // The tool box's read-outs end on the new item as it stands: its place and its size together.
    ASSERT_FALSE(readOuts.isEmpty());
    // Just the last read-out is compared, since earlier ones may be sent while the new item is
    // still being placed and sized.
    EXPECT_EQ(readOuts.last(), QRectF(f.Box(2)->Left(), f.Box(2)->Top(), f.Box(2)->Width(), f.Box(2)->Height()));
    EXPECT_GT(readOuts.last().left(), 0);
}

TEST(Designer, SwitchesOnTheCyclePage) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("Toggle"), 3000, 3000));
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("PushButton"), 6000, 3000));
    // The cycle page works from the active records, so they are filled from the working ones once
    // both items exist; an earlier copy would lack them.
    f.state.ActiveControls = f.state.WorkingControls;
    f.state.ActiveControls(2).Behavior0 = 1;  // momentary
    f.onDesign = false;
    ContainerDragSize* toggle = f.Box(1);
    ContainerDragSize* button = f.Box(2);
    // Both are locked as far as dragging goes, yet they must still answer presses on the cycle
    // page.
    toggle->setLocked(true);
    button->setLocked(true);
    const bool before = toggle->StateOfPicture();
    QTest::mouseDClick(toggle->imgPicture(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(toggle->StateOfPicture(), before);
    QTest::mousePress(button->imgPicture(), Qt::LeftButton, {}, QPoint(5, 5));
    // A momentary button has its picture state false while it is held and true again once it is
    // let go.
    EXPECT_FALSE(button->StateOfPicture());
    QTest::mouseRelease(button->imgPicture(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->StateOfPicture());
    // On the screen-setup page the same clicks only select.
    f.onDesign = true;
    QTest::mouseDClick(toggle->imgPicture(), Qt::LeftButton, {}, QPoint(5, 5));
    // The state still differs from the one at the start. Had this double-click flipped the toggle
    // a second time, the two would be equal again.
    EXPECT_NE(toggle->StateOfPicture(), before);
}

// Every way the design page changes an item, of every kind, is a change the leave question knows:
// leaving after it asks before anything is dropped.
TEST(Designer, EveryChangeOfAnItemIsAskedAboutOnLeaving) {
    const auto select = [](DesignerFixture& f, ContainerDragSize* box) {
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, 2));
    };
    struct Way {
        const char* name;
        std::function<void(DesignerFixture&, const QString& kind)> make;  // on a saved screen of one item
    };
    const Way ways[] = {
        {"drop", [](DesignerFixture& f, const QString& kind) { f.adder.DropKind(kind, 7000, 6000); }},
        {"copy, paste", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             f.designer.Copy();
             // Cleared after the copy, so that the paste itself has to report the change.
             f.state.ScreenSetupChanged = false;
             f.designer.Paste();
         }},
        {"cut, saved, Ctrl+V", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             f.designer.KeyDown(88, 2);
             f.state.ScreenSetupChanged = false;  // as if the screen had been saved without it
             f.designer.KeyDown(86, 2);
         }},
        {"move", [](DesignerFixture& f, const QString& kind) {
             QWidget* element = f.items.Element(records::KindOf(kind), 1);
             // The drag is 225 by 150 twips, a real move; a zero drag would leave the flag clear.
             DesignerFixture::Drag(element ? element : f.Box(1)->imgPicture(), {5, 5}, {15, 10});
         }},
        {"size", [](DesignerFixture& f, const QString&) {
             // The size is set on the container directly, with no mouse or key, so the change has
             // to be reported by way of the container itself.
             f.Box(1)->SetExtent(f.Box(1)->Width() + 300, f.Box(1)->Height() + 150);
         }},
        {"arrow key", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             f.designer.KeyDown(39, 0);
         }},
        {"Shift+arrow key", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             f.designer.KeyDown(40, 1);
         }},
        {"border", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             // Picks a border other than the present one, whichever the kind starts with, so that
             // the command really alters the item.
             f.designer.SetBorder(f.Box(1)->Appearance() == 1 ? 2 : 1);
         }},
        {"delete", [&](DesignerFixture& f, const QString&) {
             select(f, f.Box(1));
             f.designer.Delete();
         }},
    };
    for (int k = 0; k < records::kControlKindCount; ++k) {
        const QString kind = records::KindText(static_cast<ControlKind>(k));
        for (const Way& way : ways) {
            SCOPED_TRACE(kind.toStdString() + ": " + way.name);
            DesignerFixture f;
            // The one item stands apart from where drops and pastes land.
            ASSERT_TRUE(f.adder.AddControl(kind, 3000, 5000));
            f.state.ScreenSetupChanged = false;
            const int before = f.state.ControlCount;
            way.make(f, kind);
            const ControlKind one = records::KindOf(kind);
            // The name is wrapped in a string_view so that == compares the text; on two plain char
            // pointers it would compare addresses.
            if (std::string_view(way.name) == "drop" && (one == ControlKind::StripChart || one == ControlKind::RPMGraph))
                EXPECT_EQ(f.state.ControlCount, before);  // one of these kinds a screen: refused silently
            else if (std::string_view(way.name) == "drop")
                EXPECT_EQ(f.state.ControlCount, before + 1);
            f.script.Clear();
            // The scripted answer is Cancel, for which CheckForChangesToScreen returns false and
            // the user stays on the page. The script was cleared first, so the one box counted
            // below is that question.
            f.script.QueueAnswer(dialogs::vbCancel);
            EXPECT_FALSE(f.commands.CheckForChangesToScreen()) << "leaving without a question";
            EXPECT_EQ(f.script.MessageBoxes().size(), 1);
        }
    }
}

// The Menu key and Shift+F10 on the design page: the marked item's menu, else the screen file menu;
// nothing on the cycle page.
TEST(Designer, TheMenuKeysOpenTheMarkedItemsMenuElseTheFileMenu) {
    DesignerFixture f;
    ASSERT_TRUE(f.adder.AddControl(QStringLiteral("LCD"), 3000, 3000));
    QWidget* element = f.items.Element(ControlKind::LCD, 1);
    // Returns which menus are open and closes them, so that each check starts with both hidden.
    const auto shown = [&] {
        const std::pair<bool, bool> menus{f.designer.ContextMenu()->isVisible(), f.designer.FileMenu()->isVisible()};
        f.designer.ContextMenu()->hide();
        f.designer.FileMenu()->hide();
        return menus;
    };
    // Adding an item through the adder does not mark it, so there is no item yet for the key to
    // act on.
    QTest::keyClick(&f.design, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown(), std::pair(false, true)) << "nothing marked: the file menu";
    QTest::mouseClick(element, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(f.Box(1)->Draggable());
    QTest::keyClick(&f.design, Qt::Key_Menu);
    EXPECT_EQ(shown(), std::pair(true, false)) << "the marked item's menu";
    // The element was clicked, but after the menu key on the surface the selection is its
    // container, through which the menu's commands reach the item.
    EXPECT_EQ(f.designer.SelectedControl(), f.Box(1));
    QTest::keyClick(element, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown(), std::pair(true, false)) << "on the item itself";
    f.onDesign = false;
    // The item is still marked from before, so it is the page test alone that keeps both menus
    // shut here.
    QTest::keyClick(element, Qt::Key_Menu);
    EXPECT_EQ(shown(), std::pair(false, false)) << "the cycle page";
}

// The designer prints nothing, so its file menu's Print... is not offered; Print Setup is.
TEST(Designer, PrintIsNotOfferedPrintSetupIs) {
    DesignerFixture f;
    QAction* print = nullptr;
    QAction* setup = nullptr;
    for (QAction* a : f.designer.FileMenu()->actions()) {
        if (a->text() == QStringLiteral("&Print...")) print = a;
        if (a->text() == QStringLiteral("Print Set&up...")) setup = a;
    }
    // Stops the test if either text is missing, before the null pointers are used. The texts
    // include the & of the shortcut letter, so moving that letter also ends here.
    ASSERT_TRUE(print && setup);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(setup->isEnabled());
}
