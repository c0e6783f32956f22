/*
 * Checks the graph through its public members: start values, bounds and errors, resets, change
 * notices, access by name, statistics, background colour, mouse coordinates and the about box.
 * Most tests build a fresh Graph, so none depends on another's state. ErrorOf turns a raised error
 * into its number, with 0 for none, and a QSignalSpy on propertyChanged shows which writes were
 * announced. Where a spy is created or cleared after the setup calls, the notices from those calls
 * stay out of the count.
 */
#include "common/testing.h"
#include "controls/plotvane/graph.h"

#include "common/vberror.h"
#include "platform/dialogs/scripteddialogs.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testing_support::ErrorOf;

// Takes the member name from each recorded signal in the order emitted, so one list comparison
// checks names, order and count together.
QStringList Notices(QSignalSpy& spy) {
    QStringList names;
    for (const auto& args : spy) names << args.at(0).toString();
    return names;
}

}  // namespace

// Pins the defaults held in DataSetRow and GraphSettings, together with the one set and one point
// that GraphData makes for itself.
TEST(Graph, CreationValues) {
    Graph g;
    EXPECT_EQ(g.NumDataSets(), 1);
    EXPECT_EQ(g.NumDataPoints(), 1);
    EXPECT_EQ(g.DataSetNumber(), 1);
    EXPECT_EQ(g.DataPointNumber(), 1);
    EXPECT_EQ(g.Xmin(), 0.0f);
    EXPECT_EQ(g.Xmax(), 100.0f);
    EXPECT_EQ(g.Ymax(), 100.0f);
    EXPECT_EQ(g.Appearance(), 2);
    EXPECT_EQ(g.Style(), 1);
    EXPECT_TRUE(g.LoopGraph());
    EXPECT_TRUE(g.DrawAxes());
    EXPECT_EQ(g.DataRevColor(), 0xFFFFFFu);
    EXPECT_EQ(g.NumXGridLines(), 0);
    EXPECT_EQ(g.NumYGridLines(), 0);
    EXPECT_EQ(g.XGridColor(), 0u);
    EXPECT_EQ(g.DataSetStyle(), 1);
    EXPECT_EQ(g.DataSetBarColor(), 0x8000000Fu);
    // X starts at the point's own number, hence 1 for point 1 and not 0.
    EXPECT_EQ(g.XValue(), 1.0f);
    EXPECT_EQ(g.DataPointsToDisplay(), 1);
}

// Both counts are raised to at least 1, and a count write puts rows and points back to their start
// values.
TEST(Graph, CountWritesBoundAndResetEverything) {
    Graph g;
    g.setNumDataSets(0);
    EXPECT_EQ(g.NumDataSets(), 1);
    g.setNumDataPoints(-5);
    EXPECT_EQ(g.NumDataPoints(), 1);

    g.setNumDataSets(2);
    g.setNumDataPoints(10);
    g.setDataSetNumber(2);
    g.setDataSetStyle(3);
    g.setDataSetColor(0xFF);
    g.setDataSetLineWidth(4);
    g.setDrawMin(true);
    g.setDegree(2);
    g.setDataPointsToDisplay(3);
    // Moves point 5 off its start value, so the loop below can show that the reset reached the
    // point tables as well as the row.
    g.SetPoint(2, 5, 50, 60);
    g.setNumDataPoints(10);  // unchanged count still resets
    // The selector survives the reset, so the checks that follow still read set 2.
    EXPECT_EQ(g.DataSetNumber(), 2);
    EXPECT_EQ(g.DataSetStyle(), 1);
    EXPECT_EQ(g.DataSetColor(), 0u);
    EXPECT_EQ(g.DataSetLineWidth(), 1);
    EXPECT_FALSE(g.DrawMin());
    EXPECT_EQ(g.Degree(), 0);
    // The reset value is the point count, 10, and neither the 3 written above nor the row's
    // initial 1.
    EXPECT_EQ(g.DataPointsToDisplay(), 10);
    for (int p = 1; p <= 10; ++p) {
        g.setDataPointNumber(p);
        EXPECT_EQ(g.XValue(), float(p));
        EXPECT_EQ(g.YValue(), 0.0f);
    }
}

