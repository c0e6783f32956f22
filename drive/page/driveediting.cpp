// The drive page's in-place editing: opening the text box or the choice list over a row's value,
// the keys that commit and move on, and the commit into the parameter set.
#include "drive/page/drivepage.h"

#include "drive/page/choicelists.h"
#include "drive/page/drivevalueeditor.h"
#include "drive/page/parametercommit.h"
#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"

#include "core/basmorvanel.h"
#include "core/shell.h"
#include "common/olecolor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace drivepage {

using basMorvanel::WorkingDriveParameters;

bool DrivePage::ListWhole() const {
    // While the window is torn down its widgets stop being of their classes one by one.
    return qobject_cast<QTreeWidget*>(listObject_.data()) && qobject_cast<QComboBox*>(comboObject_.data()) && txtDriveEdit;
}

int16_t DrivePage::EditListIndex() const { return editor_->EditListIndex; }

QTreeWidgetItem* DrivePage::SelectedRow() const {
    if (!lvDrive) return nullptr;
    QTreeWidgetItem* item = lvDrive->currentItem();
    if (item && item->isSelected()) return item;
    const auto selected = lvDrive->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void DrivePage::EditlvDriveEntry() {
    if (!ListWhole()) return;
    QTreeWidgetItem* item = SelectedRow();
    if (!item) return;  // nothing to edit until a row is chosen
    const QString sParam = item->text(0).left(3);
    editor_->EditHasUnits = false;
    if (!CheckParameterTextField(sParam, WorkingDriveParameters)) {
        txtDriveEdit->hide();
        editor_->EditListIndex = static_cast<int16_t>(lvDrive->indexOfTopLevelItem(item) + 1);
        const QRect cell = lvDrive->visualRect(lvDrive->indexFromItem(item, 1));
        editor_->EditBoxLeft = static_cast<float>(common::PixelsToTwips(cell.left()));
        editor_->EditBoxTop = static_cast<int16_t>(common::PixelsToTwips(cell.top()));
        cmbDriveEdit->setGeometry(cell.left(), cell.top(), cell.width(), cmbDriveEdit->sizeHint().height());
        SetupDriveList();
        return;
    }
    cmbDriveEdit->hide();
    editor_->Open();
    // The number is edited; its unit (from the first blank on) is put back by the commit.
    // The number and its unit; what is said beside them is not edited.
    QString value = item->text(1);
    const QString plain = ParseParamDesc(sParam, WorkingDriveParameters);
    if (value == ShownValue(item->text(0), plain)) value = plain;
    const int blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        txtDriveEdit->setText(value.left(blank));
        editor_->EditHasUnits = true;
        editor_->EditUnits = value.mid(blank);
    }
    txtDriveEdit->selectAll();
}

void DrivePage::SetupDriveList() {
    QTreeWidgetItem* item = SelectedRow();
    if (!item) return;
    LoadDriveParamListBox(item->text(0).left(3), cmbDriveEdit);
    cmbDriveEdit->show();
    cmbDriveEdit->raise();
    cmbDriveEdit->setFocus();
}

void DrivePage::LoadDriveParamListBox(const QString& sParam, QComboBox* cmbBox) {
    cmbBox->clear();
    cmbBox->addItems(ChoiceList(sParam, WorkingDriveParameters));
    if (cmbBox->count() == 0) return;
    QTreeWidgetItem* item = SelectedRow();
    // The value itself, without what is said beside it.
    const QString value = item ? ParseParamDesc(sParam, WorkingDriveParameters) : QString();
    cmbBox->setCurrentIndex(item ? cmbBox->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
}

QString DrivePage::CommitFromTextBox() {
    UpdateListViewText(lvDrive, txtDriveEdit, editor_->EditListIndex, false, 0, 0, editor_->EditHasUnits,
                       editor_->EditUnits);
    return UpdateDriveInfo();
}

QString DrivePage::CommitFromList() {
    if (QTreeWidgetItem* item = lvDrive->topLevelItem(editor_->EditListIndex - 1))
        item->setText(1, cmbDriveEdit->currentIndex() >= 0 ? cmbDriveEdit->currentText() : QString());
    return UpdateDriveInfo();
}

QString DrivePage::UpdateDriveInfo() {
    QString refusal;
    if (QTreeWidgetItem* item = lvDrive ? lvDrive->topLevelItem(editor_->EditListIndex - 1) : nullptr) {
        // The row's own group commits it, whichever node is selected: under the root every row is
        // stored as under its group.
        const QString name = item->text(0);
        const QString typed = item->text(1);
        if (const auto error = CommitValueText(name, typed, WorkingDriveParameters)) {
            // Nothing was stored: the row shows the value in use again, already while the box is up.
            ShowRowValue(item, ParseParamDesc(name.left(3), WorkingDriveParameters));
            refusal = CommitErrorText(*error, name, typed);
        } else {
            ShowRowValue(item, typed);
        }
    }
    if (refusal.isEmpty()) basMorvanel::DriveParamsChanged = true;
    shell_.SetEditLock(false);
    return refusal;
}

void DrivePage::EditorKey(int key, bool fromList) {
    if (!ListWhole() || keyHandling_) return;
    // The focus changes this key makes (an editor hidden, the next one shown) are its own: they
    // arrive while it runs and commit nothing, so nothing of them is left over for a later focus loss.
    keyHandling_ = true;
    const int row = editor_->EditListIndex;
    const QString typed = txtDriveEdit->text();
    const QString refused = fromList ? CommitFromList() : CommitFromTextBox();
    editor_->EditMovedOn = false;
    const int next = key == Qt::Key_Up ? row - 1 : row + 1;
    if (!refused.isEmpty()) editor_->Hold(row, typed, refused);
    else if (next >= 1 && next <= lvDrive->topLevelItemCount()) editor_->MoveTo(next);
    editor_->EditMovedOn = false;
    keyHandling_ = false;
}

void DrivePage::CancelListEdit() {
    if (!ListWhole() || keyHandling_ || cmbDriveEdit->isHidden()) return;
    keyHandling_ = true;  // the focus the list loses as it hides commits nothing
    cmbDriveEdit->hide();
    editor_->EditMovedOn = false;
    shell_.SetEditLock(false);
    if (picDrive && picDrive->isVisible()) lvDrive->setFocus();
    keyHandling_ = false;
}

void DrivePage::ListLostFocus() {
    if (!ListWhole() || cmbDriveEdit->isHidden()) return;
    QString refused;
    if (editor_->EditMovedOn) editor_->EditMovedOn = false;
    else refused = CommitFromList();
    cmbDriveEdit->hide();
    if (picDrive && picDrive->isVisible()) lvDrive->setFocus();
    if (!refused.isEmpty()) editor_->TellRefusal(refused);
}

}  // namespace drivepage
