#include "drive/driveoperation_testing.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/runkeeper_testing.h"
#include "core/registryinfo.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/testdrive.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "drive/driveparameters.h"
#include "drive/fakedrivelink.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QTimer>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace drivetesting;
using namespace basMorvanel;

const QString kPortBox = "Comm Port invalid or in use by another device!\r\nPlease check and run software again.";
const QString kFeedbackBox = "Drive Feedback is turned off or drive\r\ncommunication is down.";

TEST_F(SetupDriveTest, PortThatDoesNotOpenDropsTheDrive) {
    CommPort = "0";
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kPortBox}));
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
    EXPECT_EQ(boxes.MessageBoxes()[0].title, AppTitle);
    EXPECT_EQ(splashUnloads, 1);
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->DriveConnected());
    EXPECT_TRUE(link->Sent().empty());  // neither 100 nor 202 asked for
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST_F(SetupDriveTest, SilentDriveShowsFeedbackBoxThenIsDropped) {
    drive.silent = true;
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kFeedbackBox}));
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(control->DriveConnected());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST_F(SetupDriveTest, FeedbackOffKeepsTheDriveAndTakes202) {
    drive.values[100] = 0;
    drive.values[202] = 1320;  // 132 Hz in the drive's tenths
    op->SetupDrive();
    EXPECT_EQ(BoxTexts(), QStringList({kFeedbackBox}));
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(control->DriveConnected());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 132.0f);
}

// The start-up's reads of 100, 202 and 205 take each reply as it comes; however the set-up ends,
// the exchanges after it wait out the protocol's 50 ms attempt again.
TEST_F(SetupDriveTest, StartUpReadsTakeEachReplyAsItComesAndLeaveThePaceAsItWas) {
    drive.values[100] = 1;
    drive.values[202] = 751;
    drive.replyDelayMs = 37;
    qint64 start = common::TickCount();
    op->SetupDrive();
    ASSERT_TRUE(DriveHookedUp);
    EXPECT_EQ(drive.reads, QList<int>({100, 202, 205}));
    EXPECT_LE(common::TickCount() - start, 3 * 40);
    EXPECT_FALSE(basMorvanelSerial::PromptReplies());
    start = common::TickCount();
    EXPECT_EQ(basMorvanelSerial::ReadDriveParameter(control->SerialPort(), QStringLiteral("517"), true), QStringLiteral("0"));
    EXPECT_EQ(common::TickCount() - start, basMorvanelSerial::kAttemptMs);

    const struct {
        const char* ending;
        std::function<void()> arrange;
    } endings[] = {
        {"port not opened", [&] { CommPort = "0"; }},
        {"silent drive", [&] { drive.silent = true; }},
        {"no 202", [&] { drive.onRead = [](int p) { return p == 202 ? std::nullopt : std::optional<int32_t>(1); }; }},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.ending);
        ResetSettings();
        if (link->PortOpen()) control->CloseSerialPort();
        drive.silent = false;
        drive.onRead = nullptr;
        e.arrange();
        op->SetupDrive();
        EXPECT_FALSE(DriveHookedUp);
        EXPECT_FALSE(basMorvanelSerial::PromptReplies());
    }
}

TEST_F(SetupDriveTest, FeedbackOnTakes202WithoutABox) {
    drive.values[100] = 1;
    drive.values[202] = 751;
    MaxFrequency = 50;
    op->SetupDrive();
    EXPECT_TRUE(BoxTexts().isEmpty());
    EXPECT_EQ(splashUnloads, 0);
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
    EXPECT_EQ(control->CommPort(), "1");
    EXPECT_EQ(control->DriveAddress(), "01");
    EXPECT_EQ(control->driveType(), DriveControl::VLT_5000);
}


