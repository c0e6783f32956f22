#pragma once
// FolderTreeview: the folders of the machine as a tree (hidden folders left out). FolderPath is the
// chosen folder. Setting it opens the tree down to that folder, re-reads it and raises
// FolderChosen, every time it is set, also to the same folder; the user's choice of a folder
// (click or keys) raises FolderChosen too. A path that names no folder is kept as the chosen path
// (nothing in the tree is selected) and still raises FolderChosen. The machine's folders are read
// from the first time the tree is shown or a folder is set, not when it is made.
#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace display {

class FolderTreeview : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(QString FolderPath READ FolderPath WRITE setFolderPath NOTIFY propertyChanged)
public:
    explicit FolderTreeview(QWidget* parent = nullptr);

    QString FolderPath() const { return path_; }
    void setFolderPath(const QString& path);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* e) override;

signals:
    void propertyChanged(const QString& member);
    void FolderChosen(const QString& path);

private:
    // Starts the model's reading and watching of the folders, once.
    void ReadTheMachine();
    void UserChose(const QModelIndex& index);

    QFileSystemModel* model_;
    QString path_;
    bool setting_ = false;
    bool reading_ = false;
};

}  // namespace display
