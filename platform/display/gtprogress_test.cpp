/*
 * Checks the bar's arithmetic on its own and then its painted result, by sampling colours from a
 * rendered image on both sides of the fill's end.
 */
#include "platform/display/gtprogress.h"

#include "platform/display/displaytest_util.h"

#include <gtest/gtest.h>

using display::GTProgress;
using namespace displaytest;

TEST(GTProgress, FilledFractionStaysWithinTheBar) {
    // Besides plain ranges, the cases cover values beyond either end, a range of zero width (5 in
    // 5..5) and a reversed one (25 in 100..0).
    struct Case {
        float value, min, max;
        double fraction;
    } const cases[] = {
        {50, 0, 100, 0.5}, {-10, 0, 100, 0}, {150, 0, 100, 1}, {5, 5, 5, 0}, {25, 100, 0, 0.75}, {30, 20, 40, 0.5},
    };
    for (const Case& c : cases) {
        GTProgress bar;
        bar.setMin(c.min);
        bar.setMax(c.max);
        bar.setValue(c.value);
        EXPECT_DOUBLE_EQ(bar.FilledFraction(), c.fraction) << c.value << " in " << c.min << ".." << c.max;
        EXPECT_EQ(bar.Value(), c.value);  // read back as set
    }
}

// Half full in each style and orientation: the flood colour on the filled side, the background on
// the other.
TEST(GTProgress, BarFillsFromTheStartSide) {
    const QColor green(0, 200, 0), white(255, 255, 255);
    for (int style : {0, 1, 2})
        for (int orientation : {0, 1}) {
            GTProgress bar;
            bar.resize(orientation ? QSize(40, 240) : QSize(240, 40));
            bar.setStyle(style);
            bar.setOrientation(orientation);
            bar.setAppearance(1);
            bar.setBackColor(0xFFFFFF);
            bar.setFloodColor(0x00C800);
            bar.setValue(50);
            const QImage img = Render(bar);
            // The samples sit a quarter of the length from each end. At half full the horizontal
            // bar covers x 3 to 120, so 60 is inside and 180 outside; the vertical one covers y
            // 120 to 237.
            const QPointF filled = orientation ? QPointF(20, 180) : QPointF(60, 20);
            const QPointF empty = orientation ? QPointF(20, 60) : QPointF(180, 20);
            const QColor f = MeanAround(img, filled, 6);
            // Only a clear lead of green is asked for, since sheen, tube shading and the gaps
            // between blocks all shift the mean away from the flood colour.
            EXPECT_GT(f.green(), f.red() + 60) << "style " << style << " orientation " << orientation;
            EXPECT_TRUE(Near(MeanAround(img, empty, 6), white, 10)) << "style " << style << " orientation " << orientation;
            bar.setValue(0);
            EXPECT_TRUE(Near(MeanAround(Render(bar), filled, 6), white, 10)) << "empty bar, style " << style;
        }
}
