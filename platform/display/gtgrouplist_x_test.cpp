// The navigation bar by real keys on an X server (Xvfb under openbox; keys through XTEST by xdotool):
// F10 reaches it, the arrows walk its items, Enter and Space act, Tab stops on it once. The test runs
// this program again as a child on the X server, where the window is a real one.
#include "platform/display/gtgrouplist.h"

#include "common/xvfb_testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using display::GTGroupList;

namespace {

constexpr const char* kChildVariable = "MORVANEL_GTGROUPLIST_X_CHILD";

// Keys typed on the X server with the pointer over the window, as an operator would.
bool Type(const QWidget& over, const QStringList& keys) {
    const QPoint centre = over.mapToGlobal(over.rect().center());
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove"), QString::number(centre.x()),
                                                         QString::number(centre.y()), QStringLiteral("key"),
                                                         QStringLiteral("--delay"), QStringLiteral("50")} +
                                                 keys);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The window has the keys: the X server's keyboard focus is on it, and Qt has taken it for the
// active window.
bool HasTheKeys(const QWidget& window) {
    if (QApplication::activeWindow() != &window) return false;
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    return xdotool.waitForFinished(10000) &&
           QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed().toULong() == window.windowHandle()->winId();
}

}  // namespace

// Run only in the child, on the X server under openbox.
TEST(GTGroupListOnX, ChildPagesStartAndExitNeedNoMouse) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvanel - Test"));
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* bar = new GTGroupList(&window);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    layout->addWidget(before);
    layout->addWidget(bar);
    layout->addWidget(after);
    bar->AddGroup(QStringLiteral("Test"));
    for (const char* c : {"Cycle", "Valve Train", "Start", "Stop", "Exit"}) bar->AddItem(QString::fromLatin1(c), 0, 1);
    QStringList clicked;
    QObject::connect(bar, &GTGroupList::ItemClick, [&](const QString& c) { clicked << c; });
    window.resize(300, 500);
    window.show();
    testing_support::RunEvents([&] { return window.windowHandle()->isExposed(); }, 30000);
    ASSERT_TRUE(window.windowHandle()->isExposed());
    window.activateWindow();
    testing_support::RunEvents([&] { return HasTheKeys(window); }, 10000);
    ASSERT_TRUE(HasTheKeys(window));
    before->setFocus();
    testing_support::RunEvents([&] { return before->hasFocus(); }, 5000);

    const auto focused = [&] { return bar->CaptionOf(QApplication::focusWidget()); };
    struct Step {
        QStringList keys;
        const char* focus;  // the item with the focus after them
        QStringList clicked;  // every item acted on so far
    };
    const Step steps[] = {
        {{"F10"}, "Cycle", {}},
        {{"Down", "Down"}, "Start", {}},
        {{"Return"}, "Start", {"Start"}},
        {{"Up"}, "Valve Train", {"Start"}},
        {{"space"}, "Valve Train", {"Start", "Valve Train"}},
        {{"End"}, "Exit", {"Start", "Valve Train"}},
        {{"Home", "Up"}, "Cycle", {"Start", "Valve Train"}},
        {{"End", "Down", "Return"}, "Exit", {"Start", "Valve Train", "Exit"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys.join(' ').toStdString());
        ASSERT_TRUE(Type(window, s.keys));
        testing_support::RunEvents([&] { return focused() == QLatin1String(s.focus) && clicked == s.clicked; }, 10000);
        EXPECT_EQ(focused(), QLatin1String(s.focus));
        EXPECT_EQ(clicked, s.clicked);
    }

    // Tab stops on the bar once, on the item last focused; the field before it and the button after.
    before->setFocus();
    testing_support::RunEvents([&] { return before->hasFocus(); }, 5000);
    ASSERT_TRUE(Type(window, {"Tab"}));
    testing_support::RunEvents([&] { return focused() == QLatin1String("Exit"); }, 10000);
    EXPECT_EQ(focused(), QLatin1String("Exit"));
    ASSERT_TRUE(Type(window, {"Tab"}));
    testing_support::RunEvents([&] { return after->hasFocus(); }, 10000);
    EXPECT_TRUE(after->hasFocus());

    // While a test runs only Pause and Stop act: F10 lands on Stop, and the arrows pass over the rest.
    bar->SetTestLock(true);
    ASSERT_TRUE(Type(window, {"F10", "Up", "Return"}));
    testing_support::RunEvents([&] { return clicked.size() == 4; }, 10000);
    EXPECT_EQ(focused(), QLatin1String("Stop"));
    EXPECT_EQ(clicked.value(3), QLatin1String("Stop"));
}

TEST(GTGroupListOnX, PagesStartAndExitNeedNoMouse) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xdotool")});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable,
                                                  QStringLiteral("GTGroupListOnX.ChildPagesStartAndExitNeedNoMouse"), &output))
        << output.toStdString();
}
