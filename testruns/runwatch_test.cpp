// The watch over a running test, over the scripted drive on the fake clock: a maximum reference
// changed at the drive's keypad, or a motor faster than commanded past the ramp, stops the test
// through the stop sequence and says why once the watch's handler has returned; it reads nothing
// while the line is held or the drive is silent; a step speed a cut line swallowed goes out again
// when the line comes back, or the test stops saying the line was lost; and a line cut during a
// pause is told during the pause.
#include "testruns/runs_testing.h"

#include "platform/dialogs/scripteddialogs.h"
#include "testruns/runwatch.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;

namespace {

using Dialogs = WatchedDialogs<dialogs::ScopedScriptedDialogs>;

struct WatchFixture : BasicRunsFixture<Dialogs> {
    bool inBeat = false;
    QStringList boxesInBeat;  // boxes opened from inside the watch's beat
    // Those that would hold the beat: every box opened inside it but the ones nothing waits on.
    QStringList ModalBoxesInBeat() const {
        QStringList held = boxesInBeat;
        for (const QString& n : dialogs.OpenNotices()) held.removeAll(n);
        return held;
    }

    bool scaleSilent = false;  // reads of the scale go unanswered

    WatchFixture() {
        dialogs.onMessage = [this](const QString& text) {
            if (inBeat) boxesInBeat << text;
        };
        // The motor's owner: the last reply's actual value, or the speed read when that reply was the read's.
        driveOperation.motorNow = [this] {
            if (drive.speedTick >= 0 && drive.speedTick >= drive.actualTick)
                return drive::MotorReading{drive.speedTick, static_cast<double>(drive.measured)};
            return drive::MotorReading{drive.actualTick, drive.actualRPM};
        };
        // The scale read over the drive: its answer, or its silence, is the drive's.
        driveOperation.scaleAnswered = [this] {
            if (!drive.ready) return false;  // a read on a held line gets nothing
            const bool silent = scaleSilent || drive.silent;
            if (silent) drive.silenceTick = clock.NowMs();
            else drive.scaleTick = drive.answerTick = clock.NowMs();
            return !silent;
        };
    }

    // A manual test at rpm on the cycle page, ramps of rampSeconds; the drive at reference at once.
    TestRunSubsystem& StartManual(int16_t rpm, float rampSeconds = 1) {
        auto& runs = Make();
        runs.Watch().SetManualBeat(true);
        SetCycleSteps(runs.Cycle(), records::ManualStep, {rpm});
        runs.Cycle().info.RampUpTime = rampSeconds;
        runs.Cycle().info.RampDownTime = rampSeconds;
        PressStart(shell);
        runs.CycleManualTest();
        return runs;
    }

