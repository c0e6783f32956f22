// The check-info list of the file open on the database page and its editor.
#include "database/databasepage.h"

#include "core/basmorvanel.h"
#include "records/checkinfo.h"

#include <QLineEdit>
#include <QTreeWidget>

// Fills the list from the open file's record, the cycle's first and then the valve train's; with
// neither open it stays empty. CheckInfoTextChanged chooses its record in the same order, so an
// edit goes to the record these rows were read from.
void DatabasePage::UpdateCheckInfoList()
{
    lvdbCheckInfo->clear();
    const records::CheckInfo* ci = doc_.CycleOpen() ? &doc_.Cycle().checkInfo
                                                     : doc_.ValveTrainOpen() ? &doc_.ValveTrain().checkInfo : nullptr;
    if (!ci)
        return;
    for (const records::CheckInfoField& f : records::kCheckInfoFields) {
        auto* item = new QTreeWidgetItem(lvdbCheckInfo, {QLatin1String(f.caption), records::FieldText(*ci, f)});
        item->setData(0, Qt::UserRole, QStringLiteral("s%1").arg(f.keyNo));
    }
    // DatabaseCheckInfoIndex counts from 1 while the tree counts from 0: an index of 3 marks tree
    // row 2. Zero, or an index past the last row, marks nothing.
    if (DatabaseCheckInfoIndex > 0 && DatabaseCheckInfoIndex <= lvdbCheckInfo->topLevelItemCount())
        lvdbCheckInfo->setCurrentItem(lvdbCheckInfo->topLevelItem(DatabaseCheckInfoIndex - 1));
    SizeListColumns();
}

namespace {
// The caption in column 0 is the link from a row back to its field, so a caption must stay unique
// and unedited. A null row gives null.
const records::CheckInfoField* FieldOfRow(QTreeWidgetItem* item)
{
    return item ? records::CheckInfoFieldByCaption(item->text(0)) : nullptr;
}
}  // namespace

void DatabasePage::CheckInfoRowClick(QTreeWidgetItem* item)
{
    // With RightButtonDown set, the mark goes back to the row last stored, or to the first, and
    // the editor is left alone.
    if (RightButtonDown) {
        const int row = DatabaseCheckInfoIndex > 0 ? DatabaseCheckInfoIndex - 1 : 0;
        if (lvdbCheckInfo->topLevelItem(row))
            lvdbCheckInfo->setCurrentItem(lvdbCheckInfo->topLevelItem(row));
        return;
    }
    if (!item)
        return;
    DatabaseCheckInfoIndex = lvdbCheckInfo->indexOfTopLevelItem(item) + 1;
    LoadCheckInfoEditor(item);
}

void DatabasePage::LoadCheckInfoEditor(QTreeWidgetItem* item)
{
    lvdbCheckInfo->setCurrentItem(item);
    lvdbCheckInfo->scrollToItem(item);
    // The editor takes the operator's typing only (textEdited): what is put here is no edit.
    if (const records::CheckInfoField* f = FieldOfRow(item))
        txtVTdbCheckInfoData->setMaxLength(f->width);
    // setText cuts to the current maximum length, so the row's own width has to be set first.
    txtVTdbCheckInfoData->setText(item->text(1));
    txtVTdbCheckInfoData->setFocus();
    txtVTdbCheckInfoData->selectAll();
}

void DatabasePage::CheckInfoTextChanged(const QString& text)
{
    QTreeWidgetItem* item = lvdbCheckInfo->currentItem();
    if (lvdbCheckInfo->topLevelItemCount() == 0 || !item)
        return;
    item->setText(1, text);
    // The list shows the open file's own record.
    records::CheckInfo* ci = doc_.CycleOpen()       ? &doc_.Cycle().checkInfo
                              : doc_.ValveTrainOpen() ? &doc_.ValveTrain().checkInfo
                                                      : nullptr;
    if (const records::CheckInfoField* f = FieldOfRow(item); f && ci)
        records::SetField(*ci, *f, text);
    doc_.SetChanged(true);
}

void DatabasePage::CheckInfoKey(int key)
{
    const int rows = lvdbCheckInfo->topLevelItemCount();
    QTreeWidgetItem* item = lvdbCheckInfo->currentItem();
    if (rows == 0 || !item)
        return;
    const int row = lvdbCheckInfo->indexOfTopLevelItem(item);
    int to = row;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        to = row + 1;
    else if (key == Qt::Key_Up)
        to = row - 1;
    // There is no wrap: Up on row 0 gives -1 and Down on the last row gives the row count, and
    // both leave the editor where it is.
    if (to == row || to < 0 || to >= rows)
        return;
    LoadCheckInfoEditor(lvdbCheckInfo->topLevelItem(to));
}
