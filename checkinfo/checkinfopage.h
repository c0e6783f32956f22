#pragma once
// The Check Info page: the tree of seven categories beside a two-column list ("Name", "Data") of the
// chosen category's fields, edited in place (one line, or several for the comment), and its pop-up
// file menu (New, Open, Save, Save As, Print, Print Setup, Exit). The page edits the page record
// (Cycledb or VTdb); Save and the leaving check bring the configuration's record and file up to date.
#include "records/checkinfo.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ListViewEditor;

namespace core {
class Shell;
}
namespace ports {
class Printing;
}

namespace checkinfo {

// The five records, separate objects: editing one never changes another.
struct CheckInfoRecords {
    records::CheckInfo Cycle;       // CycleCheckInfo: the cycle test's, in force
    records::CheckInfo ValveTrain;  // ValveTrainCheckInfo: the valve-train test's, in force
    records::CheckInfo Cycledb;     // the page record while the page shows the cycle test
    records::CheckInfo VTdb;        // the page record while the page shows the valve-train test
    records::CheckInfo Edit;        // EditCheckInfo: the working copy
};

struct CheckInfoPageContext {
    core::Shell* shell = nullptr;
    QWidget* host = nullptr;        // picCheckInfo
    QTreeWidget* tree = nullptr;    // tvCheckInfo, its root made by the window
    std::function<bool()> valveTrain;      // CheckInfoValveTrain
    std::function<bool()> regFileLoaded;   // the settings file was loaded at start-up
    // "Print..." of the list (the rows shown, the selected node's text and every node's text) and
    // "Print Setup..."; nothing without one.
    ports::Printing* printing = nullptr;
};

class CheckInfoPage : public QObject {
    Q_OBJECT
public:
    CheckInfoPage(CheckInfoRecords& records, CheckInfoPageContext ctx, QObject* parent = nullptr);
    ~CheckInfoPage() override;

    QTreeWidget* tvCheckInfo;
    QTreeWidget* lvCheckInfo;
    QLineEdit* txtCheckInfo0;       // one line
    QPlainTextEdit* txtCheckInfo1;  // several lines, for the comment
    QMenu* mnuCheckInfo;
    // Above the list: the test whose record the page shows.
    QLabel* lblCheckInfoRecord;

    bool CheckInfoChanged = false;
    bool CheckInfoCommentsShown = false;
    int16_t EditListIndex = 0;

    // The page record: VTdb while the page shows the valve-train test, else Cycledb.
    records::CheckInfo& PageRecord();
    bool ShowsValveTrain() const;
    // "Check Info of the Cycle Test" or "Check Info of the ValveTrain Test", by the page record.
    QString RecordText() const;
    void ShowRecordText();

    void LoadCheckInfoFolders();
    void LoadCheckInfo(const QString& nodeText);
    void EditlvCheckInfoEntry();
    // Stores the "Data" text of row EditListIndex (or of the given row) into its field by caption.
    void UpdateCheckInfo();
    void UpdateCheckInfo(QTreeWidgetItem* row);
    void ClearCheckInfo();
    void ClearCheckInfoScreen();
    void NodeClick(QTreeWidgetItem* node);
    void Layout();

    // File commands.
    void ShowCheckInfoFileMenu(QWidget* ctrl, const QPoint& pos);
    void mnuCheckInfoFile_Click(int index);
    void FileOpenCheckInfo();
    bool GetCheckInfoFileToSave(QString& fileName);
    void SaveCheckInfo();
    void SaveCheckInfoAs();
    // The save question on leaving; false when the save failed (the edits stay, still marked).
    bool CheckChangesCheckInfo();

    // Reads and writes of the configuration's description (the form by test kind); false with *error.
    bool WriteConfiguration(const records::CheckInfo& ci, QString* error);
    // Whether the configuration file of the test shown may take the check information: a file in use
    // not read is written into only on the operator's Yes (core::MayWriteOverUnread).
    bool MayWriteConfiguration();
    bool ReadConfiguration(records::CheckInfo& ci, QString* error);

    ListViewEditor& Editor() { return *editor_; }
    // The rows the list shows (caption, data).
    QList<QPair<QString, QString>> Rows() const;
    // The tip of a row whose value its cell cuts short (or breaks into lines): the whole value,
    // wrapped; empty when the value shows whole.
    QString DataTip(const QTreeWidgetItem* row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void AddRows(records::CheckInfoCategory category);
    void CommitLine();
    void CommitComment();
    void SetLock(bool on);
    QString SelectedNodeText() const;
    void Report(const QString& error);

    CheckInfoRecords& records_;
    CheckInfoPageContext ctx_;
    std::unique_ptr<ListViewEditor> editor_;
    int sortColumn_ = -1;
    bool commentOpen_ = false;
};

// The box's maximum length from the caption of the list's selected row: the width of that field; a
// caption that is no field leaves it as it was.
void SetupTextVTCheckInfoMaxLength(QTreeWidget* list, QLineEdit* textBox);

}  // namespace checkinfo
