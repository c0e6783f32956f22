// Test runs of the whole program on the simulated rig: Start and Stop from the bar and by Esc, the
// stop that the drive does not answer, the pause after the last step or before a stop, Esc during the
// oil pump's wait, the automatic cycle test stored as a cycle data file and
// listed on the database page, the elapsed time of a real-time test, the valve-train test with its
// raw-data window, stored as a valve-train data file, the pause that holds an automatic test, and the
// typed speed that stays in its own test, the speed shown while the drive stops and at rest, and the
// motor at the speed commanded when MaxRPM is below the drive's maximum reference.
#include "testrun_rig.h"

#include "programtime.h"

#include "controls/velocor/telegram.h"
#include "core/basmorvanel.h"
#include "platform/display/readingage.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"

#include "core/signalscan.h"
#include "database/databasepage.h"
#include "database/databaseport.h"
#include "database/frmdebug.h"
#include "drive/driveparameters.h"
#include "drive/motorstate.h"
#include "drive/page/drivepage.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "controls/velocor/drivecontrol.h"
#include "screens/screenfile.h"
#include "screens/testscreen.h"
#include "records/cyclefile.h"
#include "records/valvetrainfile.h"
#include "testruns/cycletoolbox.h"
#include "testruns/valvetraintoolbox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

void OneStepConfiguration(records::CycleConfiguration& c, int16_t mode, int16_t rpm) {
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = mode;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(1);
    c.steps.RPM[1] = rpm;
}

// The rig's time with the summed wait for a processor of the program's thread and the rig's line
// thread, looked at every turn of the loop: a command the rig took late by that wait (either stood
// ready to run) is not a command the program sent early.
class ReadyWaits {
public:
    explicit ReadyWaits(TestRunRig& rig) : rig_(rig) {
        QObject::connect(&look_, &QTimer::timeout, [this] { Look(); });
        Look();
        look_.start(20);
    }
    // The wait that grew from before rig time `from` to after `to`.
    qint64 Between(qint64 from, qint64 to) {
        Look();
        qint64 before = looks_.first().second, after = looks_.last().second;
        for (const auto& [at, wait] : looks_) {
            if (at <= from) before = wait;
            if (at >= to) {
                after = wait;
                break;
            }
        }
        return std::max<qint64>(0, after - before);
    }

private:
    void Look() { looks_.append({rig_.Rig().NowMs(), std::max<qint64>(0, programtime::ReadyWaitWithThreadsMs(rigsim::kLineThreadName))}); }
    TestRunRig& rig_;
    QTimer look_;
    QList<QPair<qint64, qint64>> looks_;
};

// Times are when the rig took each command: one that waited behind the exchange under way came later
// than it was meant, and the next one's gap looks shorter by that wait.
constexpr qint64 kExchangeMs = 100;

// Each stop command went a whole retry period after the one before, as the program's own time ran:
// the one before may have reached the rig late by the waits while it was on its way.
void ExpectOneStopPerRetryPeriod(const QList<qint64>& stops, ReadyWaits& waits) {
    for (int i = 1; i < stops.size(); ++i) {
        const qint64 slack =
            kExchangeMs + waits.Between(stops.at(i - 1) - MillisecondsBeforeRetryStopDrive / 2, stops.at(i - 1));
        EXPECT_GE(stops.at(i) - stops.at(i - 1), MillisecondsBeforeRetryStopDrive - slack) << "stop " << i;
    }
}

}  // namespace

TEST(TestRunE2E, StopAfterStartUnlocksTheBarWithOneStopCommandPerRetryPeriod) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::ManualStep, 1500);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    ASSERT_GT(rig.Rig().MotorRPM(), 1400);  // the manual start waits for the first step's speed
    ReadyWaits waits(rig);
    const qint64 stopAt = rig.Rig().NowMs();
    rig.Click(QStringLiteral("Stop"));
    // Ramp (parameter 210: 2 s), the watch's 2 s at rest, the pump's 0.2 s run-on, and slack.
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 2000 + 2000 + 200 + 6000));
    const qint64 unlockedBy = rig.Rig().NowMs();
    EXPECT_FALSE(rig.TestLocked());
    ASSERT_TRUE(rig.Settle());
    // The stop went once per retry period while the program waited for the drive, and never after.
    // The unlock is seen when the test looks, at most this late: a slow look allows more commands,
    // never fewer gaps than a period.
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_FALSE(stops.isEmpty());
    EXPECT_GE(stops.first(), stopAt);
    EXPECT_LE(stops.last(), unlockedBy);
    EXPECT_LE(stops.size(), 1 + static_cast<int>((unlockedBy - stopAt) / MillisecondsBeforeRetryStopDrive))
        << unlockedBy - stopAt;
    ExpectOneStopPerRetryPeriod(stops, waits);
    // Start is accepted again.
    rig.Click(QStringLiteral("Start"));
    EXPECT_TRUE(rig.TestLocked());
    rig.Click(QStringLiteral("Stop"));
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 12000));
}

