// The operator's Esc, Stop click, Space on a focused Stop, close box, the session's end (SIGTERM),
// SIGHUP, SIGQUIT and the X server going away, as real window-system input to the whole program on
// the simulated rig, during a manual test, at random moments (half of them inside a read of the
// motor speed): each puts the stop command on the line, the motor comes to rest, and the close box,
// the signals and the lost display end the program. The tool box's close
// box leaves the box and its Stop; a click on Next followed at once by pointer motion inside the
// longest hold still commands the step. The bound of 5 s is far above the aim, so a
// slow machine cannot fail it: the fault it catches is input that waits for some later event. The
// delays themselves are measured by bench/operatorinput_bench.
#include "operatorsession.h"

#include "records/controlinfo.h"
#include "screens/screenfile.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <string>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kBoundMs = 5000;
// A silent read re-sends its telegram ten times before it gives up; one that gives way to the stop
// is re-sent at most once or twice more (a margin for a slow machine).
constexpr int kReadsGivingWay = 5;

QString Figures(std::vector<qint64> ms) {
    if (ms.empty()) return QStringLiteral("none");
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("least %1 ms, median %2 ms, most %3 ms").arg(ms.front()).arg(ms[ms.size() / 2]).arg(ms.back());
}

// Trials in one program start: each starts a manual test and stops it by the input.
void StopTrials(OperatorSession::Input input, bool windowManager, int trials, unsigned seed, bool silentReads) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    OperatorSession s(windowManager);
    ASSERT_TRUE(s.Start(&why)) << why.toStdString();
    s.SetSilentReads(silentReads);
    std::mt19937 rng(seed);
    std::vector<qint64> delays;
    for (int i = 0; i < trials; ++i) {
        SCOPED_TRACE(testing::Message() << OperatorSession::Name(input) << " trial " << i << " seed " << seed);
        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        const OperatorSession::Outcome o = s.Trial(input, rng, kBoundMs);
        ASSERT_GE(o.stopMs, 0) << "no stop command within " << kBoundMs << " ms (inside a read: " << o.insideRead << ")\n"
                               << s.Diagnostics().toStdString();
        // Against a drive that leaves reads unanswered the read in flight gives way to the stop.
        if (silentReads)
            EXPECT_LE(o.readsBeforeStop, kReadsGivingWay) << "the read went on after the input\n" << s.Diagnostics().toStdString();
        ASSERT_TRUE(o.atRest) << s.Diagnostics().toStdString();
        EXPECT_TRUE(o.toolBoxKept) << "the tool box went with its close box during the test";
        delays.push_back(o.stopMs);
    }
    std::printf("%s, %s window manager%s: %s\n", OperatorSession::Name(input), windowManager ? "with" : "without",
                silentReads ? ", reads unanswered" : "", Figures(delays).toLocal8Bit().constData());
}

// One program start per trial: the input ends the program.
void EndingTrials(OperatorSession::Input input, int trials, unsigned seed) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    std::mt19937 rng(seed);
    std::vector<qint64> delays, questions;
    for (int i = 0; i < trials; ++i) {
        const bool windowManager = i % 2 == 1;
        SCOPED_TRACE(testing::Message() << OperatorSession::Name(input) << " trial " << i << " seed " << seed);
        OperatorSession s(windowManager);
        ASSERT_TRUE(s.Start(&why)) << why.toStdString();
        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        const OperatorSession::Outcome o = s.Trial(input, rng, kBoundMs);
        if (input == OperatorSession::Input::CloseBox) {
            ASSERT_GE(o.questionMs, 0) << "no question within " << kBoundMs << " ms\n" << s.Diagnostics().toStdString();
            questions.push_back(o.questionMs);
        } else {
            EXPECT_FALSE(o.asked) << "the end of the session asked";
        }
        ASSERT_GE(o.stopMs, 0) << "no stop command within " << kBoundMs << " ms\n" << s.Diagnostics().toStdString();
        EXPECT_TRUE(o.ended) << s.Diagnostics().toStdString();
        EXPECT_TRUE(o.atRest);
        // The end that nobody saw is told at the next start; the others told nothing (the drive confirmed).
        if (input == OperatorSession::Input::DisplayLost) {
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_EQ(o.kept.filter("because its display went away").size(), 1) << o.kept.join('\n').toStdString();
        } else {
            EXPECT_EQ(o.exitCode, 0);
            EXPECT_TRUE(o.kept.isEmpty()) << o.kept.join('\n').toStdString();
        }
        delays.push_back(o.stopMs);
    }
    std::printf("%s: stop %s; question %s\n", OperatorSession::Name(input), Figures(delays).toLocal8Bit().constData(),
                Figures(questions).toLocal8Bit().constData());
}

}  // namespace

