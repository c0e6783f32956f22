// Cycle tests: the automatic test stored as a cycle data file, the data array's bound, fresh counters,
// the failed and the repeated write, the real-time run's pause and the dwell correction.
#include "testruns/runs_testing.h"

#include "platform/dialogs/scripteddialogs.h"
#include "core/basanalogdriver.h"
#include "core/signalscan.h"
#include "records/cyclefile.h"
#include "testruns/frmpausetest.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <utility>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

namespace {

// Steps 1000, 2000, 3000 RPM, collect flags True/False/True, 2 cycles.
void ThreeStepConfiguration(records::CycleConfiguration& c, int16_t mode) {
    c.info.NumberOfSteps = 3;
    c.info.NumberOfCycles = 2;
    c.info.CycleType = mode;
    c.info.DelayBeforeRead = 0.5f;
    c.steps.Resize(3);
    const int16_t rpm[] = {1000, 2000, 3000};
    const bool collect[] = {true, false, true};
    for (int i = 1; i <= 3; ++i) {
        c.steps.RPM[static_cast<size_t>(i)] = rpm[i - 1];
        c.steps.CollectData[static_cast<size_t>(i)] = collect[i - 1];
        c.steps.DwellTime[static_cast<size_t>(i)] = 1;
    }
}

struct CycleFixture : RunsFixture {
    QTemporaryDir folder;
    int reads = 0;
    CycleFixture() {
        screens.stripChart = true;
        screens.controls.Resize(1);
        checks.saveTest = [](bool) {
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        // Each read: channel 0 counts the reads, the actual speed is the commanded one less 3, read now.
        live.ReadAllSignals = [this] {
            basAnalogDriver::AnalogValues.assign(8, 0.0f);
            basAnalogDriver::AnalogValues[0] = static_cast<float>(++reads);
            driveOperation.motor = drive::MotorReading{common::TickCount(), static_cast<double>(drive.rpm.toInt() - 3), true};
        };
        LastCycleDataDirectory = folder.path();
    }
    QString FilePath() const { return QDir(folder.path()).filePath(QStringLiteral("TEST.CYC")); }
    // Ticks of the stepping timer until it stays off.
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) {
        }
    }
};

}  // namespace

TEST(CycleTest, AutomaticTestIsStoredWithItsFlagsAndTheReadSpeeds) {
    CycleFixture f;
    auto& runs = f.Make();
    ThreeStepConfiguration(runs.Cycle(), records::AutomaticStep);
    runs.Cycle().info.NumberStepsComplete = 7;  // left by an earlier test
    runs.CycleAutoTest();
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 0);
    EXPECT_EQ(f.shell.interval[static_cast<size_t>(core::ShellTimer::ChangeRPM)], 1);
    f.RunSteps();
    EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000", "3000", "3000"}));
    EXPECT_FALSE(TestRunning());
    ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();

    const QByteArray bytes = [&] {
        QFile file(f.FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_EQ(bytes.size(), 638 + 1724 + 3836 + 6 + 6 + 64 * 4 * 3);
    EXPECT_EQ(bytes.mid(638 + 1724 + 3836 + 6, 6).toHex(), "ffff0000ffff");
    records::CycleFile file;
    QString error;
    ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
    EXPECT_EQ(file.info.NumberCyclesComplete, 1);
    EXPECT_EQ(file.info.NumberStepsComplete, 3);
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(file.data.At(15, step, 1), 1000.0f * step);
        EXPECT_EQ(file.data.At(10, step, 1), 1000.0f * step - 3);
        EXPECT_EQ(file.data.At(0, step, 1), static_cast<float>(step));
        EXPECT_EQ(file.data.At(15, step, 2), 0.0f);  // the automatic mode fills cycle 1 only
    }
    EXPECT_EQ(f.database.shownFolders, QStringList{f.folder.path()});
    EXPECT_FALSE(f.shell.testLock);
    EXPECT_TRUE(TestStopped());
}