// MaxRPM and the drive's maximum reference disagree: every step turns the motor at the speed the
// program holds it to and shows (steps and entries are held to the working MaxRPM), never at a share
// of the drive's maximum.
TEST_F(SetupDriveTest, SpeedsGoOutInTheDrivesOwnScale) {
    const struct {
        int maximumReference, maxRPM, step, workingMax;
        bool told;
    } cases[] = {
        {10000, 5000, 4000, 5000, false}, {10000, 5000, 8200, 5000, false}, {4000, 5000, 4000, 4000, true},
        {4000, 5000, 8200, 4000, true},   {20000, 10000, 8200, 10000, false}, {10000, 10000, 8200, 10000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximumReference << " " << c.maxRPM << " " << c.step);
        ResetSettings();
        boxes.Clear();
        basMorvanelSerial::ResetLinkState();
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        op = std::make_unique<drive::DriveOperation>(*control, ini);
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive.values[205] = c.maximumReference * 1000;
        MaxRPM = c.maxRPM;
        op->SetupDrive();
        ASSERT_TRUE(DriveHookedUp);
        EXPECT_EQ(WorkingMaxRPM(), c.workingMax);
        const int shown = std::min(c.step, MaxRPM);
        control->setRPM(QString::number(shown));
        control->ChangeRPM();
        const double motor = MotorRPM(*link, c.maximumReference);
        EXPECT_LE(motor, shown * 1.05);
        EXPECT_GE(motor, shown - 1);
        if (c.told) {
            ASSERT_EQ(BoxTexts().size(), 1);
            EXPECT_EQ(boxes.MessageBoxes()[0].icon, "exclamation");
            EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("(parameter 205) is %1 RPM; MaxRPM in the settings is %2 RPM")
                                                   .arg(c.maximumReference)
                                                   .arg(c.maxRPM)));
            EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("set MaxRPM to %1 on the Edit Reg page").arg(c.maximumReference)));
        } else {
            EXPECT_TRUE(BoxTexts().isEmpty());
        }
    }
}

// A maximum reference the link cannot command in (none, past a 16-bit reference scale, or above the
// highest MaxRPM the settings allow) makes the drive not usable, with a message naming both values: no
// speed ever goes out at a scale the drive does not use. The drive stays connected, its motor read.
TEST_F(SetupDriveTest, MaximumReferenceOutsideTheLinksScaleMakesTheDriveNotUsable) {
    for (const int maximumReference : {0, 40000, 30001}) {
        ResetSettings();
        boxes.Clear();
        control->setDriveConnected(false);
        if (control->SerialPort().PortOpen()) control->CloseSerialPort();
        drive.values[100] = 1;
        drive.values[202] = 751;
        drive.values[205] = maximumReference * 1000;
        op->SetupDrive();
        EXPECT_TRUE(DriveHookedUp);
        EXPECT_TRUE(control->DriveConnected());
        EXPECT_FALSE(op->Scale().Usable());
        EXPECT_TRUE(op->Motor().Beating());
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
        EXPECT_TRUE(BoxTexts()[0].contains(
            QStringLiteral("(parameter 205) is %1 RPM; MaxRPM in the settings is 10000 RPM").arg(maximumReference)));
    }
}


TEST(SpeedScaleRefusal, OnlyWhatASpeedCanBeCommandedIn) {
    EXPECT_EQ(drive::SpeedScale::Highest(), 30000);
    for (double v : {1.0, 6000.0, 30000.0}) EXPECT_TRUE(drive::SpeedScale::Refusal(v).isEmpty()) << v;
    for (double v : {0.0, -5000.0, 30001.0, 33000.0, 40000.0})
        EXPECT_EQ(drive::SpeedScale::Refusal(v), "205 Maximum Reference takes values from 1 to 30000.") << v;
}

// A 205 the scale cannot carry never leaves for the drive: the download names it as not sent, and
// the scale, the working maximum and the drive stay as they were.
TEST_F(SpeedScaleTest, ADownloadNeverSendsA205TheScaleCannotCarry) {
    StartUp(10000, 10000);
    for (const bool all : {false, true}) {
        WorkingDriveParameters.SetByNumber(205, 40000);
        drive.writes.clear();
        if (all) op->DownloadAllGroupParameters();
        else op->DownloadGroupParameters();
        EXPECT_FALSE(drive.writes.contains(205)) << all;
        EXPECT_EQ(op->Transfer().NotSent(), QStringList({"205 Maximum Reference"}));
        ExpectScale(10000, 10000);
        ASSERT_EQ(BoxTexts().size(), 1);
        EXPECT_TRUE(BoxTexts()[0].contains("\r\n\r\nNot sent:\r\n205 Maximum Reference")) << BoxTexts()[0].toStdString();
        boxes.Clear();
    }
}

