// The tool boxes of the cycle and valve-train tests (step moves, typed RPM, read-outs, stop and Esc,
// the optional buttons), the valve-train trace with its scale labels, the velocity view, and the
// pause dialog's pictures.
#include "testruns/runs_testing.h"

#include "platform/dialogs/scripteddialogs.h"

#include "common/modal.h"
#include "common/olecolor.h"
#include "core/basanalogdriver.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"
#include "testruns/cycletoolbox.h"
#include "testruns/frmpausetest.h"
#include "testruns/toolwindow.h"
#include "testruns/valvetraintoolbox.h"
#include "testruns/vttrace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <cmath>
#include <memory>
#include <random>
#include <vector>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

namespace {

void ThreeCycleSteps(records::CycleConfiguration& c) {
    c.info.NumberOfSteps = 3;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.steps.Resize(3);
    for (int i = 1; i <= 3; ++i) c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i);
}

void ThreeValveTrainSteps(records::ValveTrainConfiguration& c) {
    c.info.NumberOfSteps = 3;
    c.info.ConfigType = records::NormalTest;
    c.stepRPM = {0, 1000, 2000, 3000};
}

void ResetSwitches() {
    EnableEscapeKeyStop = false;
    ShowValveTrainExtraInfo = false;
    EnableLaserVelocityFeatures = false;
    MaxRPM = 10000;
}

// A fresh run of both kinds, three steps each, the switches at their defaults.
TestRunSubsystem& BothKindsOfThreeSteps(RunsFixture& f) {
    ResetSwitches();
    auto& runs = f.Make();
    ThreeCycleSteps(runs.Cycle());
    ThreeValveTrainSteps(runs.ValveTrain());
    return runs;
}

// The valve-train or the cycle tool box, loaded.
QWidget* LoadToolBox(TestRunSubsystem& runs, bool valveTrain) {
    if (valveTrain) {
        runs.LoadValveTrainToolbox();
        return runs.ValveTrainToolboxWindow();
    }
    runs.LoadCycleToolbox();
    return runs.CycleToolboxWindow();
}

void ReleaseEsc(QWidget* w) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

enum class Move { Next, Prev };

// A cycle test of three steps with its tool box loaded.
struct CycleToolboxFixture : RunsFixture {
    CycleToolboxFixture() : runs((ResetSwitches(), Make())) {
        ThreeCycleSteps(runs.Cycle());
        runs.LoadCycleToolbox();
        tb = runs.CycleToolboxWindow();
    }
    TestRunSubsystem& runs;
    frmCycleToolbox* tb = nullptr;
};

}  // namespace

TEST(CycleToolbox, OpensBesideTheScreensItemsUnlessAPlaceIsRemembered) {
    RunsFixture f;
    QWidget main;
    main.setGeometry(50, 50, 800, 600);
    auto* page = new QWidget(&main);
    page->setGeometry(0, 0, 800, 600);
    for (int i = 0; i < 3; ++i) (new QLabel(QStringLiteral("1500"), page))->setGeometry(10 + 110 * i, 10, 100, 60);
    main.show();
    f.shell.pageHost = page;
    f.shell.window = &main;
    CycleToolBoxLeft = CycleToolBoxTop = 0;
    auto& runs = (ResetSwitches(), f.Make());
    ThreeCycleSteps(runs.Cycle());
    runs.LoadCycleToolbox();
    const QRect box = runs.CycleToolboxWindow()->frameGeometry();
    EXPECT_TRUE(main.frameGeometry().contains(box));
    for (QLabel* item : page->findChildren<QLabel*>())
        EXPECT_FALSE(box.intersects(QRect(item->mapToGlobal(QPoint(0, 0)), item->size()))) << "over an item of the screen";
    EXPECT_EQ(box.topLeft(), page->mapToGlobal(QPoint(330, 10))) << "right of the items";

    runs.UnloadToolWindows();
    CycleToolBoxLeft = static_cast<float>(common::PixelsToTwips(400));
    CycleToolBoxTop = static_cast<float>(common::PixelsToTwips(300));
    runs.LoadCycleToolbox();
    EXPECT_EQ(runs.CycleToolboxWindow()->pos(), QPoint(400, 300)) << "the remembered place";
    runs.UnloadToolWindows();
}

TEST(CycleToolbox, StepMovesFollowTheTableAndWaitForTheDrive) {
    CycleToolboxFixture f;
    auto& runs = f.runs;
    frmCycleToolbox* tb = f.tb;
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->btnNext->text(), "1000");
    EXPECT_EQ(tb->btnPrev->text(), "0");
    for (QWidget* w : std::initializer_list<QWidget*>{tb->btnNext, tb->btnPrev, tb->btnStop, tb->txtRPM})
        EXPECT_FALSE(w->isEnabled());

    runs.CycleManualTest();
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
    EXPECT_EQ(tb->btnPrev->text(), "1000");  // the start shows the current step under Prev
    EXPECT_EQ(tb->btnNext->text(), "2000");
    EXPECT_FALSE(tb->btnPrev->isEnabled());
    EXPECT_TRUE(tb->btnNext->isEnabled());
    EXPECT_TRUE(tb->btnStop->isEnabled());
    EXPECT_TRUE(tb->txtRPM->isEnabled());

    struct Case {
        Move move;
        int step;
        const char* prev;
        const char* next;
        bool prevBackAfterStep;
    };
    const Case cases[] = {
        {Move::Next, 2, "1000", "3000", true},
        {Move::Next, 3, "2000", "", true},  // no step 4: Next names none
        {Move::Prev, 2, "1000", "3000", true},
        {Move::Prev, 1, "0", "2000", false},
        {Move::Prev, 1, "0", "2000", false},  // at step 1 Prev sends step 1 again
    };
    for (const Case& c : cases) {
        if (c.move == Move::Next) tb->btnNext->click();
        else tb->PrevRPM();  // at step 1 the button is disabled
        EXPECT_EQ(runs.State().CycleStepIndex, c.step);
        EXPECT_EQ(tb->btnPrev->text(), c.prev);
        EXPECT_EQ(tb->btnNext->text(), c.next);
        EXPECT_FALSE(tb->btnNext->isEnabled());
        EXPECT_FALSE(tb->btnPrev->isEnabled());
        EXPECT_FALSE(tb->txtRPM->isEnabled());
        EXPECT_TRUE(tb->btnStop->isEnabled());
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(f.drive.commanded.last(), QString::number(1000 * c.step));
        EXPECT_EQ(tb->ComRPM->Value(), 1000.0 * c.step);  // once it went to the drive
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        EXPECT_TRUE(tb->btnNext->isEnabled());
        EXPECT_EQ(tb->btnPrev->isEnabled(), c.prevBackAfterStep) << c.step;
    }
    // Next at the last step does nothing.
    for (int i = 0; i < 2; ++i) {
        tb->btnNext->click();
        f.shell.Tick(core::ShellTimer::ChangeRPM);
    }
    ASSERT_EQ(runs.State().CycleStepIndex, 3);
    tb->NextRPM();
    EXPECT_EQ(runs.State().CycleStepIndex, 3);
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    EXPECT_TRUE(tb->btnNext->isEnabled());

    tb->ResetToolBox();
    EXPECT_EQ(runs.State().CycleStepIndex, 1);
    EXPECT_EQ(tb->btnNext->text(), "1000");
    EXPECT_EQ(tb->btnPrev->text(), "0");
    EXPECT_FALSE(tb->tmrRPM->isActive());
}

