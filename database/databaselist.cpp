// The database page's file list: the folder listed, its rows sorted as the headers choose, the
// open file's row, and the listing kept up with files that come into or leave the folder.
#include "database/databasepage.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "database/frmdynamicduration.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/foldertreeview.h"
#include "records/datafolder.h"

#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>

QString DatabasePage::CurrentFolder() const { return tvDatabaseNew->FolderPath(); }

void DatabasePage::ShowFolder(const QString& folder) { tvDatabaseNew->setFolderPath(folder); }

void DatabasePage::LoadDatabaseInfo(const QString& folder)
{
    listedFolder_ = folder;
    lvdbCheckInfo->clear();
    FillRows();
    // A new listing shows the list descending by date: the next header click flips from there, and
    // a save sorts the rows again in the order shown.
    DatabaseSortColumn = 3;
    SortDescending = true;
    SortList();
    SizeListColumns();
    WatchListedFolder();
}

void DatabasePage::FillRows()
{
    lvDatabase->clear();
    for (const records::DataFileRow& row : records::ListDataFolder(listedFolder_, basMorvanel::DatabaseVersionNumber)) {
        auto* item = new QTreeWidgetItem(lvDatabase, {row.description, row.objectOfTest, row.date, row.time,
                                                      row.fileType, row.fileName});
        item->setData(0, Qt::UserRole, row.fileName);
    }
    lvDatabase->setAlternatingRowColors(lvDatabase->topLevelItemCount() > 0);
}

void DatabasePage::WatchListedFolder()
{
    if (!folderWatch_) {
        folderWatch_ = new QFileSystemWatcher(this);
        relistTimer_ = new QTimer(this);
        relistTimer_->setSingleShot(true);
        relistTimer_->setInterval(kRelistDelayMs);
        connect(folderWatch_, &QFileSystemWatcher::directoryChanged, relistTimer_, qOverload<>(&QTimer::start));
        connect(relistTimer_, &QTimer::timeout, this, [this] { RelistFolder(); });
    }
    if (!folderWatch_->directories().isEmpty())
        folderWatch_->removePaths(folderWatch_->directories());
    if (!listedFolder_.isEmpty())
        folderWatch_->addPath(listedFolder_);
}

void DatabasePage::RelistFolder()
{
    if (listedFolder_.isEmpty())
        return;
    // The rows as the folder holds them now, in the order shown, with the same rows marked.
    QStringList marked;
    for (const QTreeWidgetItem* row : lvDatabase->selectedItems())
        marked << RowPath(row);
    const QSignalBlocker quiet(lvDatabase);
    FillRows();
    SortList();
    const QString open = doc_.FileName();
    basMorvanel::DatabaseItemIndex = -1;
    for (int i = 0; i < lvDatabase->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvDatabase->topLevelItem(i);
        const QString path = RowPath(row);
        if (!open.isEmpty() && path == open)
            basMorvanel::DatabaseItemIndex = i + 1;
        row->setSelected(marked.contains(path));
        if (marked.contains(path) && marked.size() == 1)
            lvDatabase->setCurrentItem(row);
    }
    SizeListColumns();
}

void DatabasePage::ColumnClick(int column)
{
    if (column == DatabaseSortColumn || DatabaseSortColumn == 0)
        SortDescending = !SortDescending;
    DatabaseSortColumn = column;
    basMorvanel::DatabaseItemIndex = -1;
    SortList();
}

void DatabasePage::SortList()
{
    if (DatabaseSortColumn > 0)
        lvDatabase->sortItems(DatabaseSortColumn - 1, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DatabasePage::CloseOpenFile()
{
    basMorvanel::DatabaseItemIndex = -1;
    if (doc_.ValveTrainOpen())
        basMorvanel::VTdbFileOpen = false;
    doc_.Close();
    ClearView();
    // With no file open the page shows no valve-train layout and none of its windows: the list may
    // hold cycle files only. Opening a valve-train file brings them back.
    ChangeDatabaseToCycleScreen(true);
    if (dynamicDuration_)
        dynamicDuration_->hide();
}

void DatabasePage::lvDatabaseItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (reportPrinting_) {
        dialogs::MsgBox(QStringLiteral("A report of the open file is printing.\r\nOpen another file when it has finished."),
                        dialogs::vbExclamation, dialogs::AppTitle());
        SelectOpenRow();
        return;
    }
    const int index = lvDatabase->indexOfTopLevelItem(item) + 1;
    if (basMorvanel::EnableValveTrainOverlay) {
        const QList<QTreeWidgetItem*> selected = lvDatabase->selectedItems();
        if (selected.size() > 1) {
            if (!OverlayFilesSelected)
                SetupForOverlays(true);
            OverlayFilesSelected = true;
            for (QTreeWidgetItem* s : selected)
                if (s->text(4) == QLatin1String("Cycle"))
                    return;  // a cycle file among several rows opens nothing
        } else {
            if (OverlayFilesSelected)
                SetupForOverlays(false);
            OverlayFilesSelected = false;
        }
    }
    if (index == basMorvanel::DatabaseItemIndex)
        return;
    // A failed save keeps the open file with its edits; a failed open leaves the page as it was.
    const QString path = RowPath(item);
    const bool cycle = item->text(4) != QLatin1String("ValveTrain");
    // While the open file's edits are asked about, its row stays marked; the row clicked is marked
    // once the answer lets it open.
    if (doc_.Changed())
        SelectOpenRow();
    if (!CheckForChangesToVTDatabase() || !(cycle ? OpenCycleFile(path) : OpenValveTrainFile(path))) {
        SelectOpenRow();
        return;
    }
    // A save sorts the rows again: the row opened is found by its file.
    basMorvanel::DatabaseItemIndex = index;
    for (int i = 0; i < lvDatabase->topLevelItemCount(); ++i)
        if (RowPath(lvDatabase->topLevelItem(i)) == path)
            basMorvanel::DatabaseItemIndex = i + 1;
    if (lvDatabase->selectedItems().size() <= 1)
        SelectOpenRow();
    const bool durations = basMorvanel::EnableValveTrainDynamicDuration && basMorvanel::ShowingDynamicDurationBox;
    if (cycle) {
        if (durations && dynamicDuration_)
            dynamicDuration_->hide();
    } else if (durations) {
        ShowDynamicDuration(true);
    }
    txtVTdbCheckInfoData->clear();
}

void DatabasePage::RestoreListedFolder()
{
    const QScopedValueRollback restoring(restoringFolder_, true);
    tvDatabaseNew->setFolderPath(listedFolder_);
}

void DatabasePage::SelectOpenRow()
{
    const int row = basMorvanel::DatabaseItemIndex;
    lvDatabase->clearSelection();
    if (row >= 1 && row <= lvDatabase->topLevelItemCount())
        lvDatabase->setCurrentItem(lvDatabase->topLevelItem(row - 1));
}

void DatabasePage::SetupForOverlays(bool on)
{
    frmDatabaseInfo->resize(frmDatabaseInfo->width(), common::TwipsToPixels(on ? 5000 : 2010));
    lvdbCheckInfo->setEnabled(!on);
    frameVTdbGraphProperties->setEnabled(!on);
    txtVTdbCheckInfoData->setEnabled(!on);
}
