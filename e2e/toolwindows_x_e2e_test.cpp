// The test's windows on a real X server under openbox, the program in this process on the simulated
// rig, the operator's input through the X server (XTEST, the close message): the pause window's
// close leaves the pause and its Continue; a click on the tool box's disabled RPM entry during the
// first ramp leaves the focus on no button, so a speed typed and Enter stop nothing and show beside
// the entry why it takes none, and Tab then puts it on Stop, which shows it has it. Each test runs this program again as
// a child on the X server.
#include "testrun_rig.h"
#include "xchild_testing.h"

#include "common/programfont.h"
#include "common/xvfb_testing.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/toolwindow.h"
#include "platform/display/gtgrouplist.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_TOOLWINDOWS_X_CHILD";

bool InChild() { return xchild::InChild(kChildVariable); }
void RunChild(const char* test) { xchild::RunChild(kChildVariable, test); }
using xchild::ClickOn;
using xchild::Exposed;

// Pixels of the highlight colour in a picture of the widget.
int HighlightPixels(QWidget& w) {
    const QImage image = w.grab().toImage();
    const QRgb mark = w.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (mark & 0xFFFFFF) ? 1 : 0;
    return n;
}

// Counts the close events that reach a window (the window's own handling comes after).
struct CloseCounter : QObject {
    int closes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++closes;
        return false;
    }
};

// Counts the presses of a key that reach a widget of a window, wherever the program hands them.
struct KeyCounter : QObject {
    const QWidget* window;
    int key;
    int presses = 0;
    KeyCounter(const QWidget* w, int k) : window(w), key(k) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* to = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::KeyPress && to && to->window() == window && static_cast<QKeyEvent*>(e)->key() == key) ++presses;
        return false;
    }
};

}  // namespace