// What the operator sees of a pause: the caption and the tool box, until Pause again or Stop.
TEST(CycleToolbox, APauseShowsInTheCaptionAndTheToolBoxUntilItEnds) {
    const QString caption = "Morvanel - Test - Cycle";
    for (const int mode : {records::ManualStep, records::AutomaticStep}) {
        CycleToolboxFixture f;
        f.runs.Cycle().info.CycleType = static_cast<int16_t>(mode);
        frmCycleToolbox* tb = f.tb;
        f.shell.SetPageCaption(caption);
        const int height = tb->height();
        const QString title = tb->windowTitle();
        auto shown = [&] {
            const auto* strip = tb->findChild<QLabel*>("lblPaused");
            const bool on = strip && strip->isVisibleTo(tb);
            EXPECT_EQ(f.shell.caption == caption + " - Paused", on) << f.shell.caption.toStdString();
            EXPECT_EQ(tb->windowTitle() == title + " - Paused", on);
            EXPECT_EQ(tb->height() > height, on);
            if (on) {
                EXPECT_EQ(strip->text(), "PAUSED");
                EXPECT_GE(strip->geometry().top(), height);  // below the controls, covering none
            }
            return on;
        };
        EXPECT_FALSE(shown());
        RunOf(f.runs).Ended();
        f.runs.PauseDrive();  // no test under way: nothing
        EXPECT_FALSE(shown());
        RunOf(f.runs).Starting();  // Start
        if (mode == records::ManualStep) f.runs.CycleManualTest();
        else f.shell.StartTimer(core::ShellTimer::ChangeRPM);
        f.runs.PauseDrive();
        EXPECT_TRUE(shown()) << mode;
        f.runs.PauseDrive();  // Continue
        EXPECT_FALSE(shown()) << mode;
        EXPECT_EQ(tb->height(), height);

        f.runs.PauseDrive();
        ASSERT_TRUE(shown());
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.shell.PressStop();
        f.RunStopSequence();
        EXPECT_FALSE(shown()) << mode;
        EXPECT_EQ(f.shell.caption, caption);
    }
}

// The real-time pause that stops the drive: paused until Continue or Abort Test in its dialog.
TEST(CycleToolbox, TheRealTimePauseShowsUntilAbortOrContinue) {
    for (const int answer : {3, 1}) {
        CycleToolboxFixture f;
        auto& c = f.runs.Cycle();
        c.info.CycleType = records::RealTime;
        EnableExtraPauseCycleTest = true;
        f.shell.SetPageCaption("Morvanel - Test - Cycle");
        f.shell.testLock = true;
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.runs.PauseDrive();
        ASSERT_TRUE(TestPaused());
        EXPECT_TRUE(f.runs.ShowsPaused());
        EXPECT_TRUE(f.shell.caption.startsWith("Morvanel - Test - Cycle - Paused")) << f.shell.caption.toStdString();
        f.RunStopSequence();
        EXPECT_EQ(f.shell.caption, "Morvanel - Test - Cycle - Paused");  // the drive has stopped, still paused
        EXPECT_TRUE(f.tb->findChild<QLabel*>("lblPaused")->isVisibleTo(f.tb));
        // The dialog's answer, as its button gives it; Continue resumes the run, which is stopped at
        // its first wait.
        bool armed = false;
        if (answer == 1) {
            f.clock.onIdle = [&](qint64) {
                if (armed) return;
                armed = true;
                EXPECT_FALSE(f.shell.caption.contains("Paused")) << f.shell.caption.toStdString();
                f.shell.PressStop();
            };
        }
        f.runs.State().PauseTestAnswer = answer;
        f.runs.PausedTestTick();
        EXPECT_FALSE(f.shell.caption.contains("Paused")) << answer << " " << f.shell.caption.toStdString();
        EXPECT_FALSE(f.tb->findChild<QLabel*>("lblPaused")->isVisibleTo(f.tb)) << answer;
        f.RunStopSequence();
    }
}

// The pause asked by a press kept during an exchange: stopping at once, its window shown from the
// event loop; the press handed out later finds it paused. Its "Abort Test" answers at once too.
TEST(CycleToolbox, ThePauseAskedByAKeptPressStopsAtOnceAndShowsItsWindowFromTheLoop) {
    CycleToolboxFixture f;
    f.runs.Cycle().info.CycleType = records::RealTime;
    EnableExtraPauseCycleTest = true;
    f.shell.testLock = true;
    f.drive.onStop = [&] { f.drive.stopped = true; };
    ASSERT_TRUE(f.runs.PauseStopsDrive());
    f.runs.PauseFromGesture();
    EXPECT_TRUE(TestPaused());
    EXPECT_FALSE(TestRunning());
    EXPECT_TRUE(f.drive.StopHoldsLine());
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::PausedTest));
    ASSERT_TRUE(f.runs.PauseWindow());
    EXPECT_FALSE(f.runs.PauseWindow()->isVisible());
    EXPECT_FALSE(f.runs.PauseStopsDrive());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.runs.PauseWindow()->isVisible());
    f.runs.PauseDrive();  // the kept press itself
    EXPECT_TRUE(TestPaused());
    QPushButton* abort = f.runs.PauseWindow()->btnAbort;
    EXPECT_FALSE(f.runs.IsPausedAbort(abort));  // disabled until the drive has stopped
    f.RunStopSequence();
    EXPECT_TRUE(f.runs.IsPausedAbort(abort));
    f.runs.AbortFromGesture();
    EXPECT_EQ(f.runs.State().PauseTestAnswer, 3);
    f.runs.PausedTestTick();
    EXPECT_FALSE(TestPaused());
    EXPECT_FALSE(f.runs.IsPausedAbort(abort));
    ResetRunFlags();
}

// The close box of a tool box does nothing while a test is in hand (running, stopping or paused), so
// Stop and the speed read-outs stay in reach; between tests it closes the box.
TEST(ToolBoxes, TheCloseBoxDoesNothingWhileATestIsInHand) {
    for (const bool valveTrain : {false, true}) {
        for (const bool inHand : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (valveTrain ? "valve train" : "cycle") << (inHand ? ", test in hand" : ""));
            RunsFixture f;
            auto& runs = BothKindsOfThreeSteps(f);
            QWidget* tb = LoadToolBox(runs, valveTrain);
            ASSERT_TRUE(tb->isVisible());
            inHand ? RunOf(runs).Running() : RunOf(runs).Ended();
            EXPECT_EQ(tb->close(), !inHand);
            EXPECT_EQ(tb->isVisible(), inHand);
            // The window system's close comes as a spontaneous close event to the window.
            if (inHand) {
                QCloseEvent close;
                QCoreApplication::sendEvent(tb->windowHandle(), &close);
                EXPECT_TRUE(tb->isVisible());
            }
        }
    }
    ResetRunFlags();
}

// A box the operator moved keeps that place when it goes, and the next one opens there.
TEST(ToolBoxes, EachBoxKeepsThePlaceItWasMovedToWhenItGoes) {
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        RunsFixture f;
        auto& runs = BothKindsOfThreeSteps(f);
        float& left = valveTrain ? ValveTrainToolBoxLeft : CycleToolBoxLeft;
        float& top = valveTrain ? ValveTrainToolBoxTop : CycleToolBoxTop;
        left = static_cast<float>(common::PixelsToTwips(400));
        top = static_cast<float>(common::PixelsToTwips(300));
        QWidget* tb = LoadToolBox(runs, valveTrain);
        ASSERT_EQ(tb->pos(), QPoint(400, 300));
        tb->move(430, 320);
        runs.UnloadToolWindows();
        EXPECT_EQ(left, static_cast<float>(430 * common::TwipsPerPixel));
        EXPECT_EQ(top, static_cast<float>(320 * common::TwipsPerPixel));
        EXPECT_EQ(LoadToolBox(runs, valveTrain)->pos(), QPoint(430, 320)) << "the next box opens where the last was moved";
        runs.UnloadToolWindows();
    }
}

