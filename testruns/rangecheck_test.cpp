// The valve-train test's range-check question: asked when the first step's baseline spans too little,
// its lines broken as a message box breaks them, and Yes turns the check off for the test.
#include "testruns/runs_testing.h"

#include "common/scopedvalue_testing.h"
#include "platform/dialogs/scripteddialogs.h"

#include <gtest/gtest.h>

using namespace testruns;
using namespace testruns::testing;

TEST(RangeCheck, AFlatBaselineAsksAndYesTurnsTheCheckOff) {
    BasicRunsFixture<dialogs::ScopedScriptedDialogs> f;
    TestRunSubsystem& runs = f.Make();
    for (const int answer : {dialogs::vbNo, dialogs::vbYes}) {
        f.dialogs.Clear();
        f.dialogs.QueueAnswer(answer);
        runs.FindShiftValue();
        ASSERT_EQ(f.dialogs.MessageTexts().size(), 1);
        const QString text = f.dialogs.MessageTexts().first();
        EXPECT_TRUE(text.startsWith(QLatin1String("The Data Failed Range Checking!"))) << text.toStdString();
        EXPECT_EQ(text.count(QLatin1String("\r\n")), 2) << text.toStdString();
        EXPECT_TRUE(dialogs::BreaksAreCrLf(text)) << text.toStdString();
        EXPECT_EQ(runs.State().RangeCheckOn, answer != dialogs::vbYes);
    }
}

// A stop that has ended leaves the line free, with a drive or without one, whether it ended a test
// or came between tests: no test is in hand and the range check asks again.
TEST(RangeCheck, AskedAgainOnceAStopHasEnded) {
    for (const bool noDrive : {false, true})
        for (const bool inHand : {true, false}) {
            SCOPED_TRACE(noDrive ? "without a drive" : "with a drive");
            SCOPED_TRACE(inHand ? "a test's stop" : "a stop between tests");
            BasicRunsFixture<dialogs::ScopedScriptedDialogs> f;
            TestRunSubsystem& runs = f.Make();
            const testing_support::ScopedValue<bool> mode(basMorvanel::ValveTrainOnlyNoDrive, noDrive);
            if (inHand) RunOf(runs).Starting();
            else RunOf(runs).Ended();
            f.shell.page = QStringLiteral("Valve Train");
            f.drive.onStop = [&] { f.drive.stopped = true; };
            f.shell.PressStop();
            EXPECT_TRUE(f.drive.StopHoldsLine());
            f.RunStopSequence();
            ASSERT_FALSE(f.shell.TimerActive(core::ShellTimer::StopDrive));
            EXPECT_FALSE(f.drive.StopHoldsLine());
            EXPECT_TRUE(runs.NoTestInHand());
            f.dialogs.Clear();
            f.dialogs.QueueAnswer(dialogs::vbNo);
            runs.FindShiftValue();
            EXPECT_EQ(f.dialogs.MessageTexts().size(), 1);
        }
}
