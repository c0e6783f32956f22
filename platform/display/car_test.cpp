/*
 * Checks the gauge by its numbers (needle angle, zone ends, captions and signals) and by pixels of
 * the rendered widget. The pixel checks find their points through Along, which repeats the
 * geometry of the painting code, so the two must change together. The last test compares whole
 * pictures to show that the kept dial is redrawn when needed.
 */
#include "platform/display/car.h"

#include "platform/display/displaytest_util.h"

#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using display::Car;
using namespace displaytest;

namespace {
constexpr double kPi = 3.14159265358979323846;

// share is a part of the inner face's radius, which is 0.93 of the dial's, and the sine is
// subtracted because y grows downwards.
QPointF Along(const Car& car, double angleDeg, double share) {
    const double a = angleDeg * kPi / 180;
    const double r = car.DialRadius() * 0.93 * share;
    return car.DialCentre() + QPointF(r * std::cos(a), -r * std::sin(a));
}

// The needle's fill (232, 52, 24) passes; the dark face fails on red and the yellow zone on green.
bool Reddish(const QColor& c) { return c.red() > 170 && c.green() < 110 && c.blue() < 90; }
}  // namespace

TEST(Car, NeedleAngleFollowsTheValueAndStopsAtTheEnds) {
    // Type 9 is outside the table and must act as type 0. Values 150 and -20 stop at the ends
    // while Value keeps them. Type 2 at 25 gives 180 - 180 * 0.25 = 135.
    struct Case {
        int type;
        double value;
        double angle;
    } const cases[] = {
        {0, 0, 225},   {0, 100, -45}, {0, 50, 90},  {0, 150, -45}, {0, -20, 225},
        {3, 50, 90},   {1, 0, 210},   {1, 100, -30}, {2, 0, 180},  {2, 100, 0}, {2, 25, 135}, {9, 50, 90},
    };
    for (const Case& c : cases) {
        Car car;
        car.setGaugeType(c.type);
        car.setValue(c.value);
        EXPECT_NEAR(car.NeedleAngle(), c.angle, 1e-9) << "type " << c.type << " value " << c.value;
        EXPECT_EQ(car.Value(), c.value);
    }
    // With no span the share is taken as 0, so the needle rests on the start angle exactly and no
    // tolerance is needed.
    Car flat;
    flat.setScaleMin(10);
    flat.setScaleMax(10);
    flat.setValue(10);
    EXPECT_EQ(flat.NeedleAngle(), 225);
}

// Rising faces colour from the warning limit up; falling faces from the scale's start up to the
// warning limit, as the program assigns the limits for each.
TEST(Car, ZonesRiseOrFallWithTheGaugeType) {
    // Expected ends count only for zones marked as shown; the others are not compared. In the last
    // row the warning zone is cut to 0 to 100 and the danger zone to 100 to 100, which has no
    // width.
    struct Case {
        int type, warning, danger;
        bool showWarning, showDanger;
        double wFrom, wTo, dFrom, dTo;
        bool wShown, dShown;
    } const cases[] = {
        {0, 80, 90, true, true, 80, 90, 90, 100, true, true},
        {3, 90, 80, true, true, 80, 90, 0, 80, true, true},
        {0, 80, 90, false, true, 80, 90, 90, 100, false, true},
        {3, 90, 80, true, false, 80, 90, 0, 80, true, false},
        {0, 95, 90, true, true, 95, 90, 90, 100, false, true},  // an inverted zone has no width
        {0, -50, 150, true, true, 0, 100, 100, 100, true, false},  // limits beyond the scale are cut
    };
    for (const Case& c : cases) {
        Car car;
        car.setGaugeType(c.type);
        car.setWarningLimit(c.warning);
        car.setDangerLimit(c.danger);
        car.setShowWarning(c.showWarning);
        car.setShowDanger(c.showDanger);
        const Car::Zone w = car.WarningZone(), d = car.DangerZone();
        EXPECT_EQ(w.shown, c.wShown) << "type " << c.type << " " << c.warning << "/" << c.danger;
        EXPECT_EQ(d.shown, c.dShown) << "type " << c.type << " " << c.warning << "/" << c.danger;
        if (c.wShown) {
            EXPECT_EQ(w.from, c.wFrom);
            EXPECT_EQ(w.to, c.wTo);
        }
        if (c.dShown) {
            EXPECT_EQ(d.from, c.dFrom);
            EXPECT_EQ(d.to, c.dTo);
        }
    }
}