// Whatever 205 a download gets into the drive, the link's scale and the working maximum follow it at
// once: lowered below MaxRPM it is told, raised again the working maximum goes back up to MaxRPM.
// A fall is announced once, after it was told (what follows it is told after); a rise is not.
TEST_F(SpeedScaleTest, ADownloaded205MovesTheScaleAndTheWorkingMaximumTogether) {
    StartUp(10000, 10000);
    std::vector<std::pair<int32_t, qsizetype>> falls;  // the maximum announced, the boxes shown by then
    QObject::connect(&op->Scale(), &drive::SpeedScale::fell,
                     [&](int32_t maximum) { falls.emplace_back(maximum, BoxTexts().size()); });
    const struct {
        int downloaded, working;
        bool told;
    } cases[] = {{6000, 6000, true}, {12000, 10000, false}, {9000, 9000, true}, {9000, 9000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloaded);
        falls.clear();
        WorkingDriveParameters.SetByNumber(205, c.downloaded);
        op->DownloadGroupParameters();
        ExpectScale(c.downloaded, c.working);
        EXPECT_TRUE(op->Transfer().DriveParamsWriteOK());
        ASSERT_EQ(BoxTexts().size(), c.told ? 1 : 0);
        if (c.told) EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("Speeds are held to %1 RPM").arg(c.working)));
        using Falls = std::vector<std::pair<int32_t, qsizetype>>;
        const Falls expected = c.told ? Falls{{c.working, 1}} : Falls{};
        EXPECT_EQ(falls, expected);
        boxes.Clear();
    }
}

// An upload follows the 205 it reads; one the scale cannot carry makes the drive not usable as
// start-up does (it stays connected), and is not taken into the page's values.
TEST_F(SpeedScaleTest, AnUploaded205IsFollowedOrMakesTheDriveNotUsable) {
    StartUp(10000, 10000);
    drive.values[205] = 7000 * kMilli;
    op->UploadGroupParameters();
    ExpectScale(7000, 7000);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(205), 7000);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains("Speeds are held to 7000 RPM"));

    boxes.Clear();
    drive.values[205] = 40000 * kMilli;
    op->UploadGroupParameters();
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(control->DriveConnected());
    EXPECT_FALSE(op->Scale().Usable());
    EXPECT_EQ(WorkingDriveParameters.ByNumber(205), 7000);
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
    EXPECT_TRUE(BoxTexts()[0].contains("(parameter 205) is 40000 RPM; MaxRPM in the settings is 10000 RPM"));
    EXPECT_TRUE(BoxTexts()[0].startsWith("The drive is not used: speeds cannot be commanded in its scale.\r\n"))
        << BoxTexts()[0].toStdString();
}

// The feedback switch writes the working MaxRPM (not the link's scale) into 415, 327, 328 and 205;
// then the scale follows what the drive took. The page's values stay the operator's, with what the
// drive holds said beside 205, and leaving the page asks nothing.
TEST_F(SpeedScaleTest, TheFeedbackSwitchWritesTheWorkingMaximum) {
    StartUp(5000, 10000);  // the drive's scale 10000, speeds held to 5000
    ExpectScale(10000, 5000);
    WorkingDriveParameters.SetByNumber(205, 10000);
    const DriveParameters page = WorkingDriveParameters;
    DriveParamsChanged = false;
    op->Scale().SwitchFeedback(true);
    EXPECT_TRUE(control->WriteVerified());
    for (int p : {415, 205}) EXPECT_EQ(drive.values[p], 5000 * kMilli) << p;
    for (int p : {327, 328}) EXPECT_EQ(drive.values[p], 5000) << p;
    ExpectScale(5000, 5000);
    for (int p : {415, 327, 328, 205}) EXPECT_EQ(WorkingDriveParameters.ByNumber(p), page.ByNumber(p)) << p;
    EXPECT_EQ(op->Scale().HeldNote(drive::SpeedScale::kNumber, 10000), "the drive holds 5000");
    EXPECT_FALSE(DriveParamsChanged);

    // Switched off and on again, 205 stays and so do the scale and the page.
    op->Scale().SwitchFeedback(false);
    EXPECT_EQ(drive.values[100], 0);
    ExpectScale(5000, 5000);
    op->Scale().SwitchFeedback(true);
    ExpectScale(5000, 5000);
    EXPECT_EQ(WorkingDriveParameters.ByNumber(205), 10000);
    EXPECT_EQ(op->Scale().HeldNote(drive::SpeedScale::kNumber, 10000), "the drive holds 5000");
    EXPECT_FALSE(DriveParamsChanged);
}

