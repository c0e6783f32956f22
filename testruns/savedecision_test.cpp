// What the end of a test offers to store, and what it tells: the alarm's message only when the alarm
// made the stop, no offer for a test without step data, and every valve-train step collected kept.
#include "testruns/runs_testing.h"

#include "common/operation.h"
#include "core/basanalogdriver.h"
#include "platform/dialogs/scripteddialogs.h"
#include "records/cyclefile.h"
#include "records/valvetrainfile.h"
#include "testruns/frmpausetest.h"
#include "testruns/valvetraintoolbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace testruns;
using namespace testruns::testing;
using namespace basMorvanel;

namespace {

constexpr int kCamBase = 1000;
const QString kAlarmText = QStringLiteral("Test STOPPED because of Alarm Action of a Control!");

// A cycle test on a screen with a strip chart, every step collected, the save dialog answered OK,
// and the scan's alarm as two flags: the band's request of the last pass and the stop it made.
struct SaveDecisionFixture : BasicRunsFixture<dialogs::ScopedScriptedDialogs> {
    QTemporaryDir folder;
    int offered = 0;
    bool alarmRequest = false;
    bool alarmStopped = false;
    SaveDecisionFixture() {
        screens.stripChart = true;
        screens.controls.Resize(1);
        checks.saveTest = [this](bool) {
            ++offered;
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        live.AlarmStopRequest = [this] { return alarmRequest; };
        live.AlarmStoppedTest = [this] { return alarmStopped; };
        live.ClearAlarmStopRequest = [this] { alarmRequest = alarmStopped = false; };
        LastCycleDataDirectory = folder.path();
        drive.onStop = [this] { drive.stopped = true; };
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
    }
    // The band held for its stop time, as the scan acts on it: a running test is stopped.
    void AlarmHoldTimePassed() {
        alarmRequest = true;
        if (!TestRunning()) return;
        alarmStopped = true;
        shell.AlarmStop();
    }
    QString FilePath() const { return QDir(folder.path()).filePath(QStringLiteral("TEST.CYC")); }
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) {
        }
    }
};

}  // namespace

// The alarm's message tells why the test stopped: not when the band is merely held at the end of a
// test that ended otherwise (its last step run, Stop on the bar), but whenever the alarm made the stop.
TEST(SaveDecision, AlarmMessageOnlyWhenTheAlarmMadeTheStop) {
    enum class End { LastStep, StopWhileHeld, AlarmAutomatic, AlarmRealTime };
    struct Case {
        End end;
        int16_t mode;
        bool told;
        int offered;
    };
    const Case cases[] = {
        {End::LastStep, records::AutomaticStep, false, 1},
        {End::StopWhileHeld, records::RealTime, false, 1},
        {End::AlarmAutomatic, records::AutomaticStep, true, 1},  // stopped after step 1 was stored
        {End::AlarmRealTime, records::RealTime, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        SaveDecisionFixture f;
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), c.mode, {1000, 2000, 3000}, 1, 0.5f);
        // The band is reached in step 2's dwell (or the last step's).
        const int at = c.end == End::LastStep ? 3 : 2;
        bool acted = false;
        f.clock.onIdle = [&](qint64) {
            if (acted || f.drive.commanded.size() != at || !TestRunning()) return;
            acted = true;
            if (c.end == End::LastStep) f.alarmRequest = true;  // held, its stop time not yet passed
            else if (c.end == End::StopWhileHeld) {
                f.alarmRequest = true;
                f.shell.PressStop();
            } else {
                f.AlarmHoldTimePassed();
            }
        };
        PressStart(f.shell);
        if (c.mode == records::AutomaticStep) {
            runs.CycleAutoTest();
            f.RunSteps();
        } else {
            runs.CycleRealTimeTest();
        }
        f.clock.onIdle = {};
        ASSERT_TRUE(acted);
        ASSERT_TRUE(f.alarmRequest) << "the last pass holds the band";
        f.RunStopSequence();
        EXPECT_EQ(f.dialogs.MessageTexts(), c.told ? QStringList{kAlarmText} : QStringList{});
        EXPECT_EQ(f.offered, c.offered);
        EXPECT_EQ(QFile::exists(f.FilePath()), c.offered > 0);
        EXPECT_FALSE(f.alarmStopped) << "the cause goes with the test";
        EXPECT_TRUE(TestStopped());
    }
}

