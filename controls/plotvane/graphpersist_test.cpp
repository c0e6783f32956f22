/*
 * Checks saving and loading of a Graph through in-memory property bags. Most of the tests write a
 * graph or a few raw keys into a bag, load a second graph from it and compare getters or stored
 * texts. Values equal to their defaults are absent from the bag, so the tests look at missing keys
 * as well as present ones. A recording bag at the end checks the order of the writes.
 */
#include "controls/plotvane/graph.h"

#include "common/propertybag.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using common::MemoryPropertyBag;

TEST(GraphPersist, EmptyStoreGivesTheStoreDefaults) {
    MemoryPropertyBag bag;
    Graph g;
    g.resize(40, 30);
    // Loading must not announce property changes, so the spy is attached before the read and has
    // to stay at zero.
    QSignalSpy spy(&g, &Graph::propertyChanged);
    g.ReadProperties(bag);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(g.NumDataSets(), 1);
    EXPECT_EQ(g.NumDataPoints(), 1);
    EXPECT_EQ(g.Xmin(), 0.0f);
    EXPECT_EQ(g.Xmax(), 100.0f);
    EXPECT_EQ(g.Ymin(), 0.0f);
    EXPECT_EQ(g.Ymax(), 100.0f);
    EXPECT_EQ(g.DataPointsToDisplay(), 1);
    EXPECT_EQ(g.DataSetStyle(), 1);
    EXPECT_EQ(g.DataSetColor(), 0u);
    EXPECT_EQ(g.DataSetLineWidth(), 1);
    EXPECT_EQ(g.DataSetBarColor(), 0x8000000Fu);
    EXPECT_FALSE(g.DrawMedian());
    EXPECT_EQ(g.XValue(), 1.0f);
    EXPECT_EQ(g.YValue(), 0.0f);
    EXPECT_TRUE(g.DrawAxes());
    EXPECT_EQ(g.NumXGridLines(), 9);
    EXPECT_EQ(g.NumYGridLines(), 9);
    EXPECT_EQ(g.XGridColor(), 0xFFFFFFu);
    EXPECT_EQ(g.YGridColor(), 0xFFFFFFu);
    EXPECT_FALSE(g.DrawXGrid());
    EXPECT_EQ(g.Appearance(), 2);
    EXPECT_EQ(g.Style(), 1);
    EXPECT_EQ(g.DataRevColor(), 0xFFFFFFu);
    EXPECT_TRUE(g.LoopGraph());
    // The raised frame shows the active border; the stored colour stays the store's default.
    EXPECT_EQ(g.BackColor(), 0x8000000Au);
    g.setStyle(0);
    EXPECT_EQ(g.BackColor(), 0x8000000Fu);
}

// A new graph starts with 0 grid lines and black grid colours, while the store defaults are 9 and
// white. The zeros therefore have to be written out, or a reload would turn them into 9 and white.
TEST(GraphPersist, NewInstanceSavesItsCreationGridValues) {
    Graph fresh;
    MemoryPropertyBag bag;
    fresh.WriteProperties(bag);
    EXPECT_EQ(bag.RawValue("NumYGridLines"), "0");
    EXPECT_EQ(bag.RawValue("NumXGridLines"), "0");
    EXPECT_TRUE(bag.Contains("XGridColor"));
    // The fallback of 1 differs from the expected 0, so a missing key would fail here.
    EXPECT_EQ(bag.ReadColor("YGridColor", 1), 0u);
    // Point 1 has X = 1, which equals its default, so no key is stored.
    EXPECT_FALSE(bag.Contains("XValue1_1"));
    Graph loaded;
    loaded.ReadProperties(bag);
    EXPECT_EQ(loaded.NumYGridLines(), 0);
    EXPECT_EQ(loaded.NumXGridLines(), 0);
    EXPECT_EQ(loaded.XGridColor(), 0u);
}

