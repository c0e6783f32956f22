#pragma once
// The drive page's in-place editor: the program's list editor for the text box, with the page's
// drop-down list beside it. Enter, Down and Up in either editor go to the page, which commits and
// opens the editor the next row needs; Esc closes either editor and commits nothing. Focus changes
// made while the page handles a key belong to that key and commit nothing.
#include "widgets/listvieweditor.h"

#include <QPointer>

class QComboBox;

namespace drivepage {

class DrivePage;

class DriveValueEditor : public ListViewEditor {
    Q_OBJECT
public:
    // The editors become children of the list's viewport, hidden until a row is edited.
    DriveValueEditor(QTreeWidget* list, QLineEdit* text, QComboBox* choices, DrivePage* page);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DrivePage* page_;
    QPointer<QObject> text_;
    QPointer<QObject> choices_;
};

}  // namespace drivepage