// Run only in the child, on the X server. The run goes on inside Start (its waits run the events):
// the operator's steps are taken from a timer, each once its moment has come.
TEST(ToolWindowsX, ChildPauseWindowCloseLeavesThePause) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    EnableExtraPauseCycleTest = true;
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 3;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::RealTime;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(3);
    for (int i = 1; i <= 3; ++i) c.steps.RPM[static_cast<size_t>(i)] = 3000;
    c.CycleInitialRamp = 10;  // paused in a first ramp of some seconds
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
    rig.Click(QStringLiteral("Cycle"));

    enum Step { Running, Pausing, ClosedWhilePausing, Paused, ClosedWhenPaused, Continued, Resumed } step = Running;
    bool keptWhilePausing = false, keptWhenPaused = false, captionPaused = false, captionAfter = true;
    // Each close judged once it reached the window and the window had its say.
    CloseCounter closes;
    int closesBefore = 0;
    bool closeCameWhilePausing = false, closeCameWhenPaused = false;
    QElapsedTimer since;
    testruns::frmPauseTest* pause = nullptr;
    QTimer operatorSteps;
    QObject::connect(&operatorSteps, &QTimer::timeout, [&] {
        pause = rig.Runs().PauseWindow();
        switch (step) {
            case Running:
                if (TestRunning() && rig.Rig().MotorRPM() > 300) {
                    rig.Click(QStringLiteral("Pause"));
                    step = Pausing;
                }
                break;
            case Pausing:
                // The close while the drive stops.
                if (!Exposed(pause)) break;
                pause->installEventFilter(&closes);
                closesBefore = closes.closes;
                xinput::SendClose(pause->windowHandle()->winId());
                since.start();
                step = ClosedWhilePausing;
                break;
            case ClosedWhilePausing:
                if (closes.closes == closesBefore && since.elapsed() < 20000) break;
                closeCameWhilePausing = closes.closes > closesBefore;
                keptWhilePausing = Exposed(pause);
                step = Paused;
                break;
            case Paused:
                // The close once the pause may be answered.
                if (!pause || !pause->btnContinue->isEnabled() || !Exposed(pause)) break;
                pause->installEventFilter(&closes);
                closesBefore = closes.closes;
                xinput::SendClose(pause->windowHandle()->winId());
                since.start();
                step = ClosedWhenPaused;
                break;
            case ClosedWhenPaused:
                if (closes.closes == closesBefore && since.elapsed() < 20000) break;
                closeCameWhenPaused = closes.closes > closesBefore;
                keptWhenPaused = Exposed(pause);
                captionPaused = TestPaused() && rig.Window().windowTitle().contains(QLatin1String("Paused"));
                // Continue, clicked, resumes the test.
                if (keptWhenPaused) ClickOn(*pause->btnContinue);
                since.start();
                step = Continued;
                break;
            case Continued:
                if (TestRunning() && !TestPaused() && !pause->isVisible()) {
                    captionAfter = rig.Window().windowTitle().contains(QLatin1String("Paused"));
                    step = Resumed;
                    rig.Click(QStringLiteral("Stop"));
                } else if (since.elapsed() > 10000) {
                    rig.Click(QStringLiteral("Stop"));
                    step = Resumed;
                }
                break;
            case Resumed: break;
        }
    });
    operatorSteps.start(20);
    rig.Dialogs().QueueModal([](QDialog& d) {
        d.reject();
        return 0;
    });
    rig.Click(QStringLiteral("Start"));
    // Stopped from the pause (the window gone with the close) after 60 s at the most.
    rig.WaitFor([&] { return step == Resumed || (step >= Paused && since.isValid() && since.elapsed() > 60000); }, 90000);
    EXPECT_TRUE(closeCameWhilePausing) << "the close while the drive stopped did not reach the pause window";
    EXPECT_TRUE(closeCameWhenPaused) << "the close when paused did not reach the pause window";
    EXPECT_TRUE(keptWhilePausing) << "the close box took the pause window while the drive stopped";
    EXPECT_TRUE(keptWhenPaused) << "the close box took the pause window: Continue is out of reach";
    EXPECT_TRUE(captionPaused);
    EXPECT_EQ(step, Resumed) << "at step " << step;
    EXPECT_FALSE(captionAfter) << "the caption still tells the pause";
    if (TestPaused()) rig.Runs().StopPausedTest();
    else if (TestRunning()) rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 30000));
    xinput::Close();
}

TEST(ToolWindowsX, PauseWindowCloseLeavesThePause) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildPauseWindowCloseLeavesThePause");
}

