/*
 * Runs ScreenCharts on items built from records and reads the outcome back from both the records
 * and the widgets. Item makes a record, ChartsFixture holds the state, the two surfaces and the
 * objects under test, and Build puts the records on the screen. A test then calls the charts and
 * compares scales, label texts or the number of points drawn.
 */
#include "screens/screencharts.h"

#include "screens/itemsetup.h"
#include "screens/stripchartitem.h"

#include "controls/plotvane/graph.h"
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/strip.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "screens/screens_testing.h"

using namespace screens;
using records::ControlInfo;
using records::ControlKind;

namespace {
ControlInfo Item(ControlKind kind, int child, int signal) {
    ControlInfo r;
    r.ContainerInfoGood = true;
    r.ChildType = records::KindText(kind);
    r.ChildIndex = static_cast<int16_t>(child);
    r.Width = 3000;
    r.Height = 2000;
    r.Signal = static_cast<int16_t>(signal);
    r.NumSignals = 3;
    // The sets are shifted by 1000 each, 0 to 5000, 1000 to 6000 and 2000 to 7000, so the low
    // label alone tells which set is shown.
    for (int d = 1; d <= 3; ++d) {
        r.DataSetLow(d) = static_cast<float>(1000 * (d - 1));
        r.DataSetHigh(d) = static_cast<float>(1000 * (d - 1) + 5000);
        r.DataSetDescription(d) = QStringLiteral("Set %1").arg(d);
    }
    return r;
}

// The order of the members matters: items is built from state and the two widgets, and charts from
// state and items, so each has to be declared after what it refers to.
struct ChartsFixture {
    ChartsFixture() : items(state, &design, &cycle), charts(state, items) { items.SetLog([](const QString&) {}); }
    void Build(const QList<ControlInfo>& records) { BuildScreen(state, items, records); }
    ScreenState state;
    QWidget design, cycle;
    ScreenItems items;
    ScreenCharts charts;
};
}  // namespace

TEST(ScreenCharts, PositionItemsTakeTheCycleCounts) {
    struct Case {
        int n, highAlarm, lowAlarm;
    };
    // The counts 5 and 1 are the cases where rounding down makes both alarms meet: 4.5 and 4 give
    // 4, while 0.9 and 0.8 give 0.
    const Case cases[] = {{10, 9, 8}, {5, 4, 4}, {1, 0, 0}};
    // Seven differs from every step count above, so an item that took the wrong one of the two
    // counts is noticed. Its alarms are 6.3 and 5.6 rounded down.
    constexpr int kCycles = 7, kCyclesHigh = 6, kCyclesLow = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // A new fixture for each case, so that no scale from the case before can satisfy the
        // checks.
        ChartsFixture f;
        ControlInfo falling = Item(ControlKind::Car, 2, 9);
        falling.GaugeType = 3;  // zones that fall to the start of the scale
        QList<ControlInfo> records{Item(ControlKind::LCD, 1, 9), Item(ControlKind::Car, 1, 8), Item(ControlKind::LED, 1, 3),
                                   falling, Item(ControlKind::Prog1, 1, 9)};
        for (ControlInfo& r : records) {  // scales the update has to replace
            r.LowValue = 2;
            r.HighValue = 50;
            r.LowAlarm = 20;
            r.HighAlarm = 40;
        }
        f.Build(records);
        // Without changed cycle steps the call reports no change; the call after it does the work.
        EXPECT_FALSE(f.charts.UpdateControls(false, c.n, kCycles));
        EXPECT_TRUE(f.charts.UpdateControls(true, c.n, kCycles));
        // Records are numbered in the order of the list: 1 is the readout, 2 the rising gauge, 3
        // the light with another signal, 4 the falling gauge and 5 the bar.
        const ControlInfo& lcd = f.state.ActiveControls(1);
        EXPECT_EQ(lcd.HighValue, c.n);
        EXPECT_EQ(lcd.HighAlarm, c.highAlarm);
        EXPECT_EQ(lcd.LowAlarm, c.lowAlarm);
        EXPECT_EQ(lcd.LowValue, 0);
        EXPECT_EQ(f.state.ActiveControls(2).HighValue, kCycles);  // cycle position: the cycle count
        EXPECT_EQ(f.state.ActiveControls(3).HighValue, 50);       // other signals untouched

        // The widgets take the same scale: a rising gauge warns from the low alarm, a falling one
        // from the high alarm.
        const auto* rising = f.items.ElementAs<display::Car>(ControlKind::Car, 1);
        ASSERT_NE(rising, nullptr);
        EXPECT_EQ(rising->ScaleMin(), 0);
        EXPECT_EQ(rising->ScaleMax(), kCycles);
        EXPECT_EQ(rising->WarningLimit(), kCyclesLow);
        EXPECT_EQ(rising->DangerLimit(), kCyclesHigh);
        const auto* fallingGauge = f.items.ElementAs<display::Car>(ControlKind::Car, 2);
        ASSERT_NE(fallingGauge, nullptr);
        EXPECT_EQ(fallingGauge->ScaleMin(), 0);
        EXPECT_EQ(fallingGauge->ScaleMax(), c.n);
        // For 10 steps the falling gauge warns at 9 and signals danger at 8, the reverse of the
        // rising one.
        EXPECT_EQ(fallingGauge->WarningLimit(), c.highAlarm);
        EXPECT_EQ(fallingGauge->DangerLimit(), c.lowAlarm);
        const auto* bar = f.items.ElementAs<display::GTProgress>(ControlKind::Prog1, 1);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Min(), 0.f);
        EXPECT_EQ(bar->Max(), static_cast<float>(c.n));
    }
}