    // Beats of the watch every 250 ms of the fake clock for ms, the event loop turning between them;
    // each beat runs `each` first (the drive's readings as the tool box would take them). Ends early
    // once a stop was asked, unless the test is paused (the pause that stops the drive asks one).
    void Beat(qint64 ms, const std::function<void()>& each = {}) {
        const qint64 end = clock.NowMs() + ms;
        while (clock.NowMs() < end && (!StopRequested() || TestPaused())) {
            clock.Advance(RunWatch::kBeatMs);
            if (each) each();
            inBeat = true;
            runs->Watch().Tick();
            inBeat = false;
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    // The drive reads the motor at rpm now.
    void Reads(int32_t rpm) {
        drive.measured = rpm;
        drive.speedTick = drive.answerTick = clock.NowMs();
    }
};

}  // namespace

// The drive's 205 raised at its keypad during a manual test at 2000 RPM: the watch, reading 205 every
// 2 s, stops the test within 3 s through the stop sequence, and says why first, in a box nothing waits
// on, before the words its read queued (the steps held to the new scale). Until the change nothing
// was stopped.
TEST(RunWatch, A205ChangedAtTheKeypadStopsTheTestWithin3sAndSaysWhy) {
    WatchFixture f;
    f.StartManual(2000);
    ASSERT_EQ(f.drive.commanded, QStringList{"2000"});
    ASSERT_TRUE(TestRunning());
    f.Beat(5000, [&] { f.Reads(2000); });
    EXPECT_FALSE(StopRequested());
    // Read after the step's speed and every 2 s since.
    EXPECT_GE(f.driveOperation.runScaleReads, 3);
    const qint64 changedAt = f.clock.NowMs();
    f.driveOperation.scaleMoved = [&] {
        // As the scale's own read: what it held is told once the handlers and waits have returned.
        common::AfterWaits(f.runs.get(), [] { dialogs::MsgBox(QStringLiteral("Step 1 is held to the drive's maximum.")); });
        return QStringLiteral("205 Maximum Reference: 10000 RPM, was 4000 RPM");
    };
    f.Beat(6000, [&] { f.Reads(2000); });
    ASSERT_TRUE(StopRequested()) << "the change did not stop the test";
    EXPECT_LE(f.clock.NowMs() - changedAt, 3000);
    EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    EXPECT_TRUE(f.drive.StopHoldsLine());
    EXPECT_TRUE(f.ModalBoxesInBeat().isEmpty()) << f.ModalBoxesInBeat().join('|').toStdString();
    ASSERT_EQ(f.dialogs.MessageTexts().size(), 2);
    EXPECT_TRUE(f.dialogs.MessageTexts()[1].contains("is held"));
    const QString told = f.dialogs.MessageTexts().first();
    EXPECT_TRUE(told.contains("The drive's settings that scale its speed were changed during the test")) << told.toStdString();
    EXPECT_TRUE(told.contains("205 Maximum Reference: 10000 RPM, was 4000 RPM"));
    EXPECT_TRUE(told.endsWith("Stopping Test!"));
    // The stop sequence ends the test as any stop.
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();
    EXPECT_TRUE(TestStopped());
    EXPECT_EQ(f.drive.commanded, QStringList{"2000"});
}

// The drive's 205 raised at its keypad just after the watch read it, the motor read faster at once: the
// scale is read before the faster motor stops the test, and the reason told is the scale that
// changed, whatever the moment of its last read. With the scale as it was, the faster motor is told.
// A line held as the stop comes due puts it off only until the line is free.
TEST(RunWatch, AFasterMotorWhoseScaleChangedIsToldAsTheScale) {
    struct Case {
        const char* what;
        bool moved;
        bool heldAtDue;  // the line is held for three beats from the reading that makes the stop due
    };
    for (const Case& c : {Case{"205 changed", true, false}, Case{"205 as it was", false, false},
                          Case{"205 changed, the line held as the stop comes due", true, true}}) {
        SCOPED_TRACE(c.what);
        WatchFixture f;
        f.StartManual(2000);
        f.Beat(4000, [&] { f.Reads(2000); });
        ASSERT_FALSE(StopRequested());
        // Right after a read of the scale.
        const int readsBefore = f.driveOperation.runScaleReads;
        while (f.driveOperation.runScaleReads == readsBefore) f.Beat(RunWatch::kBeatMs, [&] { f.Reads(2000); });
        if (c.moved) f.driveOperation.scaleMoved = [] { return QStringLiteral("205 Maximum Reference: 10000 RPM, was 4000 RPM"); };
        const qint64 changedAt = f.clock.NowMs();
        int beat = 0;
        qint64 freeAt = -1;
        f.Beat(5000, [&] {
            ++beat;
            // The third reading too fast makes the stop due (half a second after the first).
            if (c.heldAtDue && beat >= 3 && beat < 6) {
                f.drive.ready = false;
                if (beat == 3) f.Reads(5000);
                return;
            }
            if (c.heldAtDue && beat == 6) {
                f.drive.ready = true;
                freeAt = f.clock.NowMs();
                return;  // no reading since the line was taken
            }
            f.Reads(5000);
        });
        ASSERT_TRUE(StopRequested());
        EXPECT_LT(f.clock.NowMs() - changedAt, RunWatch::kScaleEveryMs) << "stopped by the scale's own read";
        if (c.heldAtDue) EXPECT_EQ(f.clock.NowMs(), freeAt) << "the stop waited past the line's release";
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1) << f.dialogs.MessageTexts().join('|').toStdString();
        const QString told = f.dialogs.MessageTexts().first();
        EXPECT_EQ(told.contains(QStringLiteral("205 Maximum Reference: 10000 RPM, was 4000 RPM")), c.moved) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("The motor turns at 5000 RPM")), !c.moved) << told.toStdString();
    }
}

