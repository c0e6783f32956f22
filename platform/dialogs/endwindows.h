#pragma once
// Ending open windows with the answer Esc gives, for the session's end and for a dialog's close box:
// nothing on disk changes that the operator did not confirm.
class QAbstractButton;
class QMessageBox;
class QWidget;

namespace dialogs {

// The button a message box's Esc clicks (its escape button, Cancel, its only button, a button that
// rejects, one that says no), else null.
QAbstractButton* EscapeAnswer(const QMessageBox& box);
// Closes every item editor open inside the window as Esc does: a rename half typed is dropped, never
// committed.
void DropItemEdits(QWidget* window);
// Drops the item edits open in a dialog when it closes or hides, whatever closes it (its close box).
void DropItemEditsOnClose(QWidget& dialog);
// The same for Qt's own file dialogs that open from inside the dialog (the print dialog's file
// browser), for as long as the dialog lives.
void DropNestedItemEditsOnClose(QWidget& dialog);

// A box whose Esc ends it without a button, so that its caller takes its closed answer: a plain
// reject() is its Esc answer.
inline constexpr char kEscRejects[] = "morvanelEscRejects";

}  // namespace dialogs