// Step 1 goes out at 5000 RPM; then the working maximum falls to 3000 and the steps are held to it.
// The stored test records what went out for each step, as step RPM and as Commanded RPM, not the
// table held since: in the automatic and the real-time mode alike.
TEST(CycleTest, TheStoredStepSpeedsAreThoseThatWentOut) {
    for (const int16_t mode : {records::AutomaticStep, records::RealTime}) {
        SCOPED_TRACE(mode);
        CycleFixture f;
        TestRunSubsystem* held = nullptr;
        const auto read = f.live.ReadAllSignals;
        f.live.ReadAllSignals = [&] {
            read();
            if (held && f.drive.commanded.size() == 1 && MaxRPM != 3000) {
                MaxRPM = 3000;
                held->Cycle().steps.RPM = {0, 3000, 3000};
            }
        };
        auto& runs = f.Make();
        held = &runs;
        SetCycleSteps(runs.Cycle(), mode, {5000, 6000}, 1, 0.5f);
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
        PressStart(f.shell);
        if (mode == records::AutomaticStep) {
            runs.CycleAutoTest();
            f.RunSteps();
        } else {
            runs.CycleRealTimeTest();
        }
        ASSERT_GE(f.drive.commanded.size(), 2);
        EXPECT_EQ(f.drive.commanded.mid(0, 2), (QStringList{"5000", "3000"}));
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.RunStopSequence();
        MaxRPM = 10000;
        records::CycleFile file;
        QString error;
        ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
        EXPECT_EQ(file.stepRPM, (std::vector<int16_t>{5000, 3000}));
        EXPECT_EQ(file.data.At(15, 1, 1), 5000.0f);
        EXPECT_EQ(file.data.At(15, 2, 1), 3000.0f);
    }
}

// Nothing of an earlier test's speeds carries into the next: stopped in its second step, the next
// real-time test stores its third step as its own table holds it.
TEST(CycleTest, AStepTheTestDidNotReachIsStoredAsItsTableHoldsIt) {
    CycleFixture f;
    int readsBeforeStop = 0;
    const auto read = f.live.ReadAllSignals;
    f.live.ReadAllSignals = [&] {
        read();
        if (readsBeforeStop > 0 && --readsBeforeStop == 0) f.shell.PressStop();
    };
    auto& runs = f.Make();
    f.drive.onStop = [&] { f.drive.stopped = true; };
    SetCycleSteps(runs.Cycle(), records::RealTime, {5000, 6000, 7000}, 1, 0.5f);
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
    PressStart(f.shell);
    runs.CycleRealTimeTest();
    f.RunStopSequence();

    runs.Cycle().steps.RPM = {0, 1000, 2000, 3000};
    readsBeforeStop = 2;
    PressStart(f.shell);
    runs.CycleRealTimeTest();
    f.RunStopSequence();
    EXPECT_EQ(f.drive.commanded.last(), "2000");
    records::CycleFile file;
    QString error;
    ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
    EXPECT_EQ(file.info.NumberStepsComplete, 1);
    EXPECT_EQ(file.stepRPM, (std::vector<int16_t>{1000, 2000, 3000}));
}

