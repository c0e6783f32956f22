// The screen designer by keys on a real X server under openbox, the program in this process on the
// simulated rig, the keys through the X server (XTEST): F6 from the design surface to the tool box,
// the arrows to a kind and Enter adds it where it covers no item, with the keys on it; the arrows move
// it and Shift+Right widens it, and Save Screen writes it where it was put; an RPM graph cut and
// pasted by Ctrl+X and Ctrl+V covers no other item. The test runs this program again as a child on
// the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"

#include "app/frmmorvanel.h"
#include "controls/tessaro/containerdragsize.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

constexpr const char* kChildVariable = "MORVANEL_DESIGNERKEYS_X_CHILD";

QRectF Geometry(const ContainerDragSize& b) { return {b.Left(), b.Top(), b.Width(), b.Height()}; }

}  // namespace

TEST(DesignerKeysX, ChildAnItemAddedMovedAndSizedByKeysIsSavedWhereItWasPut) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&w); }, 10000));
    for (int i = 0; i < 4 && !w.windowTitle().endsWith(QStringLiteral("Screen Setup")); ++i) {
        rig.Click(QStringLiteral("Configuration"));
        rig.WaitFor([&] { return w.windowTitle().endsWith(QStringLiteral("Screen Setup")); }, 3000);
    }
    ASSERT_TRUE(w.windowTitle().endsWith(QStringLiteral("Screen Setup")));
    auto* screens = dynamic_cast<screens::TestScreen*>(w.Ports().screens);
    ASSERT_NE(screens, nullptr);
    QWidget* surface = screens->Items().DesignSurface();
    QWidget* toolBox = screens->ToolBox();
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&w) && xchild::Exposed(toolBox); }, 10000));
    const int before = screens->State().ControlCount;

    // A click on the bare surface (its bottom right corner) puts the keys there.
    xchild::ClickOn(*surface, QPoint(surface->width() - 8, surface->height() - 8));
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(surface); }, 10000)) << "no keys on the design surface";
    xinput::PressKey("F6");
    const auto kindWithKeys = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && f->window() == toolBox && xchild::HasKeys(f) ? f->property("Tag").toString() : QString();
    };
    ASSERT_TRUE(rig.WaitFor([&] { return !kindWithKeys().isEmpty(); }, 10000)) << "F6 left the keys off the tool box";
    xinput::PressKey("Down");
    xinput::PressKey("Right");
    ASSERT_TRUE(rig.WaitFor([&] { return kindWithKeys() == QLatin1String("LCD"); }, 10000)) << kindWithKeys().toStdString();
    // Enter held until the tool box has it, as a hand holds it: the kind is taken as it comes up.
    int returnsDown = 0;
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) ++n;
            return false;
        }
    } counter(returnsDown);
    QApplication::focusWidget()->installEventFilter(&counter);
    xinput::KeyDown("Return", true);
    ASSERT_TRUE(rig.WaitFor([&] { return returnsDown > 0; }, 10000));
    EXPECT_EQ(screens->State().ControlCount, before) << "taken before the key came up";
    xinput::KeyDown("Return", false);
    ASSERT_TRUE(rig.WaitFor([&] { return screens->State().ControlCount == before + 1 && screens->Adder().Added(); }, 10000));
    ContainerDragSize* added = screens->Adder().Added();
    EXPECT_EQ(added->property("Tag").toString(), QStringLiteral("LCD"));
    const QRectF placed = Geometry(*added);
    for (int i = 1; i <= screens->State().ControlCount; ++i)
        if (ContainerDragSize* other = screens->Items().Container(i); other && other != added && other->isVisible())
            EXPECT_FALSE(placed.intersects(Geometry(*other))) << "covers item " << i;
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(added); }, 10000))
        << "the keys are not on the new item: active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
        << ", focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << ", main window's focus " << (w.focusWidget() ? w.focusWidget()->metaObject()->className() : "none");

    xinput::PressKey("Down");
    xinput::PressKeyWith("Shift_L", "Right");
    const QRectF moved = placed.adjusted(0, 120, 120, 120);
    ASSERT_TRUE(rig.WaitFor([&] { return Geometry(*added) == moved; }, 10000));
    EXPECT_TRUE(screens->State().ScreenSetupChanged);
    emit screens->Design().fileCommand(3);  // Save Screen
    records::ControlArray read;
    int count = 0;
    screens::ReadControlsINI(screens->Commands().DefaultScreenFile(), read, count);
    ASSERT_EQ(count, before + 1);
    bool found = false;
    for (int i = 1; i <= count; ++i)
        found = found || (read(i).ChildType.Trimmed() == QLatin1String("LCD") &&
                          QRectF(read(i).Left, read(i).Top, read(i).Width, read(i).Height) == moved);
    EXPECT_TRUE(found) << "the saved screen holds no read-out where it was put";

    // An RPM graph over the screen's items, cut by Ctrl+X and pasted by Ctrl+V on the bare surface:
    // the pasted one covers no other item.
    ASSERT_TRUE(screens->Adder().AddControl(QStringLiteral("RPM Graph"), 1500, 1500));
    const int graphIndex = screens->Adder().Added()->property("Index").toInt();
    QWidget* graph = screens->Items().Element(records::ControlKind::RPMGraph, screens->State().WorkingControls(graphIndex).ChildIndex);
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&w) && graph && graph->isVisible(); }, 10000));
    xchild::ClickOn(*graph);
    ASSERT_TRUE(rig.WaitFor([&] { return screens->Items().Container(graphIndex)->Draggable() && xchild::KeysIn(&w); }, 10000));
    xinput::PressKeyWith("Control_L", "x");
    ASSERT_TRUE(rig.WaitFor([&] { return screens->Items().Container(graphIndex) == nullptr; }, 10000)) << "not cut";
    xchild::ClickOn(*surface, QPoint(surface->width() - 8, surface->height() - 8));
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(surface); }, 10000));
    xinput::PressKeyWith("Control_L", "v");
    ASSERT_TRUE(rig.WaitFor([&] { return screens->Items().Container(graphIndex) != nullptr; }, 10000)) << "not pasted";
    ContainerDragSize* pasted = screens->Items().Container(graphIndex);
    EXPECT_EQ(pasted->property("Tag").toString(), QStringLiteral("RPM Graph"));
    for (int i = 1; i <= screens->State().ControlCount; ++i)
        if (ContainerDragSize* other = screens->Items().Container(i); other && other != pasted && other->isVisible())
            EXPECT_FALSE(Geometry(*pasted).intersects(Geometry(*other))) << "the pasted graph covers item " << i;
    xinput::Close();
}

TEST(DesignerKeysX, AnItemAddedMovedAndSizedByKeysIsSavedWhereItWasPut) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    xchild::RunChild(kChildVariable, "DesignerKeysX.ChildAnItemAddedMovedAndSizedByKeysIsSavedWhereItWasPut");
}