TEST(TestRunE2E, EscDuringAStepSendsTheStopFirstAndRetriesUntilTheDriveConfirms) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::AutomaticStep, 3000);
    rig.Runs().Cycle().info.DelayBeforeRead = 30;  // a long dwell: Esc comes during the step
    MillisecondsBeforeRetryStopDrive = 1000;
    ReadyWaits waits(rig);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    // The step runs inside the event loop: Esc is pressed from there once the dwell has begun.
    int telegramsBefore = -1;
    qint64 escAt = 0;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (telegramsBefore >= 0 || rig.Rig().MotorRPM() < 2900) return;
        telegramsBefore = rig.Rig().ReceivedCount();
        escAt = rig.Rig().NowMs();
        rig.PressEscape();
    });
    esc.start(20);
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 25000));
    // The 30 s dwell was cut short (the wait above is shorter).
    ASSERT_GE(telegramsBefore, 0);
    EXPECT_FALSE(rig.TestLocked());
    const QList<QByteArray> after = rig.Rig().Received().mid(telegramsBefore);
    ASSERT_FALSE(after.isEmpty());
    // At most the exchange under way when Esc came goes before the stop command.
    const QByteArray stop = basMorvanelSerial::BuildShortTelegram(1, basMorvanelSerial::kStopWord, 0);
    EXPECT_LE(after.indexOf(stop), 1);
    // The 2 s stop ramp and 2 s at rest outlast the 1 s retry time: the command went out again.
    const QList<qint64> stops = rig.StopTelegramTimes();
    ASSERT_GE(stops.size(), 2);
    RecordProperty("FirstStopAfterEscMs", static_cast<int>(stops.first() - escAt));
    ExpectOneStopPerRetryPeriod(stops, waits);
}

// The stop is retried for as long as the drive is silent; the operator is told once, Start is refused,
// and Exit ends the program with one more stop command and the oil pump left on.
TEST(TestRunE2E, StopThatTheDriveDoesNotAnswerIsRetriedAndExitStillEndsTheProgram) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::ManualStep, 1000);
    MillisecondsBeforeRetryStopDrive = 1000;
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.TestLocked());
    auto faults = rig.Rig().Model().GetFaults();
    faults.silent = true;
    rig.Rig().Model().SetFaults(faults);
    rig.Click(QStringLiteral("Stop"));
    // A silent drive makes each stop pass last its full re-sends (about 12 s); the bounds leave room
    // for a loaded machine.
    const auto told = [&] { return rig.Dialogs().MessageTexts().join('|').contains("does not confirm the stop"); };
    ASSERT_TRUE(rig.WaitFor(told, 120000)) << rig.Dialogs().MessageTexts().join('|').toStdString();
    EXPECT_TRUE(rig.Window().windowTitle().endsWith("The drive does not answer; the stop command keeps being sent..."));
    // The command keeps going out (a silent drive holds each command for the link's own re-sends).
    const qsizetype stopsAtMessage = rig.StopTelegramTimes().size();
    EXPECT_TRUE(rig.WaitFor([&] { return rig.StopTelegramTimes().size() > stopsAtMessage; }, 120000));
    EXPECT_EQ(rig.Dialogs().MessageTexts().filter("does not confirm the stop").size(), 1);
    // Start refused, Exit reachable.
    EXPECT_FALSE(rig.TestLocked());
    rig.Click(QStringLiteral("Start"));
    EXPECT_FALSE(TestStopped());
    EXPECT_FALSE(TestRunning());
    bool unloaded = false;
    QObject::connect(&rig.Window(), &frmMorvanel::Unloaded, [&] { unloaded = true; });
    const int stopsBeforeExit = static_cast<int>(rig.StopTelegramTimes().size());
    rig.Click(QStringLiteral("Exit"));
    ASSERT_TRUE(rig.WaitFor([&] { return unloaded; }, 120000));
    EXPECT_TRUE(rig.Dialogs().MessageTexts().join('|').contains("the oil pump is left on"));
    EXPECT_TRUE(rig.WaitFor([&] { return rig.StopTelegramTimes().size() > stopsBeforeExit; }, 120000));
}