// A real-time test paused after its first step (its minute run out) and resumed at its second, its
// steps held meanwhile: the stored test lists the first step at the speed that went out before the
// pause. The next test is a fresh one: none of those speeds is its own, and refused, it goes back to
// the end of the test before.
TEST(CycleTest, AResumedRealTimeTestKeepsTheSpeedsThatWentOutBeforeThePause) {
    CycleFixture f;
    int reads = 0;
    const auto read = f.live.ReadAllSignals;
    f.live.ReadAllSignals = [&] {
        read();
        if (++reads == 1) f.clock.Advance(61000);
    };
    auto& runs = f.Make();
    RunOf(runs).Idle();  // no test since the program's start
    f.drive.onStop = [&] { f.drive.stopped = true; };
    SetCycleSteps(runs.Cycle(), records::RealTime, {5000, 6000}, 1, 0.5f);
    runs.Cycle().info.CycleStopStyle = records::StopByMinutes;
    runs.Cycle().info.StopMinute = 1;
    EnableExtraPauseCycleTest = true;
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
    PressStart(f.shell);
    runs.CycleRealTimeTest();
    ASSERT_TRUE(TestPaused());
    EXPECT_EQ(runs.State().RealTimeStartStep, 2);
    f.RunStopSequence();
    runs.Cycle().steps.RPM = {0, 3000, 3000};
    ASSERT_NE(runs.PauseWindow(), nullptr);
    runs.PauseWindow()->btnContinue->click();
    f.shell.Tick(core::ShellTimer::PausedTest);
    f.RunStopSequence();
    EXPECT_EQ(f.drive.commanded, (QStringList{"5000", "3000"}));
    records::CycleFile file;
    QString error;
    ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
    EXPECT_EQ(file.stepRPM, (std::vector<int16_t>{5000, 3000}));

    ASSERT_EQ(runs.Phase(), ports::RunPhase::Ended);
    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1500, 2500});
    f.driveOperation.checkScale = [](const std::function<bool()>&) { return false; };
    PressStart(f.shell);
    runs.CycleAutoTest();
    EXPECT_EQ(runs.Phase(), ports::RunPhase::Ended);
    EXPECT_EQ(runs.StoredStepRPMs(runs.Cycle().steps.RPM, 2), (std::vector<int16_t>{0, 1500, 2500}));
}

// A stop seen once is kept for the rest of the run: a request raised and withdrawn while the run
// waits for its first reference (as when leaving is refused after the unload had begun, or the link's
// request dropped) ends the run after step 1; steps 2 and 3 never go to the drive.
TEST(CycleTest, AStopSeenOnceIsKeptWhenTheRequestIsWithdrawn) {
    CycleFixture f;
    auto& runs = f.Make();
    ThreeStepConfiguration(runs.Cycle(), records::RealTime);
    int polls = 0;
    f.drive.atReference = [&] { return ++polls > 3; };
    bool raised = false;
    f.clock.onIdle = [&](qint64) {
        if (f.drive.commanded.size() != 1 || raised) return;
        // Raised as the window raises it (telling the runs), then withdrawn.
        raised = true;
        FormUnloading = true;
        runs.UnloadBegun();
        FormUnloading = false;
    };
    PressStart(f.shell);
    runs.CycleRealTimeTest();
    EXPECT_TRUE(raised);
    EXPECT_EQ(f.drive.commanded, QStringList{"1000"});
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 0);
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
}

TEST(CycleTest, DataArrayTooLargeIsRefusedBeforeTheDriveMoves) {
    CycleFixture f;
    auto& runs = f.Make();
    f.shell.testLock = true;
    for (const int16_t mode : {records::AutomaticStep, records::RealTime}) {
        ResetRunFlags();
        runs.Cycle().info.CycleType = mode;
        runs.Cycle().info.NumberOfSteps = 10000;
        runs.Cycle().info.NumberOfCycles = 30000;
        runs.Cycle().steps.Resize(10000);
        if (mode == records::AutomaticStep) runs.CycleAutoTest();
        else runs.CycleRealTimeTest();
        EXPECT_TRUE(f.drive.commanded.isEmpty());
        EXPECT_TRUE(f.drive.parameters.isEmpty());
        EXPECT_TRUE(f.pump.isEmpty());
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(TestRunning());
        EXPECT_FALSE(f.shell.testLock);
    }
    // Each box says first that the test did not start, then why.
    ASSERT_EQ(f.dialogs.MessageBoxes().size(), 2);
    for (const QString& told : f.dialogs.MessageTexts())
        EXPECT_TRUE(told.startsWith("The test was not started.\r\n10000 steps x 30000 cycles would need")) << told.toStdString();
}

