// The drive's speed scale under seeded random sequences, against the simulated drive (the rig's drive
// model answering on an in-process serial line, on the fake clock): 205 typed in and out of scale,
// Download Group and All, Upload, the feedback switch on and off, the drive falling silent partway
// through the switch or a download, 205 and 202 changed at the drive's own keypad, restarts, and
// tests as the runs make them: the scale read at the start, speeds commanded, and a stop at a random
// moment of the ramp or the dwell; cycle tests run and stored while the working maximum falls between
// them. After every step the link's scale is the 205 the drive holds (at least it while no reply told
// it); the motor never passes 1.05 times the speed commanded; every Actual RPM shown, running (the
// drive's measured speed) and stopping (its output frequency in the keeper's scale), is within 5 %
// (or 20 RPM) of the motor; no configured step is above the working maximum; and a stored test's step
// RPM and Commanded RPM are the speeds that went out.
#include "drive/driveoperation.h"

#include "common/stopkey_testing.h"
#include "core/basmorvanel.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "core/registryinfo.h"
#include "common/clock.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/basmorvanelserial.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveparameters.h"
#include "drive/page/parametercommit.h"
#include "platform/dialogs/scripteddialogs.h"
#include "platform/serial/fakeseriallink.h"
#include "records/cyclefile.h"
#include "sim/drivemodel.h"
#include "testruns/configurations.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/runs_testing.h"
#include "testruns/valvetrainoptionspage.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace basMorvanel;

// The guarded link the test runs use, recording the speed each speed change sent to the drive (after
// the guard's hold) and the working maximum then.
class SentLink : public drive::GuardedDriveLink {
public:
    using GuardedDriveLink::GuardedDriveLink;
    void ChangeRPM() override {
        if (!StopHoldsLine()) sent.push_back({static_cast<int>(vb::Val(ReferenceRPM())), MaxRPM});
        GuardedDriveLink::ChangeRPM();
    }
    struct Sent {
        int rpm, maximum;
    };
    std::vector<Sent> sent;
};

// The runs reach the keeper as the program wires them: a test's start reads the drive's scale, and a
// stop shows the drive's output frequency in it.
class KeeperPort : public testruns::testing::FakeDriveOperation {
public:
    bool ScaleCheckedBeforeMotion(const std::function<bool()>& stopAsked) override {
        return keeper()->CheckBeforeMotion(stopAsked);
    }
    double SpeedOfOutputFrequency(double hz) const override { return keeper()->SpeedOfFrequency(hz); }
    std::function<drive::SpeedScale*()> keeper;
};

