// The main window's shell: start-up, navigation, questions, Start/Pause/Stop guards, Esc, layout.
#include "app/frmmorvanel.h"
#include "common/atomicwrite.h"
#include "common/operation.h"
#include "app/settingspage.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/registryinfo.h"
#include "drive/driveinfofile.h"
#include "core/registrysettings.h"
#include "common/clock.h"
#include "common/heldinput.h"
#include "common/damagedfile.h"
#include "common/testing.h"
#include "common/vberror.h"
#include "common/xvfb_testing.h"
#include "platform/profile/profile.h"
#include "controls/velocor/drivecontrol.h"
#include "controls/velocor/testdrive.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/fakeseriallink.h"
#include "platform/registry/registrystore.h"
#include "platform/display/gtgrouplist.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "records/valvetraininfo.h"
#include "testruns/testrunsubsystem.h"
#include "screens/screenfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QScrollBar>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QToolButton>
#include <QWindow>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

void CopyDir(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyDir(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        else QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

// Records the order of the unsaved-change checks and what the test starters were asked to do.
struct Calls {
    QStringList list;
    std::function<void(const QString&)> onCall;
    void Add(const QString& c) {
        list << c;
        if (onCall) onCall(c);
    }
    // A save question: recorded, and its save fails when the question is in `failing`.
    QStringList failing;
    bool Ask(const QString& c) {
        Add(c);
        return !failing.contains(c);
    }
};

struct RecordingScreens : ports::TestScreens {
    Calls* calls;
    explicit RecordingScreens(Calls* c) : calls(c) {}
    bool CheckForChangesToScreen() override { return calls->Ask("screen"); }
    // What the reader writes into the screen file (the defaults of a damaged one), when set.
    std::function<void(const QString&)> onRead;
    void ReadControlsINI(const QString& path) override {
        if (onRead) onRead(path);
    }
    QWidget* toolBox = nullptr;
    QWidget* ToolBox() override { return toolBox; }
};
struct RecordingRuns : ports::TestRuns {
    Calls* calls;
    int cycleType = 0;
    explicit RecordingRuns(Calls* c) : calls(c) {}
    int CycleType() const override { return cycleType; }
    bool CheckChangesCycleOptions() override { return calls->Ask("cycle options"); }
    bool CheckChangesValveTrainOptions() override { return calls->Ask("valve-train options"); }
    // The starters begin a test as the runs' own do: its phase is Starting.
    void Started(const char* c) {
        calls->Add(c);
        core::TestRun().Starting();
    }
    void CycleManualTest() override { Started("CycleManualTest"); }
    void CycleAutoTest() override { Started("CycleAutoTest"); }
    void CycleRealTimeTest() override { Started("CycleRealTimeTest"); }
    void ValveTrainTest() override { Started("ValveTrainTest"); }
    // The stop the window asks, handed to the runs' own sequence when there is one.
    QList<ports::StopReason> stops;
    void RequestStop(ports::StopReason reason, const QString& why) override {
        stops << reason;
        if (stopSequence) return stopSequence->RequestStop(reason, why);
        // As the runs' own: the sequence's timer, and the phase.
        if (shell) shell->StartTimer(core::ShellTimer::StopDrive);
        core::TestRun().Stopping(false);
    }
    core::Shell* shell = nullptr;
    void PauseDrive() override { calls->Add("PauseDrive"); }
    // The stop sequence is the test runs' own.
    ports::TestRuns* stopSequence = nullptr;
    void StopPass() override {
        ++stopPasses;
        if (stopSequence) stopSequence->StopPass();
    }
    void StopForLeaving() override {
        if (stopSequence) stopSequence->StopForLeaving();
    }
    bool LastStop(bool commanded) override { return !stopSequence || stopSequence->LastStop(commanded); }
    int stopPasses = 0;
    bool StopPausedTest() override {
        calls->Add("StopPausedTest");
        return true;
    }
    bool unconfirmed = false;
    bool StopUnconfirmed() const override { return unconfirmed; }
    std::function<void(const QString&)> onReadValveTrain;
    bool refuse = false;  // the configurations' readers refuse their files
    bool ReadValveTrainInformation(const QString& path) override {
        if (onReadValveTrain) onReadValveTrain(path);
        return !refuse;
    }
    bool ReadCycleInfo(const QString&) override { return !refuse; }
    // The tool windows, when a test gives them.
    QWidget* cycleToolbox = nullptr;
    QWidget* pauseTest = nullptr;
    QWidget* dynamicDuration = nullptr;
    QWidget* debugWindow = nullptr;
    QWidget* CycleToolbox() override { return cycleToolbox; }
    QWidget* PauseTest() override { return pauseTest; }
    QWidget* DynamicDuration() override { return dynamicDuration; }
    QWidget* DebugWindow() override { return debugWindow; }
};
struct RecordingChecks : ports::CheckInfo {
    Calls* calls;
    explicit RecordingChecks(Calls* c) : calls(c) {}
    bool CheckChangesCheckInfo() override { return calls->Ask("check info"); }
};
struct RecordingDb : ports::Database {
    Calls* calls;
    explicit RecordingDb(Calls* c) : calls(c) {}
    bool CheckForChangesToVTDatabase() override { return calls->Ask("file"); }
    QWidget* databaseInfo = nullptr;
    QWidget* DatabaseInfo() override { return databaseInfo; }
};
struct RecordingDrive : ports::DriveOperation {
    Calls* calls;
    explicit RecordingDrive(Calls* c) : calls(c) {}
    bool CheckForChangesToDriveDatabase() override { return calls->Ask("parameters"); }
    std::function<void()> onSetup;
    std::function<void(const QString&)> onRead;
    void SetupDrive() override {
        if (onSetup) onSetup();
    }
    void ReadDriveInfoFile(const QString& path) override {
        if (onRead) onRead(path);
    }
};

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CopyDir(QStringLiteral(MORVANEL_SOURCE_DIR "/data"), dir.path());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/.config");
        ResetRunState();
        AppPath = dir.path();
        basMorvanelSerial::ResetLinkState();  // the drive link's state is shared by every instance
    }
    // A window whose neighbours record what they are asked.
    std::unique_ptr<frmMorvanel> Window() {
        auto f = std::make_unique<frmMorvanel>();
        f->Use(screens);
        controlLinks.push_back(std::make_unique<drive::DriveControlLink>(*f->Ui().Drive));
        runDrives.push_back(std::make_unique<drive::GuardedDriveLink>(*controlLinks.back()));
        testRuns.push_back(std::make_unique<testruns::TestRunSubsystem>(*f, *runDrives.back(), testruns::RunPorts{}));
        runs.stopSequence = testRuns.back().get();
        f->Use(runs);
        f->Use(checks);
        f->Use(db);
        f->Use(drive);
        return f;
    }
    std::unique_ptr<frmMorvanel> Load() {
        auto f = Window();
        f->Form_Load();
        runs.shell = f.get();
        calls.list.clear();
        return f;
    }
    void Click(frmMorvanel& f, const char* caption) { f.Ui().GTList->ClickItem(QString::fromLatin1(caption)); }

    QTemporaryDir dir;
    dialogs::ScopedScriptedDialogs dialogs;
    Calls calls;
    RecordingScreens screens{&calls};
    RecordingRuns runs{&calls};
    RecordingChecks checks{&calls};
    RecordingDb db{&calls};
    RecordingDrive drive{&calls};
    // The test runs behind each window made (kept to the end of the test).
    std::vector<std::unique_ptr<drive::DriveControlLink>> controlLinks;
    std::vector<std::unique_ptr<drive::GuardedDriveLink>> runDrives;
    std::vector<std::unique_ptr<testruns::TestRunSubsystem>> testRuns;
};

}  // namespace

TEST_F(Shell, LoadEndsWithTestStoppedAndTheBar) {
    auto f = Load();
    EXPECT_TRUE(f->Fields().LoadCompleted);
    EXPECT_TRUE(TestStopped());
    EXPECT_EQ(f->windowTitle(), "Morvanel - Test");
    EXPECT_EQ(f->Ui().GTList->ItemCaptions(),
              QStringList({"Cycle", "Valve Train", "Database", "Start", "Pause", "Stop", "Configuration", "Check Info", "Drive",
                           "Edit Reg", "Exit"}));
    EXPECT_TRUE(f->Ui().picMorvanelLogo->isVisible());
    EXPECT_FALSE(f->Ui().picTest->isVisible());
    EXPECT_FALSE(f->Ui().picOptions->isVisible());
    EXPECT_TRUE(dialogs.MessageBoxes().isEmpty());
}

