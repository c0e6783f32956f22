// The read-outs of the drive's speed during a test and its stop: a reading the drive did not give is
// never shown as a number, an old one is shown as stale, and a drive that falls silent is told.
#include "testruns/runs_testing.h"

#include "common/scopedvalue_testing.h"
#include "core/basmorvanel_helpers.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "testruns/cycletoolbox.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;
using RunsFixture = BasicRunsFixture<dialogs::ScopedScriptedDialogs>;

namespace {

constexpr const char* kSilent = "The drive does not answer: speed unknown";

// A manual test at 3000 RPM on the cycle page with its tool box, the speed read once.
frmCycleToolbox* StartManualTest(RunsFixture& f) {
    f.shell.page = QStringLiteral("Cycle");
    auto& runs = f.Make();
    SetCycleSteps(runs.Cycle(), records::ManualStep, {3000});
    runs.LoadCycleToolbox();
    frmCycleToolbox* tb = runs.CycleToolboxWindow();
    PressStart(f.shell);
    runs.CycleManualTest();
    // The drive tells the motor at the speed; its owner announces the reading.
    f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 3000, true};
    f.driveOperation.AnnounceMotor();
    return tb;
}

// The speed read from the drive (the motor's beat or the watch); an answer is the motor's new
// reading, which its owner announces.
void ReadSpeed(RunsFixture& f) {
    f.drive.Speed();
    if (!f.drive.silentReads) f.driveOperation.motor = drive::MotorReading{f.drive.speedTick, static_cast<double>(f.drive.lastRead), true};
    f.driveOperation.AnnounceMotor();
}

}  // namespace

// At the stop's start ACT RPM keeps the last reading, never 0 while the motor may turn; with no new
// reading for 1 s it shows as stale, and the stop's next reading then shows as it comes.
TEST(Readouts, ActRPMKeepsItsReadingAtTheStopUntilANewOneComes) {
    RunsFixture f;
    frmCycleToolbox* tb = StartManualTest(f);
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(tb->ActRPM->Value(), 3000.0);
    ASSERT_FALSE(display::ShownStale(tb->ActRPM));
    f.shell.PressStop();
    f.runs->StopPass();  // the first pass: the tool box is reset, the stop command goes out
    ASSERT_EQ(f.drive.stopCommands, 1);
    EXPECT_EQ(tb->ComRPM->Value(), 0.0);  // nothing is commanded from the stop on
    EXPECT_EQ(tb->ActRPM->Value(), 3000.0);
    EXPECT_FALSE(display::ShownStale(tb->ActRPM));
    // The watch has read nothing yet.
    f.clock.Advance(1001);
    f.runs->StopPass();
    display::JudgeReadingAges();
    EXPECT_TRUE(display::ShownStale(tb->ActRPM));
    EXPECT_NE(tb->ActRPM->Value(), 0.0);
    // The stop watch's poll: its reply tells 5000 RPM.
    f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 5000, true};
    f.runs->StopPass();
    EXPECT_EQ(tb->ActRPM->Value(), 5000.0);
    EXPECT_FALSE(display::ShownStale(tb->ActRPM));
    // At rest the speed is known: 0, unmarked however long it stands.
    f.drive.stopped = true;
    f.RunStopSequence();
    f.clock.Advance(5000);
    display::JudgeReadingAges();
    EXPECT_EQ(tb->ActRPM->Value(), 0.0);
    EXPECT_FALSE(display::ShownStale(tb->ActRPM));
}

