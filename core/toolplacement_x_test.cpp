// Tool windows under a window manager (openbox on a private Xvfb): the place a tool window is left at
// is the place it comes back to, run after run, and a place saved off the screen comes back onto it.
// The windows are made, shown, made topmost and saved as the program's tool windows are; the place
// is read from the X server (the frame the window manager drew), not from Qt. The test runs this
// program again as a child on the X server.
#include "core/basmorvanel_helpers.h"
#include "core/toolplacement.h"

#include "common/olecolor.h"
#include "common/xvfb_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr const char* kChildVariable = "MORVANEL_TOOLPLACEMENT_X_CHILD";

QString XOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The top left of the window's frame on the screen, as the X server has it; false while the window
// manager has not framed it yet.
bool FrameOnScreen(const QWidget& w, QPoint* frame) {
    // The window handle's id: the widget's own is not renewed when a change of flags makes a new window.
    const QString id = QString::number(w.windowHandle()->winId());
    const QString info = XOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = XOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression ax(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
    static const QRegularExpression ay(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
    const auto mx = ax.match(info), my = ay.match(info);
    const QStringList e = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (!mx.hasMatch() || !my.hasMatch() || e.size() != 4) return false;
    *frame = QPoint(mx.captured(1).toInt() - e[0].trimmed().toInt(), my.captured(1).toInt() - e[2].trimmed().toInt());
    return true;
}

// The window's frame on the screen (the window manager's borders, title bar and handle included), as
// the X server has it; empty while the window manager has not framed it yet.
QRect FrameRect(const QWidget& w) {
    QPoint frame;
    if (!FrameOnScreen(w, &frame)) return {};
    const QString id = QString::number(w.windowHandle()->winId());
    const QStringList e = XOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                              .section(QLatin1Char('='), 1)
                              .split(QLatin1Char(','));
    if (e.size() != 4) return {};
    return QRect(frame, w.size() + QSize(e[0].trimmed().toInt() + e[1].trimmed().toInt(), e[2].trimmed().toInt() + e[3].trimmed().toInt()));
}

// The window's frame once the window manager has done placing it: the same for half a second (a
// loaded machine's window manager may move it late), at most 10 s.
QRect StillFrame(const QWidget& w) {
    QRect last = FrameRect(w);
    QElapsedTimer same;
    same.start();
    testing_support::RunEvents([&] {
        const QRect now = FrameRect(w);
        if (now != last || now.isEmpty()) {
            last = now;
            same.restart();
        }
        return same.elapsed() >= 500;
    }, 10000);
    return last;
}

// A tool window with a title bar and some content, as the program's.
QWidget* NewToolWindow(QWidget* parent, const QString& title) {
    auto* w = new QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setWindowTitle(title);
    auto* l = new QVBoxLayout(w);
    for (int i = 0; i < 4; ++i) l->addWidget(new QLabel(QStringLiteral("Baseline RPM: 0.000"), w));
    return w;
}

// How each kind of tool window is opened and left (placed at its remembered place, shown, made
// topmost; its place kept from x() and y() when it is hidden), by whom it is owned.
struct Kind {
    const char* name;
    bool ownedByMain;  // the test tool boxes belong to the main window; the database's stand alone
};

}  // namespace

// Run only in the child, on the X server under openbox.
TEST(ToolWindowsOnX, ChildComeBackWhereTheyWereLeft) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    QWidget main;
    main.setWindowTitle(QStringLiteral("Morvanel - Test"));
    main.setGeometry(0, 0, 900, 700);
    main.show();
    testing_support::RunEvents([&] { return main.windowHandle()->isExposed(); }, 30000);

    const Kind kinds[] = {{"Cycle Tool Box", true}, {"Data Information...", false}, {"Dynamic Durations...", false}};
    struct Start {
        const char* what;
        QPoint saved;     // pixels
        QPoint expected;  // where the frame stands at every start
        int runs;
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const Start starts[] = {
        {"left on the screen", {600, 260}, {600, 260}, 5},
        {"saved with its title bar above the screen", {500, -20}, {500, 0}, 2},
        {"saved past the screen's right", {screen.width() + 40, 300}, {-1, 300}, 2},
    };
    for (const Kind& k : kinds) {
        for (const Start& s : starts) {
            double left = common::PixelsToTwips(s.saved.x()), top = common::PixelsToTwips(s.saved.y());
            QList<QPoint> seen;
            for (int run = 1; run <= s.runs; ++run) {
                QWidget* tool = NewToolWindow(k.ownedByMain ? &main : nullptr, QString::fromLatin1(k.name));
                core::PlaceToolWindow(tool, &main, left, top);
                tool->show();
                basMorvanel::SetTopMost(tool, true);
                QPoint frame;
                testing_support::RunEvents([&] { return tool->windowHandle()->isExposed() && FrameOnScreen(*tool, &frame); }, 30000);
                // The window manager may move it once more after the first frame.
                QPoint settled = frame;
                for (int i = 0; i < 10; ++i) {
                    const bool moved = [&] {
                        bool m = false;
                        testing_support::RunEvents([&] { return m = FrameOnScreen(*tool, &settled) && settled != frame; }, 50);
                        return m;
                    }();
                    if (!moved) break;
                    frame = settled;
                }
                seen << frame;
                tool->hide();
                left = common::PixelsToTwips(tool->x());
                top = common::PixelsToTwips(tool->y());
                delete tool;
            }
            QPoint expected = s.expected;
            if (expected.x() < 0) expected.setX(seen.first().x());  // where the screen's edge lets it stand
            QStringList places;
            for (const QPoint& p : seen) places << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
            for (const QPoint& p : seen)
                EXPECT_EQ(p, expected) << k.name << ", " << s.what << ": " << places.join(QStringLiteral(" ")).toStdString();
            EXPECT_TRUE(screen.contains(QRect(seen.first(), QSize(60, 20))))
                << k.name << ", " << s.what << ": the frame's title bar is on the screen";
        }
    }
}

namespace {
// The title bar the window manager drew over `w`, as on the screen.
QImage TitleBar(const QWidget& w) {
    QPoint frame;
    if (!FrameOnScreen(w, &frame)) return {};
    const QPoint client = w.mapToGlobal(QPoint(0, 0));
    const QRect bar(frame, QSize(w.width() + 2 * (client.x() - frame.x()), client.y() - frame.y()));
    return QGuiApplication::primaryScreen()->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height()).toImage();
}

// The pixels of the bar's text and button glyphs: much darker than the bar's own colour at its left end.
int InkOf(const QImage& bar) {
    int ink = 0;
    for (int y = 0; y < bar.height(); ++y) {
        const int ground = qGray(bar.pixel(1, y));
        for (int x = 0; x < bar.width(); ++x) ink += qGray(bar.pixel(x, y)) < ground - 60 ? 1 : 0;
    }
    return ink;
}
}  // namespace