TEST_F(Shell, PagesShowTheirCaptions) {
    auto f = Load();
    const std::pair<const char*, const char*> cases[] = {
        {"Cycle", "Morvanel - Test - Cycle"},
        {"Valve Train", "Morvanel - Test - Valve Train"},
        {"Database", "Morvanel - Test - Database"},
        {"Edit Reg", "Morvanel - Options - Edit Registry"},
        {"Drive", "Morvanel - Options - Drive"},
    };
    for (const auto& [item, caption] : cases) {
        Click(*f, item);
        EXPECT_EQ(f->windowTitle(), caption) << item;
    }
    EXPECT_FALSE(f->Ui().picMorvanelLogo->isVisible());
    EXPECT_TRUE(f->Ui().picOptions->isVisible());
    EXPECT_FALSE(f->Ui().picTest->isVisible());
    EXPECT_EQ(f->Ui().tvDrive->topLevelItemCount(), 1);
    EXPECT_EQ(f->Ui().tvDrive->topLevelItem(0)->childCount(), 6);
}

TEST_F(Shell, ConfigurationRotatesAndFollowsTheTestPage) {
    auto f = Load();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        Click(*f, "Configuration");
        seen << f->windowTitle().section(" - ", 3);
    }
    EXPECT_EQ(seen, QStringList({"Cycle", "ValveTrain", "Screen Setup", "Cycle"}));
    Click(*f, "Valve Train");
    Click(*f, "Configuration");
    EXPECT_EQ(f->windowTitle(), "Morvanel - Test - Configuration - ValveTrain");
    Click(*f, "Cycle");
    Click(*f, "Configuration");
    EXPECT_EQ(f->windowTitle(), "Morvanel - Test - Configuration - Cycle");
}

// The record shown follows the pages gone to, whatever else the caption says (the drive's silence
// before the page's words).
TEST_F(Shell, CheckInfoStartsWithTheLastTestPageAndToggles) {
    for (const QString silence : {QString(), QStringLiteral("The drive does not answer - ")}) {
        SCOPED_TRACE(silence.toStdString());
        auto f = Load();
        f->SetCaptionPart(core::CaptionPart::Silence, silence);
        const auto shown = [&] { return f->CaptionPartWords(core::CaptionPart::Page).section(" - ", 3); };
        Click(*f, "Valve Train");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "ValveTrain");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "Cycle");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "ValveTrain");
        Click(*f, "Database");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "ValveTrain");
        Click(*f, "Cycle");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "Cycle");
        Click(*f, "Check Info");
        EXPECT_EQ(shown(), "ValveTrain");
        EXPECT_EQ(f->windowTitle(), silence + "Morvanel - Test - Check Info - ValveTrain");
    }
    // Without a drive by choice there is only the valve-train record.
    ResetRunState();
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    for (int i = 0; i < 2; ++i) {
        Click(*f, "Check Info");
        EXPECT_EQ(f->CaptionPartWords(core::CaptionPart::Page), "Morvanel - Test - Check Info - ValveTrain") << i;
    }
}

TEST_F(Shell, ExitAsksInOrderThenUnloads) {
    auto f = Load();
    Click(*f, "Exit");
    EXPECT_EQ(calls.list, QStringList({"screen", "cycle options", "valve-train options", "check info", "file", "parameters"}));
    EXPECT_TRUE(Exiting);
    EXPECT_TRUE(f->Ui().tmrUnloadForm->isActive());
    bool unloaded = false;
    QObject::connect(f.get(), &frmMorvanel::Unloaded, [&] { unloaded = true; });
    // The event loop at its top, as Exit's timer runs in the program: its unload follows the waits.
    QTest::qWaitFor([&] { return unloaded; }, 10000);
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(FormUnloading);
}

TEST_F(Shell, AFailedSaveEndsTheClickWherePageAndWindowsStay) {
    auto f = Load();
    Click(*f, "Database");
    const QString title = f->windowTitle();
    VTdbFileOpen = true;
    DatabaseItemIndex = 2;
    for (const char* item : {"Edit Reg", "Start", "Exit"}) {
        SCOPED_TRACE(item);
        calls.list.clear();
        calls.failing = {"file"};
        Click(*f, item);
        // The questions up to the failed one; none after it.
        EXPECT_EQ(calls.list, QStringList({"screen", "cycle options", "valve-train options", "check info", "file"}));
        EXPECT_EQ(f->windowTitle(), title);
        EXPECT_TRUE(VTdbFileOpen);
        EXPECT_EQ(DatabaseItemIndex, 2);
        EXPECT_FALSE(Exiting);
        EXPECT_FALSE(f->Ui().tmrUnloadForm->isActive());
        EXPECT_TRUE(TestStopped());
    }
    // Once the save works the click goes ahead.
    calls.failing.clear();
    calls.list.clear();
    Click(*f, "Edit Reg");
    EXPECT_EQ(calls.list.size(), 6);
    EXPECT_EQ(f->windowTitle(), "Morvanel - Options - Edit Registry");
    EXPECT_FALSE(VTdbFileOpen);
    EXPECT_EQ(DatabaseItemIndex, -1);
}

TEST_F(Shell, StartNeedsTheTestPageAndADriveOrValveTrainOnly) {
    auto f = Load();
    Click(*f, "Cycle");
    calls.list.clear();
    dialogs.Clear();
    Click(*f, "Start");  // no drive connected: told why
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(calls.list.contains("CycleManualTest"));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts()[0].startsWith("No test can start: the program has no drive.\r\n"));
    dialogs.Clear();

    ValveTrainOnlyNoDrive = true;
    Click(*f, "Configuration");
    Click(*f, "Start");  // not a test page
    EXPECT_TRUE(TestStopped());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());

    Click(*f, "Valve Train");
    calls.list.clear();
    Click(*f, "Start");
    EXPECT_FALSE(TestStopped());
    EXPECT_TRUE(TestRunning());
    EXPECT_TRUE(f->Ui().GTList->TestLock());
    EXPECT_TRUE(calls.list.contains("ValveTrainTest"));
    // A second Start finds TestStopped cleared.
    calls.list.clear();
    f->GTList_ItemClick("Start");
    EXPECT_FALSE(calls.list.contains("ValveTrainTest"));

    // Pause needs a connected drive, also in valve-train-only mode.
    Click(*f, "Pause");
    EXPECT_FALSE(calls.list.contains("PauseDrive"));
}

TEST_F(Shell, StopIsArmedBeforeAnyQuestion) {
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    Click(*f, "Valve Train");
    Click(*f, "Start");
    ASSERT_TRUE(TestRunning());
    bool armedAtFirstQuestion = false;
    calls.onCall = [&](const QString& c) {
        if (c == "screen") armedAtFirstQuestion = f->Ui().tmrStopDrive->isActive() && StopRequested();
    };
    Click(*f, "Stop");
    EXPECT_TRUE(armedAtFirstQuestion);
    EXPECT_FALSE(TestRunning());
}

TEST_F(Shell, EscapeReleaseStopsARunningTestOnce) {
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    Click(*f, "Valve Train");
    Click(*f, "Start");
    ASSERT_TRUE(TestRunning());

    EnableEscapeKeyStop = false;
    QTest::keyRelease(f.get(), Qt::Key_Escape);
    EXPECT_TRUE(TestRunning());

    EnableEscapeKeyStop = true;
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.get(), &repeat);
    EXPECT_TRUE(TestRunning());  // holding the key down does nothing

    QTest::keyRelease(f->Ui().GTList, Qt::Key_Escape);
    EXPECT_FALSE(TestRunning());
    EXPECT_TRUE(StopRequested());
    EXPECT_TRUE(f->Ui().tmrStopDrive->isActive());
}

