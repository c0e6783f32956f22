/*
 * Works out and paints a frame of up to eight lines around a widget's area. A table turns the
 * Appearance and Style pair into line visibility, colours and background, and a separate step
 * computes the line positions from the widget's size in twips. DrawBoarder runs both into frame_
 * and asks for a repaint, and paintEvent only reads the result. Whatever changes a setting or the
 * size must therefore end in DrawBoarder.
 */
#include "widgets/box.h"

#include "common/olecolor.h"
#include "common/propertybag.h"

#include <QPainter>
#include <optional>

namespace {

constexpr uint32_t kWindowBg = 0x80000005;
constexpr uint32_t kWindowText = 0x80000008;
constexpr uint32_t kTitleText = 0x80000009;
constexpr uint32_t kActiveBorder = 0x8000000A;
constexpr uint32_t kShadow = 0x80000010;
constexpr uint32_t k3DLight = 0x80000016;
constexpr int16_t kAnyStyle = -1;

// Colours are given top, left, right, bottom; an absent colour set or background is left unchanged.
struct BoxStyleRow {
    int16_t appearance;
    int16_t style;
    bool outerVisible;
    bool innerVisible;
    std::optional<std::array<uint32_t, 4>> outer;
    std::optional<std::array<uint32_t, 4>> inner;
    std::optional<uint32_t> back;
};

// The 3D rows put the light colours on the top and left for a raised frame and on the right and
// bottom for a sunken one. A row with kAnyStyle matches whatever the style.
const BoxStyleRow kBoxStyles[] = {
    {0, kAnyStyle, false, false, std::nullopt, std::nullopt, std::nullopt},
    {1, kAnyStyle, true, false, std::array<uint32_t, 4>{kWindowText, kWindowText, kWindowText, kWindowText},
     std::nullopt, kTitleText},
    {2, 0, false, false, std::nullopt, std::nullopt, std::nullopt},
    {2, 1, true, true, std::array<uint32_t, 4>{kWindowBg, kWindowBg, kWindowText, kWindowText},
     std::array<uint32_t, 4>{k3DLight, k3DLight, kShadow, kShadow}, kActiveBorder},
    {2, 2, true, true, std::array<uint32_t, 4>{kWindowText, kWindowText, kWindowBg, kWindowBg},
     std::array<uint32_t, 4>{kShadow, kShadow, k3DLight, k3DLight}, kActiveBorder},
};

const QString kAppearance = QStringLiteral("Appearance");
const QString kStyle = QStringLiteral("Style");

}  // namespace

void ApplyBoxStyle(int16_t appearance, int16_t style, BoxFrame& frame) {
    for (const BoxStyleRow& row : kBoxStyles) {
        // The first matching row wins. A pair such as 2 and 3 matches none, so the frame keeps the
        // look it had.
        if (row.appearance != appearance || (row.style != kAnyStyle && row.style != style)) continue;
        for (int i = 0; i < 4; ++i) {
            // Adding i to LineTop relies on BoxLineId and the colour arrays sharing the order top,
            // left, right, bottom.
            BoxLine& outer = frame.lines[static_cast<size_t>(LineTop + i)];
            BoxLine& inner = frame.lines[static_cast<size_t>(LineTopInner + i)];
            outer.visible = row.outerVisible;
            inner.visible = row.innerVisible;
            if (row.outer) outer.color = (*row.outer)[static_cast<size_t>(i)];
            if (row.inner) inner.color = (*row.inner)[static_cast<size_t>(i)];
        }
        if (row.back) frame.backColor = *row.back;
        return;
    }
}

void PlaceBoxLines(float scaleWidth, float scaleHeight, BoxFrame& frame) {
    // The far lines stand 20 twips inside the surface. For 1000 x 500 the outer right line is at x
    // 980 and the bottom one at y 480; their inner partners are 10 further in, at 970 and 470.
    const float w = scaleWidth - 20;
    const float h = scaleHeight - 20;
    auto place = [&](BoxLineId id, float x1, float y1, float x2, float y2) {
        BoxLine& l = frame.lines[id];
        l.x1 = x1;
        l.y1 = y1;
        l.x2 = x2;
        l.y2 = y2;
    };
    place(LineTop, 0, 0, w, 0);
    place(LineLeft, 0, 0, 0, h);
    place(LineRight, w, 0, w, h);
    place(LineBottom, 0, h, w + 20, h);
    // The inner lines follow the outer lines' new end points.
    const BoxLine& right = frame.lines[LineRight];
    const BoxLine& bottom = frame.lines[LineBottom];
    place(LineTopInner, 20, 20, right.x1, 20);
    place(LineLeftInner, 20, 20, 20, bottom.y1);
    place(LineRightInner, right.x1 - 10, right.y1 - 20, right.x2 - 10, right.y2 - 20);
    place(LineBottomInner, 20, bottom.y1 - 10, bottom.x2 - 10, bottom.y2 - 10);
}

Box::Box(QWidget* parent) : QWidget(parent) { DrawBoarder(); }

void Box::setAppearance(int v) {
    appearance_ = static_cast<int16_t>(v);
    // Sent even if the value is the same, and before the frame is redone: a directly connected
    // slot reads the new setting but still the old lines.
    emit propertyChanged(kAppearance);
    DrawBoarder();
}

void Box::setStyle(int v) {
    style_ = static_cast<int16_t>(v);
    emit propertyChanged(kStyle);
    DrawBoarder();
}

void Box::DrawBoarder() {
    ApplyBoxStyle(appearance_, style_, frame_);
    PlaceBoxLines(static_cast<float>(common::PixelsToTwips(width())),
                  static_cast<float>(common::PixelsToTwips(height())), frame_);
    update();
}

void Box::InitProperties() {
    appearance_ = 2;
    style_ = 1;
    DrawBoarder();
}

void Box::ReadProperties(const common::PropertyBag& bag) {
    // The fallbacks match InitProperties, so a bag without these entries gives a raised 3D frame.
    // WriteProperties passes the same defaults; change all three together.
    appearance_ = bag.ReadInt(kAppearance, 2);
    style_ = bag.ReadInt(kStyle, 1);
    DrawBoarder();
}

void Box::WriteProperties(common::PropertyBag& bag) const {
    bag.WriteInt(kAppearance, appearance_, 2);
    bag.WriteInt(kStyle, style_, 1);
}

void Box::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    DrawBoarder();
}

void Box::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background goes first, as it would cover the lines. Where lines meet, the one later in
    // BoxLineId order is on top.
    p.fillRect(rect(), common::OleToQColor(frame_.backColor));
    for (const BoxLine& l : frame_.lines) {
        if (!l.visible) continue;
        p.setPen(QPen(common::OleToQColor(l.color), 1));
        p.drawLine(common::TwipsToPixels(QPointF(l.x1, l.y1)), common::TwipsToPixels(QPointF(l.x2, l.y2)));
    }
}