TEST(TestRunE2E, AutomaticCycleTestIsStoredAsACycleDataFile) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 3;
    c.info.NumberOfCycles = 2;
    c.info.CycleType = records::AutomaticStep;
    c.info.DelayBeforeRead = 0.5f;
    c.info.NumberToAverage = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(3);
    const bool collect[] = {true, false, true};
    for (int i = 1; i <= 3; ++i) {
        c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i);
        c.steps.CollectData[static_cast<size_t>(i)] = collect[i - 1];
    }
    rig.Click(QStringLiteral("Cycle"));
    rig.UseStripChartScreen();
    rig.Window().SignalScanner().DriveSignalRPMTurnedOn = true;
    LastCycleDataDirectory = rig.DataPath(QStringLiteral("cycle data"));
    QDir().mkpath(LastCycleDataDirectory);
    rig.AnswerSaveDialog(true);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    const QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
    const QString path = QDir(LastCycleDataDirectory).filePath(files.first());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 638 + 1724 + 3836 + 6 + 6 + 64 * 4 * 3);
    EXPECT_EQ(bytes.mid(638 + 1724 + 3836 + 6, 6).toHex(), "ffff0000ffff");
    records::CycleFile stored;
    ASSERT_TRUE(records::ReadCycleFile(path, stored, &error)) << error.toStdString();
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(stored.data.At(15, step, 1), 1000.0f * step);
        EXPECT_NEAR(stored.data.At(10, step, 1), 1000.0f * step, 20.0f) << step;
    }
    EXPECT_FALSE(rig.TestLocked());
    EXPECT_EQ(rig.Window().Ui().tmrChangeRPM->interval(), 1);  // the steps follow each other at once
    // The database page lists the folder with the new file.
    auto* db = dynamic_cast<DatabasePort*>(rig.Window().Ports().db);
    ASSERT_NE(db, nullptr);
    QTreeWidget* list = db->Page().lvDatabase;
    EXPECT_TRUE(rig.WaitFor([&] { return !list->findItems(files.first(), Qt::MatchFixedString, 5).isEmpty(); }, 5000))
        << list->topLevelItemCount();
}

namespace {
// A real-time test of two steps, the first ramped to in 2 s, each held `lapSeconds`.
void TwoStepRealTime(records::CycleConfiguration& c, int16_t first, int16_t second, float lapSeconds) {
    OneStepConfiguration(c, records::RealTime, first);
    c.info.NumberOfSteps = 2;
    c.steps.Resize(2);
    c.steps.RPM[1] = first;
    c.steps.RPM[2] = second;
    c.CycleInitialRamp = 2;
    SavedRegistryInfo.LapTimeBetweenRPMs = lapSeconds;
}

}  // namespace

TEST(TestRunE2E, RealTimeTestCountsItsElapsedTimeOnTheScreen) {
    TestRunRig rig;
    QString error;
    // A screen with one elapsed-time text.
    const auto screen = [](const QString& folder) {
        records::ControlArray a;
        a.Resize(1);
        records::ControlInfo& r = a(1);
        r.ContainerInfoGood = true;
        r.ChildType = records::KindText(records::ControlKind::Text);
        r.ChildIndex = 1;
        r.Signal = 16;
        r.Left = r.Top = 100;
        r.Width = 2000;
        r.Height = 500;
        screens::WriteControlsINI(QDir(folder).filePath(QStringLiteral("Morvanel Controls Settings.dat")), a, 1);
    };
    ASSERT_TRUE(rig.Start(&error, screen)) << error.toStdString();
    TwoStepRealTime(rig.Runs().Cycle(), 1000, 1200, 1.5f);
    rig.Click(QStringLiteral("Cycle"));
    auto* screens = dynamic_cast<screens::TestScreen*>(rig.Window().Ports().screens);
    ASSERT_NE(screens, nullptr);
    QLabel* elapsed = screens->Items().ElementAs<QLabel>(records::ControlKind::Text, 1);
    ASSERT_NE(elapsed, nullptr);
    // The run holds the window until it ends: what the text shows is sampled meanwhile.
    QStringList shown;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != elapsed->text()) shown << elapsed->text();
    });
    sample.start(50);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    sample.stop();
    const QRegularExpression counted(QStringLiteral("^000:00:0[1-9]$"));
    EXPECT_TRUE(shown.indexOf(counted) >= 0) << shown.join('|').toStdString();
    EXPECT_EQ(elapsed->text(), "000:00:00");  // the stop resets the screen
}

