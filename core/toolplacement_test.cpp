#include "core/toolplacement.h"

#include "common/olecolor.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1280, 1024);
const QRect kBar(4, 30, 100, 700);
const QRect kPages(106, 30, 700, 700);

TEST(ToolWindowPosition, RememberedPlaceKeptOnScreenAndOffTheBar) {
    struct Case {
        const char* what;
        QPoint wanted;
        QRect bar, pages, screen;
        QPoint expected;
    };
    const QSize tool(150, 180);
    const Case cases[] = {
        {"the first opening (0, 0) lies over the bar: to the page area's top left", {0, 0}, kBar, kPages, kScreen, {106, 30}},
        {"over the bar lower down: right of it, same height", {50, 300}, kBar, kPages, kScreen, {106, 300}},
        {"over the page area: where it was left", {400, 200}, kBar, kPages, kScreen, {400, 200}},
        {"right of the main window: where it was left", {1000, 100}, kBar, kPages, kScreen, {1000, 100}},
        {"past the screen's right and bottom: pulled back onto it", {1900, 1500}, kBar, kPages, kScreen, {1130, 844}},
        {"left of and above the screen, onto it and then off the bar", {-500, -40}, kBar, kPages, kScreen, {106, 30}},
        {"no main window: only kept on the screen", {-20, 2000}, QRect(), QRect(), kScreen, {0, 844}},
        {"no page area given: just right of the bar", {10, 40}, kBar, QRect(), kScreen, {104, 40}},
        {"a screen too narrow keeps it right of the bar", {0, 0}, kBar, kPages, QRect(0, 0, 200, 600), {104, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ToolWindowPosition(c.wanted, tool, c.bar, c.pages, c.screen), c.expected) << c.what;
}

// A main window with a bar down its left side.
class HostWindow : public QWidget, public core::ToolWindowHost {
public:
    QWidget* bar = new QWidget(this);
    QWidget* pages = new QWidget(this);
    HostWindow() {
        setGeometry(40, 40, 800, 600);
        bar->setGeometry(2, 2, 100, 570);
        pages->setGeometry(104, 2, 690, 570);
    }
    QRect NavigationBarRect() const override { return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()); }
    QRect PageAreaRect() const override { return QRect(pages->mapToGlobal(QPoint(0, 0)), pages->size()); }
};

TEST(PlaceToolWindow, FindsTheBarThroughThePageItBelongsTo) {
    HostWindow main;
    main.show();
    QWidget tool(&main, Qt::Tool);
    tool.resize(140, 160);
    // Remembered at the screen's top left (twips), it opens in the page area instead.
    core::PlaceToolWindow(&tool, main.pages, 0, 0);
    const QRect bar = main.NavigationBarRect();
    EXPECT_FALSE(QRect(tool.pos(), tool.size()).intersects(bar));
    EXPECT_EQ(tool.pos(), main.PageAreaRect().topLeft());
    // A place over the page area is kept.
    const QPoint inside = main.PageAreaRect().topLeft() + QPoint(200, 100);
    core::PlaceToolWindow(&tool, main.pages, common::PixelsToTwips(inside.x()), common::PixelsToTwips(inside.y()));
    EXPECT_EQ(tool.pos(), inside);
}

// A tool window shown for the first time at its remembered place: its frame stands there, whatever
// size it takes when shown, as it was saved (the frame's place).
TEST(PlaceToolWindow, RememberedPlaceIsTheFramesOnTheFirstShowing) {
    QWidget tool(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    for (int i = 0; i < 6; ++i) new QLabel(QStringLiteral("Baseline RPM: 0.000"), &tool);
    tool.setMinimumSize(150, 120);
    const QPoint saved(300, 188);
    core::PlaceToolWindow(&tool, nullptr, common::PixelsToTwips(saved.x()), common::PixelsToTwips(saved.y()));
    tool.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(tool.frameGeometry().topLeft(), saved);
    EXPECT_EQ(tool.pos(), saved) << "what the window's unload saves";
}

}  // namespace

namespace {

TEST(OpeningToolWindowPosition, BesideItsContentAndClearOfThePage) {
    const QRect area(100, 30, 700, 560);
    const QSize tool(150, 130);
    struct Case {
        const char* what;
        QRect beside;
        QList<QRect> keepClear;
        QPoint expected;
    };
    const QRect labels(100, 30, 40, 500), list(300, 30, 500, 100);
    const Case cases[] = {
        {"an empty page: its top right", {}, {}, {650, 30}},
        {"items at the top left: right of them", QRect(100, 30, 200, 150), {QRect(100, 30, 200, 150)}, {300, 30}},
        {"items across the top: below them", QRect(100, 30, 700, 150), {QRect(100, 30, 700, 150)}, {100, 180}},
        {"a graph filling the page, its labels kept clear: over its plot's top right", QRect(140, 30, 660, 560), {labels},
         {650, 30}},
        {"a list above the graph: the graph's top right under the list", QRect(300, 130, 500, 460), {labels, list},
         {650, 130}},
        {"no room anywhere: where it covers the least", {}, {QRect(100, 30, 700, 500), QRect(100, 530, 600, 60)},
         {650, 460}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::OpeningToolWindowPosition(tool, area, {c.beside, c.keepClear}), c.expected) << c.what;
}

TEST(PlaceToolWindow, WithNothingRememberedOpensBesideThePagesContent) {
    HostWindow main;
    auto* pane = new QWidget(main.pages);  // a plain pane counts by what it holds
    pane->setGeometry(0, 0, 690, 560);
    auto* item = new QFrame(pane);  // counts whole, its children with it
    item->setGeometry(0, 0, 300, 200);
    (new QLabel(QStringLiteral("1500"), item))->setGeometry(0, 0, 40, 20);
    auto* chart = new QFrame(pane);
    chart->setGeometry(0, 220, 690, 340);
    main.show();
    QWidget tool(&main, Qt::Tool);
    tool.resize(140, 160);
    const core::ToolWindowRoom room = core::PageRoom(main.pages, nullptr, {chart});
    EXPECT_EQ(room.keepClear, QList<QRect>{QRect(item->mapToGlobal(QPoint(0, 0)), item->size())});
    core::PlaceToolWindow(&tool, main.pages, 0, 0, room);
    EXPECT_EQ(tool.pos(), item->mapToGlobal(QPoint(300, 0))) << "right of the item it belongs to";
    // A remembered place clear of the item is kept.
    const QPoint inside = main.PageAreaRect().topLeft() + QPoint(320, 30);
    core::PlaceToolWindow(&tool, main.pages, common::PixelsToTwips(inside.x()), common::PixelsToTwips(inside.y()), room);
    EXPECT_EQ(tool.pos(), inside);
}

// A place remembered on another screen that now covers the page's content, or lies past the screen,
// gives way to the free place the window opens at with nothing remembered; a free one is kept.
TEST(PlaceToolWindow, ARememberedPlaceOverThePagesContentGivesWayToAFreePlace) {
    HostWindow main;
    auto* item = new QFrame(main.pages);
    item->setGeometry(0, 0, 300, 200);
    auto* chart = new QFrame(main.pages);  // may be covered
    chart->setGeometry(0, 220, 690, 340);
    main.show();
    const core::ToolWindowRoom room = core::PageRoom(main.pages, nullptr, {chart});
    const QPoint free = item->mapToGlobal(QPoint(300, 0));
    const QRect screen = main.screen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint remembered;
        QPoint expected;
    };
    const Case cases[] = {
        {"over the item", item->mapToGlobal(QPoint(100, 50)), free},
        {"over the item's corner", item->mapToGlobal(QPoint(290, 190)), free},
        {"clear of the item, over the chart", item->mapToGlobal(QPoint(400, 250)), item->mapToGlobal(QPoint(400, 250))},
        {"past the screen's left, pulled onto it over the bar and the item", QPoint(screen.left() - 900, item->mapToGlobal(QPoint(0, 10)).y()), free},
    };
    for (const Case& c : cases) {
        QWidget tool(&main, Qt::Tool);
        tool.resize(140, 160);
        core::PlaceToolWindow(&tool, main.pages, common::PixelsToTwips(c.remembered.x()), common::PixelsToTwips(c.remembered.y()), room);
        EXPECT_EQ(tool.pos(), c.expected) << c.what;
        EXPECT_FALSE(QRect(tool.pos(), tool.size()).intersects(QRect(item->mapToGlobal(QPoint(0, 0)), item->size()))) << c.what;
    }
}

}  // namespace

namespace {

// A page filled by its chart: a tool window that should not cover it opens beside the main window
// when the screen has room there, and over a corner of the chart's plot when it has none.
TEST(PlaceToolWindow, BesideTheMainWindowWhereTheScreenHasRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        int mainWidth, mainHeight;
        bool outside;
    };
    const Case cases[] = {{"room right of the main window", screen.width() / 2, screen.height() * 3 / 4, true},
                          {"room below the main window", screen.width(), screen.height() * 3 / 4, true},
                          {"a main window filling the screen", screen.width(), screen.height(), false}};
    for (const Case& c : cases) {
        HostWindow main;
        main.setGeometry(screen.left(), screen.top(), c.mainWidth, c.mainHeight);
        main.pages->setGeometry(104, 2, c.mainWidth - 110, c.mainHeight - 10);
        auto* chart = new QFrame(main.pages);
        chart->setGeometry(main.pages->rect());
        main.show();
        QWidget tool(&main, Qt::Tool);
        tool.resize(140, 160);
        core::ToolWindowRoom room = core::PageRoom(main.pages, chart, {chart});
        room.besideMainWindow = true;
        core::PlaceToolWindow(&tool, main.pages, 0, 0, room);
        const QRect at(tool.pos(), tool.size());
        EXPECT_EQ(!at.intersects(main.frameGeometry()), c.outside) << c.what << " at " << at.x() << ", " << at.y();
        EXPECT_TRUE(screen.contains(at)) << c.what;
        // Against the main window's right edge at its top, or below it at its left; not at a corner of
        // the screen.
        const QRect frame = main.frameGeometry();
        if (c.outside && c.mainWidth < screen.width()) EXPECT_EQ(at.topLeft(), QPoint(frame.right() + 1, frame.top())) << c.what;
        if (c.outside && c.mainWidth == screen.width()) EXPECT_EQ(at.topLeft(), QPoint(frame.left(), frame.bottom() + 1)) << c.what;
        if (!c.outside) EXPECT_TRUE(main.PageAreaRect().contains(at)) << c.what;
    }
}

}  // namespace

