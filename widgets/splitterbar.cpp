/*
 * Lets the user drag the boundary between two panes of a container and fits both panes to it when
 * it changes size. CreateBar must succeed first: until then the mouse and resize handlers do
 * nothing. A press in the gap starts a drag, moves shift a drawn bar, and the release erases it
 * and sizes the panes. SplitterBarHost supplies the container side on a QWidget: its event filter
 * turns Qt events into calls on the bar, and the boxes the bar inverts are painted by an overlay.
 * Lengths are in twips and become pixels at the widgets.
 */
#include "widgets/splitterbar.h"

#include "common/olecolor.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int16_t kInsideSolid = 6;  // DrawStyle
constexpr int16_t kInvert = 6;       // DrawMode
constexpr int16_t kLeftButton = 1;

float NonNegative(float v) { return std::max(0.0f, v); }

}  // namespace

// --- the bar ----------------------------------------------------------------------------------

bool PaneSplitterBar::CreateBar(SplitterPane* first, SplitterPane* second, std::optional<int16_t> borderPixels,
                                std::optional<bool> autoBorder, std::optional<bool> resizeable) {
    // Cleared before any check, so each early return below leaves a bar whose handlers ignore the
    // mouse and resizing, even if an earlier call had succeeded.
    Created = false;
    Dragging = false;
    First = first;
    Second = second;
    HostContainer = first ? first->Container() : nullptr;
    if (!first || !second || !HostContainer) return false;

    HostContainer->SetAutoRedraw(true);
    if (HostContainer->ClipControls()) return false;
    Resizeable = resizeable.value_or(true);
    AutoBorder = autoBorder.value_or(true);
    PixelX = HostContainer->PixelX();
    PixelY = HostContainer->PixelY();
    // Without a width the bar is 4 pixels thick and AutoBorder is forced on, whatever the caller
    // passed for it. With a PixelY of 15, a horizontal bar then has a BarSize of 60.
    int16_t pixels = 4;
    if (borderPixels)
        pixels = *borderPixels;
    else
        AutoBorder = true;
    BarSize = (axis_ == Axis::Horizontal ? PixelY : PixelX) * pixels;
    // The margins are either the place the first pane already has or the bar's own width. Layout
    // applies them on the far sides as well.
    if (AutoBorder) {
        MarginLeft = first->Left();
        MarginTop = first->Top();
    } else {
        MarginLeft = PixelX * pixels;
        MarginTop = PixelY * pixels;
    }
    // Along the axis the second pane may neither start nor end before the first. Overlapping panes
    // are accepted, since Layout then moves the second one clear of the first.
    if (axis_ == Axis::Horizontal) {
        if (second->Top() < first->Top()) return false;
        if (second->Top() + second->Height() < first->Top() + first->Height()) return false;
    } else {
        if (second->Left() < first->Left()) return false;
        if (second->Left() + second->Width() < first->Left() + first->Width()) return false;
    }
    Layout();
    Created = true;
    return true;
}

// The first pane keeps its size along the axis and the second gets what remains. For a horizontal
// bar with a scale height of 3000, a ScaleTop of 0, a MarginTop and BarSize of 60 and a first pane
// 1000 high, the second starts at 1120 and is 1820 high. The order matters: the second pane's
// start is read from the first once that is placed, and its size from its own new start.
void PaneSplitterBar::Layout() {
    if (!HostContainer || !First || !Second) return;
    const float sw = HostContainer->ScaleWidth();
    const float sh = HostContainer->ScaleHeight();
    First->SetLeft(MarginLeft);
    First->SetTop(MarginTop + HostContainer->ScaleTop());
    if (axis_ == Axis::Horizontal) {
        First->SetWidth(NonNegative(sw - 2 * MarginLeft));
        Second->SetLeft(MarginLeft);
        Second->SetTop(FirstEnd() + BarSize);
        Second->SetWidth(First->Width());
        Second->SetHeight(NonNegative(sh - Second->Top() - MarginTop));
    } else {
        First->SetHeight(NonNegative(sh - 2 * MarginTop));
        Second->SetLeft(FirstEnd() + BarSize);
        Second->SetTop(MarginTop);
        Second->SetWidth(NonNegative(sw - Second->Left() - MarginLeft));
        Second->SetHeight(First->Height());
    }
}