// Every kind of cycle test stopped by an alarm, with step data and without: what it stored is
// offered (an automatic test too, short of its last step) and the file holds those steps; a test
// that keeps no data says why in the alarm's box, whatever the cause.
TEST(SaveDecision, ATestStoppedByAnAlarmOffersItsDataOrSaysItIsLost) {
    struct Case {
        const char* name;
        int16_t mode;
        bool stripChart;
        bool collectFlags;
        int alarmAtSpeed;  // the alarm once this many speeds went out (its step's dwell under way)
        int stored;        // the steps stored before it
        bool offered;
        const char* lost;  // why no data is kept, or nothing
    };
    const char* const noneToCollect = "none of its steps is set to collect data";
    const char* const noneStored = "it stopped before any step was stored";
    const Case cases[] = {
        {"manual", records::ManualStep, true, true, 1, 0, false, "a manual test stores no steps"},
        {"automatic after three steps", records::AutomaticStep, true, true, 4, 3, true, nullptr},
        {"automatic in its first step", records::AutomaticStep, true, true, 1, 0, false, noneStored},
        {"automatic, no step set to collect", records::AutomaticStep, true, false, 3, 2, false, noneToCollect},
        {"automatic without a strip chart", records::AutomaticStep, false, true, 3, 0, false, "no strip chart is on the test screen"},
        {"real time after two steps", records::RealTime, true, true, 3, 2, true, nullptr},
        {"real time in its first step", records::RealTime, true, true, 1, 0, false, noneStored},
        {"real time, no step set to collect", records::RealTime, true, false, 2, 1, false, noneToCollect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDecisionFixture f;
        f.screens.stripChart = c.stripChart;
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), c.mode, {1000, 2000, 3000, 4000, 5000}, 1, 0.5f);
        for (int i = 1; i <= 5; ++i) runs.Cycle().steps.CollectData[static_cast<size_t>(i)] = c.collectFlags;
        f.clock.onIdle = [&](qint64) {
            if (TestRunning() && f.drive.commanded.size() == c.alarmAtSpeed) f.AlarmHoldTimePassed();
        };
        PressStart(f.shell);
        if (c.mode == records::ManualStep) {
            runs.CycleManualTest();
            ASSERT_EQ(f.drive.commanded.size(), 1);
            f.AlarmHoldTimePassed();  // at its first step, the tool box waiting for Next
        } else if (c.mode == records::AutomaticStep) {
            runs.CycleAutoTest();
            f.RunSteps();
        } else {
            runs.CycleRealTimeTest();
        }
        f.clock.onIdle = {};
        ASSERT_TRUE(f.alarmStopped) << "the alarm never stopped the test";
        ASSERT_EQ(f.drive.commanded.size(), c.alarmAtSpeed);
        f.RunStopSequence();
        const QString told = c.lost ? kAlarmText + QStringLiteral("\r\nIts data is not kept: %1.").arg(QLatin1String(c.lost)) : kAlarmText;
        EXPECT_EQ(f.dialogs.MessageTexts(), QStringList{told});
        EXPECT_EQ(f.offered, c.offered ? 1 : 0);
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.shell.testLock);
        if (!c.offered) {
            EXPECT_FALSE(QFile::exists(f.FilePath()));
            continue;
        }
        records::CycleFile file;
        QString error;
        ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
        EXPECT_EQ(file.info.NumberStepsComplete, c.stored);
        EXPECT_EQ(file.info.NumberCyclesComplete, 0);
        for (int s = 1; s <= 5; ++s) {
            const bool kept = s <= c.stored;
            EXPECT_EQ(file.data.At(9, s, 1), kept ? s : 0) << "step " << s;
            EXPECT_EQ(file.data.At(15, s, 1), kept ? 1000.0f * s : 0) << "step " << s;
        }
    }
}