// Input that comes while an exchange holds it: a stop gesture arms the stop at once, anything else
// waits; every click and key is handed out once after the hold, so the bar's Stop still runs its
// questions once.
TEST_F(Shell, AStopGestureDuringAnExchangeArmsTheStopAtOnce) {
    enum class Gesture { Esc, PressStop, PressPause, SpaceOnStop, EnterOnStop, TouchStop, DoubleClickSurface };
    const struct {
        const char* name;
        bool running;
        bool escEnabled;
        Gesture gesture;
        bool arms;
    } cases[] = {
        {"Esc", true, true, Gesture::Esc, true},
        {"Esc switched off", true, false, Gesture::Esc, false},
        {"Esc, no test", false, true, Gesture::Esc, false},
        {"bar's Stop", true, true, Gesture::PressStop, true},
        {"bar's Pause", true, true, Gesture::PressPause, false},
        {"Space on the focused Stop", true, true, Gesture::SpaceOnStop, true},
        {"Enter on the focused Stop", true, true, Gesture::EnterOnStop, true},
        {"Space on the focused Stop, no test", false, true, Gesture::SpaceOnStop, false},
        {"touch on Stop", true, true, Gesture::TouchStop, true},
        {"double-click on the window", true, true, Gesture::DoubleClickSurface, true},
    };
    QPointingDevice* touchScreen = QTest::createTouchDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunState();
        auto f = Load();
        ValveTrainOnlyNoDrive = true;
        EnableEscapeKeyStop = c.escEnabled;
        Click(*f, "Valve Train");
        if (c.running) Click(*f, "Start");
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 2000));
        QWindow* window = f->windowHandle();
        ASSERT_TRUE(window);
        auto* button = f->Ui().GTList->findChild<QToolButton*>(
            QString::fromLatin1(c.gesture == Gesture::PressPause ? "Pause" : "Stop"));
        ASSERT_TRUE(button);
        QPointF at = button->mapTo(f.get(), button->rect().center());
        if (c.gesture == Gesture::DoubleClickSurface) {
            // The strip right of the page area: the window's own surface.
            at = QPointF(f->width() - 3, f->height() / 2);
            ASSERT_EQ(f->childAt(at.toPoint()), f->Ui().canvas);
        }
        if (c.gesture == Gesture::SpaceOnStop || c.gesture == Gesture::EnterOnStop) button->setFocus();
        calls.list.clear();
        common::FakeClock clock;
        common::ScopedClock scoped(clock);
        const int passes = runs.stopPasses;
        auto mouse = [&](QEvent::Type type, Qt::MouseButtons held) {
            QCoreApplication::postEvent(window, new QMouseEvent(type, at, at, f->mapToGlobal(at), Qt::LeftButton, held,
                                                               Qt::NoModifier));
        };
        auto key = [&](QEvent::Type type, int k) {
            QCoreApplication::postEvent(window, new QKeyEvent(type, k, Qt::NoModifier));
        };
        {
            const common::InputHold hold;
            switch (c.gesture) {
                case Gesture::Esc:
                    key(QEvent::KeyPress, Qt::Key_Escape);
                    key(QEvent::KeyRelease, Qt::Key_Escape);
                    break;
                case Gesture::SpaceOnStop:
                case Gesture::EnterOnStop: {
                    const int k = c.gesture == Gesture::SpaceOnStop ? Qt::Key_Space : Qt::Key_Return;
                    key(QEvent::KeyPress, k);
                    key(QEvent::KeyRelease, k);
                    break;
                }
                case Gesture::TouchStop:
                    QTest::touchEvent(f.get(), touchScreen).press(0, at.toPoint(), f.get());
                    QTest::touchEvent(f.get(), touchScreen).release(0, at.toPoint(), f.get());
                    break;
                case Gesture::DoubleClickSurface:
                    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
                    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
                    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
                    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
                    break;
                default:
                    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
                    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
            }
            common::Wait(20);
            if (c.gesture == Gesture::DoubleClickSurface) {
                EXPECT_TRUE(f->Ui().tmrStopDrive->isActive());
                EXPECT_EQ(runs.stopPasses, passes);  // the pass itself waits for the hold's end
            } else {
                EXPECT_EQ(StopRequested() && !TestRunning() && f->Ui().tmrStopDrive->isActive(), c.arms);
            }
            EXPECT_EQ(calls.list.count("screen"), 0);  // the click's handler waits for the hold's end
        }
        f->Ui().tmrStopDrive->stop();
        for (int i = 0; i < 20 && common::KeptInputCount() > 0; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(common::KeptInputCount(), 0);
        const bool clicksStop = c.gesture == Gesture::PressStop || c.gesture == Gesture::SpaceOnStop ||
                                c.gesture == Gesture::EnterOnStop || c.gesture == Gesture::TouchStop;
        // The bar shows the stop armed by the hook at once: the kept click then finds Stop drawn off
        // and acts no more (it never acts twice).
        if (clicksStop && c.running) EXPECT_LE(calls.list.count("screen"), 1);
        if (clicksStop && c.running) EXPECT_FALSE(f->Ui().GTList->findChild<QToolButton*>("Stop")->isEnabled());
        if (c.gesture == Gesture::Esc) EXPECT_EQ(StopRequested(), c.running && c.escEnabled);
        if (c.gesture == Gesture::DoubleClickSurface) EXPECT_GE(runs.stopPasses, passes + 1);
        f->Ui().tmrStopDrive->stop();
    }
}

// Stop on the bar and Esc end a paused test too; a double-click on the window runs one stop pass,
// and the stop it asked is carried through by the stop timer.
TEST_F(Shell, StopAndEscEndAPausedTestAndADoubleClickRunsOneStopPass) {
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    Click(*f, "Cycle");
    core::TestRun().PausedAtRest();  // a real-time test paused with its drive stopped
    Click(*f, "Stop");
    EXPECT_EQ(calls.list.count("StopPausedTest"), 1);
    EnableEscapeKeyStop = true;
    QTest::keyRelease(f.get(), Qt::Key_Escape);
    EXPECT_EQ(calls.list.count("StopPausedTest"), 2);
    EXPECT_FALSE(f->Ui().tmrStopDrive->isActive());
    core::TestRun().Ended();

    ValveTrainOnlyNoDrive = false;
    QTest::mouseDClick(f.get(), Qt::LeftButton);
    EXPECT_EQ(runs.stopPasses, 1);
    EXPECT_TRUE(f->Ui().Drive->StopHoldsLine());
    EXPECT_TRUE(f->Ui().tmrStopDrive->isActive());
    f->Ui().tmrStopDrive->stop();
}

TEST_F(Shell, ValveTrainOnlyBarHasNoCycleAndNoDrive) {
    ValveTrainOnlyNoDrive = true;
    auto w = Window();
    frmMorvanel& f = *w;
    f.LoadGroupList(false);
    EXPECT_FALSE(f.Ui().GTList->HasItem("Cycle"));
    EXPECT_FALSE(f.Ui().GTList->HasItem("Drive"));
    EXPECT_TRUE(f.Ui().GTList->HasItem("Valve Train"));
    f.Ui().picTest->show();
    f.SetupTestScreen("Configuration");
    EXPECT_EQ(f.windowTitle(), "Morvanel - Test - Configuration - ValveTrain");
    f.SetupTestScreen("Configuration");
    EXPECT_EQ(f.windowTitle(), "Morvanel - Test - Configuration - ValveTrain");
}

TEST_F(Shell, WindowKeepsItsMinimumSize) {
    auto f = Load();
    f->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(f->TwipsWidth(), 12000);
    EXPECT_GE(f->TwipsHeight(), 8700);
    // Navigation bar down the left edge, the areas beside it.
    EXPECT_EQ(f->Ui().GTList->x(), 2);
    EXPECT_EQ(f->Ui().picTest->geometry(), f->Ui().picOptions->geometry());
    EXPECT_EQ(f->Ui().picTest->x(), f->Ui().GTList->x() + f->Ui().GTList->width() + 2);
}

// Words that need no answer go into the message bar at the window's foot: the pages give it their
// room (nothing of them lies under it and nothing scrolls), a long text never widens the window, and
// with no words the bar goes and the pages take the room back.
TEST_F(Shell, TheMessageBarTakesItsRoomFromThePages) {
    auto f = Load();
    f->resize(1100, 760);
    f->show();
    QCoreApplication::processEvents();
    const int pageHeight = f->Ui().picTest->height();
    const int width = f->width();
    const QString words = QStringLiteral("Its data is not kept: no strip chart is on the test screen.");
    f->ShowMessage(words + QString(300, QLatin1Char('x')));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->width(), width);
    EXPECT_LT(f->minimumSizeHint().width(), width);
    f->ShowMessage(words);
    QCoreApplication::processEvents();
    EXPECT_EQ(f->Message(), words);
    const QStatusBar* bar = f->statusBar();
    ASSERT_TRUE(bar->isVisible());
    const QScrollArea* scroll = f->Ui().pageScroll;
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the pages do not scroll";
    const QRect page(f->Ui().picTest->mapTo(f.get(), QPoint(0, 0)), f->Ui().picTest->size());
    EXPECT_LE(page.bottom(), bar->geometry().top()) << "nothing of the page lies under the bar";
    EXPECT_LT(f->Ui().picTest->height(), pageHeight);
    f->ShowMessage(QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(f->Message(), QString());
    EXPECT_EQ(f->Ui().picTest->height(), pageHeight);
}

constexpr const char* kSmallScreenChild = "MORVANEL_SHELL_SMALL_SCREEN_CHILD";
constexpr const char* kLateFrameChild = "MORVANEL_SHELL_LATE_FRAME_CHILD";

// Runs events until the window manager has framed the window and it keeps its place and size for
// half a second (the frame as the window system tells it).
void WaitUntilFramedAndStill(frmMorvanel& f) {
    QRect last;
    QElapsedTimer same;
    same.start();
    testing_support::RunEvents([&] {
        const QRect now = f.windowHandle()->frameGeometry();
        if (now != last || now == f.geometry()) {
            last = now;
            same.restart();
        }
        return f.windowHandle()->isExposed() && same.elapsed() >= 500;
    }, 10000);
}

