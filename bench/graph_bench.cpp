// Time per DrawGraph of one set of 10 000 points in each style on an 800 x 600 graph, beside the floor:
// the plain painter calls that draw the same points on an image of the same size (clear, then one
// drawPolyline, drawPoints or the bars as rectangles). Each graph row carries its floor and the ratio.
#include "controls/plotvane/graph.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kPoints = 10000, kWidth = 800, kHeight = 600;
enum Style { Position, Line, Bar, Point };
const char* const kStyleNames[] = {"Position", "Line", "Bar", "Point"};

float YOf(int p) { return 90.0f * std::sin(p / 200.0f); }

// The points in pixels, as the graph's scale (x 0..10000, y 100..-100) maps them.
QPolygonF PixelPoints() {
    QPolygonF pts;
    pts.reserve(kPoints);
    for (int p = 1; p <= kPoints; ++p)
        pts << QPointF(p * double(kWidth) / kPoints, (100.0 - YOf(p)) * kHeight / 200.0);
    return pts;
}

// One floor drawing: clear the image, then the style's plain painter call.
void DrawFloor(QImage& img, const QPolygonF& pts, int style) {
    img.fill(Qt::white);
    QPainter p(&img);
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    switch (style) {
    case Position:
    case Line: p.drawPolyline(pts); break;
    case Point: p.drawPoints(pts); break;
    case Bar: {
        std::vector<QRectF> rects;
        rects.reserve(pts.size());
        const double w = double(kWidth) / kPoints, base = kHeight / 2.0;
        for (const QPointF& q : pts) rects.push_back(QRectF(q.x(), base, w, q.y() - base).normalized());
        p.setBrush(Qt::gray);
        p.drawRects(rects.data(), int(rects.size()));
        break;
    }
    }
}

// Milliseconds per floor drawing, averaged over a fixed number of runs.
double FloorMs(int style) {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const QPolygonF pts = PixelPoints();
    const int runs = style == Bar ? 5 : 50;
    DrawFloor(img, pts, style);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) DrawFloor(img, pts, style);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

void Floor(benchmark::State& state) {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const QPolygonF pts = PixelPoints();
    for (auto _ : state) DrawFloor(img, pts, int(state.range(0)));
    state.SetLabel(std::string("plain painter, ") + kStyleNames[state.range(0)]);
}

void DrawStyle(benchmark::State& state) {
    const int style = int(state.range(0));
    Graph g;
    g.resize(kWidth, kHeight);
    g.setNumDataPoints(kPoints);
    g.setXmin(0);
    g.setXmax(kPoints);
    g.setYmin(-100);
    g.setYmax(100);
    g.setDataSetStyle(style);
    g.setDataPointsToDisplay(kPoints / 2);
    for (int p = 1; p <= kPoints; ++p) g.SetPoint(1, p, float(p), YOf(p));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) g.DrawGraph();
    const double graphMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    const double floorMs = FloorMs(style);
    state.counters["floor_ms"] = floorMs;
    state.counters["x_floor"] = graphMs / floorMs;
    state.SetLabel(std::string("DrawGraph, ") + kStyleNames[style]);
}

}  // namespace

BENCHMARK(DrawStyle)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
