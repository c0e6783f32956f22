// The boxes on a real X server (Xvfb; keys and the pointer through XTEST by xdotool): the save
// question's Esc takes neither Yes nor No; under a window manager every modal box stands above the
// topmost tool windows. The tests run this program again as a child on the X server, where the
// boxes are real windows.
#include "platform/dialogs/dialogs.h"

#include "common/modal.h"
#include "common/xvfb_testing.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include <optional>

using namespace dialogs;

namespace {

constexpr const char* kChildVariable = "MORVANEL_DIALOGS_X_CHILD";

// The key pressed on the X server with the pointer over the box, as an operator would.
bool PressOn(QMessageBox& box, const char* key) {
    const QPoint centre = box.mapToGlobal(box.rect().center());
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                              QString::number(centre.y()), QStringLiteral("key"), QString::fromLatin1(key)});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// Runs an xdotool command; its output, empty when it fails.
QString XDoTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

// A key pressed now goes to the window of `w`: the X server's keyboard focus is on it, and Qt has
// taken it for the active window (a window gets the focus a while after it shows, or after a box
// over it closes).
bool HasTheKeys(const QWidget& w) {
    if (QApplication::activeWindow() != w.window() || !w.window()->windowHandle()) return false;
    const QString focus = XDoTool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).trimmed();
    return focus.toULong() == w.window()->windowHandle()->winId();
}

// The top-level window the X server shows at a point of the screen (under a window manager, the
// frame around a client): the pointer is moved there and asked what it is over; 0 when nothing.
unsigned long WindowAt(QPoint p) {
    XDoTool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    for (const QString& l : XDoTool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("WINDOW="))) return l.mid(7).toULong();
    return 0;
}

// The window `w` is the one seen at the point: it is the top-level there or inside its frame.
bool SeenAt(const QWidget& w, QPoint p) {
    const unsigned long top = WindowAt(p);
    if (top == 0) return false;
    const WId own = w.windowHandle()->winId();
    if (top == own) return true;
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(top)});
    if (!tree.waitForFinished(10000)) return false;
    const QString id = QStringLiteral("0x") + QString::number(own, 16) + QLatin1Char(' ');
    return QString::fromLatin1(tree.readAllStandardOutput()).contains(id);
}

// A tool box as the program makes its tool windows: a tool window, then made topmost.
void MakeTopmostToolBox(QWidget& tool, const QString& title) {
    tool.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    tool.setWindowTitle(title);
    tool.setFixedSize(420, 320);
    tool.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// Runs the child test on a private X server with no window manager: nothing (not run) without Xvfb
// and xdotool; else whether the child passed, its output in `output`.
std::optional<bool> RunChildOnBareX(const QString& child, QByteArray* output) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return std::nullopt;
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("1024x768x24"));
    if (display.isEmpty()) return std::nullopt;
    const bool passed = testing_support::RunTestOnDisplay(display, kChildVariable, child, output);
    testing_support::StopXvfb(xvfb);
    return passed;
}

}  // namespace

