#include "testruns/steplistcontrols.h"

#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace testruns {

using basMorvanel::LoadingControls;

std::unique_ptr<StepListPart> StepListPart::Build(StepListModel::Kind kind, QWidget* page, QComboBox* countBox,
                                                 const StepEditPlaces& places, const StepPartNames& names,
                                                 const StepPartFields& fields)
{
    auto parts = std::make_unique<StepListPart>(kind, page, countBox, places, names);
    fields.frame = parts->frame;
    fields.changeAll = parts->changeAll;
    fields.change = parts->change;
    fields.insert = parts->insert;
    fields.remove = parts->remove;
    fields.graph = parts->graph;
    fields.list = parts->list;
    fields.notRead = MakeNotReadNote(page, names.notRead);
    return parts;
}

StepListPart::StepListPart(StepListModel::Kind kind, QWidget* page, QComboBox* countBox, const StepEditPlaces& places,
                           const StepPartNames& names)
    : model(kind), countBox_(countBox)
{
    frame = new QGroupBox(QStringLiteral(" Edit RPMs "), page);
    frame->setGeometry(TwipsRect(places.frame.x(), places.frame.y(), places.frame.width(), places.frame.height()));
    MakeLabel(QStringLiteral("Change All By:"), frame, TwipsRect(120, 300, 1260, 240), true);
    changeAll = new QLineEdit(frame);
    changeAll->setObjectName(names.changeAll);
    changeAll->setGeometry(TwipsRect(1455, 270, 1545, 285));
    for (int i = 0; i < 4; ++i) {
        change[i] = new QRadioButton(QString::fromLatin1(kChangeCaptions[i]), frame);
        change[i]->setGeometry(TwipsRect(i < 2 ? 750 : 2670, places.changeTops[i % 2], 1000, places.changeHeight));
        change[i]->setAutoExclusive(false);
        connect(change[i], &QRadioButton::clicked, this, [this, i] { ChangeAll(i); });
    }
    insert = new QPushButton(QStringLiteral("&Insert RPM"), frame);
    insert->setGeometry(TwipsRect(465, places.buttonTop, 1305, places.buttonHeight));
    remove = new QPushButton(QStringLiteral("&Delete RPM"), frame);
    remove->setGeometry(TwipsRect(2445, places.buttonTop, 1305, places.buttonHeight));
    connect(insert, &QPushButton::clicked, this, &StepListPart::Insert);
    connect(remove, &QPushButton::clicked, this, &StepListPart::Delete);

    graph = new Graph(page);
    graph->setObjectName(names.graph);
    graph->setUserMode(true);
    graph->setGeometry(TwipsRect(places.graph.x(), places.graph.y(), places.graph.width(), places.graph.height()));

    list = new StepListView(&model, page);
    list->setObjectName(names.list);
    connect(list, &StepListView::stepMarked, this, [this](int point) {
        graph->setDataPointsToDisplay(point);
        graph->DrawGraph();
    });
    // The graph follows the steps, whoever changed them, on the scale of the working maximum.
    connect(&model, &StepListModel::dataChanged, this, &StepListPart::SetupGraph);
    connect(&model, &StepListModel::rowsInserted, this, &StepListPart::SetupGraph);
    connect(&model, &StepListModel::rowsRemoved, this, &StepListPart::SetupGraph);
    connect(&model, &StepListModel::modelReset, this, &StepListPart::SetupGraph);
    OnClick(countBox_, [this] { CountChosen(); });
}

void StepListPart::SetupGraph()
{
    SetupStepGraph(graph, model.Count(), model.Rpm(), basMorvanel::MaxRPM, loop && loop());
}

void StepListPart::ShowCount()
{
    const QSignalBlocker quiet(countBox_);
    SelectNumber(countBox_, model.Count());
}

void StepListPart::CountChosen()
{
    if (LoadingControls)
        return;
    const double typed = vb::RoundHalfEven(vb::Val(countBox_->currentText()));
    if (typed < 1)
        return;
    // Never more steps than the tables hold.
    const int count = static_cast<int>(std::min<double>(typed, model.MaxSteps()));
    if (count == model.Count())
        return;
    model.SetCount(count, count > model.Count());
    ShowCount();
    if (onCounted)
        onCounted();
}

void StepListPart::Insert()
{
    if (LoadingControls)
        return;
    const int k = list->CurrentStep();
    // A step is inserted only while the count box has a next entry.
    if (countBox_->currentIndex() + 1 >= countBox_->count() || !model.InsertAfter(k))
        return;
    // The view keeps the step copied current.
    ShowCount();
    if (onCounted)
        onCounted();
}

void StepListPart::Delete()
{
    if (LoadingControls)
        return;
    const int k = list->CurrentStep();
    if (!model.Delete(k))
        return;
    // The view makes the row at the deleted step's place current (the last row when it was the last).
    ShowCount();
    if (onCounted)
        onCounted();
}

void StepListPart::ClearChangeButtons()
{
    for (auto* o : change)
        o->setChecked(false);
}

void StepListPart::ChangeAll(int operation)
{
    // The button of the change last made shows checked; a refused change checks none.
    ClearChangeButtons();
    if (LoadingControls)
        return;
    const float by = vb::ToSingle(vb::Val(changeAll->text()));
    ChangeAllOutcome outcome;
    if (!model.ChangeAll(static_cast<ChangeOp>(operation), by, basMorvanel::MaxRPM, &outcome)) {
        dialogs::MsgBox(QStringLiteral("You can't do an all change with\r\nthe value of 0. Change the\r\nvalue and try again!\r\n"),
                        dialogs::vbCritical, dialogs::AppTitle());
    } else {
        change[operation]->setChecked(outcome.left < outcome.steps);
        if (onChangeAllDone)
            onChangeAllDone();
        if (const QString told = ChangeAllMessage(outcome, basMorvanel::MaxRPM); !told.isEmpty())
            dialogs::MsgBox(told, dialogs::vbExclamation, dialogs::AppTitle());
    }
    changeAll->setFocus();
}

ports::ListRows StepListPart::Rows() const
{
    ports::ListRows rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append({model.index(r, StepListModel::StepColumn).data().toString(),
                     model.index(r, StepListModel::RpmColumn).data().toString()});
    return rows;
}

}  // namespace testruns
