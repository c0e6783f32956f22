/*
 * Builds the widgets with which an options page edits its steps, and keeps the step model, list,
 * graph and count box in agreement. An edit goes to the model first; the model's signals then
 * redraw the graph and run onEdited, while the handlers here refresh the count box and run
 * onCounted. While LoadingControls is set, the handlers leave the steps alone and onEdited is not
 * run, so a page can be filled without that counting as an edit. The callbacks are optional and
 * are tested before they are called.
 */
#include "testruns/steplistcontrols.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "controls/plotvane/graph.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace testruns {

using basMorvanel::LoadingControls;

StepListPart::StepListPart(StepListModel::Kind kind, QWidget* page, QComboBox* countBox, const StepEditPlaces& places,
                           const StepPartNames& names, core::Shell* shell)
    : model_(kind), countBox_(countBox)
{
    frame_ = new QGroupBox(QStringLiteral(" Edit RPMs "), page);
    frame_->setGeometry(TwipsRect(places.frame.x(), places.frame.y(), places.frame.width(), places.frame.height()));
    MakeLabel(QStringLiteral("Change All By:"), frame_, TwipsRect(120, 300, 1260, 240), true);
    changeAll_ = new QLineEdit(frame_);
    changeAll_->setObjectName(names.changeAll);
    changeAll_->setGeometry(TwipsRect(1455, 270, 1545, 285));
    for (int i = 0; i < 4; ++i) {
        change_[i] = new QRadioButton(QString::fromLatin1(kChangeCaptions[i]), frame_);
        // Buttons 0 and 1 form the left column, 2 and 3 the right, and i % 2 picks the row: button
        // 2 goes to x 2670 at changeTops[0].
        change_[i]->setGeometry(TwipsRect(i < 2 ? 750 : 2670, places.changeTops[i % 2], 1000, places.changeHeight));
        // An auto-exclusive radio button that is checked ignores setChecked(false), so
        // ClearChangeButtons could not leave all four clear.
        change_[i]->setAutoExclusive(false);
        connect(change_[i], &QRadioButton::clicked, this, [this, i] { ChangeAll(i); });
    }
    insert_ = new QPushButton(QStringLiteral("&Insert RPM"), frame_);
    insert_->setGeometry(TwipsRect(465, places.buttonTop, 1305, places.buttonHeight));
    remove_ = new QPushButton(QStringLiteral("&Delete RPM"), frame_);
    remove_->setGeometry(TwipsRect(2445, places.buttonTop, 1305, places.buttonHeight));
    connect(insert_, &QPushButton::clicked, this, &StepListPart::Insert);
    connect(remove_, &QPushButton::clicked, this, &StepListPart::Delete);

    graph_ = new Graph(page);
    graph_->setObjectName(names.graph);
    graph_->setUserMode(true);
    graph_->setGeometry(TwipsRect(places.graph.x(), places.graph.y(), places.graph.width(), places.graph.height()));

    list_ = new StepListView(&model_, page);
    list_->setObjectName(names.list);
    connect(list_, &StepListView::stepMarked, this, [this](int point) {
        graph_->setDataPointsToDisplay(point);
        graph_->DrawGraph();
    });
    // The graph follows the steps, whoever changed them, on the scale of the working maximum.
    connect(&model_, &StepListModel::dataChanged, this, &StepListPart::SetupGraph);
    // Inserts, deletes and resets do not come as dataChanged, so each needs its own connection for
    // the graph to follow.
    connect(&model_, &StepListModel::rowsInserted, this, &StepListPart::SetupGraph);
    connect(&model_, &StepListModel::rowsRemoved, this, &StepListPart::SetupGraph);
    connect(&model_, &StepListModel::modelReset, this, &StepListPart::SetupGraph);
    // The lambda keeps the bare pointer: a shell that is not null must live as long as the list
    // can emit editLock.
    connect(list_, &StepListView::editLock, this, [shell](bool on) {
        if (shell)
            shell->SetEditLock(on);
    });
    // The flag is read when the signal arrives, so an edit made during a fill still redraws the
    // graph but is not reported to the page.
    connect(&model_, &StepListModel::edited, this, [this] {
        if (!LoadingControls && onEdited)
            onEdited();
    });
    OnClick(countBox_, [this] { CountChosen(); });
    countBox_->installEventFilter(this);
}

QList<QWidget*> StepListPart::MenuControls() const
{
    QList<QWidget*> controls{frame_, graph_, list_, insert_, remove_};
    for (auto* o : change_)
        controls << o;
    return controls;
}

void StepListPart::PlaceList(int left)
{
    QWidget* page = list_->parentWidget();
    // left is in pixels, unlike the top; the width stops at 0 when left lies beyond the page's
    // edge.
    list_->setGeometry(left, common::TwipsToPixels(30), std::max(0, page->width() - left), page->height());
    // A quarter each, whatever the number of columns: the three of a cycle fill three quarters of
    // the list, the two of a valve train half.
    for (int c = 0; c < model_.columnCount(); ++c)
        list_->header()->resizeSection(c, list_->width() / 4);
}

