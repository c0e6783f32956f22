#pragma once
// Strip: a multi-channel strip chart. Each channel (0 to NumChannels - 1, at most 20) is a trace
// with its own colour, line style and width and its own scale (ChannelLow to ChannelHigh). Values
// added to a channel go to its next x position; once they pass the right edge of the visible
// window the window scrolls with them. Points added with an explicit x never scroll the window.
//
// Vertical scale: with a full scale set (FullScaleLow differs from FullScaleHigh) every trace is
// drawn against it; without one each trace is drawn against its own ChannelLow to ChannelHigh.
// Setting the full scale, or the horizontal extent (XMin to XMax), shows the whole of it again;
// SetWindow shows any part (zoom, paging).
//
// The channel settings ChannelColor, ChannelLineStyle and ChannelLineWidth address the channel
// selected by Channel. A channel number outside the channels is refused: settings are ignored,
// reads give defaults, values are dropped.
//
// The plot area sits inside the widget at the fractions PlotLeft, PlotRight, PlotTop and PlotBottom
// of its width and height; two caption lines share the strip above it (line 0 the title at the
// left, line 1 at the right). Grid lines divide the plot into XDivisions by YDivisions cells.
#include "platform/display/instrument.h"
#include "platform/display/stripdata.h"

#include <QImage>
#include <QString>
#include <array>
#include <functional>

namespace display {

class Strip : public Instrument {
    Q_OBJECT
    Q_PROPERTY(int NumChannels READ NumChannels WRITE setNumChannels NOTIFY propertyChanged)
    Q_PROPERTY(int Channel READ Channel WRITE setChannel NOTIFY propertyChanged)
    Q_PROPERTY(uint ChannelColor READ ChannelColor WRITE setChannelColor NOTIFY propertyChanged)
    Q_PROPERTY(int ChannelLineStyle READ ChannelLineStyle WRITE setChannelLineStyle NOTIFY propertyChanged)
    Q_PROPERTY(int ChannelLineWidth READ ChannelLineWidth WRITE setChannelLineWidth NOTIFY propertyChanged)
    Q_PROPERTY(double FullScaleLow READ FullScaleLow WRITE setFullScaleLow NOTIFY propertyChanged)
    Q_PROPERTY(double FullScaleHigh READ FullScaleHigh WRITE setFullScaleHigh NOTIFY propertyChanged)
    Q_PROPERTY(double XMin READ XMin WRITE setXMin NOTIFY propertyChanged)
    Q_PROPERTY(double XMax READ XMax WRITE setXMax NOTIFY propertyChanged)
    Q_PROPERTY(double WindowLeft READ WindowLeft NOTIFY propertyChanged)
    Q_PROPERTY(double WindowRight READ WindowRight NOTIFY propertyChanged)
    Q_PROPERTY(double WindowBottom READ WindowBottom NOTIFY propertyChanged)
    Q_PROPERTY(double WindowTop READ WindowTop NOTIFY propertyChanged)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption NOTIFY propertyChanged)
    Q_PROPERTY(uint CaptionColor READ CaptionColor WRITE setCaptionColor NOTIFY propertyChanged)
    Q_PROPERTY(uint GridColor READ GridColor WRITE setGridColor NOTIFY propertyChanged)
    Q_PROPERTY(uint XTicColor READ XTicColor WRITE setXTicColor NOTIFY propertyChanged)
    Q_PROPERTY(uint YTicColor READ YTicColor WRITE setYTicColor NOTIFY propertyChanged)
    Q_PROPERTY(int XTicPlacement READ XTicPlacement WRITE setXTicPlacement NOTIFY propertyChanged)
    Q_PROPERTY(int YTicPlacement READ YTicPlacement WRITE setYTicPlacement NOTIFY propertyChanged)
    Q_PROPERTY(uint PlotColor READ PlotColor WRITE setPlotColor NOTIFY propertyChanged)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
    Q_PROPERTY(double PlotLeft READ PlotLeft WRITE setPlotLeft NOTIFY propertyChanged)
    Q_PROPERTY(double PlotRight READ PlotRight WRITE setPlotRight NOTIFY propertyChanged)
    Q_PROPERTY(double PlotTop READ PlotTop WRITE setPlotTop NOTIFY propertyChanged)
    Q_PROPERTY(double PlotBottom READ PlotBottom WRITE setPlotBottom NOTIFY propertyChanged)
    Q_PROPERTY(int XDivisions READ XDivisions WRITE setXDivisions NOTIFY propertyChanged)
    Q_PROPERTY(int YDivisions READ YDivisions WRITE setYDivisions NOTIFY propertyChanged)
    Q_PROPERTY(double PointPosition READ PointPosition WRITE setPointPosition NOTIFY propertyChanged)
    Q_PROPERTY(int PointCapacity READ PointCapacity WRITE setPointCapacity NOTIFY propertyChanged)
    Q_PROPERTY(int Smoothing READ Smoothing WRITE setSmoothing NOTIFY propertyChanged)
    Q_PROPERTY(double CursorX READ CursorX WRITE setCursorX NOTIFY propertyChanged)
    Q_PROPERTY(double CursorY READ CursorY WRITE setCursorY NOTIFY propertyChanged)
public:
    static constexpr int kMaxChannels = StripData::kMaxChannels;
    // Tick placement: none, near edge (bottom / left), far edge (top / right), both.
    enum TicPlacement { TicsNone = 0, TicsNear = 1, TicsFar = 2, TicsBoth = 3 };
    // A new chart's grid colour and tick placement.
    static constexpr uint32_t kDefaultGridColor = 0x808080;
    static constexpr int kDefaultTics = TicsNear;

