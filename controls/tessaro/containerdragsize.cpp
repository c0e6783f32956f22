/*
 * Keeps a container's position and extent in twips, derives its pixel geometry from them and lays
 * out its markers, frame lines and content. Site setters go through Move or SetExtent, which apply
 * the pixels under the syncing_ flag; a changed extent then runs Relayout. Relayout places the
 * markers, lets DrawBoarder compute the frame and then lets ResizeControlInContainer fit the
 * picture or the contained controls into it, so that order matters. Resizes and moves made from
 * outside return through resizeEvent and moveEvent and are converted back to twips. paintEvent
 * draws from the results stored by the last layout.
 */
#include "controls/tessaro/containerdragsize.h"

#include "common/controlmember.h"
#include "common/olecolor.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "controls/tessaro/containermembers.h"
#include "controls/tessaro/containerparts.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace tessaro;

namespace {
constexpr uint32_t kNavy = 0x800000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Frame-line colours by appearance; the inner lines keep their creation colours.
constexpr uint32_t kCreationColors[FrameLineCount] = {0x80000003, 0x80000003, 0x80000005, 0x80000005,
                                                      0x80000006, 0x80000006, 0x80000016, 0x80000016};
constexpr uint32_t kFlatOuter = 0x80000006;

// Whole pixels of a twip value, held within the range a widget can take.
int PixelsOf(float twips) {
    // Clamping comes before the conversion because a float too large for an int has no defined
    // result. NaN would pass through std::clamp, so non-finite values become 0 first; infinity
    // therefore gives 0, not the maximum.
    constexpr float kMaxTwips = static_cast<float>(QWIDGETSIZE_MAX) * common::TwipsPerPixel;
    if (!std::isfinite(twips)) return 0;
    return common::TwipsToPixels(std::clamp(twips, -kMaxTwips, kMaxTwips));
}

QString PathText(const QVariant& v) { return v.isValid() ? v.toString() : QString(); }

// The OLE colour a value stands for: the leading number of its text (hex "&H..." accepted) to the
// nearest whole number, as 32 bits whether it comes signed or unsigned (-2147483633 and 0x8000000F are
// the same system colour). Beyond 32 bits raises Overflow.
uint32_t OleColorOf(const QVariant& v) {
    const double n = vb::RoundHalfEven(vb::Val(v.toString()));
    // The condition is written as a negated "in range" test so that NaN, which fails both
    // comparisons, raises Overflow as well.
    if (!(n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<uint32_t>::max()))
        throw common::VbError::MakeOverflow();
    // Going through int64_t keeps negative input defined: -2147483633 wraps modulo 2^32 to
    // 0x8000000F.
    return static_cast<uint32_t>(static_cast<int64_t>(n));
}
}  // namespace

// Creates the child elements and gives the widget its default extent of 1560 by 1440 twips, or 104
// by 96 px. Relayout does not run here: laidOut_ stays false until the first sizing or the first
// show.
ContainerDragSize::ContainerDragSize(QWidget* parent) : QWidget(parent) {
    picture_ = new PictureImage(this);
    picture_->setObjectName(QStringLiteral("imgPicture"));
    // Hidden explicitly, because ResizeControlInContainer reads isHidden() to choose between the
    // picture and the contained controls.
    picture_->hide();
    picture_->installEventFilter(this);
    for (int i = 0; i < AnchorCount; ++i) {
        anchors_[static_cast<size_t>(i)] = new MarkerBox(this, kWhite, true);
        anchors_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("AnchorBox%1").arg(i));
        anchors_[static_cast<size_t>(i)]->setCursor(Qt::ArrowCursor);
    }
    rMiddle_ = new MarkerBox(this, kNavy, false);
    rMiddle_->setObjectName(QStringLiteral("RMiddle"));
    rMiddle_->setCursor(Qt::SizeHorCursor);
    botMiddle_ = new MarkerBox(this, kNavy, false);
    botMiddle_->setObjectName(QStringLiteral("BotMiddle"));
    botMiddle_->setCursor(Qt::SizeVerCursor);
    rBotCorner_ = new MarkerBox(this, kNavy, false);
    rBotCorner_->setObjectName(QStringLiteral("RBotCorner"));
    rBotCorner_->setCursor(Qt::SizeFDiagCursor);
    for (QWidget* m : {static_cast<QWidget*>(rMiddle_), static_cast<QWidget*>(botMiddle_),
                       static_cast<QWidget*>(rBotCorner_)})
        m->installEventFilter(this);
    for (MarkerBox* a : anchors_) a->installEventFilter(this);
    // Children hidden explicitly stay hidden when the container is shown; ones never hidden would
    // appear with it.
    ShowMarkers(false);

    for (int i = 0; i < FrameLineCount; ++i) {
        lineVisible_[static_cast<size_t>(i)] = true;
        lineColor_[static_cast<size_t>(i)] = kCreationColors[i];
    }
    setFocusPolicy(Qt::StrongFocus);
    ApplyPixelGeometry();
}