TEST(TestRunE2E, ValveTrainTestOfTwoStepsIsStoredWithBounceGrowingWithSpeed) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    auto& vt = rig.Runs().ValveTrain();
    vt.info.NumberOfSteps = 2;
    vt.info.EncoderResolution = 720;
    vt.info.RevsToCollect = 5;
    vt.info.NumberPointsDrop = 1;
    vt.info.Type = records::Bipolar;
    vt.info.Signal = 0;
    vt.info.DoVelocity = true;
    vt.info.VelSignal = 1;
    vt.info.TotalTravel = 0.5f;
    vt.info.RampUpTime = 2;
    vt.info.RampDownTime = 2;
    records::ComputeSampleCounts(vt.info);
    vt.stepRPM = {0, 1500, 4500};
    LastValveTrainDataDirectory = rig.DataPath(QStringLiteral("vt data"));
    QDir().mkpath(LastValveTrainDataDirectory);
    rig.Click(QStringLiteral("Valve Train"));
    rig.Click(QStringLiteral("Start"));
    ASSERT_EQ(vt.info.NumberStepsComplete, 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
    ASSERT_NE(rig.Runs().ValveTrainToolboxWindow(), nullptr);
    rig.Runs().ValveTrainToolboxWindow()->NextRPM();
    ASSERT_TRUE(rig.WaitFor([&] { return vt.info.NumberStepsComplete == 2; }, 30000));
    // The raw-data window lists the running test: one column per step, one row per degree.
    ShowValveTrainExtraInfo = true;
    rig.Runs().ValveTrainToolboxWindow()->btnPrintRawData->setEnabled(true);
    rig.Runs().ValveTrainToolboxWindow()->btnPrintRawData->click();
    ShowValveTrainExtraInfo = false;
    auto* raw = qobject_cast<frmDebug*>(rig.Runs().DebugWindow());
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->isVisible());
    ASSERT_EQ(raw->lvDebugInfo->columnCount(), 3);
    EXPECT_EQ(raw->lvDebugInfo->headerItem()->text(2), "4500");
    ASSERT_EQ(raw->lvDebugInfo->topLevelItemCount(), 720);
    EXPECT_EQ(raw->lvDebugInfo->topLevelItem(360)->text(1),
              QString::number(rig.Runs().State().ValveTrainData.At(0, 360)));
    rig.AnswerSaveDialog(true);
    rig.Click(QStringLiteral("Stop"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 30000));
    EXPECT_FALSE(rig.TestLocked());

    const QStringList files = QDir(LastValveTrainDataDirectory).entryList({QStringLiteral("*.VLT")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
    const QString path = QDir(LastValveTrainDataDirectory).filePath(files.first());
    // K = 1: the baseline and step 2, displacement and velocity.
    EXPECT_EQ(QFileInfo(path).size(), 672 + 1724 + 2 * (2 + 1) + 2 * 720 * 2 + 2 * 720 * 2);
    records::ValveTrainFile stored;
    ASSERT_TRUE(records::ReadValveTrainFile(path, stored, &error)) << error.toStdString();
    EXPECT_EQ(stored.info.NumberStepsComplete, 1);
    EXPECT_EQ(stored.rpm, (std::vector<int16_t>{1500, 4500, 0}));
    // A lift curve: closed at the ends, the high point at mid-revolution about 1600 counts up.
    const int zero = stored.data.At(0, 10);
    EXPECT_NEAR(stored.data.At(0, 360) - zero, 1600, 100);
    EXPECT_NEAR(stored.data.At(0, 700), zero, 50);
    // After closing the faster step lifts again (bounce); the slower one stays closed.
    auto bounce = [&](int column) {
        int highest = 0;
        for (int row = 505; row < 560; ++row) highest = std::max(highest, stored.data.At(column, row) - zero);
        return highest;
    };
    EXPECT_LT(bounce(0), 30);
    EXPECT_GT(bounce(1), bounce(0) + 50);
}

namespace {
void ThreeStepRealTime(records::CycleConfiguration& c) {
    OneStepConfiguration(c, records::RealTime, 1000);
    c.info.NumberOfSteps = 3;
    c.steps.Resize(3);
    for (int i = 1; i <= 3; ++i) {
        c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(500 * i);
        c.steps.CollectData[static_cast<size_t>(i)] = true;
    }
    c.CycleInitialRamp = 2;
    SavedRegistryInfo.LapTimeBetweenRPMs = 0.5f;
}
}  // namespace

// Pause right after the last step's stop command, and Pause then Stop during the run: both end with
// the save question and an unlocked bar (the simple pause, "Enable Extra Pause Cycle Test" off).
TEST(TestRunE2E, RealTimeTestPausedAfterItsLastStepOrPausedThenStoppedEndsWithTheSaveQuestion) {
    for (const bool stopDuringTheRun : {false, true}) {
        SCOPED_TRACE(stopDuringTheRun ? "paused then stopped" : "paused after the last step");
        TestRunRig rig;
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        EnableExtraPauseCycleTest = false;
        ThreeStepRealTime(rig.Runs().Cycle());
        rig.Click(QStringLiteral("Cycle"));
        rig.UseStripChartScreen();
        int questions = 0;
        rig.Dialogs().QueueModal([&](QDialog& d) {
            ++questions;
            d.reject();
            return 0;
        });
        QTimer operatorActs;
        int acted = 0;
        QObject::connect(&operatorActs, &QTimer::timeout, [&] {
            if (!stopDuringTheRun || acted > 1 || rig.Rig().MotorRPM() < 900) return;
            rig.Click(acted++ == 0 ? QStringLiteral("Pause") : QStringLiteral("Stop"));
        });
        operatorActs.start(300);
        rig.Click(QStringLiteral("Start"));  // returns when the run has ended
        if (!stopDuringTheRun) {
            ASSERT_TRUE(rig.WaitFor([&] { return !rig.StopTelegramTimes().isEmpty(); }, 10000));
            rig.Click(QStringLiteral("Pause"));
        }
        ASSERT_TRUE(rig.WaitFor([&] { return TestStopped() && !rig.TestLocked(); }, 30000))
            << rig.Dialogs().MessageTexts().join('|').toStdString();
        operatorActs.stop();
        EXPECT_EQ(questions, 1);
        EXPECT_FALSE(TestPaused());
        EXPECT_FALSE(rig.Window().Ui().tmrStopDrive->isActive());
        // The readings show the motor at rest.
        EXPECT_EQ(rig.Window().Ports().drive->Motor().rpm, 0.0);
        EXPECT_FALSE(rig.Window().windowTitle().endsWith("Stopping the drive..."));
    }
}

// Esc while the automatic start waits on the oil pump: the stepping timer stays off and the drive
// link takes parameter reads again, so an upload of one drive group succeeds.
TEST(TestRunE2E, EscDuringTheOilPumpWaitLeavesTheDriveLinkFreeForAnUpload) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::AutomaticStep, 1500);
    OilPumpTimeOnDelay = 3;
    rig.Click(QStringLiteral("Cycle"));
    QTimer::singleShot(500, [&] { rig.PressEscape(); });
    rig.Click(QStringLiteral("Start"));  // returns after the pump's wait, cut short by Esc
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 20000));
    EXPECT_FALSE(rig.TestLocked());
    EXPECT_FALSE(rig.Window().Ui().tmrChangeRPM->isActive());
    EXPECT_FALSE(rig.Window().Ui().Drive->HighPriorityRequest());
    EXPECT_LT(rig.Rig().MotorRPM(), 1);  // the step was never commanded
    rig.Click(QStringLiteral("Drive"));
    auto* page = dynamic_cast<drivepage::DrivePage*>(rig.Window().Ports().drivePage);
    ASSERT_NE(page, nullptr);
    const auto groups = rig.Window().Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"),
                                                              Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(groups.isEmpty());
    rig.Window().Ui().tvDrive->setCurrentItem(groups.first());
    rig.Rig().Model().SetRawValue(202, 1000);
    WorkingDriveParameters.SetByNumber(202, 0);
    rig.Dialogs().Clear();
    page->mnuDriveInfoFile[9]->trigger();  // upload the group selected
    EXPECT_FLOAT_EQ(WorkingDriveParameters.Single(drive::RowOfNumber(202)), 100.0f);
    EXPECT_TRUE(rig.Dialogs().MessageTexts().isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();
}