// The actual speed against the speed commanded (2000 RPM, ramps of 2 s): faster by more than 5 % once
// the ramp and a second for the readings have passed, on readings half a second apart, stops the test
// and says both speeds; within 5 %, or only while the ramp may still bring it down, or in single
// readings between good ones, it does not. A faster step asked meanwhile (every 0.9 s, as Next
// clicked on) does not put the judgement off. The speed may come from the drive's reads or, its reads
// unanswered, from the actual value of its replies to control telegrams.
TEST(RunWatch, AMotorFasterThanCommandedPastTheRampStopsTheTest) {
    struct Case {
        const char* name;
        int32_t reading;
        qint64 forMs;      // the reading holds this long after the command, then 2000
        qint64 stopByMs;   // -1: no stop
        bool stepsUp = false;  // a step 10 RPM faster every 0.9 s
        bool spikes = false;   // the reading in one beat every 2 s only
        bool controlReplies = false;  // reads unanswered: the speed is the replies' actual value
    };
    const Case cases[] = {
        {"within 5 %", 2100, 20000, -1},
        {"faster while ramping down", 4000, 2500, -1},
        {"faster past the ramp", 2101, 20000, 2000 + 1000 + 500 + 250},
        {"2.5 times as fast", 5000, 20000, 2000 + 1000 + 500 + 250},
        {"2.5 times as fast, stepped up meanwhile", 5000, 20000, 2000 + 1000 + 500 + 250, true},
        {"single readings 2.5 times as fast", 5000, 20000, -1, false, true},
        {"2.5 times as fast in the control replies", 5000, 20000, 2000 + 1000 + 500 + 1250, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchFixture f;
        f.StartManual(2000, 2);
        const qint64 sentAt = f.clock.NowMs();
        qint64 stepAt = sentAt;
        int32_t commanded = 2000;
        f.drive.silentReads = c.controlReplies;
        f.Beat(20000, [&] {
            if (c.stepsUp && f.clock.NowMs() - stepAt >= 900) {
                stepAt = f.clock.NowMs();
                f.runs->Watch().Commanded(commanded += 10, stepAt, 2);
            }
            const qint64 since = f.clock.NowMs() - sentAt;
            const bool fast = since < c.forMs && (!c.spikes || since % 2000 < RunWatch::kBeatMs);
            if (c.controlReplies) f.drive.actualRPM = fast ? c.reading : 2000;
            else f.Reads(fast ? c.reading : 2000);
        });
        if (c.stopByMs < 0) {
            EXPECT_FALSE(StopRequested());
            EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty());
            continue;
        }
        ASSERT_TRUE(StopRequested());
        EXPECT_GE(f.clock.NowMs() - sentAt, 3000);
        EXPECT_LE(f.clock.NowMs() - sentAt, c.stopByMs);
        EXPECT_TRUE(f.ModalBoxesInBeat().isEmpty());
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
        EXPECT_EQ(f.dialogs.MessageTexts().first(),
                  QStringLiteral("The motor turns at %1 RPM, faster than the %2 RPM commanded!\r\nStopping Test!")
                      .arg(c.reading)
                      .arg(commanded));
    }
}