TEST(CycleTest, RewriteReplacesTheWholeFileAndAFailedWriteIsReported) {
    CycleFixture f;
    auto& runs = f.Make();
    ThreeStepConfiguration(runs.Cycle(), records::RealTime);
    runs.State().CycleTestData.Dimension(3, 2);
    TestFileName = QStringLiteral("TEST.CYC");
    {
        QFile old(f.FilePath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(20000, 'x'));
    }
    EXPECT_TRUE(runs.SaveCycleFile());
    EXPECT_EQ(QFileInfo(f.FilePath()).size(), 6978);

    LastCycleDataDirectory = f.folder.path() + QStringLiteral("/gone");
    f.database.shownFolders.clear();
    EXPECT_FALSE(runs.SaveCycleFile());
    EXPECT_FALSE(runs.LastSaveError().isEmpty());
    EXPECT_TRUE(f.database.shownFolders.isEmpty());
    ASSERT_EQ(f.dialogs.MessageBoxes().size(), 1);
    EXPECT_TRUE(f.dialogs.MessageTexts().first().startsWith("The test was not saved!"));
}

TEST(CycleTest, RealTimePauseByCyclesContinuesWhereItStoppedAndAbortStores) {
    for (const bool abort : {false, true}) {
        CycleFixture f;
        auto& runs = f.Make();
        ThreeStepConfiguration(runs.Cycle(), records::RealTime);
        runs.Cycle().info.NumberOfCycles = 3;
        runs.Cycle().info.CycleStopStyle = records::StopByCycles;
        runs.Cycle().info.StopCycle = 1;
        EnableExtraPauseCycleTest = true;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
        runs.CycleRealTimeTest();
        // Paused after cycle 1: no store yet, the dialog waits for the drive.
        EXPECT_TRUE(TestPaused());
        EXPECT_EQ(runs.State().RealTimeStartCycle, 2);
        EXPECT_EQ(runs.State().RealTimeStartStep, 1);
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.RunStopSequence();
        EXPECT_FALSE(QFile::exists(f.FilePath()));
        ASSERT_NE(runs.PauseWindow(), nullptr);
        EXPECT_TRUE(runs.PauseWindow()->btnContinue->isEnabled());
        if (abort) {
            runs.PauseWindow()->btnAbort->click();
            f.shell.Tick(core::ShellTimer::PausedTest);
            EXPECT_TRUE(QFile::exists(f.FilePath()));
            EXPECT_FALSE(TestPaused());
            continue;
        }
        runs.PauseWindow()->btnContinue->click();
        const int commandsBefore = f.drive.commanded.size();
        // Continue: the run resumes at cycle 2, step 1, and pauses again after cycle 2.
        f.shell.Tick(core::ShellTimer::PausedTest);
        EXPECT_EQ(f.drive.commanded.mid(commandsBefore), (QStringList{"1000", "2000", "3000"}));
        records::CycleTestData& d = runs.State().CycleTestData;
        EXPECT_EQ(d.At(15, 3, 1), 3000.0f);
        EXPECT_EQ(d.At(15, 3, 2), 3000.0f);
        EXPECT_EQ(d.At(15, 1, 3), 0.0f);
    }
}

TEST(CycleTest, DwellCorrectionWeighsTheNewestCycleDouble) {
    RunsFixture f;
    auto& runs = f.Make();
    runs.Cycle().info.NumberOfSteps = 4;
    struct Case {
        int window;
        int cycle;
        qint64 durationMs;
        float lapBefore;
        float lapAfter;
    };
    // Window 1: A = 2T / 2 = T. 4 steps in 8 s halves the dwell.
    for (const Case c : {Case{1, 1, 8000, 1.0f, 0.5f}, Case{1, 5, 2000, 1.0f, 2.0f}}) {
        runs.State().StepTimes.assign(static_cast<size_t>(c.window) + 1, 0.0f);
        runs.State().CurrentCycle = c.cycle;
        runs.State().CycleDuration = c.durationMs;
        LapTimeBetweenRPMs = c.lapBefore;
        runs.ReCalculateDelayTime();
        EXPECT_FLOAT_EQ(LapTimeBetweenRPMs, c.lapAfter);
        EXPECT_FLOAT_EQ(SavedRegistryInfo.LapTimeBetweenRPMs, c.lapAfter);
    }
}

