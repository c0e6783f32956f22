/*
 * Builds the tool window that steps a running test up or down and stops it. The constructor makes
 * the parts common to the boxes. A derived box then creates its own controls, btnStop among them,
 * and passes them to Built, which must happen before UpdateControls first runs. Each phase change
 * of the run leads to UpdateControls, which asks steps_ and StopMayAct afresh. A click on Stop and
 * a released Esc both end in StopDriveFromToolBox.
 */
#include "testruns/steptoolbox.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "core/toolplacement.h"
#include "testruns/testrunsubsystem.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace testruns {

StepToolBox::StepToolBox(TestRunSubsystem& runs, const Look& look, ToolBoxSteps steps, QWidget* parent)
    : QWidget(parent), runs_(runs), steps_(std::move(steps)), left_(look.left), top_(look.top), caption_(look.caption) {
    setObjectName(look.name);
    MakeToolWindow(this, look.caption, 2145, look.height);
    // Taken while the strip is hidden, as the base that ShowPaused grows from and returns to.
    height_ = height();
    pausedStrip_ = new QLabel(QStringLiteral("PAUSED"), this);
    pausedStrip_->setObjectName(QStringLiteral("lblPaused"));
    pausedStrip_->setAlignment(Qt::AlignCenter);
    pausedStrip_->setStyleSheet(QStringLiteral("QLabel { background: #FFD800; color: black; font-weight: bold; padding: 3px; }"));
    pausedStrip_->hide();
    btnPrev = MakeToolButton(this, QString(), QStringLiteral("Previous RPM"), 30, 30, 1035, 735);
    btnNext = MakeToolButton(this, QString(), QStringLiteral("Next RPM"), 1080, 30, 1035, 735);
    connect(btnNext, &QToolButton::clicked, this, [this] { NextRPM(); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { PrevRPM(); });
    // What the box offers follows the run's phase.
    connect(&runs_, &TestRunSubsystem::PhaseChanged, this, [this] { UpdateControls(); });
}

// Writes the position back in twips through the caller's pointers, so both floats must outlive the
// box.
StepToolBox::~StepToolBox() {
    *left_ = static_cast<float>(x() * common::TwipsPerPixel);
    *top_ = static_cast<float>(y() * common::TwipsPerPixel);
}

void StepToolBox::Built(std::initializer_list<QWidget*> controls, QWidget* stepControl) {
    stepControl_ = stepControl;
    connect(btnStop, &QToolButton::clicked, this, [this] { StopDriveFromToolBox(); });
    installEventFilter(this);
    for (QWidget* w : controls) w->installEventFilter(this);
    // Fitted to the longer paused caption, so that a pause needs no refit.
    core::FitTitle(this, windowTitle() + kPausedCaption);
}

void StepToolBox::ShowPaused() {
    const bool paused = runs_.ShowsPaused();
    const int strip = pausedStrip_->sizeHint().height();
    pausedStrip_->setGeometry(0, height_, width(), strip);
    pausedStrip_->setVisible(paused);
    // Computed from height_, not the current height, so repeated calls don't add up: 200 with a
    // strip of 22 gives 222 each time, then 200 again.
    setFixedHeight(height_ + (paused ? strip : 0));
    setWindowTitle(paused ? caption_ + kPausedCaption : caption_);
}

void StepToolBox::TestStarting() {
    steps_.Starting();
    // Cleared before the update, so Prev stays disabled even when Free() already holds.
    EnableButton = false;
    UpdateControls();
}

void StepToolBox::UpdateControls() {
    const bool free = steps_.Free();
    stepFocus_.SetEnabled(btnNext, free);
    stepFocus_.SetEnabled(btnPrev, free && EnableButton);
    stepFocus_.SetEnabled(stepControl_, free);
    // Stop acts while the run's phase says a test is under way, paused or not.
    btnStop->setEnabled(StopMayAct());
    ControlsUpdated();
}

void StepToolBox::StopDriveFromToolBox() {
    // Asked again here because Esc arrives without passing through the button's enabled state.
    if (StopMayAct()) runs_.RequestStop(ports::StopReason::Operator);
}

bool StepToolBox::StopWouldAct(const QWidget* w) const {
    return w == btnStop && btnStop->isEnabled() && StopMayAct();
}

void StepToolBox::KeyHandler(int keyCode, int /*shift*/) {
    if (keyCode == 27 && basMorvanel::EnableEscapeKeyStop) StopDriveFromToolBox();
}

bool StepToolBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        KeyHandler(27, 0);
    // The base filter returns false, so the watched control still receives the key.
    return QWidget::eventFilter(watched, event);
}

}  // namespace testruns
