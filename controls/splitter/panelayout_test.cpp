/*
 * Checks the pane arithmetic against hand-computed twips, without creating a widget. Tag reading
 * comes first, then the arrangement passes, then finding and moving a sash. Each arrangement uses
 * a sash size of 40, so the space to share is the total less 40 for each gap between visible
 * panes, or zero if that is negative.
 */
#include "controls/splitter/panelayout.h"

#include <gtest/gtest.h>

using namespace splitter;

namespace {

// The default limits lie outside the totals used below, so a test names only the limits that
// matter to it.
PaneExtent Pane(float current, float mn = 0, float mx = 10000, bool visible = true) {
    PaneExtent p;
    p.visible = visible;
    p.current = current;
    p.paneMin = mn;
    p.paneMax = mx;
    return p;
}

}  // namespace

TEST(PaneTag, ValuesAreFoundWithoutRegardToCaseAndEndAtTheSemicolon) {
    struct Case {
        const char* tag;
        const char* key;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"PaneNum=2;PaneMin=600;PaneMax=4000;", "PaneMin", QStringLiteral("600")},
        {"name panenum=3;other", "PaneNum", QStringLiteral("3")},
        {"PaneMax=4000", "PaneMax", std::nullopt},      // no ";" behind the value
        {"PaneMin=600;", "PaneMax", std::nullopt},      // key missing
        {"PaneNum=;", "PaneNum", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagValue(QString::fromLatin1(c.tag), QString::fromLatin1(c.key)), c.value) << c.tag;
    }
}

TEST(PaneTag, DeclarationDefaultsAndUnusablePaneNumbers) {
    auto d = ParsePaneTag(QStringLiteral("PaneNum=2;PaneMin=600;PaneMax=4000;"));
    EXPECT_EQ(d.paneNum, 2);
    EXPECT_FLOAT_EQ(d.paneMin, 600);
    EXPECT_FLOAT_EQ(d.paneMax, 4000);

    d = ParsePaneTag(QStringLiteral("PaneNum=1;PaneMax=4000"));
    EXPECT_EQ(d.paneNum, 1);
    EXPECT_FLOAT_EQ(d.paneMin, 0);
    EXPECT_FLOAT_EQ(d.paneMax, 10000);  // no ";" gives the default

    // 40000 lies above the 16-bit limit of 32767, and the last text lacks the closing semicolon.
    for (const char* tag : {"", "PaneMin=5;", "PaneNum=abc;", "PaneNum=40000;", "PaneNum=1"}) {
        EXPECT_FALSE(ParsePaneTag(QString::fromLatin1(tag)).paneNum.has_value()) << tag;
    }
}

TEST(ArrangePanes, KeepsCurrentExtentsAndGivesTheSurplusToTheLastPane) {
    std::vector<PaneExtent> panes{Pane(1000), Pane(500)};
    // One sash leaves 2960. The current extents use 1500 of it, and the other 1460 go to the last
    // pane: 500 + 1460 = 1960.
    ASSERT_TRUE(ArrangePaneExtents(panes, 3000, 40));
    EXPECT_FLOAT_EQ(panes[0].size, 1000);
    EXPECT_FLOAT_EQ(panes[1].size, 1960);
    EXPECT_FLOAT_EQ(panes[0].start, 0);
    EXPECT_FLOAT_EQ(panes[1].start, 1040);
}

TEST(ArrangePanes, HiddenPaneTakesNoSpaceAndNoSash) {
    std::vector<PaneExtent> panes{Pane(1000), Pane(500), Pane(700, 0, 10000, false)};
    // Marker values, to show that the outputs of a hidden pane stay untouched. If its sash were
    // counted, the middle pane would get 1920 instead of 1960.
    panes[2].size = 123;
    panes[2].start = 77;
    ASSERT_TRUE(ArrangePaneExtents(panes, 3000, 40));
    EXPECT_FLOAT_EQ(panes[0].size, 1000);
    EXPECT_FLOAT_EQ(panes[1].size, 1960);
    EXPECT_FLOAT_EQ(panes[2].size, 123);
    EXPECT_FLOAT_EQ(panes[2].start, 77);

    std::vector<PaneExtent> none{Pane(100, 0, 10000, false)};
    EXPECT_FALSE(ArrangePaneExtents(none, 3000, 40));
}

TEST(ArrangePanes, ShortageGoesToTheLastPanes) {
    for (float current : {0.0f, 300.0f, 900.0f}) {
        std::vector<PaneExtent> panes{Pane(current, 600), Pane(current, 600)};
        // The first minimum takes 600 of the 960 twips and the second gets the other 360. Nothing
        // is left for the later passes, so the current extent makes no difference.
        ASSERT_TRUE(ArrangePaneExtents(panes, 1000, 40));
        EXPECT_FLOAT_EQ(panes[0].size, 600) << current;
        EXPECT_FLOAT_EQ(panes[1].size, 360) << current;
        EXPECT_FLOAT_EQ(panes[1].start, 640) << current;
    }
}