// Run only in the child, on a 640 x 480 screen under openbox: the window stands on the screen, the
// bar and the pages keep the least size and scroll to every part of it.
TEST_F(Shell, ChildOnASmallScreenEveryPartCanBeReached) {
    if (qEnvironmentVariable(kSmallScreenChild) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    auto f = Load();
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (maximised) f->showMaximized();
        WaitUntilFramedAndStill(*f);
        const QRect screen = f->screen()->availableGeometry();
        ASSERT_LT(screen.width(), 800);
        // Maximised, the window manager draws no border (what Qt has of the frame may be the last one).
        const QRect outer = maximised ? f->geometry() : f->frameGeometry();
        EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        EXPECT_GE(f->LayoutTwips().width(), 12000);
        EXPECT_GE(f->LayoutTwips().height(), 8700);
        const QWidget* canvas = f->Ui().canvas;
        const QScrollArea* scroll = f->Ui().pageScroll;
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), std::max(0, canvas->width() - scroll->viewport()->width()));
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), std::max(0, canvas->height() - scroll->viewport()->height()));
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
        // The bar with its Exit and the page area stand whole on what scrolls.
        const auto* bar = f->Ui().GTList;
        const QWidget* exit = bar->findChild<QToolButton*>(QStringLiteral("Exit"));
        ASSERT_TRUE(exit && exit->isVisible());
        const QRect exitOnCanvas(exit->mapTo(canvas, QPoint(0, 0)), exit->size());
        EXPECT_TRUE(QRect(bar->mapTo(canvas, QPoint(0, 0)), bar->size()).contains(exitOnCanvas));
        EXPECT_TRUE(canvas->rect().contains(bar->geometry()));
        EXPECT_TRUE(canvas->rect().contains(f->Ui().picTest->geometry()));
    }
}

TEST_F(Shell, OnASmallScreenEveryPartCanBeReached) {
    if (qEnvironmentVariable(kSmallScreenChild) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    testing_support::OpenboxDisplay x({}, QStringLiteral("640x480x24"));
    if (!x.missing.isEmpty()) GTEST_SKIP() << x.missing.toStdString();
    ASSERT_TRUE(x.started) << x.why.toStdString();
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(x.display, kSmallScreenChild, QStringLiteral("Shell.ChildOnASmallScreenEveryPartCanBeReached"),
                                                  &output))
        << output.toStdString();
}

// Run only in the child, on a 640 x 480 screen with no window manager until the window shows: the
// frame that openbox then gives it stands on the screen, though it comes after the window's expose.
TEST_F(Shell, ChildAFrameThatComesLaterStandsOnTheScreen) {
    if (qEnvironmentVariable(kLateFrameChild) != QLatin1String("1")) GTEST_SKIP() << "runs as the child of the test below";
    auto f = Load();
    testing_support::RunEvents([&] { return f->windowHandle()->isExposed(); }, 10000);
    ASSERT_TRUE(f->windowHandle()->isExposed());
    ASSERT_EQ(f->frameGeometry(), f->geometry());  // no frame yet
    QProcess wm;
    QString why;
    ASSERT_TRUE(testing_support::StartOpenbox(wm, qEnvironmentVariable("DISPLAY"), {}, &why)) << why.toStdString();
    WaitUntilFramedAndStill(*f);
    const QRect screen = f->screen()->availableGeometry();
    const QRect outer = f->windowHandle()->frameGeometry();
    EXPECT_NE(outer, f->geometry());
    EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    testing_support::StopProcess(wm);
}

TEST_F(Shell, AFrameThatComesLaterStandsOnTheScreen) {
    if (qEnvironmentVariable(kLateFrameChild) == QLatin1String("1")) GTEST_SKIP() << "the child runs the test above";
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    QProcess xvfb;
    const QString display = testing_support::StartXvfb(xvfb, QStringLiteral("640x480x24"));
    if (display.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    QByteArray output;
    EXPECT_TRUE(testing_support::RunTestOnDisplay(display, kLateFrameChild, QStringLiteral("Shell.ChildAFrameThatComesLaterStandsOnTheScreen"),
                                                  &output))
        << output.toStdString();
    testing_support::StopXvfb(xvfb);
}

TEST_F(Shell, ADamagedOrMissingStartUpPictureIsToldAndTheLoadGoesOn) {
    const QString logo = dir.path() + "/images/MorvanelStripChart.bmp";
    for (const bool damaged : {true, false}) {
        if (damaged) ASSERT_TRUE(testing_support::WriteBytes(logo, QByteArray(3000, '\x5a')));
        else ASSERT_TRUE(QFile::remove(logo));
        dialogs.Clear();
        auto f = Window();
        f->Form_Load();
        EXPECT_TRUE(f->Fields().LoadCompleted);
        ASSERT_EQ(dialogs.MessageTexts().size(), 1);
        EXPECT_EQ(dialogs.MessageTexts()[0],
                  "The start-up picture\r\n" + QDir::toNativeSeparators(logo) + "\r\n" +
                      (damaged ? "cannot be read as a picture" : "is missing") + "; the program goes on without it.");
        f->close();
    }
}

TEST_F(Shell, MissingPictureFailsTheLoadWhichStillExits) {
    QFile::remove(dir.path() + "/images/exit.bmp");
    auto f = Window();
    f->Form_Load();
    EXPECT_FALSE(f->Fields().LoadCompleted);
    ASSERT_FALSE(dialogs.MessageBoxes().isEmpty());
    EXPECT_EQ(dialogs.MessageBoxes().last().icon, "critical");
    QFile log(dir.path() + "/Morvanel Error Log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Current Operation: RegOpen"));
    f->Ui().tmrUnloadForm->start();
    bool unloaded = false;
    QObject::connect(f.get(), &frmMorvanel::Unloaded, [&] { unloaded = true; });
    QTest::qWaitFor([&] { return unloaded; }, 10000);
    EXPECT_TRUE(unloaded);
}

namespace {
// The window's drive on the link the test installed.
bool OpenDrive(frmMorvanel& f) {
    f.Ui().Drive->setDriveConnected(true);
    f.Ui().Drive->setCommPort("1");
    f.Ui().Drive->setDriveAddress("01");
    return f.Ui().Drive->OpenSerialPort();
}
}  // namespace

TEST_F(Shell, ClosingDuringATestStopsTheDriveBeforeThePortCloses) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    testdrive::ScriptedDrive driveAnswers;
    driveAnswers.values[515] = 0;  // the motor has stopped when asked
    auto link = std::make_shared<serial::FakeSerialLink>();
    link->SetResponder([&](const QByteArray& t) { return driveAnswers.Answer(t); });
    DriveControl::SetLinkFactory([link] { return link; });
    {
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        core::TestRun().Running();
        link->ClearSent();
        f->close();  // closing the window while a test runs
        int stops = 0;
        for (const QByteArray& t : link->Sent())
            if (t.size() == basMorvanelSerial::kShortLength) ++stops;
        EXPECT_GT(stops, 0);
        EXPECT_FALSE(link->PortOpen());
        // The oil pump and alarm outputs are left as they are.
        EXPECT_EQ(basAnalogDriver::DigitalOutputState[1], basAnalogDriver::kOutputOff);
        EXPECT_FALSE(dialogs.MessageTexts().join('|').contains("the oil pump is left on"));
    }
    for (bool silent : {true, false}) {
        // Closed with the drive commanded: the stop goes once more, and when the drive does not
        // confirm that stop the operator is told that the pump stays on (what earlier stops found
        // does not count: a drive that confirms the last one is not told as unconfirmed).
        SCOPED_TRACE(silent);
        link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            if (silent) return std::nullopt;
            return driveAnswers.Answer(t);
        });
        auto f = Load();
        ASSERT_TRUE(OpenDrive(*f));
        core::TestRun().Stopping();
        runs.unconfirmed = true;
        link->ClearSent();
        dialogs.Clear();
        f->close();
        EXPECT_FALSE(link->Sent().isEmpty());
        EXPECT_EQ(dialogs.MessageTexts().join('|').contains("the oil pump is left on"), silent);
        runs.unconfirmed = false;
        core::TestRun().Ended();
    }
    DriveControl::SetLinkFactory(nullptr);
    basMorvanelSerial::ResetLinkState();
    core::TestRun().Ended();
}

TEST_F(Shell, FailedRegistryReadWritesBackOnlyTheWindowGeometry) {
    registry::Store store;
    registry::Value bad;
    bad.type = registry::REG_SZ;
    bad.text = QStringLiteral("abc");
    const QString key = RegistrySettingsKey();
    ASSERT_EQ(store.SetValue(registry::LocalMachine, key, QStringLiteral("FormWidth"), bad), registry::Success);
    {
        auto f = Window();
        f->Form_Load();
        EXPECT_FALSE(f->Fields().LoadCompleted);
        ASSERT_FALSE(dialogs.MessageBoxes().isEmpty());
        EXPECT_TRUE(dialogs.MessageBoxes().last().text.contains("Current Operation: ReadRegistryInfo"));
        f->close();
    }
    registry::Value v;
    ASSERT_EQ(store.QueryValue(registry::LocalMachine, key, QStringLiteral("FormWidth"), &v), registry::Success);
    EXPECT_NE(v.text, "abc");  // the geometry is always written
    EXPECT_EQ(store.QueryValue(registry::LocalMachine, key, QStringLiteral("frmToolBoxLeft"), &v), registry::NotFound);
    EXPECT_FALSE(QFile::exists(dir.path() + "/MORVANEL.REG"));  // the settings file was never read, so never written
}

