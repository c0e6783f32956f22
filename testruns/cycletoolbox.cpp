#include "testruns/cycletoolbox.h"

#include "common/clock.h"
#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/guardeddrivelink.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "core/signalscan.h"
#include "platform/display/numled.h"
#include "platform/display/readingage.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/steplistedit.h"
#include "testruns/testrunsubsystem.h"
#include "testruns/toolwindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <optional>

namespace testruns {

using namespace basMorvanel;

frmCycleToolbox::frmCycleToolbox(TestRunSubsystem& runs, QWidget* parent)
    : StepToolBox(runs,
                  {QStringLiteral("frmCycleToolbox"), QStringLiteral("Cycle Tool Box"), 2670, &CycleToolBoxLeft,
                   &CycleToolBoxTop},
                  ToolBoxSteps([&runs]() -> const std::vector<int16_t>& { return runs.Cycle().steps.RPM; },
                               [&runs] { return static_cast<int>(runs.Cycle().info.NumberOfSteps); },
                               [&runs] { return runs.StepMayBeAsked(); }),
                  parent) {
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
    ShowDisabledPlainly(txtRPM);
    tmrRPM = new QTimer(this);
    tmrRPM->setInterval(kRefreshMs);
    connect(tmrRPM, &QTimer::timeout, this, [this] { UpdateRPMDisplay(); });
    connect(txtRPM, &QLineEdit::returnPressed, this, [this] { txtRPM_Enter(); });
    // The load state.
    ComRPM->setValue(0);
    ActRPM->setValue(0);
    runs_.State().CycleStepIndex = 1;
    btnNext->setText(steps_.Text(1));
    btnPrev->setText(QStringLiteral("0"));
    Built({btnPrev, btnNext, btnStop, txtRPM, ComRPM, ActRPM}, txtRPM);
}

void frmCycleToolbox::InitializeToolBox() {
    const int i = runs_.State().CycleStepIndex;
    btnNext->setText(steps_.NextText(i));
    btnPrev->setText(steps_.Text(i));
    tmrRPM->start();
    steps_.Opened();
    UpdateControls();
}

void frmCycleToolbox::SpeedCommanded(qint64 sentAt) {
    ComRPM->setValue(runs_.State().CommandedRPM);
    // The rest ACT RPM shows held until the speed went out; from then on only readings are current.
    if (actTick_ < 0) {
        actTick_ = sentAt;
        display::ShowReadingTaken(ActRPM, actTick_);
    }
    if (!tmrRPM->isActive()) tmrRPM->start();
}

void frmCycleToolbox::NextRPM() {
    auto& st = runs_.State();
    // One step at a time, and none while paused.
    if (!steps_.Free() || st.CycleStepIndex + 1 > steps_.Count()) return;
    runs_.Keeper().SpeedTyped(false);
    ++st.CycleStepIndex;
    btnNext->setText(steps_.NextText(st.CycleStepIndex));
    btnPrev->setText(steps_.Text(st.CycleStepIndex - 1));
    EnableButton = true;
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
    UpdateControls();
}

void frmCycleToolbox::PrevRPM() {
    auto& st = runs_.State();
    if (!steps_.Free()) return;
    runs_.Keeper().SpeedTyped(false);
    if (st.CycleStepIndex - 1 > 1) {
        --st.CycleStepIndex;
        btnNext->setText(steps_.Text(st.CycleStepIndex + 1));
        btnPrev->setText(steps_.Text(st.CycleStepIndex - 1));
        EnableButton = true;
    } else {
        st.CycleStepIndex = 1;
        if (steps_.Count() >= 2) btnNext->setText(steps_.Text(2));
        btnPrev->setText(QStringLiteral("0"));
        EnableButton = false;
    }
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
    UpdateControls();
}

void frmCycleToolbox::ResetToolBox() {
    // ACT RPM keeps the last reading, with its age, until the stop's own reading comes.
    ComRPM->setValue(0);
    runs_.State().CycleStepIndex = 1;
    btnNext->setText(steps_.Text(1));
    btnPrev->setText(QStringLiteral("0"));
    txtRPM->clear();
    steps_.Reset();
    UpdateControls();
    tmrRPM->stop();
}

void frmCycleToolbox::UpdateRPMDisplay() {
    // What went to the drive, not what was asked and not sent yet. ACT RPM shows each reading the
    // motor's owner announces (ShowMotor).
    ComRPM->setValue(runs_.State().CommandedRPM);
}

void frmCycleToolbox::ShowActualRPM(int rpm, qint64 tick) {
    ActRPM->setValue(rpm);
    actTick_ = tick;
    if (tick >= 0) display::ShowReadingTaken(ActRPM, tick);
    else display::ShowNoReading(ActRPM);
}

void frmCycleToolbox::ShowMotor(int rpm, qint64 tick) {
    ActRPM->setValue(rpm);
    actTick_ = tick;
    display::ShowReadingTaken(ActRPM, tick);
}

void frmCycleToolbox::txtRPM_Enter() {
    if (!steps_.Free()) {
        TellSpeedRefused(true);
        return;
    }
    // The text stays as typed: one that is no speed from 1 to MaxRPM commands nothing and is told,
    // as in the step list.
    QString refusal;
    const std::optional<int16_t> rpm = StepRPMEntry(txtRPM->text(), WorkingMaxRPM(), &refusal);
    if (!rpm) {
        const QPointer<frmCycleToolbox> self(this);
        dialogs::MsgBox(refusal, dialogs::vbCritical, AppTitle);
        if (self) txtRPM->selectAll();
        return;
    }
    auto& st = runs_.State();
    st.ManualRPM = *rpm;
    runs_.Keeper().SpeedTyped(true);
    runs_.Shell().StartTimer(core::ShellTimer::ChangeRPM);
    UpdateControls();
}

bool frmCycleToolbox::StopMayAct() const { return runs_.Drive().DriveConnected() && TestRunning(); }

QString frmCycleToolbox::SpeedEntryRefusal() const {
    if (steps_.Free()) return {};
    const bool manual = runs_.Cycle().info.CycleType == records::ManualStep;
    // Held by either pause (the one that stops the drive is no running test, yet goes on at Continue).
    const bool paused = TestPaused() || (TestRunning() && Run().StepsHeld());
    if (manual && paused) return QStringLiteral("The test is paused: a speed can be typed once it goes on.");
    if (!TestRunning() || !manual) return QStringLiteral("A speed can be typed while a manual test runs.");
    return QStringLiteral("A speed can be typed once the drive has reached the step's speed.");
}

void frmCycleToolbox::ControlsUpdated() { txtRPM->setToolTip(SpeedEntryRefusal()); }

void frmCycleToolbox::TellSpeedRefused(bool enter) {
    const QString refusal = SpeedEntryRefusal();
    if (refusal.isEmpty()) return;
    const QString typed = txtRPM->text().trimmed();
    // The speed in the entry that went out already (COM RPM shows it) is no speed left unsent.
    QString ignored;
    const std::optional<int16_t> rpm = StepRPMEntry(typed, WorkingMaxRPM(), &ignored);
    const bool sent = rpm && *rpm == runs_.State().CommandedRPM;
    const QString told =
        enter && !typed.isEmpty() && !sent ? QStringLiteral("%1 was not sent. %2").arg(typed, refusal) : refusal;
    QToolTip::showText(txtRPM->mapToGlobal(QPoint(0, txtRPM->height())), told, txtRPM);
}

void frmCycleToolbox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    const bool typing = (!text.isEmpty() && text.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) ||
                        event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // Enter on the box while the entry takes a speed is not the entry's: it sends nothing.
    if (!(typing || enter) || (enter && txtRPM->isEnabled())) {
        StepToolBox::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!txtRPM->isEnabled()) {
        TellSpeedRefused(enter);
        return;
    }
    txtRPM->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendEvent(txtRPM, event);
}

}  // namespace testruns