TEST(ArrangePanes, MaximumCapsTheIncrementBackToFront) {
    // Three panes at their minimums: the last takes at most its maximum more, the middle the rest.
    std::vector<PaneExtent> panes{Pane(100, 100), Pane(100, 100), Pane(100, 100, 500)};
    // 2000 twips less three minimums of 100 leave 1700. The last pane takes 500, the middle one
    // the other 1200, and the first gets nothing more.
    ASSERT_TRUE(ArrangePaneExtents(panes, 2080, 40));
    EXPECT_FLOAT_EQ(panes[0].size, 100);
    EXPECT_FLOAT_EQ(panes[1].size, 1300);
    EXPECT_FLOAT_EQ(panes[2].size, 600);  // minimum 100 + increment 500
}

TEST(ArrangePanes, PaneBelowItsMinimumReturnsToItsCurrentExtent) {
    std::vector<PaneExtent> panes{Pane(50, 100), Pane(0, 100, 500)};
    // The minimums take 200 of 1000, then the panes fall back to 50 and 0, which raises the rest
    // to 950. The last pane takes 500 of that and the first the other 450.
    ASSERT_TRUE(ArrangePaneExtents(panes, 1040, 40));
    EXPECT_FLOAT_EQ(panes[0].size, 500);  // 50, then the surplus left after the last pane's 500
    EXPECT_FLOAT_EQ(panes[1].size, 500);
}

TEST(ArrangePanes, SizesNeverNegative) {
    // Sashes wider than the surface.
    std::vector<PaneExtent> panes{Pane(100, 50), Pane(100), Pane(100)};
    // Two sashes need 80 of the 60 twips, so the space to share is held at 0.
    ASSERT_TRUE(ArrangePaneExtents(panes, 60, 40));
    for (const auto& p : panes) EXPECT_GE(p.size, 0);

    // Negative minimum and maximum in the Tags.
    std::vector<PaneExtent> odd{Pane(0, -300, -200), Pane(0, -50, -10)};
    // Negative limits count as 0, so neither pane grows and the 960 twips stay unassigned.
    ASSERT_TRUE(ArrangePaneExtents(odd, 1000, 40));
    for (const auto& p : odd) EXPECT_GE(p.size, 0);
}

TEST(SashDrag, FindsThePanesBesideThePosition) {
    // The hidden second slot must be skipped, yet the returned numbers still count it: the visible
    // pane after 1 is 3.
    std::vector<PaneSpan> spans{{true, 0}, {false, 0}, {true, 1040}, {true, 2000}};
    EXPECT_EQ(FindSash(spans, 1010), std::make_pair(1, 3));
    EXPECT_EQ(FindSash(spans, 1040), std::make_pair(1, 3));  // at the pane's start
    EXPECT_EQ(FindSash(spans, 1500), std::make_pair(3, 4));
    EXPECT_FALSE(FindSash(spans, 2500).has_value());          // behind the last pane
    EXPECT_FALSE(FindSash(spans, 0).has_value());             // in front of the first pane
    std::vector<PaneSpan> firstHidden{{false, 0}, {true, 500}};
    EXPECT_FALSE(FindSash(firstHidden, 300).has_value());
}

TEST(SashDrag, UpIsClampedByTheFirstPanesMinimum) {
    SashPane a{0, 800, 600, 10000};
    SashPane b{840, 1000, 0, 10000};
    float last = 820;
    // The mouse asks for -300, but 800 - 300 is below 600, so the move shrinks to 600 - 800 =
    // -200.
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 520), -200);
    EXPECT_FLOAT_EQ(a.extent, 600);
    EXPECT_FLOAT_EQ(b.extent, 1200);
    EXPECT_FLOAT_EQ(b.start, 640);
    EXPECT_FLOAT_EQ(last, 520);
    // Further up at the minimum: refused, the last position stays.
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 400), 0);
    EXPECT_FLOAT_EQ(last, 520);
    EXPECT_FLOAT_EQ(a.extent, 600);
}

TEST(SashDrag, DownIsClampedByTheSecondPanesMinimum) {
    SashPane a{0, 1000, 0, 10000};
    SashPane b{1040, 800, 600, 10000};
    float last = 1020;
    // The mouse asks for 300, but the second pane can give up only 800 - 600 = 200.
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 1320), 200);
    EXPECT_FLOAT_EQ(a.extent, 1200);
    EXPECT_FLOAT_EQ(b.extent, 600);
    EXPECT_FLOAT_EQ(b.start, 1240);
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 1500), 0);
    EXPECT_FLOAT_EQ(b.extent, 600);
    EXPECT_FLOAT_EQ(last, 1320);
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 1320), 0);  // no movement
}

TEST(SashDrag, MaximumsClampBothWays) {
    // Down: the first pane stops at its maximum.
    SashPane a{0, 1000, 0, 1100};
    SashPane b{1040, 1000, 0, 10000};
    float last = 1020;
    EXPECT_FLOAT_EQ(ApplySashMove(a, b, last, 1320), 100);
    // Up: the second pane stops at its maximum.
    SashPane c{0, 1000, 0, 10000};
    SashPane d{1040, 1000, 0, 1050};
    last = 1020;
    // An upward move enlarges the second pane, which has room for only 1050 - 1000 = 50.
    EXPECT_FLOAT_EQ(ApplySashMove(c, d, last, 720), -50);
    EXPECT_FLOAT_EQ(d.extent, 1050);
}