// Run only in the child, on the X server.
TEST(ToolWindowsX, ChildFocusAfterAClickOnTheDisabledEntryShows) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 2;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 30;  // a long first ramp, the entry disabled all along
    c.info.RampDownTime = 2;
    c.steps.Resize(2);
    c.steps.RPM[1] = 3000;
    c.steps.RPM[2] = 4000;
    rig.Click(QStringLiteral("Cycle"));
    testruns::frmCycleToolbox* tb = rig.Runs().CycleToolboxWindow();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(tb); }, 10000));
    // The entry as it is when it may be typed in.
    const QColor enabledBack = tb->txtRPM->palette().color(QPalette::Active, QPalette::Base);

    enum Step { Ramp, Clicked, Typed, Tabbed, Marked, Done } step = Ramp;
    QColor disabledBack;
    QString focusedOn;
    bool restsOnBox = false;
    bool stoppedByKeys = false;
    QString tipWhileDisabled;
    bool toldBeside = false;
    QToolButton* focused = nullptr;
    int marked = 0, unmarked = 0;
    KeyCounter returns(tb, Qt::Key_Return);
    qApp->installEventFilter(&returns);
    QElapsedTimer since;
    QTimer operatorSteps;
    QObject::connect(&operatorSteps, &QTimer::timeout, [&] {
        switch (step) {
            case Ramp:
                // The first ramp: Stop offered, the entry disabled.
                if (!tb->btnStop->isEnabled() || rig.Rig().MotorRPM() < 50 || tb->txtRPM->isEnabled()) break;
                {
                    const QImage entry = tb->txtRPM->grab().toImage();
                    disabledBack = entry.pixelColor(entry.width() / 2, entry.height() / 2);
                }
                ClickOn(*tb->txtRPM);
                since.start();
                step = Clicked;
                break;
            case Clicked:
                // The click activated the tool box; a speed typed and Enter, as if the entry took them.
                if (!xchild::KeysIn(tb) || !QApplication::focusWidget()) {
                    if (since.elapsed() > 5000) step = Done;
                    break;
                }
                focusedOn = QString::fromLatin1(QApplication::focusWidget()->metaObject()->className());
                restsOnBox = QApplication::focusWidget() == tb;
                tipWhileDisabled = tb->txtRPM->toolTip();
                for (const char* key : {"2", "5", "0", "0", "Return"}) xinput::PressKey(key);
                since.restart();
                step = Typed;
                break;
            case Typed:
                // The keys are not dropped in silence: the reason shows beside the entry. Judged once
                // Enter reached the tool box and the reason showed (or a while passed).
                if (QToolTip::isVisible() && QToolTip::text() == tipWhileDisabled) toldBeside = true;
                if ((returns.presses == 0 || !toldBeside) && since.elapsed() < 10000) break;
                stoppedByKeys = !TestRunning() || StopRequested();
                // The operator's Tab takes the focus to Stop.
                xinput::PressKey("Tab");
                since.restart();
                step = Tabbed;
                break;
            case Tabbed:
                focused = qobject_cast<QToolButton*>(QApplication::focusWidget());
                if (!focused) {
                    if (since.elapsed() > 5000) step = Done;
                    break;
                }
                marked = HighlightPixels(*focused);
                tb->setFocus();
                step = Marked;
                break;
            case Marked:
                if (focused->hasFocus()) break;
                unmarked = HighlightPixels(*focused);
                step = Done;
                rig.Click(QStringLiteral("Stop"));
                break;
            case Done: break;
        }
    });
    operatorSteps.start(20);
    rig.Click(QStringLiteral("Start"));
    const bool done = rig.WaitFor([&] { return step == Done; }, 60000);
    qApp->removeEventFilter(&returns);
    ASSERT_TRUE(done) << "at step " << step;
    if (TestRunning()) rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));

    // Plainly disabled: grey, not a white box a shade off.
    EXPECT_GT(std::abs(disabledBack.lightness() - enabledBack.lightness()), 40)
        << "disabled " << disabledBack.name().toStdString() << ", enabled " << enabledBack.name().toStdString();
    // The click activated the tool box, whose focus rests on the box: no button has it, and the
    // typed speed and Enter stop nothing.
    EXPECT_TRUE(restsOnBox) << "the focus is on " << focusedOn.toStdString();
    EXPECT_GT(returns.presses, 0) << "Enter did not reach the tool box";
    EXPECT_FALSE(stoppedByKeys) << "Enter after a speed typed during the ramp stopped the test";
    // The disabled entry says why, and the keys typed meanwhile show that reason beside it.
    EXPECT_EQ(tipWhileDisabled, "A speed can be typed once the drive has reached the step's speed.");
    EXPECT_TRUE(toldBeside) << "the keys typed during the ramp were dropped with no word";
    // Tab puts it on Stop, which shows it has it.
    ASSERT_TRUE(focused) << "Tab left the focus on no button";
    EXPECT_EQ(focused, tb->btnStop);
    EXPECT_GE(marked - unmarked, 2 * (focused->width() + focused->height()) - 40)
        << "no focus mark: " << marked << " against " << unmarked << " highlight pixels";
    xinput::Close();
}

TEST(ToolWindowsX, FocusAfterAClickOnTheDisabledEntryShows) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildFocusAfterAClickOnTheDisabledEntryShows");
}