TEST_F(Shell, StopSequenceEndsTheTestAndFreesTheBar) {
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    Click(*f, "Valve Train");
    Click(*f, "Start");
    ASSERT_TRUE(f->Ui().GTList->TestLock());
    // The bar shows what a click does: Stop while the test runs; Pause not without a drive.
    auto shown = [&](const char* c) { return f->Ui().GTList->findChild<QToolButton*>(c)->isEnabled(); };
    EXPECT_TRUE(shown("Stop"));
    EXPECT_FALSE(shown("Pause"));
    EXPECT_FALSE(shown("Cycle"));
    Click(*f, "Stop");
    ASSERT_TRUE(f->Ui().tmrStopDrive->isActive());
    // From the stop on (the run-on, a message) a Stop does nothing more: it no longer shows enabled.
    testing_support::RunEvents([&] { return !shown("Stop"); }, 1000);
    EXPECT_FALSE(shown("Stop"));
    // The end runs from the event loop's own level, with no wait on the stack.
    testing_support::RunEvents([&] { return TestStopped(); }, 3000);
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f->Ui().tmrStopDrive->isActive());
    EXPECT_FALSE(f->Ui().GTList->TestLock());
    EXPECT_FALSE(DriveCommanded());
    // Stop when no test runs does nothing.
    Click(*f, "Stop");
    EXPECT_FALSE(f->Ui().tmrStopDrive->isActive());
}

// The bar's lock follows the owner: while a test is in hand (its stop not confirmed, the bar's own
// test lock dropped so that Exit is reachable) no page opens and none is drawn as if it would; a
// stop armed inside an exchange shows on the bar from the next pump on.
TEST_F(Shell, TheBarFollowsTheTestInHandAtOnce) {
    auto f = Load();
    ValveTrainOnlyNoDrive = true;
    Click(*f, "Valve Train");
    Click(*f, "Start");
    auto shown = [&](const char* c) { return f->Ui().GTList->findChild<QToolButton*>(c)->isEnabled(); };
    ASSERT_TRUE(shown("Stop"));
    f->ArmStop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("Stop")) << "the bar showed the stop only later";
    // As after "does not confirm the stop": the stop sequence still runs, the bar's lock is dropped.
    f->Ui().tmrStopDrive->stop();
    f->SetTestLock(false);
    ASSERT_EQ(common::OperationInHand(), common::OperationKind::Test);
    for (const char* page : {"Valve Train", "Configuration", "Check Info", "Database", "Edit Reg", "Start"})
        EXPECT_FALSE(shown(page)) << page;
    EXPECT_TRUE(shown("Exit"));
    const QString caption = f->windowTitle();
    Click(*f, "Configuration");
    EXPECT_EQ(f->windowTitle(), caption);
    core::TestRun().Ended();
    f->TestStateChanged();
    EXPECT_TRUE(shown("Configuration"));
}

namespace {
// The window's drive control on the fake line at address 1, its stop watch ticked by the test.
bool ConnectOverTheLine(DriveControl& drive) {
    drive.SetManualStopWatch(true);
    drive.setDriveConnected(true);
    drive.setCommPort("1");
    drive.setDriveAddress("01");
    return drive.OpenSerialPort();
}
}  // namespace

// The stop sequence on a connected drive sends the stop command once and then waits for the drive's
// watch to report the motor at rest; a command on every tick would clear Stopped each time.
TEST_F(Shell, StopSequenceOnADriveSendsTheStopOnceAndEndsWhenTheMotorRests) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    testdrive::ScriptedDrive driveAnswers;
    driveAnswers.values[515] = 0;  // the stop is confirmed at once
    driveAnswers.values[518] = 0;  // and the motor rests
    auto link = std::make_shared<serial::FakeSerialLink>();
    link->SetResponder([&](const QByteArray& t) { return driveAnswers.Answer(t); });
    DriveControl::SetLinkFactory([link] { return link; });
    {
        auto f = Load();
        DriveControl& drive = *f->Ui().Drive;
        ASSERT_TRUE(ConnectOverTheLine(drive));
        core::TestRun().Running();
        MillisecondsBeforeRetryStopDrive = 5000;
        link->ClearSent();
        f->ArmStop();
        ports::TestRuns& shellRuns = *runs.stopSequence;
        for (int tick = 0; tick < 60 && !TestStopped(); ++tick) {
            shellRuns.StopPass();
            clock.Advance(100);
            drive.tmrStopDrive_Timer();
        }
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(DriveCommanded());
        EXPECT_FALSE(drive.StopHoldsLine());
        EXPECT_FALSE(f->Ui().tmrStopDrive->isActive());
        int stops = 0;
        for (const QByteArray& t : link->Sent())
            if (t.size() == basMorvanelSerial::kShortLength) ++stops;
        EXPECT_EQ(stops, 1);
    }
    DriveControl::SetLinkFactory(nullptr);
    basMorvanelSerial::ResetLinkState();
}

// Esc, the bar's Stop and the tool boxes arm the stop with the drive's stop request raised at once:
// a read under way on a silent line gives way at its next attempt instead of sending its telegram
// again, before any stop pass has run.
TEST_F(Shell, ArmingTheStopInsideAnExchangeEndsTheExchangeAtOnce) {
    common::FakeClock clock(1000, 5);
    common::ScopedClock scoped(clock);
    auto link = std::make_shared<serial::FakeSerialLink>();
    link->SetResponder([](const QByteArray&) -> std::optional<serial::FakeSerialLink::Reply> { return std::nullopt; });
    DriveControl::SetLinkFactory([link] { return link; });
    {
        auto f = Load();
        DriveControl& drive = *f->Ui().Drive;
        ASSERT_TRUE(ConnectOverTheLine(drive));
        core::TestRun().Running();
        link->ClearSent();
        bool armed = false;
        clock.onIdle = [&](qint64) {
            if (armed || link->Sent().size() < 2) return;
            armed = true;
            f->ArmStop();
            EXPECT_TRUE(drive.StopHoldsLine());
        };
        drive.setParameter("517");
        drive.ReadParameter();
        clock.onIdle = {};
        f->Ui().tmrStopDrive->stop();
        ASSERT_TRUE(armed);
        EXPECT_EQ(link->Sent().size(), 2) << "the read went on sending after the stop was armed";
    }
    DriveControl::SetLinkFactory(nullptr);
    basMorvanelSerial::ResetLinkState();
}

namespace {
QString Registry(const QString& name) {
    registry::Store store;
    registry::Value v;
    if (store.QueryValue(registry::LocalMachine, RegistrySettingsKey(), name, &v) != registry::Success) return QString();
    return v.type == registry::REG_DWORD ? QString::number(v.number) : v.text;
}
QString Geometry() {
    QStringList parts;
    for (const char* name : {"FormLeft", "FormTop", "FormWidth", "FormHeight", "FormWindowState"})
        parts << Registry(QString::fromLatin1(name));
    return parts.join(',');
}
}  // namespace

TEST_F(Shell, GeometryStaysTheSameOverLoadAndCloseCycles) {
    QStringList seen;
    QString fitted;
    for (int run = 0; run < 4; ++run) {
        auto f = Load();
        ASSERT_TRUE(f->Fields().LoadCompleted);
        if (run == 0) {
            // The data folder's 12000 x 9000 twips, as far as the work area holds the window with its frame.
            const QSize room = f->screen()->availableGeometry().size() - (f->frameGeometry().size() - f->geometry().size());
            fitted = QStringLiteral("0,0,%1,%2,0").arg(std::min(12000, room.width() * 15)).arg(std::min(9000, room.height() * 15));
        }
        f->close();
        seen << Geometry();
    }
    EXPECT_EQ(seen.first(), fitted);
    EXPECT_EQ(seen, QStringList(4, seen.first())) << seen.join(' ').toStdString();

    // A window moved and sized by the user comes back where it was left; its place is its frame's.
    QPoint frame;
    QRect user;
    {
        auto f = Load();
        // A place and size of the user's own, not the least size, that the work area holds with the frame.
        const QRect work = f->screen()->availableGeometry();
        const QSize extra = f->frameGeometry().size() - f->geometry().size();
        const QPoint inside = f->geometry().topLeft() - f->frameGeometry().topLeft();
        user = QRect(work.topLeft() + inside + QPoint(0, 10), work.size() - extra - QSize(0, 10));
        ASSERT_GT(user.height(), 8700 / 15 - extra.height());
        f->setGeometry(user);
        frame = f->frameGeometry().topLeft();
        f->close();
    }
    ASSERT_NE(frame, user.topLeft()) << "the platform gives the window a frame";
    const QString moved = Geometry();
    EXPECT_EQ(moved, QStringLiteral("%1,%2,%3,%4,0").arg(frame.x() * 15).arg(frame.y() * 15).arg(user.width() * 15).arg(user.height() * 15));
    for (int run = 0; run < 2; ++run) {
        auto f = Load();
        EXPECT_EQ(f->geometry(), user);
        f->close();
        EXPECT_EQ(Geometry(), moved);
    }
}

