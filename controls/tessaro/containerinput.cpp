// Pointer and key input of the container: body drag, handle resize, picture and key events.
#include "controls/tessaro/containerdragsize.h"

#include "common/olecolor.h"

#include "common/vbinput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

using namespace tessaro;

namespace {

// Events arrive in pixels, while layout, grab offsets and event arguments are all in twips.
float Tw(qreal px) { return static_cast<float>(common::PixelsToTwips(px)); }

// Errors never leave an event handler.
template <typename F>
void Guarded(const char* what, F&& f) {
    // The callable runs at once, before this returns, so lambdas may capture the handler's locals
    // by reference. Exceptions derived from std::exception are logged and dropped, because Qt does
    // not support throwing through its event dispatch.
    try {
        f();
    } catch (const std::exception& ex) {
        qWarning("ContainerDragSize: %s failed: %s", what, ex.what());
    }
}
}  // namespace

// ---- surface ----

void ContainerDragSize::mousePressEvent(QMouseEvent* e) {
    // A press that a contained control let through is its own, not the surface's.
    if (QWidget* w = childAt(e->position().toPoint()); w && !IsOwnElement(w)) {
        // Ignoring the event lets Qt offer it to the parent widget.
        e->ignore();
        return;
    }
    Guarded("press", [&] { SurfacePress(e); });
}

void ContainerDragSize::mouseDoubleClickEvent(QMouseEvent* e) {
    if (QWidget* w = childAt(e->position().toPoint()); w && !IsOwnElement(w)) {
        e->ignore();
        return;
    }
    // Qt delivers the second press of a double-click as this event, so the origin is set here for
    // the coming release to raise MouseUp. The flag keeps that release from raising a second
    // Click.
    pressOrigin_ = PressOrigin::Surface;
    surfaceDoubleClicked_ = true;
    Guarded("double-click", [&] { emit DblClick(); });
}

void ContainerDragSize::mouseMoveEvent(QMouseEvent* e) { PointerMove(e, e->position()); }

void ContainerDragSize::mouseReleaseEvent(QMouseEvent* e) {
    // Without a press that began here and without a drag or resize under way, the release belongs
    // to someone else.
    if (pressOrigin_ == PressOrigin::None && !dragging_ && !resizing_) {
        e->ignore();
        return;
    }
    Guarded("release", [&] { PointerRelease(e, e->position()); });
}

void ContainerDragSize::SurfacePress(QMouseEvent* e) {
    // A connected handler may delete the control. The guarded pointer turns null then, and members
    // must not be touched after that.
    QPointer<ContainerDragSize> self(this);
    short button = common::VbButtons(e->button());
    short shift = common::VbShift(e->modifiers());
    float x = Tw(e->position().x()), y = Tw(e->position().y());
    pressOrigin_ = PressOrigin::Surface;
    emit MouseDown(button, shift, x, y);
    if (!self) return;
    // The arguments as the handler left them decide whether a drag starts.
    if (draggable_ && !locked_ && button == 1 && pressOrigin_ == PressOrigin::Surface) {
        dragging_ = true;
        // The grab point stays fixed for the whole drag, and each move is measured against it.
        grabX_ = x;
        grabY_ = y;
        ShowMarkers(false);
        grabMouse();
        grabbing_ = true;
    }
}

// ---- handles ----

void ContainerDragSize::HandlePress(Handle h, QPointF posInControl) {
    if (!draggable_) return;
    const RectTw r = HandleRect(h);
    resizing_ = true;
    activeHandle_ = h;
    pressOrigin_ = PressOrigin::Handle;
    // The grab offset is taken from the handle's own corner, not from the control. With the handle
    // at 1410 and a press at pixel 96 (1440 twips), it is 30.
    grabX_ = Tw(posInControl.x()) - r.left;
    grabY_ = Tw(posInControl.y()) - r.top;
    ShowMarkers(false);
    // The pressed handle hides, so the control takes the pointer until the release.
    grabMouse();
    grabbing_ = true;
}

// X and Y are relative to the active handle. With a grab offset of 30, an X of 90 asks for 60 more
// twips; once the handle has followed the edge by 60, the same pointer position gives 30 again and
// the step is zero.
void ContainerDragSize::ResizeControl(short& Button, short& Shift, float& X, float& Y) {
    (void)Button;
    (void)Shift;
    if (!resizing_ || locked_) return;
    const float dx = X - grabX_, dy = Y - grabY_;
    if (dx == 0 && dy == 0) return;
    const SizeLimits limits{minWidth_, maxWidth_, minHeight_, maxHeight_};
    const SizeTw n = ResizeStep(activeHandle_, ParentScaleOf(), PlaceInParent(), extentTw_, dx, dy, limits);
    // SetExtent raises events, so the control may be gone when it returns.
    QPointer<ContainerDragSize> self(this);
    SetExtent(n.width, n.height);
    if (!self) return;
    emit ControlChanged();
}

// ---- moves and releases, wherever they arrive ----

void ContainerDragSize::PointerMove(QMouseEvent* e, QPointF posInControl) {
    // A move has no button of its own, so the set of held buttons is reported; presses and
    // releases report the one that changed.
    short button = common::VbButtons(e->buttons());
    short shift = common::VbShift(e->modifiers());
    Guarded("pointer move", [&] {
        if (resizing_) {
            // Measured from the handle's current place, which follows the edge.
            const RectTw r = HandleRect(activeHandle_);
            float x = Tw(posInControl.x()) - r.left, y = Tw(posInControl.y()) - r.top;
            ResizeControl(button, shift, x, y);
            return;
        }
        if (!dragging_ || locked_) return;
        float x = Tw(posInControl.x()), y = Tw(posInControl.y());
        const float dx = x - grabX_, dy = y - grabY_;
        // After a move the control sits under the pointer again, so a position equal to the grab
        // point means there is nothing left to do.
        if (dx == 0 && dy == 0) return;
        const Place n = DragStep(ParentScaleOf(), PlaceInParent(), extentTw_, dx, dy);
        QPointer<ContainerDragSize> self(this);
        Move(n.left, n.top);
        // The coordinates are those measured before the control moved.
        emit MouseMove(button, shift, x, y);
        if (!self) return;
        emit ControlChanged();
    });
}