// Run only in the child, on the X server. A manual test by the program's own keys: F10 puts them on
// the bar, whose End and Home reach Stop and Pause; F6 hands them to the cycle tool box and, there,
// back; the Pause key holds the test and lets it go; F10, End and Enter stop it.
TEST(ToolWindowsX, ChildTheBarAndTheToolBoxByKeysDuringATest) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 2;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(2);
    c.steps.RPM[1] = 1000;
    c.steps.RPM[2] = 2000;
    rig.Click(QStringLiteral("Cycle"));
    frmMorvanel& w = rig.Window();
    display::GTGroupList* bar = w.Ui().GTList;
    testruns::frmCycleToolbox* tb = rig.Runs().CycleToolboxWindow();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&w) && Exposed(tb); }, 10000));
    const auto onBar = [&] { return bar->CaptionOf(QApplication::focusWidget()); };
    const auto keysIn = [](QWidget* window) {
        return xchild::KeysIn(window) && QApplication::focusWidget() && QApplication::focusWidget()->window() == window;
    };
    const auto held = [&] { return w.windowTitle().contains(QLatin1String("Paused")); };

    // Each step: its keys once the step before was met, then what must follow within 10 s.
    struct Step {
        const char* what;
        std::function<void()> keys;
        std::function<bool()> met;
    };
    const std::vector<Step> steps = {
        {"the motor turns, the keys on the main window", [&] { w.activateWindow(); },
         [&] { return TestRunning() && rig.Rig().MotorRPM() > 300 && xchild::KeysIn(&w); }},
        {"F10 puts the keys on the bar's Pause or Stop", [] { xinput::PressKey("F10"); },
         [&] { return onBar() == QLatin1String("Pause") || onBar() == QLatin1String("Stop"); }},
        {"End reaches Stop", [] { xinput::PressKey("End"); }, [&] { return onBar() == QLatin1String("Stop"); }},
        {"Home reaches Pause", [] { xinput::PressKey("Home"); }, [&] { return onBar() == QLatin1String("Pause"); }},
        {"F6 hands the keys to the tool box", [] { xinput::PressKey("F6"); }, [&] { return keysIn(tb); }},
        {"F6 there gives them back", [] { xinput::PressKey("F6"); }, [&] { return keysIn(&w); }},
        {"the Pause key holds the test", [] { xinput::PressKey("Pause"); }, [&] { return held() && TestRunning(); }},
        {"the Pause key again lets it go", [] { xinput::PressKey("Pause"); }, [&] { return !held() && TestRunning(); }},
        {"F10 puts the keys on the bar", [] { xinput::PressKey("F10"); }, [&] { return !onBar().isEmpty(); }},
        {"End reaches Stop", [] { xinput::PressKey("End"); }, [&] { return onBar() == QLatin1String("Stop"); }},
        {"Enter stops the test", [] { xinput::PressKey("Return"); }, [] { return !TestRunning() || StopRequested(); }},
    };
    size_t at = 0;
    int failedAt = -1;
    bool keysGiven = false;
    QElapsedTimer since;
    QTimer operatorSteps;
    QObject::connect(&operatorSteps, &QTimer::timeout, [&] {
        if (at >= steps.size() || failedAt >= 0) return;
        if (!keysGiven) {
            steps[at].keys();
            keysGiven = true;
            since.start();
        } else if (steps[at].met()) {
            ++at;
            keysGiven = false;
        } else if (since.elapsed() > 10000) {
            failedAt = static_cast<int>(at);
        }
    });
    operatorSteps.start(20);
    rig.Click(QStringLiteral("Start"));
    rig.WaitFor([&] { return at >= steps.size() || failedAt >= 0; }, 120000);
    operatorSteps.stop();
    EXPECT_EQ(failedAt, -1) << "failed at: " << (failedAt >= 0 ? steps[static_cast<size_t>(failedAt)].what : "")
                            << ", the keys on " << onBar().toStdString();
    EXPECT_EQ(at, steps.size());
    if (TestRunning()) rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    xinput::Close();
}