// Run only in the child, on the X server under openbox.
TEST(DialogsOnX, ChildBoxesStandAboveTopmostToolBoxes) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    const common::ModalRunner runner = common::SetModalRunner({});
    qApp->setProperty("realModalWindows", true);

    // Two tool boxes over the middle of the screen, where the boxes open.
    QWidget cycleBox, designerBox;
    MakeTopmostToolBox(cycleBox, QStringLiteral("Cycle Tool Box"));
    MakeTopmostToolBox(designerBox, QStringLiteral("Tool box"));
    const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
    cycleBox.move(middle - QPoint(300, 160));
    designerBox.move(middle - QPoint(120, 160));
    cycleBox.show();
    designerBox.show();
    testing_support::RunEvents([&] { return cycleBox.windowHandle()->isExposed() && designerBox.windowHandle()->isExposed(); }, 30000);
    ASSERT_TRUE(cycleBox.windowHandle()->isExposed() && designerBox.windowHandle()->isExposed());
    testing_support::RunEvents([&] { return SeenAt(designerBox, middle); }, 5000);
    ASSERT_TRUE(SeenAt(designerBox, middle)) << "the tool box covers the middle of the screen";

    // Each kind of box; with `reshow` a tool box is hidden and shown again while it is up.
    struct Case {
        const char* what;
        std::function<void()> open;
        bool reshow;
    };
    const Case cases[] = {
        {"alarm stop message",
         [] { MsgBox(QStringLiteral("Test STOPPED because of Alarm Action of a Control!"), vbCritical); }, false},
        {"designer's save question",
         [] { MsgBox(QStringLiteral("Do you want to save the changes you made to the screen?"), vbYesNoCancel + vbQuestion); },
         false},
        {"modal dialog",
         [] {
             QDialog d;
             d.setWindowTitle(QStringLiteral("Save Test Information"));
             auto* l = new QVBoxLayout(&d);
             l->addWidget(new QLabel(QStringLiteral("A modal window of the program"), &d));
             d.resize(360, 200);
             common::ExecModal(d);
         },
         false},
        {"message while a tool box is shown again",
         [] { MsgBox(QStringLiteral("Test STOPPED because of Alarm Action of a Control!"), vbCritical); }, true},
    };
    for (const Case& c : cases) {
        bool seen = false, shown = false;
        int ticks = 0;
        enum { Showing, Reshown, Done } step = Showing;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) return;
            auto* d = qobject_cast<QDialog*>(w);
            shown = true;
            seen = SeenAt(*w, w->mapToGlobal(w->rect().center()));
            if (++ticks > 60) d->done(0);  // some seconds at the most; the test then fails on what was seen
            if (!seen) return;
            if (c.reshow && step == Showing) {
                designerBox.hide();  // as a page shows its tool boxes again
                designerBox.show();
                designerBox.raise();
                step = Reshown;
                ticks = 0;
                return;
            }
            if (c.reshow && !designerBox.windowHandle()->isExposed()) return;
            step = Done;
            d->done(0);
        });
        poll.start(50);
        c.open();
        poll.stop();
        EXPECT_TRUE(shown) << c.what;
        EXPECT_TRUE(seen) << c.what << ": another window covers the box's centre";
        EXPECT_EQ(step, Done) << c.what;
    }
    qApp->setProperty("realModalWindows", false);
    common::SetModalRunner(runner);
    SetProvider(scripted);
}

TEST(DialogsOnX, BoxesStandAboveTopmostToolBoxesUnderAWindowManager) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({QStringLiteral("xdotool"), QStringLiteral("xwininfo")});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable,
                                                  QStringLiteral("DialogsOnX.ChildBoxesStandAboveTopmostToolBoxes"), &output))
        << output.toStdString();
}

// Run only in the child, on the X server.
TEST(DialogsOnX, ChildEscapeAndNo) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    qApp->setProperty("realModalWindows", true);
    const std::pair<const char*, int> cases[] = {{"Escape", vbCancel}, {"n", vbNo}, {"y", vbYes}};
    for (const auto& [key, answer] : cases) {
        bool pressed = false;
        QTimer poll;
        int ticks = 0;
        int stillTicks = 0;
        QRect last;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (!pressed && box->windowHandle() && box->windowHandle()->isExposed() && HasTheKeys(*box)) pressed = PressOn(*box, key);
            if (++ticks > 400) box->done(0);  // 20 s at the most; the test then fails on the answer
        });
        poll.start(50);
        EXPECT_EQ(MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"), vbYesNo + vbQuestion), answer)
            << key;
        EXPECT_TRUE(pressed) << key;
    }
    qApp->setProperty("realModalWindows", false);
    SetProvider(scripted);
}

TEST(DialogsOnX, EscapeFromTheKeyboardTakesNeitherAnswer) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    QByteArray output;
    const std::optional<bool> passed = RunChildOnBareX(QStringLiteral("DialogsOnX.ChildEscapeAndNo"), &output);
    if (!passed) GTEST_SKIP() << "needs Xvfb and xdotool";
    EXPECT_TRUE(*passed) << output.toStdString();
}

