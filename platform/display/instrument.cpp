#include "platform/display/instrument.h"

#include "common/olecolor.h"
#include "common/vbinput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <exception>

namespace display {
namespace {

struct KeyRow {
    int qtKey;
    short code;
};
// Key codes that differ from the Qt key number.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
};

float Twips(qreal px) { return static_cast<float>(common::PixelsToTwips(px)); }


}  // namespace

short ClassicKeyCode(const QKeyEvent* e) {
    const int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<short>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F16) return static_cast<short>(112 + (k - Qt::Key_F1));
    for (const KeyRow& r : kKeys)
        if (r.qtKey == k) return r.code;
    return static_cast<short>(e->nativeVirtualKey() & 0xFF);
}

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

void Instrument::Changed(const char* member) {
    EmitPropertyChanged(QString::fromLatin1(member));
    update();
}

void Instrument::mousePressEvent(QMouseEvent* e) {
    pressedInside_ = true;
    short button = common::VbButtons(e->button());
    short shift = common::VbShift(e->modifiers());
    float x = Twips(e->position().x());
    float y = Twips(e->position().y());
    Raise([&] { emit MouseDown(button, shift, x, y); });
}

void Instrument::mouseMoveEvent(QMouseEvent* e) {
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
    short code = ClassicKeyCode(e);
    short shift = common::VbShift(e->modifiers());
    Raise([&] { emit KeyDown(code, shift); });
}

void Instrument::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    short code = ClassicKeyCode(e);
    short shift = common::VbShift(e->modifiers());
    Raise([&] { emit KeyUp(code, shift); });
}

}  // namespace display
