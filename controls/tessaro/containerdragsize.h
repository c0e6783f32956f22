#pragma once
// ContainerDragSize: a frame that holds the controls a host places inside it, or shows a two-state
// picture instead. Eight markers along its edges mark it as selected; three of them are handles that
// resize it, and a press on its body drags it around its parent.
//
// Geometry is kept in twips (single precision); the widget's pixel geometry is derived from it. The
// control's site members (Left, Top, Width, Height, Move) are in the parent's units. A parent widget
// may name its scale with the dynamic properties "ScaleMode" (1 twips, the default; 3 pixels; 2, 4 to 7
// the other classic modes), "ScaleWidth" and "ScaleHeight" (client extent in its units); without them
// the parent's client extent is its pixel extent converted.
//
// Events are signals with reference arguments: connect them directly (never queued).
#include "controls/tessaro/containerlayout.h"
#include "controls/tessaro/tessaro_export.h"

#include <QVariant>
#include <QWidget>
#include <array>
#include <cstdint>

namespace common {
class PropertyBag;
}
namespace tessaro {
class MarkerBox;
class PictureImage;
}

class TESSARO_EXPORT ContainerDragSize : public QWidget {
    Q_OBJECT
    // Members the control announces through propertyChanged carry NOTIFY; the site members carry none.
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled NOTIFY propertyChanged)
    Q_PROPERTY(int HandleSize READ HandleSize WRITE setHandleSize NOTIFY propertyChanged)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE setMinWidth NOTIFY propertyChanged)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE setMaxWidth NOTIFY propertyChanged)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE setMinHeight NOTIFY propertyChanged)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE setMaxHeight NOTIFY propertyChanged)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance NOTIFY propertyChanged)
    Q_PROPERTY(int ChildIndex READ ChildIndex WRITE setChildIndex NOTIFY propertyChanged)
    Q_PROPERTY(int BoarderSize READ BoarderSize WRITE setBoarderSize NOTIFY propertyChanged)
    Q_PROPERTY(bool ResizeChild READ ResizeChild WRITE setResizeChild NOTIFY propertyChanged)
    Q_PROPERTY(bool PicVisible READ PicVisible WRITE setPicVisible NOTIFY propertyChanged)
    Q_PROPERTY(bool StateOfPicture READ StateOfPicture WRITE setStateOfPicture NOTIFY propertyChanged)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked NOTIFY propertyChanged)
    Q_PROPERTY(bool Draggable READ Draggable WRITE setDraggable NOTIFY propertyChanged)
    Q_PROPERTY(QVariant PictureState2 READ PictureState2 WRITE setPictureState2 NOTIFY propertyChanged)
    Q_PROPERTY(QVariant PictureState1 READ PictureState1 WRITE setPictureState1 NOTIFY propertyChanged)
    Q_PROPERTY(QVariant BoarderBackColor READ BoarderBackColor WRITE setBoarderBackColor NOTIFY propertyChanged)
    // Site members, in the parent's units; the control's own extent in twips.
    Q_PROPERTY(float Left READ Left WRITE setLeft)
    Q_PROPERTY(float Top READ Top WRITE setTop)
    Q_PROPERTY(float Width READ Width WRITE setWidth)
    Q_PROPERTY(float Height READ Height WRITE setHeight)
    Q_PROPERTY(float ScaleWidth READ ScaleWidth)
    Q_PROPERTY(float ScaleHeight READ ScaleHeight)

public:
    enum AppearanceType { None = 0, Flat = 1, ThreeD = 2 };
    Q_ENUM(AppearanceType)

    explicit ContainerDragSize(QWidget* parent = nullptr);
    ~ContainerDragSize() override;

    // Members. Setters that overflow their integer width raise common::VbError (Overflow); nothing is stored.
    bool Enabled() const;
    void setEnabled(bool on);
    int HandleSize() const;  // pixels
    void setHandleSize(int pixels);
    int MinWidth() const;  // parent's units
    void setMinWidth(int v);
    int MaxWidth() const;
    void setMaxWidth(int v);
    int MinHeight() const;
    void setMinHeight(int v);
    int MaxHeight() const;
    void setMaxHeight(int v);
    int Appearance() const { return appearance_; }
    void setAppearance(int v);
    int ChildIndex() const { return childIndex_; }
    void setChildIndex(int v);
    int BoarderSize() const { return boarderSize_; }  // twips
    void setBoarderSize(int v);
    bool ResizeChild() const { return resizeChild_; }
    void setResizeChild(bool v);
    bool PicVisible() const { return picVisible_; }
    void setPicVisible(bool v);
    bool StateOfPicture() const { return stateOfPicture_; }
    void setStateOfPicture(bool v);
    bool Locked() const { return locked_; }
    void setLocked(bool v);
    bool Draggable() const { return draggable_; }
    void setDraggable(bool v);
    QVariant PictureState2() const { return pictureState2_; }
    void setPictureState2(const QVariant& path);
    QVariant PictureState1() const { return pictureState1_; }
    void setPictureState1(const QVariant& path);
    QVariant BoarderBackColor() const { return boarderBackColor_; }
    void setBoarderBackColor(const QVariant& v);

    Q_INVOKABLE void DrawBoarder();
    Q_INVOKABLE void ResizeControl(short& Button, short& Shift, float& X, float& Y);
    Q_INVOKABLE void ResizeControlInContainer();

    // Site members (parent's units). Changing the extent runs the re-layout.
    float Left() const;
    void setLeft(float v);
    float Top() const;
    void setTop(float v);
    float Width() const;
    void setWidth(float v);
    float Height() const;
    void setHeight(float v);
    Q_INVOKABLE void Move(float left, float top);
    Q_INVOKABLE void Move(float left, float top, float width, float height);
    // The control's own extent in twips, and the one operation that sets both sides; the re-layout runs
    // when the extent changes and at the first sizing.
    float ScaleWidth() const { return extentTw_.width; }
    float ScaleHeight() const { return extentTw_.height; }
    void SetExtent(float widthTwips, float heightTwips);

    // The host's property store.
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

    // Read-only views of the layout (twips) and of the constituent elements.
    const tessaro::FrameRect& Frame() const { return frame_; }
    const tessaro::RectTw& AnchorRect(int i) const { return markers_.anchors.at(static_cast<size_t>(i)); }
    tessaro::RectTw HandleRect(tessaro::Handle h) const;
    const tessaro::LineTw& Line(tessaro::FrameLineId id) const { return lines_.at(id); }
    bool LineVisible(tessaro::FrameLineId id) const { return lineVisible_.at(id); }
    uint32_t LineColor(tessaro::FrameLineId id) const { return lineColor_.at(id); }
    const tessaro::RectTw& ContentRect() const { return contentRect_; }
    uint32_t BackColor() const { return backColor_; }
    bool Dragging() const { return dragging_; }
    bool Resizing() const { return resizing_; }
    QWidget* AnchorBox(int i) const;
    QWidget* HandleBox(tessaro::Handle h) const;
    QWidget* imgPicture() const;
    // The controls the host placed inside, in child order.
    QList<QWidget*> ContainedControls() const;