// Run only in the child, on the X server under openbox.
TEST(ToolWindowsOnX, ChildTitlesReadWhole) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    QWidget main;  // takes the focus: every tool window's bar inactive alike
    main.setGeometry(700, 500, 200, 100);
    // The tool windows' longest titles; each against the same title in a window far wider, where it
    // reads whole: the same ink in both bars. A window narrower than the measure cuts the title.
    const char* titles[] = {"Cycle Tool Box - Paused", "ValveTrain Tool Box - Paused", "Data Information...",
                            "Dynamic Durations...", "Dynamic Duration Setup...", "Tool box", "Pause Test Options..."};
    for (const char* title : titles) {
        const int width = core::TitleBarWidth(QString::fromLatin1(title));
        QList<QWidget*> windows;
        for (int extra : {0, 300, -40}) {
            QWidget* w = NewToolWindow(nullptr, QString::fromLatin1(title));
            w->setFixedWidth(width + extra);
            w->move(20, 20 + 160 * windows.size());
            w->show();
            windows << w;
        }
        main.show();
        main.activateWindow();
        QPoint frame;
        testing_support::RunEvents([&] {
            for (QWidget* w : windows)
                if (!w->windowHandle()->isExposed() || !FrameOnScreen(*w, &frame)) return false;
            return true;
        }, 10000);
        // The bars drawn: each shows its title.
        testing_support::RunEvents([&] {
            for (QWidget* w : windows)
                if (InkOf(TitleBar(*w)) == 0) return false;
            return true;
        }, 10000);
        const int fitted = InkOf(TitleBar(*windows[0])), wide = InkOf(TitleBar(*windows[1])), narrow = InkOf(TitleBar(*windows[2]));
        EXPECT_GT(wide, 100) << title;
        EXPECT_NEAR(fitted, wide, wide / 50) << title << ": cut at the measured width";
        EXPECT_LT(narrow, wide - wide / 50) << title << ": a narrower bar should cut it";
        qDeleteAll(windows);
    }
}

TEST(ToolWindowsOnX, TitlesReadWholeAtTheirMeasuredWidth) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xwininfo")});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable, QStringLiteral("ToolWindowsOnX.ChildTitlesReadWhole"), &output))
        << output.toStdString();
}

TEST(ToolWindowsOnX, PlaceSavedAndRestoredOverFiveStartsMovesByNothing) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xwininfo")});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable, QStringLiteral("ToolWindowsOnX.ChildComeBackWhereTheyWereLeft"), &output))
        << output.toStdString();
}