// Groups of trials, each a few, so that each stays short; 40 trials in all.
struct Trials {
    OperatorSession::Input input;
    bool windowManager;  // for the inputs that end the program: every other start has one
    int count;
    unsigned seed;
    bool silentReads = false;  // the drive leaves its reads unanswered around the input
};

class OperatorInput : public ::testing::TestWithParam<Trials> {};

TEST_P(OperatorInput, PutsTheStopOnTheLineAndBringsTheMotorToRest) {
    const Trials& t = GetParam();
    if (OperatorSession::Ends(t.input))
        EndingTrials(t.input, t.count, t.seed);
    else
        StopTrials(t.input, t.windowManager, t.count, t.seed, t.silentReads);
}

using In = OperatorSession::Input;
std::string TrialsName(const ::testing::TestParamInfo<Trials>& info) {
    const char* inputs[] = {"Esc",          "StopClick", "CloseBox", "Sigterm", "SpaceOnStop", "ToolBoxClose",
                            "NextThenMove", "Sighup",    "Sigquit",  "DisplayLost"};
    return std::string(inputs[static_cast<int>(info.param.input)]) + (info.param.windowManager ? "WithWindowManager" : "") +
           (info.param.silentReads ? "SilentReads" : "") + "Seed" + std::to_string(info.param.seed);
}
INSTANTIATE_TEST_SUITE_P(Esc, OperatorInput,
                         ::testing::Values(Trials{In::Escape, false, 5, 1}, Trials{In::Escape, false, 5, 2},
                                           Trials{In::Escape, true, 3, 3}, Trials{In::Escape, true, 3, 4}),
                         TrialsName);
INSTANTIATE_TEST_SUITE_P(StopClick, OperatorInput,
                         ::testing::Values(Trials{In::StopButton, false, 5, 5}, Trials{In::StopButton, false, 5, 6},
                                           Trials{In::StopButton, true, 3, 7}, Trials{In::StopButton, true, 3, 8}),
                         TrialsName);
INSTANTIATE_TEST_SUITE_P(CloseBox, OperatorInput,
                         ::testing::Values(Trials{In::CloseBox, false, 2, 9}, Trials{In::CloseBox, false, 2, 10}),
                         TrialsName);
INSTANTIATE_TEST_SUITE_P(Sigterm, OperatorInput,
                         ::testing::Values(Trials{In::Terminate, false, 2, 11}, Trials{In::Terminate, false, 2, 12}),
                         TrialsName);
// Every other signal that ends the program, and the X server going away under it: the same one stop.
INSTANTIATE_TEST_SUITE_P(OtherEnds, OperatorInput,
                         ::testing::Values(Trials{In::Hangup, false, 2, 17}, Trials{In::Quit, false, 1, 18},
                                           Trials{In::DisplayLost, false, 2, 19}),
                         TrialsName);
INSTANTIATE_TEST_SUITE_P(SilentReads, OperatorInput,
                         ::testing::Values(Trials{In::Escape, false, 4, 13, true}, Trials{In::StopButton, false, 4, 14, true},
                                           Trials{In::Escape, true, 3, 15, true}, Trials{In::StopButton, true, 3, 16, true}),
                         TrialsName);
// The tool box in one program start each, with and without a window manager: a click on Next with
// the pointer moved away at once inside the longest hold (a read the drive leaves unanswered) still
// commands the step; Space with the focus on its Stop inside such a read puts the stop on the line;
// its close box leaves the box and its Stop, which then stops the test.
void ToolBoxTrials(bool windowManager) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    OperatorSession s(windowManager);
    ASSERT_TRUE(s.Start(&why)) << why.toStdString();
    std::mt19937 rng(windowManager ? 18 : 17);
    for (const In input : {In::NextThenMove, In::SpaceOnStop, In::ToolBoxClose}) {
        SCOPED_TRACE(OperatorSession::Name(input));
        s.SetSilentReads(input != In::ToolBoxClose);
        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        const OperatorSession::Outcome o = s.Trial(input, rng, kBoundMs);
        ASSERT_GE(o.stopMs, 0) << "nothing on the line within " << kBoundMs << " ms\n" << s.Diagnostics().toStdString();
        EXPECT_TRUE(o.toolBoxKept) << "the tool box went with its close box during the test";
        // Space on Stop: the read in flight gives way to the stop.
        if (input == In::SpaceOnStop) EXPECT_LE(o.readsBeforeStop, kReadsGivingWay) << s.Diagnostics().toStdString();
        ASSERT_TRUE(o.atRest) << s.Diagnostics().toStdString();
        std::printf("%s, %s window manager: %lld ms\n", OperatorSession::Name(input), windowManager ? "with" : "without",
                    static_cast<long long>(o.stopMs));
    }
}
TEST(OperatorInputToolBox, WithoutWindowManager) { ToolBoxTrials(false); }
TEST(OperatorInputToolBox, WithWindowManager) { ToolBoxTrials(true); }