// A real-time test stopped before a step's dwell ran out holds no step data: it is not offered, and
// says so. Once a step was stored, the test is offered with it.
TEST(SaveDecision, RealTimeTestWithoutStepDataIsNotOffered) {
    enum class When { PumpDelay, WayToFirstSpeed, FirstDwell, SecondDwell };
    for (const When when : {When::PumpDelay, When::WayToFirstSpeed, When::FirstDwell, When::SecondDwell}) {
        SCOPED_TRACE(static_cast<int>(when));
        SaveDecisionFixture f;
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), records::RealTime, {1000, 2000, 3000}, 2, 0.5f);
        OilPumpTimeOnDelay = 2;
        int polls = 0;
        f.drive.atReference = [&] { return when != When::WayToFirstSpeed || ++polls > 5; };
        const qint64 start = f.clock.NowMs();
        bool stopped = false;
        f.clock.onIdle = [&](qint64 now) {
            if (stopped) return;
            const int sent = f.drive.commanded.size();
            const bool due = when == When::PumpDelay ? now - start >= 1000
                             : when == When::WayToFirstSpeed ? polls == 3
                             : when == When::FirstDwell ? sent == 1 && now - start >= 2200
                                                        : sent == 2;
            if (!due) return;
            stopped = true;
            f.shell.PressStop();
        };
        PressStart(f.shell);
        runs.CycleRealTimeTest();
        f.clock.onIdle = {};
        ASSERT_TRUE(stopped);
        f.RunStopSequence();
        const bool stored = when == When::SecondDwell;
        EXPECT_EQ(f.offered, stored ? 1 : 0);
        EXPECT_EQ(f.dialogs.MessageTexts(),
                  stored ? QStringList{}
                         : QStringList{QStringLiteral("The test has ended.\r\nIts data is not kept: it stopped before any step was stored.")});
        EXPECT_EQ(f.pump.size(), 2) << "the pump's run-on as for any stop";
        EXPECT_TRUE(TestStopped());
        EXPECT_FALSE(f.shell.testLock);
        if (!stored) {
            EXPECT_FALSE(QFile::exists(f.FilePath()));
            continue;
        }
        records::CycleFile file;
        QString error;
        ASSERT_TRUE(records::ReadCycleFile(f.FilePath(), file, &error)) << error.toStdString();
        EXPECT_EQ(file.info.NumberStepsComplete, 1);
        EXPECT_EQ(file.info.NumberCyclesComplete, 0);
        // The stored step carries its cycle and step numbers (what the database page draws by).
        EXPECT_EQ(file.data.At(8, 1, 1), 1.0f);
        EXPECT_EQ(file.data.At(9, 1, 1), 1.0f);
        EXPECT_EQ(file.data.At(15, 1, 1), 1000.0f);
        EXPECT_EQ(file.data.At(9, 2, 1), 0.0f);
    }
}

