#pragma once
// The drive page: the group tree tvDrive, the parameter list lvDrive with its in-place editors
// (text box for numbers, drop-down list for choices), and the pop-up menu with the parameter-file
// commands, printing, the transfers to and from the drive and the drive's speed feedback. It shows and
// edits basMorvanel::WorkingDriveParameters.
#include "core/ports/drivepage.h"
#include "drive/drivetransfer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace core {
class Shell;
}
namespace ports {
class Printing;
}

namespace drivepage {

class DriveValueEditor;

class DrivePage : public QObject, public ports::DrivePage {
    Q_OBJECT
public:
    // A test seam: a test cannot click a real pop-up menu away.
    struct Hooks {
        // Shows the pop-up menu at a global position; by default QMenu::popup.
        std::function<void(QMenu&, const QPoint&)> PopupMenu;
    };

    // Binds the window's drive pane, tree and list; transfers and the speed feedback go over link,
    // "Print" and "Print Setup..." to printing.
    DrivePage(core::Shell& shell, QWidget* picDrive, QTreeWidget* tvDrive, QTreeWidget* lvDrive, drive::DriveLink& link,
              ports::Printing& printing, Hooks hooks = {}, QObject* parent = nullptr);
    ~DrivePage() override;

    // ---- ports::DrivePage
    void LoadDriveFolders(QTreeWidgetItem* root) override;
    // A visit fills the list for the node selected in the tree.
    void EnterPage() override;

    // ---- Tree and rows
    void tvDrive_NodeClick(QTreeWidgetItem* node);
    void tvDrive_Expand(QTreeWidgetItem* node, bool expanded);
    // Fills the list for a node text: one group, or all six under the root; any other text leaves it.
    void LoadDriveInfo(const QString& sTag);
    void LoadGroupInfo(int group, bool clearList);
    // A row's value text as the list shows it: 205 with what the drive holds, when that differs.
    QString ShownValue(const QString& name, const QString& value) const;
    // The row's value as the page shows it (ShownValue), its whole text the cell's tip when a note is beside it.
    void ShowRowValue(QTreeWidgetItem* item, const QString& value) const;
    QString SelectedNodeText() const;
    // The image key of a tree node: "reg", "closed" or "open".
    static QString NodeImage(const QTreeWidgetItem* node);

    // ---- Menu and file commands
    void ShowDriveFileMenu(QWidget* ctrl, const QPoint& pos);
    void mnuDriveInfoFile_Click(int index);
    void FileNewDriveParameters();
    void FileOpenDriveParameters();
    void FileSaveDriveParameters();
    void FileSaveDriveParametersAs();
    // True when the file's second line begins with "001 Language=".
    static bool MorvanelDriveFile(const QString& sFileName);
    bool GetDriveFileToSave(QString& sFileName);

    // ---- In-place editing
    void EditlvDriveEntry();
    void SetupDriveList();
    void LoadDriveParamListBox(const QString& sParam, QComboBox* cmbBox);
    // Stores the value text of row EditListIndex into the parameter set; empty when taken, else why
    // it was refused (the row shows the value in use, and nothing is marked changed).
    QString UpdateDriveInfo();
    // Keys and focus loss of the two editors.
    void EditorKey(int key, bool fromList);
    void ListLostFocus();
    // Esc in the choice list: it closes, the row keeps its value.
    void CancelListEdit();
    int16_t EditListIndex() const;
    bool KeyHandling() const { return keyHandling_; }

    // ---- Controls and page fields
    QPointer<QWidget> picDrive;
    QPointer<QTreeWidget> tvDrive;
    QPointer<QTreeWidget> lvDrive;
    QPointer<QLineEdit> txtDriveEdit;
    QPointer<QComboBox> cmbDriveEdit;
    QMenu* mnuDriveInfo = nullptr;
    std::array<QAction*, 17> mnuDriveInfoFile{};
    QString LastDriveNodeTag;
    int16_t LastDriveNodeIndex = 0;
    int16_t DriveRowCount = 0;

    drive::DriveTransfer& Transfer() { return transfer_; }
    // The keeper of the drive's speed scale: the transfers and the feedback switch tell it what the
    // drive holds in 205, and the list shows what it follows.
    void UseScale(drive::SpeedScale& scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The save question of unsaved parameters, with the list showing the values it leaves; false when
    // the command that asked stops.
    bool AskAboutEdits();
    void BuildMenu();
    QString CommitFromTextBox();
    QString CommitFromList();
    void SetNodeImage(QTreeWidgetItem* node, const QString& key);
    int NodeIndex(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* SelectedRow() const;
    bool ListWhole() const;

    core::Shell& shell_;
    drive::DriveLink& link_;
    ports::Printing& printing_;
    Hooks hooks_;
    drive::DriveTransfer transfer_;
    drive::SpeedScale* scale_ = nullptr;
    DriveValueEditor* editor_ = nullptr;
    QPointer<QObject> listObject_;
    QPointer<QObject> comboObject_;
    bool keyHandling_ = false;
};

}  // namespace drivepage