TEST(GraphPersist, RoundTripOfManySetsAndPoints) {
    Graph g;
    g.resize(50, 50);
    g.setNumDataSets(12);
    g.setNumDataPoints(400);
    g.setXmin(-5);
    g.setYmax(250.5f);
    for (int s = 1; s <= 12; ++s) {
        // The setters below act on the selected set, so the number has to be chosen first.
        g.setDataSetNumber(s);
        g.setDataSetStyle(s % 4);
        g.setDataSetColor(0x10101u * s);
        g.setDataSetLineStyle(s % 5);
        g.setDataSetLineWidth(1 + s % 3);
        g.setDataSetBarColor(0xFF0000 + s);
        g.setDrawMedian(s % 2);
        g.setDrawMin(s % 3 == 0);
        g.setDrawAve(true);
        g.setDegree(s % 3);
        g.setSigmas(s % 2);
        g.setDataPointsToDisplay(100 + s);
        // Steps through points 1, 8, 15 and so on up to 400, leaving the others at their reset
        // values. Point 2 is skipped, which the checks for absent keys rely on.
        for (int p = 1; p <= 400; p += 7) g.SetPoint(s, p, p * 0.5f, float(s * p) / 3);
    }
    // Replaces the 200 and 1600 that the loop gave this point with values that single precision
    // holds exactly.
    g.SetPoint(12, 400, 1234.5f, -7);
    g.setDrawXGrid(true);
    g.setNumXGridLines(4);
    g.setYGridColor(0xFF);
    g.setXTicSpacing(2.5f);
    g.setYTicWidth(0.25f);
    g.setLoopGraph(false);
    g.setDataRevColor(0xFF);
    g.setAppearance(1);

    MemoryPropertyBag bag;
    g.WriteProperties(bag);
    EXPECT_TRUE(bag.Contains("Sigmas11"));
    EXPECT_TRUE(bag.Contains("DataSetBarColor12"));
    EXPECT_TRUE(bag.Contains("XValue12_400"));
    EXPECT_TRUE(bag.Contains("YValue12_400"));
    EXPECT_FALSE(bag.Contains("XValue3_2"));  // still at its reset values
    EXPECT_FALSE(bag.Contains("YValue3_2"));
    EXPECT_FALSE(bag.Contains("DataSetColor13"));

    Graph h;
    // Selects set 0 so that the check after the load can tell a reset to 1 from a selection that
    // was kept.
    h.setDataSetNumber(0);
    h.ReadProperties(bag);
    EXPECT_EQ(h.DataSetNumber(), 1);
    EXPECT_EQ(h.DataPointNumber(), 1);
    MemoryPropertyBag again;
    h.WriteProperties(again);
    // Equal counts show that the second save neither dropped nor added keys on balance; the texts
    // below are then compared for a sample of them.
    EXPECT_EQ(again.Count(), bag.Count());
    for (const char* key : {"Xmin", "Ymax", "DataSetStyle7", "DataSetColor12", "DataSetLineWidth5", "DrawMedian3",
                            "Degree11", "DataPointsToDisplay9", "XValue12_400", "YValue5_8", "NumXGridLines",
                            "YGridColor", "XTicSpacing", "YTicWidth", "LoopGraph", "DataRevColor", "Appearance"})
        EXPECT_EQ(again.RawValue(key), bag.RawValue(key)) << key;
    EXPECT_FALSE(h.LoopGraph());
    EXPECT_EQ(h.DataRevColor(), 0xFFu);
    float x = 0, y = 0;
    h.GetPoint(12, 400, x, y);
    EXPECT_EQ(x, 1234.5f);
    EXPECT_EQ(y, -7.0f);
    h.setDataSetNumber(7);
    // Set 7 got style 7 % 4 = 3 and 100 + 7 = 107 points to display.
    EXPECT_EQ(h.DataSetStyle(), 3);
    EXPECT_EQ(h.DataPointsToDisplay(), 107);
}