// While the switch runs, the link commands in the working MaxRPM it writes, though the drive may
// still hold its old 205: a step sent meanwhile (a timer of a running test) is held so that the
// motor turns no faster than shown.
TEST_F(SpeedScaleTest, AStepSentDuringTheFeedbackSwitchTurnsNoFasterThanShown) {
    StartUp(5000, 10000);
    drive::DriveControlLink controlLink(*control);
    drive::GuardedDriveLink runs(controlLink);
    int shown = -1, held205 = 0;
    std::function<void()> step = [&] {
        if (basMorvanelSerial::ExchangeInProgress()) {  // the line is held: the timer comes again
            QTimer::singleShot(0, step);
            return;
        }
        shown = MaxRPM;
        held205 = drive.values[205] / kMilli;
        runs.SetReferenceRPM(QStringLiteral("5000"));
        runs.ChangeRPM();
    };
    QTimer::singleShot(0, step);
    const size_t before = link->Sent().size();
    op->Scale().SwitchFeedback(true);
    ASSERT_GE(shown, 0) << "no step was sent during the switch";
    ASSERT_TRUE(std::any_of(link->Sent().begin() + before, link->Sent().end(),
                            [](const QByteArray& t) { return t.size() == 8; }));
    EXPECT_EQ(held205, 10000);  // sent before the switch wrote 205
    EXPECT_LE(MotorRPM(*link, held205), std::min(5000, shown) * 1.05);
    ExpectScale(5000, 5000);
}

// A stop asked during a download (the link then answers nothing): only what the drive was seen to
// take counts as written, the parameter under way is sent but not confirmed, and the rest is not sent
// (a value of 0 included).
TEST_F(SpeedScaleTest, AStoppedDownloadCountsOnlyWhatTheDriveConfirmed) {
    StartUp(10000, 10000);
    drive.onRead = [this](int pnu) -> std::optional<int32_t> {
        if (pnu == 209) stopHolds = true;  // the stop gesture while 209 is read back
        return drive.values.value(pnu);
    };
    // 209's read-back goes out before the stop is seen; the gate holds every exchange after it.
    op->DownloadAllGroupParameters();
    stopHolds = false;
    const drive::DriveTransfer& t = op->Transfer();
    const int sentBeforeGroup2 = 31 + 9;  // group 1, then 200 to 208
    EXPECT_EQ(t.Written(), sentBeforeGroup2 + 1);
    EXPECT_TRUE(t.NotWritten().isEmpty());
    EXPECT_TRUE(t.NotConfirmed().isEmpty());
    EXPECT_EQ(t.NotSent().size(), 176 - sentBeforeGroup2 - 1);
    EXPECT_EQ(t.NotSent().first(), "210 Ramp-down Time 2");
    EXPECT_FALSE(drive.writes.contains(210));
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Error Writing some Parameters!\r\n\r\n%1 of 176 written.\r\n\r\nNot sent:\r\n210 ")
                                             .arg(sentBeforeGroup2 + 1)))
        << BoxTexts()[0].toStdString();
}

// The stop comes between a write and its read-back: that parameter was sent but not confirmed.
TEST_F(SpeedScaleTest, AWriteWhoseReadBackIsHeldIsNotConfirmed) {
    StartUp(10000, 10000);
    drive.onWrite = [this](int pnu, int32_t v) {
        if (pnu == 209) stopHolds = true;
        return v;
    };
    op->DownloadGroupParameters();
    stopHolds = false;
    const drive::DriveTransfer& t = op->Transfer();
    EXPECT_EQ(t.Written(), 9);
    EXPECT_EQ(t.NotConfirmed(), QStringList({"209 Ramp-up Time 2"}));
    EXPECT_EQ(t.NotSent().size(), 33 - 10);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains("9 of 33 written.\r\n\r\nSent but not confirmed:\r\n209 Ramp-up Time 2\r\n\r\nNot sent:\r\n210 "))
        << BoxTexts()[0].toStdString();
}

