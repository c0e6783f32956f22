// The drive's speed scale in the whole program on the simulated rig: a maximum reference (205) the
// scale cannot carry never reaches the drive, and one that a download lowers below MaxRPM holds every
// step to it, so the motor never turns faster than the speed commanded and shown.
#include "programtime.h"
#include "testrun_rig.h"

#include "controls/velocor/drivecontrol.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/signalscan.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "drive/page/drivepage.h"
#include "platform/display/gtgrouplist.h"
#include "records/cyclefile.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

enum Menu { kDownloadGroup = 12, kDownloadAll = 13 };

drivepage::DrivePage& Page(TestRunRig& rig) {
    return *dynamic_cast<drivepage::DrivePage*>(rig.Window().Ports().drivePage);
}

// The drive page with group 2 ("References & Limits") selected.
void ShowGroup2(TestRunRig& rig) {
    rig.Click(QStringLiteral("Drive"));
    const auto groups = rig.Window().Ui().tvDrive->findItems(QStringLiteral("Group 2 References & Limits"),
                                                             Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(groups.size(), 1);
    rig.Window().Ui().tvDrive->setCurrentItem(groups.first());
}

// An automatic cycle test of one step at rpm, started from the bar: the fastest the motor turned
// until the test ended (false in *ended when it did not end within a minute).
double FastestInOneStep(TestRunRig& rig, int16_t rpm, bool* ended) {
    rig.Click(QStringLiteral("Cycle"));
    rig.OneAutomaticStep(rpm);
    rig.Click(QStringLiteral("Start"));
    double fastest = 0;
    *ended = rig.WaitFor(
        [&] {
            fastest = std::max(fastest, rig.Rig().MotorRPM());
            return TestStopped();
        },
        60000);
    return fastest;
}

}  // namespace

