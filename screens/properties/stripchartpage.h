#pragma once
// The pages of a strip chart: the chart's description, ticks, grid colour, track background and number
// of signals (General), one data set at a time of a working copy of its data sets (Special), and a
// live preview chart fed with synthetic traces (Preview).
#include "screens/properties/kindpage.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace display {
class Strip;
}

namespace screens {
class StripChartFrame;
}

namespace screens::properties {

class ColorBox;

class StripChartPage : public KindPage {
    Q_OBJECT
public:
    using KindPage::KindPage;

    void Build(QWidget* general, QWidget* special, QWidget* preview) override;
    void Load(const records::ControlInfo& r) override;
    QString Validate() const override;
    void Store(records::ControlInfo& r) const override;
    void ApplyLive(const records::ControlInfo& r, const LiveItem& live) override;
    bool UsesStripTimer() const override { return true; }
    // One tick of the preview: a synthetic value appended to every channel.
    void StripTick() override;

    // Data sets above the count in use, up to the selected one, take their defaults.
    void LoadSCspcDefaults();
    // Makes the list's selected row the data set shown.
    void UpdateSCspcListInfo();
    // Shows data set i (rebuilding the list when asked) and puts every data set on the preview's channels.
    void UpDateStripChartSpecial(int i, bool clearList);
    // Puts the general page on the preview and marks the dialog changed.
    void UpdateStripChart();
    // Relabels the preview's scale and title, first moving to the next data set when asked.
    void ChangeStripChartLabels(bool changeLabel);

    // General page.
    QWidget* picStripChartGeneral = nullptr;
    QLineEdit* txtStripChartDescription = nullptr;
    QComboBox* cmbXTic = nullptr;
    QComboBox* cmbYTic = nullptr;
    ColorBox* picGridColor = nullptr;
    ColorBox* picXTicColor = nullptr;
    ColorBox* picYTicColor = nullptr;
    std::array<QRadioButton*, 2> optTrack{};
    ColorBox* picTrackBackColor = nullptr;
    QPushButton* btnTrackPicture = nullptr;
    QLabel* lblTrackBackPicture = nullptr;
    QComboBox* cmbNumSignals = nullptr;
    // Special page.
    QWidget* picSCSpecial = nullptr;
    QListWidget* lstSCspcSigNum = nullptr;
    QLineEdit* txtSCspcDescription = nullptr;
    QComboBox* cmbSCspcSignal = nullptr;
    QComboBox* cmbSCspcType = nullptr;
    QComboBox* cmbSCspcVoltage = nullptr;
    QComboBox* cmbSCspcInvert = nullptr;
    QComboBox* cmbSCspcLineType = nullptr;
    QLineEdit* txtSCspcLow = nullptr;
    QLineEdit* txtSCspcHigh = nullptr;
    QLineEdit* txtSCspcLineWidth = nullptr;
    ColorBox* picSCspcSignalColor = nullptr;
    // Preview: the chart with its six scale labels.
    StripChartFrame* picStripChart = nullptr;
    display::Strip* StripChart() const;

    // The working copy: data sets 1 to 20 of a record (only the data-set fields are used).
    records::ControlInfo SCspc;
    int SCspcSignalIndex = 0;
    int SCspcNumSignals = 0;
    int StripLabelIndex = 0;
    double StripChartTime = 0;

private:
    void BuildGeneral(QWidget* general);
    void BuildSpecial(QWidget* special);
    void ConnectSpecial();
    // The message naming the Low or High Value box whose text is no number a Single holds; else empty.
    QString NumberRefusal() const;
    // Shows data set k's texts in the four text boxes.
    void ShowTexts(int k);
    // A special-page edit of data set SCspcSignalIndex: nothing while loading or showing.
    bool Editing() const;
    // The numbers of the preview chart's channels from the working copy.
    void PutChannels(display::Strip& chart) const;
    void PutTrack(display::Strip& chart, bool colour, uint32_t trackColour, const QString& picture);
    void ChooseTrackPicture();

    bool showing_ = false;
};

}  // namespace screens::properties
