// The pages' menus from the keyboard, on a real X server under openbox, the program in this process on
// the simulated rig, the keys through the X server (XTEST): with the focus on a page's list, tree or
// box, the Menu key and Shift+F10 open the menu a right click opens there, at the focus, and Esc
// closes it. The test runs this program again as a child on the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"

#include "app/frmmorvanel.h"
#include "app/settingspage.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr const char* kChildVariable = "MORVANEL_MENUKEYS_X_CHILD";

QMenu* MenuUp() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

}  // namespace

TEST(MenuKeysX, ChildEveryPagesMenuOpensFromTheKeyboard) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    frmMorvanel& w = rig.Window();
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&w); }, 10000));
    struct Page {
        const char* item;  // the bar's item
        std::function<QWidget*()> focus;
    };
    const Page pages[] = {
        {"Edit Reg", [&]() -> QWidget* { return w.Ui().picRegistry->lvRegistry; }},
        {"Drive", [&]() -> QWidget* { return w.Ui().lvDrive; }},
        {"Check Info", [&]() -> QWidget* { return w.Ui().tvCheckInfo; }},
        {"Configuration",
         [&]() -> QWidget* { return w.Ui().picCycleConfiguration->findChild<QComboBox*>(QStringLiteral("cmbCycleNumberSteps")); }},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.item);
        rig.Click(QString::fromLatin1(page.item));
        QWidget* target = page.focus();
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&w) && target->isVisible(); }, 10000));
        // A click puts the focus there.
        xchild::ClickOn(*target);
        if (auto* combo = qobject_cast<QComboBox*>(target)) {  // the click opened its list
            ASSERT_TRUE(rig.WaitFor([&] { return combo->view()->isVisible() && xchild::KeysIn(&w); }, 10000));
            xinput::PressKey("Escape");
            ASSERT_TRUE(rig.WaitFor([&] { return !combo->view()->isVisible(); }, 10000));
        }
        ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(target); }, 10000));
        for (const bool shiftF10 : {false, true}) {
            SCOPED_TRACE(shiftF10 ? "Shift+F10" : "Menu");
            ASSERT_TRUE(rig.WaitFor([&] { return xchild::HasKeys(target); }, 10000));
            if (shiftF10) xinput::PressKeyWith("Shift_L", "F10");
            else xinput::PressKey("Menu");
            ASSERT_TRUE(rig.WaitFor([&] { return MenuUp() != nullptr; }, 10000)) << "no menu opened";
            // At the focus.
            const QRect control(target->mapToGlobal(QPoint(0, 0)), target->size());
            EXPECT_TRUE(control.adjusted(-2, -2, 2, 2).contains(MenuUp()->pos())) << MenuUp()->pos().x() << "," << MenuUp()->pos().y();
            xinput::PressKey("Escape");
            ASSERT_TRUE(rig.WaitFor([&] { return MenuUp() == nullptr; }, 10000));
        }
    }
    xinput::Close();
}

TEST(MenuKeysX, EveryPagesMenuOpensFromTheKeyboard) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the child runs the test above";
    xchild::RunChild(kChildVariable, "MenuKeysX.ChildEveryPagesMenuOpensFromTheKeyboard");
}
