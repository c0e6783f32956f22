#include "common/programfont.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace common {

namespace {
// The style's scroll bars with a handle that stands out from its groove: the usual one is a shade
// lighter than the groove, and a list's handle is easily taken for the groove's end and the other way
// round.
class PlainScrollBars : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) const override {
        QProxyStyle::drawComplexControl(cc, opt, p, w);
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (cc != CC_ScrollBar || !bar || bar->minimum == bar->maximum || !(bar->state & State_Enabled)) return;
        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, w);
        if (handle.width() < 4 || handle.height() < 4) return;
        const bool held = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        p->save();
        p->setPen(kScrollHandleOutline);
        p->setBrush(held ? kScrollHandleHeld : kScrollHandle);
        p->drawRect(handle.adjusted(1, 1, -2, -2));
        p->restore();
    }
};
}  // namespace

QFont ProgramFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

void UseProgramFont() {
    QApplication::setFont(ProgramFont());
    if (!dynamic_cast<PlainScrollBars*>(QApplication::style())) QApplication::setStyle(new PlainScrollBars);
}

}  // namespace common
