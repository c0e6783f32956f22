#pragma once
// The bar between two controls that share one container, dragged to share the container's space.
// SplitterContainer and SplitterPane are what the bar needs of the container and its two controls,
// so the arithmetic runs without widgets; SplitterBarHost adapts a QWidget container (an event
// filter that forwards mouse and resize events, and a drawn bar in place of invert drawing).
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

// Mouse pointers the bar uses.
constexpr int16_t kPointerSizeNS = 7;
constexpr int16_t kPointerSizeWE = 9;
constexpr int16_t kPointerCustom = 99;  // the container's own mouse icon

class SplitterContainer {
public:
    virtual ~SplitterContainer() = default;
    virtual float ScaleWidth() const = 0;
    virtual float ScaleHeight() const = 0;
    virtual float ScaleTop() const = 0;
    virtual float PixelX() const = 0;  // one screen pixel in container units
    virtual float PixelY() const = 0;
    virtual bool ClipControls() const = 0;
    virtual bool AutoRedraw() const = 0;
    virtual void SetAutoRedraw(bool on) = 0;
    virtual int16_t DrawStyle() const = 0;
    virtual void SetDrawStyle(int16_t s) = 0;
    virtual int16_t DrawMode() const = 0;
    virtual void SetDrawMode(int16_t m) = 0;
    virtual int16_t MousePointer() const = 0;
    virtual void SetMousePointer(int16_t p) = 0;
    virtual bool HasMouseIcon() const = 0;
    virtual bool IsMinimizedWindow() const = 0;  // a window in the minimised state
    // Draws a box in invert mode: drawing the same box twice restores the container.
    virtual void InvertBox(const QRectF& box) = 0;
};

class SplitterPane {
public:
    virtual ~SplitterPane() = default;
    virtual SplitterContainer* Container() const = 0;  // nullptr when it has none
    virtual float Left() const = 0;
    virtual float Top() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    virtual void SetLeft(float v) = 0;
    virtual void SetTop(float v) = 0;
    virtual void SetWidth(float v) = 0;
    virtual void SetHeight(float v) = 0;
};

// The twin logic of CHSplitter (bar across, dragged along Y) and CVSplitter (bar upright, along X).
class PaneSplitterBar {
public:
    enum class Axis { Horizontal, Vertical };
    virtual ~PaneSplitterBar() = default;

    // The container's events, as its owner forwards them (button 1 is the left button).
    void MouseDown(int16_t button, int16_t shift, float x, float y);
    void MouseMove(int16_t button, int16_t shift, float x, float y);
    void MouseUp(int16_t button, int16_t shift, float x, float y);
    void ContainerResized();
    void MouseOff();
    void Layout();

    bool IsCreated() const { return Created; }
    bool IsDragging() const { return Dragging; }
    float BarThickness() const { return BarSize; }

protected:
    explicit PaneSplitterBar(Axis axis) : axis_(axis) {}
    bool CreateBar(SplitterPane* first, SplitterPane* second, std::optional<int16_t> borderPixels,
                   std::optional<bool> autoBorder, std::optional<bool> resizeable);

private:
    float Along(float x, float y) const { return axis_ == Axis::Horizontal ? y : x; }
    float FirstEnd() const;      // ControlBottom (ControlRight) of the first control
    float SecondStart() const;   // Top (Left) of the second control
    float Pixel() const;         // one pixel along the axis
    float ScaleExtent() const;   // ScaleHeight (ScaleWidth)
    QRectF BarBox(float p) const;
    void RestorePointer();
    int16_t SizePointer() const { return axis_ == Axis::Horizontal ? kPointerSizeNS : kPointerSizeWE; }
    bool ShowsSizePointer() const;

    Axis axis_;
    SplitterPane* First = nullptr;
    SplitterPane* Second = nullptr;
    SplitterContainer* HostContainer = nullptr;
    float BarSize = 0;
    float PixelX = 0, PixelY = 0;
    float MarginLeft = 0, MarginTop = 0;
    bool Resizeable = false;
    bool AutoBorder = false;
    bool Dragging = false;
    bool Created = false;
    float LastBarPosition = 0;
    int16_t SavedMousePointer = 0;
    int16_t SavedDrawStyle = 0, SavedDrawMode = 0;
    bool SavedAutoRedraw = false;
};

// A QWidget container for the bars: geometry in twips (15 per pixel), the container's mouse and
// resize events forwarded to the bound bar, and the moving bar drawn over the container.
class SplitterBarHost : public QObject, public SplitterContainer {
    Q_OBJECT
public:
    explicit SplitterBarHost(QWidget* container);
    ~SplitterBarHost() override;

    QWidget* Widget() const { return container_; }
    void Bind(PaneSplitterBar* bar) { bar_ = bar; }
    void SetClipControls(bool on) { clipControls_ = on; }
    void SetMouseIcon(const QCursor& icon);
    // A control placed in this container, as the bar sees it.
    SplitterPane* Pane(QWidget* control);
    // The bar boxes now drawn (for the overlay and tests).
    const std::vector<QRectF>& DrawnBoxes() const { return boxes_; }

    float ScaleWidth() const override;
    float ScaleHeight() const override;
    float ScaleTop() const override { return 0; }
    float PixelX() const override;
    float PixelY() const override;
    bool ClipControls() const override { return clipControls_; }
    bool AutoRedraw() const override { return autoRedraw_; }
    void SetAutoRedraw(bool on) override { autoRedraw_ = on; }
    int16_t DrawStyle() const override { return drawStyle_; }
    void SetDrawStyle(int16_t s) override { drawStyle_ = s; }
    int16_t DrawMode() const override { return drawMode_; }
    void SetDrawMode(int16_t m) override { drawMode_ = m; }
    int16_t MousePointer() const override { return mousePointer_; }
    void SetMousePointer(int16_t p) override;
    bool HasMouseIcon() const override { return hasIcon_; }
    bool IsMinimizedWindow() const override;
    void InvertBox(const QRectF& box) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class Overlay;
    class WidgetPane;
    QPointer<QWidget> container_;
    PaneSplitterBar* bar_ = nullptr;
    Overlay* overlay_ = nullptr;
    std::vector<std::unique_ptr<WidgetPane>> panes_;
    std::vector<QRectF> boxes_;
    bool clipControls_ = false;
    bool autoRedraw_ = false;
    int16_t drawStyle_ = 0;
    int16_t drawMode_ = 13;
    int16_t mousePointer_ = 0;
    bool hasIcon_ = false;
    QCursor icon_;
};