// A drive that stops answering the reads during a test is told within 2 s by the caption, without a
// box, and ACT RPM shows the speed as stale; in a test that stores its steps the caption says
// that they are stored without drive readings. The first answer takes both back.
TEST(Readouts, ADriveThatFallsSilentIsToldWithinTwoSeconds) {
    for (const bool collecting : {false, true}) {
        SCOPED_TRACE(collecting);
        RunsFixture f;
        f.shell.SetPageCaption(QStringLiteral("Morvanel"));
        frmCycleToolbox* tb = StartManualTest(f);
        ASSERT_TRUE(DriveCommanded());
        f.runs->State().CollectingCycleData = collecting;
        // The drive is read every 500 ms, the watch judges every 250 ms, the marks every 100 ms.
        const auto run = [&](qint64 ms, const std::function<bool()>& until = {}) {
            for (qint64 t = 0; t < ms; t += 50) {
                f.clock.Advance(50);
                const qint64 now = f.clock.NowMs();
                if (now % 500 == 0) ReadSpeed(f);
                if (now % 250 == 0) f.runs->JudgeDriveSilence();
                if (now % 100 == 0) display::JudgeReadingAges();
                if (until && until()) return t + 50;
            }
            return ms;
        };
        run(3000);
        EXPECT_EQ(f.shell.caption, QStringLiteral("Morvanel"));
        EXPECT_FALSE(display::ShownStale(tb->ActRPM));
        f.drive.silentReads = true;
        const qint64 told = run(4000, [&] { return f.shell.caption.startsWith(QLatin1String(kSilent)); });
        EXPECT_LE(told, 2000);
        EXPECT_TRUE(f.runs->DriveSilenceTold());
        EXPECT_TRUE(display::ShownStale(tb->ActRPM));
        EXPECT_EQ(f.shell.caption.contains(QLatin1String("steps are stored without drive readings")), collecting);
        EXPECT_TRUE(f.shell.caption.endsWith(QLatin1String(" - Morvanel")));
        EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty());
        f.drive.silentReads = false;
        run(600);
        EXPECT_EQ(f.shell.caption, QStringLiteral("Morvanel"));
        EXPECT_FALSE(display::ShownStale(tb->ActRPM));
    }
}

// A drive silent from before the stop: once the stop tells that the drive does not answer, the
// caption says it once, with the stop's word; the read-outs stay marked stale.
TEST(Readouts, ASilentDriveIsToldOnceWhileTheStopTellsIt) {
    RunsFixture f;
    f.shell.SetPageCaption(QStringLiteral("Morvanel"));
    frmCycleToolbox* tb = StartManualTest(f);
    ASSERT_NE(f.drive.stopRead, nullptr);
    f.drive.silentReads = true;
    for (int t = 0; t < 2000; t += 250) {
        f.clock.Advance(250);
        ReadSpeed(f);
        f.runs->JudgeDriveSilence();
    }
    ASSERT_TRUE(f.shell.caption.startsWith(QLatin1String(kSilent))) << f.shell.caption.toStdString();
    f.shell.PressStop();
    f.runs->StopPass();
    f.drive.stopRead(false);
    f.drive.stopRead(false);
    for (int t = 0; t < 1000; t += 250) {
        f.clock.Advance(250);
        f.runs->JudgeDriveSilence();
    }
    display::JudgeReadingAges();
    EXPECT_EQ(f.shell.caption.count(QLatin1String("does not answer")), 1) << f.shell.caption.toStdString();
    EXPECT_TRUE(f.shell.caption.contains(QLatin1String("the stop command keeps being sent"))) << f.shell.caption.toStdString();
    EXPECT_TRUE(display::ShownStale(tb->ActRPM));
    // Answered again: the stop's word goes, and the speed is still unknown until a reading comes.
    f.drive.stopRead(true);
    f.runs->JudgeDriveSilence();
    EXPECT_EQ(f.shell.caption.count(QLatin1String("does not answer")), 1) << f.shell.caption.toStdString();
    EXPECT_TRUE(f.shell.caption.startsWith(QLatin1String(kSilent))) << f.shell.caption.toStdString();
    // The motor at rest, confirmed: no silence is told from then on.
    f.drive.stopped = true;
    f.RunStopSequence();
    EXPECT_FALSE(f.shell.caption.contains(QLatin1String("does not answer"))) << f.shell.caption.toStdString();
    // Not even for the moment between the stop's word and the read-outs' word giving way.
    for (const QString& c : f.shell.captions)
        EXPECT_LE(c.count(QLatin1String("does not answer")), 1) << c.toStdString();
}

