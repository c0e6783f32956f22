// The valve-train options page's step list and step graph: the step count, the in-place RPM editor,
// insert, delete and change all.
#include "testruns/valvetrainoptionspage.h"

#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"
#include "testruns/steplistcontrols.h"
#include "testruns/steplistedit.h"
#include "widgets/listvieweditor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace testruns {

using basMorvanel::LoadingControls;

void ValveTrainOptionsPage::BuildSteps()
{
    QWidget* p = ctx_.host;
    const StepEditFrame edit = MakeStepEditFrame(p, {{75, 5085, 4440, 1425}, {555, 795}, 225, 1050, 330},
                                                 QStringLiteral("txtVTChangeAll"));
    FrameVTMath = edit.frame;
    txtVTChangeAll = edit.changeAll;
    optVTChange = edit.change;
    btnVTInsertRPM = edit.insert;
    btnVTDeleteRPM = edit.remove;
    for (int i = 0; i < 4; ++i)
        connect(optVTChange[i], &QRadioButton::clicked, this, [this, i] { ChangeAllClicked(i); });
    connect(btnVTInsertRPM, &QPushButton::clicked, this, &ValveTrainOptionsPage::InsertClicked);
    connect(btnVTDeleteRPM, &QPushButton::clicked, this, &ValveTrainOptionsPage::DeleteClicked);

    ValveTrainGraph = new Graph(p);
    ValveTrainGraph->setObjectName(QStringLiteral("ValveTrainGraph"));
    ValveTrainGraph->setUserMode(true);
    ValveTrainGraph->setGeometry(TwipsRect(75, 6570, 4425, 1185));
    lblVTNotRead = MakeNotReadNote(p, QStringLiteral("lblVTNotRead"));

    lvVTRPMSteps = new QTreeWidget(p);
    lvVTRPMSteps->setObjectName(QStringLiteral("lvVTRPMSteps"));
    lvVTRPMSteps->setRootIsDecorated(false);
    lvVTRPMSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvVTRPMSteps->setSelectionMode(QAbstractItemView::SingleSelection);
    lvVTRPMSteps->installEventFilter(this);
    txtVTRPM = new QLineEdit;
    txtVTRPM->setObjectName(QStringLiteral("txtVTRPM"));
    editor_ = std::make_unique<ListViewEditor>(lvVTRPMSteps, txtVTRPM, this);
    editor_->Column = 1;
    editor_->onEditLock = [this](bool on) { SetLock(on); };
    editor_->onCommit = [this] { CommitCell(); };
    Layout();

    OnClick(cmbVTNumberSteps, [this] { ValveTrainNumberStepsChanged(true); });
    cmbVTNumberSteps->installEventFilter(this);
    connect(lvVTRPMSteps, &QTreeWidget::itemDoubleClicked, this, [this] {
        SetLock(true);
        EditlvVTRPMEntry();
    });
    OnStepMarker(lvVTRPMSteps, [this](int point) { StepMarker(point); });
    connect(steps_.get(), &StepListModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { ShowRows(first.row() + 1, last.row() + 1); });
    QList<QWidget*> menu{FrameVTMath, ValveTrainGraph, lvVTRPMSteps, btnVTInsertRPM, btnVTDeleteRPM};
    for (auto* o : optVTChange)
        menu << o;
    OnRightRelease(this, menu, [this](QWidget* c, QPoint at) {
        if (ctx_.optionsMenu)
            ctx_.optionsMenu(c, at);
    });
}

void ValveTrainOptionsPage::SetupGraph()
{
    SetupStepGraph(ValveTrainGraph, Edit.NumberOfSteps, VTdbRPM, basMorvanel::MaxRPM, false);
}

void ValveTrainOptionsPage::ShowSteps()
{
    lvVTRPMSteps->clear();
    FillRows();
    SetupGraph();
}

void ValveTrainOptionsPage::FillRows()
{
    FillStepRows(lvVTRPMSteps, std::min<int>(Edit.NumberOfSteps, static_cast<int>(VTdbRPM.size()) - 1), VTdbRPM, nullptr);
}