signals:
    void Resize();
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void PicMouseDown(short& Button, short& Shift, float& X, float& Y);
    void PicMouseMove(short& Button, short& Shift, float& X, float& Y);
    void PicMouseUp(short& Button, short& Shift, float& X, float& Y);
    void Click();
    void DblClick();
    void PicClick();
    void PicDblClick();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyUp(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void ControlChanged();
    void propertyChanged(const QString& member);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class PressOrigin { None, Surface, Handle };

    template <typename T>
    void Assign(T& field, const T& v, const QString& member);
    void Relayout();
    void ApplyPixelGeometry();
    void PlaceElement(QWidget* w, const tessaro::RectTw& r);
    void ShowMarkers(bool show);
    void SetPointer(Qt::CursorShape shape);
    bool LoadPicture(const QVariant& path);
    void EndDragAndResize();
    tessaro::ParentScale ParentScaleOf() const;
    int32_t ToTwipsX(int v) const;
    int32_t ToTwipsY(int v) const;
    bool IsOwnElement(const QObject* o) const;
    tessaro::Handle HandleOf(const QObject* o) const;
    tessaro::Place PlaceInParent() const;
    // Pointer routing (containerinput.cpp).
    void SurfacePress(QMouseEvent* e);
    void HandlePress(tessaro::Handle h, QPointF posInControl);
    void PointerMove(QMouseEvent* e, QPointF posInControl);
    void PointerRelease(QMouseEvent* e, QPointF posInControl);
    bool PictureEvent(QEvent* e);

    // Members.
    bool draggable_ = false;
    bool locked_ = false;
    int32_t minWidth_ = 1000, maxWidth_ = 100000;
    int32_t minHeight_ = 500, maxHeight_ = 100000;
    int32_t handleSize_ = 90;
    int16_t boarderSize_ = 60;
    bool resizeChild_ = false;
    int16_t appearance_ = Flat;
    bool picVisible_ = false;
    int16_t childIndex_ = 0;
    bool stateOfPicture_ = false;
    QVariant pictureState1_, pictureState2_, boarderBackColor_;
    uint32_t backColor_ = 0x8000000B;

    // Working state.
    bool dragging_ = false;
    bool resizing_ = false;
    float grabX_ = 0, grabY_ = 0;
    tessaro::Handle activeHandle_ = tessaro::Handle::None;
    PressOrigin pressOrigin_ = PressOrigin::None;
    bool grabbing_ = false;
    bool surfaceDoubleClicked_ = false;
    bool picDoubleClicked_ = false;

    // Geometry: twips, with the pixel geometry derived.
    float leftTw_ = 0, topTw_ = 0;
    tessaro::SizeTw extentTw_{1560, 1440};
    bool laidOut_ = false;
    bool syncing_ = false;
    tessaro::MarkerPlaces markers_;
    tessaro::FrameRect frame_;
    std::array<tessaro::LineTw, tessaro::FrameLineCount> lines_{};
    std::array<bool, tessaro::FrameLineCount> lineVisible_{};
    std::array<uint32_t, tessaro::FrameLineCount> lineColor_{};
    tessaro::RectTw contentRect_;

    // Constituent elements.
    std::array<tessaro::MarkerBox*, tessaro::AnchorCount> anchors_{};
    tessaro::MarkerBox* rMiddle_ = nullptr;
    tessaro::MarkerBox* botMiddle_ = nullptr;
    tessaro::MarkerBox* rBotCorner_ = nullptr;
    tessaro::PictureImage* picture_ = nullptr;
};