// Run only in the child, on the X server under openbox.
TEST(ToolWindowsOnX, ChildOpenAgainstTheMainWindowWholeOnTheScreen) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* what;
        int mainWidth;
        bool right;  // room right of the main window: against its right edge; else below it
    };
    // The tool window is 300 px wide: right of a main window of 700 px its frame just fits the screen.
    const Case cases[] = {{"a narrow main window", 500, true}, {"room right to the frame's last pixel", 720, true},
                          {"a main window as wide as the screen", screen.width() - 10, false}};
    for (const Case& c : cases) {
        QWidget main;
        main.setWindowTitle(QStringLiteral("Morvanel - Test - Valve Train"));
        main.resize(c.mainWidth, 380);
        main.move(0, 0);  // its frame at the screen's top left, as the program places it
        main.show();
        QRect mainFrame;
        testing_support::RunEvents([&] { return main.windowHandle()->isExposed() && !(mainFrame = FrameRect(main)).isEmpty(); }, 30000);
        ASSERT_FALSE(mainFrame.isEmpty()) << c.what;
        QWidget* tool = NewToolWindow(&main, QStringLiteral("ValveTrain Tool Box"));
        tool->setFixedSize(300, 300);
        core::ToolWindowRoom room;
        room.besideMainWindow = true;
        core::PlaceToolWindow(tool, &main, 0, 0, room);
        tool->show();
        basMorvanel::SetTopMost(tool, true);
        QRect frame;
        testing_support::RunEvents([&] { return tool->windowHandle()->isExposed() && !(frame = FrameRect(*tool)).isEmpty(); }, 30000);
        frame = StillFrame(*tool);  // after the window manager's last move
        mainFrame = StillFrame(main);
        const std::string at = QStringLiteral("frame at %1, %2, %3 x %4; main window's %5, %6, %7 x %8")
                                   .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                   .arg(mainFrame.x()).arg(mainFrame.y()).arg(mainFrame.width()).arg(mainFrame.height())
                                   .toStdString();
        EXPECT_TRUE(screen.contains(frame)) << c.what << ": " << at;
        EXPECT_FALSE(frame.intersects(mainFrame)) << c.what << ": " << at;
        if (c.right) EXPECT_EQ(frame.topLeft(), QPoint(mainFrame.right() + 1, mainFrame.top())) << c.what << ": " << at;
        else EXPECT_EQ(frame.topLeft(), QPoint(mainFrame.left(), mainFrame.bottom() + 1)) << c.what << ": " << at;
        delete tool;
    }
}

TEST(ToolWindowsOnX, OpenAgainstTheMainWindowWholeOnTheScreen) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xwininfo")});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable,
                                                  QStringLiteral("ToolWindowsOnX.ChildOpenAgainstTheMainWindowWholeOnTheScreen"), &output))
        << output.toStdString();
}

// Run only in the child, on the X server under openbox (800 x 600). A main window that fills the
// screen without a frame of its own, and tool windows opened by the room rule at its right edge: they
// are placed for the main window's frame, and the window manager gives them a wider one. Once framed,
// each tool window's frame stands whole on the screen.
TEST(ToolWindowsOnX, ChildOpenInAFullScreenWindowWholeOnTheScreen) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget main(nullptr, Qt::FramelessWindowHint);
    main.setWindowTitle(QStringLiteral("Morvanel - Test - Database"));
    main.setGeometry(screen);
    main.show();
    testing_support::RunEvents([&] { return main.windowHandle()->isExposed(); }, 30000);
    ASSERT_TRUE(main.windowHandle()->isExposed());
    const QRect mainFrame = main.frameGeometry();
    // Something to keep clear in the page's top left, as the folder tree and the graph: the first tool
    // window opens in the page's top right corner, against the screen's edge.
    const QRect tree(main.mapToGlobal(QPoint(0, 0)), QSize(screen.width() - 300, 300));
    QList<QWidget*> tools;
    for (const char* title : {"Data Information...", "Tool box"}) {
        QWidget* tool = NewToolWindow(&main, QLatin1String(title));
        tool->setFixedSize(260, 160);
        core::PlaceToolWindow(tool, &main, 0, 0, core::ToolWindowRoom{QRect(), {tree}, false});
        tool->show();
        basMorvanel::SetTopMost(tool, true);
        testing_support::RunEvents([&] { return tool->windowHandle()->isExposed() && !FrameRect(*tool).isEmpty(); }, 30000);
        tools << tool;
    }
    for (QWidget* tool : tools) {
        const QRect frame = StillFrame(*tool);
        const std::string at = QStringLiteral("%1: frame at %2, %3, %4 x %5; main window's %6, %7, %8 x %9")
                                   .arg(tool->windowTitle()).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                   .arg(mainFrame.x()).arg(mainFrame.y()).arg(mainFrame.width()).arg(mainFrame.height())
                                   .toStdString();
        EXPECT_TRUE(screen.contains(frame)) << at;
        EXPECT_FALSE(frame.intersects(tree)) << at;
        for (QWidget* other : tools)
            if (other != tool) EXPECT_FALSE(frame.intersects(StillFrame(*other))) << at;
    }
    qDeleteAll(tools);
}

TEST(ToolWindowsOnX, OpenInAFullScreenWindowWholeOnTheScreen) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xwininfo")}, QStringLiteral("800x600x24"));
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable,
                                                  QStringLiteral("ToolWindowsOnX.ChildOpenInAFullScreenWindowWholeOnTheScreen"), &output))
        << output.toStdString();
}