void ValveTrainOptionsPage::ShowRows(int first, int last)
{
    for (int i = first; i <= std::min(last, lvVTRPMSteps->topLevelItemCount()); ++i)
        lvVTRPMSteps->topLevelItem(i - 1)->setText(1, QString::number(VTdbRPM[i]));
    SetStepGraphPoints(ValveTrainGraph, steps_->Count(), VTdbRPM);
    ValveTrainGraph->DrawGraph();
}

void ValveTrainOptionsPage::StepMarker(int point)
{
    ValveTrainGraph->setDataPointsToDisplay(point);
    ValveTrainGraph->DrawGraph();
}

void ValveTrainOptionsPage::ValveTrainNumberStepsChanged(bool clickEvent)
{
    if (LoadingControls)
        return;
    MarkChanged();
    const int old = Edit.NumberOfSteps;
    const int count = static_cast<int>(vb::RoundHalfEven(vb::Val(cmbVTNumberSteps->currentText())));
    if (!clickEvent && count < 1)
        return;
    if (count < 1)
        return;
    // Never more steps than the sample arrays hold.
    const int capped = std::min(count, records::kValveTrainMaxSteps);
    UpdateVTRPM(capped > old, capped);
}

void ValveTrainOptionsPage::UpdateVTRPM(bool useLastRPM, int numberSteps)
{
    steps_->SetCount(numberSteps, useLastRPM);
    lvVTRPMSteps->clear();
    FillRows();
    SetupGraph();
}

void ValveTrainOptionsPage::EditlvVTRPMEntry() { editor_->Open(); }

void ValveTrainOptionsPage::CommitCell()
{
    editor_->EditHasUnits = false;
    CommitStepRpm(lvVTRPMSteps, txtVTRPM, editor_->EditListIndex, *steps_);
    ParseVTlvRPM();
    MarkChanged();
}

void ValveTrainOptionsPage::ParseVTlvRPM()
{
    // A cell that shows another value than the step holds was typed.
    const int n = std::min<int>(steps_->Count(), lvVTRPMSteps->topLevelItemCount());
    for (int i = 1; i <= n; ++i) {
        const auto rpm = static_cast<int16_t>(
            std::clamp(vb::RoundHalfEven(vb::Val(lvVTRPMSteps->topLevelItem(i - 1)->text(1))), -32768.0, 32767.0));
        if (rpm != VTdbRPM[i])
            steps_->SetRpm(i, rpm);
    }
    SetStepGraphPoints(ValveTrainGraph, n, VTdbRPM);
    ValveTrainGraph->DrawGraph();
    SetLock(false);
}

void ValveTrainOptionsPage::InsertClicked()
{
    if (LoadingControls)
        return;
    const int k = CurrentStep(lvVTRPMSteps);
    if (cmbVTNumberSteps->currentIndex() + 1 >= cmbVTNumberSteps->count() || !steps_->InsertAfter(k))
        return;
    cmbVTNumberSteps->setCurrentIndex(cmbVTNumberSteps->currentIndex() + 1);  // the count the model set
    lvVTRPMSteps->setCurrentItem(lvVTRPMSteps->topLevelItem(k - 1));
    MarkChanged();
}

void ValveTrainOptionsPage::DeleteClicked()
{
    if (LoadingControls)
        return;
    const int k = CurrentStep(lvVTRPMSteps);
    if (cmbVTNumberSteps->currentIndex() < 1 || !steps_->Delete(k))
        return;
    cmbVTNumberSteps->setCurrentIndex(cmbVTNumberSteps->currentIndex() - 1);  // the count the model set
    SelectAfterDelete(lvVTRPMSteps, k);
    MarkChanged();
}

void ValveTrainOptionsPage::ClearChangeOptions() { ClearChangeButtons(optVTChange); }

void ValveTrainOptionsPage::ChangeAllClicked(int operation)
{
    // The button of the change last made shows checked; a refused change checks none.
    ClearChangeOptions();
    if (LoadingControls)
        return;
    ChangeAllSteps(*steps_, {FrameVTMath, txtVTChangeAll, optVTChange, btnVTInsertRPM, btnVTDeleteRPM}, operation,
                   onChangeAllDone);
    MarkChanged();
    txtVTChangeAll->setFocus();
}

}  // namespace testruns
