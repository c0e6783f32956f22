#pragma once
// The two pickers of the item properties dialog: a colour of the program's palette, and one of the
// six car-gauge styles. Each is shown modally and leaves its answer for the caller.
#include "screens/screenenv.h"

#include <QDialog>
#include <QList>
#include <array>

class QFrame;
class QPushButton;
class Box;
namespace display {
class Car;
}

namespace screens {

class frmColorPalette : public QDialog {
    Q_OBJECT
public:
    explicit frmColorPalette(const ScreenEnv& env, QWidget* parent = nullptr);

    // Shows the palette centred in the work area; the chosen palette position (1 to NumberColors), or 0
    // when none was chosen.
    int Pick();
    int SelectedColor() const { return selected_; }

    QFrame* picColor(int n) const { return n >= 1 && n <= swatches_.size() ? swatches_[n - 1] : nullptr; }
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Clicks as the swatches raise them.
    void SwatchClick(int n);
    void SwatchDblClick(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QFrame*> swatches_;
    int selected_ = 0;
    int lastClicked_ = 0;
};

// What each sample of the gauge picker stands for: the gauge style, and whether the warning and
// danger zones show. The caller applies the chosen sample's entry.
struct GaugeSample {
    int style;
    bool warning, danger;
};
inline constexpr std::array<GaugeSample, 6> kGaugeSamples = {
    {{0, true, true}, {3, false, true}, {0, false, true}, {0, false, false}, {3, true, true}, {0, true, true}}};

class frmCarGauges : public QDialog {
    Q_OBJECT
public:
    explicit frmCarGauges(QWidget* parent = nullptr);

    // Shows the samples centred in the work area; the chosen sample 0 to 5, or -1 when none was chosen.
    int Pick();
    int SelectedCarGauge() const { return selected_; }
    display::Car* Car(int k) const { return cars_.at(static_cast<size_t>(k)); }
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void SampleClick(int k);
    void SampleDblClick(int k);

protected:
    void reject() override;  // Cancel and Esc
    void closeEvent(QCloseEvent* e) override;

private:
    std::array<Box*, 6> boxes_{};
    std::array<display::Car*, 6> cars_{};
    int selected_ = -1;
    bool cancelled_ = false;
};

}  // namespace screens