// A cycle test the operator stops (Esc, Stop) keeps no data where its kind's rule keeps none, and
// says why with the words the alarm's box uses: in the window's message bar, and in a box but for a
// manual test, which never keeps data. One that can keep none says so at its start, in the window.
TEST(SaveDecision, ATestStoppedByTheOperatorThatKeepsNoDataSaysWhy) {
    struct Case {
        const char* name;
        int16_t mode;
        bool collectFlags;
        int stopAtSpeed;
        const char* lost;
        bool box;
        bool toldAtStart;
    };
    const Case cases[] = {
        {"manual", records::ManualStep, true, 1, "a manual test stores no steps", false, true},
        {"automatic short of its last step", records::AutomaticStep, true, 3, "it stopped before its last step", true, false},
        {"automatic in its first step", records::AutomaticStep, true, 1, "it stopped before any step was stored", true, false},
        {"real time, no step set to collect", records::RealTime, false, 3, "none of its steps is set to collect data", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDecisionFixture f;
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), c.mode, {1000, 2000, 3000, 4000}, 1, 0.5f);
        for (int i = 1; i <= 4; ++i) runs.Cycle().steps.CollectData[static_cast<size_t>(i)] = c.collectFlags;
        bool stopped = false;
        f.clock.onIdle = [&](qint64) {
            if (stopped || !TestRunning() || f.drive.commanded.size() != c.stopAtSpeed) return;
            stopped = true;
            f.shell.PressStop();
        };
        PressStart(f.shell);
        if (c.mode == records::ManualStep) {
            runs.CycleManualTest();
            f.shell.PressStop();
            stopped = true;
        } else if (c.mode == records::AutomaticStep) {
            runs.CycleAutoTest();
            f.RunSteps();
        } else {
            runs.CycleRealTimeTest();
        }
        f.clock.onIdle = {};
        ASSERT_TRUE(stopped);
        const QString lost = QStringLiteral("Its data is not kept: %1.").arg(QLatin1String(c.lost));
        ASSERT_FALSE(f.shell.messages.isEmpty());
        EXPECT_EQ(f.shell.messages.first(), c.toldAtStart ? lost : QString());
        EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << "nothing stops the test to say it";
        f.RunStopSequence();
        EXPECT_EQ(f.offered, 0);
        EXPECT_EQ(f.dialogs.MessageTexts(), c.box ? QStringList{QStringLiteral("The test has ended.\r\n") + lost} : QStringList{});
        EXPECT_EQ(f.shell.message, QStringLiteral("The test has ended. ") + lost);
        EXPECT_FALSE(QFile::exists(f.FilePath()));
        EXPECT_TRUE(TestStopped());
    }
}

// A test on a screen without a strip chart says at its start, before its first speed, that its data
// is not kept, in the window and without a box, and runs on: an automatic test to its last step.
// A test that may keep its data says nothing at its start, and where its data went at its end.
TEST(SaveDecision, ATestThatCannotKeepItsDataSaysSoWhenItStarts) {
    struct Case {
        const char* name;
        int16_t mode;
        bool stripChart;
        const char* atStart;
        const char* atEnd;  // nullptr: saved
    };
    const char* const noChart = "Its data is not kept: no strip chart is on the test screen.";
    const Case cases[] = {
        {"automatic without a strip chart", records::AutomaticStep, false, noChart, noChart},
        {"real time without a strip chart", records::RealTime, false, noChart, noChart},
        {"manual with a strip chart", records::ManualStep, true, "Its data is not kept: a manual test stores no steps.",
         "Its data is not kept: a manual test stores no steps."},
        {"automatic with a strip chart", records::AutomaticStep, true, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDecisionFixture f;
        f.screens.stripChart = c.stripChart;
        f.shell.ShowMessage(QStringLiteral("The test has ended. Its data is saved in /earlier/TEST.CYC."));
        auto& runs = f.Make();
        SetCycleSteps(runs.Cycle(), c.mode, {1000, 2000, 3000}, 1, 0.5f);
        QString atFirstSpeed = QStringLiteral("<no speed>");
        f.clock.onIdle = [&](qint64) {
            if (f.drive.commanded.size() == 1 && atFirstSpeed == QLatin1String("<no speed>")) atFirstSpeed = f.shell.message;
        };
        PressStart(f.shell);
        if (c.mode == records::ManualStep) {
            runs.CycleManualTest();
            atFirstSpeed = f.shell.message;
            f.shell.PressStop();
        } else if (c.mode == records::AutomaticStep) {
            runs.CycleAutoTest();
            f.RunSteps();
        } else {
            runs.CycleRealTimeTest();
        }
        f.clock.onIdle = {};
        EXPECT_EQ(atFirstSpeed, QLatin1String(c.atStart));
        EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty()) << f.dialogs.MessageTexts().join('|').toStdString();
        if (c.mode != records::ManualStep) EXPECT_GE(f.drive.commanded.size(), 3) << "the test runs on to its last step";
        f.RunStopSequence();
        const QString atEnd = c.atEnd ? QLatin1String(c.atEnd)
                                      : QStringLiteral("Its data is saved in %1.").arg(QDir::toNativeSeparators(f.FilePath()));
        EXPECT_EQ(f.shell.message, QStringLiteral("The test has ended. ") + atEnd);
        EXPECT_EQ(f.offered, c.atEnd ? 0 : 1);
    }
}

