/*
 * Routes keyboard and focus events from a tree's two in-place editors, a text field and a combo
 * box, to the page. Events it does not settle itself fall through to the base editor's filter.
 */
#include "drive/page/drivevalueeditor.h"

#include "drive/page/drivepage.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QAbstractItemView>
#include <QKeyEvent>

namespace drivepage {

DriveValueEditor::DriveValueEditor(QTreeWidget* list, QLineEdit* text, QComboBox* choices, DrivePage* page)
    : ListViewEditor(list, text, page), page_(page), text_(text), choices_(choices) {
    // As a child of the viewport, the box is positioned in the viewport's coordinates and deleted
    // with it.
    choices->setParent(list->viewport());
    choices->hide();
    choices->installEventFilter(this);
}

bool DriveValueEditor::eventFilter(QObject* watched, QEvent* e) {
    const bool fromText = watched == text_;
    const bool fromList = watched == choices_;
    if (!fromText && !fromList) return ListViewEditor::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool moves = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up;
        // Returning true keeps Up and Down from also changing the box's selection. With the text
        // editor closed, these keys go to the base filter.
        if (moves && (fromList || IsOpen())) {
            page_->EditorKey(key, fromList);
            return true;
        }
        if (key == Qt::Key_Escape && fromList) {
            page_->CancelListEdit();
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        // A focus loss during the page's own key handling must not reach ListLostFocus or the base
        // filter.
        if (page_->KeyHandling()) return false;
        if (fromList) {
            // The list's own drop-down takes the focus only while it is open.
            const auto* box = qobject_cast<QComboBox*>(watched);
            const bool dropDown = static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason ||
                                  (box && box->view() && box->view()->isVisible());
            if (!dropDown) page_->ListLostFocus();
            return false;
        }
    }
    return ListViewEditor::eventFilter(watched, e);
}

}  // namespace drivepage
