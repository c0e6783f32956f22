#pragma once
// The valve-train tool box: a small window over the valve-train page with the step moves, Collect
// Data, Stop, the raw-data and velocity buttons, and the current and baseline RPM read-outs.
#include "testruns/toolwindow.h"

#include <QWidget>

class QToolButton;
namespace display {
class NumLED;
}

namespace testruns {

class TestRunSubsystem;

class frmValveTrainToolbox : public QWidget {
    Q_OBJECT
public:
    frmValveTrainToolbox(TestRunSubsystem& runs, QWidget* parent = nullptr);
    ~frmValveTrainToolbox() override;

    void InitializeToolBox();
    void NextRPM();
    void PrevRPM();
    void CollectData();
    void ResetToolBox();
    void StopDriveFromToolBox();
    // w is the Stop button and a click on it would stop the test now.
    bool StopWouldAct(const QWidget* w) const;
    void ShowVelocity();
    void VTTBKeyHandler(int keyCode, int shift);
    // A test begins: Stop is offered, the steps once the first one was asked.
    void TestStarting();
    // The step has run: Next and Collect Data come back, Prev when EnableButton.
    void StepReached();
    // Each control enabled exactly while its action can go ahead.
    void UpdateControls();

    bool EnableButton = false;
    int ToolBoxNumberOfSteps = 0;

    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnCollectData = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnPrintRawData = nullptr;
    QToolButton* btnShowVelocity = nullptr;
    display::NumLED* RPM = nullptr;
    display::NumLED* Baseline = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StopMayAct() const;
    // A step (or a collection) may be asked from the tool box now.
    bool StepsFree() const;
    QString StepText(int step) const;
    // The caption of Next at `step`: the following step's RPM, blank at the last step.
    QString NextStepText(int step) const;
    TestRunSubsystem& runs_;
    StepControlsFocus stepFocus_{this};
    bool stepsOpen_ = false;  // its first step was asked: the operator takes the next ones
};

}  // namespace testruns
