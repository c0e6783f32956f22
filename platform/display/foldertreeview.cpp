/*
 * Shows the machine's folders through a QFileSystemModel and keeps the chosen path in path_. A
 * choice in the tree arrives in UserChose through currentChanged, one made by the program in
 * setFolderPath; both emit propertyChanged only for a new path, then FolderChosen. The flag
 * setting_ tells the two apart, and reading_ lets the model start just once.
 */
#include "platform/display/foldertreeview.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <exception>

namespace display {

FolderTreeview::FolderTreeview(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    setModel(model_);
    for (int col = 1; col < model_->columnCount(); ++col) hideColumn(col);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, because that call gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { UserChose(current); });
}

void FolderTreeview::ReadTheMachine() {
    if (reading_) return;
    reading_ = true;
    model_->setRootPath(QDir::rootPath());
}

void FolderTreeview::showEvent(QShowEvent* e) {
    ReadTheMachine();
    QTreeView::showEvent(e);
}

void FolderTreeview::UserChose(const QModelIndex& index) {
    if (setting_ || !index.isValid()) return;
    const QString path = QDir::cleanPath(model_->filePath(index));
    if (path != path_) {
        path_ = path;
        emit propertyChanged(QStringLiteral("FolderPath"));
    }
    // A handler's exception must not travel back into the Qt code that raised currentChanged.
    try {
        emit FolderChosen(path_);
    } catch (const std::exception& ex) {
        qWarning("FolderTreeview: folder handler failed: %s", ex.what());
    }
}

void FolderTreeview::setFolderPath(const QString& path) {
    ReadTheMachine();
    const QFileInfo info(path);
    // A folder's path is made absolute and clean, so a trailing slash does not count as a change;
    // other text is kept as given.
    const QString clean = info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : path;
    // Moving the current index below raises currentChanged; the flag makes UserChose ignore it, or
    // FolderChosen would go out twice.
    setting_ = true;
    if (info.isDir()) {
        const QModelIndex index = model_->index(clean);
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
        setCurrentIndex(index);
        scrollTo(index);
    } else {
        clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
    setting_ = false;
    if (clean != path_) {
        path_ = clean;
        emit propertyChanged(QStringLiteral("FolderPath"));
    }
    // Told again, the folder is chosen again: whoever lists it reads it anew.
    try {
        emit FolderChosen(path_);
    } catch (const std::exception& ex) {
        qWarning("FolderTreeview: folder handler failed: %s", ex.what());
    }
}

QSize FolderTreeview::sizeHint() const { return QSize(220, 260); }

}  // namespace display