namespace {
// The speed references of the run telegrams the drive received, in order, repeats folded.
QList<int> References(TestRunRig& rig) {
    QList<int> out;
    for (const QByteArray& t : rig.Rig().Received()) {
        if (t.size() != basMorvanelSerial::kShortLength) continue;
        const int word = static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4));
        if (!(word & 0x0040)) continue;  // the stop word
        const int reference = static_cast<uint8_t>(t.at(5)) * 256 + static_cast<uint8_t>(t.at(6));
        if (out.isEmpty() || out.last() != reference) out << reference;
    }
    return out;
}

void FourAutomaticSteps(records::CycleConfiguration& c) {
    c.info.NumberOfSteps = 4;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::AutomaticStep;
    c.info.DelayBeforeRead = 1;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(4);
    for (int i = 1; i <= 4; ++i) c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i);
}
}  // namespace

// Pause once an automatic test has reached its first step holds the next step for as long as the
// pause shows (no speed command for three times the step's delay); the second Pause lets the test go on, every step once.
TEST(TestRunE2E, PauseHoldsAnAutomaticTestUntilTheSecondPause) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    FourAutomaticSteps(rig.Runs().Cycle());
    rig.Click(QStringLiteral("Cycle"));
    // The operator pauses while the first step is under way, as soon as the motor has its speed.
    QTimer operatorActs;
    int received = -1;
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        if (received >= 0 || rig.Rig().MotorRPM() < 950) return;
        rig.Click(QStringLiteral("Pause"));
        received = static_cast<int>(References(rig).size());
    });
    operatorActs.start(50);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return received >= 0; }, 20000));
    operatorActs.stop();
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(rig.Window().windowTitle().endsWith(QStringLiteral(" - Paused")));
    // The step would have gone on within its second of delay: three times that with no step command.
    EXPECT_FALSE(rig.WaitFor([&] { return References(rig).size() != received; }, 3000))
        << "a step command went out under the pause";
    EXPECT_EQ(References(rig).size(), received);
    EXPECT_FALSE(TestStopped());
    rig.Click(QStringLiteral("Pause"));
    EXPECT_FALSE(rig.Window().windowTitle().contains(QStringLiteral("Paused")));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    const QList<int> refs = References(rig);
    ASSERT_EQ(refs.size(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_GT(refs[i], refs[i - 1]);
    EXPECT_FALSE(rig.TestLocked());
}

// A speed typed in a manual test does not reach the automatic test started after it.
TEST(TestRunE2E, TypedSpeedOfAManualTestDoesNotReachTheNextAutomaticTest) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::ManualStep, 1000);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));  // returns at step 1
    auto* tb = rig.Runs().CycleToolboxWindow();
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(rig.WaitFor([&] { return tb->txtRPM->isEnabled(); }, 20000));
    tb->txtRPM->setText(QStringLiteral("1500"));
    tb->txtRPM_Enter();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 1450; }, 20000));
    rig.Click(QStringLiteral("Stop"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 30000));
    const int manualRefs = static_cast<int>(References(rig).size());
    ASSERT_EQ(manualRefs, 2);
    FourAutomaticSteps(rig.Runs().Cycle());
    rig.Runs().Cycle().info.DelayBeforeRead = 0.3f;
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    const QList<int> refs = References(rig).mid(manualRefs);
    ASSERT_EQ(refs.size(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_GT(refs[i], refs[i - 1]);
    EXPECT_FALSE(refs.contains(References(rig)[1]));  // the typed speed's reference
}

// Enter on the tool box's Stop stops the test whatever its caption says.
TEST(TestRunE2E, EnterOnTheToolBoxStopStopsWhateverItsCaption) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    OneStepConfiguration(rig.Runs().Cycle(), records::ManualStep, 1000);
    rig.Click(QStringLiteral("Cycle"));
    rig.Click(QStringLiteral("Start"));  // returns at step 1
    auto* tb = rig.Runs().CycleToolboxWindow();
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(rig.WaitFor([&] { return tb->btnStop->isEnabled(); }, 20000));
    ASSERT_TRUE(TestRunning());
    tb->btnStop->setText(QStringLiteral("Halt"));
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(tb->btnStop, &enter);
    }
    EXPECT_TRUE(StopRequested() || !TestRunning()) << "Enter on Stop captioned otherwise stopped nothing";
    EXPECT_TRUE(rig.WaitFor([] { return TestStopped(); }, 30000));
}