// A 205 is written and the drive stays silent from some telegram on (the write taken or not): the
// keeper cannot know which 205 the drive holds, so the link commands in the larger and speeds are held
// to the smaller, told in one sentence; the motor never turns faster than shown. A read once the drive
// answers again settles it.
TEST_F(SpeedScaleTest, A205WrittenWithoutAReplyTakesTheSafeSideUntilRead) {
    const struct {
        const char* path;
        int settingsMax, held, sent;
        int quietAt;  // the write from which the drive answers nothing
        bool taken;   // that write goes in all the same
        int scale, working;
    } cases[] = {
        {"switch", 5000, 10000, 5000, 100, false, 10000, 5000},
        {"switch", 5000, 10000, 5000, 100, true, 10000, 5000},
        {"switch", 5000, 10000, 5000, 328, true, 10000, 5000},
        {"switch", 5000, 10000, 5000, 205, true, 10000, 5000},
        {"download", 10000, 6000, 10000, 205, true, 10000, 6000},
        {"download", 10000, 6000, 10000, 205, false, 10000, 6000},
        {"download", 10000, 10000, 6000, 205, true, 10000, 6000},
        {"download", 10000, 10000, 6000, 205, false, 10000, 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.held << " -> " << c.sent << " quiet at " << c.quietAt
                                        << (c.taken ? " taken" : ""));
        basMorvanelSerial::ResetLinkState();
        control = std::make_unique<DriveControl>();
        control->SetManualStopWatch(true);
        drive::DriveOperation::Hooks hooks;
        hooks.page.SelectedNodeText = [this] { return node; };
        op = std::make_unique<drive::DriveOperation>(*control, ini, hooks);
        StartUp(c.settingsMax, c.held);
        std::vector<int32_t> falls;  // announced once the box was shown
        QObject::connect(&op->Scale(), &drive::SpeedScale::fell, [&](int32_t maximum) {
            if (!BoxTexts().isEmpty()) falls.push_back(maximum);
        });
        DriveParamsChanged = false;  // no question before the download
        bool quiet = false;
        link->SetResponder([&](const QByteArray& t) -> std::optional<serial::FakeSerialLink::Reply> {
            const int pke = static_cast<uint8_t>(t.at(3)) * 256 + static_cast<uint8_t>(t.at(4));
            if (!quiet && t.size() > 8 && (pke >> 12) == 14 && (pke & 0x7FF) == c.quietAt) {
                quiet = true;
                if (c.taken) drive.Answer(t);
            }
            if (quiet) return std::nullopt;
            return drive.Answer(t);
        });
        if (QLatin1String(c.path) == QLatin1String("switch")) {
            op->Scale().SwitchFeedback(true);
        } else {
            WorkingDriveParameters.SetByNumber(205, c.sent);
            op->DownloadGroupParameters();
        }
        const int drive205 = drive.values[205] / kMilli;
        EXPECT_EQ(drive205, c.taken && c.quietAt == 205 ? c.sent : c.held);
        EXPECT_FALSE(op->Scale().Settled());
        EXPECT_EQ(control->MaxRPM(), c.scale);
        EXPECT_EQ(WorkingMaxRPM(), c.working);
        control->setRPM(QString::number(WorkingMaxRPM()));
        control->ChangeRPM();
        EXPECT_LE(MotorRPM(*link, drive205), MaxRPM * 1.05);
        const QString told = QStringLiteral("The drive did not answer whether it took %1 RPM into parameter 205, so until "
                                            "205 is read again (Upload Group, or a restart) speeds are held to %2 RPM and "
                                            "may turn slower than shown.")
                                 .arg(c.sent)
                                 .arg(c.working);
        EXPECT_EQ(BoxTexts().count(told), 1) << BoxTexts().join('|').toStdString();
        const std::vector<int32_t> expected =
            c.working < std::min(c.settingsMax, c.held) ? std::vector<int32_t>{c.working} : std::vector<int32_t>{};
        EXPECT_EQ(falls, expected);
        boxes.Clear();

        quiet = false;
        link->SetResponder([this](const QByteArray& t) { return drive.Answer(t); });
        op->UploadGroupParameters();
        EXPECT_TRUE(op->Scale().Settled());
        ExpectScale(drive205, std::min(c.settingsMax, drive205));
        boxes.Clear();
    }
}