TEST(CycleToolbox, TypedRPMIsBoundedAndEnterCommandsItUntilAStepMove) {
    CycleToolboxFixture f;
    auto& runs = f.runs;
    frmCycleToolbox* tb = f.tb;
    runs.CycleManualTest();
    EXPECT_EQ(tb->ComRPM->Value(), 1000.0);

    // The text stays as typed; Enter commands it when it is a speed from 1 to MaxRPM, and nothing
    // (with the step list's message) when it is not: a typed speed is never changed into another.
    struct Case {
        const char* typed;
        const char* shown;
        int16_t commanded;  // 0: refused
    };
    const Case cases[] = {
        {"12000", "12000", 0},
        {"20000", "20000", 0},
        {"-5", "-5", 0},
        {"-500", "-500", 0},
        {"10000", "10000", 10000},
        {"1", "1", 1},
        {"2500.5", "2500.5", 2500},  // halves round to even
        {"abc", "abc", 0},
        {"", "", 0},
        {"0", "0", 0},
        {"0.3", "0.3", 0},  // rounds to 0
    };
    for (const Case& c : cases) {
        tb->txtRPM->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(tb->txtRPM->text(), c.shown) << c.typed;
        const QStringList before = f.drive.commanded;
        const double shown = tb->ComRPM->Value();
        const int messages = static_cast<int>(f.dialogs.MessageTexts().size());
        tb->txtRPM_Enter();
        if (c.commanded == 0) {
            EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM)) << c.typed;
            ASSERT_EQ(f.dialogs.MessageTexts().size(), messages + 1) << c.typed;
            EXPECT_EQ(f.dialogs.MessageTexts().last(), "The RPM of a step must be a number from 1 to 10000.");
            EXPECT_TRUE(tb->txtRPM->isEnabled()) << c.typed;
        } else {
            EXPECT_TRUE(basMorvanel::Run().speedTyped);
            EXPECT_FALSE(tb->txtRPM->isEnabled());
            EXPECT_EQ(tb->ComRPM->Value(), shown) << c.typed;  // not sent yet
            ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
            EXPECT_EQ(f.drive.commanded.last(), QString::number(c.commanded)) << c.typed;
            EXPECT_EQ(tb->ComRPM->Value(), c.commanded) << c.typed;
        }
        f.shell.Tick(core::ShellTimer::ChangeRPM);
        EXPECT_EQ(f.drive.commanded.size(), before.size() + (c.commanded ? 1 : 0)) << c.typed;
        EXPECT_EQ(runs.State().CycleStepIndex, 1);
    }

    // The read-outs: COM RPM what went to the drive; ACT RPM each reading the motor's owner announces,
    // never a read of the tool box's own.
    tb->UpdateRPMDisplay();
    EXPECT_EQ(tb->ComRPM->Value(), 2500.0);
    f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 2497, true};
    f.driveOperation.AnnounceMotor();
    EXPECT_EQ(tb->ActRPM->Value(), 2497.0);
    f.drive.rpm = QStringLiteral("1234");
    tb->UpdateRPMDisplay();
    EXPECT_EQ(tb->ActRPM->Value(), 2497.0);

    // Next goes back to the table, from the step the typed RPM left as it was.
    tb->NextRPM();
    EXPECT_FALSE(basMorvanel::Run().speedTyped);
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    EXPECT_EQ(f.drive.commanded.last(), "2000");
}

// The tool box's Stop acts through an automatic test as through a manual one, also while the test is
// paused with the motor held at its speed.
TEST(CycleToolbox, StopActsThroughAnAutomaticTestAndItsPause) {
    CycleToolboxFixture f;
    f.runs.Cycle().info.CycleType = records::AutomaticStep;
    frmCycleToolbox* tb = f.tb;
    EXPECT_FALSE(tb->btnStop->isEnabled()) << "no test";
    f.runs.CycleAutoTest();
    EXPECT_TRUE(tb->btnStop->isEnabled()) << "running";
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));  // the first step
    EXPECT_TRUE(tb->btnStop->isEnabled()) << "after a step";
    f.runs.PauseDrive();
    ASSERT_TRUE(f.runs.ShowsPaused());
    EXPECT_TRUE(tb->btnStop->isEnabled()) << "paused";
    EXPECT_TRUE(f.runs.IsToolBoxStop(tb->btnStop));
    tb->btnStop->click();
    EXPECT_TRUE(StopRequested());
    EXPECT_FALSE(TestRunning());
    ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();
    EXPECT_FALSE(tb->btnStop->isEnabled()) << "after the stop";
    ResetRunFlags();
}

// A start refused before the drive moves (the drive's feedback off): the test is not in hand, and the
// tool box's Stop, which a click would leave without effect, is greyed again in every mode.
TEST(CycleToolbox, StopIsGreyedAgainAfterARefusedStart) {
    for (const int16_t mode : {records::ManualStep, records::AutomaticStep, records::RealTime}) {
        SCOPED_TRACE(mode);
        CycleToolboxFixture f;
        f.runs.Cycle().info.CycleType = mode;
        RunOf(f.runs).Idle();
        EXPECT_FALSE(f.tb->btnStop->isEnabled());
        bool stopOffered = false;
        f.driveOperation.checkScale = [&](const std::function<bool()>&) {
            stopOffered = f.tb->btnStop->isEnabled();
            return false;
        };
        PressStart(f.shell);
        if (mode == records::ManualStep) f.runs.CycleManualTest();
        else if (mode == records::AutomaticStep) f.runs.CycleAutoTest();
        else f.runs.CycleRealTimeTest();
        EXPECT_TRUE(stopOffered) << "Stop is offered from the start";
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.tb->btnStop->isEnabled());
        EXPECT_FALSE(f.runs.IsToolBoxStop(f.tb->btnStop));
    }
}

// The tool boxes learn the run's phase from its signal: a manual cycle test and a valve-train test at
// their first step, then the simple pause, the pause let go and Stop on the bar, each of which moves
// only the phase. Each box's step controls and Stop follow at once, before any pass of the stop.
TEST(ToolBoxes, TheStepControlsAndStopFollowThePhaseAtOnce) {
    for (const bool valveTrain : {false, true}) {
        SCOPED_TRACE(valveTrain ? "valve train" : "cycle");
        RunsFixture f;
        auto& runs = BothKindsOfThreeSteps(f);
        std::vector<QWidget*> controls;  // Next, Collect Data or the RPM entry, Stop
        if (valveTrain) {
            f.shell.page = QStringLiteral("Valve Train");
            runs.LoadValveTrainToolbox();
            auto* tb = runs.ValveTrainToolboxWindow();
            controls = {tb->btnNext, tb->btnCollectData, tb->btnStop};
        } else {
            runs.LoadCycleToolbox();
            auto* tb = runs.CycleToolboxWindow();
            controls = {tb->btnNext, tb->txtRPM, tb->btnStop};
        }
        const auto offered = [&] {
            std::vector<bool> on;
            for (QWidget* w : controls) on.push_back(w->isEnabled());
            return on;
        };
        const std::vector<bool> all{true, true, true}, stopOnly{false, false, true}, none{false, false, false};
        PressStart(f.shell);
        if (valveTrain) runs.ValveTrainTest();
        else runs.CycleManualTest();
        ASSERT_EQ(Phase(), ports::RunPhase::Running);
        ASSERT_EQ(offered(), all) << "at the first step";
        runs.PauseDrive();
        ASSERT_EQ(Phase(), ports::RunPhase::Paused);
        EXPECT_EQ(offered(), stopOnly) << "paused";
        runs.PauseDrive();
        ASSERT_EQ(Phase(), ports::RunPhase::Running);
        EXPECT_EQ(offered(), all) << "the pause let go";
        f.shell.PressStop();
        ASSERT_EQ(Phase(), ports::RunPhase::Stopping);
        EXPECT_EQ(offered(), none) << "stopping";
        runs.UnloadToolWindows();
        ResetRunFlags();
    }
}

// At the last step Next names no further step, in either tool box; with one step it is blank from
// the start.
TEST(ToolBoxes, NextIsBlankAtTheLastStep) {
    {
        RunsFixture f;
        auto& runs = (ResetSwitches(), f.Make());
        ThreeValveTrainSteps(runs.ValveTrain());
        runs.LoadValveTrainToolbox();
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        RunOf(runs).Starting();
        runs.State().ValveTrainStepIndex = 1;
        tb->TestStarting();
        tb->InitializeToolBox();
        EXPECT_EQ(tb->btnNext->text(), "2000");
        for (const char* next : {"3000", ""}) {
            tb->NextRPM();
            EXPECT_EQ(tb->btnNext->text(), next);
            f.shell.StopTimer(core::ShellTimer::ChangeRPM);  // the step has run
            tb->UpdateControls();
        }
        tb->PrevRPM();
        EXPECT_EQ(tb->btnNext->text(), "3000");
        ResetRunFlags();
    }
    {
        RunsFixture f;
        auto& runs = (ResetSwitches(), f.Make());
        runs.ValveTrain().info.NumberOfSteps = 1;
        runs.ValveTrain().info.ConfigType = records::NormalTest;
        runs.ValveTrain().stepRPM = {0, 1500, 3000};  // a row beyond the steps in use
        runs.LoadValveTrainToolbox();
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        RunOf(runs).Starting();
        runs.State().ValveTrainStepIndex = 1;
        tb->TestStarting();
        tb->InitializeToolBox();
        EXPECT_EQ(tb->btnNext->text(), "");
        ResetRunFlags();
    }
    {
        CycleToolboxFixture f;
        RunOf(f.runs).Starting();
        f.runs.CycleManualTest();
        EXPECT_EQ(f.tb->btnNext->text(), "2000");
        for (const char* next : {"3000", ""}) {
            f.tb->NextRPM();
            EXPECT_EQ(f.tb->btnNext->text(), next);
            f.shell.Tick(core::ShellTimer::ChangeRPM);
        }
        ResetRunFlags();
    }
}

