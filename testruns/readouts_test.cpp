// The read-outs of the drive's speed during a test and its stop: a reading the drive did not give is
// never shown as a number, an old one is shown as stale, and a drive that falls silent is told.
#include "testruns/runs_testing.h"

#include "common/scopedvalue_testing.h"
#include "core/basmorvanel_helpers.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "testruns/cycletoolbox.h"

#include <QHash>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <random>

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
    tb->UpdateRPMDisplay();
    return tb;
}

}  // namespace

// At the stop's start ACT RPM keeps the last reading, never 0 while the motor may turn; with no new
// reading for 1 s it shows as stale, and the stop watch's reading then shows as it comes.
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
    // 66 Hz of the drive's 132 at its 10000 RPM.
    f.drive.stopWatchFrequency = 66;
    f.drive.frequencyTick = f.clock.NowMs();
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

// During the stop ACT RPM and the screen's items show the freshest speed the drive gave: the stop
// watch's output frequency, or the actual value a later reply carried (the stop command's own).
TEST(Readouts, DuringTheStopTheSpeedShownIsTheFreshestTheDriveGave) {
    struct Row {
        const char* name;
        qint64 readAgo, replyAgo;
        double shown;
    };
    // 13.2 Hz of the drive's 132 at its 10000 RPM is 1000 RPM; the replies say 650.
    const Row rows[] = {
        {"a reply after the watch's read", 300, 100, 650},
        {"the watch's read after the reply", 100, 300, 1000},
        {"the read's own reply", 100, 100, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunsFixture f;
        frmCycleToolbox* tb = StartManualTest(f);
        ASSERT_NE(tb, nullptr);
        f.shell.PressStop();
        f.runs->StopPass();
        f.clock.Advance(1000);
        const qint64 now = f.clock.NowMs();
        f.drive.stopWatchFrequency = 13.2f;
        f.drive.frequencyTick = now - row.readAgo;
        f.driveOperation.motor = drive::MotorReading{now - row.replyAgo, 650, true};
        f.screens.readings.clear();
        f.runs->StopPass();
        EXPECT_EQ(tb->ActRPM->Value(), row.shown);
        ASSERT_TRUE(f.screens.readings.contains(qMakePair(10, static_cast<float>(row.shown))));
        display::JudgeReadingAges();
        EXPECT_FALSE(display::ShownStale(tb->ActRPM));
        // A later read that says less is shown in turn.
        f.clock.Advance(100);
        f.drive.stopWatchFrequency = 6.6f;
        f.drive.frequencyTick = f.clock.NowMs();
        f.runs->StopPass();
        EXPECT_EQ(tb->ActRPM->Value(), 500.0);
        // Once the drive confirmed the stop, the watch's last read is no longer the stop's: the
        // read-outs show the drive's replies again.
        f.drive.stopped = true;
        f.RunStopSequence();
        ASSERT_FALSE(f.drive.stopRequest);
        EXPECT_EQ(f.runs->MotorShown().rpm, 650.0);
    }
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
        // The tool box reads every 500 ms, the watch judges every 250 ms, the marks every 100 ms.
        const auto run = [&](qint64 ms, const std::function<bool()>& until = {}) {
            for (qint64 t = 0; t < ms; t += 50) {
                f.clock.Advance(50);
                const qint64 now = f.clock.NowMs();
                if (now % 500 == 0) tb->UpdateRPMDisplay();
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
        tb->UpdateRPMDisplay();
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
            tb->UpdateRPMDisplay();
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
    NoteDriveSignal(10, 4500, f.clock.NowMs());
    NoteDriveSignal(11, 7.5f, f.clock.NowMs());
    f.clock.Advance(5000);
    StartManualTest(f);
    EXPECT_EQ(DriveSignalRPM, 0);
    EXPECT_EQ(DriveSignalMotorAmps, 0.0f);
    for (int signal = 10; signal <= 14; ++signal) EXPECT_EQ(DriveSignalTick(signal), -1) << signal;
    // A read the silent drive leaves unanswered gives its last answer, from the test before: not taken.
    NoteDriveSignal(10, 4500, f.clock.NowMs() - 5000);
    EXPECT_EQ(DriveSignalRPM, 0);
    EXPECT_EQ(DriveSignalTick(10), -1);
    // One the drive gives in this test is.
    NoteDriveSignal(10, 2900, f.clock.NowMs());
    EXPECT_EQ(DriveSignalRPM, 2900);
    EXPECT_EQ(DriveSignalTick(10), f.clock.NowMs());
}

// A step stored while a drive reading is stale holds kNoDriveReading for it, never the last
// value: each reading by its own age.
TEST(Readouts, AStepStoredWithoutACurrentDriveReadingHoldsNone) {
    RunsFixture f;
    auto& runs = f.Make();
    SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000});
    ASSERT_TRUE(runs.State().CycleTestData.Dimension(2, 1));
    const qint64 t0 = f.clock.NowMs();
    NoteDriveSignal(10, 1500, t0);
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

// ACT RPM is shown by the tool box's own read every 500 ms and by the motor's beat every 250 ms,
// while reads of the speed go unanswered now and then (the replies to the control telegrams still
// carry the actual speed). Whatever the order, ACT RPM never goes back to a reading older than one
// it showed: a read left unanswered gives the last answer, which a later reply has overtaken.
TEST(Readouts, ActRPMNeverGoesBackToAnOlderReadingThanItShowed) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        RunsFixture f;
        frmCycleToolbox* tb = StartManualTest(f);
        ASSERT_NE(tb, nullptr);
        std::mt19937 rng(seed);
        const auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; };
        // Every reading has a speed of its own: the speed shown tells which reading it is.
        QHash<int, qint64> given{{3000, f.drive.speedTick}};
        int next = 3001;
        drive::MotorReading reply;  // the freshest control reply's actual speed
        // The motor as its owner composes it: the freshest of the replies and the answered reads.
        f.driveOperation.motorNow = [&] {
            if (reply.tick > f.drive.speedTick) return reply;
            return drive::MotorReading{f.drive.speedTick, static_cast<double>(f.drive.lastRead), true};
        };
        qint64 shownTick = given.value(static_cast<int>(tb->ActRPM->Value()), -1);
        ASSERT_GE(shownTick, 0);
        qint64 readDue = f.clock.NowMs() + std::uniform_int_distribution<int>(1, 10)(rng) * 50;
        for (int turn = 0; turn < 160; ++turn) {
            f.clock.Advance(50);
            const qint64 now = f.clock.NowMs();
            if (chance(10)) f.drive.silentReads = !f.drive.silentReads;
            if (chance(30)) {
                reply = drive::MotorReading{now, static_cast<double>(next), true};
                given.insert(next++, now);
            }
            if (now >= readDue) {
                readDue = now + 500;
                f.drive.rpm = QString::number(next);
                if (!f.drive.silentReads) given.insert(next++, now);
                tb->UpdateRPMDisplay();
            }
            if (now % 250 == 0) f.driveOperation.beat();
            const int shown = static_cast<int>(tb->ActRPM->Value());
            ASSERT_TRUE(given.contains(shown)) << shown;
            ASSERT_GE(given.value(shown), shownTick) << "at " << now << " ACT RPM went back to " << shown;
            shownTick = given.value(shown);
        }
        ASSERT_TRUE(TestRunning());
    }
}

namespace {
// The drive's readings as the scan takes them: a read of the speed left unanswered gives the last
// answer's speed with that answer's time.
struct UnansweredReads : DriveReadings {
    bool StopDriveRequest() override { return false; }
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