class ScaleInvariant : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        basMorvanelSerial::ResetLinkState();
        line = std::make_shared<serial::FakeSerialLink>();
        line->SetResponder([this](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            const int pke = static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4));
            if (!quiet && t.size() > 8 && (pke >> 12) == 14 && (pke & 0x7FF) == quietAt) {
                quiet = true;
                if (quietTakes) model.Handle(t, common::TickCount());
            }
            if (quiet) return std::nullopt;
            const QByteArray reply = model.Handle(t, common::TickCount());
            if (reply.isEmpty()) return std::nullopt;
            return serial::FakeSerialLink::Reply{reply, 0};
        });
        DriveControl::SetLinkFactory([this] { return line; });
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        controlLink = std::make_unique<drive::DriveControlLink>(*control);
        runs = std::make_unique<SentLink>(*controlLink);
        runs->usable = [this] { return op && op->Scale().Usable(); };
        drive::DriveOperation::Hooks hooks;
        hooks.page.SelectedNodeText = [this] { return node; };
        op = std::make_unique<drive::DriveOperation>(*control, ini, hooks);
        pumps.keeper = [this] { return &op->Scale(); };
        MakeTestRuns();
        DriveParamsRefilled.clear();
        for (int row = 0; row < drive::kDriveParameterCount; ++row)
            WorkingDriveParameters.StoreText(row, drive::DefaultText(row));
        SavedDriveParameters = WorkingDriveParameters;
        model.SetRawValue(207, 100);  // ramps of 1 s
        model.SetRawValue(208, 100);
        model.SetRawValue(210, 200);  // the stop ramp: 2 s
    }
    void TearDown() override {
        tests.reset();
        configurations.reset();
        op.reset();
        runs.reset();
        controlLink.reset();
        control.reset();
        DriveControl::SetLinkFactory(nullptr);
        basMorvanelSerial::ResetLinkState();
        DriveParamsIniControl = nullptr;
        MaxRPM = 10000;
        DriveHookedUp = false;
        DriveParamsChanged = false;
    }

    // Start-up as the program does it, with these settings; the configurations are read after it,
    // their steps held to the working maximum (as the read holds them).
    void Restart(int settingsMax) {
        DriveHookedUp = true;
        DriveDescription = 2;
        CommPort = "1";
        DriveType = "01";
        MaxRPM = settingsMax;
        MaxFrequency = 75.1f;
        op->SetupDrive();
        if (configurations) configurations->HoldStepsToMaximum(WorkingMaxRPM());
    }
    int DriveHolds() const { return model.RawValue(205) / 1000; }
    // The drive is connected and usable for commanding.
    bool InUse() const { return DriveHookedUp && op->Scale().Usable(); }
    // A download as the operator gives it, the edits saved first (unsaved, it would ask and send nothing).
    void Download(bool all) {
        SavedDriveParameters = WorkingDriveParameters;
        DriveParamsChanged = false;
        if (all) op->DownloadAllGroupParameters();
        else op->DownloadGroupParameters();
    }

    // The scale the link commands in is the drive's; nothing above the working maximum goes out. When
    // no reply told which 205 a write left in the drive, the link's scale is at least it and the
    // working maximum at most it: the motor turns slower than shown, never faster.
    void CheckScale(const QString& step) {
        if (!InUse()) return;  // not usable: no speed goes out at all
        if (op->Scale().Settled()) EXPECT_EQ(control->MaxRPM(), DriveHolds()) << step.toStdString();
        else EXPECT_GE(control->MaxRPM(), DriveHolds()) << step.toStdString();
        EXPECT_LE(WorkingMaxRPM(), DriveHolds()) << step.toStdString();
        EXPECT_LE(WorkingMaxRPM(), control->MaxRPM()) << step.toStdString();
    }

    // The Actual RPM shown is the motor's, within 5 % or 20 RPM, at some moment of the read that gave
    // it (the motor turned at `before` as the read began).
    void ExpectShown(double shown, double before, const QString& step) {
        const double after = model.MotorRPM(common::TickCount());
        const double low = std::min(before, after);
        const double high = std::max(before, after);
        const double margin = std::max(0.05 * high, 20.0);
        EXPECT_GE(shown, low - margin) << step.toStdString() << ": motor " << before << " to " << after;
        EXPECT_LE(shown, high + margin) << step.toStdString() << ": motor " << before << " to " << after;
    }

    // A test as the runs make it: the drive's scale read at its start (a refused start sends nothing),
    // a speed commanded, the motor watched while it ramps and settles, and a stop at a random moment
    // (`stopAfter` ticks of 100 ms) with the speed shown as the stop sequence shows it.
    void RunAt(int rpm, int stopAfter, const QString& step) {
        if (!InUse()) return;
        const bool go = op->Scale().CheckBeforeMotion();
        if (!go) {
            // Refused only when the drive cannot be used as it stands.
            EXPECT_TRUE(!InUse() || !DriveFeedbackOn) << step.toStdString();
            return;
        }
        EXPECT_TRUE(op->Scale().Settled()) << step.toStdString();
        EXPECT_EQ(control->MaxRPM(), DriveHolds()) << step.toStdString();
        runs->SetReferenceRPM(QString::number(rpm));
        runs->ChangeRPM();
        const double commanded = vb::Val(runs->ReferenceRPM());
        EXPECT_LE(commanded, std::max(rpm, 0)) << step.toStdString();
        for (int i = 0; i < std::min(stopAfter, 30); ++i) {
            clock.Advance(100);
            const double motor = model.MotorRPM(common::TickCount());
            EXPECT_LE(motor, 1.05 * std::max(commanded, lastCommanded) + 1) << step.toStdString() << " at " << i;
            EXPECT_LE(motor, 1.05 * MaxRPM + 1) << step.toStdString();
            const int32_t measured = runs->Speed();
            if (measured > 0) ExpectShown(measured, motor, step + QStringLiteral(" running at %1").arg(i));
        }
        lastCommanded = commanded;
        runs->Stop(common::TestStopKey());
        for (int i = 0; i < 40 && !control->Stopped(); ++i) {
            clock.Advance(100);
            const double motor = model.MotorRPM(common::TickCount());
            const float before = control->StopWatchFrequency();
            control->tmrStopDrive_Timer();
            const double shown = op->Scale().SpeedOfFrequency(control->StopWatchFrequency());
            if (control->StopWatchFrequency() >= 0 && control->StopWatchFrequency() != before) {
                EXPECT_GE(shown, 0) << step.toStdString();
                ExpectShown(shown, motor, step + QStringLiteral(" stopping at %1").arg(i));
            }
        }
        clock.Advance(3000);
        model.MotorRPM(common::TickCount());
        lastCommanded = 0;
    }

    // The test runs over the guarded link, on the cycle page, with their configurations and the
    // options pages; a fall of the working maximum holds the steps as the program wires it.
    void MakeTestRuns() {
        testruns::testing::ResetRunFlags();
        OilPumpTimeOnDelay = 0;
        SavedRegistryInfo.LapTimeBetweenRPMs = 0.2f;
        LastCycleDataDirectory = folder.path();
        CycleConfigurationsFile = folder.filePath(QStringLiteral("Cycle Configurations.xml"));
        ValveTrainConfigurationsFile = folder.filePath(QStringLiteral("ValveTrain Configurations.dat"));
        testruns::ConfigurationsContext ctx;
        ctx.cycleHost = &cycleHost;
        ctx.valveTrainHost = &valveTrainHost;
        configurations = std::make_unique<testruns::Configurations>(ctx);
        QObject::connect(&op->Scale(), &drive::SpeedScale::fell, configurations.get(),
                         [this](int32_t maximum) { configurations->HoldStepsToMaximum(maximum); });
        screens.stripChart = true;
        screens.controls.Resize(1);
        checks.saveTest = [](bool) {
            TestFileName = QStringLiteral("TEST.CYC");
            return true;
        };
        // After a step's read, the working maximum may fall below the speeds of the test in hand.
        live.ReadAllSignals = [this] {
            if (fallAfterRead <= 0) return;
            WorkingDriveParameters.SetByNumber(205, fallAfterRead);
            fallAfterRead = 0;
            Download(false);
        };
        tests = std::make_unique<testruns::TestRunSubsystem>(
            shell, *runs, testruns::RunPorts{&pumps, &screens, &checks, &database, &live},
            testruns::RunConfigs{&configurations->Cycle(), &configurations->ValveTrain()}, configurations.get());
        shell.runs = tests.get();
    }
    // New step tables in force and on the pages, each step a speed the entries take now.
    void NewSteps(const std::function<int(int, int)>& pick) {
        auto& c = configurations->Cycle();
        const int n = pick(1, 3);
        c.info.NumberOfSteps = static_cast<int16_t>(n);
        c.info.NumberOfCycles = 1;
        c.info.DelayBeforeRead = 0.2f;
        c.info.RampUpTime = 1;
        c.info.RampDownTime = 1;
        c.CycleInitialRamp = 1;
        c.steps.Resize(n);
        auto& v = configurations->ValveTrain();
        v.info.NumberOfSteps = static_cast<int16_t>(n);
        v.stepRPM.assign(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i) {
            c.steps.RPM[static_cast<size_t>(i)] = static_cast<int16_t>(pick(1, std::max(1, MaxRPM)));
            c.steps.CollectData[static_cast<size_t>(i)] = true;
            v.stepRPM[static_cast<size_t>(i)] = static_cast<int16_t>(pick(1, std::max(1, MaxRPM)));
        }
        configurations->SetupCycleConfigurations(true);
        configurations->SetupValveTrainConfigurations(true);
    }
    // No configured step, in force or on a page, is above the working maximum.
    void CheckSteps(const QString& step) {
        if (!InUse()) return;
        const auto within = [&](const std::vector<int16_t>& rpm, const char* what) {
            for (size_t i = 1; i < rpm.size(); ++i) EXPECT_LE(rpm[i], MaxRPM) << what << " step " << i << ", " << step.toStdString();
        };
        within(configurations->Cycle().steps.RPM, "cycle");
        within(configurations->CyclePage().Steps().Rpm(), "cycle page");
        within(configurations->ValveTrain().stepRPM, "valve train");
        within(configurations->ValveTrainPage().Steps().Rpm(), "valve-train page");
    }
    // An automatic or real-time cycle test of the steps in force, stopped and stored, the working
    // maximum falling to fallTo after its first step when fallTo is above 0: the stored step RPMs and
    // Commanded RPMs are the speeds that went out for the steps.
    void RunCycleTest(bool realTime, int fallTo, const QString& step) {
        if (!InUse()) return;
        auto& c = configurations->Cycle();
        c.info.CycleType = realTime ? records::RealTime : records::AutomaticStep;
        const int n = c.info.NumberOfSteps;
        QFile::remove(QDir(folder.path()).filePath(QStringLiteral("TEST.CYC")));
        runs->sent.clear();
        fallAfterRead = fallTo;
        const qsizetype toldBefore = boxes.MessageBoxes().size();
        testruns::testing::PressStart(shell);
        clock.SetStep(5);
        if (realTime) {
            tests->CycleRealTimeTest();
        } else {
            tests->CycleAutoTest();
            for (int i = 0; i < 20 && shell.Tick(core::ShellTimer::ChangeRPM); ++i) {
            }
        }
        for (int i = 0; i < 2000 && shell.TimerActive(core::ShellTimer::StopDrive); ++i) {
            tests->StopPass();
            clock.Advance(50);
            if (control->StopWatchRunning()) control->tmrStopDrive_Timer();
        }
        clock.SetStep(1);
        ASSERT_FALSE(shell.TimerActive(core::ShellTimer::StopDrive)) << step.toStdString();
        // The start's read may refuse the test (the drive's 205 or 202 cannot be used): told, nothing sent.
        if (runs->sent.empty() && !TestRunning()) {
            EXPECT_GT(boxes.MessageBoxes().size(), toldBefore) << step.toStdString();
            return;
        }
        ASSERT_GE(static_cast<int>(runs->sent.size()), n) << step.toStdString();
        records::CycleFile file;
        QString error;
        ASSERT_TRUE(records::ReadCycleFile(QDir(folder.path()).filePath(QStringLiteral("TEST.CYC")), file, &error))
            << error.toStdString() << " " << step.toStdString();
        ASSERT_EQ(static_cast<int>(file.stepRPM.size()), n) << step.toStdString();
        for (int i = 1; i <= n; ++i) {
            const int wentOut = runs->sent[static_cast<size_t>(i - 1)].rpm;
            EXPECT_LE(wentOut, runs->sent[static_cast<size_t>(i - 1)].maximum) << step.toStdString();
            EXPECT_EQ(file.stepRPM[static_cast<size_t>(i - 1)], wentOut) << "step " << i << ", " << step.toStdString();
            EXPECT_EQ(file.data.At(15, i, 1), static_cast<float>(wentOut)) << "step " << i << ", " << step.toStdString();
        }
    }

    common::FakeClock clock{1000, 1};
    common::ScopedClock scoped{clock};
    rigsim::DriveModel model{1};
    std::shared_ptr<serial::FakeSerialLink> line;
    std::unique_ptr<DriveControl> control;
    std::unique_ptr<drive::DriveControlLink> controlLink;
    std::unique_ptr<SentLink> runs;
    Cordalis ini;
    std::unique_ptr<drive::DriveOperation> op;
    dialogs::ScopedScriptedDialogs boxes;
    QString node = QStringLiteral("Group 2 References & Limits");
    QTemporaryDir folder;
    QWidget cycleHost;
    QWidget valveTrainHost;
    std::unique_ptr<testruns::Configurations> configurations;
    testruns::testing::FakeShell shell;
    KeeperPort pumps;
    testruns::testing::FakeScreens screens;
    testruns::testing::FakeChecks checks;
    testruns::testing::FakeDatabase database;
    core::ScriptedSignals live;
    std::unique_ptr<testruns::TestRunSubsystem> tests;
    int fallAfterRead = 0;  // a 205 the next read of a test downloads
    double lastCommanded = 0;
    // The drive falls silent at the write of this parameter (taking that write or not).
    int quietAt = -1;
    bool quietTakes = false;
    bool quiet = false;
};