namespace {

// A valve-train rig: the board gives a cam raised by a tenth of the speed the motor turns at.
struct StoredValveTrainFixture : BasicRunsFixture<dialogs::ScopedScriptedDialogs> {
    QTemporaryDir folder;
    int motorRPM = 0;
    int offered = 0;
    StoredValveTrainFixture() {
        MaxRPM = 10000;
        EnableEscapeKeyStop = false;
        ShowValveTrainExtraInfo = false;
        EnableLaserVelocityFeatures = false;
        AnalogDriversReady = true;
        drive.onStop = [this] {
            drive.stopped = true;
            motorRPM = 0;
        };
        drive.atReference = [this] {
            motorRPM = drive.rpm.toInt();
            return true;
        };
        live.AcquireEncoderSamples = [this](int32_t count, int16_t) { return CamSamples(count, kCamBase + motorRPM / 10, 5); };
        checks.saveTest = [this](bool cycleTest) {
            EXPECT_FALSE(cycleTest);
            ++offered;
            TestFileName = QStringLiteral("TEST.VLT");
            return true;
        };
        LastValveTrainDataDirectory = folder.path();
        shell.page = QStringLiteral("Valve Train");
    }
    ~StoredValveTrainFixture() { AnalogDriversReady = false; }
    TestRunSubsystem& MakeValveTrain(std::vector<int16_t> rpm) {
        auto& runs = Make();
        SetValveTrainSteps(runs.ValveTrain());
        runs.ValveTrain().info.NumberOfSteps = static_cast<int16_t>(rpm.size());
        rpm.insert(rpm.begin(), 0);
        runs.ValveTrain().stepRPM = rpm;
        runs.LoadValveTrainToolbox();
        return runs;
    }
    void RunSteps() {
        for (int i = 0; i < 100 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) clock.Advance(1);
    }
    void Click(QToolButton* b) {
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        b->click();
        RunSteps();
    }
    bool Read(records::ValveTrainFile& file) const {
        QString error;
        const bool read = records::ReadValveTrainFile(QDir(folder.path()).filePath(QStringLiteral("TEST.VLT")), file, &error);
        EXPECT_TRUE(read) << error.toStdString();
        return read;
    }
    // The speed a stored column was collected at.
    static int SpeedOf(const records::SampleArray& data, int column) { return (data.At(column, 0) - kCamBase) * 10; }
};

}  // namespace

// Steps 1500, 3000, 10000: Next, Next, then Prev, Prev back to step 1 and Stop. Every step collected
// is kept: the file holds the three columns, the baseline taken again at 1500.
TEST(SaveDecision, ValveTrainStepsCollectedAreKeptAfterPrev) {
    StoredValveTrainFixture f;
    auto& runs = f.MakeValveTrain({1500, 3000, 10000});
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    PressStart(f.shell);
    runs.ValveTrainTest();
    f.RunSteps();
    f.Click(tb->btnNext);
    f.Click(tb->btnNext);
    f.Click(tb->btnPrev);
    f.Click(tb->btnPrev);
    ASSERT_EQ(f.drive.commanded, (QStringList{"1500", "3000", "10000", "3000", "1500"}));
    EXPECT_EQ(runs.ValveTrain().info.NumberStepsComplete, 3);
    f.shell.PressStop();
    f.RunStopSequence();
    EXPECT_EQ(f.offered, 1);
    EXPECT_TRUE(f.dialogs.MessageTexts().isEmpty());
    records::ValveTrainFile file;
    ASSERT_TRUE(f.Read(file));
    EXPECT_EQ(file.info.NumberStepsComplete, 2);
    for (int column = 0; column <= 2; ++column)
        EXPECT_EQ(StoredValveTrainFixture::SpeedOf(file.data, column), std::vector<int>({1500, 3000, 10000})[column]) << column;
    EXPECT_TRUE(TestStopped());
    EXPECT_FALSE(f.shell.testLock);
}