// Download All Groups, Upload All Groups and Turn On Feedback from the drive page's menu, each followed
// inside it by the bar's Cycle and Start clicked where they stand: the bar shows locked, nothing
// starts (no speed telegram at all, so none before the command's last parameter telegram), and the
// command moves what it would alone. A few tries each (MORVANEL_X_TRIES sets how many), with a window
// manager, in one program start.
TEST(OperatorInputDriveCommands, NothingStartsInsideATransferOrTheFeedbackSwitch) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    OperatorSession s(true);
    ASSERT_TRUE(s.Start(&why)) << why.toStdString();
    using C = OperatorSession::DriveCommand;
    const int asked = qEnvironmentVariableIntValue("MORVANEL_X_TRIES");
    const int kTries = asked > 0 ? asked : 2;
    for (const C command : {C::DownloadAll, C::UploadAll, C::FeedbackOn}) {
        const char* name = command == C::DownloadAll ? "Download All" : command == C::UploadAll ? "Upload All" : "Feedback On";
        for (int i = 0; i < kTries; ++i) {
            SCOPED_TRACE(testing::Message() << name << " try " << i);
            const OperatorSession::CommandOutcome o = s.CommandThenCycleAndStart(command, &why);
            ASSERT_TRUE(o.ran) << why.toStdString();
            EXPECT_TRUE(o.clickedWhileLocked);
            EXPECT_EQ(o.speedsBeforeLast, 0) << s.Diagnostics().toStdString();
            EXPECT_EQ(o.speeds, 0) << s.Diagnostics().toStdString();
            // As alone: every parameter written (and read back) or read once.
            // (an exchange the rig answered late goes out again: at least once each)
            if (command == C::DownloadAll) EXPECT_GE(o.writes, 176);
            if (command == C::UploadAll) EXPECT_GE(o.reads, 176);
            if (command == C::FeedbackOn) EXPECT_GE(o.writes, 5);
            std::printf("%s: %d writes, %d reads, %d speed commands\n", name, o.writes, o.reads, o.speeds);
        }
    }
    // An edit in the drive list inside Download All Groups (double-click the value of 003, 12.5,
    // Enter) is dropped at the input: the drive, the page and the file end on one value.
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE(testing::Message() << "edit inside Download All, try " << i);
        const OperatorSession::EditOutcome o = s.EditInsideDownloadAll(&why);
        ASSERT_TRUE(o.ran) << why.toStdString();
        ASSERT_FALSE(o.driveValues.isEmpty()) << "003 never written\n" << s.Diagnostics().toStdString();
        const double file = o.fileValue.isEmpty() ? 0.0 : o.fileValue.toDouble();
        const double page = o.pageValue.section(QLatin1Char('_'), 0, 0).toDouble();
        for (const QString& raw : o.driveValues) EXPECT_EQ(raw.toLongLong(), std::llround(file * 1000)) << "the drive got " << raw.toStdString();
        EXPECT_DOUBLE_EQ(page, file) << "the page shows " << o.pageValue.toStdString() << ", the file holds " << o.fileValue.toStdString();
        std::printf("edit inside Download All: drive %s, page %s, file %s\n", o.driveValues.join(',').toLocal8Bit().constData(),
                    o.pageValue.toLocal8Bit().constData(), o.fileValue.toLocal8Bit().constData());
    }
}