// Run only in the child, on the X server.
TEST(DialogsOnX, ChildANoticeUnderABoxLeavesItTheKeys) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    qApp->setProperty("realModalWindows", true);
    QMainWindow main;
    main.resize(600, 400);
    main.show();
    std::shared_ptr<Notice> notice;
    bool pressed = false;
    QTimer poll;
    int ticks = 0;
    // The notice's window, once drawn on the screen.
    const auto noticeUp = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() &&
                w->property("text").toString().contains(QLatin1String("motor turning")))
                return true;
        return false;
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        if (++ticks > 400) box->done(0);  // 20 s at the most; the test then fails on the answer
        // The notice comes while the box asks, and the operator's key follows once it is up, the box
        // still with the keys.
        if (!notice) notice = ShowNotice(QStringLiteral("The drive reports the motor turning."), vbExclamation);
        if (!pressed && noticeUp() && HasTheKeys(*box)) pressed = PressOn(*box, "n");
    });
    poll.start(50);
    EXPECT_EQ(MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the screen?"), vbYesNo + vbQuestion), vbNo);
    EXPECT_TRUE(pressed);
    ASSERT_TRUE(notice);
    QApplication::processEvents();
    EXPECT_TRUE(notice->IsOpen()) << "the notice went with the box";
    notice->Close();
    qApp->setProperty("realModalWindows", false);
    SetProvider(scripted);
}

TEST(DialogsOnX, ANoticeUnderABoxLeavesItTheKeys) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    QByteArray output;
    const std::optional<bool> passed = RunChildOnBareX(QStringLiteral("DialogsOnX.ChildANoticeUnderABoxLeavesItTheKeys"), &output);
    if (!passed) GTEST_SKIP() << "needs Xvfb and xdotool";
    EXPECT_TRUE(*passed) << output.toStdString();
}

// Run only in the child, on the X server under openbox.
TEST(DialogsOnX, ChildBoxesOpenCentredOnTheirWindow) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    const common::ModalRunner runner = common::SetModalRunner({});
    qApp->setProperty("realModalWindows", true);

    // A main window of 600 x 400 at the top left of the screen (a box centred on the screen would
    // stand at its bottom right, partly outside it), with a tool window over its right edge.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Morvanel - Test - Cycle"));
    main.resize(600, 400);
    main.move(0, 0);  // its frame at the screen's top left, as the program places it
    main.show();
    QWidget tool(&main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    tool.setWindowTitle(QStringLiteral("Cycle Tool Box"));
    tool.setFixedSize(200, 240);
    tool.move(520, 60);
    tool.show();
    testing_support::RunEvents([&] { return main.windowHandle()->isExposed() && tool.windowHandle()->isExposed(); }, 30000);
    ASSERT_TRUE(main.windowHandle()->isExposed() && tool.windowHandle()->isExposed());

    struct Case {
        const char* what;
        std::function<QRect()> open;  // opens the box; the frame it was centred on
    };
    QRect boxFrame;
    const auto ask = [&](const QWidget& owner) {
        MsgBox(QStringLiteral("Test STOPPED because of Alarm Action of a Control!"), vbCritical);
        return owner.frameGeometry();
    };
    const Case cases[] = {
        {"the main window active", [&] {
             main.activateWindow();
             testing_support::RunEvents([&] { return QApplication::activeWindow() == &main; }, 5000);
             return ask(main);
         }},
        {"the tool box active: its main window", [&] {
             tool.activateWindow();
             testing_support::RunEvents([&] { return QApplication::activeWindow() == &tool; }, 5000);
             return ask(main);
         }},
        {"a dialog asking", [&] {
             QDialog d(&main);
             d.setWindowTitle(QStringLiteral("Save Test Information"));
             d.resize(420, 300);
             d.move(560, 380);
             QRect owner;
             QTimer::singleShot(0, &d, [&] {
                 testing_support::RunEvents([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }, 5000);
                 owner = ask(d);
                 d.done(0);
             });
             common::ExecModal(d);
             return owner;
         }},
    };
    for (const Case& c : cases) {
        boxFrame = QRect();
        QTimer poll;
        int ticks = 0;
        int stillTicks = 0;
        QRect last;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
            // Framed by the window manager (its frame is taller than the box) and standing still.
            const QRect frame = box->frameGeometry();
            const bool still = frame.height() > box->height() && frame == last;
            last = frame;
            if (++ticks < 60 && !(still && ++stillTicks >= 3)) return;
            boxFrame = frame;
            box->done(0);
        });
        poll.start(50);
        const QRect owner = c.open();
        poll.stop();
        ASSERT_TRUE(boxFrame.isValid()) << c.what;
        // Within half a title bar: on a loaded machine the window manager can frame a window after
        // Qt placed it (a box centred on the screen stands hundreds of pixels off).
        const QPoint off = boxFrame.center() - owner.center();
        EXPECT_LE(off.manhattanLength(), 12) << c.what << ": the box's centre " << boxFrame.center().x() << ", "
                                            << boxFrame.center().y() << ", its window's " << owner.center().x() << ", "
                                            << owner.center().y();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(boxFrame)) << c.what;
    }
    qApp->setProperty("realModalWindows", false);
    common::SetModalRunner(runner);
    SetProvider(scripted);
}

