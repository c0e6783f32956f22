#pragma once
// Car: a car-style dial gauge with a needle, a tick scale from ScaleMin to ScaleMax, a warning zone
// and a danger zone coloured along the scale, and two captions (slot 0 the title above the hub,
// slot 1 the unit below it).
//
// GaugeType picks one of six faces. Types 0 to 2 have zones that rise to the end of the scale
// (warning from WarningLimit to DangerLimit, danger from DangerLimit to ScaleMax); types 3 to 5
// have zones that fall to its start (warning from DangerLimit to WarningLimit, danger from ScaleMin
// to DangerLimit). Faces: 0 and 3 a dark 270-degree dial, 1 and 4 a light 240-degree dial, 2 and 5
// a dark half dial. Other types draw as type 0.
//
// The needle stops at the ends of the scale; Value reads back as set.
//
// The dial without its needle is drawn once into a picture kept until a property other than Value,
// the size, the font or the palette changes; a new value draws only the needle and the glass over it.
#include "platform/display/instrument.h"

#include <QPixmap>
#include <QString>
#include <array>

namespace display {

struct GaugeFace;

class Car : public Instrument {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue NOTIFY propertyChanged)
    Q_PROPERTY(int GaugeType READ GaugeType WRITE setGaugeType NOTIFY propertyChanged)
    Q_PROPERTY(bool ShowWarning READ ShowWarning WRITE setShowWarning NOTIFY propertyChanged)
    Q_PROPERTY(bool ShowDanger READ ShowDanger WRITE setShowDanger NOTIFY propertyChanged)
    Q_PROPERTY(int CaptionIndex READ CaptionIndex WRITE setCaptionIndex NOTIFY propertyChanged)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption NOTIFY propertyChanged)
    Q_PROPERTY(int ScaleMin READ ScaleMin WRITE setScaleMin NOTIFY propertyChanged)
    Q_PROPERTY(int ScaleMax READ ScaleMax WRITE setScaleMax NOTIFY propertyChanged)
    Q_PROPERTY(int WarningLimit READ WarningLimit WRITE setWarningLimit NOTIFY propertyChanged)
    Q_PROPERTY(int DangerLimit READ DangerLimit WRITE setDangerLimit NOTIFY propertyChanged)
    Q_PROPERTY(uint WarningColor READ WarningColor WRITE setWarningColor NOTIFY propertyChanged)
    Q_PROPERTY(uint DangerColor READ DangerColor WRITE setDangerColor NOTIFY propertyChanged)
    Q_PROPERTY(double TickStep READ TickStep WRITE setTickStep NOTIFY propertyChanged)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor NOTIFY propertyChanged)
    Q_PROPERTY(int MarkStyle READ MarkStyle WRITE setMarkStyle NOTIFY propertyChanged)
    Q_PROPERTY(int MarkWidth READ MarkWidth WRITE setMarkWidth NOTIFY propertyChanged)
public:
    static constexpr int kGaugeTypes = 6;

    explicit Car(QWidget* parent = nullptr);

    double Value() const { return value_; }
    void setValue(double v);
    // A new gauge's face and bands.
    static constexpr int kDefaultGaugeType = 0;
    static constexpr bool kDefaultShowWarning = true, kDefaultShowDanger = true;
    int GaugeType() const { return gaugeType_; }
    void setGaugeType(int t);
    bool ShowWarning() const { return showWarning_; }
    void setShowWarning(bool on);
    bool ShowDanger() const { return showDanger_; }
    void setShowDanger(bool on);
    // Which caption Caption addresses: 0 the title, 1 the unit (other values address nothing).
    int CaptionIndex() const { return captionIndex_; }
    void setCaptionIndex(int i);
    QString Caption() const;
    void setCaption(const QString& text);
    // The caption of a slot (0 or 1), whatever CaptionIndex is.
    QString CaptionAt(int slot) const;
    int ScaleMin() const { return scaleMin_; }
    void setScaleMin(int v);
    int ScaleMax() const { return scaleMax_; }
    void setScaleMax(int v);
    int WarningLimit() const { return warningLimit_; }
    void setWarningLimit(int v);
    int DangerLimit() const { return dangerLimit_; }
    void setDangerLimit(int v);
    uint32_t WarningColor() const { return warningColor_; }
    void setWarningColor(uint32_t ole);
    uint32_t DangerColor() const { return dangerColor_; }
    void setDangerColor(uint32_t ole);
    // Distance between labelled ticks; 0 or a step that would crowd the dial picks a step itself.
    double TickStep() const { return tickStep_; }
    void setTickStep(double step);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t ole);
    // Selection mark: MarkStyle other than 0 draws a frame MarkWidth pixels wide round the gauge.
    int MarkStyle() const { return markStyle_; }
    void setMarkStyle(int s);
    int MarkWidth() const { return markWidth_; }
    void setMarkWidth(int w);

    // Where the needle points: degrees counter-clockwise from three o'clock.
    double NeedleAngle() const;
    // The angle of a scale value on this face (values beyond the scale stop at its ends).
    double AngleOf(double value) const;
    // Zones as drawn (empty when not shown or of no width): from and to in scale values.
    struct Zone {
        double from = 0, to = 0;
        bool shown = false;
    };
    Zone WarningZone() const;
    Zone DangerZone() const;
    // The dial's centre and radius in pixels for the present size.
    QPointF DialCentre() const;
    double DialRadius() const;

    QSize sizeHint() const override;

signals:
    void propertyChanged(const QString& member);

protected:
    void EmitPropertyChanged(const QString& member) override { emit propertyChanged(member); }
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Assign for a property drawn on the dial: the kept dial is drawn anew.
    template <typename T>
    void AssignFace(T& field, const T& value, const char* member) {
        if (Assign(field, value, member)) face_ = QPixmap();
    }
    const GaugeFace& FaceOf() const;
    double TickSpacing() const;
    void PaintFace(class QPainter& p) const;
    void PaintScale(class QPainter& p, QPointF c, double r, const GaugeFace& face) const;
    void PaintNeedle(class QPainter& p, QPointF c, double r) const;

    double value_ = 0;
    int gaugeType_ = kDefaultGaugeType;
    bool showWarning_ = kDefaultShowWarning;
    bool showDanger_ = kDefaultShowDanger;
    int captionIndex_ = 0;
    std::array<QString, 2> captions_;
    int scaleMin_ = 0;
    int scaleMax_ = 100;
    int warningLimit_ = 80;
    int dangerLimit_ = 90;
    uint32_t warningColor_ = 0x00FFFF;  // yellow
    uint32_t dangerColor_ = 0x0000FF;   // red
    double tickStep_ = 10;
    uint32_t backColor_ = 0x8000000F;
    int markStyle_ = 0;
    int markWidth_ = 0;
    QPixmap face_;  // the dial without the needle, null when it must be drawn anew
};

}  // namespace display
