#pragma once
// GTProgress: a bar that fills with Value between Min and Max, horizontally from the left or
// vertically from the bottom, in one of three styles, with a caption across it. Values outside
// Min to Max fill it empty or full; Value reads back as set.
#include "platform/display/instrument.h"

#include <QString>

namespace display {

class GTProgress : public Instrument {
    Q_OBJECT
    Q_PROPERTY(float Value READ Value WRITE setValue NOTIFY propertyChanged)
    Q_PROPERTY(float Min READ Min WRITE setMin NOTIFY propertyChanged)
    Q_PROPERTY(float Max READ Max WRITE setMax NOTIFY propertyChanged)
    Q_PROPERTY(int Style READ Style WRITE setStyle NOTIFY propertyChanged)
    Q_PROPERTY(int Orientation READ Orientation WRITE setOrientation NOTIFY propertyChanged)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
    Q_PROPERTY(uint FloodColor READ FloodColor WRITE setFloodColor NOTIFY propertyChanged)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor NOTIFY propertyChanged)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance NOTIFY propertyChanged)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle NOTIFY propertyChanged)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption NOTIFY propertyChanged)
public:
    enum BarStyle { Solid = 0, Blocks = 1, Tube = 2 };
    enum BarOrientation { Horizontal = 0, Vertical = 1 };

    explicit GTProgress(QWidget* parent = nullptr);

    float Value() const { return value_; }
    void setValue(float v);
    float Min() const { return min_; }
    void setMin(float v);
    float Max() const { return max_; }
    void setMax(float v);
    // 0 solid flood, 1 blocks, 2 shaded tube; other values draw as 0.
    int Style() const { return style_; }
    void setStyle(int s);
    // 0 horizontal (fills from the left), 1 vertical (fills from the bottom); other values as 0.
    int Orientation() const { return orientation_; }
    void setOrientation(int o);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t ole);
    // The bar's colour.
    uint32_t FloodColor() const { return floodColor_; }
    void setFloodColor(uint32_t ole);
    // The caption's colour.
    uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(uint32_t ole);
    // 0 flat, 1 sunken three-dimensional rim.
    int Appearance() const { return appearance_; }
    void setAppearance(int a);
    // 0 none, 1 a single line (drawn when flat).
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int b);
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);

    // The filled share of the bar, 0 to 1 (0 when Max equals Min).
    double FilledFraction() const;

    QSize sizeHint() const override;

signals:
    void propertyChanged(const QString& member);

protected:
    void EmitPropertyChanged(const QString& member) override { emit propertyChanged(member); }
    void paintEvent(QPaintEvent* e) override;

private:
    float value_ = 0;
    float min_ = 0;
    float max_ = 100;
    int style_ = Solid;
    int orientation_ = Horizontal;
    uint32_t backColor_ = 0x8000000F;
    uint32_t floodColor_ = 0x800000;
    uint32_t foreColor_ = 0x8000000E;
    int appearance_ = 1;
    int borderStyle_ = 0;
    QString caption_;
};

}  // namespace display
