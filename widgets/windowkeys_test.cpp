#include "widgets/windowkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The window key moves the keys once for a press however long it is held: a held key would hand them
// back and forth with every repeat.
TEST(WindowKeys, TheWindowKeyActsOnceForAPress) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new QWidget(&window);
    auto* field = new QLineEdit(page);
    layout->addWidget(page);
    int asked = 0;  // how often the key looked for the tool window
    widgets::OnWindowKey(page, [&asked]() -> QWidget* {
        ++asked;
        return nullptr;  // none shown
    });
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    QKeyEvent press(QEvent::KeyPress, widgets::kWindowKey, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    ASSERT_EQ(asked, 1);
    for (int i = 0; i < 4; ++i) {
        QKeyEvent held(QEvent::KeyPress, widgets::kWindowKey, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(field, &held);
    }
    EXPECT_EQ(asked, 1) << "a held key acts once";
    QTest::keyClick(field, widgets::kWindowKey);
    EXPECT_EQ(asked, 2);
}