TEST(Graph, SelectorBoundsAndOutOfRangeSets) {
    Graph g;
    g.setNumDataSets(3);
    g.setDataSetNumber(7);
    EXPECT_EQ(g.DataSetNumber(), 3);
    // The lower bound is 0 and not 1, which lets the selector point at no set.
    g.setDataSetNumber(-2);
    EXPECT_EQ(g.DataSetNumber(), 0);
    // Created after the selector writes, so a notice from one of the failing writes below would be
    // the first thing counted.
    QSignalSpy spy(&g, &Graph::propertyChanged);
    EXPECT_EQ(ErrorOf([&] { g.DataSetColor(); }), common::VbError::SubscriptOutOfRange);
    EXPECT_EQ(ErrorOf([&] { g.setDataSetColor(5); }), common::VbError::SubscriptOutOfRange);
    EXPECT_EQ(ErrorOf([&] { g.setXValue(5); }), common::VbError::SubscriptOutOfRange);
    EXPECT_EQ(spy.count(), 0);

    g.setDataSetNumber(5);  // bounded to 3
    g.setNumDataSets(2);    // selector keeps 3, past the sets
    EXPECT_EQ(g.DataSetNumber(), 3);
    EXPECT_EQ(ErrorOf([&] { g.setDegree(1); }), common::VbError::SubscriptOutOfRange);
    // Writing the selector again brings it back within the two sets, and the same call then
    // succeeds.
    g.setDataSetNumber(2);
    EXPECT_EQ(ErrorOf([&] { g.setDegree(1); }), 0);

    g.setNumDataPoints(4);
    g.setDataPointNumber(9);
    EXPECT_EQ(g.DataPointNumber(), 4);
    g.setDataPointNumber(0);
    EXPECT_EQ(ErrorOf([&] { g.YValue(); }), common::VbError::SubscriptOutOfRange);
}

TEST(Graph, LowerBoundsAndOverflow) {
    Graph g;
    // Too small values are corrected silently here, in contrast to values beyond 16 bits further
    // down, which raise.
    g.setDataSetLineWidth(0);
    EXPECT_EQ(g.DataSetLineWidth(), 1);
    g.setDataSetLineWidth(-4);
    EXPECT_EQ(g.DataSetLineWidth(), 1);
    g.setDegree(-3);
    EXPECT_EQ(g.Degree(), 0);
    g.setSigmas(-1);
    EXPECT_EQ(g.Sigmas(), 0);

    // More than the single point that exists; it is stored all the same.
    g.setDataPointsToDisplay(7);
    QSignalSpy spy(&g, &Graph::propertyChanged);
    // 40000 and 32768 lie above the 16-bit maximum of 32767, and -40000 lies below the minimum of
    // -32768.
    EXPECT_EQ(ErrorOf([&] { g.setDataPointsToDisplay(40000); }), common::VbError::Overflow);
    EXPECT_EQ(ErrorOf([&] { g.setStyle(-40000); }), common::VbError::Overflow);
    EXPECT_EQ(ErrorOf([&] { g.setDataSetStyle(32768); }), common::VbError::Overflow);
    // A refused write must leave the old value and emit no notice.
    EXPECT_EQ(g.DataPointsToDisplay(), 7);
    EXPECT_EQ(g.Style(), 1);
    EXPECT_EQ(spy.count(), 0);
    g.setDataSetStyle(99);  // any 16-bit value is stored
    EXPECT_EQ(g.DataSetStyle(), 99);
}

TEST(Graph, TooLargeCountKeepsTablesAndReportsError) {
    Graph g;
    g.setNumDataSets(2);
    g.setNumDataPoints(5);
    g.SetPoint(2, 5, 1, 9);
    QSignalSpy spy(&g, &Graph::propertyChanged);
    g.setNumDataSets(32767);  // 32767 x 5 fits
    g.setNumDataSets(2);
    g.SetPoint(2, 5, 1, 9);
    // Drops the notices of the two successful count writes, so the list at the end covers just the
    // next step.
    spy.clear();
    // The first write needs 2 x 32767 = 65534 cells and succeeds. The second would need 32767 x
    // 32767 = 1073676289 cells, above the limit of 33554432, and raises.
    EXPECT_EQ(ErrorOf([&] { g.setNumDataPoints(32767); g.setNumDataSets(32767); }),
              common::VbError::OutOfMemory);
    // The failed write keeps the two sets, while the point count from the write before it stands.
    EXPECT_EQ(g.NumDataSets(), 2);
    EXPECT_EQ(g.NumDataPoints(), 32767);
    EXPECT_EQ(Notices(spy), QStringList{"NumDataPoints"});
}