ContainerDragSize::~ContainerDragSize() {
    // A grab still held would keep sending the pointer to a widget that is going away. The check
    // leaves another widget's grab alone.
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

// ---- members ----
// A setter announces its member only when the value changes; what the member does besides storing
// (re-layout, markers, pointer, picture) happens on every set.

namespace m = tessaro::member;

// The signal goes out before the rest of the setter has run. A directly connected slot sees the
// new value but still the old layout, for example the old marker places during setHandleSize.
template <typename T>
void ContainerDragSize::Assign(T& field, const T& v, const QString& member) {
    if (common::StoreChanged(field, v)) emit propertyChanged(member);
}

// WA_ForceDisabled reflects this widget's own setting. isEnabled() would also report false when
// just an ancestor is disabled.
bool ContainerDragSize::Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }

void ContainerDragSize::setEnabled(bool on) {
    const bool was = Enabled();
    QWidget::setEnabled(on);
    if (was != on) emit propertyChanged(m::Enabled);
}

int ContainerDragSize::HandleSize() const { return common::TwipsToPixels(handleSize_); }

void ContainerDragSize::setHandleSize(int pixels) {
    if (pixels < 0) pixels = 0;
    const int32_t twips = vb::CLng(common::PixelsToTwips(pixels));
    // The check precedes the store, so an overflowing size leaves the old one in place.
    if (!HandleSizeFits(twips)) throw common::VbError::MakeOverflow();
    Assign(handleSize_, twips, m::HandleSize);
    Relayout();
}

// Limits are stored in twips, so they keep their physical size if the parent's ScaleMode changes
// later. With a parent in pixels, setMinWidth(40) stores 40 * 15 = 600.
int32_t ContainerDragSize::ToTwipsX(int v) const { return vb::CLng(v * TwipsPerUnitX(ParentScaleOf().mode)); }
int32_t ContainerDragSize::ToTwipsY(int v) const { return vb::CLng(v * TwipsPerUnitY(ParentScaleOf().mode)); }

// Rounding to whole parent units can hide a fraction: the default of 1000 twips reads as 67 in
// pixels, and writing 67 back stores 1005.
int ContainerDragSize::MinWidth() const { return vb::CLng(minWidth_ / TwipsPerUnitX(ParentScaleOf().mode)); }
int ContainerDragSize::MaxWidth() const { return vb::CLng(maxWidth_ / TwipsPerUnitX(ParentScaleOf().mode)); }
int ContainerDragSize::MinHeight() const { return vb::CLng(minHeight_ / TwipsPerUnitY(ParentScaleOf().mode)); }
int ContainerDragSize::MaxHeight() const { return vb::CLng(maxHeight_ / TwipsPerUnitY(ParentScaleOf().mode)); }

void ContainerDragSize::setMinWidth(int v) { Assign(minWidth_, ToTwipsX(v), m::MinWidth); }
void ContainerDragSize::setMaxWidth(int v) { Assign(maxWidth_, ToTwipsX(v), m::MaxWidth); }
void ContainerDragSize::setMinHeight(int v) { Assign(minHeight_, ToTwipsY(v), m::MinHeight); }
void ContainerDragSize::setMaxHeight(int v) { Assign(maxHeight_, ToTwipsY(v), m::MaxHeight); }