// A test steps down from 3000 to 1000 RPM (ramps of 2 s) into a cut line: the drive did not take the
// slower speed, and the motor keeps 3000 for the 18 s the line is cut. Given back, the speed goes out
// again 300 ms later and the motor comes down in its ramp: no stop, the ramp's time counting from when
// the drive took the speed. A motor that then stays at 2368 RPM past that ramp stops the test, and so
// does one still at 3000 RPM when the speed is never sent again.
TEST(RunWatch, TheRampRunsFromTheSpeedTheDriveTook) {
    enum Then { ComesDown, StaysFast, NeverSentAgain };
    for (const Then then : {ComesDown, StaysFast, NeverSentAgain}) {
        SCOPED_TRACE(then == ComesDown ? "comes down" : then == StaysFast ? "stays fast" : "never sent again");
        WatchFixture f;
        f.StartManual(3000, 2);
        f.Beat(3000, [&] { f.Reads(3000); });
        f.drive.silent = f.drive.silentReads = true;
        f.runs->Watch().Commanded(1000, f.clock.NowMs(), 2, false);
        f.Beat(18000);
        EXPECT_FALSE(StopRequested()) << "stopped while the drive held the speed before";
        f.drive.silent = f.drive.silentReads = false;
        const qint64 backAt = f.clock.NowMs();
        qint64 takenAt = -1;
        f.Beat(8000, [&] {
            const qint64 now = f.clock.NowMs();
            if (then != NeverSentAgain && takenAt < 0 && now - backAt >= 300) {
                takenAt = now;
                f.runs->Watch().Commanded(1000, takenAt, 2, true);
            }
            const int32_t down = takenAt < 0 ? 3000 : static_cast<int32_t>(std::max<qint64>(1000, 3000 - (now - takenAt)));
            f.Reads(then == StaysFast && takenAt >= 0 ? 2368 : down);
        });
        EXPECT_EQ(StopRequested(), then != ComesDown);
        if (then == ComesDown)
            EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
        else
            EXPECT_EQ(f.dialogs.MessageTexts(),
                      QStringList{QStringLiteral("The motor turns at %1 RPM, faster than the 1000 RPM commanded!\r\nStopping Test!")
                                      .arg(then == StaysFast ? 2368 : 3000)});
    }
}

// Parameter reads silenced at the drive while it answers control telegrams, during a manual test at
// 2000 RPM: the watch asks the drive's status by control telegram, finds its scale unread for a few
// seconds and stops the test within 5 s, saying why, whatever 205 became meanwhile; when its control
// replies already carry a motor faster than commanded (205 raised), that is the reason told. A line
// cut both ways (nothing answers) is the line's loss, not this: no stop by the watch.
TEST(RunWatch, AScaleThatCannotBeReadWhileTheDriveAnswersStopsTheTest) {
    struct Case {
        const char* what;
        bool cut;
        int32_t actual;        // the replies' actual speed, from fasterAfterMs after the silence (one
        qint64 fasterAfterMs;  // reply reads it before the scale counts as lost)
        const char* told;
    };
    for (const Case& c :
         {Case{"reads silenced", false, 2000, 0, "The drive answers, but gives no value for its maximum reference (parameter 205) for "},
          Case{"reads silenced, the replies 5000 RPM", false, 5000, 2500, "The motor turns at 5000 RPM, faster than the 2000 RPM commanded!"},
          Case{"line cut", true, 2000, 0, nullptr}}) {
        const bool cut = c.cut;
        SCOPED_TRACE(c.what);
        WatchFixture f;
        f.StartManual(2000);
        f.drive.actualRPM = 2000;
        f.Beat(3000, [&] { f.Reads(2000); });
        ASSERT_FALSE(StopRequested());
        const qint64 silencedAt = f.clock.NowMs();
        f.drive.silentReads = f.scaleSilent = true;
        f.drive.silent = cut;
        f.Beat(8000, [&] {
            if (f.clock.NowMs() - silencedAt >= c.fasterAfterMs) f.drive.actualRPM = c.actual;
        });
        EXPECT_GE(f.drive.statusPolls, 1);
        if (cut) {
            EXPECT_FALSE(StopRequested());
            EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty());
            continue;
        }
        ASSERT_TRUE(StopRequested()) << "the watch did not stop the test";
        // Within 4 s here, where the drive answers at once: a second is left for a real line's replies.
        EXPECT_LE(f.clock.NowMs() - silencedAt, 4000);
        EXPECT_TRUE(f.ModalBoxesInBeat().isEmpty()) << f.ModalBoxesInBeat().join('|').toStdString();
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
        const QString told = f.dialogs.MessageTexts().first();
        EXPECT_TRUE(told.startsWith(QLatin1String(c.told))) << told.toStdString();
        EXPECT_TRUE(told.endsWith("Stopping Test!"));
    }
}