TEST(Graph, SetPointAndGetPoint) {
    Graph g;
    g.setNumDataSets(2);
    g.setNumDataPoints(3);
    QSignalSpy spy(&g, &Graph::propertyChanged);
    g.SetPoint(2, 3, 1.5f, -2.5f);
    g.SetPoint(0, 1, 9, 9);  // ignored
    g.SetPoint(1, 4, 9, 9);  // ignored
    // Neither a stored point nor an ignored one emits a notice.
    EXPECT_EQ(spy.count(), 0);
    float x = 42, y = 43;
    g.GetPoint(2, 3, x, y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.5f);
    // Fresh marker values show that a point outside the tables leaves both variables untouched.
    x = 42, y = 43;
    g.GetPoint(0, 1, x, y);
    g.GetPoint(1, 4, x, y);
    EXPECT_EQ(x, 42.0f);
    EXPECT_EQ(y, 43.0f);
    // Point 3 of set 1 was never written, so its X is still its point number.
    g.GetPoint(1, 3, x, y);
    EXPECT_EQ(x, 3.0f);

    // Both selectors are still 1, so this changes X of point 1 in set 1 from 1 to 7 and is
    // announced.
    g.setXValue(7);
    EXPECT_EQ(Notices(spy), QStringList{"XValue"});
}

TEST(Graph, EveryChangeNotifiesWithTheMemberNameAndAnEqualWriteNothing) {
    Graph g;
    QSignalSpy spy(&g, &Graph::propertyChanged);
    const char* names[] = {"Xmin", "Xmax", "Ymin", "Ymax", "LoopGraph", "DrawAxes", "XTicSpacing", "NumYGridLines",
                           "YGridColor", "DataSetColor", "Sigmas", "DrawAveDeviation", "BackColor", "Style"};
    QList<QVariant> written;
    for (const char* n : names) {
        const QVariant now = g.GetMember(QString::fromLatin1(n));
        // Flips a bool and adds 1 to a number, so each write differs from the present value and
        // must notify.
        written << (now.typeId() == QMetaType::Bool ? QVariant(!now.toBool()) : QVariant(now.toDouble() + 1));
        g.SetMember(QString::fromLatin1(n), written.last());
    }
    QStringList expected;
    for (const char* n : names) expected << QString::fromLatin1(n);
    EXPECT_EQ(Notices(spy), expected);

    spy.clear();
    // Repeats the values written rather than those read back, because BackColor can read
    // differently from what was stored.
    for (size_t i = 0; i < std::size(names); ++i) g.SetMember(QString::fromLatin1(names[i]), written[int(i)]);
    EXPECT_EQ(spy.count(), 0);  // the same values again
}

TEST(Graph, MembersByNameIgnoreCase) {
    Graph g;
    g.SetMember("xMax", 250);
    g.SetMember("yMin", -3.5);
    g.SetMember("XMIN", QStringLiteral("12"));
    g.SetMember("drawxgrid", true);
    g.SetMember("datasetcolor", -2147483633.0);  // a system colour passed as a signed 32-bit value
    EXPECT_EQ(g.Xmax(), 250.0f);
    EXPECT_EQ(g.Ymin(), -3.5f);
    EXPECT_EQ(g.Xmin(), 12.0f);
    EXPECT_TRUE(g.DrawXGrid());
    // -2147483633 + 4294967296 = 2147483663, which is 0x8000000F.
    EXPECT_EQ(g.DataSetColor(), 0x8000000Fu);
    EXPECT_EQ(g.GetMember("YMAX").toFloat(), 100.0f);
    EXPECT_EQ(g.GetMember("numdatasets").toInt(), 1);
    EXPECT_EQ(ErrorOf([&] { g.SetMember("NoSuchMember", 1); }), 438);
    EXPECT_EQ(ErrorOf([&] { g.SetMember("Style", 70000); }), common::VbError::Overflow);
}