TEST(ToolWindowsX, TheBarAndTheToolBoxByKeysDuringATest) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildTheBarAndTheToolBoxByKeysDuringATest");
}

// Run only in the child, on the X server. Keys held as a hand holds them, the X server repeating
// them: the Pause key, and Enter and Space on the bar's Pause reached by F10, each pause or continue
// the test once however long they are held.
TEST(ToolWindowsX, ChildAHeldKeyPausesOnce) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(1);
    c.steps.RPM[1] = 1000;
    rig.Click(QStringLiteral("Cycle"));
    frmMorvanel& w = rig.Window();
    display::GTGroupList* bar = w.Ui().GTList;
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&w); }, 10000));
    const auto onBar = [&] { return bar->CaptionOf(QApplication::focusWidget()); };
    // Each pause and each continue, as the caption shows them.
    int toggles = 0;
    bool paused = false;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& title) {
        if (title.contains(QLatin1String("Paused")) == paused) return;
        paused = !paused;
        ++toggles;
    });
    // The presses the X server sends while a key is held (each asks first whether it is a
    // shortcut): proof that it repeated.
    struct Presses : QObject {
        int n = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (o->isWindowType() && e->type() == QEvent::ShortcutOverride) ++n;
            return false;
        }
    } presses;
    qApp->installEventFilter(&presses);

    struct Hold {
        const char* key;
        int pressesBefore = 0, togglesBefore = 0, repeats = 0, toggles = 0;
    };
    std::vector<Hold> holds = {{"Pause"}, {"Pause"}, {"Return"}, {"space"}};
    enum Phase { Turning, ToBar, ToPause, Holding, Settling, Done } phase = Turning;
    size_t at = 0;
    QElapsedTimer since;
    QString failed;
    QTimer operatorSteps;
    QObject::connect(&operatorSteps, &QTimer::timeout, [&] {
        if (phase == Done || !failed.isEmpty()) return;
        if (since.isValid() && since.elapsed() > 15000) {
            failed = QStringLiteral("stuck at hold %1, phase %2, the keys on %3").arg(at).arg(phase).arg(onBar());
            return;
        }
        Hold& h = holds[at];
        switch (phase) {
            case Turning:
                if (!(TestRunning() && rig.Rig().MotorRPM() > 300)) {
                    w.activateWindow();
                    break;
                }
                if (QApplication::activeWindow() != &w) break;
                phase = Holding;
                since.restart();
                h.pressesBefore = presses.n;
                h.togglesBefore = toggles;
                xinput::KeyDown(h.key, true);
                break;
            case ToBar:
                if (onBar().isEmpty()) break;
                xinput::PressKey("Home");
                phase = ToPause;
                since.restart();
                break;
            case ToPause:
                if (onBar() != QLatin1String("Pause")) break;
                phase = Holding;
                since.restart();
                h.pressesBefore = presses.n;
                h.togglesBefore = toggles;
                xinput::KeyDown(h.key, true);
                break;
            case Holding:
                if (since.elapsed() < 2500) break;
                xinput::KeyDown(h.key, false);
                phase = Settling;
                since.restart();
                break;
            case Settling:
                // The key's own release, and time for anything it would still do.
                if (since.elapsed() < 700) break;
                h.repeats = presses.n - h.pressesBefore - 1;
                h.toggles = toggles - h.togglesBefore;
                if (++at == holds.size()) {
                    phase = Done;
                    break;
                }
                since.restart();
                if (std::string(holds[at].key) == "Pause") {
                    phase = Holding;
                    holds[at].pressesBefore = presses.n;
                    holds[at].togglesBefore = toggles;
                    xinput::KeyDown(holds[at].key, true);
                } else if (onBar() == QLatin1String("Pause")) {
                    phase = Holding;
                    holds[at].pressesBefore = presses.n;
                    holds[at].togglesBefore = toggles;
                    xinput::KeyDown(holds[at].key, true);
                } else {
                    xinput::PressKey("F10");
                    phase = ToBar;
                }
                break;
            case Done: break;
        }
    });
    operatorSteps.start(20);
    rig.Click(QStringLiteral("Start"));
    rig.WaitFor([&] { return phase == Done || !failed.isEmpty(); }, 120000);
    operatorSteps.stop();
    qApp->removeEventFilter(&presses);
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
    for (size_t i = 0; i < holds.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << holds[i].key << " held, the " << i + 1 << ". time");
        EXPECT_GE(holds[i].repeats, 10) << "the key did not repeat";
        EXPECT_EQ(holds[i].toggles, 1);
    }
    EXPECT_FALSE(paused);
    if (TestRunning()) rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    xinput::Close();
}

