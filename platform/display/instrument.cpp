/*
 * Turns Qt's mouse and key events into the instruments' own signals, and provides the
 * property-change path that derived widgets share. Each handler converts its arguments first and
 * then emits through Raise, so an exception from a connected slot is logged there. A press sets
 * pressedInside_, which the release reads to decide on a click and then clears.
 */
#include "platform/display/instrument.h"

#include "common/olecolor.h"
#include "common/vbinput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <exception>

namespace display {
namespace {

float Twips(qreal px) { return static_cast<float>(common::PixelsToTwips(px)); }

}  // namespace

// Click focus lets an instrument receive keys once it is clicked. The opaque attribute obliges
// each derived paintEvent to fill its whole area.
Instrument::Instrument(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Instrument::Raise(const std::function<void()>& emitter) {
    try {
        emitter();
    } catch (const std::exception& ex) {
        qWarning("display: event handler failed: %s", ex.what());
    }
}

// Assign has already stored the new value, so a slot reading the property sees it. update() only
// queues the paint, so several changes in a row can share one.
void Instrument::Changed(const char* member) {
    EmitPropertyChanged(QString::fromLatin1(member));
    update();
}

void Instrument::mousePressEvent(QMouseEvent* e) {
    pressedInside_ = true;
    // The signals take references to non-const, so they need named variables; what a slot writes
    // to them stays in these locals.
    short button = common::VbButtons(e->button());
    short shift = common::VbShift(e->modifiers());
    float x = Twips(e->position().x());
    float y = Twips(e->position().y());
    Raise([&] { emit MouseDown(button, shift, x, y); });
}

void Instrument::mouseMoveEvent(QMouseEvent* e) {
    // A move reports all the buttons held down, whereas press and release report the one that
    // changed.
    short button = common::VbButtons(e->buttons());
    short shift = common::VbShift(e->modifiers());
    float x = Twips(e->position().x());
    float y = Twips(e->position().y());
    Raise([&] { emit MouseMove(button, shift, x, y); });
}

void Instrument::mouseReleaseEvent(QMouseEvent* e) {
    short button = common::VbButtons(e->button());
    short shift = common::VbShift(e->modifiers());
    float x = Twips(e->position().x());
    float y = Twips(e->position().y());
    Raise([&] { emit MouseUp(button, shift, x, y); });
    // Qt keeps sending events to the pressed widget while the button is down, so a release can
    // arrive from outside its area and must not count as a click.
    const bool click = pressedInside_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedInside_ = false;
    if (click) Raise([&] { emit Click(); });
}

void Instrument::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double-click is a press of its own for the mouse events.
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton) Raise([&] { emit DblClick(); });
    // The release that ends a double-click is no click of its own.
    pressedInside_ = false;
}

void Instrument::keyPressEvent(QKeyEvent* e) {
    short code = common::VbKeyCode(e);
    short shift = common::VbShift(e->modifiers());
    Raise([&] { emit KeyDown(code, shift); });
}

void Instrument::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeat is dropped here but not in keyPressEvent: a held key gives repeated KeyDown and
    // one KeyUp.
    if (e->isAutoRepeat()) return;
    short code = common::VbKeyCode(e);
    short shift = common::VbShift(e->modifiers());
    Raise([&] { emit KeyUp(code, shift); });
}

}  // namespace display
