#pragma once
// A page's step list: a view on its StepListModel, edited in place through the model. Enter or a
// double-click opens the editor on a step's RPM (a double-click on the seconds opens those); Enter or
// Down commits and moves to the next step, Up to the one before, losing the focus commits, Esc closes
// without committing. A value the model refuses is told and the editor stays on its step, to be typed
// again.
#include "testruns/steplistmodel.h"
#include "widgets/listvieweditor.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>


namespace testruns {

class StepListView : public QTreeView {
    Q_OBJECT
public:
    StepListView(StepListModel* model, QWidget* parent);

    StepListModel* Steps() const { return steps_; }
    // The step (from 1) of the current row; 0 with none.
    int CurrentStep() const;
    void SetCurrentStep(int k);
    // Opens the editor over column `column` of the current step; false where nothing is edited.
    bool EditStep(int column);
    // The editor open on a step, or null.
    QLineEdit* OpenEditor() const { return editor_; }

signals:
    // An edit opened (on) or ended (off): the navigation bar's edit lock.
    void editLock(bool on);
    // The step marker: the number of the row that becomes current; Up and Down give the current row's
    // number - 1 or + 1 before the list moves, so at the first and the last row it becomes 0 or n + 1.
    void stepMarked(int point);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class StepDelegate;
    void Opened(QLineEdit* editor, const QModelIndex& index);
    // The editor goes, closed or dropped with its step (a delete, a smaller count, new steps): the
    // edit, and its lock, end with it.
    void Released();
    // The editor's value into the model; false (told) when the model refuses it.
    bool Commit(QLineEdit* editor);

    StepListModel* steps_;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editIndex_;  // the cell the editor is open on
    EditRefusal refusal_;
};

// The editor of a step cell: a line edit whose keys and focus loss the view's rules govern.
class StepDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StepDelegate(StepListView* view) : QStyledItemDelegate(view), view_(view) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    StepListView* view_;
};

}  // namespace testruns