    explicit Strip(QWidget* parent = nullptr);

    // Traces.
    int NumChannels() const { return data_.ChannelCount(); }
    void setNumChannels(int n);  // clamped to 0..kMaxChannels
    int Channel() const { return channel_; }
    void setChannel(int ch);  // clamped to 0..kMaxChannels - 1
    uint32_t ChannelColor() const;
    void setChannelColor(uint32_t ole);
    int ChannelLineStyle() const;
    void setChannelLineStyle(int style);
    int ChannelLineWidth() const;
    void setChannelLineWidth(int width);
    Q_INVOKABLE double ChannelLow(int ch) const;
    Q_INVOKABLE void SetChannelLow(int ch, double v);
    Q_INVOKABLE double ChannelHigh(int ch) const;
    Q_INVOKABLE void SetChannelHigh(int ch, double v);
    // Appends a value at the channel's next x position (scrolling the window along). A value that is
    // no number (NaN) stands for no fresh reading: the trace breaks there and the stretch is drawn
    // in the not-current hatching (readingage.h).
    Q_INVOKABLE void AddValue(int ch, double value);
    // Adds the point (x, y) to a channel.
    Q_INVOKABLE void AddPoint(int ch, double x, double y);
    // The points a channel holds, oldest first (empty for a channel that does not exist).
    QList<QPointF> Points(int ch) const;
    // Points made on demand instead of held: source(ch, from, to) gives the points of channel ch with
    // x from `from` to `to`, in rising x. While a source is set, Points and the drawing ask it (the
    // drawing for the window and as much again on either side) and points added are not shown. Clear
    // and Reset drop it.
    using PointSource = std::function<QList<QPointF>(int ch, double from, double to)>;
    void SetPointSource(PointSource source);
    bool HasPointSource() const { return bool(source_); }
    // Removes every point (and the point source); the look and the scales stay.
    Q_INVOKABLE void Clear();
    // Removes every point and shows the whole horizontal extent again.
    Q_INVOKABLE void Reset(int how = 0);
    // Redraws the chart.
    Q_INVOKABLE void Refresh();

    // Scales and the visible window.
    double FullScaleLow() const { return fullLow_; }
    void setFullScaleLow(double v);
    double FullScaleHigh() const { return fullHigh_; }
    void setFullScaleHigh(double v);
    bool HasFullScale() const { return fullLow_ != fullHigh_; }
    double XMin() const { return xMin_; }
    void setXMin(double v);
    double XMax() const { return xMax_; }
    void setXMax(double v);
    double WindowLeft() const { return window_.left; }
    double WindowRight() const { return window_.right; }
    double WindowBottom() const { return window_.bottom; }
    double WindowTop() const { return window_.top; }
    // Shows x from `left` to `right` and y from `bottom` to `top` (y in full-scale units, or in
    // shares of each channel's scale, 0 to 1, without a full scale). An empty range is widened to 1.
    Q_INVOKABLE void SetWindow(double left, double right, double bottom, double top);

    // Captions: line 0 is Caption / CaptionColor.
    QString Caption() const { return captions_[0]; }
    void setCaption(const QString& text);
    uint32_t CaptionColor() const { return captionColors_[0]; }
    void setCaptionColor(uint32_t ole);
    Q_INVOKABLE QString CaptionLine(int line) const;
    Q_INVOKABLE void SetCaptionLine(int line, const QString& text);
    Q_INVOKABLE uint32_t CaptionLineColor(int line) const;
    Q_INVOKABLE void SetCaptionLineColor(int line, uint32_t ole);