// Step 1 goes out at 1500 RPM; then the working maximum falls to 1000 and the steps are held to it.
// The tool box shows the speeds that go out from then on, and the stored test lists each column at
// the speed it went out at.
TEST(SaveDecision, ValveTrainStepsAreStoredAtTheSpeedsThatWentOut) {
    StoredValveTrainFixture f;
    auto& runs = f.MakeValveTrain({1500, 3000, 10000});
    frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
    PressStart(f.shell);
    runs.ValveTrainTest();
    f.RunSteps();
    MaxRPM = 1000;
    runs.ValveTrain().stepRPM = {0, 1000, 1000, 1000};
    f.Click(tb->btnNext);
    EXPECT_EQ(tb->RPM->Value(), 1000);
    EXPECT_EQ(tb->btnNext->text(), "1000");
    EXPECT_EQ(tb->btnPrev->text(), "1000");
    f.Click(tb->btnNext);
    ASSERT_EQ(f.drive.commanded, (QStringList{"1500", "1000", "1000"}));
    f.shell.PressStop();
    f.RunStopSequence();
    MaxRPM = 10000;
    records::ValveTrainFile file;
    ASSERT_TRUE(f.Read(file));
    EXPECT_EQ(std::vector<int16_t>(file.rpm.begin(), file.rpm.begin() + 3), (std::vector<int16_t>{1500, 1000, 1000}));
    for (int column = 0; column <= 2; ++column)
        EXPECT_EQ(StoredValveTrainFixture::SpeedOf(file.data, column), file.rpm[static_cast<size_t>(column)]) << column;
}

// A one-step configuration: its step (the baseline) collected and collected again is offered and
// stored; a test stopped in the pump's delay collected nothing and is not offered.
TEST(SaveDecision, OneStepValveTrainTestIsOfferedWhenItCollected) {
    for (const bool stopInPumpDelay : {false, true}) {
        SCOPED_TRACE(stopInPumpDelay ? "stopped in the pump's delay" : "collected");
        StoredValveTrainFixture f;
        auto& runs = f.MakeValveTrain({1500});
        frmValveTrainToolbox* tb = runs.ValveTrainToolboxWindow();
        PressStart(f.shell);
        if (stopInPumpDelay) {
            OilPumpTimeOnDelay = 2;
            f.clock.onIdle = [&](qint64) {
                if (TestRunning()) f.shell.PressStop();
            };
        }
        runs.ValveTrainTest();
        f.clock.onIdle = {};
        f.RunSteps();
        if (!stopInPumpDelay)
            for (int i = 0; i < 3; ++i) f.Click(tb->btnCollectData);
        f.shell.PressStop();
        f.RunStopSequence();
        EXPECT_EQ(f.dialogs.MessageTexts(),
                  stopInPumpDelay ? QStringList{QStringLiteral("The test has ended.\r\nIts data is not kept: it stopped before any step was stored.")}
                                  : QStringList{});
        EXPECT_EQ(f.offered, stopInPumpDelay ? 0 : 1);
        if (stopInPumpDelay) {
            EXPECT_TRUE(f.drive.commanded.isEmpty());
            continue;
        }
        records::ValveTrainFile file;
        ASSERT_TRUE(f.Read(file));
        EXPECT_EQ(file.info.NumberStepsComplete, 0) << "the baseline's column alone";
        EXPECT_EQ(StoredValveTrainFixture::SpeedOf(file.data, 0), 1500);
    }
}