namespace {
// A gauge and a read-out on Actual RPM, a bar on the drive's current and a read-out on Commanded RPM.
void DriveReadingScreen(const QString& dataFolder) {
    records::ControlArray a;
    a.Resize(4);
    const char* kinds[] = {"Car", "LCD", "Prog1", "LED"};
    for (int i = 1; i <= 4; ++i) {
        records::ControlInfo& r = a(i);
        r.ContainerInfoGood = true;
        r.ContainerBorderStyle = 2;
        r.ChildType = QString::fromLatin1(kinds[i - 1]);
        r.ChildIndex = 1;
        r.Left = 100 + (i - 1) * 3500.0f;
        r.Top = 100;
        r.Width = 3000;
        r.Height = 2500;
        r.Signal = 10;
        r.LowValue = 0;
        r.LowAlarm = 9000;
        r.HighAlarm = 9500;
        r.HighValue = 10000;
        r.NumSignals = 1;
    }
    a(3).Signal = 11;
    a(3).LowAlarm = 18;
    a(3).HighAlarm = 19;
    a(3).HighValue = 20;
    a(4).Signal = 15;
    screens::WriteControlsINI(dataFolder + QStringLiteral("/Morvanel Controls Settings.dat"), a, 4);
}

// What the screen and the tool box show of the drive.
struct DriveShown {
    double gauge = 0, readout = 0, actRPM = 0;  // actRPM -1: no tool box
    float current = 0;
    double commanded = 0;
    bool runOn = false;
};
}  // namespace