// The watch adds no telegram while the line is held by another exchange or a stop is asked, and
// reads 205 only from a drive that answers; with no reading for a second it reads the speed itself.
TEST(RunWatch, ItReadsOnlyAFreeLineOfADriveThatAnswers) {
    WatchFixture f;
    f.StartManual(2000);
    const auto speedReads = [&] { return f.drive.speedTick; };
    // The line held: nothing.
    f.drive.ready = false;
    const qint64 before = speedReads();
    f.Beat(5000);
    EXPECT_EQ(f.driveOperation.runScaleReads, 0);
    EXPECT_EQ(speedReads(), before);
    // Free, the line cut (nothing answered, control telegrams included): the motor is asked about
    // (that is the line watched), the scale not.
    f.drive.ready = true;
    f.drive.silentReads = true;
    f.drive.silent = true;
    f.drive.silenceTick = f.clock.NowMs();
    f.Beat(3000);
    EXPECT_EQ(f.driveOperation.runScaleReads, 0);
    EXPECT_GT(f.drive.silenceTick, f.drive.answerTick);
    EXPECT_GE(f.drive.statusPolls, 1);
    f.drive.silent = false;
    // Answering again: 205 comes, and the speed is read when no other reading came for a second.
    f.drive.silentReads = false;
    f.Beat(3000);
    EXPECT_GE(f.driveOperation.runScaleReads, 1);
    EXPECT_GT(speedReads(), before);
    // A stop asked: nothing more.
    f.shell.PressStop();
    const int reads = f.driveOperation.runScaleReads;
    const qint64 lastSpeed = speedReads();
    // The beat goes on while the stop sequence runs; the drive's stop request holds the line.
    for (int i = 0; i < 12; ++i) {
        f.clock.Advance(RunWatch::kBeatMs);
        f.runs->Watch().Tick();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(f.driveOperation.runScaleReads, reads);
    EXPECT_EQ(speedReads(), lastSpeed);
}

// A test of 1000 and 2000 RPM in every mode whose second speed goes into a cut line (no answer): the
// second step of an automatic or real-time test, Next in the tool box of a manual or valve-train
// test. Given back 5 s later, the same speed goes out again at once and the test goes on without a
// word, the drive holding the speed last commanded; left cut, the test stops at the ramp's limit
// saying that the line was lost, not that the drive does not reach the speed. Both ways a drive tells
// its reference: measured against the speed commanded, or as its own status says it, which is at
// reference for the speed it holds (the one before, while the new one never reached it).
TEST(RunWatch, AStepSpeedACutLineSwallowedIsSentAgainOrTheLossIsTold) {
    enum Mode { Manual, Automatic, RealTime, ValveTrain };
    const char* const names[] = {"manual", "automatic", "real time", "valve train"};
    for (const Mode mode : {Manual, Automatic, RealTime, ValveTrain})
    for (const bool ownStatus : {false, true})
    for (const bool givenBack : {true, false}) {
        SCOPED_TRACE(names[mode]);
        SCOPED_TRACE(ownStatus ? "reference as the drive's status tells it" : "reference measured");
        SCOPED_TRACE(givenBack ? "given back" : "left cut");
        WatchFixture f;
        auto& runs = f.Make();
        runs.Watch().SetManualBeat(true);
        const bool stepped = mode == Manual || mode == ValveTrain;
        const int16_t cycleMode = mode == Manual ? records::ManualStep : mode == RealTime ? records::RealTime : records::AutomaticStep;
        SetCycleSteps(runs.Cycle(), cycleMode, {1000, 2000}, 1, 0.5f);
        runs.Cycle().info.CycleStopStyle = records::StopByCycles;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
        if (mode == ValveTrain) {
            SetValveTrainSteps(runs.ValveTrain());
            runs.ValveTrain().info.RampUpTime = runs.ValveTrain().info.RampDownTime = 1;
            f.shell.page = QStringLiteral("Valve Train");
            runs.LoadValveTrainToolbox();
        } else if (mode == Manual) {
            runs.LoadCycleToolbox();
        }
        bool cut = false;
        qint64 cutAt = -1;
        QString taken;  // the speed the drive holds
        f.drive.onSpeed = [&] {
            if (f.drive.rpm == QLatin1String("2000") && cutAt < 0) {
                cut = true;
                cutAt = f.clock.NowMs();
            }
            f.drive.silent = cut;
            if (!cut) taken = f.drive.rpm;
        };
        // The status polls: unanswered while cut; at reference when the drive holds the speed asked,
        // or, as its own status tells it, once it is at the speed it holds.
        f.drive.atReference = [&] {
            if (cut && givenBack && f.clock.NowMs() - cutAt >= 5000) cut = false;
            if (cut) {
                f.drive.silenceTick = f.clock.NowMs();
                return false;
            }
            f.drive.answerTick = f.clock.NowMs();
            return ownStatus || taken == f.drive.rpm;
        };
        PressStart(f.shell);
        if (mode == Manual) runs.CycleManualTest();
        else if (mode == ValveTrain) runs.ValveTrainTest();
        else if (mode == RealTime) runs.CycleRealTimeTest();
        else runs.CycleAutoTest();
        if (mode == Manual) runs.CycleToolboxWindow()->NextRPM();
        if (mode == ValveTrain) runs.ValveTrainToolboxWindow()->NextRPM();
        for (int i = 0; i < 100 && f.shell.Tick(core::ShellTimer::ChangeRPM); ++i) {
        }
        ASSERT_GE(cutAt, 0);
        if (givenBack) {
            // The end of an automatic test's steps sends the last speed once more.
            const QStringList sent = mode == Automatic ? QStringList{"1000", "2000", "2000", "2000"}
                                                       : QStringList{"1000", "2000", "2000"};
            EXPECT_EQ(f.drive.commanded, sent);
            EXPECT_EQ(taken, "2000");
            EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
            EXPECT_LE(f.clock.NowMs() - cutAt, 5000 + 1000);
            if (!stepped) EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 2);
            // The steps taken by hand wait at the second for the next one; the watch finds the motor
            // at the speed commanded.
            EXPECT_EQ(StopRequested(), !stepped);
            if (stepped) {
                f.Beat(10000, [&] {
                    f.Reads(2000);
                    f.drive.actualRPM = 2000;
                });
                EXPECT_FALSE(StopRequested());
                EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
                f.shell.PressStop();
            }
        } else {
            EXPECT_EQ(f.drive.commanded, (QStringList{"1000", "2000"}));
            ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
            EXPECT_EQ(f.dialogs.MessageTexts().first(),
                      "The line to the drive was lost: the drive does not answer, and the speed of 2000 RPM may not "
                      "have reached it.\r\nStopping Test!");
            if (!stepped) EXPECT_EQ(runs.Cycle().info.NumberStepsComplete, 1);
        }
        EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::StopDrive));
    }
}