TEST(ToolWindowsX, AHeldKeyPausesOnce) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildAHeldKeyPausesOnce");
}

// Run only in the child, on the X server. The drive list after all 176 rows, then a group's 33 chosen
// by a click and scrolled to their end: the scroll bar's handle, as drawn, stands at the end of its
// groove and is as long as 30 shown rows of 33 make it.
TEST(ToolWindowsX, ChildDriveListScrollBarFitsTheGroupShown) {
    if (!InChild()) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    rig.Window().resize(800, 600);
    rig.Click(QStringLiteral("Drive"));
    QTreeWidget* list = rig.Window().Ui().lvDrive;
    QTreeWidget* tree = rig.Window().Ui().tvDrive;
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(&rig.Window()) && list->topLevelItemCount() == 176; }, 10000));
    const auto groups = tree->findItems(QStringLiteral("Group 2 References & Limits"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    ClickOn(*tree->viewport(), tree->visualItemRect(groups.first()).center());
    ASSERT_TRUE(rig.WaitFor([&] { return list->topLevelItemCount() == 33; }, 10000));
    QScrollBar* bar = list->verticalScrollBar();
    // Scrolled down by the wheel over the list, as far as it goes.
    for (int i = 0; i < 3; ++i) {
        const QPoint c = list->viewport()->mapToGlobal(list->viewport()->rect().center());
        const int before = bar->value();
        xinput::Wheel(c.x(), c.y(), false);
        rig.WaitFor([&] { return bar->value() != before || bar->value() == bar->maximum(); }, 3000);
    }
    ASSERT_TRUE(rig.WaitFor([&] { return bar->value() == bar->maximum() && bar->maximum() > 0; }, 10000))
        << bar->value() << " of " << bar->maximum();
    const QRect last = list->visualItemRect(list->topLevelItem(32));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "the last row is not shown at the end of the bar";

    // The handle as drawn: the longest run of its colour down the bar's middle.
    const QImage image = bar->grab().toImage();
    int top = -1, bottom = -1;
    for (int y = 0, from = -1; y <= image.height(); ++y) {
        const bool handle = y < image.height() &&
                            std::abs(image.pixelColor(image.width() / 2, y).lightness() - common::kScrollHandle.lightness()) <= 6;
        if (handle && from < 0) from = y;
        if (handle || from < 0) continue;
        if (y - from > bottom - top + 1) {
            top = from;
            bottom = y - 1;
        }
        from = -1;
    }
    ASSERT_GE(top, 0) << "no handle drawn";
    const int arrow = image.width();  // the arrows at the ends are square
    const double trough = image.height() - 2 * arrow;
    const double rowsShown = static_cast<double>(bar->pageStep()) / (bar->maximum() + bar->pageStep());
    EXPECT_NEAR((bottom - top + 1) / trough, rowsShown, 0.06) << "handle " << top << " to " << bottom << " of " << image.height();
    EXPECT_GE(bottom, image.height() - arrow - 4) << "the handle is not at the groove's end";
    xinput::Close();
}

TEST(ToolWindowsX, DriveListScrollBarFitsTheGroupShown) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildDriveListScrollBarFitsTheGroupShown");
}
