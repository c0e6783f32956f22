/*
 * Checks the data tables through their 1-based accessors: what a reallocation resets, how small
 * counts are raised, and which error a bad index or an oversized request gives. Each test builds
 * its own tables, so no state carries over.
 */
#include "controls/plotvane/graphdata.h"

#include "common/vberror.h"

#include <gtest/gtest.h>

using plotvane::GraphData;

TEST(GraphData, ReallocResetsEveryRowAndPoint) {
    GraphData d;
    d.Realloc(3, 4);
    d.Row(2).DataSetStyle = 3;
    d.Row(2).DataSetColor = 0xFF;
    d.Y(2, 3) = 7;
    d.X(2, 3) = 9;
    d.Realloc(3, 4);  // same counts still reset
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(d.Row(s).DataPointsToDisplay, 4);
        EXPECT_EQ(d.Row(s).DataSetStyle, plotvane::Line_sg_DataSetStyle);
        EXPECT_EQ(d.Row(s).DataSetColor, 0u);
        EXPECT_EQ(d.Row(s).DataSetBarColor, 0x8000000Fu);
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(d.X(s, p), float(p));
            EXPECT_EQ(d.Y(s, p), 0.0f);
        }
    }
}

TEST(GraphData, CountsBelowOneBecomeOne) {
    GraphData d;
    d.Realloc(0, -5);
    EXPECT_EQ(d.NumDataSets(), 1);
    EXPECT_EQ(d.NumDataPoints(), 1);
}

TEST(GraphData, OutsideTheTablesIsSubscriptError) {
    GraphData d;
    d.Realloc(2, 3);
    // With 2 sets of 3 points the valid pairs run from (1, 1) to (2, 3). Each pair here has one
    // index outside that range and the other inside it, so both bounds of both indexes are tried.
    for (auto [s, p] : {std::pair{0, 1}, {3, 1}, {1, 0}, {1, 4}, {-1, 2}}) {
        try {
            d.Y(s, p) = 1;
            ADD_FAILURE() << s << "," << p;
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), common::VbError::SubscriptOutOfRange);
        }
    }
    EXPECT_THROW(d.Row(0), common::VbError);
    EXPECT_THROW(d.Row(3), common::VbError);
}

TEST(GraphData, TooLargeAllocationKeepsTheOldTables) {
    GraphData d;
    d.Realloc(2, 3);
    d.Y(2, 3) = 5;
    d.Row(1).DataSetColor = 0xFF;
    try {
        // This asks for 32767 * 32767, over a billion points. The request has to fail before the
        // counts or the old contents change.
        d.Realloc(32767, 32767);
        FAIL() << "expected an error";
    } catch (const common::VbError& e) {
        EXPECT_EQ(e.Number(), common::VbError::OutOfMemory);
    }
    EXPECT_EQ(d.NumDataSets(), 2);
    EXPECT_EQ(d.NumDataPoints(), 3);
    EXPECT_EQ(d.Y(2, 3), 5.0f);
    EXPECT_EQ(d.Row(1).DataSetColor, 0xFFu);
}