float PaneSplitterBar::FirstEnd() const {
    return axis_ == Axis::Horizontal ? First->Top() + First->Height() : First->Left() + First->Width();
}

float PaneSplitterBar::SecondStart() const { return axis_ == Axis::Horizontal ? Second->Top() : Second->Left(); }

float PaneSplitterBar::Pixel() const { return axis_ == Axis::Horizontal ? PixelY : PixelX; }

float PaneSplitterBar::ScaleExtent() const {
    return axis_ == Axis::Horizontal ? HostContainer->ScaleHeight() : HostContainer->ScaleWidth();
}

// The drawn bar is two pixels thick around p, however wide BarSize makes the gap.
QRectF PaneSplitterBar::BarBox(float p) const {
    if (axis_ == Axis::Horizontal) return QRectF(QPointF(First->Left(), p - PixelY), QPointF(First->Width(), p + PixelY));
    return QRectF(QPointF(p - PixelX, First->Top()), QPointF(p + PixelX, First->Top() + First->Height()));
}

// The custom pointer counts as a size pointer because MouseMove shows it in place of one when the
// container has a mouse icon.
bool PaneSplitterBar::ShowsSizePointer() const {
    const int16_t p = HostContainer->MousePointer();
    return p == SizePointer() || p == kPointerCustom;
}

void PaneSplitterBar::RestorePointer() { HostContainer->SetMousePointer(SavedMousePointer); }

void PaneSplitterBar::MouseMove(int16_t button, int16_t, float x, float y) {
    if (!Created) return;
    const float pos = Along(x, y);
    if (pos >= FirstEnd() && pos <= SecondStart()) {
        // The pointer is saved only on entering the bar. Saving it again on later moves would
        // store the size pointer itself, and RestorePointer could no longer bring back the earlier
        // one.
        if (!ShowsSizePointer()) {
            SavedMousePointer = HostContainer->MousePointer();
            HostContainer->SetMousePointer(HostContainer->HasMouseIcon() ? kPointerCustom : SizePointer());
        }
    } else if (button != kLeftButton && ShowsSizePointer()) {
        // With the left button held the size pointer stays, because a drag takes the mouse outside
        // the gap.
        RestorePointer();
    }
    // Past these limits the drawn bar stays where it last was while the drag goes on. With a Pixel
    // of 15 and an extent of 6000, it follows between 300 and 5400.
    if (Dragging && pos != LastBarPosition && pos > 20 * Pixel() && pos < ScaleExtent() - 40 * Pixel()) {
        HostContainer->SetDrawStyle(kInsideSolid);
        HostContainer->SetDrawMode(kInvert);
        // The first call takes the old box away and the second shows the new one. LastBarPosition
        // must hold the position last drawn, or the old box would stay on the screen.
        HostContainer->InvertBox(BarBox(LastBarPosition));
        HostContainer->InvertBox(BarBox(pos));
        LastBarPosition = pos;
    }
}

void PaneSplitterBar::MouseDown(int16_t button, int16_t, float x, float y) {
    if (!Created) return;
    const float pos = Along(x, y);
    if (pos > FirstEnd() && pos < SecondStart()) {
        if (button != kLeftButton) return;
        Dragging = true;
        SavedDrawStyle = HostContainer->DrawStyle();
        SavedDrawMode = HostContainer->DrawMode();
        SavedAutoRedraw = HostContainer->AutoRedraw();
        HostContainer->SetDrawStyle(kInsideSolid);
        HostContainer->SetDrawMode(kInvert);
        HostContainer->SetAutoRedraw(false);
        // The first box is drawn a third of MarginLeft past the first pane, wherever in the gap
        // the press was. The next move within the limits brings it to the mouse.
        const float p = FirstEnd() + MarginLeft / 3;
        HostContainer->InvertBox(BarBox(p));
        LastBarPosition = p;
    } else if (ShowsSizePointer()) {
        RestorePointer();
    }
}

