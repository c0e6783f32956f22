// Time to paint each instrument widget once into an image: the gauge, the readout, the bar, and
// the strip chart with 20 traces holding the given number of points each, all in view.
#include "platform/display/car.h"
#include "platform/display/gtprogress.h"
#include "platform/display/numled.h"
#include "platform/display/strip.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// The widget comes in sized and filled, so the loop times `render` alone. The image is made once
// at the widget's size, which is why each caller resizes first, and it isn't cleared between
// passes.
void Paint(benchmark::State& state, QWidget& w) {
    QImage target(w.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        w.render(&target);
        // The read-only pointer keeps the painting from being optimised away without detaching the
        // image's data.
        benchmark::DoNotOptimize(target.constBits());
    }
}

void PaintCar(benchmark::State& state) {
    display::Car car;
    car.resize(260, 260);
    car.setGaugeType(int(state.range(0)));
    car.setCaptionIndex(0);
    car.setCaption("RPM");
    car.setValue(63);
    Paint(state, car);
}

void PaintNumLED(benchmark::State& state) {
    display::NumLED led;
    led.resize(200, 60);
    led.setDigits(6);
    led.setValue(-1234.5);
    Paint(state, led);
}

void PaintGTProgress(benchmark::State& state) {
    display::GTProgress bar;
    bar.resize(300, 40);
    bar.setStyle(int(state.range(0)));
    bar.setValue(66);
    bar.setCaption("66%");
    Paint(state, bar);
}

void PaintStrip(benchmark::State& state) {
    const int points = int(state.range(0));
    display::Strip strip;
    strip.resize(800, 400);
    strip.setNumChannels(display::Strip::kMaxChannels);
    strip.setFullScaleHigh(5000);
    // The indices start at 0: 1000 points run from 0 to 999, so the axis ends at 999.
    strip.setXMax(points - 1);
    for (int i = 0; i < points; ++i)
        for (int ch = 0; ch < strip.NumChannels(); ++ch)
            strip.AddValue(ch, 2500 + 2000 * std::sin(i * 0.01 * (ch + 1) + ch));
    strip.setCaption("Valve Lift");
    Paint(state, strip);
    state.SetLabel(std::to_string(points) + " points x 20 traces");
}

}  // namespace

// The argument reaches `setGaugeType` through `range(0)`, giving one result row for each type from
// 0 to 5.
BENCHMARK(PaintCar)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintNumLED)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintGTProgress)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintStrip)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
