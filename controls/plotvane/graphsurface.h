#pragma once
// The graph's drawing surface: a persistent backing image with a background colour, a scale (user
// scale or twips), a pen and a current point, plus eight frame lines that lie above the graphics
// and survive a clear.
#include "controls/plotvane/plotvane_export.h"
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

class QPainter;
class QPen;

namespace plotvane {

struct FrameLine {
    bool Visible = false;
    uint32_t Color = 0;  // OLE colour
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // twips
};

enum FrameLineId {
    LineTop, LineLeft, LineRight, LineBottom,
    LineTopInner, LineLeftInner, LineRightInner, LineBottomInner,
    kFrameLineCount
};

enum ScaleModeId { UserScale = 0, TwipsScale = 1 };

class PLOTVANE_EXPORT Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A new size in pixels clears the graphics (background kept).
    void Resize(int widthPx, int heightPx);
    int WidthPx() const { return image_.width(); }
    int HeightPx() const { return image_.height(); }

    // Painting the background erases the graphics.
    uint32_t BackColor() const { return back_; }
    void SetBackColor(uint32_t ole);
    void Clear();

    // Scale: user scale with (x1, y1) at the top-left corner and (x2, y2) at the bottom-right, or twips.
    struct Scale {
        int mode = TwipsScale;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    void SetUserScale(double x1, double y1, double x2, double y2);
    void SetTwips();
    const Scale& CurrentScale() const { return scale_; }
    // Counts every scale change, so a caller can tell whether someone set a scale meanwhile.
    int ScaleSerial() const { return scaleSerial_; }
    void RestoreScale(const Scale& s);
    int ScaleMode() const { return scale_.mode; }
    double ScaleTop() const;
    double ScaleHeight() const;
    // Between pixels and the current coordinates.
    QPointF FromPixel(QPointF px) const;
    QPointF ToPixel(QPointF p) const;
    QTransform PixelTransform() const { return Transform(); }

    // Pen: OLE colour, style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none), width in pixels.
    void SetPenColor(uint32_t ole) { penColor_ = ole; }
    void SetPenStyle(int style) { penStyle_ = style; }
    void SetPenWidth(int width) { penWidth_ = width; }
    uint32_t PenColor() const { return penColor_; }
    int PenStyle() const { return penStyle_; }
    int PenWidth() const { return penWidth_; }

    QPointF CurrentPoint() const { return current_; }
    void MoveTo(QPointF p) { current_ = p; }
    // Each leaves the current point at its end point.
    void Line(QPointF from, QPointF to, uint32_t ole);
    void LineTo(QPointF to, uint32_t ole) { Line(current_, to, ole); }
    void Box(QPointF a, QPointF b, uint32_t ole);
    void FilledBox(QPointF a, QPointF b, uint32_t ole);
    // Segments from each point to the next in one colour, with one pen; a segment with an end that
    // does not map to a finite pixel is left out. The current point ends at the last point.
    void Polyline(std::span<const QPointF> pts, uint32_t ole);
    // Each point in one colour, with one pen; points that do not map to a finite pixel are left out.
    void Points(std::span<const QPointF> pts, uint32_t ole);

    std::array<FrameLine, kFrameLineCount>& Frame() { return frame_; }
    const std::array<FrameLine, kFrameLineCount>& Frame() const { return frame_; }

    // Ends any drawing in progress; call before the image is read.
    void Flush();
    // The graphics with the visible frame lines on top.
    void PaintOn(QPainter& p);
    QImage Composite();

private:
    QPainter& Painter();
    QTransform Transform() const;
    QPen LinePen(uint32_t ole) const;

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    uint32_t back_ = 0;
    Scale scale_;
    int scaleSerial_ = 0;
    uint32_t penColor_ = 0;
    int penStyle_ = 0;
    int penWidth_ = 1;
    QPointF current_;
    std::array<FrameLine, kFrameLineCount> frame_{};
};

}  // namespace plotvane
