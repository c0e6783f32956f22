// The valve-train test's range-check question: asked when the first step's baseline spans too little,
// its lines broken as a message box breaks them, and Yes turns the check off for the test.
#include "testruns/runs_testing.h"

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