// A 205 downloaded from the drive page, then a one-step test: 40000 in the parameter file in use and
// Download All is not sent (named in the box), the drive keeps its scale, and a 4000 RPM step turns
// the motor at 4000; 6000 by Download Group with MaxRPM 10000 moves the link's scale and the working
// maximum at once (told), and an 8000 RPM step is held to 6000: the motor never passes 6300 RPM.
TEST(SpeedScaleE2E, A205DownloadedIsSentOnlyWhenTheScaleCarriesItAndHoldsTheSteps) {
    const struct {
        const char* what;
        double file205;
        bool saved;  // the parameter file in use holds it too
        Menu menu;
        int drive205, scale;
        QString told;
        int16_t step;
        double slowest, fastest;
    } cases[] = {
        {"40000, which the scale cannot carry", 40000, true, kDownloadAll, 10000, 10000,
         QStringLiteral("Not sent:\r\n205 Maximum Reference"), 4000, 3800, 4200},
        {"6000, below MaxRPM", 6000, false, kDownloadGroup, 6000, 6000, QStringLiteral("Speeds are held to 6000 RPM"), 8000,
         5700, 6300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRunRig rig;
        QString error;
        ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
        ASSERT_EQ(WorkingMaxRPM(), 10000);
        ShowGroup2(rig);
        WorkingDriveParameters.SetByNumber(205, c.file205);
        if (c.saved) {
            SavedDriveParameters = WorkingDriveParameters;
            ASSERT_TRUE(WriteDriveInfoFile(DriveParametersFile));
        }
        DriveParamsChanged = false;
        DriveParamsRefilled.clear();
        rig.Dialogs().Clear();
        Page(rig).mnuDriveInfoFile[c.menu]->trigger();
        EXPECT_EQ(rig.Rig().Model().RawValue(205), c.drive205 * 1000);
        EXPECT_EQ(rig.Window().Ui().Drive->MaxRPM(), c.scale);
        EXPECT_EQ(WorkingMaxRPM(), c.scale);
        ASSERT_EQ(rig.Dialogs().MessageTexts().size(), 1);
        EXPECT_TRUE(rig.Dialogs().MessageTexts()[0].contains(c.told)) << rig.Dialogs().MessageTexts()[0].toStdString();

        bool ended = false;
        const double fastest = FastestInOneStep(rig, c.step, &ended);
        ASSERT_TRUE(ended);
        EXPECT_GT(fastest, c.slowest);
        EXPECT_LE(fastest, c.fastest);
        for (const QString& text : rig.Dialogs().MessageTexts())
            EXPECT_FALSE(text.contains(QStringLiteral("does not reach"))) << text.toStdString();
    }
}

// The parameter file in use holds 205 = 6000, the drive 10000: the start-up and the drive page say so,
// the page shows the file's 6000, Download All sends it, and an 8000 RPM step then turns the motor at
// no more than 6300 RPM. The file keeps 6000 throughout.
TEST(SpeedScaleE2E, TheFiles205IsShownAndSentAndTheDrivesIsTold) {
    TestRunRig rig;
    QString error;
    const auto writeFile = [](const QString& folder) {
        QByteArray text;
        for (int g = 0; g < drive::kDriveGroupCount; ++g) {
            text += "[" + drive::GroupSection(g).toLatin1() + "]\r\n";
            for (int row : drive::GroupRows(g)) {
                const QString key = drive::KeyText(row);
                const QString value = drive::kDriveParameterTable[row].number == 205 ? QStringLiteral("6000") : drive::DefaultText(row);
                text += (key + "=" + value + "\r\n").toLatin1();
            }
        }
        QFile file(QDir(folder).filePath(QStringLiteral("Configurations/DriveParametersInfo.dat")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
    };
    ASSERT_TRUE(rig.Start(&error, writeFile)) << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 10000);
    const QStringList atStart = rig.Dialogs().MessageTexts();
    EXPECT_TRUE(std::any_of(atStart.begin(), atStart.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("205 Maximum Reference is 6000 in the parameter file; the drive holds 10000."));
    })) << atStart.join('|').toStdString();
    ShowGroup2(rig);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(205), 6000);
    const auto rows = rig.Window().Ui().lvDrive->findItems(QStringLiteral("205 Maximum Reference"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->text(1), QStringLiteral("6000 RPM (the drive holds 10000)"));

    rig.Dialogs().Clear();
    Page(rig).mnuDriveInfoFile[kDownloadAll]->trigger();
    EXPECT_EQ(rig.Rig().Model().RawValue(205), 6000 * 1000);
    EXPECT_EQ(WorkingMaxRPM(), 6000);
    const auto settled = rig.Window().Ui().lvDrive->findItems(QStringLiteral("205 Maximum Reference"), Qt::MatchExactly);
    ASSERT_EQ(settled.size(), 1);
    EXPECT_EQ(settled.first()->text(1), QStringLiteral("6000 RPM"));
    bool ended = false;
    const double fastest = FastestInOneStep(rig, 8000, &ended);
    ASSERT_TRUE(ended);
    EXPECT_GT(fastest, 5700);
    EXPECT_LE(fastest, 6300);
    QFile file(DriveParametersFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("205 Maximum Reference=6000\r\n"));
}

namespace {

// Sets a key of the data folder's MORVANEL.REG before the program reads it.
void SetSetting(const QString& folder, const QString& key, int value) {
    QFile reg(QDir(folder).filePath(QStringLiteral("MORVANEL.REG")));
    if (!reg.open(QIODevice::ReadOnly)) return;
    QString text = QString::fromLatin1(reg.readAll());
    reg.close();
    const QString line = QStringLiteral("%1=%2\r\n").arg(key).arg(value);
    const QRegularExpression old(QStringLiteral("^%1=[^\r\n]*\r\n").arg(key), QRegularExpression::MultilineOption);
    if (text.contains(old)) text.replace(old, line);
    else text += line;
    if (reg.open(QIODevice::WriteOnly | QIODevice::Truncate)) reg.write(text.toLatin1());
}

}  // namespace