bool StepListPart::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == countBox_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            CountChosen();
    }
    // The key is not consumed, so the combo box still handles Enter itself.
    return QObject::eventFilter(watched, e);
}

void StepListPart::SetupGraph()
{
    SetupStepGraph(graph_, model_.Count(), model_.Rpm(), basMorvanel::WorkingMaxRPM(), loop && loop());
}

void StepListPart::ShowCount()
{
    // Keeps the selection made here from being signalled as if the operator had chosen a number.
    const QSignalBlocker quiet(countBox_);
    SelectNumber(countBox_, model_.Count());
}

void StepListPart::SetDefaults()
{
    // Taken before the model changes, as onCounted is due only when the defaults bring another
    // count.
    const int before = model_.Count();
    model_.SetDefaults(kDefaultSteps);
    ShowCount();
    if (model_.Count() != before && onCounted)
        onCounted();
}

void StepListPart::CountChosen()
{
    if (LoadingControls)
        return;
    // The number of the entry chosen; none chosen, nothing.
    const QVariant chosen = countBox_->currentData();
    if (!chosen.isValid() || chosen.toInt() < 1)
        return;
    // Never more steps than the tables hold.
    const int count = std::min(chosen.toInt(), model_.MaxSteps());
    // Choosing the present count stops here: no model reset and no onCounted.
    if (count == model_.Count())
        return;
    // Only growth copies the last step: from 5 to 8, steps 6 to 8 become copies of step 5. From 8
    // to 5 the tables keep their length and only the count drops.
    model_.SetCount(count, count > model_.Count());
    // Shows the number applied, which is lower than the one chosen when MaxSteps capped it.
    ShowCount();
    if (onCounted)
        onCounted();
}

void StepListPart::Insert()
{
    if (LoadingControls)
        return;
    const int k = list_->CurrentStep();
    // A step is inserted only while the configuration offers the count it makes.
    const int most = std::min(mostSteps ? mostSteps() : 0, model_.MaxSteps());
    // Without mostSteps the limit is 0 and every insert is refused here. With 10 offered, a page
    // of 9 steps takes one more and a page of 10 none.
    if (model_.Count() >= most) {
        dialogs::MsgBox(QStringLiteral("No step can be inserted: the number of steps is at most %1.").arg(most),
                        dialogs::vbExclamation, dialogs::AppTitle());
        return;
    }
    if (!model_.InsertAfter(k))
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
    const int k = list_->CurrentStep();
    if (!model_.Delete(k))
        return;
    // The view makes the row at the deleted step's place current (the last row when it was the last).
    ShowCount();
    if (onCounted)
        onCounted();
}

void StepListPart::ClearChangeButtons()
{
    for (auto* o : change_)
        o->setChecked(false);
}

// operation is both the index of the button clicked and the ChangeOp value, so the buttons must
// keep the order of that enum: 0 multiply, 1 divide, 2 add, 3 subtract.
void StepListPart::ChangeAll(int operation)
{
    // The button of the change last made shows checked; a refused change checks none.
    ClearChangeButtons();
    if (LoadingControls)
        return;
    const float by = vb::ToSingle(vb::Val(changeAll_->text()));
    ChangeAllOutcome outcome;
    if (!model_.ChangeAll(static_cast<ChangeOp>(operation), by, basMorvanel::WorkingMaxRPM(), &outcome)) {
        dialogs::MsgBox(QStringLiteral("You can't do an all change with\r\nthe value of 0. Change the\r\nvalue and try again!\r\n"),
                        dialogs::vbCritical, dialogs::AppTitle());
    } else {
        // left equals steps when no step took a result, as when 20000 is subtracted from 1500 and
        // 3000; the button then stays clear.
        change_[operation]->setChecked(outcome.left < outcome.steps);
        // Runs after every accepted change, even one that left every step as it was.
        if (onChangeAllDone)
            onChangeAllDone();
        if (const QString told = ChangeAllMessage(outcome, basMorvanel::WorkingMaxRPM()); !told.isEmpty())
            dialogs::MsgBox(told, dialogs::vbExclamation, dialogs::AppTitle());
    }
    changeAll_->setFocus();
}

ports::ListRows StepListPart::Rows() const
{
    ports::ListRows rows;
    // rowCount ends the listing at the step count, so table entries kept beyond it are not
    // printed.
    for (int r = 0; r < model_.rowCount(); ++r)
        rows.append({model_.index(r, StepListModel::StepColumn).data().toString(),
                     model_.index(r, StepListModel::RpmColumn).data().toString()});
    return rows;
}

}  // namespace testruns