// The items on Actual RPM follow the first ramp up, where no display pass runs. While the drive
// stops, they follow the motor down with the tool box's ACT RPM and
// Commanded RPM reads 0; once the motor rests they read 0 (and the current 0), through the pump's
// run-on and while a real-time test is paused with the drive stopped.
TEST(TestRunE2E, SpeedItemsFollowTheMotorDownAndReadZeroAtRest) {
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "real-time test paused with the drive stopped" : "manual test stopped");
        TestRunRig rig;
        QString error;
        ASSERT_TRUE(rig.Start(&error, DriveReadingScreen)) << error.toStdString();
        OilPumpTimeOffDelay = 2;
        EnableExtraPauseCycleTest = pause;
        // A stop ramp long enough that a slow (sanitized, loaded) program still shows the way down.
        StopRampTime = 8;
        // A slow first ramp (3000 RPM in about 3 s), during which no display pass runs.
        if (pause) {
            ThreeStepRealTime(rig.Runs().Cycle());
            for (int i = 1; i <= 3; ++i) rig.Runs().Cycle().steps.RPM[static_cast<size_t>(i)] = 3000;
            rig.Runs().Cycle().CycleInitialRamp = 10;
        } else {
            OneStepConfiguration(rig.Runs().Cycle(), records::ManualStep, 3000);
            rig.Runs().Cycle().info.RampUpTime = 10;
        }
        rig.Click(QStringLiteral("Cycle"));
        auto* screens = dynamic_cast<screens::TestScreen*>(rig.Window().Ports().screens);
        ASSERT_NE(screens, nullptr);
        auto* gauge = screens->Items().ElementAs<display::Car>(records::ControlKind::Car, 1);
        auto* readout = screens->Items().ElementAs<display::NumLED>(records::ControlKind::LCD, 1);
        auto* bar = screens->Items().ElementAs<display::GTProgress>(records::ControlKind::Prog1, 1);
        auto* commanded = screens->Items().ElementAs<display::NumLED>(records::ControlKind::LED, 1);
        ASSERT_TRUE(gauge && readout && bar && commanded);
        rig.Dialogs().QueueModal([](QDialog& d) {
            d.reject();
            return 0;
        });

        QList<DriveShown> shown;
        QList<double> rampUp;  // the gauge before the stop
        bool stopped = false;
        double atClick = 0;  // the gauge when Stop or Pause was clicked
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* tb = rig.Runs().CycleToolboxWindow();
            if (!stopped && rig.Rig().MotorRPM() > 2950 && gauge->Value() > 2900) {
                EXPECT_EQ(commanded->Value(), 3000);
                stopped = true;
                atClick = gauge->Value();
                rig.Click(pause ? QStringLiteral("Pause") : QStringLiteral("Stop"));
            }
            if (!stopped) {
                rampUp << gauge->Value();
                return;
            }
            shown << DriveShown{gauge->Value(), readout->Value(), tb ? tb->ActRPM->Value() : -1, bar->Value(),
                                commanded->Value(), rig.Window().windowTitle().contains("Oil pump running on")};
        });
        watch.start(20);
        rig.Click(QStringLiteral("Start"));
        if (pause) {
            ASSERT_TRUE(rig.WaitFor([&] { return TestPaused() && !rig.Window().Ui().tmrStopDrive->isActive(); }, 30000));
            // A while paused: the display is watched for two dozen looks more.
            const qsizetype seen = shown.size();
            rig.WaitFor([&] { return shown.size() >= seen + 24; }, 30000);
        } else {
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 30000));
        }
        watch.stop();
        ASSERT_TRUE(stopped);
        ASSERT_FALSE(shown.isEmpty());
        // The gauge followed the first ramp up.
        EXPECT_TRUE(std::any_of(rampUp.begin(), rampUp.end(), [](double v) { return v > 100 && v < 2800; }));

        // The click may come while the motor still ramps up and the gauge shows an older reading: the
        // items catch up with the motor until the stop reaches the drive, never above its 3000 RPM, and
        // from there down the ramp they never rise. Once the watch's speed shows, the tool box (a manual
        // test has one) agrees with them, and some speed between running and rest is shown.
        const auto peak = std::max_element(shown.begin(), shown.end(),
                                           [](const DriveShown& a, const DriveShown& b) { return a.gauge < b.gauge; });
        EXPECT_LE(peak->gauge, 3001);
        double last = atClick;
        for (auto s = shown.begin(); s != shown.end(); ++s) {
            if (s < peak) EXPECT_GE(s->gauge, last - 1) << "before the top " << peak->gauge;
            else if (s > peak) EXPECT_LE(s->gauge, last + 1);
            last = s->gauge;
        }
        const auto agree = [](const DriveShown& s) {
            return std::lround(s.gauge) == std::lround(s.readout) && (s.actRPM < 0 || s.actRPM == s.readout);
        };
        const auto between = std::find_if(shown.begin(), shown.end(), [&](const DriveShown& s) {
            return s.gauge > 100 && s.gauge < 2800 && agree(s);
        });
        ASSERT_NE(between, shown.end());
        for (auto s = between; s != shown.end(); ++s) {
            EXPECT_TRUE(agree(*s)) << s->gauge << " " << s->actRPM;
            EXPECT_EQ(s->commanded, 0);  // no speed is commanded from the stop on
        }
        // At rest, the pump's run-on included, every item reads 0.
        const auto runOn = std::find_if(shown.begin(), shown.end(), [](const DriveShown& s) { return s.runOn; });
        ASSERT_NE(runOn, shown.end());
        for (auto s = runOn; s != shown.end(); ++s) {
            EXPECT_EQ(s->gauge, 0);
            EXPECT_EQ(s->readout, 0);
            EXPECT_EQ(s->current, 0);
            EXPECT_LE(s->actRPM, 0);
        }
        EXPECT_EQ(gauge->Value(), 0);
        EXPECT_EQ(bar->Value(), 0);
        if (pause) {
            rig.Click(QStringLiteral("Stop"));
            ASSERT_TRUE(rig.WaitFor([] { return TestStopped() && !TestPaused(); }, 20000));
        }
    }
}