// A real-time test paused while its pump waits has reached nothing: Continue runs it from its first
// step, and Abort ends it with nothing to store, never with the place or counts of the test before.
TEST(CycleTest, PauseInThePumpWaitLeavesNothingOfTheTestBefore) {
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "continue");
        CycleFixture f;
        auto& runs = f.Make();
        ThreeStepConfiguration(runs.Cycle(), records::RealTime);
        runs.Cycle().info.NumberOfCycles = 3;
        runs.Cycle().info.CycleStopStyle = records::StopByCycles;
        runs.Cycle().info.StopCycle = 0;
        EnableExtraPauseCycleTest = true;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
        OilPumpTimeOnDelay = 1;
        f.drive.onStop = [&] { f.drive.stopped = true; };
        // Test 1 runs its nine steps and is stored.
        PressStart(f.shell);
        runs.CycleRealTimeTest();
        f.RunStopSequence();
        ASSERT_EQ(f.drive.commanded.size(), 9);
        QFile::remove(f.FilePath());
        // Test 2 is paused half-way through the pump's on-delay.
        PressStart(f.shell);
        bool paused = false;
        const qint64 start = f.clock.NowMs();
        f.clock.onIdle = [&](qint64 now) {
            if (!paused && now - start >= 500) {
                paused = true;
                runs.PauseDrive();
            }
        };
        runs.CycleRealTimeTest();
        f.clock.onIdle = {};
        ASSERT_TRUE(paused);
        EXPECT_TRUE(TestPaused());
        EXPECT_EQ(f.drive.commanded.size(), 9);
        f.RunStopSequence();
        ASSERT_NE(runs.PauseWindow(), nullptr);
        ASSERT_TRUE(runs.PauseWindow()->btnContinue->isEnabled());
        records::CycleFile file;
        QString error;
        if (abort) {
            runs.PauseWindow()->btnAbort->click();
            f.shell.Tick(core::ShellTimer::PausedTest);
            EXPECT_EQ(runs.Cycle().info.NumberCyclesComplete, 0);
            EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 0);
            EXPECT_FALSE(QFile::exists(f.FilePath())) << "no step data: not offered";
            EXPECT_FALSE(TestPaused());
            EXPECT_FALSE(f.shell.testLock);
            continue;
        }
        runs.PauseWindow()->btnContinue->click();
        const qint64 continued = f.clock.NowMs();
        f.shell.Tick(core::ShellTimer::PausedTest);
        // Every step of the test runs, from cycle 1, step 1.
        const QStringList steps{"1000", "2000", "3000"};
        EXPECT_EQ(f.drive.commanded.mid(9), steps + steps + steps);
        EXPECT_GE(runs.TestStartTick(), continued);  // its elapsed time counts from its own first step
        f.RunStopSequence();
        ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
        EXPECT_EQ(file.info.NumberCyclesComplete, 3);
        EXPECT_EQ(file.info.NumberStepsComplete, 3);
        for (int cycle = 1; cycle <= 3; ++cycle)
            for (int step = 1; step <= 3; ++step) EXPECT_EQ(file.data.At(15, step, cycle), 1000.0f * step);
    }
}

