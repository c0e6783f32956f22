#include "platform/dialogs/endwindows.h"
#include "platform/dialogs/dialogs.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace dialogs {
namespace {

// The first button of the box in that role, else null.
QAbstractButton* FirstInRole(const QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == role) return b;
    return nullptr;
}

class EditsDroppedOnClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Before the dialog hides: a hidden editor would lose its focus and commit.
        if (e->type() == QEvent::Close || e->type() == QEvent::Hide) DropItemEdits(qobject_cast<QWidget*>(watched));
        return false;
    }
};

// Watches the whole application: Qt opens its file dialogs from inside its own dialogs, out of reach.
class NestedEditsDroppedOnClose : public QObject {
public:
    explicit NestedEditsDroppedOnClose(QWidget& dialog) : QObject(&dialog), dialog_(&dialog) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Close && e->type() != QEvent::Hide) return false;
        auto* inner = qobject_cast<QFileDialog*>(watched);
        if (!inner || inner == dialog_) return false;
        for (QWidget* w = inner->parentWidget(); w; w = w->parentWidget())
            if (w == dialog_) {
                DropItemEdits(inner);
                break;
            }
        return false;
    }

private:
    QWidget* dialog_;
};

// Ends one modal window with its Esc answer: a message box clicks its escape (or safe) button, a
// dialog drops its item edits and rejects. One whose reject asks first (refused now) ends as closed.
void EndWithEscapeAnswer(QDialog* d) {
    QPointer<QDialog> open(d);
    DropItemEdits(d);
    auto* box = qobject_cast<QMessageBox*>(d);
    QAbstractButton* answer = box && !box->property(kEscRejects).toBool() ? EscapeAnswer(*box) : nullptr;
    if (answer && answer->isEnabled()) answer->click();
    else d->reject();
    if (open && open->isVisible()) open->done(QDialog::Rejected);
}

}  // namespace

QAbstractButton* EscapeAnswer(const QMessageBox& box) {
    if (QAbstractButton* b = box.escapeButton()) return b;
    if (QAbstractButton* b = box.button(QMessageBox::Cancel)) return b;
    const QList<QAbstractButton*> buttons = box.buttons();
    if (buttons.size() == 1) return buttons.first();
    if (QAbstractButton* b = FirstInRole(box, QMessageBox::RejectRole)) return b;
    return FirstInRole(box, QMessageBox::NoRole);
}

void DropItemEdits(QWidget* window) {
    if (!window) return;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        // The editors are the viewport's children; the view ignores a widget that is not its editor.
        const QList<QWidget*> children = view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* editor : children)
            // An editor whose edit has ended is hidden and waits to be deleted: it is no longer the view's.
            if (!editor->isHidden())
                QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    }
}

void DropItemEditsOnClose(QWidget& dialog) { dialog.installEventFilter(new EditsDroppedOnClose(&dialog)); }

void DropNestedItemEditsOnClose(QWidget& dialog) { new NestedEditsDroppedOnClose(dialog); }

void EndOpenWindows() {
    for (int i = 0; i < 100 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    // The innermost first, so that each caller goes on with its answer in order: the modal stack's
    // top, then any modal dialog left.
    for (int i = 0; i < 100; ++i) {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) break;
        EndWithEscapeAnswer(d);
        if (QApplication::activeModalWidget() == d) break;
    }
    // The application lists its windows in no set order: a box opened over another ends before it.
    QList<QPair<int, QPointer<QDialog>>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) {
            int depth = 0;
            for (QWidget* p = d->parentWidget(); p; p = p->window()->parentWidget()) ++depth;
            open.append({depth, d});
        }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, d] : open)
        if (d && d->isVisible()) EndWithEscapeAnswer(d);
}

}  // namespace dialogs
