#pragma once
// The valve-train tool box: a small window over the valve-train page with the step moves, Collect
// Data, Stop, the raw-data and velocity buttons, and the current and baseline RPM read-outs.
#include "testruns/steptoolbox.h"

class QToolButton;
namespace display {
class NumLED;
}

namespace testruns {

class frmValveTrainToolbox : public StepToolBox {
    Q_OBJECT
public:
    frmValveTrainToolbox(TestRunSubsystem& runs, QWidget* parent = nullptr);

    void InitializeToolBox();
    void NextRPM() override;
    void PrevRPM() override;
    void CollectData();
    void ResetToolBox();
    void ShowVelocity();

    QToolButton* btnCollectData = nullptr;
    QToolButton* btnPrintRawData = nullptr;
    QToolButton* btnShowVelocity = nullptr;
    display::NumLED* RPM = nullptr;
    display::NumLED* Baseline = nullptr;

protected:
    bool StopMayAct() const override;

private:
    bool velocityShown_ = false;  // the trace shows the velocity, the button offers the displacement
};

}  // namespace testruns
