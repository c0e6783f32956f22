#pragma once
// The "Edit Reg" page: the settings file as a tree of its sections and, for the chosen section, a
// list of keys and values edited in place, saved into the file from the pop-up menu or when the
// page is left. The main window places it in its options area as picRegistry.
#include "core/basmorvanel.h"
#include "core/registryinfo.h"
#include "widgets/listvieweditor.h"

#include <QPair>
#include <QStringList>
#include <QWidget>
#include <functional>

class Cordalis;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // The page's controls.
    QTreeWidget* tvRegistry;
    QTreeWidget* lvRegistry;
    QLineEdit* txtRegEdit;
    QMenu* mnuRegInfo;

    // Full path of the settings file, set by the main window before RegOpen.
    QString RegFileName;
    // The file's text as loaded at start-up, one element per line with its line break, at most 200
    // characters each, and one further empty element.
    QStringList RegLines;
    bool RegFileLoaded = false;
    bool RegInfoChanged = false;
    // The last tree node listed: shared with the check-info page's tree.
    QString& LastNodeTag = basMorvanel::LastNodeTag;
    int16_t& LastNodeIndex = basMorvanel::LastNodeIndex;

    // The INI control the settings file is written through (the main window's); the page makes
    // its own when none is given.
    void SetIni(Cordalis* ini) { ini_ = ini; }

    void RegOpen();
    void RegLoadFolders();
    void SetupRegistryList();
    void LoadSectionInfo(const QString& section);
    void EditlvRegistryEntry();
    // Stores the edited row's value into the edit copy; empty when taken, else why it was refused
    // (the row shows the value kept, and nothing is marked changed).
    QString UpdateRegistryInfo();
    // The save question of unsaved settings; false when the save failed (the values stay marked as
    // unsaved and the action that asked stops).
    bool CheckChangesRegInfo();
    void ShowRegInfoFileMenu(QWidget* control, int shift, int x, int y);
    // Each showing of the page: the edit copy is refilled from the saved values.
    void PreparePage();

    // Tree and list events.
    void NodeClick(QTreeWidgetItem* node);
    void ListDblClick();
    void ListEnter();
    // A click on the pop-up menu's entry with this index.
    void mnuRegInfoFile_Click(int index);

    ListViewEditor& Editor() { return *editor_; }

signals:
    // News for the main window.
    void editLockChanged(bool on);  // the navigation bar's edit lock
    void printRequested(const QList<QPair<QString, QString>>& rows);  // the rows the list shows
    void printSetupRequested();
    void newCheckInfoRequested();
    void openCheckInfoRequested();
    void exitRequested();  // the exit, asked as the bar's Exit

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Writes the edit copy into the file; a failed write is reported and leaves the changes unsaved.
    bool SaveRegistryInfo();
    // No to the save question: the edit copy and the list go back to the saved values.
    void DiscardEdits();
    // After a save: the keys the operator did not change keep their working values.
    void KeepLearnedValues(const basMorvanel::RegistryInfo& savedBefore, const basMorvanel::RegistryInfo& workingBefore);
    // Lists the shown section again.
    void RelistSection();
    Cordalis& Ini();
    QString CommitEdit();
    void SetEditLock(bool on);
    void SetImage(QTreeWidgetItem* node, const QString& key);

    ListViewEditor* editor_;
    Cordalis* ini_ = nullptr;
    Cordalis* ownIni_ = nullptr;
    QTreeWidgetItem* root_;
    QString listedSection_;  // the section whose rows the list shows
};