// MaxRPM 5000 with the drive's 205 at 10000: a manual test at 5000, then Stop. Every Actual RPM shown
// while the motor stops is the motor's speed within 5 % (or 20 RPM), in the drive's own scale: at some
// moment since the value before it was shown, the motor turned at what is shown.
TEST(SpeedScaleE2E, EveryActualRPMShownWhileTheMotorStopsIsTheMotors) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& folder) {
        SetSetting(folder, QStringLiteral("MaxRPM"), 5000);
        SetSetting(folder, QStringLiteral("StopRampTime"), 10);
    }))
        << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 5000);
    ASSERT_EQ(rig.Rig().Model().RawValue(205), 10000 * 1000);
    rig.Click(QStringLiteral("Cycle"));
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(1);
    c.steps.RPM[1] = 5000;
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 4900; }, 20000));
    rig.Click(QStringLiteral("Stop"));
    QElapsedTimer clock;
    clock.start();
    // (ms, RPM) since the poll before the one that saw the shown value change last, and at least the
    // last half second: the read behind a new value came after the display of the one before, so the
    // motor turned at it at some moment of that span however late the polls come on a loaded machine.
    QList<QPair<qint64, double>> motor;
    qint64 since = 0;
    qint64 lastPoll = 0;
    const auto shownRpm = [&rig] { return static_cast<int16_t>(std::lround(rig.Window().Ports().drive->Motor().rpm)); };
    int16_t shownBefore = shownRpm();
    int compared = 0;
    const bool ended = rig.WaitFor(
        [&] {
            const qint64 now = clock.elapsed();
            motor.append({now, rig.Rig().MotorRPM()});
            while (!motor.isEmpty() && motor.first().first < std::min(now - 500, since)) motor.removeFirst();
            const int16_t shown = shownRpm();
            if (shown != shownBefore && shown > 0) {
                // The motor turns through every speed between those sampled: the shown one lies among them.
                double low = motor.first().second, high = low;
                for (const auto& m : motor) low = std::min(low, m.second), high = std::max(high, m.second);
                const bool near = shown >= low - std::max(0.05 * low, 20.0) && shown <= high + std::max(0.05 * high, 20.0);
                EXPECT_TRUE(near) << "shown " << shown << " with the motor between " << low << " and " << high;
                ++compared;
            }
            if (shown != shownBefore) since = lastPoll;
            shownBefore = shown;
            lastPoll = now;
            return TestStopped();
        },
        40000);
    ASSERT_TRUE(ended);
    EXPECT_GE(compared, 3);  // the stop showed the motor coming down
}

// The drive's 205 changed at its own keypad between two tests: the second test's start reads it,
// tells it, and its motor never passes 1.05 times the speed shown.
TEST(SpeedScaleE2E, A205ChangedAtTheDriveBetweenTwoTestsIsReadAtTheNextStart) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 10000);
    bool ended = false;
    EXPECT_LE(FastestInOneStep(rig, 5000, &ended), 5250);
    ASSERT_TRUE(ended);
    rig.Dialogs().Clear();
    rig.Rig().Model().SetRawValue(205, 20000 * 1000);
    const double fastest = FastestInOneStep(rig, 5000, &ended);
    ASSERT_TRUE(ended);
    EXPECT_GT(fastest, 4750);
    EXPECT_LE(fastest, 5250);
    EXPECT_EQ(rig.Window().Ui().Drive->MaxRPM(), 20000);
    const QStringList told = rig.Dialogs().MessageTexts();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return t.contains(QStringLiteral("205 Maximum Reference: 20000 RPM, was 10000 RPM"));
    })) << told.join('|').toStdString();
}