// A real-time test paused after its first cycle by the pause that stops the drive, the motor at rest:
// the line is cut. The watch reads the drive while the test is paused, so the caption says within
// 2 s that the drive does not answer, and no longer once it answers again; nothing was told before.
TEST(RunWatch, ALineCutDuringThePauseIsToldDuringThePause) {
    WatchFixture f;
    auto& runs = f.Make();
    runs.Watch().SetManualBeat(true);
    SetCycleSteps(runs.Cycle(), records::RealTime, {1000, 2000}, 3, 0.1f);
    runs.Cycle().info.CycleStopStyle = records::StopByCycles;
    runs.Cycle().info.StopCycle = 1;
    EnableExtraPauseCycleTest = true;
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.1f;
    f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
    runs.CycleRealTimeTest();
    ASSERT_TRUE(TestPaused());
    f.drive.onStop = [&] { f.drive.stopped = true; };
    f.RunStopSequence();
    ASSERT_TRUE(TestPaused());
    ASSERT_NE(runs.PauseWindow(), nullptr);
    // The line held by another exchange: nothing is read into it.
    const qint64 readsBefore = f.drive.speedTick;
    f.drive.ready = false;
    f.Beat(3000);
    EXPECT_EQ(f.drive.speedTick, readsBefore) << "read while the line was held";
    f.drive.ready = true;
    f.Beat(3000);
    EXPECT_GT(f.drive.speedTick, readsBefore) << "nothing read while paused";
    EXPECT_FALSE(f.shell.caption.contains("does not answer")) << f.shell.caption.toStdString();
    f.drive.silentReads = true;
    const qint64 cutAt = f.clock.NowMs();
    qint64 toldAt = -1;
    f.Beat(5000, [&] {
        if (toldAt < 0 && f.shell.caption.contains("The drive does not answer")) toldAt = f.clock.NowMs();
    });
    if (toldAt < 0 && f.shell.caption.contains("The drive does not answer")) toldAt = f.clock.NowMs();
    ASSERT_GE(toldAt, 0) << f.shell.caption.toStdString();
    EXPECT_LE(toldAt - cutAt, 2250);
    EXPECT_TRUE(TestPaused());
    f.drive.silentReads = false;
    f.Beat(2000);
    EXPECT_FALSE(f.shell.caption.contains("does not answer")) << f.shell.caption.toStdString();
    EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
}