namespace {

// The frame of a tool window opened with nothing remembered stands inside the part of the page area
// the screen shows, also where its content leaves no room clear of it.
TEST(PlaceToolWindow, OpensWithItsFrameInsideTheShownPageArea) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize client(140, 160);
    struct Case {
        const char* what;
        int mainHeight;  // the page area runs past the screen's bottom when taller than the screen
        int itemHeight;  // an item over the page area's top, the full width
    };
    const Case cases[] = {
        {"a strip below the item as high as the window without its frame", screen.height() - 60, screen.height() - 60 - 12 - client.height() - 1},
        {"a page area running past the screen's bottom", screen.height() + 300, screen.height() - 100},
    };
    for (const Case& c : cases) {
        HostWindow main;
        main.setGeometry(screen.left(), screen.top(), screen.width() / 2, c.mainHeight);
        main.pages->setGeometry(104, 2, main.width() - 110, c.mainHeight - 10);
        auto* item = new QFrame(main.pages);
        item->setGeometry(0, 0, main.pages->width(), c.itemHeight);
        main.show();
        QWidget tool(&main, Qt::Tool);
        tool.resize(client);
        core::PlaceToolWindow(&tool, main.pages, 0, 0, core::PageRoom(main.pages));
        tool.show();
        const QRect frame = tool.frameGeometry();
        ASSERT_NE(frame.size(), client) << "the platform gives the window a frame";
        const QRect shown = main.PageAreaRect() & screen;
        EXPECT_TRUE(shown.contains(frame)) << c.what << ": frame at " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x "
                                           << frame.height() << " in " << shown.x() << ", " << shown.y() << ", " << shown.width() << " x "
                                           << shown.height();
    }
}

}  // namespace
