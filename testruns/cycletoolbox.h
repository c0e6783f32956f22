#pragma once
// The cycle tool box: a small window over the cycle page (manual and automatic modes) with Prev and
// Next through the step table, a typed RPM, Stop, and the commanded and actual RPM read-outs.
#include "testruns/toolwindow.h"

#include <QWidget>

class QLineEdit;
class QTimer;
class QToolButton;
namespace display {
class NumLED;
}

namespace testruns {

class TestRunSubsystem;

class frmCycleToolbox : public QWidget {
    Q_OBJECT
public:
    frmCycleToolbox(TestRunSubsystem& runs, QWidget* parent = nullptr);
    ~frmCycleToolbox() override;

    void InitializeToolBox();
    void NextRPM();
    void PrevRPM();
    void ResetToolBox();
    void UpdateRPMDisplay();
    // ACT RPM from a speed read elsewhere (the stop watch's, a wait's for a speed) that the drive gave
    // at `tick`; -1 for a speed known without a reading (0 at rest).
    void ShowActualRPM(int rpm, qint64 tick);
    void StopDriveFromToolBox();
    // w is the Stop button and a click on it would stop the test now.
    bool StopWouldAct(const QWidget* w) const;
    void CycTBKeyHandler(int keyCode, int shift);
    // A manual test begins: Stop is offered, the steps once the first one has run.
    void TestStarting();
    // The speed step reached its reference in the manual mode: the step controls come back.
    void StepReached();
    // A speed went to the drive (its telegram at sentAt): COM RPM shows it and the read-outs are
    // refreshed from now on.
    void SpeedCommanded(qint64 sentAt);
    // Each control enabled exactly while its action can go ahead.
    void UpdateControls();
    // Enter in the RPM entry: the typed speed is commanded, or refused with a message.
    void txtRPM_Enter();

    // The Prev button may be enabled again after the step.
    bool EnableButton = false;

    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnStop = nullptr;
    display::NumLED* ComRPM = nullptr;
    display::NumLED* ActRPM = nullptr;
    QLineEdit* txtRPM = nullptr;
    QTimer* tmrRPM = nullptr;
    static constexpr int kRefreshMs = 500;
    // The refresh after one that found the line busy.
    static constexpr int kBusyRetryMs = 50;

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
    int stepsAtLoad_ = 0;
    bool refreshing_ = false;
    qint64 actTick_ = -1;  // when the drive gave the speed ACT RPM shows (-1: known without a reading)
    bool stepsOpen_ = false;  // its first step was asked: the operator takes the next ones
};

}  // namespace testruns