TEST(GraphPersist, BackColorSavesTheShownColour) {
    Graph g;
    g.resize(20, 20);
    g.setBackColor(0xFF);  // hidden under the raised frame
    g.DrawBoarder();
    MemoryPropertyBag bag;
    g.WriteProperties(bag);
    EXPECT_EQ(bag.ReadColor("BackColor", 0), 0x8000000Au);
    Graph h;
    h.ReadProperties(bag);
    // The reloaded graph shows the frame colour even when flat, because that was the colour saved;
    // the 0xFF did not travel with it.
    h.setStyle(0);
    EXPECT_EQ(h.BackColor(), 0x8000000Au);

    // Without the frame the first graph shows its own 0xFF again, and this save stores it.
    g.setStyle(0);
    MemoryPropertyBag flat;
    g.WriteProperties(flat);
    EXPECT_EQ(flat.ReadColor("BackColor", 0), 0xFFu);
}

TEST(GraphPersist, CountsFromTheStoreAreAtLeastOneAndBoundTheKeysRead) {
    MemoryPropertyBag bag;
    bag.WriteInt("NumDataSets", 0, 1);
    bag.WriteInt("NumDataPoints", -3, 1);
    bag.WriteInt("DataPointsToDisplay1", 5, 1);
    Graph g;
    g.ReadProperties(bag);
    EXPECT_EQ(g.NumDataSets(), 1);
    EXPECT_EQ(g.NumDataPoints(), 1);
    EXPECT_EQ(g.DataPointsToDisplay(), 5);
    EXPECT_EQ(g.Median(1), 0.0f);  // reads the one point, not a missing one

    // With three sets in the store, the key for set 3 is read and the one for set 4 is left alone.
    MemoryPropertyBag three;
    three.WriteInt("NumDataSets", 3, 1);
    three.WriteLong("DataSetColor3", 0xFF, 0);
    three.WriteLong("DataSetColor4", 0xFF00, 0);
    Graph h;
    h.ReadProperties(three);
    EXPECT_EQ(h.NumDataSets(), 3);
    h.setDataSetNumber(3);
    EXPECT_EQ(h.DataSetColor(), 0xFFu);
}

namespace {

// Records the keys in the order they are written or removed.
class RecordingBag : public MemoryPropertyBag {
public:
    QStringList order;
    // Both overrides are needed: a value at its default removes its key and another value sets it,
    // yet both must appear in the order. Each passes on to the base, so the bag still stores.
    void SetRawValue(const QString& key, const QString& text) override {
        order << key;
        MemoryPropertyBag::SetRawValue(key, text);
    }
    void Remove(const QString& key) override {
        order << key;
        MemoryPropertyBag::Remove(key);
    }
};

}  // namespace

TEST(GraphPersist, WritesTheKeysInTheSavingOrder) {
    Graph g;
    // Two points show that X and Y alternate point by point.
    g.setNumDataPoints(2);
    RecordingBag bag;
    g.WriteProperties(bag);
    const QStringList expected = {
        "BackColor", "NumDataSets", "NumDataPoints", "Xmin", "Xmax", "Ymin", "Ymax",
        "DataPointsToDisplay1", "DataSetStyle1", "DataSetColor1", "DataSetLineStyle1", "DataSetLineWidth1",
        "DataSetBarColor1", "DrawMedian1", "DrawMin1", "DrawMax1", "DrawAve1", "DrawAveDeviation1", "Degree1",
        "Sigmas1", "XValue1_1", "YValue1_1", "XValue1_2", "YValue1_2",
        "DrawAxes", "DrawYGrid", "DrawXGrid", "NumYGridLines", "NumXGridLines", "XGridColor", "YGridColor",
        "XTicSpacing", "XTicHeight", "YTicSpacing", "YTicWidth", "Appearance", "Style", "DataRevColor",
        "LoopGraph"};
    // Comparing whole lists also catches a missing, extra or repeated key.
    EXPECT_EQ(bag.order, expected);
}