// A tool box follows the main window's nearer edges as the window is sized and moved; where it
// would leave the screen it is placed anew.
TEST(ToolBoxes, AToolBoxFollowsTheMainWindow) {
    QWidget main;
    main.setGeometry(40, 40, 300, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget beside(&main, Qt::Tool);
    beside.setGeometry(main.frameGeometry().right() + 11, 60, 100, 80);
    beside.show();
    QWidget corner(&main, Qt::Tool);  // over the top right corner of the page
    corner.setGeometry(main.geometry().right() - 110, main.geometry().top() + 10, 100, 80);
    corner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&corner));
    int placedAnew = 0;
    FollowMainWindow(&beside, &main, [&] { ++placedAnew; });
    FollowMainWindow(&corner, &main, [&] { ADD_FAILURE() << "the corner box can follow"; });
    const QPoint besideAt = beside.pos(), cornerAt = corner.pos();

    main.resize(360, 240);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.width() == 360 && beside.pos() != besideAt; }, 5000));
    EXPECT_EQ(beside.pos(), besideAt + QPoint(60, 0)) << "beside the right edge, at the top";
    EXPECT_EQ(corner.pos(), cornerAt + QPoint(60, 0)) << "over the same corner";
    main.move(main.pos() + QPoint(10, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return beside.pos() == besideAt + QPoint(70, 20); }, 5000));
    EXPECT_EQ(corner.pos(), cornerAt + QPoint(70, 20));
    EXPECT_EQ(placedAnew, 0);

    const QRect screen = main.screen()->availableGeometry();
    main.resize(screen.width() - 60, 240);  // no room beside it any more
    ASSERT_TRUE(QTest::qWaitFor([&] { return placedAnew > 0; }, 5000));
    EXPECT_TRUE(screen.contains(corner.frameGeometry()));
}

TEST(ToolBoxes, StopAndEscRequestTheStopOfARunningTestOnly) {
    struct Case {
        bool valveTrain;
        bool connected;
        bool noDriveMode;
        bool running;
        bool escSwitch;
        bool byEsc;
        bool stops;
    };
    const Case cases[] = {
        {false, true, false, true, false, false, true},
        {false, false, true, true, false, false, false},  // the cycle tool box needs the drive
        {false, true, false, false, false, false, false},
        {false, true, false, true, false, true, false},  // Esc with the switch off
        {false, true, false, true, true, true, true},
        {true, false, true, true, false, false, true},  // the valve-train one takes the no-drive mode
        {true, false, false, true, false, false, false},
        {true, true, false, true, false, true, false},
        {true, true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        RunsFixture f;
        auto& runs = BothKindsOfThreeSteps(f);
        EnableEscapeKeyStop = c.escSwitch;
        QWidget* tb = nullptr;
        if (c.valveTrain) {
            runs.LoadValveTrainToolbox();
            tb = runs.ValveTrainToolboxWindow();
        } else {
            runs.LoadCycleToolbox();
            tb = runs.CycleToolboxWindow();
        }
        f.drive.connected = c.connected;
        ValveTrainOnlyNoDrive = c.noDriveMode;
        const int i = static_cast<int>(&c - cases);
        QToolButton* stop = c.valveTrain ? runs.ValveTrainToolboxWindow()->btnStop : runs.CycleToolboxWindow()->btnStop;
        EXPECT_FALSE(runs.IsToolBoxStop(stop)) << i;  // disabled until the test starts
        c.running ? RunOf(runs).Running() : RunOf(runs).Ended();
        if (!c.byEsc) {
            // What a press held during an exchange is judged by: the enabled Stop that would act.
            stop->setEnabled(true);
            EXPECT_EQ(runs.IsToolBoxStop(stop), c.stops) << i;
            EXPECT_FALSE(runs.IsToolBoxStop(tb)) << i;
        }
        if (c.byEsc) ReleaseEsc(tb);
        else if (c.valveTrain) runs.ValveTrainToolboxWindow()->StopDriveFromToolBox();
        else runs.CycleToolboxWindow()->StopDriveFromToolBox();
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::StopDrive), c.stops) << i;
        EXPECT_EQ(StopRequested(), c.stops) << i;
        if (c.stops) {
            EXPECT_FALSE(TestRunning()) << i;
        }
    }
    ResetRunFlags();
}

TEST(ValveTrainToolbox, SwitchesDecideItsHeightAndItsLowerButtons) {
    struct Case {
        bool laser;
        bool extra;
        int height;
        int velocityTop;
        int rawDataTop;
    };
    const Case cases[] = {
        {false, false, 2265, 3015, 2265},
        {true, true, 4140, 3015, 2265},
        {true, false, 3400, 2265, 5000},  // the velocity button takes the raw-data button's place
        {false, true, 3400, 3015, 2265},
    };
    for (const Case& c : cases) {
        ResetSwitches();
        RunsFixture f;
        f.shell.page = QStringLiteral("Valve Train");
        auto& runs = f.Make();
        ThreeValveTrainSteps(runs.ValveTrain());
        EnableLaserVelocityFeatures = c.laser;
        ShowValveTrainExtraInfo = c.extra;
        runs.LoadValveTrainToolbox();
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        EXPECT_EQ(tb->height(), common::TwipsToPixels(c.height));
        EXPECT_EQ(tb->btnShowVelocity->y(), common::TwipsToPixels(c.velocityTop));
        EXPECT_EQ(tb->btnPrintRawData->y(), common::TwipsToPixels(c.rawDataTop));
        runs.ValveTrainTest();
        EXPECT_EQ(tb->btnShowVelocity->isEnabled(), c.laser);
        EXPECT_EQ(tb->btnPrintRawData->isEnabled(), c.extra);
    }
    ResetSwitches();
}

namespace {
// A valve-train fixture whose board gives one revolution of a cam shape (720 positions, five
// revolutions) raised by `offset` counts.
struct CollectingFixture : RunsFixture {
    int offset = 0;
    CollectingFixture() {
        ResetSwitches();
        shell.page = QStringLiteral("Valve Train");
        AnalogDriversReady = true;
        live.AcquireEncoderSamples = [this](int32_t count, int16_t) {
            std::vector<int16_t> raw(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                const int deg = i % 720;
                const int lift = deg < 360 ? deg * 5 : (720 - deg) * 5;
                raw[static_cast<size_t>(i)] = static_cast<int16_t>((1000 + lift + offset) << 4);
            }
            return raw;
        };
    }
    ~CollectingFixture() { AnalogDriversReady = false; }
    TestRunSubsystem& MakeRuns() {
        auto& runs = Make();
        ThreeValveTrainSteps(runs.ValveTrain());
        auto& info = runs.ValveTrain().info;
        info.EncoderResolution = 720;
        info.NumberOfSamplesToCollect = 3600;
        info.NumberCyclesToAverage = 5;
        info.Type = 1;
        return runs;
    }
};
}  // namespace