// The analog pass reads only with the cycle page shown, no stop requested and no test step taking
// its own readings; it re-arms in the automatic and real-time modes only with the board ready.
TEST(CycleTest, AnalogPassKeepsToItsConditions) {
    struct Case {
        const char* what;
        const char* page;
        bool stopRequest, starting, collecting;
        int16_t mode;
        bool boardReady;
        bool reads, rearms;
    };
    const Case cases[] = {
        {"manual, no board", "Cycle", false, false, false, records::ManualStep, false, true, true},
        {"automatic, board", "Cycle", false, false, false, records::AutomaticStep, true, true, true},
        {"automatic, no board", "Cycle", false, false, false, records::AutomaticStep, false, true, false},
        {"real time, no board", "Cycle", false, false, false, records::RealTime, false, true, false},
        {"stop sequence in the manual mode", "Cycle", true, false, false, records::ManualStep, true, false, false},
        {"manual start", "Cycle", false, true, false, records::ManualStep, true, false, false},
        {"collecting test", "Cycle", false, false, true, records::AutomaticStep, true, false, false},
        {"other page", "Valve Train", false, false, false, records::ManualStep, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunsFixture f;
        int reads = 0;
        f.live.ReadAllSignals = [&] { ++reads; };
        auto& runs = f.Make();
        f.shell.page = QString::fromLatin1(c.page);
        if (c.stopRequest) runs.RequestStop(ports::StopReason::Operator);
        runs.State().StartingManualTest = c.starting;
        runs.State().CollectingCycleData = c.collecting;
        runs.Cycle().info.CycleType = c.mode;
        AnalogDriversReady = c.boardReady;
        f.shell.StartTimer(core::ShellTimer::CycleAnalog);
        runs.CycleAnalogPass();
        EXPECT_EQ(reads, c.reads ? 1 : 0);
        EXPECT_EQ(f.shell.TimerActive(core::ShellTimer::CycleAnalog), c.rearms);
    }
    AnalogDriversReady = false;
}

// A step the drive never reaches (here a 0 RPM step read from a file) ends the test within its ramp
// time and a margin: the stop asked first, then a message naming the speed. Under feedback a drive that
// answers but gives no values leaves the speed unknown, and the message says so.
TEST(CycleTest, StepNeverReachedEndsWithTheStopAndAMessage) {
    struct Case {
        bool feedback;
        bool withoutValues;
        const char* told;
    };
    for (const Case& c : {Case{true, false, "The drive does not reach 0 RPM!"},
                          Case{false, true, "The drive does not reach 0 RPM!"},
                          Case{true, true, "The drive answers, but gives no reading of its speed: whether the motor is "
                                           "at 0 RPM cannot be known."}}) {
        SCOPED_TRACE(c.told);
        CycleFixture f;
        auto& runs = f.Make();
        DriveFeedbackOn = c.feedback;
        // Reads unanswered since the drive last answered, which it still does to its control telegrams.
        f.drive.answersWithoutValues = c.withoutValues;
        if (c.withoutValues) f.drive.silenceTick = std::numeric_limits<int64_t>::max();
        ThreeStepConfiguration(runs.Cycle(), records::AutomaticStep);
        runs.Cycle().steps.RPM[2] = 0;
        runs.Cycle().info.RampUpTime = 5;
        runs.Cycle().info.RampDownTime = 4;
        bool gaveUp = false;
        int messagesAtStop = -1;
        QObject::connect(&runs, &TestRunSubsystem::PhaseChanged, [&](ports::RunPhase p) {
            if (p == ports::RunPhase::Stopping) messagesAtStop = static_cast<int>(f.dialogs.MessageTexts().size());
        });
        qint64 commandedAt = 0;
        f.drive.atReference = [&] {
            if (f.drive.rpm != QLatin1String("0")) return true;
            if (commandedAt == 0) commandedAt = f.clock.NowMs();
            // The operator's Stop on the bar after two minutes, so that a wait without end fails here.
            if (f.clock.NowMs() - commandedAt > 120000 && !gaveUp) {
                gaveUp = true;
                f.shell.PressStop();
            }
            return false;
        };
        PressStart(f.shell);
        runs.CycleAutoTest();
        f.RunSteps();
        EXPECT_FALSE(gaveUp);
        EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "0"}));
        EXPECT_GE(f.clock.NowMs() - commandedAt, 20000);
        EXPECT_LE(f.clock.NowMs() - commandedAt, 20500);
        EXPECT_EQ(messagesAtStop, 0);
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
        EXPECT_EQ(f.dialogs.MessageTexts().first(), QString::fromLatin1(c.told) + "\r\nStopping Test!");
        ASSERT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
        f.drive.onStop = [&] { f.drive.stopped = true; };
        f.RunStopSequence();
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.shell.testLock);
        EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
    }
}

