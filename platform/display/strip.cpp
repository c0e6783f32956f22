/*
 * Holds a strip chart's traces, its visible window and its look, and maps between chart units and
 * widget pixels. Values enter through AddValue or AddPoint into data_, while Points reads from an
 * outside source instead when one is set. Changes to the window pass through SetWindowNoSignal,
 * which repairs empty ranges and tells data_ how many points to keep. PixelOf and ChartPoint then
 * convert with that window and PlotRect, and the mouse handlers use ChartPoint to place the
 * cursor.
 */
#include "platform/display/strip.h"

#include <QImageReader>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace display {
namespace {

// A range that is empty (or not a number) is widened to 1 so the chart can always map it.
void Widen(double& from, double& to) {
    // The start is repaired first because the end is compared with it: NaN to 0 becomes 0 to 0,
    // then 0 to 1. A reversed range such as 10 to 0 passes unchanged.
    if (!std::isfinite(from)) from = 0;
    if (!std::isfinite(to) || to == from) to = from + 1;
}

}  // namespace

Strip::Strip(QWidget* parent) : Instrument(parent) {
    data_.SetChannelCount(1);
    // Sets the keep floor from the initial window, before a point can arrive.
    WindowChanged();
}

// ---- traces ----

void Strip::setNumChannels(int n) {
    // Compares the count really held, not n, so a request that leaves it as it was raises no
    // change.
    const int before = data_.ChannelCount();
    data_.SetChannelCount(n);
    if (data_.ChannelCount() != before) Changed("NumChannels");
}

// The limit is kMaxChannels, not the current channel count. While data_.At gives null for the
// selected channel, the channel getters return defaults and the setters do nothing.
void Strip::setChannel(int ch) { Assign(channel_, std::clamp(ch, 0, kMaxChannels - 1), "Channel"); }

uint32_t Strip::ChannelColor() const {
    const StripChannel* c = data_.At(channel_);
    return c ? c->color : StripChannel().color;
}

void Strip::setChannelColor(uint32_t ole) {
    if (StripChannel* c = data_.At(channel_)) Assign(c->color, ole, "ChannelColor");
}

int Strip::ChannelLineStyle() const {
    const StripChannel* c = data_.At(channel_);
    return c ? c->lineStyle : 0;
}

void Strip::setChannelLineStyle(int style) {
    if (StripChannel* c = data_.At(channel_)) Assign(c->lineStyle, style, "ChannelLineStyle");
}

int Strip::ChannelLineWidth() const {
    const StripChannel* c = data_.At(channel_);
    return c ? c->lineWidth : 1;
}

void Strip::setChannelLineWidth(int width) {
    if (StripChannel* c = data_.At(channel_)) Assign(c->lineWidth, width, "ChannelLineWidth");
}

double Strip::ChannelLow(int ch) const {
    const StripChannel* c = data_.At(ch);
    return c ? c->low : StripChannel().low;
}

void Strip::SetChannelLow(int ch, double v) {
    if (StripChannel* c = data_.At(ch)) Assign(c->low, v, "ChannelLow");
}

double Strip::ChannelHigh(int ch) const {
    const StripChannel* c = data_.At(ch);
    return c ? c->high : StripChannel().high;
}

void Strip::SetChannelHigh(int ch, double v) {
    if (StripChannel* c = data_.At(ch)) Assign(c->high, v, "ChannelHigh");
}

void Strip::AddValue(int ch, double value) {
    const StripChannel* c = data_.At(ch);
    if (!c) return;
    const double x = c->nextX;
    // Read before the value is stored, while back() is still the point before it. An empty trace
    // counts as having been one step back, so its first value can also move the window.
    const double previous = c->points.empty() ? x - 1 : c->points.back().x();
    data_.AddValue(ch, value);
    // A trace that was in view and runs past the right edge takes the window along.
    if (x > window_.right && previous <= window_.right) {
        // Both edges move by the same amount, so the width stays. With a window of 0 to 30 and the
        // last point at 30, a value at 31 gives 1 to 31. If the window shows 0 to 10 while the
        // trace is already at 40, it stays put, so someone looking at old data is not pulled away.
        const double shift = x - window_.right;
        SetWindowNoSignal({window_.left + shift, x, window_.bottom, window_.top});
        Changed("WindowLeft");
    }
    Changed("PointPosition");
}

// Unlike AddValue, this leaves the window where it is, even for a point beyond the right edge.
void Strip::AddPoint(int ch, double x, double y) {
    if (data_.AddPoint(ch, x, y)) Changed("PointPosition");
}