// A step above the working maximum (a table the fall has not reached) goes out at the maximum, and
// the tool boxes show that speed: Previous and Next of the cycle box, the valve-train box's read-out.
TEST(ToolBoxes, StepsShowTheSpeedThatGoesOutForThem) {
    {
        CycleToolboxFixture f;  // 1000, 2000, 3000
        MaxRPM = 2500;
        f.runs.CycleManualTest();
        EXPECT_EQ(f.tb->btnNext->text(), "2000");
        f.tb->btnNext->click();
        EXPECT_EQ(f.tb->btnNext->text(), "2500");
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        f.tb->btnNext->click();
        EXPECT_EQ(f.tb->btnPrev->text(), "2000");
        MaxRPM = 10000;
    }
    CollectingFixture f;
    auto& runs = f.MakeRuns();  // 1000, 2000, 3000
    runs.LoadValveTrainToolbox();
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    MaxRPM = 1500;
    runs.ValveTrainTest();
    EXPECT_EQ(tb->btnNext->text(), "1500");
    tb->btnNext->click();
    EXPECT_EQ(tb->RPM->Value(), 1500.0);
    MaxRPM = 10000;
}

TEST(ValveTrainToolbox, StepMovesAndCollectDataRetakeTheBaselineOnlyAtStepOne) {
    CollectingFixture f;
    auto& runs = f.MakeRuns();
    runs.LoadValveTrainToolbox();
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    runs.ValveTrainTest();
    EXPECT_EQ(tb->btnPrev->text(), "1000");  // the baseline RPM at the start
    EXPECT_EQ(tb->btnNext->text(), "2000");
    EXPECT_EQ(tb->RPM->Value(), 1000.0);
    EXPECT_EQ(tb->Baseline->Value(), 1000.0);
    EXPECT_FALSE(tb->btnPrev->isEnabled());
    EXPECT_TRUE(tb->btnCollectData->isEnabled());
    EXPECT_FALSE(runs.State().Processor.HighPointNotFound());

    struct Case {
        Move move;
        int step;
        const char* prev;
        bool newBaseline;
        int collected;  // the steps collected so far (Prev takes none away)
    };
    const Case cases[] = {
        {Move::Next, 2, "1000", false, 2},
        {Move::Next, 3, "2000", false, 3},
        {Move::Prev, 2, "1000", false, 3},  // from step 3 the baseline stays
        {Move::Prev, 1, "0", true, 3},      // from step 2 a new baseline is taken
    };
    for (const Case& c : cases) {
        if (c.move == Move::Next) tb->btnNext->click();
        else tb->btnPrev->click();
        EXPECT_EQ(runs.State().ValveTrainStepIndex, c.step);
        EXPECT_EQ(tb->btnPrev->text(), c.prev);
        EXPECT_EQ(tb->RPM->Value(), 1000.0 * c.step);
        EXPECT_EQ(runs.State().Processor.HighPointNotFound(), c.newBaseline) << c.step;
        EXPECT_FALSE(tb->btnCollectData->isEnabled());
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(f.drive.commanded.last(), QString::number(1000 * c.step));
        EXPECT_EQ(runs.ValveTrain().info.NumberStepsComplete, c.collected);
        EXPECT_EQ(tb->btnPrev->isEnabled(), c.step > 1);
    }

    // Collect Data at step 2 replaces column 1 only; at step 1 it replaces the baseline.
    tb->btnNext->click();
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    const records::SampleArray before = runs.State().ValveTrainData;
    f.offset = 40;
    const int commands = static_cast<int>(f.drive.commanded.size());
    tb->btnCollectData->click();
    EXPECT_EQ(f.drive.commanded.size(), commands);  // no speed change
    const auto& data = runs.State().ValveTrainData;
    EXPECT_EQ(data.At(0, 360), before.At(0, 360));
    EXPECT_EQ(data.At(1, 360), before.At(1, 360) + 40);
    tb->btnPrev->click();
    f.shell.Tick(core::ShellTimer::ChangeRPM);
    EXPECT_EQ(runs.State().ValveTrainData.At(0, 360), before.At(0, 360) + 40);
    tb->btnCollectData->click();
    EXPECT_TRUE(tb->btnNext->isEnabled());
    EXPECT_TRUE(tb->btnCollectData->isEnabled());
    EXPECT_FALSE(tb->btnPrev->isEnabled());  // at step 1 there is nothing before

    // A sweep goes straight to the last step.
    tb->ResetToolBox();
    runs.ValveTrain().info.ConfigType = 1;
    runs.ValveTrainTest();
    EXPECT_EQ(tb->btnNext->text(), "3000");
    EXPECT_EQ(tb->btnPrev->text(), "0");
    tb->btnNext->click();
    EXPECT_EQ(tb->RPM->Value(), 3000.0);
}

// The box's activation (a click on its disabled entry during the first ramp) gives no button the
// focus. While a step runs the step controls are disabled: the focus of the one the operator was in
// goes to the box itself, not on to Stop (where Enter or Space would stop the test): a click on the
// disabled entry, a typed speed and Enter then press nothing. Once the step is reached the focus is back in the
// entry, where a typed speed and Enter command it. Stop stays the operator's by Tab or Shift+Tab,
// and keeps the focus the operator gave it. The valve-train box's Next, taken by Space, alike.
TEST(ToolBoxes, AStepInHandLeavesNoFocusOnStopThatTheOperatorDidNotPutThere) {
    const auto typeInto = [](QWidget* w, const QString& text) {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Return);
    };
    {
        CycleToolboxFixture f;
        frmCycleToolbox* tb = f.tb;
        // The first ramp: Stop is offered, the steps not yet. A click on the disabled entry activates
        // the box, which gives the focus to none of its buttons.
        tb->TestStarting();
        ASSERT_TRUE(tb->btnStop->isEnabled());
        ASSERT_FALSE(tb->txtRPM->isEnabled());
        QApplication::setActiveWindow(tb);
        QTest::mouseClick(tb->txtRPM, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), tb);
        EXPECT_FALSE(tb->StopWouldAct(QApplication::focusWidget()));
        f.runs.CycleManualTest();
        QTest::mouseClick(tb->txtRPM, Qt::LeftButton);
        ASSERT_EQ(tb->focusWidget(), tb->txtRPM);
        typeInto(tb->txtRPM, QStringLiteral("2500"));
        ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        // The step is in hand: the entry is disabled and the focus is on neither it nor Stop.
        EXPECT_FALSE(tb->txtRPM->isEnabled());
        EXPECT_EQ(tb->focusWidget(), tb);
        QTest::mouseClick(tb->txtRPM, Qt::LeftButton);
        EXPECT_FALSE(tb->StopWouldAct(tb->focusWidget()));
        typeInto(tb->focusWidget(), QStringLiteral("3000"));
        QTest::keyClick(tb->focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(TestRunning());
        EXPECT_FALSE(StopRequested());
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(f.drive.commanded.last(), "2500");
        // Reached: the entry has the focus again and takes the next speed.
        ASSERT_TRUE(tb->txtRPM->isEnabled());
        EXPECT_EQ(tb->focusWidget(), tb->txtRPM);
        typeInto(tb->txtRPM, QStringLiteral("3000"));
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(f.drive.commanded.last(), "3000");
        // Shift+Tab puts the focus on Stop while a step is in hand; it stays there after the step.
        typeInto(tb->txtRPM, QStringLiteral("3500"));
        QTest::keyClick(tb, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(tb->focusWidget(), tb->btnStop);
        f.shell.Tick(core::ShellTimer::ChangeRPM);
        EXPECT_EQ(tb->focusWidget(), tb->btnStop);
        EXPECT_TRUE(tb->StopWouldAct(tb->focusWidget()));
    }
    {
        CollectingFixture f;
        auto& runs = f.MakeRuns();
        runs.LoadValveTrainToolbox();
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        tb->TestStarting();
        ASSERT_TRUE(tb->btnStop->isEnabled());
        QApplication::setActiveWindow(tb);
        EXPECT_EQ(QApplication::focusWidget(), tb);
        runs.ValveTrainTest();
        tb->btnNext->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tb->btnNext, Qt::Key_Space);
        ASSERT_EQ(runs.State().ValveTrainStepIndex, 2);
        EXPECT_FALSE(tb->btnNext->isEnabled());
        EXPECT_NE(tb->focusWidget(), tb->btnStop);
        QTest::keyClick(tb->focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(TestRunning());
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(tb->focusWidget(), tb->btnNext);
        QTest::keyClick(tb->btnNext, Qt::Key_Space);
        ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
        EXPECT_EQ(f.drive.commanded.last(), "3000");
        EXPECT_TRUE(TestRunning());
    }
}

