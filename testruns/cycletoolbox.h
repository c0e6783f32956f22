#pragma once
// The cycle tool box: a small window over the cycle page (manual and automatic modes) with Prev and
// Next through the step table, a typed RPM, Stop, and the commanded and actual RPM read-outs.
#include "testruns/steptoolbox.h"

class QLineEdit;
class QTimer;
namespace display {
class NumLED;
}

namespace testruns {

class frmCycleToolbox : public StepToolBox {
    Q_OBJECT
public:
    frmCycleToolbox(TestRunSubsystem& runs, QWidget* parent = nullptr);

    void InitializeToolBox();
    void NextRPM() override;
    void PrevRPM() override;
    void ResetToolBox();
    void UpdateRPMDisplay();
    // ACT RPM of a speed the drive gave at `tick`; -1 for a speed known without a reading (0 at rest).
    void ShowActualRPM(int rpm, qint64 tick);
    // ACT RPM as the motor's owner announced it: hatched when unknown (tick -1) or old.
    void ShowMotor(int rpm, qint64 tick);
    // A speed went to the drive (its telegram at sentAt): COM RPM shows it and the read-outs are
    // refreshed from now on.
    void SpeedCommanded(qint64 sentAt);
    // Enter in the RPM entry: the typed speed is commanded, or refused with a message.
    void txtRPM_Enter();
    // Why no speed can be typed now; empty while the entry takes one. The disabled entry's tool tip,
    // shown beside it when a key meant for it comes.
    QString SpeedEntryRefusal() const;

    display::NumLED* ComRPM = nullptr;
    display::NumLED* ActRPM = nullptr;
    QLineEdit* txtRPM = nullptr;
    QTimer* tmrRPM = nullptr;
    static constexpr int kRefreshMs = 500;

protected:
    bool StopMayAct() const override;
    void ControlsUpdated() override;
    // A key typed on the box (its focus parked there, or a button's that it did not take): text goes
    // into the entry while it takes a speed; while it does not, the reason is shown beside it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The refusal beside the entry; `enter`: Enter came with the speed typed, which was not sent.
    void TellSpeedRefused(bool enter);

    qint64 actTick_ = -1;  // when the drive gave the speed ACT RPM shows (-1: known without a reading)
};

}  // namespace testruns