TEST(Car, CaptionSelectorAddressesTheTwoSlots) {
    Car car;
    QSignalSpy spy(&car, &Car::propertyChanged);
    car.setCaptionIndex(0);  // already 0: no signal
    car.setCaption("RPM");
    car.setCaptionIndex(1);
    car.setCaption("x 100");
    car.setCaptionIndex(5);
    car.setCaption("lost");
    EXPECT_EQ(car.Caption(), "");
    EXPECT_EQ(car.CaptionAt(0), "RPM");
    EXPECT_EQ(car.CaptionAt(1), "x 100");
    // The four signals are the texts set in slots 0 and 1 and the changes of index to 1 and to 5;
    // the text set at index 5 is dropped without one.
    EXPECT_EQ(spy.count(), 4);
}

TEST(Car, DrawnNeedleAndZonesSitWhereTheyBelong) {
    Car car;
    car.resize(240, 240);
    car.setDangerColor(0x00FF00);  // green, to tell it from the red needle
    car.setValue(50);
    QImage img = Render(car);
    EXPECT_TRUE(Reddish(At(img, Along(car, 90, 0.5)))) << "needle straight up at mid-scale";
    EXPECT_FALSE(Reddish(At(img, Along(car, 225, 0.5))));
    // 95 is the middle of the zone from 90 to 100 and lies between the minor ticks at 94 and 96;
    // 0.845 is the middle of the band's width.
    const QPointF dangerBand = Along(car, car.AngleOf(95), 0.845);
    EXPECT_TRUE(Near(At(img, dangerBand), QColor(0, 255, 0), 60)) << "danger zone at 95";

    car.setValue(0);
    car.setShowDanger(false);
    img = Render(car);
    EXPECT_TRUE(Reddish(At(img, Along(car, 225, 0.5)))) << "needle at the scale's start";
    EXPECT_FALSE(Reddish(At(img, Along(car, 90, 0.5))));
    EXPECT_FALSE(Near(At(img, dangerBand), QColor(0, 255, 0), 60)) << "hidden danger zone";

    car.setMarkStyle(1);
    car.setMarkWidth(2);
    // A frame of width 2 covers x from 0 to 2, so the left edge at half height shows the mark's
    // colour.
    EXPECT_TRUE(Near(At(Render(car), QPointF(0, 120)), QColor(0x0A, 0x24, 0x6A), 10)) << "selection mark";
}

// The dial is kept between paints: a gauge drawn once and then changed looks exactly like a gauge
// built with the changed settings.
TEST(Car, KeptDialFollowsEveryChange) {
    const auto setUp = [](Car& car) {
        car.resize(180, 160);
        car.setCaptionIndex(0);
        car.setCaption("RPM");
        car.setValue(40);
    };
    const std::pair<const char*, std::function<void(Car&)>> changes[] = {
        {"value", [](Car& c) { c.setValue(75); }},
        {"type", [](Car& c) { c.setGaugeType(4); }},
        {"warning shown", [](Car& c) { c.setShowWarning(false); }},
        {"danger shown", [](Car& c) { c.setShowDanger(false); }},
        {"caption", [](Car& c) { c.setCaption("Oil"); }},
        {"unit", [](Car& c) { c.setCaptionIndex(1); c.setCaption("bar"); }},
        {"scale", [](Car& c) { c.setScaleMin(-50); c.setScaleMax(250); }},
        {"limits", [](Car& c) { c.setWarningLimit(30); c.setDangerLimit(60); }},
        {"zone colours", [](Car& c) { c.setWarningColor(0xFF0000); c.setDangerColor(0x00FF00); }},
        {"tick step", [](Car& c) { c.setTickStep(25); }},
        {"back colour", [](Car& c) { c.setBackColor(0x00FFFF); }},
        {"mark", [](Car& c) { c.setMarkStyle(1); c.setMarkWidth(3); }},
        {"size", [](Car& c) { c.resize(120, 200); }},
        {"font", [](Car& c) { QFont f = c.font(); f.setFamily("Monospace"); f.setItalic(true); c.setFont(f); }},
    };
    for (const auto& [name, change] : changes) {
        Car drawn;
        setUp(drawn);
        // Fills the kept picture before the change. Without this both gauges would draw their dial
        // for the first time, and a setter that failed to drop the picture would go unnoticed.
        Render(drawn);
        change(drawn);
        Car fresh;
        setUp(fresh);
        change(fresh);
        EXPECT_TRUE(Render(drawn) == Render(fresh)) << name;
    }
}