// The RPM entry takes no speed until the step in hand is reached: it is disabled and its tool tip says
// why. Keys typed meanwhile (the box's focus parked on the box) are not dropped in silence: the reason
// shows beside the entry, and Enter after a speed typed says that it was not sent; the speed stays in
// the entry, and Enter once the step is reached sends it. Text typed on a button of the box goes into
// the entry while it takes a speed.
TEST(CycleToolbox, KeysMeantForTheRPMEntryWhileItTakesNoSpeedAreToldNotDropped) {
    CycleToolboxFixture f;
    frmCycleToolbox* tb = f.tb;
    const QString waitWord = QStringLiteral("A speed can be typed once the drive has reached the step's speed.");
    const auto shownBeside = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    const auto typeOnFocus = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    tb->TestStarting();
    QApplication::setActiveWindow(tb);
    ASSERT_EQ(QApplication::focusWidget(), tb);
    // The first step's ramp.
    QString tipInRamp, toldTyping, toldEnter;
    f.drive.atReference = [&] {
        if (!tipInRamp.isEmpty()) return true;
        EXPECT_FALSE(tb->txtRPM->isEnabled());
        tipInRamp = tb->txtRPM->toolTip();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2500"));
        toldTyping = shownBeside();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        toldEnter = shownBeside();
        return true;
    };
    f.runs.CycleManualTest();
    EXPECT_EQ(tipInRamp, waitWord);
    EXPECT_EQ(toldTyping, waitWord);
    EXPECT_EQ(toldEnter, waitWord);
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
    // Reached: the entry takes a speed, says nothing against it, and the word beside it is gone.
    ASSERT_TRUE(tb->txtRPM->isEnabled());
    EXPECT_TRUE(tb->txtRPM->toolTip().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    // A speed typed, then Next clicked before Enter: Enter (on the box now) says the speed was not sent.
    tb->txtRPM->setFocus();
    QTest::keyClicks(tb->txtRPM, QStringLiteral("1800"));
    tb->btnNext->click();
    ASSERT_FALSE(tb->txtRPM->isEnabled());
    typeOnFocus(QString());
    EXPECT_EQ(shownBeside(), QStringLiteral("1800 was not sent. ") + waitWord);
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(f.drive.commanded.last(), "2000");
    // The speed is still there, the focus back in the entry: Enter sends it.
    ASSERT_EQ(QApplication::focusWidget(), tb->txtRPM);
    EXPECT_EQ(tb->txtRPM->text(), "1800");
    typeOnFocus(QString());
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(f.drive.commanded.last(), "1800");
    // Typed on a button of the box, the digits go into the entry.
    tb->txtRPM->clear();
    tb->btnNext->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2200"));
    EXPECT_EQ(tb->txtRPM->text(), "2200");
    EXPECT_EQ(QApplication::focusWidget(), tb->txtRPM);
    // Enter on a button is not the entry's: nothing goes out.
    tb->btnNext->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(f.drive.commanded.last(), "1800");
    // Paused, the entry says so; stopped, that it takes a speed in a running manual test.
    f.runs.PauseDrive();
    ASSERT_TRUE(basMorvanel::Run().StepsHeld());
    tb->UpdateControls();
    EXPECT_EQ(tb->txtRPM->toolTip(), "The test is paused: a speed can be typed once it goes on.");
    // Its Enter, come however it may, sends nothing and says so.
    tb->txtRPM_Enter();
    EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(shownBeside(), "2200 was not sent. The test is paused: a speed can be typed once it goes on.");
    f.runs.PauseDrive();
    ASSERT_FALSE(basMorvanel::Run().ShowsPaused());
    // The pause that stops the drive holds it too: it goes on at Continue.
    RunOf(f.runs).PausedAtRest();
    tb->UpdateControls();
    EXPECT_EQ(tb->txtRPM->toolTip(), "The test is paused: a speed can be typed once it goes on.");
    RunOf(f.runs).Running();
    tb->UpdateControls();
    f.shell.PressStop();
    EXPECT_FALSE(tb->txtRPM->isEnabled());
    EXPECT_EQ(tb->txtRPM->toolTip(), "A speed can be typed while a manual test runs.");
}

// Enter again during the ramp to a speed typed and sent: the word gives the reason alone, since COM
// RPM shows that speed sent; a speed other than the one commanded is still told as not sent.
TEST(CycleToolbox, EnterDuringTheRampToATypedSpeedTellsOnlyASpeedNotSent) {
    CycleToolboxFixture f;
    frmCycleToolbox* tb = f.tb;
    const QString waitWord = QStringLiteral("A speed can be typed once the drive has reached the step's speed.");
    const auto shownBeside = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    tb->TestStarting();
    QApplication::setActiveWindow(tb);
    f.runs.CycleManualTest();
    ASSERT_TRUE(tb->txtRPM->isEnabled());
    QStringList told;
    f.drive.atReference = [&] {
        if (told.size() < 2) {
            if (told.size() == 1) tb->txtRPM->setText(QStringLiteral("1700"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            told << shownBeside();
        }
        return told.size() == 2;
    };
    tb->txtRPM->setFocus();
    QTest::keyClicks(tb->txtRPM, QStringLiteral("1800"));
    QTest::keyClick(tb->txtRPM, Qt::Key_Return);
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
    EXPECT_EQ(f.drive.commanded.last(), "1800");
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0], waitWord) << "1800 went out";
    EXPECT_EQ(told[1], QStringLiteral("1700 was not sent. ") + waitWord);
}
TEST(ValveTrainToolbox, RawDataButtonOpensTheDataWindowOnlyWithItsSwitch) {
    for (const bool extra : {true, false}) {
        ResetSwitches();
        RunsFixture f;
        QWidget window;
        QList<bool> calls;
        f.database.showRunningData = [&](bool open) -> QWidget* {
            calls << open;
            return open ? &window : nullptr;
        };
        f.shell.page = QStringLiteral("Valve Train");
        auto& runs = f.Make();
        ThreeValveTrainSteps(runs.ValveTrain());
        ShowValveTrainExtraInfo = extra;
        runs.LoadValveTrainToolbox();
        runs.ValveTrainTest();
        runs.ValveTrainToolboxWindow()->btnPrintRawData->setEnabled(true);
        runs.ValveTrainToolboxWindow()->btnPrintRawData->click();
        EXPECT_EQ(calls, QList<bool>{extra});
        EXPECT_EQ(runs.DebugWindow(), extra ? &window : nullptr);
    }
    ResetSwitches();
}

TEST(VTTrace, ScaleLabelsRunFromTheBottomLabelToTheTop) {
    struct Case {
        const char* scale;
        float yMin, yMax;  // yMin: velocity only
        QStringList expected;  // labels 0 to 9
    };
    const Case cases[] = {
        {"lift", 0, 1.6f, {"0.000", "0.178", "0.356", "0.533", "0.711", "0.889", "1.067", "1.244", "1.422", "1.600"}},
        {"delta", 0, 1.6f, {"-1.280", "-0.960", "-0.640", "-0.320", "0.000", "0.320", "0.640", "0.960", "1.280", "1.600"}},
        {"velocity", 0, 900.0f, {"0.000", "100.000", "200.000", "300.000", "400.000", "500.000", "600.000", "700.000",
                                 "800.000", "900.000"}},
        {"velocity", -450.0f, 900.0f, {"-450.000", "-300.000", "-150.000", "0.000", "150.000", "300.000", "450.000",
                                       "600.000", "750.000", "900.000"}},
    };
    QWidget page;
    VTTrace trace(&page);
    for (const Case& c : cases) {
        const QString scale = QString::fromLatin1(c.scale);
        if (scale == "velocity") trace.UpdateVelocityLabels(c.yMin, c.yMax);
        else trace.UpdateLiftLabels(scale == "delta", c.yMax);
        QStringList shown;
        for (int k = 0; k < 10; ++k) shown << trace.Label(k)->text();
        EXPECT_EQ(shown, c.expected) << c.scale;
    }
    // The labels stand left of the chart, label 9 at the top.
    page.resize(800, 400);
    trace.Layout();
    EXPECT_LT(trace.Label(9)->y(), trace.Label(0)->y());
    EXPECT_LT(trace.Label(0)->x(), trace.Chart()->x());
}

namespace {
// A baseline: 1000 counts closed, open from row 180 to 540 with 1900 at row 360 (span 900); rows 0
// to 4 read 1010 and rows 714 to 718 read 1020.
records::Trace Baseline() {
    records::Trace t{};
    for (int i = 0; i < 720; ++i) t[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + std::max(0, 180 - std::abs(i - 360)) * 5);
    for (int i = 0; i < 5; ++i) t[static_cast<size_t>(i)] = 1010;
    for (int i = 714; i < 719; ++i) t[static_cast<size_t>(i)] = 1020;
    return t;
}
}  // namespace

TEST(VTTrace, DisplacementIsDrawnFromTheBaselineZero) {
    records::ValveTrainInfo info;
    info.EncoderResolution = 720;
    info.TotalTravel = 1.0f;  // above the threshold: 1.6 at the top
    QWidget page;
    page.resize(800, 400);
    VTTrace trace(&page);
    const records::Trace base = Baseline();
    records::Trace step = base;
    for (auto& v : step) v = static_cast<int16_t>(v - 50);  // closes 50 counts lower

    struct Case {
        int degreesAverageLowest;
        float baselineZero;
    };
    for (const Case c : {Case{5, 1010}, Case{1, 1000}}) {
        trace.DrawValveTrainTrace(true, info, base, step, 900, c.degreesAverageLowest, 0.9f);
        EXPECT_EQ(trace.BaselineMinCount(), c.baselineZero);
    }
    const float scale = 1.0f / 1.6f * 4500.0f / 900.0f;
    ASSERT_EQ(trace.Chart()->NumChannels(), 1);
    const QList<QPointF> b = trace.Chart()->Points(0);
    ASSERT_EQ(b.size(), 721);
    EXPECT_EQ(b.first(), QPointF(0, b[1].y())) << "the start point stands level with degree 0";
    EXPECT_EQ(b[361].x(), 361.0);
    EXPECT_NEAR(b[361].y(), 500 + 900 * scale, 1e-3);  // full lift at 500 + 4500 x 1.0 / 1.6
    EXPECT_EQ(b[100].y(), 500.0);
    EXPECT_EQ(trace.Label(9)->text(), "1.600");
    EXPECT_EQ(trace.Chart()->FullScaleHigh(), 5000.0);

    trace.DrawValveTrainTrace(false, info, base, step, 900, 1, 0.9f);
    ASSERT_EQ(trace.Chart()->NumChannels(), 2);
    EXPECT_NEAR(trace.Chart()->Points(1)[100].y(), 500 - 50 * scale, 1e-3);  // below the baseline's zero
    EXPECT_EQ(trace.StepMinCount(), 950.0f);

    // Without a baseline span the chart keeps what it shows.
    info.TotalTravel = 0.9f;
    trace.DrawValveTrainTrace(true, info, step, step, 0, 1, 0.9f);
    EXPECT_EQ(trace.Chart()->NumChannels(), 2);
    EXPECT_EQ(trace.Label(9)->text(), "1.600");
    trace.DrawValveTrainTrace(true, info, base, base, 900, 1, 0.9f);
    EXPECT_EQ(trace.Label(9)->text(), "0.900");
}

TEST(VTTrace, GridLinesStayInStepWithTheLabelsOnceDataArrives) {
    records::ValveTrainInfo info;
    info.EncoderResolution = 720;
    info.TotalTravel = 0.5f;
    info.VelHighLimit = 900;
    records::SampleArray velocity;
    QWidget page;
    page.resize(800, 400);
    VTTrace trace(&page);
    const records::Trace base = Baseline();
    // Each label's centre lies on a grid line of the chart: label k on line k + 1 from the bottom.
    auto expectInStep = [&](const char* when) {
        SCOPED_TRACE(when);
        const display::Strip* chart = trace.Chart();
        ASSERT_EQ(chart->YDivisions(), 10);
        const QRectF plot = chart->PlotRect();
        for (int k = 0; k < 10; ++k) {
            const double line = chart->y() + plot.top() + plot.height() * (9 - k) / 10;
            const QRect label = trace.Label(k)->geometry();
            EXPECT_NEAR(label.top() + label.height() / 2.0, line, 1.0) << "label " << k;
        }
    };
    expectInStep("before data");
    trace.DrawValveTrainTrace(true, info, base, base, 900, 5, 0.9f);
    expectInStep("lift drawn");
    trace.DrawValveTrainTraceVelocity(false, info, velocity, 1);
    expectInStep("velocity drawn");
    page.resize(1000, 640);
    expectInStep("resized");
}

TEST(ValveTrainToolbox, VelocityButtonSwitchesTheGraphAndItsScale) {
    ResetSwitches();
    RunsFixture f;
    QWidget page;
    page.resize(800, 400);
    f.shell.pageHost = &page;
    f.shell.page = QStringLiteral("Valve Train");
    auto& runs = f.Make();
    ThreeValveTrainSteps(runs.ValveTrain());
    auto& info = runs.ValveTrain().info;
    info.EncoderResolution = 720;
    info.VelLowLimit = -500;
    info.VelHighLimit = 500;
    EnableLaserVelocityFeatures = true;
    runs.LoadValveTrainToolbox();
    runs.ValveTrainTest();
    for (int d = 0; d < 720; ++d) {
        runs.State().ValveTrainVelocityData.Set(0, d, 2048);
        runs.State().ValveTrainVelocityData.Set(1, d, 1024);
    }
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    display::Strip* chart = runs.Trace()->Chart();

    struct Case {
        int step;
        const char* captionAfter;
        double low, high;
        int traces;
    };
    const Case cases[] = {
        {1, "Show Displacement Trace", -500, 500, 1},
        {1, "Show Velocity Trace", 0, 5000, 1},
        {2, "Show Displacement Trace", -500, 500, 2},
    };
    for (const Case& c : cases) {
        runs.State().ValveTrainStepIndex = c.step;
        tb->btnShowVelocity->click();
        EXPECT_EQ(tb->btnShowVelocity->text(), c.captionAfter);
        EXPECT_EQ(chart->FullScaleLow(), c.low);
        EXPECT_EQ(chart->FullScaleHigh(), c.high);
        EXPECT_EQ(chart->NumChannels(), c.traces);
    }
    ASSERT_EQ(chart->NumChannels(), 2);
    // The labels read the limits -500..500, label k on the chart's grid line k + 1 (at -400 + 100 k),
    // and each trace stands where they read its velocity -500 + count / 4096 x 1000.
    EXPECT_EQ(runs.Trace()->Label(9)->text(), "500.000");
    EXPECT_EQ(runs.Trace()->Label(0)->text(), "-500.000");
    const double label0 = runs.Trace()->Label(0)->text().toDouble(), label9 = runs.Trace()->Label(9)->text().toDouble();
    auto heightOf = [&](double velocity) { return -400 + (velocity - label0) / (label9 - label0) * 900; };
    const struct {
        int trace;
        double velocity;
    } heights[] = {{0, 0}, {1, -250}};  // count 2048: the middle of the scale stands midway
    for (const auto& h : heights) EXPECT_NEAR(chart->Points(h.trace)[10].y(), heightOf(h.velocity), 1e-9) << h.trace;
    EXPECT_NEAR(chart->Points(0)[10].y(), 50, 1e-9);  // midway between labels 4 and 5

    // The button follows what the trace shows, not its own caption: one the platform gave an
    // accelerator toggles alike.
    tb->btnShowVelocity->click();
    ASSERT_EQ(chart->FullScaleHigh(), 5000);
    tb->btnShowVelocity->setText(QStringLiteral("&Show Velocity Trace"));
    tb->btnShowVelocity->click();
    EXPECT_EQ(chart->FullScaleLow(), -500);
    EXPECT_EQ(chart->FullScaleHigh(), 500);
    EXPECT_EQ(tb->btnShowVelocity->text(), "Show Displacement Trace");
    ResetSwitches();
}

TEST(PauseDialog, PicturesComeFromTheImagesFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("images")));
    const std::pair<const char*, Qt::GlobalColor> files[] = {{"Stop.bmp", Qt::red}, {"start.bmp", Qt::green}};
    for (const auto& [name, colour] : files) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("images/") + QLatin1String(name)), "BMP"));
    }
    const QString appPath = AppPath;
    AppPath = dir.path();
    frmPauseTest dialog;
    AppPath = appPath;
    const QColor expected[] = {Qt::red, Qt::green};  // stop over "Abort Test", start over "Continue"
    for (int i = 0; i < 2; ++i) {
        auto* pic = dialog.findChild<QLabel*>(QStringLiteral("pic%1").arg(i));
        ASSERT_NE(pic, nullptr);
        const QPixmap shown = pic->pixmap();
        ASSERT_FALSE(shown.isNull()) << i;
        EXPECT_EQ(shown.toImage().pixelColor(0, 0), expected[i]) << i;
        EXPECT_EQ(pic->width(), common::TwipsToPixels(960));
    }
}