QList<QPointF> Strip::Points(int ch) const {
    QList<QPointF> out;
    // A source takes precedence over the stored points and is asked for the whole x range.
    if (source_ && data_.Has(ch))
        out = source_(ch, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    else if (const StripChannel* c = data_.At(ch))
        out = QList<QPointF>(c->points.begin(), c->points.end());
    return out;
}

// Stored points are kept, so setting an empty source brings them back.
void Strip::SetPointSource(PointSource source) {
    source_ = std::move(source);
    update();
}

void Strip::Clear() {
    // The source must go too, or Points would still return its values after the clear. The window
    // stays as it is.
    source_ = nullptr;
    data_.ClearPoints();
    Changed("PointPosition");
}

// Clears as Clear does and also returns the window to the full x extent. The argument is ignored.
void Strip::Reset(int) {
    source_ = nullptr;
    data_.ClearPoints();
    ShowWholeExtent();
    Changed("PointPosition");
}

void Strip::Refresh() { update(); }

// ---- scales and window ----

void Strip::setFullScaleLow(double v) {
    // A changed scale end discards the current vertical window; setXMin and setXMax do the same
    // for the horizontal one.
    if (Assign(fullLow_, v, "FullScaleLow")) ShowWholeScale();
}

void Strip::setFullScaleHigh(double v) {
    if (Assign(fullHigh_, v, "FullScaleHigh")) ShowWholeScale();
}

void Strip::setXMin(double v) {
    if (Assign(xMin_, v, "XMin")) ShowWholeExtent();
}

void Strip::setXMax(double v) {
    if (Assign(xMax_, v, "XMax")) ShowWholeExtent();
}

void Strip::SetWindow(double left, double right, double bottom, double top) {
    SetWindowNoSignal({left, right, bottom, top});
    Changed("WindowLeft");
}

// PixelOf divides by the window's width and height, so new windows must come through here to have
// empty ranges widened. Raising the change is left to the caller.
void Strip::SetWindowNoSignal(const Window& w) {
    window_ = w;
    Widen(window_.left, window_.right);
    Widen(window_.bottom, window_.top);
    WindowChanged();
}

// A window of 0 to 30 asks for 30 + 3 = 33 points. The absolute value allows for reversed windows,
// and the 1e6 cap keeps the conversion to int in range.
void Strip::WindowChanged() {
    // Keep at least the points a full window shows, plus one on each side for the lines to the edges.
    data_.SetKeepFloor(int(std::min(1e6, std::ceil(std::fabs(window_.right - window_.left)))) + 3);
}

// XMin and XMax may be given in either order; the vertical range is kept.
void Strip::ShowWholeExtent() {
    SetWindowNoSignal({std::min(xMin_, xMax_), std::max(xMin_, xMax_), window_.bottom, window_.top});
    Changed("WindowLeft");
}

void Strip::ShowWholeScale() {
    if (HasFullScale())
        SetWindowNoSignal({window_.left, window_.right, fullLow_, fullHigh_});
    else
        SetWindowNoSignal({window_.left, window_.right, 0, 1});
    Changed("WindowBottom");
}

// ---- captions and look ----

void Strip::setCaption(const QString& text) { SetCaptionLine(0, text); }
void Strip::setCaptionColor(uint32_t ole) { SetCaptionLineColor(0, ole); }

QString Strip::CaptionLine(int line) const { return line == 0 || line == 1 ? captions_[size_t(line)] : QString(); }

void Strip::SetCaptionLine(int line, const QString& text) {
    if (line == 0 || line == 1) Assign(captions_[size_t(line)], text, line == 0 ? "Caption" : "CaptionLine");
}

uint32_t Strip::CaptionLineColor(int line) const { return line == 0 || line == 1 ? captionColors_[size_t(line)] : 0; }

void Strip::SetCaptionLineColor(int line, uint32_t ole) {
    if (line == 0 || line == 1) Assign(captionColors_[size_t(line)], ole, line == 0 ? "CaptionColor" : "CaptionLineColor");
}

void Strip::setGridColor(uint32_t ole) { Assign(gridColor_, ole, "GridColor"); }
void Strip::setXTicColor(uint32_t ole) { Assign(xTicColor_, ole, "XTicColor"); }
void Strip::setYTicColor(uint32_t ole) { Assign(yTicColor_, ole, "YTicColor"); }
void Strip::setXTicPlacement(int p) { Assign(xTics_, p, "XTicPlacement"); }
void Strip::setYTicPlacement(int p) { Assign(yTics_, p, "YTicPlacement"); }
void Strip::setPlotColor(uint32_t ole) { Assign(plotColor_, ole, "PlotColor"); }
void Strip::setBackColor(uint32_t ole) { Assign(backColor_, ole, "BackColor"); }

void Strip::SetBackgroundPicture(const QImage& picture) {
    picture_ = picture;
    // Smooth scaling to a single pixel yields one blended colour for the whole picture, worked out
    // once here.
    pictureShade_ = picture.isNull() ? QColor() : picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
    Changed("BackgroundPicture");
}

bool Strip::LoadBackgroundPicture(const QString& path) {
    QImageReader reader(path);
    const QImage img = reader.read();
    // A picture that can't be read leaves the current one in place.
    if (img.isNull()) return false;
    SetBackgroundPicture(img);
    return true;
}

void Strip::ClearBackgroundPicture() {
    if (picture_.isNull()) return;
    picture_ = QImage();
    Changed("BackgroundPicture");
}

void Strip::setPlotLeft(double f) { Assign(plotLeft_, f, "PlotLeft"); }
void Strip::setPlotRight(double f) { Assign(plotRight_, f, "PlotRight"); }
void Strip::setPlotTop(double f) { Assign(plotTop_, f, "PlotTop"); }
void Strip::setPlotBottom(double f) { Assign(plotBottom_, f, "PlotBottom"); }

// The plot edges are fractions of the widget's size, so the plot follows a resize: 0.01 to 0.99 of
// 400 pixels is 4 to 396. Swapped edges are put in order.
QRectF Strip::PlotRect() const {
    const double w = width(), h = height();
    return QRectF(QPointF(w * plotLeft_, h * plotTop_), QPointF(w * plotRight_, h * plotBottom_)).normalized();
}

void Strip::setXDivisions(int n) { Assign(xDivisions_, std::max(1, n), "XDivisions"); }
void Strip::setYDivisions(int n) { Assign(yDivisions_, std::max(1, n), "YDivisions"); }

// The position lives in data_, so the test for an unchanged value is made here rather than by
// Assign; setPointCapacity does likewise.
void Strip::setPointPosition(double x) {
    if (x == data_.NextPosition()) return;
    data_.SetNextPosition(x);
    Changed("PointPosition");
}

void Strip::setPointCapacity(int n) {
    if (n == data_.Capacity()) return;
    data_.SetCapacity(n);
    Changed("PointCapacity");
}

void Strip::setSmoothing(int n) { Assign(smoothing_, n, "Smoothing"); }

// ---- cursor, mapping and input ----

void Strip::setCursorX(double x) {
    // A first cursor set to the value already held changes nothing in Assign, yet must still be
    // painted. The flag is therefore tested before it is set.
    if (!Assign(cursorX_, x, "CursorX") && !cursorShown_) update();
    cursorShown_ = true;
}

void Strip::setCursorY(double y) {
    if (!Assign(cursorY_, y, "CursorY") && !cursorShown_) update();
    cursorShown_ = true;
}

// With a full scale, y is plotted as it stands. Otherwise 50 in a channel of 0 to 100 becomes 0.5.
// A channel with low equal to high gives the distance from low, which avoids dividing by zero.
double Strip::ShareOf(const StripChannel& c, double y) const {
    if (HasFullScale()) return y;
    const double span = c.high - c.low;
    return span != 0 ? (y - c.low) / span : y - c.low;
}

// Reverses PixelOf except for ShareOf, so without a full scale the result's y is a share, not a
// channel value. Pixel y grows downwards, hence the distance from the plot's bottom. The minimum
// of 1 avoids dividing by an empty plot's size. In a plot 400 wide showing 0 to 30, 100 pixels
// from the left is 7.5.
QPointF Strip::ChartPoint(QPointF pixel) const {
    const QRectF plot = PlotRect();
    const double w = std::max(1.0, plot.width()), h = std::max(1.0, plot.height());
    return {window_.left + (pixel.x() - plot.left()) / w * (window_.right - window_.left),
            window_.bottom + (plot.bottom() - pixel.y()) / h * (window_.top - window_.bottom)};
}

// Takes y in the channel's own units. For a channel of 0 to 100 and a window of 0 to 1, the value
// 50 lands halfway up the plot. If the channel is not found, y is used unscaled.
QPointF Strip::PixelOf(int ch, QPointF point) const {
    const QRectF plot = PlotRect();
    const StripChannel* c = data_.At(ch);
    const double share = c ? ShareOf(*c, point.y()) : point.y();
    return {plot.left() + (point.x() - window_.left) / (window_.right - window_.left) * plot.width(),
            plot.bottom() - (share - window_.bottom) / (window_.top - window_.bottom) * plot.height()};
}

void Strip::PlaceCursor(QPointF pixel) {
    const QPointF at = ChartPoint(pixel);
    cursorShown_ = true;
    cursorY_ = at.y();
    // cursorY_ was written directly, so a purely vertical move leaves Assign nothing to change and
    // needs its own repaint.
    if (!Assign(cursorX_, at.x(), "CursorX")) update();
    double x = cursorX_;
    Raise([&] { emit CursorMoved(x); });
}

void Strip::mousePressEvent(QMouseEvent* e) {
    Instrument::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && PlotRect().contains(e->position())) PlaceCursor(e->position());
}

void Strip::mouseMoveEvent(QMouseEvent* e) {
    Instrument::mouseMoveEvent(e);
    // A move event carries no single button, so the held buttons are tested. A drag begun outside
    // the plot starts placing the cursor once it enters.
    if ((e->buttons() & Qt::LeftButton) && PlotRect().contains(e->position())) PlaceCursor(e->position());
}

void Strip::focusInEvent(QFocusEvent* e) {
    Instrument::focusInEvent(e);
    Raise([&] { emit GotFocus(); });
}


QSize Strip::sizeHint() const { return QSize(360, 220); }

}  // namespace display
