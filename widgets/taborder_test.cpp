#include "widgets/taborder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList Names(const QList<QWidget*>& ws) {
    QStringList names;
    for (const QWidget* w : ws) names << w->objectName();
    return names;
}

// A page made in another order than it reads: a tall list in a right column, two groups on the left
// (the lower one made first), a row of two boxes, and a caption that takes no Tab.
struct ReadingPage {
    ReadingPage() {
        const auto box = [](QWidget* parent, const char* name, QRect at) {
            auto* e = new QLineEdit(parent);
            e->setObjectName(QLatin1String(name));
            e->setGeometry(at);
            return e;
        };
        auto* lower = new QGroupBox(&page);
        lower->setGeometry(0, 200, 300, 100);
        box(lower, "width", QRect(10, 20, 50, 20));
        box(lower, "smooth", QRect(10, 60, 50, 20));
        auto* list = new QTreeWidget(&page);
        list->setObjectName(QStringLiteral("list"));
        list->setGeometry(320, 5, 200, 400);
        auto* upper = new QGroupBox(&page);
        upper->setGeometry(0, 60, 300, 139);  // touches the lower group by a pixel
        box(upper, "high", QRect(200, 70, 50, 20));
        box(upper, "low", QRect(100, 72, 50, 20));  // a little lower, on the same row
        box(upper, "travel", QRect(100, 20, 50, 20));
        box(&page, "revs", QRect(200, 30, 80, 22));
        box(&page, "steps", QRect(60, 32, 80, 22));
        box(&page, "description", QRect(60, 2, 220, 22));
        (new QLabel(QStringLiteral("Steps:"), &page))->setGeometry(0, 32, 55, 22);
        page.resize(530, 420);
    }
    QWidget page;
};

}  // namespace

TEST(TabOrder, FollowsTheLayoutFromTheTopLeft) {
    ReadingPage p;
    const QStringList reading = {"description", "steps", "revs", "travel", "low", "high", "width", "smooth", "list"};
    EXPECT_EQ(Names(widgets::ReadingOrder(&p.page)), reading);
    widgets::TabInReadingOrder(&p.page);
    QStringList tab;
    QWidget* w = p.page.findChild<QWidget*>(QStringLiteral("description"));
    for (int i = 0; i < reading.size() && w; ++i) {
        tab << w->objectName();
        do w = w->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus));
    }
    EXPECT_EQ(tab, reading);
}

// The buttons of an exclusive group keep their place in the order whichever of them takes Tab when it
// is set (Qt gives Tab to the one that last had the focus): Tab reaches the one chosen later where the
// group stands, not after everything else.
TEST(TabOrder, AnExclusiveGroupIsReachedWhereItStandsWhicheverButtonIsChosen) {
    for (int chosen = 0; chosen < 3; ++chosen) {
        SCOPED_TRACE(chosen);
        QWidget page;
        const auto box = [&](const char* name, QRect at) {
            auto* e = new QLineEdit(&page);
            e->setObjectName(QLatin1String(name));
            e->setGeometry(at);
        };
        box("description", QRect(0, 5, 200, 22));
        auto* modes = new QGroupBox(&page);
        modes->setGeometry(0, 40, 300, 40);
        QRadioButton* mode[3];
        for (int i = 0; i < 3; ++i) {
            mode[i] = new QRadioButton(QStringLiteral("mode%1").arg(i), modes);
            mode[i]->setObjectName(QStringLiteral("mode%1").arg(i));
            mode[i]->setGeometry(10 + 90 * i, 10, 80, 20);
        }
        box("delay", QRect(0, 100, 80, 22));
        box("list", QRect(0, 140, 80, 22));
        page.resize(320, 200);
        page.show();
        QApplication::setActiveWindow(&page);
        mode[0]->setChecked(true);
        mode[0]->setFocus();  // the group's first button had the focus when the order was set
        widgets::TabInReadingOrder(&page);
        mode[chosen]->setChecked(true);
        mode[chosen]->setFocus();  // chosen later
        page.findChild<QWidget*>(QStringLiteral("description"))->setFocus();
        QStringList tab;
        for (int i = 0; i < 4; ++i) {
            tab << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(tab, (QStringList{"description", QStringLiteral("mode%1").arg(chosen), "delay", "list"}));
    }
}

TEST(TabOrder, ReadsBeforeTable) {
    struct Case {
        const char* what;
        QRect a, b;
        bool before;
    };
    const Case cases[] = {
        {"left on one row", {0, 0, 50, 20}, {60, 3, 50, 20}, true},
        {"right on one row, though higher", {60, 0, 50, 20}, {0, 3, 50, 20}, false},
        {"a short one beside a tall column", {0, 300, 50, 20}, {60, 0, 50, 400}, true},
        {"rows that touch by a pixel read top first", {100, 0, 50, 100}, {0, 99, 50, 100}, true},
        {"above, further right", {200, 0, 50, 20}, {0, 40, 50, 20}, true},
        {"below", {0, 40, 50, 20}, {200, 0, 50, 20}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widgets::ReadsBefore(c.a, c.b), c.before) << c.what;
        EXPECT_EQ(widgets::ReadsBefore(c.b, c.a), !c.before) << c.what;
    }
}