TEST_F(Shell, MaximisedWindowReopensMaximisedWithItsNormalSizeKept) {
    QPoint frame;
    {
        auto f = Load();
        f->setGeometry(30, 30, 900, 640);
        frame = f->frameGeometry().topLeft();
        f->showMaximized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f->isMaximized());
        f->close();
    }
    const QString normal = QStringLiteral("%1,%2,13500,9600,").arg(frame.x() * 15).arg(frame.y() * 15);
    EXPECT_EQ(Geometry(), normal + "2");  // the normal place and size, not the screen's
    {
        auto f = Load();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->isMaximized());
        f->showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(f->geometry().size(), QSize(900, 640));
        f->close();
    }
    EXPECT_EQ(Geometry(), normal + "0");
}

TEST_F(Shell, SatellitesFollowMinimiseAndRestoreInTheirOrder) {
    // Each tool window records when it is shown again, and whether it was on top then.
    QStringList shown;
    std::vector<std::unique_ptr<QWidget>> windows;
    auto make = [&](const char* name) {
        windows.push_back(std::make_unique<QWidget>());
        QWidget* w = windows.back().get();
        w->setObjectName(QString::fromLatin1(name));
        w->show();
        return w;
    };
    screens.toolBox = make("frmToolBox");
    runs.debugWindow = make("frmDebug");
    runs.debugWindow->setProperty("ShowingValveTrainInfo", true);
    runs.cycleToolbox = make("frmCycleToolbox");
    runs.pauseTest = make("frmPauseTest");
    db.databaseInfo = make("frmDatabaseInfo");
    runs.dynamicDuration = make("frmDynamicDuration");
    struct ShowLog : QObject {
        QStringList* log;
        explicit ShowLog(QStringList* l) : log(l) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show) {
                auto* w = static_cast<QWidget*>(o);
                *log << w->objectName() + (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? "^" : "");
            }
            return false;
        }
    } logger(&shown);
    for (auto& w : windows) w->installEventFilter(&logger);

    struct Case {
        const char* page;
        QStringList hidden;  // by minimising, and shown again by restoring in this order
    };
    const Case cases[] = {
        {"Database", {"frmDebug^", "frmDatabaseInfo^", "frmDynamicDuration^"}},
        {"Cycle", {"frmDebug^", "frmCycleToolbox", "frmPauseTest"}},
        {"Configuration", {"frmToolBox", "frmDebug^"}},
    };
    auto f = Load();
    EnableValveTrainDynamicDuration = ShowingDynamicDurationBox = true;
    EnableExtraPauseCycleTest = true;
    for (const Case& c : cases) {
        // A paused test is in hand: no page opens then.
        core::TestRun().Ended();
        Click(*f, c.page);
        core::TestRun().PausedAtRest();
        for (auto& w : windows) w->show();
        shown.clear();
        f->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        QStringList hidden;
        for (auto& w : windows)
            if (!w->isVisible()) hidden << w->objectName();
        QStringList expectedHidden;
        for (QString name : c.hidden) expectedHidden << name.remove('^');
        std::sort(hidden.begin(), hidden.end());
        std::sort(expectedHidden.begin(), expectedHidden.end());
        EXPECT_EQ(hidden, expectedHidden) << c.page << ": " << hidden.join(' ').toStdString();

        shown.clear();
        f->setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, c.hidden) << c.page << ": " << shown.join(' ').toStdString();
    }
    EnableValveTrainDynamicDuration = ShowingDynamicDurationBox = false;
    EnableExtraPauseCycleTest = false;
    core::TestRun().Ended();
    f->close();
    screens.toolBox = runs.debugWindow = runs.cycleToolbox = runs.pauseTest = runs.dynamicDuration = nullptr;
    db.databaseInfo = nullptr;
}