// MaxRPM 10000 and a cycle test of one collected 5000 RPM step in force; 205 = 3000 downloaded: the
// step is held to 3000 at once and told after the fall itself. The automatic test then stored holds
// step RPM and Commanded RPM at the speed that went out, at most 3150 RPM, as is the motor.
TEST(SpeedScaleE2E, AFallHoldsTheStepsInForceAndTheStoredTestRecordsWhatWentOut) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 10000);
    rig.OneStepToStore(5000);
    ShowGroup2(rig);
    WorkingDriveParameters.SetByNumber(205, 3000);
    DriveParamsChanged = false;
    DriveParamsRefilled.clear();
    rig.Dialogs().Clear();
    Page(rig).mnuDriveInfoFile[kDownloadGroup]->trigger();
    EXPECT_EQ(WorkingMaxRPM(), 3000);
    EXPECT_EQ(rig.Runs().Cycle().steps.RPM[1], 3000);
    const QStringList told = rig.Dialogs().MessageTexts();
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("Speeds are held to 3000 RPM"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("Step_1_RPM=5000: used as 3000"))) << told[1].toStdString();

    rig.Click(QStringLiteral("Cycle"));
    rig.Dialogs().Clear();
    rig.AnswerSaveDialog(true);
    rig.Click(QStringLiteral("Start"));
    double fastest = 0;
    ASSERT_TRUE(rig.WaitFor(
        [&] {
            fastest = std::max(fastest, rig.Rig().MotorRPM());
            return TestStopped();
        },
        60000));
    EXPECT_GT(fastest, 2800);
    EXPECT_LE(fastest, 3150);
    const QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << rig.Dialogs().MessageTexts().join('|').toStdString();
    records::CycleFile stored;
    ASSERT_TRUE(records::ReadCycleFile(QDir(LastCycleDataDirectory).filePath(files.first()), stored, &error))
        << error.toStdString();
    ASSERT_EQ(stored.stepRPM.size(), 1u);
    EXPECT_EQ(stored.stepRPM[0], 3000);
    EXPECT_EQ(stored.data.At(15, 1, 1), 3000.0f);
}

// A 5000 RPM step held to 4000 by a download of 205; then 205 raised to 10000 at the drive's keypad:
// the next test's start reads it, gives the step back, told, and the motor turns and is stored at 5000.
TEST(SpeedScaleE2E, ARiseReadAtTheNextStartGivesTheHeldStepBack) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 10000);
    rig.OneStepToStore(5000);
    ShowGroup2(rig);
    WorkingDriveParameters.SetByNumber(205, 4000);
    DriveParamsChanged = false;
    DriveParamsRefilled.clear();
    Page(rig).mnuDriveInfoFile[kDownloadGroup]->trigger();
    ASSERT_EQ(rig.Runs().Cycle().steps.RPM[1], 4000);

    rig.Rig().Model().SetRawValue(205, 10000 * 1000);
    rig.Click(QStringLiteral("Cycle"));
    rig.Dialogs().Clear();
    rig.AnswerSaveDialog(true);
    rig.Click(QStringLiteral("Start"));
    double fastest = 0;
    ASSERT_TRUE(rig.WaitFor(
        [&] {
            fastest = std::max(fastest, rig.Rig().MotorRPM());
            return TestStopped();
        },
        60000));
    EXPECT_EQ(WorkingMaxRPM(), 10000);
    EXPECT_EQ(rig.Runs().Cycle().steps.RPM[1], 5000);
    EXPECT_GT(fastest, 4750);
    EXPECT_LE(fastest, 5250);
    const QStringList told = rig.Dialogs().MessageTexts();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return t.contains(QStringLiteral("Step_1_RPM=5000: used as set"));
    })) << told.join('|').toStdString();
    const QStringList files = QDir(LastCycleDataDirectory).entryList({QStringLiteral("*.CYC")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << told.join('|').toStdString();
    records::CycleFile stored;
    ASSERT_TRUE(records::ReadCycleFile(QDir(LastCycleDataDirectory).filePath(files.first()), stored, &error))
        << error.toStdString();
    ASSERT_EQ(stored.stepRPM.size(), 1u);
    EXPECT_EQ(stored.stepRPM[0], 5000);
}

namespace {
// The drive at 205 = 4000: a manual test at 2000 RPM (ramps of 2 s) started from the bar, the motor at
// its speed.
void ManualAt2000With205At4000(TestRunRig& rig) {
    rig.Rig().Model().SetRawValue(205, 4000 * 1000);
    rig.Click(QStringLiteral("Cycle"));
    auto& c = rig.Runs().Cycle();
    c.info.NumberOfSteps = 1;
    c.info.NumberOfCycles = 1;
    c.info.CycleType = records::ManualStep;
    c.info.RampUpTime = 2;
    c.info.RampDownTime = 2;
    c.steps.Resize(1);
    c.steps.RPM[1] = 2000;
    rig.Click(QStringLiteral("Start"));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Rig().MotorRPM() > 1950; }, 20000));
}
}  // namespace

