/*
 * Drives the keyboard menu handling with real key presses and hand-made context menu events on a
 * small window. MenuPage builds the window and records each callback as a control and a point
 * instead of opening a menu, so a test reads the outcome from its opened list. The first test goes
 * through key combinations and checks the reported place; the second checks which events and
 * widgets are left alone.
 */
#include "widgets/menukeys.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A page of a list and a frame holding a list box and a text box, its menus opened from the keyboard.
struct MenuPage {
    // The window ends up as parent of all the widgets made here, directly or through the frame, so
    // the plain pointers need no delete. The second text box is left out of the watched controls
    // on purpose, as the counterexample.
    MenuPage() {
        auto* layout = new QVBoxLayout(&window);
        list = new QTreeWidget;
        for (int i = 0; i < 30; ++i) list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("row %1").arg(i)}));
        frame = new QFrame;
        auto* inner = new QVBoxLayout(frame);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        text = new QLineEdit;
        inner->addWidget(combo);
        inner->addWidget(text);
        outside = new QLineEdit;
        layout->addWidget(list);
        layout->addWidget(frame);
        layout->addWidget(outside);
        window.resize(300, 400);
        widgets::OnMenuKeys(&window, {list, frame}, [this](QWidget* c, QPoint at) { opened.append({c, at}); });
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // A popup left open would outlive the page and reach the next test, where the filter swallows
    // menu keys as long as any popup is up.
    ~MenuPage() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    QWidget window;
    QTreeWidget* list;
    QFrame* frame;
    QComboBox* combo;
    QLineEdit* text;
    QLineEdit* outside;
    QList<std::pair<QWidget*, QPoint>> opened;
};

void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    // The focus comes first because the filter places the menu at the focused widget, falling back
    // to the middle or current row of the control itself.
    w->setFocus();
    QTest::keyClick(w, key, mods);
}

}  // namespace

TEST(MenuKeys, TheMenuKeyAndShiftF10OpenTheMenuOfTheFocusedControlAtItsPlace) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool opens;
    };
    const Case cases[] = {
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"the Menu key", Qt::Key_Menu, Qt::NoModifier, true},
        {"F10", Qt::Key_F10, Qt::NoModifier, false},
        {"Ctrl+F10", Qt::Key_F10, Qt::ControlModifier, false},
        {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuPage page;
        page.list->setCurrentItem(page.list->topLevelItem(3));
        Press(page.list, c.key, c.mods);
        // Stopping here on a wrong count keeps the lines below from indexing an empty list.
        ASSERT_EQ(page.opened.size(), c.opens ? 1 : 0);
        if (!c.opens) continue;
        // At the current row, not wherever the pointer is.
        EXPECT_EQ(page.opened[0].first, page.list);
        const QRect row = page.list->visualItemRect(page.list->topLevelItem(3));
        // The callback's point is in the list's coordinates but the item's rectangle is in the
        // viewport's, so the point is mapped before the two are compared.
        const QPoint inViewport = page.list->viewport()->mapFrom(page.list, page.opened[0].second);
        EXPECT_TRUE(row.contains(inViewport)) << inViewport.x() << "," << inViewport.y();

        // A control inside the frame opens the frame's menu at the control.
        page.opened.clear();
        Press(page.combo, c.key, c.mods);
        ASSERT_EQ(page.opened.size(), 1);
        EXPECT_EQ(page.opened[0].first, page.frame);
        // The combo's geometry is relative to its parent, the frame, which is also what the
        // reported point is relative to, so no mapping is needed. The combo is not editable and so
        // has no menu of its own.
        EXPECT_TRUE(page.combo->geometry().contains(page.opened[0].second));
    }
}

TEST(MenuKeys, OnlyTheKeyboardsMenuEventAndOnlyOnAWatchedControl) {
    MenuPage page;
    page.list->setFocus();
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(page.list, &mouse);
    EXPECT_TRUE(page.opened.isEmpty()) << "the right button has its own way";
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QApplication::sendEvent(page.list, &keyboard);
    EXPECT_EQ(page.opened.size(), 1);
    page.opened.clear();
    // A text box keeps its own editing menu; a box outside the controls opens none of theirs.
    Press(page.text, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(page.opened.isEmpty());
    EXPECT_NE(QApplication::activePopupWidget(), nullptr) << "the text box's own menu";
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Press(page.outside, Qt::Key_Menu, Qt::NoModifier);
    EXPECT_TRUE(page.opened.isEmpty());
}