// A value that fits 16 bits but is no known appearance is stored; DrawBoarder then leaves line
// visibility and colours as they were.
void ContainerDragSize::setAppearance(int v) {
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw common::VbError::MakeOverflow();
    Assign(appearance_, static_cast<int16_t>(v), m::Appearance);
    DrawBoarder();
}

void ContainerDragSize::setChildIndex(int v) {
    // Out-of-range indexes are ignored silently, unlike the overflow errors of other setters.
    if (v < 0 || v > 100) return;
    Assign(childIndex_, static_cast<int16_t>(v), m::ChildIndex);
}

void ContainerDragSize::setBoarderSize(int v) {
    // Two different refusals: a value too wide for 16 bits raises Overflow, while one that does
    // not suit the current frame is dropped silently. frame_ comes from the last DrawBoarder.
    if (!BoarderSizeFits16(v)) throw common::VbError::MakeOverflow();
    if (!BoarderSizeAccepted(v, frame_)) return;
    Assign(boarderSize_, static_cast<int16_t>(v), m::BoarderSize);
    ResizeControlInContainer();
}

// A one-shot request: True lays out the content and reads back False at once.
void ContainerDragSize::setResizeChild(bool v) {
    Assign(resizeChild_, v, m::ResizeChild);
    if (!resizeChild_) return;
    ResizeControlInContainer();
    // Reset directly, not through Assign, so the fall back to False is not announced and the next
    // True counts as a change again.
    resizeChild_ = false;
}

void ContainerDragSize::setPicVisible(bool v) {
    // Sets the hidden state that decides what the next ResizeControlInContainer places; no layout
    // runs here.
    picture_->setVisible(v);
    Assign(picVisible_, v, m::PicVisible);
}

bool ContainerDragSize::LoadPicture(const QVariant& path) { return picture_->Load(PathText(path)); }

void ContainerDragSize::setPictureState1(const QVariant& path) {
    // Ignored while PicVisible is False, so a host has to turn that on before giving this path.
    if (!picVisible_) return;
    // The path is stored before loading and stays stored if the load fails; the image is then
    // cleared.
    Assign(pictureState1_, path, m::PictureState1);
    if (LoadPicture(path)) ResizeControlInContainer();
    else picture_->Clear();
}

void ContainerDragSize::setPictureState2(const QVariant& path) { Assign(pictureState2_, path, m::PictureState2); }

// True shows PictureState1 and False PictureState2. Unless both paths are set, nothing is loaded
// and the state keeps its old value, but ok stays true and the content is still laid out. The
// picture is loaded again even when the state does not change.
void ContainerDragSize::setStateOfPicture(bool v) {
    bool ok = true;
    if (!PathText(pictureState1_).isEmpty() && !PathText(pictureState2_).isEmpty()) {
        ok = LoadPicture(v ? pictureState1_ : pictureState2_);
        Assign(stateOfPicture_, v, m::StateOfPicture);
    }
    if (ok) ResizeControlInContainer();
    else picture_->Clear();
}

// Markers and pointer are reset for False as well as True. draggable_ keeps its value, so after
// unlocking the markers return when Draggable is set to True again, even though that set announces
// nothing.
void ContainerDragSize::setLocked(bool v) {
    EndDragAndResize();
    Assign(locked_, v, m::Locked);
    ShowMarkers(false);
    SetPointer(Qt::ArrowCursor);
}

void ContainerDragSize::setDraggable(bool v) {
    if (locked_) return;
    ShowMarkers(v);
    SetPointer(v ? Qt::SizeAllCursor : Qt::ArrowCursor);
    Assign(draggable_, v, m::Draggable);
}

void ContainerDragSize::setBoarderBackColor(const QVariant& v) {
    // Conversion comes first: a value that raises Overflow leaves both the colour and the stored
    // variant untouched.
    backColor_ = OleColorOf(v);
    update();
    // The variant is kept as given: 5 and "5" are different values.
    if (boarderBackColor_.typeId() == v.typeId() && boarderBackColor_ == v) return;
    boarderBackColor_ = v;
    emit propertyChanged(m::BoarderBackColor);
}

