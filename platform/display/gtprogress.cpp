/*
 * Draws a bar filled in proportion to a value and keeps the properties behind it. The setters go
 * through Instrument::Assign, which signals and schedules a repaint when the value differs, so all
 * drawing stays in paintEvent. Painting runs from back to front: background, rim or border, bar,
 * caption. FilledFraction supplies the share that sets both the bar's length and the place where
 * the caption changes colour.
 */
#include "platform/display/gtprogress.h"

#include "common/olecolor.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace display {
namespace {

// A sunken rim of two lines; returns the area inside it.
QRectF DrawSunkenRim(QPainter& p, const QRectF& r, const QColor& back) {
    const QColor shadow = back.darker(170), dark = back.darker(125), light = back.lighter(160);
    auto frame = [&](const QRectF& f, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(QPen(topLeft, 1));
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        p.setPen(QPen(bottomRight, 1));
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomRight());
    };
    // Half-pixel insets put the one-pixel lines on pixel centres. The two frames take pixels 0 and
    // 1 on each side, which is why the returned area is 2 smaller all round.
    frame(r.adjusted(0.5, 0.5, -0.5, -0.5), dark, light);
    frame(r.adjusted(1.5, 1.5, -1.5, -1.5), shadow, back);
    return r.adjusted(2, 2, -2, -2);
}

}  // namespace

GTProgress::GTProgress(QWidget* parent) : Instrument(parent) {}

void GTProgress::setValue(float v) { Assign(value_, v, "Value"); }
void GTProgress::setMin(float v) { Assign(min_, v, "Min"); }
void GTProgress::setMax(float v) { Assign(max_, v, "Max"); }
void GTProgress::setStyle(int s) { Assign(style_, s, "Style"); }
void GTProgress::setOrientation(int o) { Assign(orientation_, o, "Orientation"); }
void GTProgress::setBackColor(uint32_t ole) { Assign(backColor_, ole, "BackColor"); }
void GTProgress::setFloodColor(uint32_t ole) { Assign(floodColor_, ole, "FloodColor"); }
void GTProgress::setForeColor(uint32_t ole) { Assign(foreColor_, ole, "ForeColor"); }
void GTProgress::setAppearance(int a) { Assign(appearance_, a, "Appearance"); }
void GTProgress::setBorderStyle(int b) { Assign(borderStyle_, b, "BorderStyle"); }
void GTProgress::setCaption(const QString& c) { Assign(caption_, c, "Caption"); }

double GTProgress::FilledFraction() const {
    // Subtracting as double keeps extreme limits finite: -3e38 to 3e38 spans 6e38, more than a
    // float can hold.
    const double span = double(max_) - double(min_);
    if (span == 0 || !std::isfinite(span)) return 0;
    // With Min above Max both differences turn negative and the share still comes out right: 25
    // between 100 and 0 is -75 / -100 = 0.75.
    const double f = (double(value_) - double(min_)) / span;
    // NaN has to be caught here, because it compares false with both bounds and would pass through
    // the clamp.
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

QSize GTProgress::sizeHint() const { return orientation_ == Vertical ? QSize(34, 200) : QSize(240, 34); }

void GTProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = common::OleToQColor(backColor_);
    const QColor flood = common::OleToQColor(floodColor_);
    // The base sets WA_OpaquePaintEvent, so Qt clears nothing beforehand and this fill must cover
    // the whole widget.
    p.fillRect(rect(), back);

    QRectF inner = rect();
    if (appearance_ == 1) {
        inner = DrawSunkenRim(p, inner, back);
    } else if (borderStyle_ == 1) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(inner.adjusted(0.5, 0.5, -0.5, -0.5));
        inner.adjust(1, 1, -1, -1);
    }
    const QRectF track = inner.adjusted(1, 1, -1, -1);
    const bool vertical = orientation_ == Vertical;
    const double length = vertical ? track.height() : track.width();
    const double thickness = vertical ? track.width() : track.height();
    const double filled = length * FilledFraction();
    // A stretch along the bar, from `from` to `to` pixels measured from the bar's start.
    auto stretch = [&](double from, double to) {
        // y grows downwards, so distances are taken off the bottom: in a 40x240 widget with a rim
        // the track runs from y 3 to 237, and stretch(0, 117) starts at y 120.
        return vertical ? QRectF(track.left(), track.bottom() - to, track.width(), to - from)
                        : QRectF(track.left() + from, track.top(), to - from, track.height());
    };

    p.save();
    p.setClipRect(track);
    p.setPen(Qt::NoPen);
    if (style_ == Blocks) {
        // Blocks are drawn whole, so the last may pass the filled length; the clip stops it at the
        // track's end. A thickness of 34 gives 18.7-pixel blocks every 20.7 pixels, so 117 filled
        // pixels show six. The minimum of 4 keeps the loop advancing in a very thin widget.
        const double block = std::max(4.0, thickness * 0.55), gap = 2;
        for (double at = 0; at < filled; at += block + gap) p.fillRect(stretch(at, at + block), flood);
    } else if (style_ == Tube) {
        const QRectF bar = stretch(0, filled);
        QLinearGradient g = vertical ? QLinearGradient(bar.topLeft(), bar.topRight())
                                     : QLinearGradient(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, flood.darker(160));
        g.setColorAt(0.35, flood.lighter(150));
        g.setColorAt(0.5, flood.lighter(125));
        g.setColorAt(1, flood.darker(180));
        p.fillRect(bar, g);
    } else {
        const QRectF bar = stretch(0, filled);
        p.fillRect(bar, flood);
        // A faint sheen along the near edge.
        const QRectF sheen = vertical ? QRectF(bar.left(), bar.top(), bar.width() * 0.3, bar.height())
                                      : QRectF(bar.left(), bar.top(), bar.width(), bar.height() * 0.3);
        QColor shine = flood.lighter(140);
        shine.setAlpha(90);
        p.fillRect(sheen, shine);
    }
    p.restore();

    if (!caption_.isEmpty()) {
        // The caption reads in ForeColor over the bar and in the bar's colour beside it.
        p.setFont(font());
        const QRectF over = stretch(0, filled).intersected(track);
        // Rounding outwards and subtracting this region from the track gives each track pixel to
        // one pass only.
        QRegion covered(over.toAlignedRect());
        for (const auto& [clip, colour] : {std::pair{covered, common::OleToQColor(foreColor_)},
                                           std::pair{QRegion(track.toAlignedRect()) - covered, flood}}) {
            p.save();
            p.setClipRegion(clip);
            p.setPen(colour);
            // Both passes lay the text out in the same rectangle, so the two parts of a letter cut
            // by the bar's end meet exactly.
            p.drawText(track, Qt::AlignCenter, caption_);
            p.restore();
        }
    }
}

}  // namespace display