void ContainerDragSize::EndDragAndResize() {
    // Remembered before the flags are cleared, so that a plain click does not bring up the
    // markers.
    const bool ended = dragging_ || resizing_;
    dragging_ = false;
    resizing_ = false;
    activeHandle_ = Handle::None;
    if (grabbing_) {
        grabbing_ = false;
        // Another widget may have taken the grab in the meantime, and its grab must not be
        // released here.
        if (QWidget::mouseGrabber() == this) releaseMouse();
    }
    if (ended) ShowMarkers(true);
}

void ContainerDragSize::PointerRelease(QMouseEvent* e, QPointF posInControl) {
    // Every release ends a drag or a resize, locked or not.
    const PressOrigin origin = pressOrigin_;
    const bool doubleClicked = surfaceDoubleClicked_;
    pressOrigin_ = PressOrigin::None;
    surfaceDoubleClicked_ = false;
    EndDragAndResize();
    // Releases that began on a handle end the resize without MouseUp or Click.
    if (origin != PressOrigin::Surface) return;
    QPointer<ContainerDragSize> self(this);
    short button = common::VbButtons(e->button());
    short shift = common::VbShift(e->modifiers());
    float x = Tw(posInControl.x()), y = Tw(posInControl.y());
    emit MouseUp(button, shift, x, y);
    if (!self) return;
    // Click waits for the last held button to come up and is left out after a double-click.
    if (!e->buttons() && !doubleClicked) emit Click();
}

// ---- constituent elements ----

bool ContainerDragSize::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type t = e->type();
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                       t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
    // Only mouse events on the control's own elements are taken over, which also makes the later
    // casts to QMouseEvent valid.
    if (!mouse || !IsOwnElement(watched)) return QWidget::eventFilter(watched, e);
    if (watched == imgPicture()) {
        Guarded("picture event", [&] { PictureEvent(e); });
        return true;
    }
    auto* me = static_cast<QMouseEvent*>(e);
    // Markers report positions in their own coordinates; the press and move code expects them
    // relative to the container.
    const QPointF pos = static_cast<QWidget*>(watched)->mapTo(this, me->position());
    const Handle h = HandleOf(watched);
    switch (t) {
    case QEvent::MouseButtonPress:
    // A quick second press arrives as a double-click and must start a resize just as a single
    // press does.
    case QEvent::MouseButtonDblClick:
        if (h != Handle::None) HandlePress(h, pos);
        break;
    case QEvent::MouseMove:
        if (resizing_ || dragging_) PointerMove(me, pos);
        break;
    case QEvent::MouseButtonRelease:
        if (resizing_ || dragging_ || pressOrigin_ != PressOrigin::None)
            Guarded("release", [&] { PointerRelease(me, pos); });
        break;
    default:
        break;
    }
    return true;  // markers take their presses; an anchor does nothing with them
}

bool ContainerDragSize::PictureEvent(QEvent* e) {
    auto* me = static_cast<QMouseEvent*>(e);
    QPointer<ContainerDragSize> self(this);
    short shift = common::VbShift(me->modifiers());
    // Picture events carry positions relative to the picture, not to the container.
    float x = Tw(me->position().x()), y = Tw(me->position().y());
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        short button = common::VbButtons(me->button());
        emit PicMouseDown(button, shift, x, y);
        break;
    }
    case QEvent::MouseMove: {
        short button = common::VbButtons(me->buttons());
        emit PicMouseMove(button, shift, x, y);
        break;
    }
    case QEvent::MouseButtonRelease: {
        short button = common::VbButtons(me->button());
        emit PicMouseUp(button, shift, x, y);
        // The pointer is tested first, because a PicMouseUp handler may have deleted the control
        // and the flag is a member.
        if (self && !me->buttons() && !picDoubleClicked_) emit PicClick();
        picDoubleClicked_ = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Set before the event is raised, so the release that follows does not add a PicClick.
        picDoubleClicked_ = true;
        emit PicDblClick();
        break;
    default:
        break;
    }
    return true;
}

// ---- keys ----

void ContainerDragSize::keyPressEvent(QKeyEvent* e) {
    Guarded("key down", [&] {
        QPointer<ContainerDragSize> self(this);
        short code = common::VbKeyCode(e);
        short shift = common::VbShift(e->modifiers());
        emit KeyDown(code, shift);
        if (!self) return;
        const QString text = e->text();
        // KeyPress is raised only for a single character below 256. An arrow key has no text and
        // raises KeyDown alone. The character comes from the event, so a KeyDown handler that
        // changes code does not alter it.
        if (text.size() == 1 && text.at(0).unicode() < 256) {
            short ascii = static_cast<short>(text.at(0).unicode());
            emit KeyPress(ascii);
        }
    });
}

void ContainerDragSize::keyReleaseEvent(QKeyEvent* e) {
    Guarded("key up", [&] {
        short code = common::VbKeyCode(e);
        short shift = common::VbShift(e->modifiers());
        emit KeyUp(code, shift);
    });
}
