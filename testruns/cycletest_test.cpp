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
        // Each read: channel 0 counts the reads, the actual speed is the commanded one less 3.
        hooks.ReadAllSignals = [this] {
            basAnalogDriver::AnalogValues.assign(8, 0.0f);
            basAnalogDriver::AnalogValues[0] = static_cast<float>(++reads);
            DriveSignalRPM = static_cast<int16_t>(drive.rpm.toInt() - 3);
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
    EXPECT_FALSE(TestRunning);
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
    EXPECT_TRUE(TestStopped);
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
        EXPECT_TRUE(TestStopped);
        EXPECT_FALSE(TestRunning);
        EXPECT_FALSE(f.shell.testLock);
    }
    EXPECT_EQ(f.dialogs.MessageBoxes().size(), 2);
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
        EXPECT_TRUE(TestPaused);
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
            EXPECT_FALSE(TestPaused);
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