// The save question is the test's own, also where the phase already says the test ended: nothing
// else may start under it, and the test is no longer in hand once it was answered.
TEST(SaveDecision, TheSaveQuestionIsAskedWithTheTestInHand) {
    enum class End { StepsRunOut, PausedTestAborted };
    for (const End end : {End::StepsRunOut, End::PausedTestAborted}) {
        SCOPED_TRACE(end == End::StepsRunOut ? "its steps ran out" : "paused, then aborted");
        SaveDecisionFixture f;
        auto& runs = f.Make();
        std::optional<common::OperationKind> inHandAtSave;
        f.checks.saveTest = [&](bool) {
            ++f.offered;
            inHandAtSave = common::OperationInHand();
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        if (end == End::StepsRunOut) {
            SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000}, 1, 0.5f);
            for (int i = 1; i <= 2; ++i) runs.Cycle().steps.CollectData[static_cast<size_t>(i)] = true;
            PressStart(f.shell);
            runs.CycleAutoTest();
            f.RunSteps();
            f.RunStopSequence();
        } else {
            SetCycleSteps(runs.Cycle(), records::RealTime, {1000}, 1, 0.5f);
            runs.Cycle().steps.CollectData[1] = true;
            runs.Cycle().info.NumberStepsComplete = 1;  // a step was stored before the pause
            EnableExtraPauseCycleTest = true;
            f.shell.testLock = true;
            runs.PauseDrive();
            f.RunStopSequence();
            ASSERT_NE(runs.PauseWindow(), nullptr);
            f.dialogs.QueueAnswer(dialogs::vbYes);
            runs.PauseWindow()->btnAbort->click();
            ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(f.offered, 1);
        EXPECT_EQ(inHandAtSave, common::OperationKind::Test);
        EXPECT_TRUE(TestStopped());
        EXPECT_EQ(common::OperationInHand(), common::OperationKind::None);
        EXPECT_TRUE(QFile::exists(f.FilePath()));
    }
}

// The screen's live pass runs again before the save question, not after it: while the question waits,
// its passes read the motor at rest and the alarm outputs a band held during the test follow it. So
// for a test whose steps ran out and for a paused test aborted.
TEST(SaveDecision, TheLivePassRunsWhileTheSaveQuestionWaits) {
    struct CountingScreens : FakeScreens {
        void UpdateCycleScreen() override { ++passes; }
        int passes = 0;
    };
    enum class End { StepsRunOut, PausedTestAborted };
    for (const End end : {End::StepsRunOut, End::PausedTestAborted}) {
        SCOPED_TRACE(end == End::StepsRunOut ? "its steps ran out" : "paused, then aborted");
        SaveDecisionFixture f;
        CountingScreens screens;
        screens.stripChart = true;
        screens.controls.Resize(1);
        f.runs = std::make_unique<TestRunSubsystem>(f.shell, f.drive, RunPorts{&f.driveOperation, &screens, &f.checks, &f.database,
                                                                                      &f.live});
        f.shell.runs = f.runs.get();
        f.shell.SetTimerHandler(core::ShellTimer::CycleAnalog, [&f] { f.runs->CycleAnalogPass(); });
        AnalogDriversReady = true;
        auto& runs = *f.runs;
        bool passRan = false, lineHeld = true;
        f.checks.saveTest = [&](bool) {
            ++f.offered;
            lineHeld = f.drive.StopHoldsLine();
            const int before = screens.passes;
            passRan = f.shell.Tick(core::ShellTimer::CycleAnalog) && screens.passes > before;
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        if (end == End::StepsRunOut) {
            SetCycleSteps(runs.Cycle(), records::AutomaticStep, {1000, 2000}, 1, 0.5f);
            PressStart(f.shell);
            runs.CycleAutoTest();
            f.RunSteps();
            f.RunStopSequence();
        } else {
            SetCycleSteps(runs.Cycle(), records::RealTime, {1000}, 1, 0.5f);
            runs.Cycle().info.NumberStepsComplete = 1;
            EnableExtraPauseCycleTest = true;
            f.shell.testLock = true;
            runs.PauseDrive();
            f.RunStopSequence();
            ASSERT_NE(runs.PauseWindow(), nullptr);
            f.dialogs.QueueAnswer(dialogs::vbYes);
            runs.PauseWindow()->btnAbort->click();
            ASSERT_TRUE(f.shell.Tick(core::ShellTimer::PausedTest));
            QCoreApplication::processEvents();
        }
        AnalogDriversReady = false;
        ASSERT_EQ(f.offered, 1);
        EXPECT_FALSE(lineHeld) << "the stop's hold on the line ends before the question";
        EXPECT_TRUE(passRan) << "a pass of the screen runs under the question";
        EXPECT_TRUE(TestStopped());
        EXPECT_TRUE(f.shell.TimerActive(core::ShellTimer::CycleAnalog));
    }
}