// ---- layout ----

void ContainerDragSize::Relayout() {
    // When PlaceMarkers could not place the handles, their previous rectangles are carried over.
    // The lambda finishes before markers_ is assigned, so it can still read the old places.
    markers_ = [&] {
        MarkerPlaces m = PlaceMarkers(extentTw_.width, extentTw_.height, handleSize_);
        if (!m.handlesPlaced) {
            m.rMiddle = markers_.rMiddle;
            m.botMiddle = markers_.botMiddle;
            m.rBotCorner = markers_.rBotCorner;
        }
        return m;
    }();
    for (int i = 0; i < AnchorCount; ++i)
        PlaceElement(anchors_[static_cast<size_t>(i)], markers_.anchors[static_cast<size_t>(i)]);
    PlaceElement(rMiddle_, markers_.rMiddle);
    PlaceElement(rBotCorner_, markers_.rBotCorner);
    PlaceElement(botMiddle_, markers_.botMiddle);
    // DrawBoarder has to come first, since the content area is computed from the frame_ it sets.
    DrawBoarder();
    ResizeControlInContainer();
    // Set before the signals: a slot that calls SetExtent with the same extent then returns early
    // instead of starting another layout.
    laidOut_ = true;
    emit Resize();
    emit ControlChanged();
}

// None hides all frame lines, Flat shows the outer ones in a single colour, and ThreeD shows outer
// and inner ones in their creation colours. The frame and line positions are recomputed whatever
// the appearance.
void ContainerDragSize::DrawBoarder() {
    const bool outerShown = appearance_ == Flat || appearance_ == ThreeD;
    if (appearance_ >= None && appearance_ <= ThreeD) {
        for (int i = LineTop; i <= LineBottom; ++i) lineVisible_[static_cast<size_t>(i)] = outerShown;
        for (int i = LineTopInner; i <= LineBottomInner; ++i) lineVisible_[static_cast<size_t>(i)] = appearance_ == ThreeD;
        if (appearance_ == Flat) {
            for (int i = LineTop; i <= LineBottom; ++i) lineColor_[static_cast<size_t>(i)] = kFlatOuter;
        } else if (appearance_ == ThreeD) {
            for (int i = LineTop; i <= LineBottom; ++i) lineColor_[static_cast<size_t>(i)] = kCreationColors[i];
        }
    }
    frame_ = ComputeFrame(extentTw_.width, extentTw_.height, handleSize_);
    lines_ = PlaceFrameLines(frame_);
    update();
}

QList<QWidget*> ContainerDragSize::ContainedControls() const {
    QList<QWidget*> out;
    for (QObject* o : children()) {
        if (!o->isWidgetType() || IsOwnElement(o)) continue;
        auto* w = static_cast<QWidget*>(o);
        // A dialog parented to the container is a child too, but it is a window of its own and
        // must not be fitted into the frame.
        if (!w->isWindow()) out.append(w);
    }
    return out;
}

void ContainerDragSize::ResizeControlInContainer() {
    contentRect_ = InnerArea(frame_, boarderSize_);
    // isHidden() is used because isVisible() would be false for the picture as long as the
    // container itself is not shown.
    if (!picture_->isHidden()) {
        PlaceElement(picture_, contentRect_);
        return;
    }
    // Each contained control gets the whole content area, so several controls overlap.
    for (QWidget* w : ContainedControls()) PlaceElement(w, contentRect_);
}

void ContainerDragSize::PlaceElement(QWidget* w, const RectTw& r) {
    // A frame smaller than its border can give a negative width or height; these become 0.
    w->setGeometry(PixelsOf(r.left), PixelsOf(r.top), std::max(0, PixelsOf(r.width)), std::max(0, PixelsOf(r.height)));
}

void ContainerDragSize::ShowMarkers(bool show) {
    for (MarkerBox* a : anchors_) a->setVisible(show);
    rMiddle_->setVisible(show);
    botMiddle_->setVisible(show);
    rBotCorner_->setVisible(show);
}