void PaneSplitterBar::MouseUp(int16_t, int16_t, float x, float y) {
    if (!Created || !Dragging) return;
    HostContainer->SetDrawStyle(kInsideSolid);
    HostContainer->SetDrawMode(kInvert);
    // The box is erased before the panes change. BarBox is built from the first pane's geometry,
    // and InvertBox removes a box only if it equals one it holds.
    HostContainer->InvertBox(BarBox(LastBarPosition));
    HostContainer->SetDrawStyle(SavedDrawStyle);
    HostContainer->SetDrawMode(SavedDrawMode);
    Dragging = false;

    const float pos = Along(x, y);
    // A release outside the limits leaves both panes as they were, but the drag has ended and the
    // drawing state is still put back below.
    if (pos > 20 * Pixel() && pos < ScaleExtent() - 20 * Pixel()) {
        // Sizes are kept at zero or above near the limits.
        if (axis_ == Axis::Horizontal) {
            // Half the bar is taken off so that the gap is centred on the mouse. With pos 2000, a
            // top of 60 and a BarSize of 60, the height becomes 1910, the first pane ends at 1970
            // and the second starts at 2030.
            First->SetHeight(NonNegative(pos - First->Top() - BarSize / 2));
            Second->SetTop(FirstEnd() + BarSize);
            Second->SetHeight(NonNegative(HostContainer->ScaleHeight() - Second->Top() - MarginTop));
        } else {
            First->SetWidth(NonNegative(pos - First->Left() - BarSize / 2));
            Second->SetLeft(FirstEnd() + BarSize);
            Second->SetWidth(NonNegative(HostContainer->ScaleWidth() - Second->Left() - MarginLeft));
        }
    }
    HostContainer->SetDrawStyle(SavedDrawStyle);
    HostContainer->SetDrawMode(SavedDrawMode);
    HostContainer->SetAutoRedraw(SavedAutoRedraw);
}

void PaneSplitterBar::ContainerResized() {
    if (!HostContainer || !Created) return;
    // A minimized window is skipped so that the panes are not fitted to the size it has then. With
    // Resizeable off they keep the sizes they were given.
    if (Resizeable && !HostContainer->IsMinimizedWindow()) Layout();
}

void PaneSplitterBar::MouseOff() {
    if (Created && ShowsSizePointer()) RestorePointer();
}

// --- the Qt container -------------------------------------------------------------------------

// Draws the moving bar over the container's controls; mouse events pass through it.
class SplitterBarHost::Overlay : public QWidget {
public:
    Overlay(SplitterBarHost* host, QWidget* parent) : QWidget(parent), host_(host) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const QRectF& box : host_->DrawnBoxes()) {
            // The container's draw style and mode play no part here: each shown box is filled with
            // the same translucent black.
            p.fillRect(common::TwipsToPixels(box.normalized()), QColor(0, 0, 0, 160));
        }
    }

private:
    SplitterBarHost* host_;
};

// Presents a child widget as a pane measured in twips. The widget is held by a QPointer, so once
// it is destroyed the getters give 0 and the setters do nothing.
class SplitterBarHost::WidgetPane : public SplitterPane {
public:
    WidgetPane(SplitterBarHost* host, QWidget* w) : host_(host), w_(w) {}
    QWidget* Control() const { return w_; }
    SplitterContainer* Container() const override {
        // Only a direct child of the host's widget has a container, because a widget's position is
        // relative to its parent. For any other first pane, CreateBar gets null here and returns
        // false.
        return w_ && host_->Widget() && w_->parentWidget() == host_->Widget() ? host_ : nullptr;
    }
    float Left() const override { return Twips(w_ ? w_->x() : 0); }
    float Top() const override { return Twips(w_ ? w_->y() : 0); }
    float Width() const override { return Twips(w_ ? w_->width() : 0); }
    float Height() const override { return Twips(w_ ? w_->height() : 0); }
    // Widgets sit on whole pixels, so a value read back can differ from the one set. Layout
    // therefore reads the panes again instead of reusing its own sums.
    void SetLeft(float v) override { if (w_) w_->move(common::TwipsToPixels(v), w_->y()); }
    void SetTop(float v) override { if (w_) w_->move(w_->x(), common::TwipsToPixels(v)); }
    void SetWidth(float v) override { if (w_) w_->resize(common::TwipsToPixels(v), w_->height()); }
    void SetHeight(float v) override { if (w_) w_->resize(w_->width(), common::TwipsToPixels(v)); }

private:
    static float Twips(int px) { return static_cast<float>(common::PixelsToTwips(px)); }
    SplitterBarHost* host_;
    QPointer<QWidget> w_;
};

