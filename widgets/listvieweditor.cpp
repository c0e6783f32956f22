#include "widgets/listvieweditor.h"

#include "common/olecolor.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

void UpdateListViewText(QTreeWidget* list, QLineEdit* editor, int row, bool editingRPM, int32_t maximum,
                        int16_t subItem, bool hasUnits, const QString& units) {
    if (!list || !editor) return;
    if (QTreeWidgetItem* item = list->topLevelItem(row - 1)) {
        if (editingRPM) {
            double v = vb::Val(editor->text());
            if (v < 0) v = 1;
            if (v > maximum) v = maximum;
            item->setText(subItem, vb::DoubleText(v));  // a fraction stays in the cell
        } else {
            item->setText(1, hasUnits ? editor->text() + units : editor->text());
        }
    }
    editor->hide();
    if (list->parentWidget() && list->parentWidget()->isVisible()) list->setFocus();
}

void EditRefusal::Tell(QLineEdit* editor, const QString& why, int style) {
    const QPointer<QLineEdit> guard(editor);
    telling_ = true;
    dialogs::MsgBox(why, style, dialogs::AppTitle());
    telling_ = false;
    if (!guard) return;
    if (guard->isVisible()) guard->setFocus();
    guard->selectAll();
}

ListViewEditor::ListViewEditor(QTreeWidget* list, QLineEdit* editor, QObject* parent)
    : QObject(parent), list_(list), editor_(editor), listObject_(list), editorObject_(editor),
      ownerClass_(parent ? parent->metaObject() : nullptr) {
    editor->setParent(list->viewport());
    editor->hide();
    editor->installEventFilter(this);
}

ListViewEditor::~ListViewEditor() { StopFiltering(); }

void ListViewEditor::StopFiltering() {
    if (editorObject_) editorObject_->removeEventFilter(this);
    editorObject_ = nullptr;
}

bool ListViewEditor::Whole() const {
    // While an object is being destroyed its class is, step by step, one of its bases: a page that
    // is no longer of the class it had when this editor was made is being torn down.
    const QObject* owner = parent();
    if (ownerClass_ && (!owner || !owner->metaObject()->inherits(ownerClass_))) return false;
    return qobject_cast<QTreeWidget*>(listObject_.data()) && qobject_cast<QLineEdit*>(editorObject_.data());
}

bool ListViewEditor::IsOpen() const { return Whole() && !editor_->isHidden(); }

QTreeWidgetItem* ListViewEditor::Target() const {
    if (!list_) return nullptr;
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        const auto selected = list_->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    return item;
}

bool ListViewEditor::Open() {
    if (!list_ || !editor_) return false;
    QTreeWidgetItem* item = Target();
    if (!item) return false;
    refused_.reset();
    EditListIndex = static_cast<int16_t>(list_->indexOfTopLevelItem(item) + 1);
    const QRect cell = list_->visualRect(list_->indexFromItem(item, Column));
    EditBoxLeft = static_cast<float>(common::PixelsToTwips(cell.left()));
    EditBoxTop = static_cast<int16_t>(common::PixelsToTwips(cell.top()));
    editor_->setText(item->text(Column));
    editor_->setGeometry(cell);
    editor_->show();
    editor_->raise();
    editor_->setFocus();
    editor_->selectAll();
    return true;
}

QString ListViewEditor::Commit() {
    if (!Whole()) return QString();  // never into a page, list or editor that is being destroyed
    if (onCommit) return onCommit();
    UpdateListViewText(list_, editor_, EditListIndex, false, 0, 0, EditHasUnits, EditUnits);
    SetLock(false);
    return QString();
}

void ListViewEditor::Hold(int row, const QString& typed, const QString& why) {
    if (!Whole()) return;
    const bool reopened = MoveTo(row);
    EditMovedOn = false;
    if (reopened && IsOpen()) {
        editor_->setText(typed);
        refused_ = typed;
    }
    TellRefusal(why);
}

void ListViewEditor::TellRefusal(const QString& why) {
    refusal_.Tell(editor_, why, dialogs::vbOKOnly + dialogs::vbExclamation);
}

void ListViewEditor::SetLock(bool on) {
    if (onEditLock) onEditLock(on);
}

bool ListViewEditor::MoveTo(int row) {
    QTreeWidgetItem* item = list_ ? list_->topLevelItem(row - 1) : nullptr;
    if (!item) return false;
    list_->clearSelection();
    list_->setCurrentItem(item);
    item->setSelected(true);
    EditMovedOn = true;
    SetLock(true);
    if (onOpen) onOpen();
    else Open();
    return true;
}

void ListViewEditor::KeyDown(int key) {
    if (!IsOpen()) return;
    // Hiding the editor takes its focus at once; that focus loss belongs to this key, not to the user.
    keyHandling_ = true;
    const int row = EditListIndex;
    const bool down = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down;
    if (down || key == Qt::Key_Up) {
        const QString typed = editor_->text();
        const QString refused = Commit();
        EditMovedOn = false;
        if (!refused.isEmpty()) {
            Hold(row, typed, refused);
        } else if (down) {
            SetLock(false);
            MoveTo(row + 1);
        } else if (row > 1) {
            MoveTo(row - 1);
        }
    } else if (key == Qt::Key_Escape) {
        refused_.reset();
        editor_->hide();
        SetLock(false);
        if (list_->isVisible()) list_->setFocus();
    }
    EditMovedOn = false;
    keyHandling_ = false;
}

void ListViewEditor::Cancel() { KeyDown(Qt::Key_Escape); }

void ListViewEditor::LostFocus() {
    if (keyHandling_ || !IsOpen()) return;
    if (EditMovedOn) {
        EditMovedOn = false;
        return;
    }
    if (refused_ && editor_->text() == *refused_) {  // told already: the row keeps its value
        refused_.reset();
        editor_->hide();
        SetLock(false);
        return;
    }
    const QString refused = Commit();
    SetLock(false);
    // The edit ends where the focus went: the refusal is told, the row keeps its value.
    if (!refused.isEmpty()) TellRefusal(refused);
}

bool ListViewEditor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == editorObject_ && !Whole()) {
        // The page or the editor is going away: its last events (the focus it loses as it dies) are
        // no edits.
        StopFiltering();
        return false;
    }
    if (watched == editorObject_) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up ||
                key == Qt::Key_Escape) {
                KeyDown(key);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // A pop-up (the editor's own context menu) takes the focus only for a while: the edit stays open.
            if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) LostFocus();
        }
    }
    return QObject::eventFilter(watched, e);
}
