#include "testruns/cycletoolbox.h"

#include "common/clock.h"
#include "common/olecolor.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/toolplacement.h"
#include "platform/display/numled.h"
#include "testruns/testrunsubsystem.h"
#include "testruns/toolwindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace testruns {

using namespace basMorvanel;

frmCycleToolbox::frmCycleToolbox(TestRunSubsystem& runs, QWidget* parent) : QWidget(parent), runs_(runs) {
    setObjectName(QStringLiteral("frmCycleToolbox"));
    MakeToolWindow(this, QStringLiteral("Cycle Tool Box"), 2145, 2670);
    btnPrev = MakeToolButton(this, QString(), QStringLiteral("Previous RPM"), 30, 30, 1035, 735);
    btnNext = MakeToolButton(this, QString(), QStringLiteral("Next RPM"), 1080, 30, 1035, 735);
    ComRPM = MakeReadout(this, QStringLiteral("COM RPM"), QStringLiteral("Commanded RPM"), 30, 765);
    ActRPM = MakeReadout(this, QStringLiteral("ACT RPM"), QStringLiteral("Baseline RPM"), 1080, 765);
    btnStop = MakeToolButton(this, QStringLiteral("Stop"), QStringLiteral("Stop Current Test"), 30, 1500, 2085, 735);
    auto* label = new QLabel(QStringLiteral("RPM:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceTwips(label, 180, 2340, 600, 225);
    txtRPM = new QLineEdit(this);
    PlaceTwips(txtRPM, 855, 2295, 1260, 315);
    txtRPM->setEnabled(false);
    tmrRPM = new QTimer(this);
    tmrRPM->setInterval(500);
    connect(tmrRPM, &QTimer::timeout, this, [this] { UpdateRPMDisplay(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { NextRPM(); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { PrevRPM(); });
    connect(btnStop, &QToolButton::clicked, this, [this] { StopDriveFromToolBox(); });
    connect(txtRPM, &QLineEdit::textChanged, this, [this] { txtRPM_Change(); });
    connect(txtRPM, &QLineEdit::returnPressed, this, [this] { txtRPM_Enter(); });
    for (QWidget* w : std::initializer_list<QWidget*>{this, btnPrev, btnNext, btnStop, txtRPM, ComRPM, ActRPM})
        w->installEventFilter(this);
    // The load state.
    ComRPM->setValue(0);
    ActRPM->setValue(0);
    runs_.State().CycleStepIndex = 1;
    stepsAtLoad_ = runs_.Cycle().info.NumberOfSteps;
    btnNext->setText(StepText(1));
    btnPrev->setText(QStringLiteral("0"));
    core::FitTitle(this, windowTitle() + kPausedCaption);
}

frmCycleToolbox::~frmCycleToolbox() {
    CycleToolBoxLeft = static_cast<float>(x() * common::TwipsPerPixel);
    CycleToolBoxTop = static_cast<float>(y() * common::TwipsPerPixel);
}

QString frmCycleToolbox::StepText(int step) const {
    const auto& rpm = runs_.Cycle().steps.RPM;
    return step >= 1 && step < static_cast<int>(rpm.size()) ? QString::number(rpm[static_cast<size_t>(step)]) : QString();
}

void frmCycleToolbox::InitializeToolBox() {
    const int i = runs_.State().CycleStepIndex;
    if (i + 1 <= stepsAtLoad_) btnNext->setText(StepText(i + 1));
    btnPrev->setText(StepText(i));
    btnNext->setEnabled(true);
    tmrRPM->start();
    txtRPM->setEnabled(true);
    btnStop->setEnabled(true);
}

void frmCycleToolbox::StepReached() {
    if (EnableButton) btnPrev->setEnabled(true);
    btnNext->setEnabled(true);
    txtRPM->setEnabled(true);
}

void frmCycleToolbox::NextRPM() {
    auto& st = runs_.State();
    // While paused the steps hold: nothing is asked.
    if (st.StepPaused || st.CycleStepIndex + 1 > stepsAtLoad_) return;
    btnNext->setEnabled(false);
    btnPrev->setEnabled(false);
    st.ManualRPMActive = false;
    ++st.CycleStepIndex;
    ComRPM->setValue(StepText(st.CycleStepIndex).toDouble());
    if (st.CycleStepIndex + 1 <= stepsAtLoad_) btnNext->setText(StepText(st.CycleStepIndex + 1));
    btnPrev->setText(StepText(st.CycleStepIndex - 1));
    EnableButton = true;
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
}

void frmCycleToolbox::PrevRPM() {
    auto& st = runs_.State();
    if (st.StepPaused) return;
    btnPrev->setEnabled(false);
    btnNext->setEnabled(false);
    st.ManualRPMActive = false;
    if (st.CycleStepIndex - 1 > 1) {
        --st.CycleStepIndex;
        ComRPM->setValue(StepText(st.CycleStepIndex).toDouble());
        btnNext->setText(StepText(st.CycleStepIndex + 1));
        btnPrev->setText(StepText(st.CycleStepIndex - 1));
        EnableButton = true;
    } else {
        st.CycleStepIndex = 1;
        ComRPM->setValue(StepText(1).toDouble());
        if (stepsAtLoad_ >= 2) btnNext->setText(StepText(2));
        btnPrev->setText(QStringLiteral("0"));
        EnableButton = false;
    }
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
}

void frmCycleToolbox::ResetToolBox() {
    ComRPM->setValue(0);
    ActRPM->setValue(0);
    runs_.State().CycleStepIndex = 1;
    btnNext->setText(StepText(1));
    btnPrev->setText(QStringLiteral("0"));
    txtRPM->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{btnNext, btnPrev, txtRPM, btnStop}) w->setEnabled(false);
    tmrRPM->stop();
}

void frmCycleToolbox::UpdateRPMDisplay() {
    if (refreshing_) return;
    refreshing_ = true;
    const auto& st = runs_.State();
    ComRPM->setValue(st.ManualRPMActive ? st.ManualRPM : StepText(st.CycleStepIndex).toDouble());
    if (runs_.Drive().DriveReady()) {
        // The read lets events run: the tool box may be unloaded meanwhile.
        const QPointer<frmCycleToolbox> self(this);
        const int32_t rpm = runs_.Drive().Speed();
        if (!self) return;
        if (rpm > 0) ActRPM->setValue(rpm);
    }
    refreshing_ = false;
}

void frmCycleToolbox::txtRPM_Change() {
    if (changing_) return;
    const double v = vb::Val(txtRPM->text());
    auto& st = runs_.State();
    if (v > 0 && v <= MaxRPM) {
        st.ManualRPM = static_cast<int16_t>(vb::RoundHalfEven(v));
        return;
    }
    if (v == 0) return;
    changing_ = true;
    if (v < 0) txtRPM->setText(QStringLiteral("1"));
    else txtRPM->setText(QString::number(MaxRPM));
    changing_ = false;
    txtRPM_Change();
}

void frmCycleToolbox::txtRPM_Enter() {
    if (runs_.State().StepPaused) return;
    btnNext->setEnabled(false);
    btnPrev->setEnabled(false);
    txtRPM->setEnabled(false);
    runs_.State().ManualRPMActive = true;
    ComRPM->setValue(vb::Val(txtRPM->text()));
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
}

bool frmCycleToolbox::StopMayAct() const { return runs_.Drive().DriveConnected() && TestRunning; }

void frmCycleToolbox::StopDriveFromToolBox() {
    if (StopMayAct()) runs_.Shell().ArmStop();
}

bool frmCycleToolbox::StopWouldAct(const QWidget* w) const {
    return w == btnStop && btnStop->isEnabled() && StopMayAct();
}

void frmCycleToolbox::CycTBKeyHandler(int keyCode, int /*shift*/) {
    if (keyCode == 27 && EnableEscapeKeyStop) StopDriveFromToolBox();
}

bool frmCycleToolbox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) CycTBKeyHandler(27, 0);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace testruns