TEST(ScreenCharts, ScaleLabelsStepThroughTheDataSetsAndWrap) {
    ChartsFixture f;
    f.Build({Item(ControlKind::StripChart, 1, 0)});
    auto* frame = f.items.ElementAs<StripChartFrame>(ControlKind::StripChart, 1);
    QStringList lows;
    // Four steps over three data sets: the last one has to come round to the first set again.
    for (int i = 0; i < 4; ++i) {
        f.charts.ChangeStripChartLabels(1, 1, false);
        lows << frame->Tic(0)->text();
    }
    EXPECT_EQ(lows, (QStringList{"0", "1000", "2000", "0"}));
    EXPECT_EQ(frame->Chart()->Caption(), QStringLiteral("Set 1"));
    // With no channels the next set, 2, is past the count and wraps to 1. The call also takes the
    // record from ActiveControls, as on the cycle page.
    frame->Chart()->setNumChannels(0);
    f.charts.ChangeStripChartLabels(1, 1, true);
    EXPECT_EQ(f.charts.ScaleSet(1), 1);
}

TEST(ScreenCharts, ResetZeroesTextsAsTheirSignalSays) {
    ChartsFixture f;
    f.Build({Item(ControlKind::Text, 1, 16), Item(ControlKind::Text, 2, 3)});
    // Both labels first get a text other than zero, so the reset has something to replace.
    f.items.ElementAs<QLabel>(ControlKind::Text, 1)->setText(QStringLiteral("001:00:00"));
    f.items.ElementAs<QLabel>(ControlKind::Text, 2)->setText(QStringLiteral("55"));
    f.charts.ResetCycleScreenValues();
    EXPECT_EQ(f.items.ElementAs<QLabel>(ControlKind::Text, 1)->text(), QStringLiteral("000:00:00"));
    EXPECT_EQ(f.items.ElementAs<QLabel>(ControlKind::Text, 2)->text(), QStringLiteral("0"));
}

TEST(ScreenCharts, RunningTestMovesTheRPMGraphToItsStep) {
    ChartsFixture f;
    f.charts.ShowRPMGraphStep(2);  // no RPM graph on the screen: nothing to move
    f.Build({Item(ControlKind::RPMGraph, 1, 0)});
    // Loads three points; the calls that follow change only how many are drawn, first two and then
    // none.
    f.charts.UpdateRPMGraphs(3, {1000, 2000, 3000}, false, 10000);
    auto* graph = f.items.ElementAs<Graph>(ControlKind::RPMGraph, 1);
    ASSERT_NE(graph, nullptr);
    f.charts.ShowRPMGraphStep(2);
    EXPECT_EQ(graph->DataPointsToDisplay(), 2);
    f.charts.ResetCycleScreenValues();
    EXPECT_EQ(graph->DataPointsToDisplay(), 0);
}