namespace {

// A screen of read-outs of Actual RPM: an LCD whose band from 4000 RPM stops the test once it held
// for 3 s, a gauge, a bar and a strip chart; and steps of 3000 RPM and secondStep in the given mode.
void ReadoutScreenAndSteps(OperatorSession& s, int mode, float dwellSeconds, int secondStep) {
    records::ControlArray a;
    a.Resize(4);
    const auto place = [](records::ControlInfo& c, records::ControlKind kind, int left, int top, int width, int height) {
        c.ContainerInfoGood = true;
        c.ChildType = records::KindText(kind);
        c.ChildIndex = 1;
        c.Signal = 10;  // Actual RPM
        c.LowValue = 0;
        c.HighValue = 10000;
        c.LowAlarm = 9000;
        c.HighAlarm = 9500;
        c.NormalColor = 65280;
        c.Left = left;
        c.Top = top;
        c.Width = width;
        c.Height = height;
    };
    records::ControlInfo& lcd = a(1);
    place(lcd, records::ControlKind::LCD, 100, 100, 2500, 900);
    lcd.LowAlarm = 3900;
    lcd.HighAlarm = 4000;
    lcd.HighAlarmAction = 1;  // STOP
    lcd.HighAlarmColor = 255;
    place(a(2), records::ControlKind::Car, 2800, 100, 2000, 2000);
    place(a(3), records::ControlKind::Prog1, 5000, 100, 600, 2000);
    records::ControlInfo& strip = a(4);
    place(strip, records::ControlKind::StripChart, 100, 2300, 6000, 2500);
    strip.NumSignals = 1;
    strip.DataSetSignal(1) = 8;  // Actual RPM
    strip.DataSetLow(1) = 0;
    strip.DataSetHigh(1) = 10000;
    QString error;
    ASSERT_TRUE(screens::WriteControlsINI(s.Run().Path(QStringLiteral("Morvanel Controls Settings.dat")), a, 4, nullptr, &error))
        << error.toStdString();
    s.Run().WriteFile(QStringLiteral("Configurations/Cycle Configurations.xml"),
                      QStringLiteral("<CycleConfigData>\n<CycleConfigurations><RampUpTime>2</RampUpTime><RampDownTime>2</RampDownTime>"
                                     "<CycleInitialRamp>2</CycleInitialRamp></CycleConfigurations>\n"
                                     "<CycleOptions><NumberOfSteps>2</NumberOfSteps><NumberOfCycles>1</NumberOfCycles>"
                                     "<CycleType>%1</CycleType><DelayBeforeRead>%2</DelayBeforeRead>"
                                     "<NumberToAverage>1</NumberToAverage></CycleOptions>\n"
                                     "<RPMStepInfoSet1><Step_1_RPM>3000</Step_1_RPM><Step_2_RPM>%3</Step_2_RPM></RPMStepInfoSet1>\n"
                                     "</CycleConfigData>\n")
                          .arg(mode)
                          .arg(static_cast<double>(dwellSeconds))
                          .arg(secondStep)
                          .toUtf8());
    s.AddSettings("AlarmStopTime=3000\r\n");
}

// The line cut, the stop asked (or come by itself), every box left open, the line given back.
void ExpectCutLineOutcome(const OperatorSession::CutOutcome& o, OperatorSession& s, const char* way) {
    SCOPED_TRACE(way);
    ASSERT_GE(o.toldMs, 0) << "never told\n" << s.Diagnostics().toStdString();
    EXPECT_LE(o.toldMs, 6000);
    EXPECT_TRUE(o.boxShown) << s.Diagnostics().toStdString();
    ASSERT_GE(o.stopAfterGiveBackMs, 0) << "no stop telegram with the box open\n" << s.Diagnostics().toStdString();
    EXPECT_LE(o.stopAfterGiveBackMs, 3000);
    EXPECT_TRUE(o.atRestUnderBox);
    EXPECT_TRUE(o.ended) << s.Diagnostics().toStdString();
    const std::string cut = o.stopAfterCutMs >= 0 ? " (" + std::to_string(o.stopAfterCutMs) + " ms after the cut)" : "";
    std::printf("line cut, %s: told %lld ms after the stop was asked%s, stop at the drive %lld ms after the line came back\n",
                way, static_cast<long long>(o.toldMs), cut.c_str(), static_cast<long long>(o.stopAfterGiveBackMs));
}

// Every reply dropped 2.5 s: every read-out (at least `readouts` of them) shown stale within 2 s, the
// caption saying the speed is unknown, and fresh again once the replies are back. The
// screen's STOP band on the speed stops a test whose speed stays unknown 2 s past staleness: the
// silence ends before that, on a loaded machine too.
constexpr int kSilenceMs = 2500;
void ExpectReadoutsShowTheSilence(const OperatorSession::SilenceOutcome& o, OperatorSession& s, int readouts, const char* test) {
    SCOPED_TRACE(test);
    EXPECT_GE(o.readouts.size(), readouts) << o.readouts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(o.unmarked.isEmpty()) << "never shown stale: " << o.unmarked.join(QLatin1Char(',')).toStdString();
    EXPECT_GE(o.allMarkedMs, 0);
    EXPECT_LE(o.allMarkedMs, 2000);
    EXPECT_TRUE(o.told) << s.Diagnostics().toStdString();
    EXPECT_TRUE(o.currentAgain) << s.Diagnostics().toStdString();
    std::printf("replies dropped %d ms, %s: %lld read-outs (%s) shown stale after %lld ms; strip charts %s\n", kSilenceMs, test,
                static_cast<long long>(o.readouts.size()), o.readouts.join(QLatin1Char(',')).toLocal8Bit().constData(),
                static_cast<long long>(o.allMarkedMs), o.strips.join(QLatin1Char(',')).toLocal8Bit().constData());
}

}  // namespace