SplitterBarHost::SplitterBarHost(QWidget* container) : QObject(container), container_(container) {
    overlay_ = new Overlay(this, container);
    overlay_->setGeometry(container->rect());
    overlay_->hide();
    // The pointer changes over the bar before any button is pressed.
    container->setMouseTracking(true);
    container->installEventFilter(this);
}

SplitterBarHost::~SplitterBarHost() {
    // The overlay is a child of the container and is destroyed with it, so it is deleted here only
    // while the container still exists.
    if (container_) {
        container_->removeEventFilter(this);
        delete overlay_;
    }
}

void SplitterBarHost::SetMouseIcon(const QCursor& icon) {
    icon_ = icon;
    hasIcon_ = true;
}

// Asking twice for the same widget gives the same pane. The host owns the panes, each allocated
// separately, so a returned pointer stays good as more are added, for as long as the host lives.
SplitterPane* SplitterBarHost::Pane(QWidget* control) {
    for (const auto& p : panes_) {
        if (p->Control() == control) return p.get();
    }
    panes_.push_back(std::make_unique<WidgetPane>(this, control));
    return panes_.back().get();
}

float SplitterBarHost::ScaleWidth() const { return container_ ? static_cast<float>(common::PixelsToTwips(container_->width())) : 0; }
float SplitterBarHost::ScaleHeight() const { return container_ ? static_cast<float>(common::PixelsToTwips(container_->height())) : 0; }
float SplitterBarHost::PixelX() const { return static_cast<float>(common::TwipsPerPixel); }
float SplitterBarHost::PixelY() const { return static_cast<float>(common::TwipsPerPixel); }

void SplitterBarHost::SetMousePointer(int16_t p) {
    mousePointer_ = p;
    if (!container_) return;
    switch (p) {
    case kPointerSizeNS: container_->setCursor(Qt::SizeVerCursor); break;
    case kPointerSizeWE: container_->setCursor(Qt::SizeHorCursor); break;
    case kPointerCustom: container_->setCursor(icon_); break;
    // Any other number removes the container's own cursor, and it shows its parent's again.
    default: container_->unsetCursor(); break;
    }
}

bool SplitterBarHost::IsMinimizedWindow() const { return container_ && container_->isWindow() && container_->isMinimized(); }

void SplitterBarHost::InvertBox(const QRectF& box) {
    // Drawing a box that is shown erases it, as invert drawing does.
    auto same = std::find(boxes_.begin(), boxes_.end(), box);
    if (same != boxes_.end())
        boxes_.erase(same);
    else
        boxes_.push_back(box);
    if (!overlay_) return;
    overlay_->setVisible(!boxes_.empty());
    // Raised on each call, so the bar also covers controls that were added or raised since the
    // last one.
    overlay_->raise();
    overlay_->update();
}

bool SplitterBarHost::eventFilter(QObject* watched, QEvent* e) {
    if (watched != container_ || !bar_) return QObject::eventFilter(watched, e);
    auto buttonNumber = [](Qt::MouseButtons b) {
        // A press or release passes the single button that changed, a move the sum of those held.
        // Left and right held together give 3, which the bar does not take for the left button.
        return static_cast<int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                                    (b & Qt::MiddleButton ? 4 : 0));
    };
    auto shiftNumber = [](Qt::KeyboardModifiers m) {
        return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                    (m & Qt::AltModifier ? 4 : 0));
    };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const float x = static_cast<float>(common::PixelsToTwips(me->position().x()));
        const float y = static_cast<float>(common::PixelsToTwips(me->position().y()));
        const int16_t shift = shiftNumber(me->modifiers());
        if (e->type() == QEvent::MouseButtonPress)
            bar_->MouseDown(buttonNumber(me->button()), shift, x, y);
        else if (e->type() == QEvent::MouseMove)
            bar_->MouseMove(buttonNumber(me->buttons()), shift, x, y);
        else
            bar_->MouseUp(buttonNumber(me->button()), shift, x, y);
        break;
    }
    case QEvent::Resize:
        // The overlay follows the container's new size, or a bar drawn in the added area would be
        // cut off.
        if (overlay_) overlay_->setGeometry(container_->rect());
        bar_->ContainerResized();
        break;
    default:
        break;
    }
    // The event is not consumed, so the container still handles its own mouse and resize events
    // after the bar has seen them.
    return QObject::eventFilter(watched, e);
}