// A stop in the dwell of an automatic test's last step: that step was not read, so the test is not
// stored as complete.
TEST(CycleTest, AutomaticStopInTheLastDwellIsNotStoredAsComplete) {
    CycleFixture f;
    auto& runs = f.Make();
    ThreeStepConfiguration(runs.Cycle(), records::AutomaticStep);
    bool stopped = false;
    f.clock.onIdle = [&](qint64) {
        if (!stopped && f.drive.commanded.size() == 3) {
            stopped = true;
            f.shell.PressStop();  // Stop on the bar, inside the dwell
        }
    };
    PressStart(f.shell);
    runs.CycleAutoTest();
    f.RunSteps();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 2);
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();
    EXPECT_FALSE(QFile::exists(f.FilePath()));
    EXPECT_TRUE(TestStopped());
}

// The end of the session while the save-test dialog is up: the dialog ends with the name it showed
// and the file is written once; a write that fails then is not offered again (nobody is there to
// choose another folder), and nothing is asked.
TEST(CycleTest, TheSessionsEndWritesTheTestOnceAndNeverOffersItAgain) {
    for (const bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists ? "written" : "the folder is gone");
        CycleFixture f;
        auto& runs = f.Make();
        ThreeStepConfiguration(runs.Cycle(), records::RealTime);
        if (!folderExists) LastCycleDataDirectory = QDir(f.folder.path()).filePath(QStringLiteral("gone"));
        int offers = 0;
        f.checks.saveTest = [&](bool) {
            // The dialog ended by the end of the session: it gives the name it showed.
            dialogs::SetSessionEnding(true);
            if (++offers > 3) FormUnloading = true;  // the old loop, ended for the test's sake
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        f.dialogs.Clear();
        EXPECT_EQ(runs.SaveTestUntilSettled(true), folderExists);
        EXPECT_EQ(offers, 1);
        EXPECT_EQ(QFile::exists(f.FilePath()), folderExists);
        dialogs::SetSessionEnding(false);
        FormUnloading = false;
    }
}

namespace {

// Every kind of test reads the drive's scale at its start, before the pump, the ramps or a speed: a
// scale that cannot be used refuses the test (undone), a stop asked during the reads ends it with
// nothing sent, and a scale that can be used lets it go on.
TEST(TestStart, EveryKindReadsTheDrivesScaleBeforeAnythingGoesOut) {
    enum Kind { Manual, Automatic, RealTime, ValveTrain };
    enum Outcome { Refused, StopMeanwhile, Goes };
    for (const Kind kind : {Manual, Automatic, RealTime, ValveTrain}) {
        for (const Outcome outcome : {Refused, StopMeanwhile, Goes}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " outcome " << outcome);
            CycleFixture f;
            auto& runs = f.Make();
            RunOf(runs).Idle();  // no test since the program's start
            PressStart(f.shell);
            ThreeStepConfiguration(runs.Cycle(), kind == Manual      ? records::ManualStep
                                                 : kind == Automatic ? records::AutomaticStep
                                                                     : records::RealTime);
            SetValveTrainSteps(runs.ValveTrain());
            f.shell.page = kind == ValveTrain ? QStringLiteral("Valve Train") : QStringLiteral("Cycle");
            bool quietBefore = false;
            QList<ports::RunPhase> told;
            QObject::connect(&runs, &TestRunSubsystem::PhaseChanged, &runs, [&told](ports::RunPhase p) { told << p; });
            f.driveOperation.checkScale = [&](const std::function<bool()>& stopAsked) {
                quietBefore = f.drive.commanded.isEmpty() && f.drive.parameters.isEmpty() && f.drive.rampUps.isEmpty() &&
                              f.pump.isEmpty();
                if (outcome == StopMeanwhile) runs.RequestStop(ports::StopReason::Operator);
                return outcome == Goes || (outcome == StopMeanwhile && !stopAsked());
            };
            switch (kind) {
            case Manual: runs.CycleManualTest(); break;
            case Automatic: runs.CycleAutoTest(); break;
            case RealTime: runs.CycleRealTimeTest(); break;
            case ValveTrain: runs.ValveTrainTest(); break;
            }
            EXPECT_EQ(f.driveOperation.scaleChecks, 1);
            EXPECT_TRUE(quietBefore);
            if (outcome == Goes) {
                EXPECT_FALSE(f.pump.isEmpty());
                continue;
            }
            EXPECT_TRUE(f.drive.commanded.isEmpty());
            EXPECT_TRUE(f.drive.parameters.isEmpty());
            EXPECT_TRUE(f.pump.isEmpty());
            EXPECT_FALSE(f.shell.TimerActive(core::ShellTimer::ChangeRPM));
            // Refused, the start is undone (the phase back to the rest it left, and told so); a stop
            // asked goes on through the stop sequence.
            EXPECT_EQ(TestStopped(), outcome == Refused);
            const ports::RunPhase last = outcome == Refused ? ports::RunPhase::Idle : ports::RunPhase::Stopping;
            EXPECT_EQ(runs.Phase(), last);
            ASSERT_FALSE(told.isEmpty());
            EXPECT_EQ(told.last(), last);
            EXPECT_EQ(f.shell.testLock, outcome != Refused);
        }
    }
}