// A trace written to the caption (a trace level set, no trace boxes) is the page's part of it, as the
// window wires it: the silent drive's word, and the stop's, stay told around it, once.
TEST(Readouts, ATraceInTheCaptionKeepsTheSilentDrivesWord) {
    for (const bool duringStop : {false, true}) {
        SCOPED_TRACE(duringStop);
        RunsFixture f;
        f.shell.SetPageCaption(QStringLiteral("Morvanel"));
        frmCycleToolbox* tb = StartManualTest(f);
        SetCaptionHook([&f](const QString& text) { f.shell.SetPageCaption(text); });
        const auto unhook = qScopeGuard([] { SetCaptionHook({}); });
        const testing_support::ScopedValue<int16_t> level(DebugLevel, 2);
        const testing_support::ScopedValue<bool> boxes(ShowDebugMessageBox, false);
        f.drive.silentReads = true;
        for (qint64 t = 0; t < 2000; t += 250) {
            f.clock.Advance(250);
            ReadSpeed(f);
            f.runs->JudgeDriveSilence();
        }
        ASSERT_TRUE(f.shell.caption.startsWith(QLatin1String(kSilent))) << f.shell.caption.toStdString();
        if (duringStop) {
            f.shell.PressStop();
            f.runs->StopPass();
            f.drive.stopRead(false);
            f.drive.stopRead(false);
            ASSERT_TRUE(f.shell.caption.contains(QLatin1String("the stop command keeps being sent")));
        }
        DebugMessage(QStringLiteral("Changed RPM Value"), 2);
        EXPECT_EQ(f.shell.caption.count(QLatin1String("does not answer")), 1) << f.shell.caption.toStdString();
        EXPECT_TRUE(f.shell.caption.contains(QLatin1String("Changed RPM Value"))) << f.shell.caption.toStdString();
        EXPECT_EQ(f.shell.caption.contains(QLatin1String("the stop command keeps being sent")), duringStop);
    }
}

// A test starts with none of the drive readings of the test before: the screen's items and bands see
// no value until the drive gives one (its last speed before a stop would otherwise stand there, old,
// and be judged against the bands while the drive is silent).
TEST(Readouts, ATestStartsWithoutTheDriveReadingsOfTheTestBefore) {
    RunsFixture f;
    NoteDriveSignal(11, 7.5f, f.clock.NowMs());
    f.clock.Advance(5000);
    StartManualTest(f);
    ASSERT_TRUE(f.runs->State().CycleTestData.Dimension(1, 1));
    EXPECT_EQ(DriveSignalMotorAmps, 0.0f);
    for (int signal = 11; signal <= 14; ++signal) EXPECT_EQ(DriveSignalTick(signal), -1) << signal;
    // A read the silent drive leaves unanswered gives its last answer, from the test before: not taken.
    NoteDriveSignal(11, 7.5f, f.clock.NowMs() - 5000);
    EXPECT_EQ(DriveSignalMotorAmps, 0.0f);
    EXPECT_EQ(DriveSignalTick(11), -1);
    // Nor is the motor's last reading given before the start stored with a step.
    f.driveOperation.motor = drive::MotorReading{DriveSignals.Since - 1, 4500, true};
    f.runs->UpdateCycleData(1, 1);
    EXPECT_EQ(f.runs->State().CycleTestData.At(10, 1, 1), TestRunSubsystem::kNoDriveReading);
    // One the drive gives in this test is.
    NoteDriveSignal(11, 6.5f, f.clock.NowMs());
    EXPECT_EQ(DriveSignalMotorAmps, 6.5f);
    EXPECT_EQ(DriveSignalTick(11), f.clock.NowMs());
    f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 2900, true};
    f.runs->UpdateCycleData(1, 1);
    EXPECT_EQ(f.runs->State().CycleTestData.At(10, 1, 1), 2900.0f);
}

