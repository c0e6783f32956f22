// An automatic test stopped by an alarm after three steps, by real window-system input: the bar's
// Cycle and Start clicked through the X server under openbox, the program in this process on the
// simulated rig (this test program run again as a child on a private X server). Steps 500, 1000 and
// 1500 with 5 s dwells, then 2500 through the band from 1800 RPM: the alarm's box comes, then the
// save dialog, answered OK, and the file holds the three steps read.
#include "alarmscreen_testing.h"
#include "testrun_rig.h"
#include "xchild_testing.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "platform/display/gtgrouplist.h"
#include "records/cyclefile.h"

#include <QDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace basMorvanel;

namespace {

constexpr const char* kChildVariable = "MORVANEL_ALARMSTOP_X_CHILD";

// The bar's button of this caption, shown.
QToolButton* BarButton(TestRunRig& rig, const QString& caption) {
    display::GTGroupList* bar = rig.Window().Ui().GTList;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->isVisible() && bar->CaptionOf(b) == caption) return b;
    return nullptr;
}

}  // namespace

TEST(AlarmStopX, ChildAnAutomaticTestStoppedAfterThreeStepsOffersItsData) {
    if (!xchild::InChild(kChildVariable)) GTEST_SKIP() << "runs as the child of the test below";
    ASSERT_TRUE(xinput::Open());
    TestRunRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error, [](const QString& folder) { alarmtrial::AlarmScreen(folder); })) << error.toStdString();
    EnableCycleNumberSeconds = false;
    EnableExtraPauseCycleTest = false;
    ASSERT_TRUE(rig.WaitFor([&] { return xchild::Exposed(&rig.Window()) && BarButton(rig, QStringLiteral("Cycle")); }, 30000));
    xchild::ClickOn(*BarButton(rig, QStringLiteral("Cycle")));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Window().CurrentPage() == QLatin1String("Cycle"); }, 30000))
        << "the click on Cycle did not show the cycle page";
    alarmtrial::Steps(rig.Runs().Cycle(), records::AutomaticStep, {500, 1000, 1500, 2500});
    rig.Runs().Cycle().info.DelayBeforeRead = 5;  // the alarm cuts the fourth dwell seconds short
    LastCycleDataDirectory = rig.DataPath(QStringLiteral("cycle data"));
    QDir().mkpath(LastCycleDataDirectory);
    rig.AnswerSaveDialog(true);
    QToolButton* start = nullptr;
    ASSERT_TRUE(rig.WaitFor([&] { return (start = BarButton(rig, QStringLiteral("Start"))) && start->isEnabled(); }, 30000));
    xchild::ClickOn(*start);
    ASSERT_TRUE(rig.WaitFor([] { return !TestStopped(); }, 30000)) << "the click on Start started no test";
    ASSERT_TRUE(rig.WaitFor([] { return TestStopped(); }, 90000)) << "the test did not end";
    alarmtrial::ExpectThreeStepsOfFourStored(rig.Dialogs().MessageTexts(), LastCycleDataDirectory);
    EXPECT_FALSE(rig.TestLocked());
}

TEST(AlarmStopX, AnAutomaticTestStoppedAfterThreeStepsOffersItsData) {
    if (xchild::InChild(kChildVariable)) GTEST_SKIP() << "the parent's test";
    xchild::RunChild(kChildVariable, "AlarmStopX.ChildAnAutomaticTestStoppedAfterThreeStepsOffersItsData");
}
