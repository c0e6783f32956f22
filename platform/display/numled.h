#pragma once
// NumLED: a numeric readout of seven-segment digits (used for both the LCD and the LED look).
// The number stands right-aligned in Digits cells; a minus sign takes a cell, a decimal point does
// not. A number that needs more cells than there are shows a dash in every cell. Unlit segments
// show faintly, as on a real display.
//
// The frame is drawn once and kept until the size, the digit count or the background changes, and
// each cell's look (per character and colour) is kept in the shared picture cache, so a new value
// only places kept pictures.
#include "platform/display/instrument.h"

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>

namespace display {

class NumLED : public Instrument {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue NOTIFY propertyChanged)
    Q_PROPERTY(uint OnColor READ OnColor WRITE setOnColor NOTIFY propertyChanged)
    Q_PROPERTY(int Digits READ Digits WRITE setDigits NOTIFY propertyChanged)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
public:
    static constexpr int kMaxDigits = 32;

    explicit NumLED(QWidget* parent = nullptr);

    double Value() const { return value_; }
    void setValue(double v);
    // Lit-segment colour (OLE colour).
    uint32_t OnColor() const { return onColor_; }
    void setOnColor(uint32_t ole);
    // Number of digit cells, kept within 1 to kMaxDigits.
    int Digits() const { return digits_; }
    void setDigits(int n);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t ole);

    // What the cells show, right-aligned and padded with blanks to Digits characters; a decimal
    // point follows the character of its cell ("  12.5" for 12.5 in five cells).
    QString ShownText() const;
    // The area of digit cell i (0 the leftmost) in pixels.
    QRectF CellRect(int i) const;

    QSize sizeHint() const override;

signals:
    void propertyChanged(const QString& member);

protected:
    void EmitPropertyChanged(const QString& member) override { emit propertyChanged(member); }
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Draws the kept frame anew and works out each cell's pixel box.
    void LayOut(qreal dpr);
    // The kept picture of cell i's box showing `lit` segments (and the point) in colour `on`.
    QPixmap CellPicture(int i, uint8_t lit, bool point, const QColor& on) const;

    double value_ = 0;
    uint32_t onColor_ = 0x0000FF;
    int digits_ = 4;
    uint32_t backColor_ = 0x000000;
    QPixmap frame_;  // background and rim; null when the kept pictures must be drawn anew
    // Pixel box of each cell's drawing; empty when boxes would share pixels with each other or the
    // rim, or the pixel ratio is fractional (the cells are then drawn directly, as kept ones would differ).
    QVector<QRect> boxes_;
};

}  // namespace display