// A step stored while a drive reading is stale holds kNoDriveReading for it, never the last
// value: each reading by its own age.
TEST(Readouts, AStepStoredWithoutACurrentDriveReadingHoldsNone) {
    RunsFixture f;
    auto& runs = f.Make();
    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000});
    ASSERT_TRUE(runs.State().CycleTestData.Dimension(2, 1));
    const qint64 t0 = f.clock.NowMs();
    f.driveOperation.motor = drive::MotorReading{t0, 1500, true};
    NoteDriveSignal(11, 7.5f, t0 - 2000);  // old motor amps
    NoteDriveSignal(12, 3, t0);
    NoteDriveSignal(13, 400, t0 - 1000);   // just fresh
    // The heat sink was never read.
    runs.UpdateCycleData(1, 1);
    const auto& d = runs.State().CycleTestData;
    EXPECT_EQ(d.At(10, 1, 1), 1500.0f);
    EXPECT_EQ(d.At(11, 1, 1), TestRunSubsystem::kNoDriveReading);
    EXPECT_EQ(d.At(12, 1, 1), 3.0f);
    EXPECT_EQ(d.At(13, 1, 1), 400.0f);
    EXPECT_EQ(d.At(14, 1, 1), TestRunSubsystem::kNoDriveReading);
    EXPECT_EQ(d.At(15, 1, 1), 1000.0f);  // the commanded speed
    f.clock.Advance(1001);
    runs.UpdateCycleData(1, 2);
    EXPECT_EQ(d.At(10, 2, 1), TestRunSubsystem::kNoDriveReading);
    EXPECT_EQ(d.At(15, 2, 1), 2000.0f);
}

namespace {
// The drive's readings as the scan takes them: a read of the speed left unanswered gives the last
// answer's speed with that answer's time.
struct UnansweredReads : DriveReadings {
    bool StopHoldsLine() override { return false; }
    bool DriveConnected() override { return true; }
    bool DriveReady() override { return true; }
    int32_t ReadRPMNow() override { return rpm; }
    float HorsePower() override { return 0; }
    float MotorAmps() override { return 0; }
    float Voltage() override { return 0; }
    float HeatSinkTemp() override { return 0; }
    qint64 AnsweredTick(int) override { return answered; }
    int32_t rpm = 0;
    qint64 answered = -1;
};
}  // namespace

// The motor's beat notes the speed a control reply carried; the scan's read just before a step is
// stored goes unanswered and gives the older answer. The step holds the later reading, whichever of
// the two came last, as it does when the scan finds the line busy.
TEST(Readouts, AStepIsStoredWithTheLatestSpeedNotAnOlderAnswerTheScanGotBack) {
    for (const bool scanLast : {true, false}) {
        SCOPED_TRACE(scanLast ? "the scan after the beat" : "the beat after the scan");
        RunsFixture f;
        StartManualTest(f);
        auto& runs = *f.runs;
        ASSERT_TRUE(runs.State().CycleTestData.Dimension(1, 1));
        UnansweredReads reads;
        reads.rpm = 3000;
        reads.answered = f.drive.speedTick;
        SignalScan scan;
        scan.Drive = &reads;
        scan.DriveSignalRPMTurnedOn = true;
        f.clock.Advance(800);
        f.driveOperation.motor = drive::MotorReading{f.clock.NowMs(), 2990, true};
        if (!scanLast) scan.ReadDriveSignals();
        f.driveOperation.beat();
        if (scanLast) scan.ReadDriveSignals();
        // The answer is old by now, the reply fresh.
        f.clock.Advance(300);
        runs.UpdateCycleData(1, 1);
        EXPECT_EQ(runs.State().CycleTestData.At(10, 1, 1), 2990.0f);
    }
}