TEST(SetupDriveSettings, No202AfterAnEarlierReplyStillDropsTheDrive) {
    ResetSettings();
    drive::FakeDriveLink link;
    link.value = "50";  // left by an earlier read
    link.store["100"] = "1";
    dialogs::ScopedScriptedDialogs boxes;
    drive::DriveOperation op(link);
    op.SetupDrive();
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_FALSE(DriveHookedUp);
    EXPECT_FALSE(link.connected);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST(SetupDriveSettings, NoDriveTouchesNothing) {
    ResetSettings();
    DriveHookedUp = false;
    drive::FakeDriveLink link;
    dialogs::ScopedScriptedDialogs boxes;
    drive::DriveOperation op(link);
    op.SetupDrive();
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_TRUE(boxes.MessageBoxes().isEmpty());
    EXPECT_FALSE(DriveFeedbackOn);
    EXPECT_FLOAT_EQ(MaxFrequency, 75.1f);
}

TEST(SetupDriveSettings, SettingsHandedToTheLink) {
    struct Case {
        int16_t description;
        bool reverse;
        int type;
        bool clockwise;
    };
    const Case cases[] = {{0, false, 2, true}, {1, true, 0, false}, {2, false, 1, true}, {3, false, 7, true}};
    for (const auto& c : cases) {
        ResetSettings();
        DriveDescription = c.description;
        ReverseDriveDirection = c.reverse;
        CommPort = "3";
        DriveType = "07";
        SpeedRPMDelta = 12.5f;
        MaxRPM = 30000;
        drive::FakeDriveLink link;
        link.driveType = 7;  // a value the mapping never gives: shows "unchanged"
        link.store["100"] = "1";
        link.store["202"] = "60";
        link.store["205"] = "30000";
        dialogs::ScopedScriptedDialogs boxes;
        drive::DriveOperation op(link);
        op.SetupDrive();
        EXPECT_EQ(link.driveType, c.type) << c.description;
        EXPECT_EQ(link.clockwise, c.clockwise);
        EXPECT_EQ(link.commPort, "3");
        EXPECT_EQ(link.driveAddress, "07");
        EXPECT_FLOAT_EQ(link.speedDelta, 12.5f);
        EXPECT_EQ(link.maxRPM, 30000);
        EXPECT_TRUE(link.connected);
        EXPECT_FLOAT_EQ(MaxFrequency, 60.0f);
        EXPECT_TRUE(DriveFeedbackOn);
    }
}

// A drive that answers 202 but gives no value for 205 may hold any scale: no speed could be trusted,
// but the drive is connected and its motor read.
TEST(SetupDriveSettings, ADriveThatGivesNoMaximumReferenceIsNotUsable) {
    ResetSettings();
    DriveHookedUp = true;
    MaxRPM = 10000;
    drive::FakeDriveLink link;
    link.store["100"] = "1";
    link.store["202"] = "60";
    dialogs::ScopedScriptedDialogs boxes;
    drive::DriveOperation op(link);
    op.SetupDrive();
    EXPECT_TRUE(DriveHookedUp);
    EXPECT_TRUE(link.connected);
    EXPECT_FALSE(op.Scale().Usable());
    EXPECT_TRUE(op.Motor().Beating());
    ASSERT_EQ(boxes.MessageBoxes().size(), 1);
    EXPECT_EQ(boxes.MessageBoxes()[0].icon, "critical");
    EXPECT_TRUE(boxes.MessageBoxes()[0].text.startsWith("The drive is not used: speeds cannot be commanded in its scale.\r\n"))
        << boxes.MessageBoxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.MessageBoxes()[0].text.contains(QStringLiteral("gave no value for its maximum reference (parameter 205)")));
}

TEST(InitializeDrive, StopRampThenRampTimes) {
    ResetSettings();
    drive::FakeDriveLink link;
    drive::DriveOperation op(link);
    op.InitializeDrive(2.5f, 4);
    EXPECT_EQ(link.log, QStringList({"W210=10", "ramp207=2.5", "ramp208=4"}));
}

// A stop asked before or during one of the writes (inside an exchange, events run), as the run's rule
// tells it, leaves the rest unwritten.
TEST(InitializeDrive, NothingIsWrittenAfterAStop) {
    struct StoppingLink : drive::FakeDriveLink {
        QString stopAfter;  // the log entry after which the stop comes
        bool stopped = false;
        void Log(const QString& s) {
            drive::FakeDriveLink::Log(s);
            if (s == stopAfter) stopped = true;
        }
        QString WriteParameter() override {
            Log("W" + parameter + "=" + writeValue);
            return QString();
        }
        void SetRampUpValue(float seconds) override { Log("ramp207=" + QString::number(seconds)); }
        void SetRampDownValue(float seconds) override { Log("ramp208=" + QString::number(seconds)); }
    };
    const QStringList all{"W210=10", "ramp207=2.5", "ramp208=4"};
    for (int after = -1; after < 3; ++after) {
        ResetSettings();
        StoppingLink link;
        link.stopped = after < 0;
        if (after >= 0) link.stopAfter = all[after];
        drive::DriveOperation op(link);
        op.InitializeDrive(2.5f, 4, [&] { return link.stopped; });
        EXPECT_EQ(link.log, all.mid(0, after + 1)) << after;
    }
}