// Slow commands (100 to 300 RPM, ramps of 1 s): the share alone would allow next to nothing, so a
// motor 12 RPM faster than commanded past the ramp runs on without a word, and one 25 RPM faster
// stops the test saying both speeds.
TEST(RunWatch, AtSlowSpeedsTwelveRPMOverIsNoStopAndTwentyFiveOverIs) {
    for (const int16_t rpm : {100, 200, 300})
    for (const int32_t over : {12, 25}) {
        SCOPED_TRACE(QStringLiteral("%1 RPM commanded, %2 over").arg(rpm).arg(over).toStdString());
        WatchFixture f;
        f.StartManual(rpm, 1);
        ASSERT_EQ(f.drive.commanded, QStringList{QString::number(rpm)});
        const qint64 sentAt = f.clock.NowMs();
        f.Beat(10000, [&] { f.Reads(rpm + over); });
        if (over == 12) {
            EXPECT_FALSE(StopRequested());
            EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
            continue;
        }
        ASSERT_TRUE(StopRequested());
        // Past the ramp and the readings' second, held half a second.
        EXPECT_GE(f.clock.NowMs() - sentAt, 1000 + 1000 + 500);
        EXPECT_LE(f.clock.NowMs() - sentAt, 1000 + 1000 + 500 + 500);
        EXPECT_EQ(f.dialogs.MessageTexts(),
                  QStringList{QStringLiteral("The motor turns at %1 RPM, faster than the %2 RPM commanded!\r\nStopping Test!")
                                  .arg(rpm + over)
                                  .arg(rpm)});
    }
}

// A test steps down from 3000 to 1000 RPM (ramps of 2 s), and the drive's reply to the slower speed is
// lost, while its readings still come at 3000 RPM: the drive may hold the speed before, so no stop. A
// second later the speed goes out again and is taken, and the motor comes down in its ramp: still no
// stop, no word.
TEST(RunWatch, ASlowerSpeedWhoseReplyWasLostIsJudgedAgainstTheSpeedBeforeUntilItIsSentAgain) {
    WatchFixture f;
    f.StartManual(3000, 2);
    f.Beat(4000, [&] { f.Reads(3000); });
    ASSERT_FALSE(StopRequested());
    const qint64 lostAt = f.clock.NowMs();
    f.runs->Watch().Commanded(1000, lostAt, 2, false);
    f.Beat(1000, [&] { f.Reads(3000); });
    EXPECT_FALSE(StopRequested()) << "stopped while the drive may hold the speed before";
    const qint64 takenAt = f.clock.NowMs();
    f.runs->Watch().Commanded(1000, takenAt, 2, true);
    f.Beat(8000, [&] {
        f.Reads(static_cast<int32_t>(std::max<qint64>(1000, 3000 - (f.clock.NowMs() - takenAt))));
    });
    EXPECT_FALSE(StopRequested());
    EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
}