// The drive at 205 = 4000 (told at the test's start) with MaxRPM 10000: a manual test at 2000 RPM,
// then 205 raised to 10000 at the drive's keypad, so that the motor runs up towards 5000 RPM. The
// test stops within 3 s of the change, the box says that 205 was changed, and the motor is never
// above 1.05 times the 2000 RPM shown for longer than 3 s before the stop was asked.
TEST(SpeedScaleE2E, A205RaisedAtTheKeypadDuringATestStopsItWithin3s) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_EQ(WorkingMaxRPM(), 10000);
    ASSERT_NO_FATAL_FAILURE(ManualAt2000With205At4000(rig));
    ASSERT_EQ(WorkingMaxRPM(), 4000);
    // A while at 2000 RPM: nothing stops the test.
    rig.WaitFor([] { return StopRequested(); }, 3000);
    ASSERT_FALSE(StopRequested());
    ASSERT_LE(rig.Rig().MotorRPM(), 2100);
    rig.Dialogs().Clear();
    programtime::Timer clock;
    clock.start();
    rig.Rig().Model().SetRawValue(205, 10000 * 1000);
    qint64 fastFrom = -1;
    const bool stopped = rig.WaitFor(
        [&] {
            if (fastFrom < 0 && rig.Rig().MotorRPM() > 2100) fastFrom = clock.elapsed();
            return StopRequested();
        },
        10000);
    const qint64 stoppedAt = clock.elapsed();
    ASSERT_TRUE(stopped) << "the test ran on with the drive's 205 changed";
    EXPECT_LE(stoppedAt, 3000);
    if (fastFrom >= 0) EXPECT_LE(stoppedAt - fastFrom, 3000);
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 40000));
    const QStringList told = rig.Dialogs().MessageTexts();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return t.contains(QStringLiteral("205 Maximum Reference: 10000 RPM, was 4000 RPM")) &&
               t.contains(QStringLiteral("Stopping Test!"));
    })) << told.join('|').toStdString();
    // The keeper follows the drive: the scale is the 205 it holds now.
    EXPECT_EQ(rig.Window().Ui().Drive->MaxRPM(), 10000);
}

// Parameter reads silenced at the drive while it answers control telegrams, the drive at 205 = 4000: a
// manual test at 2000 RPM, then 205 raised to 10000 at the keypad, so that the motor runs up towards
// 5000 RPM unseen by any read. The test stops within 5 s of the change and the box says why.
TEST(SpeedScaleE2E, A205RaisedWhileReadsAreSilencedStopsTheTestWithin5s) {
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(ManualAt2000With205At4000(rig));
    rig.Dialogs().Clear();
    rigsim::Faults faults;
    faults.silentReads = true;
    rig.Rig().Model().SetFaults(faults);
    programtime::Timer clock;
    clock.start();
    rig.Rig().Model().SetRawValue(205, 10000 * 1000);
    const bool stopped = rig.WaitFor([] { return StopRequested(); }, 15000);
    const qint64 stoppedAt = clock.elapsed();
    rig.Rig().Model().SetFaults({});
    std::printf("stopped %lld ms after the change, leaving out the wait for a processor\n", static_cast<long long>(stoppedAt));
    ASSERT_TRUE(stopped) << "the test ran on with its scale unread";
    EXPECT_LE(stoppedAt, 5000);
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 40000));
    const QStringList told = rig.Dialogs().MessageTexts();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString& t) {
        return t.contains(QStringLiteral("(parameter 205)")) && t.contains(QStringLiteral("Stopping Test!"));
    })) << told.join('|').toStdString();
}