TEST(DialogsOnX, BoxesOpenCentredOnTheirWindowUnderAWindowManager) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable,
                                                  QStringLiteral("DialogsOnX.ChildBoxesOpenCentredOnTheirWindow"), &output))
        << output.toStdString();
}

// Run only in the child, on the X server (with and without openbox). The operator clicks the tool
// box's entry, a box opens from it and is closed by Enter: the next key typed lands in the entry.
TEST(DialogsOnX, ChildBoxGivesTheFocusBackToTheToolBox) {
    if (qEnvironmentVariable(kChildVariable) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the tests below";
    Provider* scripted = &InstalledProvider();
    SetProvider(nullptr);
    const common::ModalRunner runner = common::SetModalRunner({});
    qApp->setProperty("realModalWindows", true);

    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Morvanel - Test - Cycle"));
    main.setCentralWidget(new QLabel(QStringLiteral("The cycle page"), &main));
    main.resize(600, 400);
    main.move(0, 0);
    main.show();
    QWidget tool(&main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    tool.setWindowTitle(QStringLiteral("Cycle Tool Box"));
    tool.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    tool.setFixedSize(200, 240);
    auto* rpm = new QLineEdit(&tool);
    rpm->setGeometry(20, 100, 160, 28);
    tool.move(640, 60);
    tool.show();
    testing_support::RunEvents([&] { return main.windowHandle()->isExposed() && tool.windowHandle()->isExposed(); }, 30000);
    ASSERT_TRUE(main.windowHandle()->isExposed() && tool.windowHandle()->isExposed());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A click on the entry, as the operator gives it the focus.
        const QPoint at = rpm->mapToGlobal(rpm->rect().center());
        XDoTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        testing_support::RunEvents([&] { return QApplication::activeWindow() == &tool && rpm->hasFocus(); }, 10000);
        ASSERT_TRUE(QApplication::activeWindow() == &tool && rpm->hasFocus());
        rpm->clear();

        bool pressed = false;
        int ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (!pressed && box->windowHandle() && box->windowHandle()->isExposed() && HasTheKeys(*box))
                pressed = PressOn(*box, "Return");
            if (++ticks > 400) box->done(0);  // 20 s at the most; the test then fails on `pressed`
        });
        poll.start(50);
        MsgBox(QStringLiteral("RPM must be a number from 1 to 10000."), vbCritical);
        poll.stop();
        ASSERT_TRUE(pressed);
        // The next key the operator types goes where the focus is.
        testing_support::RunEvents([&] { return HasTheKeys(tool); }, 10000);
        XDoTool({QStringLiteral("type"), QStringLiteral("7")});
        testing_support::RunEvents([&] { return rpm->text() == QLatin1String("7"); }, 5000);
        EXPECT_EQ(QApplication::activeWindow(), &tool);
        EXPECT_EQ(rpm->text(), QStringLiteral("7")) << "the key went elsewhere";
    }
    qApp->setProperty("realModalWindows", false);
    common::SetModalRunner(runner);
    SetProvider(scripted);
}

TEST(DialogsOnX, ABoxGivesTheFocusBackToTheToolBox) {
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    const QString child = QStringLiteral("DialogsOnX.ChildBoxGivesTheFocusBackToTheToolBox");
    {
        testing_support::OpenboxDisplay x({QStringLiteral("xdotool")});
        if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
        ASSERT_TRUE(x.started) << x.why.toStdString();
        QByteArray output;
        EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable, child, &output)) << "openbox\n" << output.toStdString();
    }
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("1024x768x24"));
    ASSERT_FALSE(display.isEmpty());
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(display, kChildVariable, child, &output)) << "no window manager\n" << output.toStdString();
    testing_support::StopXvfb(xvfb);
}