// MaxRPM 5000 in the settings, the drive's maximum reference 10000: an automatic test of 4000 RPM
// and then MaxRPM (the highest step a configuration holds, an 8200 held to it) turns the motor at the
// speeds commanded, never at their share of the drive's maximum, and the test ends with its steps.
TEST(TestRunE2E, LoweredMaxRPMTurnsTheMotorAtTheSpeedCommanded) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& data) {
        QFile reg(data + QStringLiteral("/MORVANEL.REG"));
        ASSERT_TRUE(reg.open(QIODevice::Append));
        reg.write("MaxRPM=5000\r\n");
    })) << error.toStdString();
    ASSERT_EQ(MaxRPM, 5000);
    EXPECT_TRUE(rig.Dialogs().MessageTexts().isEmpty()) << rig.Dialogs().MessageTexts().join('|').toStdString();
    rig.Click(QStringLiteral("Cycle"));
    auto& c = rig.Runs().Cycle();
    const auto highest = static_cast<int16_t>(MaxRPM);  // where the configurations hold an 8200 step
    OneStepConfiguration(c, records::AutomaticStep, 4000);
    c.info.NumberOfSteps = 2;
    c.info.DelayBeforeRead = 0.5f;
    c.info.NumberToAverage = 1;
    c.steps.Resize(2);
    c.steps.RPM[1] = 4000;
    c.steps.RPM[2] = highest;
    rig.Click(QStringLiteral("Start"));
    double fastestAt4000 = 0, fastest = 0;
    const bool ended = rig.WaitFor(
        [&] {
            const double motor = rig.Rig().MotorRPM();
            fastest = std::max(fastest, motor);
            if (rig.Runs().State().CommandedRPM == 4000) fastestAt4000 = std::max(fastestAt4000, motor);
            return TestStopped();
        },
        60000);
    ASSERT_TRUE(ended);
    EXPECT_GT(fastestAt4000, 3800);
    EXPECT_LE(fastestAt4000, 4200);
    EXPECT_GT(fastest, 4750);
    EXPECT_LE(fastest, 5250);
    for (const QString& text : rig.Dialogs().MessageTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("does not reach"))) << text.toStdString();
}

// A real-time test holds no display pass before its first step's end nor through a dwell: the items
// on the actual speed still follow the drive's readings there, and are never marked stale while the
// drive answers; the motor current, read only at a step's end, is never shown unmarked before its
// first reading.
TEST(TestRunE2E, RealTimeDwellShowsTheSpeedItemsFreshWhileTheDriveAnswers) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, DriveReadingScreen)) << error.toStdString();
    TwoStepRealTime(rig.Runs().Cycle(), 2000, 2000, 3.0f);
    rig.Click(QStringLiteral("Cycle"));
    auto* screens = dynamic_cast<screens::TestScreen*>(rig.Window().Ports().screens);
    ASSERT_NE(screens, nullptr);
    auto* gauge = screens->Items().ElementAs<display::Car>(records::ControlKind::Car, 1);
    auto* readout = screens->Items().ElementAs<display::NumLED>(records::ControlKind::LCD, 1);
    auto* current = screens->Items().ElementAs<display::GTProgress>(records::ControlKind::Prog1, 1);
    ASSERT_TRUE(gauge && readout && current);
    int steady = 0, staleLooks = 0, atSpeed = 0, currentUnread = 0, held = 0;
    // When each look came: the program's event loop ran them every 100 ms unless it was held up.
    QList<qint64> looks;
    QElapsedTimer wall;
    wall.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        looks.append(now);
        // At the step's speed, with the drive's last reply fresh.
        if (!TestRunning() || std::abs(rig.Rig().MotorRPM() - 2000) > 1) return;
        if (!display::ReadingFresh(rig.Window().Ports().drive->Motor().tick)) return;
        // The items show the drive's reading at the motor's next beat; one older than a fresh
        // reading's age is stale. A loop held up for a beat within that span (the machine gave the
        // program no processor) could not show it in time: that look judges the machine.
        bool heldUp = false;
        for (qsizetype i = looks.size() - 1; i > 0 && looks.at(i) >= now - display::kFreshReadingMs - drive::MotorState::kBeatMs; --i)
            heldUp = heldUp || looks.at(i) - looks.at(i - 1) > drive::MotorState::kBeatMs;
        if (heldUp) {
            ++held;
            return;
        }
        ++steady;
        if (display::ShownStale(gauge) || display::ShownStale(readout)) ++staleLooks;
        if (std::abs(readout->Value() - 2000) <= 1 && std::abs(gauge->Value() - 2000) <= 1) ++atSpeed;
        if (basMorvanel::DriveSignalTick(11) < 0 && !display::ShownStale(current)) ++currentUnread;
    });
    look.start(100);
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 60000));
    look.stop();
    EXPECT_GT(steady, 10) << held << " looks in a span the loop was held up, of " << looks.size();
    EXPECT_EQ(staleLooks, 0) << "of " << steady << " (" << held << " more in a span the loop was held up)";
    EXPECT_GT(atSpeed, steady / 2);
    EXPECT_EQ(currentUnread, 0) << "the current shown as read before any reading";
}
