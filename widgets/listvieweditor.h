#pragma once
// The in-place list editor of every list page: a text box placed over a cell of a report list.
// Enter or Down commits and moves to the next row, Up to the previous row, losing the focus commits;
// Esc closes the editor without committing, leaving the row as it was. Each move commits exactly once.
// A value the commit refuses is told and the editor stays on its row, the text typed selected.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <QTreeWidget>
#include <functional>
#include <optional>

// Writes the editor's text into row `row` (from 1) of the list and hides the editor. Editing RPM:
// the number the text begins with (0 when none), a negative value giving 1 and one above `maximum`
// the maximum, into column `subItem`; otherwise the text, plus `units` when hasUnits, into column 1.
// When the list's container is visible the list gets the focus.
void UpdateListViewText(QTreeWidget* list, QLineEdit* editor, int row, bool editingRPM, int32_t maximum,
                        int16_t subItem, bool hasUnits = false, const QString& units = QString());

// Tells why an in-place editor's value was refused while the editor stays over its cell: the focus
// the message box takes is no commit, and the text comes back selected, to be typed again.
class EditRefusal {
public:
    bool Telling() const { return telling_; }
    // `editor` may be null or hidden (an edit the focus loss ended).
    void Tell(QLineEdit* editor, const QString& why, int style);

private:
    bool telling_ = false;
};

class ListViewEditor : public QObject {
    Q_OBJECT
public:
    // The editor becomes a child of the list's viewport, hidden until a cell is edited. The parent is
    // the page that owns the list: once that page, the list or the editor is being destroyed, their
    // events are no longer filtered and no edit is committed.
    ListViewEditor(QTreeWidget* list, QLineEdit* editor, QObject* parent = nullptr);
    ~ListViewEditor() override;

    // Opens the editor over column `Column` of the selected row. False when no row is selected.
    bool Open();
    // The row Open would edit: the current one when selected, else the first selected; null for none.
    QTreeWidgetItem* Target() const;
    // The editor's keys and focus loss (also reached through its events).
    void KeyDown(int key);
    void LostFocus();
    // Esc: hides the editor, commits nothing, clears the edit lock and gives the list the focus.
    void Cancel();
    bool IsOpen() const;
    // Keeps the edit on row `row` after its value was refused: the editor opens there again holding
    // `typed`, and the refusal is told. Losing the focus with that text unchanged ends the edit
    // without telling it again.
    void Hold(int row, const QString& typed, const QString& why);
    // Tells why the value of an edit that has ended was refused.
    void TellRefusal(const QString& why);
    // Selects row `row` (from 1) and opens the editor there, the edit lock set; false without that row.
    bool MoveTo(int row);

    QTreeWidget* List() const { return list_; }
    QLineEdit* Editor() const { return editor_; }

    // The cell that is edited and where the editor was placed.
    int Column = 1;
    int16_t EditListIndex = 0;  // row from 1
    float EditBoxLeft = 0;      // twips, in the list's viewport
    int16_t EditBoxTop = 0;
    bool EditMovedOn = false;
    bool EditHasUnits = false;
    QString EditUnits;

    // The commit of a value: empty when taken, else why it was refused (the row keeps its value).
    // By default UpdateListViewText into column 1 with the units, which refuses nothing.
    std::function<QString()> onCommit;
    // The navigation bar's edit lock: set while an edit is open, cleared when a value is committed.
    std::function<void(bool)> onEditLock;
    // Opens the editor over the selected row when it moves on; by default Open.
    std::function<void()> onOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString Commit();
    // The page, the list and the editor are whole: none of them has begun to be destroyed.
    bool Whole() const;
    void StopFiltering();
    void SetLock(bool on);

    QPointer<QTreeWidget> list_;
    QPointer<QLineEdit> editor_;
    // The same objects by identity only: compared, never cast (a widget being destroyed is no longer
    // of its class, and a cast to it is undefined).
    QPointer<QObject> listObject_;
    QPointer<QObject> editorObject_;
    const QMetaObject* ownerClass_ = nullptr;
    bool keyHandling_ = false;
    EditRefusal refusal_;
    std::optional<QString> refused_;  // the text the held edit was refused with
};
