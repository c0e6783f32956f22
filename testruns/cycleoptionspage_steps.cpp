// The cycle options page's step list: rows, check marks, the in-place editor, insert, delete and
// change all.
#include "testruns/cycleoptionspage.h"

#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/ports/printing.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"
#include "testruns/steplistcontrols.h"
#include "testruns/steplistedit.h"
#include "widgets/listvieweditor.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace testruns {

using basMorvanel::LoadingControls;

namespace {
bool filling = false;  // rows being added: their check marks are not the operator's
}

void CycleOptionsPage::BuildSteps()
{
    lvCycleRPMSteps = new QTreeWidget(ctx_.host);
    lvCycleRPMSteps->setObjectName(QStringLiteral("lvCycleRPMSteps"));
    lvCycleRPMSteps->setRootIsDecorated(false);
    lvCycleRPMSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCycleRPMSteps->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCycleRPMSteps->setGeometry(TwipsRect(4545, 45, 2730, 5430));
    lvCycleRPMSteps->installEventFilter(this);
    txtCycleRPM = new QLineEdit;
    txtCycleRPM->setObjectName(QStringLiteral("txtCycleRPM"));
    editor_ = std::make_unique<ListViewEditor>(lvCycleRPMSteps, txtCycleRPM, this);
    editor_->onEditLock = [this](bool on) { SetLock(on); };
    editor_->onCommit = [this] { CommitCell(); };
    Layout();

    connect(lvCycleRPMSteps, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        if (filling || column != 0)
            return;
        const int i = lvCycleRPMSteps->indexOfTopLevelItem(row) + 1;
        if (!steps_->SetCollect(i, row->checkState(0) == Qt::Checked))
            return;
        if (!LoadingControls)
            MarkChanged();
    });
    connect(steps_.get(), &StepListModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { ShowRows(first.row() + 1, last.row() + 1); });
    connect(lvCycleRPMSteps, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem*, int column) { ListDoubleClick(column); });
    OnStepMarker(lvCycleRPMSteps, [this](int point) { StepMarker(point); });

    QList<QWidget*> menuControls{ctx_.host, frameCycleOption, FrameMath, CycleGraph, lvCycleRPMSteps,
                                 btnCycleInsert, btnCycleDelete};
    for (auto* o : optCycleCycleOption)
        menuControls << o;
    for (auto* o : optCycleChange)
        menuControls << o;
    OnRightRelease(this, menuControls, [this](QWidget* c, QPoint at) {
        if (ctx_.optionsMenu)
            ctx_.optionsMenu(c, at);
    });
}

void CycleOptionsPage::FillRows()
{
    filling = true;
    const int n = Edit.info.NumberOfSteps;
    FillStepRows(lvCycleRPMSteps, std::min(n, Edit.steps.Count()), Edit.steps.RPM,
                 basMorvanel::EnableCycleNumberSeconds ? &Edit.steps.DwellTime : nullptr);
    for (int i = 1; i <= lvCycleRPMSteps->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvCycleRPMSteps->topLevelItem(i - 1);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Edit.steps.CollectData[i] ? Qt::Checked : Qt::Unchecked);
    }
    filling = false;
}

void CycleOptionsPage::ShowRows(int first, int last)
{
    filling = true;
    const bool seconds = basMorvanel::EnableCycleNumberSeconds;
    for (int i = first; i <= std::min(last, lvCycleRPMSteps->topLevelItemCount()); ++i) {
        QTreeWidgetItem* row = lvCycleRPMSteps->topLevelItem(i - 1);
        row->setText(1, QString::number(Edit.steps.RPM[i]));
        if (seconds)
            row->setText(2, QString::number(Edit.steps.DwellTime[i]));
        row->setCheckState(0, Edit.steps.CollectData[i] ? Qt::Checked : Qt::Unchecked);
    }
    filling = false;
    SetStepGraphPoints(CycleGraph, steps_->Count(), Edit.steps.RPM);
    CycleGraph->DrawGraph();
}

void CycleOptionsPage::StepMarker(int point)
{
    CycleGraph->setDataPointsToDisplay(point);
    CycleGraph->DrawGraph();
}

void CycleOptionsPage::ListDoubleClick(int column)
{
    if (column == 1) {
        SetLock(true);
        EditlvCycleRPMEntry(false);
        EditColumn = 1;
    } else if (column == 2 && basMorvanel::EnableCycleNumberSeconds) {
        SetLock(true);
        EditlvCycleRPMEntry(true);
        EditColumn = 2;
    }
}

void CycleOptionsPage::EditlvCycleRPMEntry(bool useCol3)
{
    editor_->Column = useCol3 ? 2 : 1;
    editor_->Open();
}