namespace {
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

// A start-up that fails before or while it reads a file keeps a way out, and that file, and every
// file the start-up did not reach, replaces no good copy at Exit.
TEST_F(Shell, FailedLoadKeepsAWayOutAndTheLastGoodBackup) {
    // The files the fake readers leave alone, whole.
    ASSERT_TRUE(basMorvanel::WriteDriveInfoFile(dir.path() + "/Configurations/DriveParametersInfo.dat"));
    Put(dir.path() + "/Configurations/ValveTrain Configurations.dat",
        "[ValveTrain Configurations]\r\nNumberOfSteps=1\r\n[ValveTrain Options]\r\nTestTime=10\r\n"
        "[RPM Step Info Set 1]\r\nStep1=1000\r\n[Check Info]\r\nOperator=A\r\n");
    Put(dir.path() + "/Morvanel Controls Settings.dat", "[Controls Information]\r\nNumberControls=0\r\n");
    {
        auto f = Load();  // a good run leaves its backups
        f->close();
    }
    // In the order the start-up reads them.
    const QStringList files = {"MORVANEL.REG", "Configurations/DriveParametersInfo.dat",
                               "Configurations/ValveTrain Configurations.dat", "Morvanel Controls Settings.dat"};
    const QStringList backups = {"Morvanel.reg", "DriveParametersInfo.dat", "ValveTrain Configurations.dat",
                                 "Morvanel Controls Settings.dat"};
    QList<QByteArray> good;
    for (const QString& b : backups) {
        good << Bytes(dir.path() + "/Morvanel Backup/" + b);
        ASSERT_FALSE(good.back().isEmpty()) << b.toStdString();
    }
    auto fail = [](const QString&) { throw common::VbError(53, QStringLiteral("File not found")); };

    struct Case {
        const char* what;
        std::function<void()> damage;
        int failsAt;  // the first file whose reading failed or never ran (files.size(): none)
    };
    const Case cases[] = {
        {"missing picture", [&] { QFile::remove(dir.path() + "/images/Drive.bmp"); }, 4},
        // A value left empty: the read writes its default back, and that write fails.
        {"settings read fails",
         [&] {
             QByteArray settings = Bytes(dir.path() + "/MORVANEL.REG");
             const qsizetype value = settings.indexOf('=') + 1, end = settings.indexOf("\r\n", value);
             Put(dir.path() + "/MORVANEL.REG", settings.remove(value, end - value));
             profile::SetSaveObserver([&](const QString& path) {
                 if (QFileInfo(path).fileName() == "MORVANEL.REG") fail(path);
             });
         },
         0},
        {"drive set-up fails", [&] { drive.onSetup = [&] { fail(QString()); }; }, 1},
        {"drive parameter read fails", [&] { drive.onRead = fail; }, 1},
        {"valve-train read fails", [&] { runs.onReadValveTrain = fail; }, 2},
        {"screen read fails", [&] { screens.onRead = fail; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each file whole and changed since its backup, so that a copy made at Exit shows.
        for (int i = 0; i < files.size(); ++i) Put(dir.path() + "/" + files[i], good[i] + "[Rig]\r\nName=Bench 7\r\n");
        c.damage();
        dialogs.Clear();
        auto f = Window();
        f->Form_Load();
        profile::SetSaveObserver({});
        drive.onSetup = nullptr;
        drive.onRead = nullptr;
        runs.onReadValveTrain = nullptr;
        screens.onRead = nullptr;
        EXPECT_FALSE(f->Fields().LoadCompleted);
        ASSERT_FALSE(dialogs.MessageBoxes().isEmpty());
        // The window is placed and laid out, and its bar offers Exit.
        EXPECT_TRUE(f->isVisible());
        EXPECT_GE(f->TwipsWidth(), 12000);
        EXPECT_GT(f->Ui().GTList->height(), 0);
        ASSERT_TRUE(f->Ui().GTList->HasItem("Exit"));
        bool unloaded = false;
        QObject::connect(f.get(), &frmMorvanel::Unloaded, [&] { unloaded = true; });
        EXPECT_TRUE(f->Ui().GTList->ClickItem("Exit"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return unloaded; }, 10000));
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray backup = Bytes(dir.path() + "/Morvanel Backup/" + backups[i]);
            if (i >= c.failsAt) EXPECT_EQ(backup, good[i]) << backups[i].toStdString();
            else EXPECT_EQ(backup, Bytes(dir.path() + "/" + files[i])) << backups[i].toStdString();
            good[i] = backup;
        }
        // A file left unread is whole, and held: the next start says why.
        dialogs.Clear();
        Load()->close();
        for (int i = 0; i < files.size(); ++i) {
            const QString file = dir.path() + "/" + files[i];
            bool named = false;
            for (const auto& box : dialogs.MessageBoxes())
                named = named || (box.text.contains(QDir::toNativeSeparators(file)) &&
                                  box.text.contains("It was held because it was not read"));
            EXPECT_EQ(named, i >= c.failsAt) << files[i].toStdString();
            EXPECT_EQ(Bytes(dir.path() + "/Morvanel Backup/" + backups[i]), good[i]) << backups[i].toStdString();
            common::ReleaseBackup(file);
        }
    }
}

// A configuration its reader refuses at the load is not read: its good copy is held through the Exit
// (whatever the judge at Exit makes of the file), and the next start names it.
TEST_F(Shell, AConfigurationItsReaderRefusesKeepsItsGoodCopy) {
    const struct {
        const char* file;
        const char* backup;
        std::function<void(const QString&)> write;  // a whole file holding "Bench 7"
    } files[] = {
        {"/Configurations/Cycle Configurations.xml", "/Morvanel Backup/Cycle Configurations.xml",
         [&](const QString& path) {
             Put(path, "<CycleConfigData>\r\n  <CycleOptions>\r\n    <Description>Bench 7</Description>\r\n"
                       "  </CycleOptions>\r\n</CycleConfigData>\r\n");
         }},
        {"/Configurations/ValveTrain Configurations.dat", "/Morvanel Backup/ValveTrain Configurations.dat",
         [](const QString& path) {
             records::ValveTrainConfiguration cfg;
             records::CheckInfo info;
             info.Comments = QStringLiteral("Bench 7");
             ASSERT_TRUE(records::WriteValveTrainInformation(path, cfg, info));
         }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const QString file = dir.path() + f.file, backup = dir.path() + f.backup;
        f.write(file);
        Load()->close();  // a good run leaves its backups
        const QByteArray good = Bytes(backup);
        ASSERT_EQ(good, Bytes(file));
        ASSERT_TRUE(good.contains("Bench 7"));
        Put(file, QByteArray(good).replace("Bench 7", "Bench 8"));
        runs.refuse = true;
        {
            auto w = Load();
            runs.refuse = false;
            EXPECT_TRUE(common::FileNotRead(file));
            w->close();
        }
        EXPECT_EQ(Bytes(backup), good);
        EXPECT_TRUE(common::BackupHeld(file));
        dialogs.Clear();
        Load()->close();
        bool named = false;
        for (const auto& box : dialogs.MessageBoxes())
            if (box.text.contains(QDir::toNativeSeparators(file)) && box.text.contains(QDir::toNativeSeparators(backup))) {
                named = true;
                EXPECT_TRUE(box.text.contains("It was held because its reader did not take it")) << box.text.toStdString();
            }
        EXPECT_TRUE(named);
        EXPECT_EQ(Bytes(backup), good);
    }
}

// A damaged file's good backup outlives every later Exit while the file holds what the program wrote
// into it after the damage, and is named when the damage is told; a save of the file ends that.
TEST_F(Shell, ADamagedFilesGoodBackupStaysAndIsNamedUntilTheFileIsSavedAgain) {
    const QString screen = dir.path() + "/Morvanel Controls Settings.dat";
    const QString settings = dir.path() + "/MORVANEL.REG";
    const QByteArray goodScreen = "[Controls Information]\r\nNumberControls=1\r\n[Control 1]\r\nContainerInfoGood=True\r\n"
                                  "Width=1275\r\nHeight=600\r\n";
    const QByteArray garbage("\x01\xff garbage\0\x7f", 13);
    struct Case {
        const char* what;
        QString file;
        QString backup;
        QByteArray good;     // the file before the damage (the load may add to it)
        QByteArray damaged;
        QByteArray saved;    // what the operator saves at last
        common::FileKind kind;
    };
    const Case cases[] = {
        {"screen, some other file", screen, "Morvanel Controls Settings.dat", goodScreen, garbage,
         "[Controls Information]\r\nNumberControls=0\r\n[Saved]\r\n", common::FileKind::Screen},
        {"screen, cut short", screen, "Morvanel Controls Settings.dat", goodScreen,
         "[Controls Information]\r\nNumberControls=3\r\n[Control 1]\r\nWid", "[Controls Information]\r\nNumberControls=0\r\n\r\n",
         common::FileKind::Screen},
        {"settings", settings, "Morvanel.reg", "[Configurations]\r\nMaxRPM=9000\r\n", garbage,
         "[Configurations]\r\nMaxRPM=8000\r\n", common::FileKind::Settings},
    };
    // The screen's reader leaves an empty screen in place of a damaged file.
    screens.onRead = [&](const QString& path) {
        if (!screens::ScreenFileDamage(path).isEmpty() || !QFile::exists(path))
            Put(path, "[Controls Information]\r\nNumberControls=0\r\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString backup = dir.path() + "/Morvanel Backup/" + c.backup;
        Put(screen, goodScreen);
        Put(c.file, c.good);
        QFile::remove(backup);
        Load()->close();  // a good run leaves its backup
        const QByteArray good = Bytes(backup);
        ASSERT_TRUE(good.startsWith(c.good));
        Put(c.file, c.damaged);
        dialogs.Clear();
        Load()->close();
        bool named = false;
        for (const auto& box : dialogs.MessageBoxes())
            named = named || (box.text.contains("damaged") || box.text.contains("could not be read")) &&
                                 box.text.contains(QDir::toNativeSeparators(backup));
        EXPECT_TRUE(named) << dialogs.MessageBoxes().value(0).text.toStdString();
        EXPECT_EQ(Bytes(backup), good);
        for (int run = 0; run < 2; ++run) {
            Load()->close();
            EXPECT_EQ(Bytes(backup), good) << "run " << run;
        }
        // The operator's save of a good file is backed up at the next Exit, and the hold ends.
        {
            auto f = Load();
            // As the file's own writer saves it.
            ASSERT_TRUE(common::WriteFileAtomically(c.file, c.saved, nullptr, common::WholeSaveBy(c.kind)));
            f->close();
        }
        EXPECT_EQ(Bytes(backup), Bytes(c.file));
        EXPECT_TRUE(Bytes(backup).startsWith(c.saved));
        Put(c.file, Bytes(c.file) + "[Rig]\r\nName=Bench 7\r\n");
        Load()->close();
        EXPECT_EQ(Bytes(backup), Bytes(c.file));
    }
    screens.onRead = nullptr;
}

TEST_F(Shell, SettingsValuesThatCannotBeUsedAreToldByKeyAndTheLoadGoesOn) {
    {
        auto f = Load();  // a good run leaves its backup
        f->close();
    }
    const QString settings = dir.path() + "/MORVANEL.REG";
    const QString backup = dir.path() + "/Morvanel Backup/Morvanel.reg";
    const QByteArray good = Bytes(backup);
    // Every key there, four of them changed.
    QString text = QString::fromLatin1(good);
    for (const char* kv : {"LoadAnalogDrivers=maybe", "MaxRPM=9000", "DriveHookedUp=perhaps", "StopRampTime=500"}) {
        const QString key = QString::fromLatin1(kv).section('=', 0, 0);
        text.replace(QRegularExpression("(^|\n)" + key + "=[^\r\n]*"), "\\1" + QString::fromLatin1(kv));
    }
    ASSERT_TRUE(text.contains("\nMaxRPM=9000"));
    Put(settings, text.toLatin1());
    dialogs.Clear();
    auto f = Window();
    f->Form_Load();
    EXPECT_TRUE(f->Fields().LoadCompleted);
    ASSERT_EQ(dialogs.MessageBoxes().size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes()[0].text,
              "The settings file\r\n" + QDir::toNativeSeparators(settings) +
                  "\r\nholds values the program cannot use:\r\nLoadAnalogDrivers=maybe: Type mismatch; the default 0 is "
                  "used\r\nDriveHookedUp=perhaps: Type mismatch; the default False is used\r\n"
                  "StopRampTime=500 is outside 1 to 100: 100 is used.\r\nThe file keeps them until the settings are saved.");
    EXPECT_EQ(basMorvanel::MaxRPM, 9000);  // the others were read
    f->close();
    EXPECT_EQ(Bytes(backup), good);  // and it replaced no good copy
}

TEST_F(Shell, UnreadableSettingsFileIsKeptAsideAndReplacedByACleanOne) {
    {
        auto f = Load();
        f->close();
    }
    const QString settings = dir.path() + "/MORVANEL.REG";
    const QString backup = dir.path() + "/Morvanel Backup/Morvanel.reg";
    const QByteArray good = Bytes(backup);
    const QByteArray damaged[] = {QByteArray("\x01\xff garbage\0\x7f", 13), QByteArray("[Other]\r\nMaxRPM=9000\r\n")};
    int n = 0;
    for (const QByteArray& bytes : damaged) {
        Put(settings, bytes);
        dialogs.Clear();
        auto f = Load();
        EXPECT_TRUE(f->Fields().LoadCompleted);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1);
        EXPECT_TRUE(dialogs.MessageBoxes().first().text.contains("could not be read"));
        const QString aside = settings + (n++ == 0 ? ".damaged" : ".damaged2");
        EXPECT_TRUE(dialogs.MessageBoxes().first().text.contains(QDir::toNativeSeparators(aside)));
        EXPECT_EQ(Bytes(aside), bytes);
        const QByteArray clean = Bytes(settings);
        EXPECT_TRUE(clean.startsWith("[Configurations]\r\n")) << clean.constData();
        EXPECT_FALSE(clean.contains("garbage"));
        EXPECT_EQ(MaxRPM, 10000);
        f->close();
        EXPECT_EQ(Bytes(backup), good);  // the defaults do not replace the last good settings
    }
}

// A byte-order mark before the section (as some editors save the file) and a first install's empty
// file (no backup yet) are no damage.
TEST_F(Shell, ASettingsFileWithAByteOrderMarkOrNothingInItIsReadInPlace) {
    const QString settings = dir.path() + "/MORVANEL.REG";
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char* what;
        QByteArray bytes;
        int maxRpm;
    } cases[] = {{"byte-order mark", bom + "[Configurations]\r\nMaxRPM=9000\r\nCommPort=2\r\n", 9000}, {"empty", "", 10000}};
    for (const auto& c : cases) {
        QDir(dir.path() + "/Morvanel Backup").removeRecursively();
        Put(settings, c.bytes);
        dialogs.Clear();
        auto f = Load();
        EXPECT_TRUE(f->Fields().LoadCompleted) << c.what;
        EXPECT_TRUE(dialogs.MessageBoxes().isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(settings + ".damaged")) << c.what;
        EXPECT_EQ(MaxRPM, c.maxRpm) << c.what;
        const QByteArray after = Bytes(settings);
        EXPECT_TRUE(after.startsWith(c.bytes)) << c.what;  // the defaults of missing keys are added after
        EXPECT_TRUE(after.contains("RatedMotorSpeed=3550\r\n")) << c.what;
        f->close();
    }
}

// One line of the store that cannot be read (a text whose line ends CR CR) costs that line alone.
TEST_F(Shell, ARegistryLineThatCannotBeReadIsToldOnceAndTheRestIsReadAndWritten) {
    const QString path = registry::Store::DefaultPath();
    const QByteArray bad = "\"Last Cycle Data Directory\"=sz:\"/data/cycles\"\r\r\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    Put(path, "; Morvanel registry store\n[HKEY_LOCAL_MACHINE\\" + RegistrySettingsKey().toUtf8() +
                  "]\n\"Enable Sweep Box\"=sz:\"True\"\n" + bad + "\"frmToolBoxLeft\"=sz:\"345\"\n");
    {
        auto f = Load();
        EXPECT_TRUE(f->Fields().LoadCompleted);
        ASSERT_EQ(dialogs.MessageBoxes().size(), 1);
        const QString told = dialogs.MessageBoxes().first().text;
        // Where the line is now, not where it was.
        EXPECT_EQ(told, "A line of the registry store\r\n" + QDir::toNativeSeparators(path) +
                            "\r\ncould not be read. It was skipped and moved to\r\n" +
                            QDir::toNativeSeparators(path + ".unread") + "\r\n(line 1 there); the other values were read.");
        EXPECT_TRUE(EnableSweepBox);
        EXPECT_FLOAT_EQ(ToolBoxLeft, 345);
        ToolBoxLeft = 500;
        f->close();
    }
    EXPECT_EQ(dialogs.MessageBoxes().size(), 1);
    const auto stored = [](const char* name) {
        registry::Value v;
        registry::Store().QueryValue(registry::LocalMachine, RegistrySettingsKey(), QString::fromLatin1(name), &v);
        return v.text;
    };
    EXPECT_EQ(stored("frmToolBoxLeft"), "500");  // written at unload
    EXPECT_EQ(stored("Enable Sweep Box"), "True");
    EXPECT_FALSE(Bytes(path).contains(bad));
    EXPECT_EQ(Bytes(path + ".unread"), bad);  // kept beside the store

    // The next start reads a clean store and tells nothing; no value is kept twice.
    dialogs.Clear();
    {
        auto f = Load();
        EXPECT_TRUE(f->Fields().LoadCompleted);
        EXPECT_TRUE(dialogs.MessageBoxes().isEmpty()) << dialogs.MessageTexts().join(" | ").toStdString();
        EXPECT_FLOAT_EQ(ToolBoxLeft, 500);
        f->close();
    }
    EXPECT_EQ(Bytes(path).count("\"Last Cycle Data Directory\"="), 1);
    EXPECT_EQ(Bytes(path + ".unread"), bad);
}

// The page table names each page's pane and the page shown.
// Lines the store cannot read are told where the operator finds them: in the file beside the store,
// after the lines an earlier start put there; a store that cannot be read at all is set aside whole
// and written afresh, so the values of this run are kept; lines that cannot be moved are told with
// the reason.
TEST_F(Shell, RegistryLinesThatCannotBeReadAreToldWhereTheyAre) {
    const QString path = registry::Store::DefaultPath();
    const QString aside = path + ".unread";
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray key = "[HKEY_LOCAL_MACHINE\\" + RegistrySettingsKey().toUtf8() + "]\n";
    const auto told = [&] { return dialogs.MessageTexts().join(" | "); };
    ASSERT_TRUE(QDir().mkpath(folder));

    // Two lines moved after the two an earlier start moved.
    Put(aside, "old 1\nold 2\n");
    Put(path, "; Morvanel registry store\nstray\n" + key + "\"frmToolBoxLeft\"=sz:\"345\"\n\"x\"=dword:zz\n");
    {
        auto f = Load();
        EXPECT_EQ(told(), "2 lines of the registry store\r\n" + QDir::toNativeSeparators(path) +
                              "\r\ncould not be read. They were skipped and moved to\r\n" + QDir::toNativeSeparators(aside) +
                              "\r\n(lines 3 and 4 there); the other values were read.");
        EXPECT_FLOAT_EQ(ToolBoxLeft, 345);
        f->close();
    }
    EXPECT_EQ(Bytes(aside).split('\n').mid(2, 2), (QList<QByteArray>{"stray", "\"x\"=dword:zz"}));

    // Not one line of the store reads: it goes aside whole, and the unload writes a new store.
    dialogs.Clear();
    QFile::remove(aside);
    const QByteArray garbage = "garbage\n\nmore garbage\n";
    Put(path, garbage);
    {
        auto f = Load();
        EXPECT_TRUE(f->Fields().LoadCompleted);
        EXPECT_EQ(told(), "The registry store\r\n" + QDir::toNativeSeparators(path) + "\r\nholds no value that can be read. It "
                              "was moved whole to\r\n" + QDir::toNativeSeparators(aside) +
                              "\r\n(lines 1 to 3 there); the defaults are used and a new store is written.");
        ToolBoxLeft = 777;
        f->close();
    }
    EXPECT_EQ(Bytes(aside), garbage);
    registry::Value v;
    ASSERT_EQ(registry::Store().QueryValue(registry::LocalMachine, RegistrySettingsKey(), "frmToolBoxLeft", &v), registry::Success);
    EXPECT_EQ(v.text, "777");
    dialogs.Clear();
    {
        auto f = Load();
        EXPECT_TRUE(dialogs.MessageBoxes().isEmpty()) << told().toStdString();
        EXPECT_FLOAT_EQ(ToolBoxLeft, 777);
        f->close();
    }

    // The line cannot be kept beside the store (a folder stands in the way): it stays, and the
    // message says why.
    dialogs.Clear();
    Put(path, "; Morvanel registry store\n" + key + "\"x\"=dword:zz\n");
    QFile::remove(aside);
    ASSERT_TRUE(QDir().mkpath(aside));
    {
        auto f = Load();
        const QString text = told();
        EXPECT_TRUE(text.startsWith("Line 3 of the registry store\r\n" + QDir::toNativeSeparators(path) +
                                    "\r\ncould not be read. It was skipped and the other values were read.\r\n"
                                    "It stays in the file, as it could not be moved aside:\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(aside)) << text.toStdString();
        EXPECT_TRUE(dialogs::BreaksAreCrLf(text));
        f->close();
    }
}

TEST_F(Shell, PageTableGivesHostsAndTheCurrentPage) {
    auto f = Load();
    EXPECT_EQ(f->CurrentPage(), "");
    const std::pair<const char*, QWidget*> hosts[] = {
        {"Cycle", f->Ui().picCycle},       {"Valve Train", f->Ui().picValveTrainBox}, {"Configuration", f->Ui().picConfiguration},
        {"Check Info", f->Ui().picCheckInfo}, {"Database", f->Ui().picDatabase},      {"Drive", f->Ui().picDrive},
        {"Edit Reg", f->Ui().picRegistry}, {"Exit", nullptr},                       {"Nothing", nullptr},
    };
    for (const auto& [caption, host] : hosts) EXPECT_EQ(f->PageHost(caption), host) << caption;
    Click(*f, "Database");
    EXPECT_EQ(f->CurrentPage(), "Database");
    Click(*f, "Pause");  // a command leaves the page as it is
    EXPECT_EQ(f->CurrentPage(), "Database");
    Click(*f, "Edit Reg");
    EXPECT_EQ(f->CurrentPage(), "Edit Reg");
}