// A manual test of 3000 RPM, the line cut both ways, Esc: the caption says within 6 s that the drive
// does not answer and the message box comes; the line given back with the box left open, the stop
// telegram reaches the drive within 3 s and the motor comes to rest under the box. With and without a
// window manager. With one, in the same program start: Esc with an answering drive, where ACT RPM
// never reads 0 while the motor turns; every reply dropped for 2.5 s, where every read-out of the
// speed comes to show it stale within 2 s and the caption tells it; the same cut line with the
// tool box's Stop clicked, and with the stop asked by the screen's alarm band once the tool box's
// Next took the motor over it.
TEST(OperatorInputCutLine, TheStopGoesOnUnderTheBoxAndReachesTheDriveOnceTheLineIsBack) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    using By = OperatorSession::StopBy;
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        OperatorSession s(windowManager);
        s.UseRealBoxes();
        ReadoutScreenAndSteps(s, 0, 1, 4500);
        ASSERT_TRUE(s.Start(&why)) << why.toStdString();
        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        ExpectCutLineOutcome(s.CutLineTrial(By::Escape, 6000), s, windowManager ? "Esc, with a window manager" : "Esc");
        if (!windowManager) continue;

        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        const OperatorSession::ActRpmOutcome act = s.ActRpmAtStopTrial();
        EXPECT_GT(act.looks, 0) << s.Diagnostics().toStdString();
        EXPECT_EQ(act.zeroWhileTurning, 0) << "ACT RPM read 0 with the motor at " << act.fastestAtZero << " RPM";
        ASSERT_TRUE(act.atRest) << s.Diagnostics().toStdString();

        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        ASSERT_TRUE(s.WaitMotorAbove(2950, 30000)) << s.Diagnostics().toStdString();
        // The tool box, the LCD, the gauge and the bar (the strip chart takes no points during a test).
        ExpectReadoutsShowTheSilence(s.DroppedRepliesTrial(kSilenceMs), s, 4, "manual test");
        ExpectCutLineOutcome(s.CutLineTrial(By::ToolBoxStop, 6000), s, "the tool box's Stop");

        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        ASSERT_TRUE(s.WaitMotorAbove(2950, 30000)) << s.Diagnostics().toStdString();
        ASSERT_TRUE(s.NextStep()) << s.Diagnostics().toStdString();
        ExpectCutLineOutcome(s.CutLineTrial(By::Alarm, 6000, 4450), s, "an alarm");
    }
}

// An automatic test of 3000 and 3500 RPM, in one program start: every reply dropped 2.5 s in the
// first step show on every read-out; the last step ends and the stop begins with the line cut: the
// same as above.
TEST(OperatorInputCutLine, TheEndOfTheStepsStopsUnderTheBox) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    OperatorSession s(true);
    s.UseRealBoxes();
    ReadoutScreenAndSteps(s, 1, 8, 3500);
    ASSERT_TRUE(s.Start(&why)) << why.toStdString();
    ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
    ASSERT_TRUE(s.WaitMotorAbove(2950, 30000)) << s.Diagnostics().toStdString();
    // The strip chart takes no points during a test (the collected steps are stored): the others.
    ExpectReadoutsShowTheSilence(s.DroppedRepliesTrial(kSilenceMs), s, 4, "automatic test");
    ExpectCutLineOutcome(s.CutLineTrial(OperatorSession::StopBy::StepsEnd, 6000, 3450), s, "the end of the steps");
}