// A step asked on the tool box while a box is up (the close box's question came with the Next) is
// not commanded under the box: it waits for the box to close, and a stop decided in the box (Yes,
// leave and stop the motor) ends it there.
TEST(CycleToolbox, AStepTickedUnderABoxWaitsForItAndAStopDecidedThereEndsIt) {
    for (const bool stopInTheBox : {false, true}) {
        SCOPED_TRACE(stopInTheBox ? "stop decided in the box" : "the box answered No");
        CycleToolboxFixture f;
        f.shell.testLock = true;
        f.runs.CycleManualTest();
        ASSERT_EQ(f.drive.commanded, QStringList{"1000"});
        f.tb->btnNext->click();
        ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        {
            const common::ModalScope box;
            EXPECT_TRUE(f.shell.Tick(core::ShellTimer::ChangeRPM));
            EXPECT_EQ(f.drive.commanded, QStringList{"1000"}) << "a step was commanded under the box";
            EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));  // queued, not ticking under it
            EXPECT_FALSE(f.runs.StepMayBeAsked()) << "the queued step counts as asked";
            EXPECT_FALSE(f.tb->btnNext->isEnabled());
            QCoreApplication::processEvents();
            EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
            if (stopInTheBox) f.shell.PressStop();
        }
        QCoreApplication::processEvents();
        if (stopInTheBox) {
            EXPECT_EQ(f.drive.commanded, QStringList{"1000"}) << "a step went out after the stop";
            EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        } else {
            EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000"}));
            EXPECT_TRUE(f.tb->btnNext->isEnabled());
        }
        ResetRunFlags();
    }
}

