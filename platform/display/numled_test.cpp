/*
 * Checks the readout in three layers: the text chosen for a value, the signals its setters send,
 * and the pixels it paints. The painting tests locate segments through CellRect and SegmentCentre,
 * so they follow the layout instead of fixed coordinates. The last test compares whole images to
 * show that kept pictures never differ from newly drawn ones.
 */
#include "platform/display/numled.h"

#include "platform/display/displaytest_util.h"
#include "platform/display/sevensegment.h"

#include <QPixmapCache>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using display::NumLED;
using namespace displaytest;

// The less obvious rows come from rounding to fit. 9.96 in two cells becomes "10.0" at one
// decimal, which trims to "10". -0.25 in two cells needs three at one decimal, and at none rounds
// to "-0", shown as "0". 1e20 and NAN are refused before any formatting.
TEST(NumLED, ShownTextFitsTheCells) {
    struct Case {
        double value;
        int digits;
        const char* shown;
    } const cases[] = {
        {0, 4, "   0"},    {123, 3, "123"},   {1234, 3, "---"},      {-500, 4, "-500"},
        {-500, 3, "---"},  {12.5, 5, "  12.5"}, {2.25, 3, "2.25"},    {9.96, 2, "10"},
        {-0.25, 2, " 0"},  {1e20, 4, "----"},  {NAN, 3, "---"},      {7, 1, "7"},
    };
    for (const Case& c : cases) {
        NumLED led;
        led.setDigits(c.digits);
        led.setValue(c.value);
        EXPECT_EQ(led.ShownText(), QString::fromLatin1(c.shown)) << c.value << " in " << c.digits;
    }
}

// Four signals are expected: Digits going from 4 to 1, then to 32, one for Value and one for
// OnColor. The repeated calls store what is already there and add none.
TEST(NumLED, DigitsStayInRangeAndSettersSignalOnlyChanges) {
    NumLED led;
    QSignalSpy spy(&led, &NumLED::propertyChanged);
    led.setDigits(0);
    EXPECT_EQ(led.Digits(), 1);
    led.setDigits(500);
    EXPECT_EQ(led.Digits(), NumLED::kMaxDigits);
    led.setValue(42);
    led.setValue(42);
    led.setOnColor(0x00FF00);
    led.setOnColor(0x00FF00);
    ASSERT_EQ(spy.count(), 4);
    // The first two signals are for Digits, so Value is at index 2.
    EXPECT_EQ(spy.at(2).at(0).toString(), "Value");
    EXPECT_EQ(spy.at(3).at(0).toString(), "OnColor");
    EXPECT_EQ(led.Value(), 42);
}

TEST(NumLED, LitSegmentsShowTheDigit) {
    NumLED led;
    led.resize(120, 100);
    led.setDigits(2);
    led.setBackColor(0x000000);
    led.setOnColor(0x00FF00);  // green
    const QColor green(0, 255, 0);
    led.setValue(17);
    QImage img = Render(led);
    // "1": only b and c lit; "7": a, b and c lit.
    const QRectF one = led.CellRect(0), seven = led.CellRect(1);
    EXPECT_FALSE(Near(At(img, display::SegmentCentre(one, 0)), green)) << "segment a of 1";
    EXPECT_TRUE(Near(At(img, display::SegmentCentre(one, 1)), green)) << "segment b of 1";
    EXPECT_TRUE(Near(At(img, display::SegmentCentre(one, 2)), green)) << "segment c of 1";
    EXPECT_TRUE(Near(At(img, display::SegmentCentre(seven, 0)), green)) << "segment a of 7";
    // A 7 leaves segment g unlit, which makes it the place to test both that it is not fully green
    // and that it still glows faintly.
    EXPECT_FALSE(Near(At(img, display::SegmentCentre(seven, 6)), green)) << "segment g of 7";
    // An unlit segment still shows faintly, not as the bare background.
    const QColor dim = At(img, display::SegmentCentre(seven, 6));
    EXPECT_GT(dim.green(), 10);
    led.setValue(-8);
    img = Render(led);
    // The minus sign lights only the middle segment, index 6, while the 8 beside it must light all
    // seven.
    EXPECT_TRUE(Near(At(img, display::SegmentCentre(led.CellRect(0), 6)), green)) << "minus sign";
    EXPECT_FALSE(Near(At(img, display::SegmentCentre(led.CellRect(0), 0)), green));
    for (int s = 0; s < 7; ++s) EXPECT_TRUE(Near(At(img, display::SegmentCentre(led.CellRect(1), s)), green)) << s;
}

// Cells and frame are kept between paints: a readout drawn once and then changed looks exactly like
// one built with the changed settings and no kept pictures, whether its cells are kept pictures or
// drawn directly.
TEST(NumLED, KeptPicturesFollowEveryChange) {
    const auto setUp = [](NumLED& led) {
        led.resize(150, 54);
        led.setDigits(5);
        led.setValue(-12.5);
    };
    // Each change touches something the kept pictures depend on. Changing the colour and back
    // checks that pictures kept under the second colour are not taken for the first; twelve cells
    // in a width of 150 leave only 12 pixels each, to crowd the boxes.
    const std::pair<const char*, std::function<void(NumLED&)>> changes[] = {
        {"value", [](NumLED& l) { l.setValue(987); }},
        {"colour", [](NumLED& l) { l.setOnColor(0x00FF00); }},
        {"colour changed and back", [](NumLED& l) { l.setOnColor(0x00FF00); l.setOnColor(0x0000FF); }},
        {"background", [](NumLED& l) { l.setBackColor(0x90C8B0); }},
        {"digits", [](NumLED& l) { l.setDigits(3); l.setValue(42); }},
        {"size", [](NumLED& l) { l.resize(97, 70); }},
        {"crowded cells", [](NumLED& l) { l.setDigits(12); }},
    };
    for (const auto& [name, change] : changes) {
        NumLED drawn;
        setUp(drawn);
        Render(drawn);
        change(drawn);
        Render(drawn);
        // One more value change after the repaint makes the final image rely on the frame and on
        // cell pictures left from earlier paints.
        drawn.setValue(drawn.Value() + 1);
        const QImage kept = Render(drawn);
        // The picture cache is shared by all readouts, so without clearing it the fresh one could
        // reuse the very pictures under test.
        QPixmapCache::clear();
        NumLED fresh;
        setUp(fresh);
        change(fresh);
        fresh.setValue(fresh.Value() + 1);
        // The comparison is exact, pixel for pixel, with no colour tolerance.
        EXPECT_TRUE(kept == Render(fresh)) << name;
    }
}
