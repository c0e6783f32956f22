// The cycle options page's step list: the shared step parts, the check marks and the printed listing.
#include "testruns/cycleoptionspage.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/ports/printing.h"
#include "testruns/optionspagekit.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace testruns {

void CycleOptionsPage::BuildSteps()
{
    steps_ = std::make_unique<StepListPart>(
        StepListModel::Kind::Cycle, ctx_.host, cmbCycleNumberSteps,
        StepEditPlaces{{60, 2805, 4440, 1740}, {630, 930}, 240, 1290, 375, {60, 4605, 4425, 885}},
        StepPartNames{QStringLiteral("lvCycleRPMSteps"), QStringLiteral("txtCycleChangeAll"), QStringLiteral("CycleGraph")},
        ctx_.shell);
    lblCycleNotRead = MakeNotReadNote(ctx_.host, QStringLiteral("lblCycleNotRead"));
    // The callbacks read Edit when they are called, so limits and counts loaded later apply
    // without setting them again. They capture the page, which owns the step parts.
    steps_->loop = [this] { return Edit.NumberOfCycles > 1; };
    steps_->mostSteps = [this] { return static_cast<int>(Edit.MaxNumberSteps); };
    steps_->onCounted = [this] { CycleStepsChanged = true; };
    steps_->onEdited = [this] { MarkChanged(); };
    // Comes after the step parts and the note label are made, as Layout uses both.
    Layout();

    QList<QWidget*> menuControls{ctx_.host, frameCycleOption};
    for (auto* o : optCycleCycleOption)
        menuControls << o;
    menuControls << steps_->MenuControls();
    // The menu callback is looked up at each click, and without one a right click does nothing
    // here.
    OnRightRelease(this, menuControls, [this](QWidget* c, QPoint at) {
        if (ctx_.optionsMenu)
            ctx_.optionsMenu(c, at);
    });
}

// Sets the collect mark of the steps in the model and marks the page as changed, even if the marks
// were already so.
void CycleOptionsPage::SelectAllCycleConfiguration(bool state)
{
    Steps().SetAllCollect(state);
    MarkChanged();
}

void CycleOptionsPage::InvertSelectionCycleConfiguration()
{
    Steps().InvertCollect();
    MarkChanged();
}

// Takes the texts from the controls, but the step count and rows from the step parts.
ports::CycleConfigurationListing CycleOptionsPage::Listing() const
{
    ports::CycleConfigurationListing l;
    l.description = txtCycleTestDescription->text();
    l.numberOfSteps = QString::number(Steps().Count());
    l.numberOfCycles = cmbCycleNumberCycles->currentText();
    l.delayBeforeRead = cmbCycleDelayRead->currentText();
    l.numberToAverage = cmbCycleNumberAverage->currentText();
    l.steps = steps_->Rows();
    return l;
}

bool CycleOptionsPage::eventFilter(QObject* watched, QEvent* e)
{
    // The resize is only observed: the event goes on to the base class, so the host still handles
    // it itself.
    if (watched == ctx_.host && e->type() == QEvent::Resize)
        Layout();
    return QObject::eventFilter(watched, e);
}

}  // namespace testruns