// Yes to leaving during Download All Groups by real input, the line working or cut just before, and
// SIGHUP (which asks nothing): the download stops at the next parameter (no telegram of a later one
// reaches the line, cut or not), the program ends, and the next start is left what was written.
TEST(OperatorInputLeaving, YesDuringDownloadAllStopsAtTheNextParameterAndEnds) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    using By = OperatorSession::LeaveBy;
    struct Case {
        By by;
        bool cut;
        const char* what;
    };
    for (const Case& c : {Case{By::Exit, false, "Exit, Yes"}, Case{By::Exit, true, "Exit, Yes, line cut"},
                          Case{By::CloseBox, true, "close box, Yes, line cut"}, Case{By::Hangup, false, "SIGHUP"}}) {
        SCOPED_TRACE(c.what);
        OperatorSession s(false);
        ASSERT_TRUE(s.Start(&why)) << why.toStdString();
        const OperatorSession::LeaveOutcome o = s.LeaveDuringDownloadAll(c.by, c.cut, &why);
        ASSERT_TRUE(o.underWay) << why.toStdString();
        EXPECT_TRUE(o.ended) << "the program stayed after the leave\n" << s.Diagnostics().toStdString();
        // After Exit's Yes (given between two parameters) none; after the close box's (which may be
        // asked with a parameter in flight) or the signal, the one in flight at most.
        EXPECT_LE(o.parametersAfter, c.by == By::Exit ? 0 : 1) << "the download went on after the leave:\n"
                                                                   << o.linesAfter.join('\n').toStdString();
        EXPECT_TRUE(o.kept.contains(QLatin1String(" of 176 written; not written: "))) << o.kept.toStdString();
        EXPECT_FALSE(o.kept.contains(QLatin1String("176 of 176"))) << o.kept.toStdString();
    }
}

// A test on a cut line, left by the close box at once or once the run's watch stopped it for the lost
// line, or after Esc by the close box or Exit while the stop sequence polls the silent drive: the
// question comes at once, the box that says the stop is not confirmed within a few seconds of it, and
// the program ends then; the stop command met the cut line. The bound is far above the aim and far
// below the whole poll of a silent drive (about 12 s a pass).
TEST(OperatorInputLeaving, OnACutLineTheWayOutIsAnsweredAndEndsWithinSeconds) {
    QString why;
    if (!OperatorSession::XAvailable(&why)) GTEST_SKIP() << why.toStdString() << ": real window-system input is not tested";
    constexpr int kLeaveBoundMs = 8000;
    using By = OperatorSession::LeaveBy;
    struct Case {
        By by;
        bool stopFirst;
        bool afterWatchStop;
        const char* what;
    };
    for (const Case& c : {Case{By::CloseBox, false, false, "close box"},
                          Case{By::CloseBox, false, true, "the watch's stop, then the close box"},
                          Case{By::CloseBox, true, false, "Esc, then the close box"},
                          Case{By::Exit, true, false, "Esc, then Exit"}}) {
        SCOPED_TRACE(c.what);
        OperatorSession s(false);
        ASSERT_TRUE(s.Start(&why)) << why.toStdString();
        ASSERT_TRUE(s.StartTest(&why)) << why.toStdString();
        ASSERT_TRUE(s.WaitMotorAbove(1000, 30000)) << s.Diagnostics().toStdString();
        const OperatorSession::CutLeaveOutcome o = s.LeaveOnCutLine(c.by, c.stopFirst, c.afterWatchStop, 30000);
        ASSERT_GE(o.questionMs, 0) << "no question\n" << s.Diagnostics().toStdString();
        EXPECT_LE(o.questionMs, kBoundMs) << "the question waited on the silent drive";
        ASSERT_GE(o.toldMs, 0) << "the unconfirmed stop was not told\n" << s.Diagnostics().toStdString();
        EXPECT_LE(o.toldMs, kLeaveBoundMs);
        ASSERT_GE(o.endedMs, 0) << "the program stayed\n" << s.Diagnostics().toStdString();
        EXPECT_LE(o.endedMs, kLeaveBoundMs);
        EXPECT_TRUE(o.stopMetCut);
        // The motor turned when the drive last answered: the stop is told as not confirmed.
        EXPECT_TRUE(o.told.contains(QLatin1String("has not confirmed the stop"))) << o.told.toStdString();
        std::printf("%s, on a cut line: question %lld ms, told %lld ms, ended %lld ms\n", c.what,
                    static_cast<long long>(o.questionMs), static_cast<long long>(o.toldMs), static_cast<long long>(o.endedMs));
    }
}
