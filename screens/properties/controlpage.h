#pragma once
// The page of pilot lights, push buttons and toggles: the signal, the three alarm bands with their
// colours, flash colours, behaviours and actions (lights), the switch's output, behaviour and colours,
// and the preview picture that follows the value slider and flashes.
#include "screens/properties/kindpage.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace screens::properties {

class ColorBox;

class ControlPage : public KindPage {
    Q_OBJECT
public:
    using KindPage::KindPage;

    void Build(QWidget* general, QWidget* special, QWidget* preview) override;
    void Load(const records::ControlInfo& r) override;
    QString Validate() const override;
    void Store(records::ControlInfo& r) const override;
    void ApplyLive(const records::ControlInfo& r, const LiveItem& live) override;
    void SliderScrolled(int v) override;
    bool UsesFlashTimer() const override { return true; }
    void FlashTick() override;

    // The picture file of colour box i (0 to 5: band colours, then their flash colours); empty when the
    // colour is no palette entry.
    QString ParseControlColor(int colorIndex, bool buttonUp) const;
    // The preview for the slider's value.
    void ChangeControlColor();
    // Channel layout (true) or input / output layout (false).
    void SetupVoltageControls(bool enable);
    // The slider's range and steps from the Low Value and High Value boxes.
    void UpdateControlInfo();
    // The picture the preview shows (a file path, empty for none).
    QString PreviewPicture() const { return shown_; }

    QWidget* picControlGeneral = nullptr;
    QLineEdit* txtControlDescription = nullptr;
    QComboBox* cmbControlSignal = nullptr;
    QComboBox* cmbControlType = nullptr;
    QComboBox* cmbControlVoltage = nullptr;
    QLineEdit* txtControlLowValue = nullptr;
    QLineEdit* txtControlLowAlarm = nullptr;
    QLineEdit* txtControlHighAlarm = nullptr;
    QLineEdit* txtControlHighValue = nullptr;
    ColorBox* picControlLow = nullptr;
    ColorBox* picControlAlarm = nullptr;
    ColorBox* picControlHigh = nullptr;
    ColorBox* picControlLowOff = nullptr;
    ColorBox* picControlAlarmOff = nullptr;
    ColorBox* picControlHighOff = nullptr;
    std::array<QComboBox*, 3> cmbBehavior{};
    std::array<QComboBox*, 3> cmbControlAction{};
    std::array<QLabel*, 58> z{};
    QLabel* imgControl = nullptr;
    QLabel* lblAlarmNote = nullptr;  // alarm actions leave valve-train tests alone

    int PreviewBand = 0;
    std::array<bool, 3> FlashPhase{};
    int32_t EditLowValue = 0, EditLowAlarm = 0, EditHighAlarm = 0;

private:
    bool IsLight() const;
    bool IsSwitchKind() const;
    bool IsPushButton() const;
    ColorBox* Box(int colorIndex) const;
    void SetupButtonCombos();
    void ShowPicture(const QString& path);
    void PickPaletteColour(ColorBox* box);
    // The band of the slider's value: 0 to 2, or -1 for none (or another signal item).
    int SliderBand();
    void KeepPicture(records::FixedField& field, const QString& name) const;

    QString shown_;
};

}  // namespace screens::properties
