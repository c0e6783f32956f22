// Time per DrawGraph of one set of 10 000 points in each style on an 800 x 600 graph.
#include "controls/plotvane/graph.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void DrawStyle(benchmark::State& state) {
    Graph g;
    g.resize(800, 600);
    g.setNumDataPoints(10000);
    g.setXmin(0);
    g.setXmax(10000);
    g.setYmin(-100);
    g.setYmax(100);
    g.setDataSetStyle(static_cast<int>(state.range(0)));
    g.setDataPointsToDisplay(5000);
    for (int p = 1; p <= 10000; ++p) g.SetPoint(1, p, float(p), 90.0f * std::sin(p / 200.0f));
    for (auto _ : state) g.DrawGraph();
    state.SetLabel(std::array{"Position", "Line", "Bar", "Point"}[state.range(0)]);
}

}  // namespace

BENCHMARK(DrawStyle)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
