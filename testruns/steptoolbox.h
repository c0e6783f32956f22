#pragma once
// What both tool boxes share: the tool window, Prev and Next through the steps in force, the step
// controls enabled while a step may be asked, Stop (and Esc as Stop) while a test is in hand, and the
// box's place kept when it goes.
#include "testruns/toolwindow.h"

#include <QString>
#include <QWidget>
#include <initializer_list>

class QLabel;
class QToolButton;

namespace testruns {

class TestRunSubsystem;

class StepToolBox : public QWidget {
    Q_OBJECT
public:
    ~StepToolBox() override;

    virtual void NextRPM() = 0;
    virtual void PrevRPM() = 0;
    // A test begins: Stop is offered, the steps once the first one was asked.
    void TestStarting();
    // The step has run: the step controls come back, Prev when EnableButton.
    void StepReached() { UpdateControls(); }
    // Each control enabled exactly while its action can go ahead.
    void UpdateControls();
    void StopDriveFromToolBox();
    // What the run says of its pause: the caption ends in kPausedCaption and a "PAUSED" strip
    // (lblPaused) shows below the controls, the window growing by the strip; both go when it ends.
    void ShowPaused();
    // w is the Stop button and a click on it would stop the test now.
    bool StopWouldAct(const QWidget* w) const;
    // Esc (27) stops the test where Esc may stop one.
    void KeyHandler(int keyCode, int shift);

    // The Prev button may be enabled again after the step.
    bool EnableButton = false;

    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnStop = nullptr;

protected:
    // The window: its object name, caption and height in twips, and where its place (left and top in
    // twips) is kept when it goes.
    struct Look {
        QString name;
        QString caption;
        int height;
        float* left;
        float* top;
    };
    // The window with Prev and Next at its top; the box makes the rest, then calls Built.
    StepToolBox(TestRunSubsystem& runs, const Look& look, ToolBoxSteps steps, QWidget* parent);
    // The box's controls are made: Stop acts on a click, Esc on the box or on `controls` stops, and
    // `stepControl` (the RPM entry, Collect Data) goes with Next; the caption fits the title bar.
    void Built(std::initializer_list<QWidget*> controls, QWidget* stepControl);
    // Whether Stop may act now.
    virtual bool StopMayAct() const = 0;
    // After the controls were enabled or disabled: what the box says about them.
    virtual void ControlsUpdated() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    TestRunSubsystem& runs_;
    ToolBoxSteps steps_;

private:
    StepControlsFocus stepFocus_{this};
    QWidget* stepControl_ = nullptr;
    float* left_;
    float* top_;
    QString caption_;
    int height_;  // in pixels, without the strip
    QLabel* pausedStrip_;
};

}  // namespace testruns
