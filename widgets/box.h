#pragma once
// Box: a container that draws a one- or two-line frame around the widgets placed inside it, flat or
// three-dimensional, raised or sunken. Coordinates are twips.
#include <QWidget>
#include <array>
#include <cstdint>

namespace common {
class PropertyBag;
}

// The eight line elements, in this order.
enum BoxLineId {
    LineTop, LineLeft, LineRight, LineBottom,
    LineTopInner, LineLeftInner, LineRightInner, LineBottomInner,
};

struct BoxLine {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t color = 0;  // OLE colour
    bool visible = true;
};

// What a frame shows: its lines and the widget's background.
struct BoxFrame {
    std::array<BoxLine, 8> lines{};
    uint32_t backColor = 0x8000000A;  // active border
};

// Shows, hides and colours the lines and sets the background for Appearance and Style; a setting
// outside the table changes nothing.
void ApplyBoxStyle(int16_t appearance, int16_t style, BoxFrame& frame);
// Places the lines for a surface of scaleWidth x scaleHeight twips.
void PlaceBoxLines(float scaleWidth, float scaleHeight, BoxFrame& frame);

class Box : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance NOTIFY propertyChanged)
    Q_PROPERTY(int Style READ Style WRITE setStyle NOTIFY propertyChanged)

public:
    explicit Box(QWidget* parent = nullptr);

    int Appearance() const { return appearance_; }  // 0 none, 1 flat, 2 3D
    void setAppearance(int v);
    int Style() const { return style_; }            // with 3D: 0 none, 1 raised, 2 sunken
    void setStyle(int v);

    // Shows, colours and places the eight lines for the current settings and size.
    Q_INVOKABLE void DrawBoarder();

    const BoxLine& Line(BoxLineId id) const { return frame_.lines[id]; }
    uint32_t BackColor() const { return frame_.backColor; }

    void InitProperties();
    void ReadProperties(const common::PropertyBag& bag);
    void WriteProperties(common::PropertyBag& bag) const;

signals:
    void propertyChanged(const QString& member);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int16_t appearance_ = 2;
    int16_t style_ = 1;
    BoxFrame frame_;
};
