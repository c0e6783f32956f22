// The test's windows on a real X server under openbox, the program in this process on the simulated
// rig, the operator's input through the X server (XTEST, the close message): the pause window's
// close leaves the pause and its Continue; a click on the tool box's disabled RPM entry during the
// first ramp leaves the focus on a button that shows it has it. Each test runs this program again as
// a child on the X server.
#include "testrun_rig.h"
#include "xinput_testing.h"

#include "common/xvfb_testing.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/toolwindow.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_TOOLWINDOWS_X_CHILD";

bool InChild() { return qEnvironmentVariable(kChildVariable) == QLatin1String("1"); }

void RunChild(const char* test) {
    testing_support::OpenboxDisplay x({});
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started);
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kChildVariable, QString::fromLatin1(test), &output))
        << output.toStdString();
}

void ClickOn(const QWidget& w) {
    const QPoint c = w.mapToGlobal(w.rect().center());
    xinput::ClickAt(c.x(), c.y());
}

bool Exposed(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Pixels of the highlight colour in a picture of the widget.
int HighlightPixels(QWidget& w) {
    const QImage image = w.grab().toImage();
    const QRgb mark = w.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (mark & 0xFFFFFF) ? 1 : 0;
    return n;
}

}  // namespace

// Run only in the child, on the X server.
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
    for (int i = 1; i <= 3; ++i) c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(500 * i);
    c.CycleInitialRamp = 2;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 300; }, 15000)) << rig.Rig().MotorRPM();
    rig.Click(QStringLiteral("Pause"));
    testruns::frmPauseTest* pause = rig.Runs().PauseWindow();
    ASSERT_TRUE(rig.WaitFor([&] { return Exposed(pause); }, 10000));
    ASSERT_TRUE(TestPaused);

    // Its close while the drive stops, and once it may be answered: the window stays each time.
    xinput::SendClose(pause->windowHandle()->winId());
    rig.WaitFor([] { return false; }, 1000);
    EXPECT_TRUE(Exposed(pause)) << "the close box took the pause window while the drive stopped";
    ASSERT_TRUE(rig.WaitFor([&] { return pause->btnContinue->isEnabled(); }, 30000));
    rig.WaitFor([&] { return Exposed(pause); }, 3000);
    xinput::SendClose(pause->windowHandle()->winId());
    rig.WaitFor([] { return false; }, 1000);
    ASSERT_TRUE(Exposed(pause)) << "the close box took the pause window: Continue is out of reach";
    EXPECT_TRUE(TestPaused);
    EXPECT_TRUE(rig.Window().windowTitle().contains(QLatin1String("Paused")));

    // Continue, clicked, resumes the test.
    ClickOn(*pause->btnContinue);
    ASSERT_TRUE(rig.WaitFor([] { return TestRunning && !TestPaused; }, 10000));
    EXPECT_FALSE(pause->isVisible());
    EXPECT_TRUE(rig.WaitFor([&] { return !rig.Window().windowTitle().contains(QLatin1String("Paused")); }, 5000));
    rig.Click(QStringLiteral("Stop"));
    rig.Dialogs().QueueModal([](QDialog& d) {
        d.reject();
        return 0;
    });
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped; }, 30000));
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
    // The entry when it may be typed in (between tests it is disabled too, as in the ramp).
    const QColor enabledBack = tb->txtRPM->palette().color(QPalette::Active, QPalette::Base);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return tb->btnStop->isEnabled() && rig.Rig().MotorRPM() > 50; }, 10000));
    ASSERT_FALSE(tb->txtRPM->isEnabled());

    // Plainly disabled: grey, not a white box a shade off.
    const QImage entry = tb->txtRPM->grab().toImage();
    const QColor back = entry.pixelColor(entry.width() / 2, entry.height() / 2);
    EXPECT_GT(std::abs(back.lightness() - enabledBack.lightness()), 40)
        << "disabled " << back.name().toStdString() << ", enabled " << enabledBack.name().toStdString();

    ClickOn(*tb->txtRPM);
    ASSERT_TRUE(rig.WaitFor([&] { return QApplication::activeWindow() == tb && QApplication::focusWidget(); }, 5000))
        << "the click did not activate the tool box";
    auto* focused = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_TRUE(focused) << "the focus is on " << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(focused, tb->btnStop);
    // The button that has the focus shows it; the one that has it not shows no mark.
    const int marked = HighlightPixels(*focused);
    tb->setFocus();
    rig.WaitFor([&] { return !focused->hasFocus(); }, 2000);
    const int unmarked = HighlightPixels(*focused);
    EXPECT_GE(marked - unmarked, 2 * (focused->width() + focused->height()) - 40)
        << "no focus mark: " << marked << " against " << unmarked << " highlight pixels";

    rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped; }, 60000));
    xinput::Close();
}

TEST(ToolWindowsX, FocusAfterAClickOnTheDisabledEntryShows) {
    if (InChild()) GTEST_SKIP() << "the child runs the test above";
    RunChild("ToolWindowsX.ChildFocusAfterAClickOnTheDisabledEntryShows");
}
