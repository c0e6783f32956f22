#include "platform/display/foldertreeview.h"

#include <QDir>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using display::FolderTreeview;

// Setting the folder chooses it every time (the program sets it twice to have a folder re-listed);
// a choice in the tree chooses the folder picked; a path that names no folder is kept.
TEST(FolderTreeview, SettingAndChoosingFolders) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("data/cycles"));
    ASSERT_TRUE(QDir(root.path()).mkpath("data/valves"));
    const QString cycles = QDir(root.path()).filePath("data/cycles");
    const QString valves = QDir(root.path()).filePath("data/valves");

    FolderTreeview tree;
    QSignalSpy chosen(&tree, &FolderTreeview::FolderChosen);
    QSignalSpy changed(&tree, &FolderTreeview::propertyChanged);
    tree.setFolderPath(cycles + "/");
    EXPECT_EQ(tree.FolderPath(), QDir::cleanPath(cycles));
    tree.setFolderPath(cycles);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), QDir::cleanPath(cycles));
    EXPECT_EQ(changed.count(), 1);
    auto* model = qobject_cast<QFileSystemModel*>(tree.model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(QDir::cleanPath(model->filePath(tree.currentIndex())), QDir::cleanPath(cycles));

    // The user moves to the sibling folder.
    tree.selectionModel()->setCurrentIndex(model->index(valves), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(2).at(0).toString(), QDir::cleanPath(valves));
    EXPECT_EQ(tree.FolderPath(), QDir::cleanPath(valves));

    const QString missing = QDir(root.path()).filePath("no/such/folder");
    tree.setFolderPath(missing);
    EXPECT_EQ(tree.FolderPath(), missing);
    ASSERT_EQ(chosen.count(), 4);
    EXPECT_FALSE(tree.currentIndex().isValid());
}

// The machine's folders are read once the tree is shown or a folder is set, not when it is made: a
// tree made at start-up costs nothing until then.
TEST(FolderTreeview, ReadsTheMachineOnlyOnceShownOrSet) {
    for (const bool show : {true, false}) {
        FolderTreeview tree;
        auto* model = qobject_cast<QFileSystemModel*>(tree.model());
        ASSERT_NE(model, nullptr);
        EXPECT_NE(model->rootPath(), QDir::rootPath());
        if (show) tree.show();
        else tree.setFolderPath(QDir::tempPath());
        EXPECT_EQ(model->rootPath(), QDir::rootPath());
    }
}