TEST(Graph, StatisticsMembersTakeTheSetNumber) {
    Graph g;
    g.setNumDataSets(2);
    g.setNumDataPoints(8);
    // The mean is 5 and the squared deviations add up to 32, so the variance is 32 / 8 = 4 and its
    // root 2; both are exact as floats and can be compared with EXPECT_EQ.
    const float y[] = {2, 4, 4, 4, 5, 5, 7, 9};
    for (int p = 1; p <= 8; ++p) g.SetPoint(2, p, float(p), y[p - 1]);
    EXPECT_EQ(g.Variance(2), 4.0f);
    EXPECT_EQ(g.StandardDeviation(2), 2.0f);
    EXPECT_EQ(g.Skew(2), 2.625f);
    EXPECT_EQ(g.Median(2), 4.5f);
    EXPECT_EQ(g.Maximum(2), 9.0f);
    // Set numbers below and above the two sets give 0 instead of an error, even for Skew.
    for (int d : {0, 3, -1}) {
        EXPECT_EQ(g.Minimum(d), 0.0f);
        EXPECT_EQ(g.StandardDeviation(d), 0.0f);
        EXPECT_EQ(g.Skew(d), 0.0f);
    }
    EXPECT_EQ(ErrorOf([&] { g.Skew(1); }), common::VbError::DivisionByZero);  // all Y 0
}

TEST(Graph, BackColorRule) {
    Graph g;
    g.resize(40, 30);
    // New instance switched to Flat before any BackColor: black.
    g.setAppearance(plotvane::Flat);
    EXPECT_EQ(g.BackColor(), 0u);

    g.setAppearance(plotvane::ThreeD);
    g.setStyle(plotvane::Raised);
    EXPECT_EQ(g.BackColor(), 0x8000000Au);
    g.setBackColor(0xFF);
    // The raised three-dimensional look keeps its own background; the 0xFF just written is
    // remembered and appears with StyleNone below.
    EXPECT_EQ(g.BackColor(), 0x8000000Au);
    g.setStyle(plotvane::StyleNone);
    EXPECT_EQ(g.BackColor(), 0xFFu);
    g.setBackColor(0xFF00);
    EXPECT_EQ(g.BackColor(), 0xFF00u);
    // An appearance outside the enumeration keeps the background.
    g.setAppearance(7);
    g.setBackColor(0x123456);
    EXPECT_EQ(g.BackColor(), 0xFF00u);
}

TEST(Graph, MouseEventsReportTheSurfaceCoordinates) {
    Graph g;
    // With axis limits of 0 to 100, a widget of 100 x 100 pixels makes one pixel equal one graph
    // unit.
    g.resize(100, 100);
    g.setAppearance(0);
    g.show();
    float lastX = 0, lastY = 0;
    short lastButton = 0;
    QObject::connect(&g, &Graph::MouseDown, [&](short& b, short&, float& x, float& y) {
        lastButton = b;
        lastX = x;
        lastY = y;
    });
    g.DrawGraph();
    QTest::mousePress(&g, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(25, 75));
    EXPECT_EQ(lastButton, 1);
    EXPECT_NEAR(lastX, 25, 0.01);
    // Y grows upward in graph units: 75 pixels from the top is 100 - 75 = 25.
    EXPECT_NEAR(lastY, 25, 0.01);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(25, 75));
    // The remembered graph scale comes back after the event.
    QTest::mousePress(&g, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(50, 50));
    EXPECT_EQ(lastButton, 2);
    EXPECT_NEAR(lastX, 50, 0.01);
    QTest::mouseRelease(&g, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(50, 50));

    g.setStyle(0);  // the frame drawing puts the surface in twips
    QTest::mousePress(&g, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(25, 75));
    // At 15 twips per pixel, 25 pixels become 375 and 75 become 1125; Y now counts downward from
    // the top.
    EXPECT_NEAR(lastX, 375, 0.01);
    EXPECT_NEAR(lastY, 1125, 0.01);
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(25, 75));
}

TEST(Graph, ShowAboutShowsTheVersionLabel) {
    dialogs::ScopedScriptedDialogs scripted;
    QString label;
    // Queued before ShowAbout, so that the callback is ready to inspect and accept the modal
    // dialog when it opens.
    scripted.QueueModal([&](QDialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text().startsWith("Graph")) label = l->text();
        return int(QDialog::Accepted);
    });
    Graph g;
    g.ShowAbout();
    EXPECT_EQ(label, "Graph 1.0");
}