    // Look.
    uint32_t GridColor() const { return gridColor_; }
    void setGridColor(uint32_t ole);
    uint32_t XTicColor() const { return xTicColor_; }
    void setXTicColor(uint32_t ole);
    uint32_t YTicColor() const { return yTicColor_; }
    void setYTicColor(uint32_t ole);
    int XTicPlacement() const { return xTics_; }
    void setXTicPlacement(int p);
    int YTicPlacement() const { return yTics_; }
    void setYTicPlacement(int p);
    // The plot area's colour (behind the traces when there is no background picture).
    uint32_t PlotColor() const { return plotColor_; }
    void setPlotColor(uint32_t ole);
    // The colour round the plot area and behind the captions.
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t ole);
    // A picture stretched over the plot area instead of PlotColor.
    void SetBackgroundPicture(const QImage& picture);
    // Loads the picture from a file; false, with the present picture kept, when it cannot be read.
    bool LoadBackgroundPicture(const QString& path);
    void ClearBackgroundPicture();
    bool HasBackgroundPicture() const { return !picture_.isNull(); }
    QImage BackgroundPicture() const { return picture_; }

    // Plot area as fractions of the widget (left and right of its width, top and bottom of its height).
    double PlotLeft() const { return plotLeft_; }
    void setPlotLeft(double f);
    double PlotRight() const { return plotRight_; }
    void setPlotRight(double f);
    double PlotTop() const { return plotTop_; }
    void setPlotTop(double f);
    double PlotBottom() const { return plotBottom_; }
    void setPlotBottom(double f);
    // The plot area in pixels for the present size.
    QRectF PlotRect() const;

    // Grid cells across and down (at least 1).
    int XDivisions() const { return xDivisions_; }
    void setXDivisions(int n);
    int YDivisions() const { return yDivisions_; }
    void setYDivisions(int n);
    // Where the next added value goes: the largest next position over the channels; setting it
    // sets every channel's.
    double PointPosition() const { return data_.NextPosition(); }
    void setPointPosition(double x);
    // Points kept per channel; 0 or less keeps the default (100 000). The chart always keeps what
    // its window needs.
    int PointCapacity() const { return data_.Capacity(); }
    void setPointCapacity(int n);
    // Traces drawn as the mean of this many consecutive points (0 or 1: as they are).
    int Smoothing() const { return smoothing_; }
    void setSmoothing(int n);

    // Cursor: a vertical line at x with a mark at y, in chart units; shown once placed. The user
    // places it with the left button (CursorMoved follows); setting it raises no event.
    double CursorX() const { return cursorX_; }
    void setCursorX(double x);
    double CursorY() const { return cursorY_; }
    void setCursorY(double y);

    // Chart units of a pixel position and the pixel of a channel's point.
    QPointF ChartPoint(QPointF pixel) const;
    QPointF PixelOf(int ch, QPointF point) const;

    QSize sizeHint() const override;

signals:
    void propertyChanged(const QString& member);
    void CursorMoved(double x);
    void GotFocus();

protected:
    void EmitPropertyChanged(const QString& member) override { emit propertyChanged(member); }
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    struct Window {
        double left = 0, right = 100, bottom = 0, top = 1;
    };
    void SetWindowNoSignal(const Window& w);
    void WindowChanged();
    void ShowWholeExtent();
    void ShowWholeScale();
    void PlaceCursor(QPointF pixel);
    double ShareOf(const StripChannel& c, double y) const;
    // Drawing (strip_paint.cpp).
    void PaintFrame(class QPainter& p, const QRectF& plot) const;
    void PaintGrid(class QPainter& p, const QRectF& plot) const;
    void PaintTraces(class QPainter& p, const QRectF& plot) const;
    void PaintCursor(class QPainter& p, const QRectF& plot) const;

    StripData data_;
    PointSource source_;
    int channel_ = 0;
    double fullLow_ = 0, fullHigh_ = 0;
    double xMin_ = 0, xMax_ = 100;
    Window window_;
    std::array<QString, 2> captions_;
    std::array<uint32_t, 2> captionColors_ = {0xFFFFFF, 0xFFFFFF};
    uint32_t gridColor_ = kDefaultGridColor;
    uint32_t xTicColor_ = 0x808080;
    uint32_t yTicColor_ = 0x808080;
    int xTics_ = kDefaultTics;
    int yTics_ = kDefaultTics;
    uint32_t plotColor_ = 0x000000;
    uint32_t backColor_ = 0x000000;
    QImage picture_;
    QColor pictureShade_;  // the picture's mean colour
    double plotLeft_ = 0.01, plotRight_ = 0.99, plotTop_ = 0.06, plotBottom_ = 0.95;
    int xDivisions_ = 4;
    int yDivisions_ = 5;
    int smoothing_ = 0;
    double cursorX_ = 0, cursorY_ = 0;
    bool cursorShown_ = false;
};

}  // namespace display
