/*
 * Runs in-place editing of a step table: the view chooses the cell, the delegate supplies a line
 * edit, and typed text reaches the model through Commit. Opening goes from edit() through
 * createEditor to Opened, which records the editor with its cell and raises the lock;
 * destroyEditor calls Released, which lowers it. A key that moves on closes the editor only after
 * Commit returns true, and closeEditor then turns the delegate's next or previous hint into a move
 * by one row.
 */
#include "testruns/steplistview.h"

#include "platform/dialogs/dialogs.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace testruns {

StepListView::StepListView(StepListModel* model, QWidget* parent) : QTreeView(parent), steps_(model)
{
    setModel(model);
    // The view takes no ownership of a delegate; the parent given in its constructor deletes it.
    setItemDelegate(new StepDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked);
}

int StepListView::CurrentStep() const
{
    const QModelIndex at = currentIndex();
    return at.isValid() ? at.row() + 1 : 0;
}

void StepListView::SetCurrentStep(int k)
{
    const QModelIndex at = model()->index(k - 1, StepListModel::StepColumn);
    if (at.isValid())
        setCurrentIndex(at);
}

bool StepListView::EditStep(int column)
{
    // With no current row CurrentStep() is 0, so row -1 gives an invalid index and nothing opens.
    const QModelIndex at = model()->index(CurrentStep() - 1, column);
    if (!at.isValid() || isColumnHidden(column) || !(model()->flags(at) & Qt::ItemIsEditable))
        return false;
    setCurrentIndex(at);
    // AllEditTriggers forces the edit, although the view's own triggers allow only a double-click.
    return edit(at, QAbstractItemView::AllEditTriggers, nullptr);
}

void StepListView::Opened(QLineEdit* editor, const QModelIndex& index)
{
    editor_ = editor;
    // Held as a persistent index, the cell follows its step when rows above it come or go, and
    // turns invalid when its own row is removed.
    editIndex_ = index;
    emit editLock(true);
}

void StepListView::Released()
{
    editor_ = nullptr;
    emit editLock(false);
}

bool StepListView::Commit(QLineEdit* editor)
{
    const QModelIndex at = editIndex_;
    // A cell whose row has gone has nowhere to put the text; true lets the editor close.
    if (!at.isValid() || steps_->setData(at, editor->text(), Qt::EditRole))
        return true;
    refusal_.Tell(editor, steps_->Refusal(), dialogs::vbCritical);
    return false;
}

void StepListView::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && state() != EditingState) {
        EditStep(StepListModel::RpmColumn);
        return;
    }
    // A move is told twice: Down on step 3 of 5 emits 4 here, and currentChanged emits 4 again.
    // Down on step 5 emits 6 and no row change follows.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && currentIndex().isValid())
        emit stepMarked(CurrentStep() + (key == Qt::Key_Up ? -1 : 1));
    QTreeView::keyPressEvent(e);
}

void StepListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // A move between columns of one row is not told; from no current cell the previous row is -1,
    // so the first row is.
    if (current.isValid() && current.row() != previous.row())
        emit stepMarked(current.row() + 1);
}

void StepListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QPersistentModelIndex at = editIndex_;
    const bool move = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    // The view lets the editor go through the delegate (Released).
    QTreeView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    if (!move || !at.isValid())
        return;
    // The editor moves on by steps, in its column.
    const QModelIndex next = model()->index(at.row() + (hint == QAbstractItemDelegate::EditNextItem ? 1 : -1), at.column());
    // Enter on step 4 of 4 asks for row 4 where the last is 3: the value is already committed and
    // the editor stays closed.
    if (!next.isValid())
        return;
    setCurrentIndex(next);
    // Opened only after the old editor is closed, since Released would otherwise clear the new
    // editor and its lock.
    edit(next, QAbstractItemView::AllEditTriggers, nullptr);
}

QWidget* StepDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("stepEditor"));
    view_->Opened(editor, index);
    return editor;
}

void StepDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll();
    }
}

void StepDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        view_->Commit(line);
}

void StepDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    view_->Released();
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool StepDelegate::eventFilter(QObject* watched, QEvent* e)
{
    auto* editor = qobject_cast<QLineEdit*>(watched);
    if (!editor)
        return QStyledItemDelegate::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool back = key == Qt::Key_Up || key == Qt::Key_Backtab;
        if (back || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Tab) {
            // A refused value keeps the editor on its step, to be typed again.
            if (view_->Commit(editor))
                emit closeEditor(editor, back ? EditPreviousItem : EditNextItem);
            // Consumed, so neither the line edit nor the base delegate acts on the key a second
            // time.
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit closeEditor(editor, RevertModelCache);
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::FocusOut) {
        // A pop-up (the editor's own menu) or the box telling a refusal takes the focus only for a while.
        if (view_->refusal_.Telling() || static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason)
            return false;
        // The result is not used here: losing the focus closes the editor whether or not the value
        // was taken.
        view_->Commit(editor);
        emit closeEditor(editor, NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, e);
}

}  // namespace testruns
