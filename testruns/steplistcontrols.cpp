#include "testruns/steplistcontrols.h"

#include "common/vbtext.h"
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/optionspagekit.h"
#include "widgets/listvieweditor.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace testruns {

StepEditFrame MakeStepEditFrame(QWidget* parent, const StepEditPlaces& places, const QString& changeAllName)
{
    StepEditFrame f;
    f.frame = new QGroupBox(QStringLiteral(" Edit RPMs "), parent);
    f.frame->setGeometry(TwipsRect(places.frame.x(), places.frame.y(), places.frame.width(), places.frame.height()));
    MakeLabel(QStringLiteral("Change All By:"), f.frame, TwipsRect(120, 300, 1260, 240), true);
    f.changeAll = new QLineEdit(f.frame);
    f.changeAll->setObjectName(changeAllName);
    f.changeAll->setGeometry(TwipsRect(1455, 270, 1545, 285));
    for (int i = 0; i < 4; ++i) {
        f.change[i] = new QRadioButton(QString::fromLatin1(kChangeCaptions[i]), f.frame);
        f.change[i]->setGeometry(TwipsRect(i < 2 ? 750 : 2670, places.changeTops[i % 2], 1000, places.changeHeight));
        f.change[i]->setAutoExclusive(false);
    }
    f.insert = new QPushButton(QStringLiteral("&Insert RPM"), f.frame);
    f.insert->setGeometry(TwipsRect(465, places.buttonTop, 1305, places.buttonHeight));
    f.remove = new QPushButton(QStringLiteral("&Delete RPM"), f.frame);
    f.remove->setGeometry(TwipsRect(2445, places.buttonTop, 1305, places.buttonHeight));
    return f;
}

int CurrentStep(const QTreeWidget* list)
{
    QTreeWidgetItem* row = list->currentItem();
    return row ? list->indexOfTopLevelItem(row) + 1 : 0;
}

void SelectAfterDelete(QTreeWidget* list, int k)
{
    if (k == 1)
        return;
    const int last = list->topLevelItemCount();
    list->setCurrentItem(list->topLevelItem(std::min(k, last) - 1));
}

void ClearChangeButtons(const std::array<QRadioButton*, 4>& buttons)
{
    for (auto* o : buttons)
        o->setChecked(false);
}

void ChangeAllSteps(StepListModel& steps, const StepEditFrame& frame, int operation, const std::function<void()>& done)
{
    const float by = vb::ToSingle(vb::Val(frame.changeAll->text()));
    ChangeAllOutcome outcome;
    if (!steps.ChangeAll(static_cast<ChangeOp>(operation), by, basMorvanel::MaxRPM, &outcome)) {
        dialogs::MsgBox(QStringLiteral("You can't do an all change with\r\nthe value of 0. Change the\r\nvalue and try again!\r\n"),
                        dialogs::vbCritical, dialogs::AppTitle());
        return;
    }
    frame.change[operation]->setChecked(outcome.left < outcome.steps);
    if (done)
        done();
    if (const QString told = ChangeAllMessage(outcome, basMorvanel::MaxRPM); !told.isEmpty())
        dialogs::MsgBox(told, dialogs::vbExclamation, dialogs::AppTitle());
}

void CommitStepRpm(QTreeWidget* list, QLineEdit* editor, int row, StepListModel& steps)
{
    QTreeWidgetItem* item = list->topLevelItem(row - 1);
    const QString before = item ? item->text(StepListModel::RpmColumn) : QString();
    QString refusal;
    const std::optional<int16_t> rpm = StepRPMEntry(editor->text(), basMorvanel::MaxRPM, &refusal);
    UpdateListViewText(list, editor, row, true, basMorvanel::MaxRPM, StepListModel::RpmColumn);
    // The cell shows the speed the step takes (a fraction rounded), or the refused entry goes.
    if (rpm && item) {
        item->setText(StepListModel::RpmColumn, QString::number(*rpm));
        steps.SetRpm(row, *rpm);
    }
    RefuseCellEntry(list, row, StepListModel::RpmColumn, before, refusal);
}

}  // namespace testruns