// Random runs of a manual test on the fake clock: Next, ticks of the step and stop timers, boxes and
// waits opened and closed, the event loop turned, Stop. No timer starts a step or ends the stop
// sequence while a box or a wait is on the stack, no speed goes out after the stop, and once the
// boxes and waits are gone the test comes to rest as it would alone.
TEST(TimerQueue, RandomTicksNeverStartWorkUnderABoxOrAWait) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        CycleToolboxFixture f;
        f.shell.testLock = true;
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.runs.CycleManualTest();
        std::vector<std::unique_ptr<common::ModalScope>> boxes;
        std::vector<std::unique_ptr<common::WaitScope>> waits;
        int speedsAtStop = -1;
        for (int turn = 0; turn < 60; ++turn) {
            const bool onStack = !boxes.empty() || !waits.empty();
            const int speeds = static_cast<int>(f.drive.commanded.size());
            const bool stoppedBefore = TestStopped();
            switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
                case 0: if (f.tb->btnNext->isEnabled()) f.tb->btnNext->click(); break;
                case 1: f.shell.Tick(core::ShellTimer::ChangeRPM); break;
                case 2: if (boxes.size() < 2) boxes.push_back(std::make_unique<common::ModalScope>()); break;
                case 3: if (!boxes.empty()) boxes.pop_back(); break;
                case 4: if (waits.size() < 2) waits.push_back(std::make_unique<common::WaitScope>()); break;
                case 5: if (!waits.empty()) waits.pop_back(); break;
                case 6: QCoreApplication::processEvents(); break;
                case 7:
                    if (speedsAtStop < 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
                        speedsAtStop = speeds;
                        f.shell.PressStop();
                    }
                    // As the window's tmrStopDrive runs the stop pass.
                    if (f.shell.TimerActive(core::ShellTimer::StopDrive)) f.runs.StopPass();
                    break;
            }
            const int now = static_cast<int>(f.drive.commanded.size());
            // Next (case 0) only arms the timer; nothing else under a box or wait may command.
            if (onStack) EXPECT_EQ(now, speeds) << "a step under a box or a wait, turn " << turn;
            if (onStack && !stoppedBefore) EXPECT_FALSE(TestStopped()) << "the stop ended under a box or a wait, turn " << turn;
            if (speedsAtStop >= 0) EXPECT_EQ(now, speedsAtStop) << "a step after the stop, turn " << turn;
        }
        boxes.clear();
        waits.clear();
        if (speedsAtStop < 0) {
            speedsAtStop = static_cast<int>(f.drive.commanded.size());
            f.shell.PressStop();
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        f.RunStopSequence();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.shell.testLock);
        EXPECT_EQ(static_cast<int>(f.drive.commanded.size()), speedsAtStop);
        ResetRunFlags();
    }
}

// Seeded runs of Next, Prev, the step's tick and Pause at random on a test of one to five steps, in
// either box: the step stays within the steps in force, Next names the step after it (blank at the
// last), the step controls are offered exactly while a step may be asked, Prev only above step 1, and
// the speed that went out is the step's.
TEST(ToolBoxes, RandomStepMovesKeepTheBoxTheStepAndTheDriveTogether) {
    for (const bool vt : {false, true}) {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(::testing::Message() << (vt ? "valve train, seed " : "cycle, seed ") << seed);
            ResetSwitches();
            RunsFixture f;
            auto& runs = f.Make();
            std::mt19937 rng(seed);
            const int n = 1 + static_cast<int>(rng() % 5);
            records::CycleConfiguration& c = runs.Cycle();
            c.info.NumberOfSteps = static_cast<int16_t>(n);
            c.info.NumberOfCycles = 1;
            c.info.CycleType = records::ManualStep;
            c.steps.Resize(n);
            runs.ValveTrain().info.NumberOfSteps = static_cast<int16_t>(n);
            runs.ValveTrain().info.ConfigType = records::NormalTest;
            runs.ValveTrain().stepRPM.assign(static_cast<size_t>(n) + 1, 0);
            for (int i = 1; i <= n; ++i) {
                c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i);
                runs.ValveTrain().stepRPM[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i);
            }
            StepToolBox* tb = nullptr;
            PressStart(f.shell);
            if (vt) {
                f.shell.page = QStringLiteral("Valve Train");
                runs.LoadValveTrainToolbox();
                tb = runs.ValveTrainToolboxWindow();
                runs.ValveTrainTest();
            } else {
                runs.LoadCycleToolbox();
                tb = runs.CycleToolboxWindow();
                runs.CycleManualTest();
            }
            ASSERT_EQ(Phase(), ports::RunPhase::Running);
            const auto step = [&] { return vt ? runs.State().ValveTrainStepIndex : runs.State().CycleStepIndex; };
            for (int i = 0; i < 40; ++i) {
                const int op = static_cast<int>(rng() % 6);
                switch (op) {
                case 0: case 1: tb->btnNext->click(); break;
                case 2: tb->btnPrev->click(); break;
                case 3: case 4: f.shell.Tick(core::ShellTimer::ChangeRPM); break;
                default: runs.PauseDrive(); break;
                }
                SCOPED_TRACE(::testing::Message() << "move " << i << " (" << op << ") at step " << step());
                ASSERT_TRUE(step() >= 1 && step() <= n);
                const bool free = runs.StepMayBeAsked();
                ASSERT_EQ(tb->btnNext->isEnabled(), free);
                ASSERT_EQ(tb->btnPrev->isEnabled(), free && step() > 1);
                ASSERT_EQ(tb->btnNext->text(), step() < n ? QString::number(1000 * (step() + 1)) : QString());
                if (!f.shell.TimerActive(core::ShellTimer::ChangeRPM) && Phase() == ports::RunPhase::Running)
                    ASSERT_EQ(f.drive.commanded.last(), QString::number(1000 * step()));
            }
            f.shell.PressStop();
            runs.UnloadToolWindows();
            ResetRunFlags();
        }
    }
}