// The drive's scale raised a quarter at its keypad: a manual test at 2000 RPM (ramps of 2 s) turns the
// motor at 2500, too fast once the ramp and the readings' second have passed. A quarter of a second
// into that, a faster step (3000 RPM) goes out as the line is cut: the drive takes it, its reply is
// lost, and nothing is read for 2 s. The motor was too fast before the step and is after it (3750):
// the reading from before the step, still the last one during the cut, does not count the motor's
// haste anew, and the test stops at the first reading once the line is back.
TEST(RunWatch, AFasterStepWhoseReplyWasLostDoesNotPutOffTheStopOfAMotorTooFastBeforeIt) {
    WatchFixture f;
    f.StartManual(2000, 2);
    const qint64 sentAt = f.clock.NowMs();
    f.Beat(3250, [&] { f.Reads(2500); });
    ASSERT_FALSE(StopRequested()) << "stopped before the half second a motor too fast is let be";
    f.clock.Advance(100);
    f.drive.silent = f.drive.silentReads = true;
    f.runs->Watch().Commanded(3000, f.clock.NowMs(), 2, false);
    f.Beat(2000);
    ASSERT_FALSE(StopRequested()) << "stopped on no new reading";
    f.drive.silent = f.drive.silentReads = false;
    const qint64 backAt = f.clock.NowMs();
    f.Beat(3000, [&] { f.Reads(3750); });
    ASSERT_TRUE(StopRequested());
    EXPECT_LE(f.clock.NowMs() - backAt, RunWatch::kBeatMs) << "stopped " << f.clock.NowMs() - sentAt << " ms into the test";
    EXPECT_EQ(f.dialogs.MessageTexts(),
              QStringList{QStringLiteral("The motor turns at 3750 RPM, faster than the 3000 RPM commanded!\r\nStopping Test!")});
}

// A manual test at 2000 RPM whose line is lost in two ways: cut, given back for a second and cut
// again; or the parameter reads silenced for a while (the drive still answering control telegrams,
// the watch reading the speed itself) and then the line cut, before the reads were silent for the 2 s
// that tell. Either way the caption says that the drive does not answer, and nothing says that the drive
// gives no value for parameter 205.
TEST(RunWatch, ALineLostAfterAShortReturnOrAfterSilentReadsIsToldAsTheLine) {
    const struct {
        const char* what;
        qint64 backMs;      // cut, then given back this long, then cut again (0: not cut first)
        qint64 silencedMs;  // the reads silenced this long before the cut (0: none)
        qint64 heldMs = 0;  // the program held this long as the line is cut (a slow save): no beat
    } cases[] = {
        {"cut, given back for a second, cut again", 1000, 0},
        {"reads silenced for a second, then cut", 0, 1000},
        {"reads silenced for 1.5 s, then cut", 0, 1500},
        // Silent reads judged, not yet for 2 s, when the line is cut and nothing beats for 2.5 s.
        {"reads silenced for 2.5 s, then cut while the program is held for 2.5 s", 0, 2500, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatchFixture f;
        f.shell.SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
        f.StartManual(2000);
        f.drive.actualRPM = 2000;
        f.Beat(3000, [&] { f.Reads(2000); });
        // The watch's own reads of the speed, answered.
        f.Beat(3000);
        ASSERT_FALSE(StopRequested());
        const auto cut = [&](bool on) {
            f.drive.silentReads = f.scaleSilent = on;
            f.drive.silent = on;
        };
        if (c.backMs > 0) {
            cut(true);
            f.Beat(3000);
            cut(false);
            f.Beat(c.backMs);
        } else {
            f.drive.silentReads = f.scaleSilent = true;
            f.Beat(c.silencedMs);
        }
        ASSERT_FALSE(StopRequested());
        cut(true);
        f.clock.Advance(c.heldMs);
        // The tool box's own read of the speed goes into the cut line now and then.
        const qint64 cutAt = f.clock.NowMs();
        f.Beat(8000, [&] {
            if ((f.clock.NowMs() - cutAt) % 2500 == 0) f.drive.silenceTick = f.clock.NowMs();
        });
        EXPECT_TRUE(f.shell.caption.contains("The drive does not answer")) << f.shell.caption.toStdString();
        for (const QString& told : f.dialogs.MessageTexts())
            EXPECT_FALSE(told.contains("parameter 205")) << told.toStdString();
        EXPECT_FALSE(StopRequested());
    }
}