void CycleOptionsPage::CommitCell()
{
    editor_->EditHasUnits = false;
    if (editor_->Column != 2) {
        CommitStepRpm(lvCycleRPMSteps, txtCycleRPM, editor_->EditListIndex, *steps_);
    } else {
        QTreeWidgetItem* row = lvCycleRPMSteps->topLevelItem(editor_->EditListIndex - 1);
        const QString before = row ? row->text(2) : QString();
        UpdateListViewText(lvCycleRPMSteps, txtCycleRPM, editor_->EditListIndex, true, 200000, 2);
        // A step of no seconds would make a timed dwell of nothing.
        const QString refusal = vb::Val(row ? row->text(2) : QString()) < 1
                                    ? QStringLiteral("The number of seconds must be 1 or more.")
                                    : QString();
        RefuseCellEntry(lvCycleRPMSteps, editor_->EditListIndex, 2, before, refusal);
    }
    ParseCyclelvRPM();
    MarkChanged();
}

void CycleOptionsPage::ParseCyclelvRPM()
{
    // A cell that shows another value than the step holds was typed.
    const int n = std::min<int>(steps_->Count(), lvCycleRPMSteps->topLevelItemCount());
    for (int i = 1; i <= n; ++i) {
        QTreeWidgetItem* row = lvCycleRPMSteps->topLevelItem(i - 1);
        const auto rpm = static_cast<int16_t>(std::clamp(vb::RoundHalfEven(vb::Val(row->text(1))), -32768.0, 32767.0));
        if (rpm != Edit.steps.RPM[i])
            steps_->SetRpm(i, rpm);
        if (basMorvanel::EnableCycleNumberSeconds) {
            const auto seconds = static_cast<int32_t>(std::clamp(vb::RoundHalfEven(vb::Val(row->text(2))), 1.0, 200000.0));
            if (seconds != Edit.steps.DwellTime[i])
                steps_->SetSeconds(i, seconds);
        }
    }
    SetStepGraphPoints(CycleGraph, n, Edit.steps.RPM);
    CycleGraph->DrawGraph();
    SetLock(false);
}

void CycleOptionsPage::SelectAllCycleConfiguration(bool state)
{
    for (int i = 1; i <= lvCycleRPMSteps->topLevelItemCount(); ++i)
        lvCycleRPMSteps->topLevelItem(i - 1)->setCheckState(0, state ? Qt::Checked : Qt::Unchecked);
    MarkChanged();
}

void CycleOptionsPage::InvertSelectionCycleConfiguration()
{
    for (int i = 1; i <= lvCycleRPMSteps->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvCycleRPMSteps->topLevelItem(i - 1);
        row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    MarkChanged();
}

void CycleOptionsPage::InsertClicked()
{
    if (LoadingControls)
        return;
    const int k = CurrentStep(lvCycleRPMSteps);
    // A step is inserted only while the count box has a next entry.
    if (cmbCycleNumberSteps->currentIndex() + 1 >= cmbCycleNumberSteps->count() || !steps_->InsertAfter(k))
        return;
    CycleStepsChanged = true;
    InsertingCycleStep = true;
    cmbCycleNumberSteps->setCurrentIndex(cmbCycleNumberSteps->currentIndex() + 1);  // the count the model set
    ShowSteps();
    lvCycleRPMSteps->setCurrentItem(lvCycleRPMSteps->topLevelItem(k - 1));
    InsertingCycleStep = false;
    MarkChanged();
}

void CycleOptionsPage::DeleteClicked()
{
    if (LoadingControls)
        return;
    const int k = CurrentStep(lvCycleRPMSteps);
    // The last step is never deleted: the count box has no entry below 1.
    if (cmbCycleNumberSteps->currentIndex() < 1 || !steps_->Delete(k))
        return;
    CycleStepsChanged = true;
    cmbCycleNumberSteps->setCurrentIndex(cmbCycleNumberSteps->currentIndex() - 1);  // the count the model set
    ShowSteps();
    SelectAfterDelete(lvCycleRPMSteps, k);
    MarkChanged();
}

void CycleOptionsPage::ChangeAllClicked(int operation)
{
    // The button of the change last made shows checked; a refused change checks none.
    ClearChangeOptions();
    if (LoadingControls)
        return;
    ChangeAllSteps(*steps_, {FrameMath, txtCycleChangeAll, optCycleChange, btnCycleInsert, btnCycleDelete}, operation,
                   onChangeAllDone);
    MarkChanged();
    txtCycleChangeAll->setFocus();
}

void CycleOptionsPage::ClearChangeOptions() { ClearChangeButtons(optCycleChange); }

ports::CycleConfigurationListing CycleOptionsPage::Listing() const
{
    ports::CycleConfigurationListing l;
    l.description = txtCycleTestDescription->text();
    l.numberOfSteps = cmbCycleNumberSteps->currentText();
    l.numberOfCycles = cmbCycleNumberCycles->currentText();
    l.delayBeforeRead = cmbCycleDelayRead->currentText();
    l.numberToAverage = cmbCycleNumberAverage->currentText();
    for (int i = 0; i < lvCycleRPMSteps->topLevelItemCount(); ++i)
        l.steps.append({lvCycleRPMSteps->topLevelItem(i)->text(0), lvCycleRPMSteps->topLevelItem(i)->text(1)});
    return l;
}

bool CycleOptionsPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ctx_.host && e->type() == QEvent::Resize) {
        Layout();
    } else if (watched == lvCycleRPMSteps && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditColumn = 1;
            EditlvCycleRPMEntry(false);
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace testruns