// A paused real-time test whose resume finds the drive's scale unusable is not undone: it ends
// through the stop sequence, which keeps what it holds, with nothing sent.
TEST(TestStart, ARefusedResumeEndsThePausedTestThroughTheStopSequence) {
    CycleFixture f;
    PauseOneStepRealTime(f);
    f.RunStopSequence();
    TestRunSubsystem& runs = *f.runs;
    runs.State().RealTimeReached = true;
    f.driveOperation.checkScale = [](const std::function<bool()>&) { return false; };
    ASSERT_NE(runs.PauseWindow(), nullptr);
    runs.PauseWindow()->btnContinue->click();
    f.drive.commanded.clear();
    f.pump.clear();
    ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
    EXPECT_EQ(f.driveOperation.scaleChecks, 1);
    EXPECT_TRUE(f.drive.commanded.isEmpty());
    EXPECT_TRUE(f.pump.isEmpty());
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    EXPECT_FALSE(TestRunning());
}

}  // namespace

// The run's phase is one value, told by a signal at each change and never twice in a row: a manual
// test goes through its start, its speed, a pause and back, the stop, the pump's run-on and its end.
TEST(RunPhase, AManualTestGoesThroughEachPhaseOnceInOrder) {
    using ports::RunPhase;
    CycleFixture f;
    auto& runs = f.Make();
    ThreeStepConfiguration(runs.Cycle(), records::ManualStep);
    RunOf(runs).Idle();  // a program with no test yet
    f.shell.page = QStringLiteral("Cycle");
    OilPumpTimeOffDelay = 1;
    DriveFeedbackOn = true;
    f.drive.onStop = [&] { f.drive.stopped = true; };
    QList<RunPhase> told;
    QObject::connect(&runs, &TestRunSubsystem::PhaseChanged, [&](RunPhase p) {
        EXPECT_EQ(p, runs.Phase());
        told << p;
    });
    PressStart(f.shell);
    runs.CycleManualTest();
    EXPECT_EQ(runs.Phase(), RunPhase::Running);
    runs.PauseDrive();
    EXPECT_EQ(runs.Phase(), RunPhase::Paused);
    runs.PauseDrive();
    EXPECT_EQ(runs.Phase(), RunPhase::Running);
    // Inside the run-on the phase holds, whatever else the run notes meanwhile (the pause's word shown again),
    // and the leave question speaks of the pump.
    int runOns = 0;
    f.driveOperation.oilPump = [&](bool on, float) {
        if (on) return;
        ++runOns;
        runs.ShowPaused();
        EXPECT_EQ(runs.Phase(), RunPhase::RunningOn);
        EXPECT_TRUE(runs.LeaveQuestion().contains(QStringLiteral("the oil pump is running on")))
            << runs.LeaveQuestion().toStdString();
    };
    f.shell.PressStop();
    f.RunStopSequence();
    EXPECT_EQ(runOns, 1);
    EXPECT_EQ(runs.Phase(), RunPhase::Ended);
    EXPECT_EQ(told, (QList<RunPhase>{RunPhase::Starting, RunPhase::Running, RunPhase::Paused, RunPhase::Running,
                                     RunPhase::Stopping, RunPhase::RunningOn, RunPhase::Ended}));
}