void ContainerDragSize::SetPointer(Qt::CursorShape shape) { setCursor(shape); }

bool ContainerDragSize::IsOwnElement(const QObject* o) const {
    if (o == picture_ || o == rMiddle_ || o == botMiddle_ || o == rBotCorner_) return true;
    for (const MarkerBox* a : anchors_)
        if (o == a) return true;
    return false;
}

// The anchor boxes are not handles and give None.
Handle ContainerDragSize::HandleOf(const QObject* o) const {
    if (o == rMiddle_) return Handle::RMiddle;
    if (o == botMiddle_) return Handle::BotMiddle;
    if (o == rBotCorner_) return Handle::RBotCorner;
    return Handle::None;
}

RectTw ContainerDragSize::HandleRect(Handle h) const {
    switch (h) {
    case Handle::RMiddle: return markers_.rMiddle;
    case Handle::BotMiddle: return markers_.botMiddle;
    case Handle::RBotCorner: return markers_.rBotCorner;
    case Handle::None: break;
    }
    return {};
}

// A negative index becomes a huge size_t, so at() throws std::out_of_range for it just as for one
// past the end.
QWidget* ContainerDragSize::AnchorBox(int i) const { return anchors_.at(static_cast<size_t>(i)); }

QWidget* ContainerDragSize::HandleBox(Handle h) const {
    switch (h) {
    case Handle::RMiddle: return rMiddle_;
    case Handle::BotMiddle: return botMiddle_;
    case Handle::RBotCorner: return rBotCorner_;
    case Handle::None: break;
    }
    return nullptr;
}

QWidget* ContainerDragSize::imgPicture() const { return picture_; }

// ---- site geometry ----

ParentScale ContainerDragSize::ParentScaleOf() const {
    // Reads the parent's scale afresh on each call, so changes to its properties take effect at
    // once. Without a parent the extents are the largest float, which leaves the control
    // practically unbounded.
    ParentScale s;
    s.scaleWidth = s.scaleHeight = std::numeric_limits<float>::max();
    const QWidget* p = parentWidget();
    if (!p) return s;
    bool ok = false;
    const int mode = p->property("ScaleMode").toInt(&ok);
    // The mode must be settled before the fallback extents below, which are converted with it. In
    // twips, a parent 200 px wide gives 3000.
    if (ok) s.mode = mode;
    const QVariant sw = p->property("ScaleWidth");
    const QVariant sh = p->property("ScaleHeight");
    s.scaleWidth = sw.isValid() ? sw.toFloat() : ToParentX(s, static_cast<float>(common::PixelsToTwips(p->width())));
    s.scaleHeight = sh.isValid() ? sh.toFloat() : ToParentY(s, static_cast<float>(common::PixelsToTwips(p->height())));
    return s;
}

Place ContainerDragSize::PlaceInParent() const { return {Left(), Top()}; }

float ContainerDragSize::Left() const { return ToParentX(ParentScaleOf(), leftTw_); }
float ContainerDragSize::Top() const { return ToParentY(ParentScaleOf(), topTw_); }
float ContainerDragSize::Width() const { return ToParentX(ParentScaleOf(), extentTw_.width); }
float ContainerDragSize::Height() const { return ToParentY(ParentScaleOf(), extentTw_.height); }

void ContainerDragSize::setLeft(float v) { Move(v, Top()); }
void ContainerDragSize::setTop(float v) { Move(Left(), v); }
// The other side is passed on in twips, so it does not go through parent units and lose precision.
void ContainerDragSize::setWidth(float v) { SetExtent(FromParentX(ParentScaleOf(), v), extentTw_.height); }
void ContainerDragSize::setHeight(float v) { SetExtent(extentTw_.width, FromParentY(ParentScaleOf(), v)); }

void ContainerDragSize::Move(float left, float top) {
    // A non-finite coordinate cancels the whole move; moving runs no re-layout.
    if (!std::isfinite(left) || !std::isfinite(top)) return;
    const ParentScale s = ParentScaleOf();
    leftTw_ = FromParentX(s, left);
    topTw_ = FromParentY(s, top);
    ApplyPixelGeometry();
}

