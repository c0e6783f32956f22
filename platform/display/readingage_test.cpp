#include "platform/display/readingage.h"

#include "common/clock.h"
#include "platform/display/car.h"
#include "platform/display/displaytest_util.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QLabel>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace displaytest;

namespace {

// The stale look's colours: the grey ground, its hatching and the dash.
bool HatchColour(const QColor& c) {
    return Near(c, QColor(96, 96, 96), 12) || Near(c, QColor(176, 176, 176), 12) || Near(c, QColor(235, 235, 235), 12);
}

// Every read-out kind, showing a value.
std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> Readouts() {
    return {
        {"numeric display", [] {
             auto n = std::make_unique<display::NumLED>();
             n->setOnColor(0x0000FF);
             n->setValue(8888);
             return std::unique_ptr<QWidget>(std::move(n));
         }},
        {"gauge", [] {
             auto g = std::make_unique<display::Car>();
             g->setValue(50);
             return std::unique_ptr<QWidget>(std::move(g));
         }},
        {"bar", [] {
             auto b = std::make_unique<display::GTProgress>();
             b->setFloodColor(0x0000FF);
             b->setValue(80);
             return std::unique_ptr<QWidget>(std::move(b));
         }},
        {"text", [] {
             auto l = std::make_unique<QLabel>(QStringLiteral("8888"));
             l->setStyleSheet(QStringLiteral("background: black; color: red; font-size: 30px"));
             return std::unique_ptr<QWidget>(std::move(l));
         }},
    };
}

}  // namespace

// A reading is fresh for 1 s and no longer; one never taken is stale. On every kind of
// read-out the mark then hides the old value under the same grey hatching; a value known without a
// reading, or a new reading, takes it away.
TEST(ReadingAge, EveryReadoutShowsAnOldReadingTheSameWay) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    struct Case {
        qint64 age;  // -1: no reading ever
        bool current;
    } const cases[] = {{0, true}, {999, true}, {1000, true}, {1001, false}, {60000, false}, {-1, false}};
    for (const auto& [kind, make] : Readouts()) {
        SCOPED_TRACE(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.age);
            std::unique_ptr<QWidget> w = make();
            w->resize(120, 80);
            const qint64 taken = clock.NowMs();
            display::ShowReadingTaken(w.get(), c.age < 0 ? -1 : taken);
            if (c.age > 0) clock.Advance(c.age);
            display::JudgeReadingAges();
            EXPECT_EQ(display::ShownStale(w.get()), !c.current);
            EXPECT_EQ(display::ReadingFresh(c.age < 0 ? -1 : taken), c.current);
            const QImage img = Render(*w);
            int hatch = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) hatch += HatchColour(img.pixelColor(x, y));
            // Stale: nothing of the old value shows, only the hatching.
            if (c.current) EXPECT_LT(hatch, img.width() * img.height() / 2);
            else EXPECT_EQ(hatch, img.width() * img.height());
            // A new reading, or a value known without one, shows as it is.
            display::ShowReadingTaken(w.get(), clock.NowMs());
            EXPECT_FALSE(display::ShownStale(w.get()));
            display::ShowReadingTaken(w.get(), -1);
            display::ShowNoReading(w.get());
            display::JudgeReadingAges();
            EXPECT_FALSE(display::ShownStale(w.get()));
        }
    }
}

// The mark follows its read-out's size.
TEST(ReadingAge, TheMarkCoversTheReadoutAfterAResize) {
    common::FakeClock clock(50000, 1);
    common::ScopedClock scoped(clock);
    display::NumLED n;
    n.resize(60, 30);
    display::ShowReadingTaken(&n, -1);
    n.resize(200, 90);
    const QImage img = Render(n);
    EXPECT_TRUE(HatchColour(img.pixelColor(195, 85)));
    EXPECT_TRUE(HatchColour(img.pixelColor(2, 2)));
}

// The strip chart draws a stretch without a fresh reading (values that are no number) as a break
// in the trace over the same hatching, and the trace again after it.
TEST(ReadingAge, TheStripChartHatchesTheStretchWithoutAReading) {
    display::Strip s;
    s.resize(400, 200);
    s.setNumChannels(1);
    s.setChannel(0);
    s.setChannelColor(0x0000FF);
    s.setChannelLineWidth(2);
    s.SetChannelLow(0, 0);
    s.SetChannelHigh(0, 100);
    s.setXMin(0);
    s.setXMax(30);
    for (int i = 0; i < 30; ++i) s.AddValue(0, i >= 10 && i < 20 ? std::nan("") : 50.0);
    const QImage img = Render(s);
    const QRectF plot = s.PlotRect();
    auto column = [&](double x) {
        const int px = int(plot.left() + plot.width() * x / 30);
        int hatch = 0, red = 0;
        for (int y = int(plot.top()) + 2; y < int(plot.bottom()) - 2; ++y) {
            const QColor c = img.pixelColor(px, y);
            hatch += HatchColour(c);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
        return std::pair{hatch, red};
    };
    for (double x : {3.0, 25.0}) {
        const auto [hatch, red] = column(x);
        EXPECT_GT(red, 0) << x;
        EXPECT_EQ(hatch, 0) << x;
    }
    for (double x : {12.0, 15.5, 18.0}) {
        const auto [hatch, red] = column(x);
        EXPECT_EQ(red, 0) << x;
        EXPECT_GT(hatch, int(plot.height()) / 2) << x;
    }
}
