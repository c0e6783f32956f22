#pragma once
// The page shared by car gauges, LCD and LED readouts, the three progress bars and text readouts: the
// signal and its scaling, the alarm bands with their colours and actions, and the kind's preview.
#include "screens/properties/kindpage.h"
#include "screens/properties/labelpage.h"

#include <QPoint>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace display {
class Car;
class GTProgress;
class NumLED;
}  // namespace display

namespace screens::properties {

class ColorBox;

class GaugePage : public KindPage {
    Q_OBJECT
public:
    using KindPage::KindPage;

    void Build(QWidget* general, QWidget* special, QWidget* preview) override;
    void Load(const records::ControlInfo& r) override;
    void AfterLoad() override;
    QString Validate() const override;
    void Store(records::ControlInfo& r) const override;
    void ApplyLive(const records::ControlInfo& r, const LiveItem& live) override;
    void SliderScrolled(int v) override;

    // Enables or disables the scale and band fields (a counter signal fixes them).
    void SetupSignalVariables(bool enabled);
    // The kind's preview refreshed from the page.
    void UpdateCarGauge();
    void UpdateLCDGauge();
    void UpdateProgGauge();
    void UpdateTextGauge();
    // The car gauge's style chooser, as a double-click on the preview gauge opens it.
    void ChooseGaugeStyle();
    // The tip text the live item gets on Apply.
    QString TipText() const;

    QWidget* picCarGeneral = nullptr;
    QLineEdit* txtDescription = nullptr;
    QLineEdit* txtUnit = nullptr;
    QComboBox* cmbSignal = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbVoltage = nullptr;
    QLineEdit* txtLowValue = nullptr;
    QLineEdit* txtLowAlarm = nullptr;
    QLineEdit* txtHighAlarm = nullptr;
    QLineEdit* txtHighValue = nullptr;
    ColorBox* picLow = nullptr;
    ColorBox* picAlarm = nullptr;
    ColorBox* picHigh = nullptr;
    ColorBox* picBackColor = nullptr;
    QComboBox* cmbLowAlarm = nullptr;
    QComboBox* cmbHighAlarm = nullptr;
    QComboBox* cmbInvert = nullptr;
    QLineEdit* txtDelta = nullptr;
    QComboBox* cmbOrientation = nullptr;
    QLabel* lblTxtFontlbl = nullptr;
    QLabel* lblTxtFont = nullptr;
    QLabel* lblAlarmNote = nullptr;  // alarm actions leave valve-train tests alone
    QPushButton* btnChangeTxtFont = nullptr;
    std::array<QLabel*, 44> z{};  // the captions, by their design numbers

    // Previews.
    QWidget* picCar = nullptr;
    display::Car* Car1 = nullptr;
    QWidget* picLCD = nullptr;
    display::NumLED* LCD = nullptr;
    QWidget* picLED = nullptr;
    display::NumLED* LED = nullptr;
    QWidget* picProg = nullptr;
    display::GTProgress* Prog = nullptr;
    QLabel* lblText = nullptr;

    // The band limits as the value fields give them, and the counter-signal state.
    int32_t EditLowValue = 0, EditLowAlarm = 0, EditHighAlarm = 0, EditHighValue = 0;
    bool CounterSignal = false;
    FontChoice cmd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    records::ControlKind KindNow() const;
    void BuildPage(QWidget* general);
    void BuildPreviews(QWidget* preview);
    void Connect();
    void RefreshPreview();
    void SignalChosen(int i);
    void ValueTextChanged(QLineEdit* box, int32_t& variable);
    void PlaceCarBandPictures(int style, bool showWarning, bool showDanger);
    void ChooseColour(ColorBox* box);
    // The band colour of v (picHigh, picAlarm, picLow), or nothing below the low value.
    const ColorBox* BandBox(double v) const;
    // A record holding the page as the previews show it (lenient numbers).
    records::ControlInfo PreviewRecord() const;
    int SliderTicks(bool largeFromSteps);

    QPoint lowPicture_, highPicture_, alarmPicture_;  // design positions (pixels)
};

}  // namespace screens::properties