void ContainerDragSize::Move(float left, float top, float width, float height) {
    // Position comes first, so slots called by the re-layout already see the new place. Each half
    // checks its own values: a non-finite position does not stop the resize.
    Move(left, top);
    const ParentScale s = ParentScaleOf();
    SetExtent(FromParentX(s, width), FromParentY(s, height));
}

void ContainerDragSize::SetExtent(float widthTwips, float heightTwips) {
    if (!std::isfinite(widthTwips) || !std::isfinite(heightTwips)) return;
    const SizeTw n{std::max(0.0f, widthTwips), std::max(0.0f, heightTwips)};
    // An unchanged extent still passes until the first layout has run; otherwise sizing to the
    // default extent would leave the markers unplaced.
    if (n == extentTw_ && laidOut_) return;
    extentTw_ = n;
    ApplyPixelGeometry();
    Relayout();
}

void ContainerDragSize::ApplyPixelGeometry() {
    // setGeometry delivers its events at once on a visible widget. Without the flag the rounded
    // pixels could replace the exact twips: 1567 twips is 104 px, which converts back to 1560.
    syncing_ = true;
    setGeometry(PixelsOf(leftTw_), PixelsOf(topTw_), PixelsOf(extentTw_.width), PixelsOf(extentTw_.height));
    syncing_ = false;
}

void ContainerDragSize::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize from outside the site members (a layout, QWidget::resize) is taken as the new extent.
    if (syncing_) return;
    // Qt delays the resize event of a hidden widget until it is shown, when syncing_ is false
    // again. Comparing sizes recognises such an event as the control's own and keeps the exact
    // twips.
    if (e->size() == QSize(PixelsOf(extentTw_.width), PixelsOf(extentTw_.height))) return;
    extentTw_ = {static_cast<float>(common::PixelsToTwips(e->size().width())),
                 static_cast<float>(common::PixelsToTwips(e->size().height()))};
    // An exception must not escape into Qt's event dispatch. The new extent is already stored and
    // stays so if the layout fails.
    try {
        Relayout();
    } catch (const std::exception& ex) {
        qWarning("ContainerDragSize: re-layout failed: %s", ex.what());
    }
}

void ContainerDragSize::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A new instance that the host never sized lays itself out when first shown.
    if (!laidOut_) Relayout();
}

void ContainerDragSize::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (syncing_) return;
    // As with sizes, a delayed event for the control's own move matches the stored position and is
    // skipped.
    if (pos() == QPoint(PixelsOf(leftTw_), PixelsOf(topTw_))) return;
    leftTw_ = static_cast<float>(common::PixelsToTwips(pos().x()));
    topTw_ = static_cast<float>(common::PixelsToTwips(pos().y()));
}

// ---- drawing ----

void ContainerDragSize::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background goes first because it covers the whole widget, including where the frame
    // lines go.
    p.fillRect(rect(), common::OleToQColor(backColor_));
    for (int i = 0; i < FrameLineCount; ++i) {
        if (!lineVisible_[static_cast<size_t>(i)]) continue;
        const LineTw& l = lines_[static_cast<size_t>(i)];
        const QColor c = common::OleToQColor(lineColor_[static_cast<size_t>(i)]);
        // Lines can run in either direction, hence min and abs below. From 0 to 1560 twips at one
        // height fills pixels 0 to 103, and a line of zero length draws nothing.
        const int x1 = PixelsOf(l.x1), y1 = PixelsOf(l.y1), x2 = PixelsOf(l.x2), y2 = PixelsOf(l.y2);
        // One pixel wide; the last point is not drawn.
        if (y1 == y2) p.fillRect(QRect(QPoint(std::min(x1, x2), y1), QSize(std::abs(x2 - x1), 1)), c);
        else if (x1 == x2) p.fillRect(QRect(QPoint(x1, std::min(y1, y2)), QSize(1, std::abs(y2 - y1))), c);
        else {
            p.setPen(c);
            p.drawLine(x1, y1, x2, y2);
        }
    }
}