TEST(OilPump, OnBeforeTheWaitOffAfterIt) {
    common::FakeClock clock{1000, 10};
    common::ScopedClock scoped{clock};
    drive::FakeDriveLink link;
    QList<QPair<qint64, int>> outputs;
    drive::DriveOperation op(link, {{}, [&](int16_t index, int16_t state) {
                                        EXPECT_EQ(index, 1);
                                        outputs << qMakePair(clock.NowMs(), int(state));
                                    }, {}});
    op.OilPump(true, 3);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0], qMakePair(qint64(1000), 0));
    EXPECT_GE(clock.NowMs(), 4000);
    EXPECT_LT(clock.NowMs(), 4100);

    op.OilPump(false, 3);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_GE(outputs[1].first, outputs[0].first + 6000);
    EXPECT_EQ(outputs[1].second, -1);

    const qint64 now = clock.NowMs();
    op.OilPump(true, 0);
    op.OilPump(false, -2);
    EXPECT_EQ(clock.NowMs(), now);  // no wait at all
    EXPECT_EQ(outputs.size(), 4);
}

// The run holds the pump from its start to the end of its run-on, and only then: no output's timing
// switches it off meanwhile (the board's rule), and the run's own off is not held back.
TEST(OilPump, TheRunHoldsThePumpUntilItsRunOnHasEnded) {
    common::FakeClock clock{1000, 10};
    common::ScopedClock scoped{clock};
    drive::FakeDriveLink link;
    bool heldAtOff = true;
    drive::DriveOperation op(link, {{}, [&](int16_t, int16_t state) {
                                        if (state != 0) heldAtOff = basAnalogDriver::OilPumpHeld();
                                    }, {}});
    EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
    op.OilPump(true, 0);
    EXPECT_TRUE(basAnalogDriver::OilPumpHeld());
    op.OilPump(false, 1);
    EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
    EXPECT_FALSE(heldAtOff) << "the run's own off was held back";
}

}  // namespace

// The run-on's wait ends as soon as the run says the pump must stay on (a motor found turning): the
// output is not switched off, the run keeps its hold, and the next run-on switches it off as usual.
// The wait of the pump's start is not cut short by it.
TEST(OilPump, ARunOnEndedToKeepThePumpOnLeavesItOnAndHeld) {
    common::FakeClock clock{1000, 10};
    common::ScopedClock scoped{clock};
    drive::FakeDriveLink link;
    QList<int> outputs;
    drive::DriveOperation op(link, {{}, [&](int16_t, int16_t state) { outputs << state; }, {}});
    bool found = false;
    const auto foundTurning = [&] { return found; };
    EXPECT_TRUE(op.OilPump(true, 1, [] { return true; }));
    EXPECT_GE(clock.NowMs(), 2000);
    ASSERT_EQ(outputs, QList<int>{0});

    clock.onIdle = [&](qint64 now) { found = found || now >= 2500; };
    EXPECT_FALSE(op.OilPump(false, 3, foundTurning));
    EXPECT_LT(clock.NowMs(), 2600) << "the wait went on under the motor found turning";
    EXPECT_EQ(outputs, QList<int>{0}) << "the pump went off";
    EXPECT_TRUE(basAnalogDriver::OilPumpHeld());
    // Kept on when the program unloads at the same moment.
    basMorvanel::FormUnloading = true;
    EXPECT_FALSE(op.OilPump(false, 3, foundTurning));
    basMorvanel::FormUnloading = false;
    EXPECT_EQ(outputs, QList<int>{0});

    found = false;
    clock.onIdle = {};
    const qint64 confirmed = clock.NowMs();
    EXPECT_TRUE(op.OilPump(false, 3, foundTurning));
    EXPECT_GE(clock.NowMs(), confirmed + 3000);
    EXPECT_EQ(outputs, (QList<int>{0, -1}));
    EXPECT_FALSE(basAnalogDriver::OilPumpHeld());
}