TEST_P(ScaleInvariant, LinkScaleIsTheDrives205AndTheMotorNeverPassesTheSpeedCommanded) {
    std::mt19937 random(GetParam());
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // 205 values in and out of what the scale carries.
    const auto any205 = [&] {
        switch (pick(0, 4)) {
        case 0: return pick(-500, 0);
        case 1: return pick(30001, 60000);
        default: return pick(1000, 30000);
        }
    };
    const int settings[] = {5000, 10000, 15000, 30000};
    int settingsMax = settings[pick(0, 3)];
    Restart(settingsMax);
    NewSteps(pick);
    CheckScale("start");
    for (int n = 0; n < 40; ++n) {
        const int kind = pick(0, 12);
        const QString step = QStringLiteral("step %1 kind %2").arg(n).arg(kind);
        switch (kind) {
        case 0: {  // 205 typed on the page: taken only when the scale carries it
            const double before = WorkingDriveParameters.ByNumber(205);
            const int typed = any205();
            const bool refused = drivepage::CommitValueText(QStringLiteral("205 Maximum Reference"),
                                                            QString::number(typed), WorkingDriveParameters)
                                     .has_value();
            EXPECT_EQ(refused, typed < 1 || typed > 30000) << typed;
            EXPECT_EQ(WorkingDriveParameters.ByNumber(205), refused ? before : typed);
            break;
        }
        case 1:  // a parameter set whose 205 the page did not check (a file written elsewhere)
            WorkingDriveParameters.SetByNumber(205, any205());
            Download(false);
            break;
        case 2:
            Download(pick(0, 3) == 0);
            break;
        case 3:
            op->UploadGroupParameters();
            break;
        case 4:
            op->Scale().SwitchFeedback(pick(0, 1) == 1);
            break;
        case 5:  // 205 set at the drive itself
            model.SetRawValue(205, any205() * 1000);
            if (pick(0, 1)) op->UploadGroupParameters();
            else Restart(settingsMax);
            break;
        case 6:  // a restart, perhaps with other settings
            if (pick(0, 1)) settingsMax = settings[pick(0, 3)];
            if (!InUse() && !drive::SpeedScale::Refusal(DriveHolds()).isEmpty()) model.SetRawValue(205, pick(1000, 30000) * 1000);
            Restart(settingsMax);
            break;
        case 9:  // the drive falls silent partway through the feedback switch or a download of 205
            quietTakes = pick(0, 1) == 1;
            if (pick(0, 1)) {
                const int at[] = {100, 415, 328, 205};
                quietAt = at[pick(0, 3)];
                op->Scale().SwitchFeedback(true);
            } else {
                quietAt = pick(0, 2) == 0 ? 203 : 205;
                WorkingDriveParameters.SetByNumber(205, pick(1000, 30000));
                Download(false);
            }
            CheckScale(step + " silent");
            quiet = false;
            quietAt = -1;
            if (pick(0, 1)) op->UploadGroupParameters();
            break;
        case 11:  // a cycle test run and stored, on new steps or on those held since
            if (pick(0, 2) == 0) NewSteps(pick);
            RunCycleTest(pick(0, 1) == 1, pick(0, 1) ? pick(std::max(1, MaxRPM / 4), std::max(1, MaxRPM - 1)) : 0, step);
            break;
        case 12:  // the working maximum falls during the session: a download of a lower 205
            WorkingDriveParameters.SetByNumber(205, pick(std::max(1, MaxRPM / 4), std::max(1, MaxRPM - 1)));
            Download(false);
            break;
        case 7:  // a typed speed or a step, as the entries take it or beyond
        case 8:
            RunAt(pick(1, 2) == 1 ? pick(1, std::max(1, MaxRPM)) : pick(1, 32000), pick(0, 30), step);
            break;
        case 10:  // 205 or 202 set at the drive's own keypad, then a test at once
            if (pick(0, 1)) model.SetRawValue(205, pick(1000, 30000) * 1000);
            else model.SetRawValue(202, pick(300, 1320));
            RunAt(pick(1, std::max(1, MaxRPM)), pick(0, 30), step);
            break;
        }
        CheckScale(step);
        CheckSteps(step);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScaleInvariant, ::testing::Values(68u, 1205u, 4000u, 6000u, 40000u, 100u, 415u, 328u));

}  // namespace
