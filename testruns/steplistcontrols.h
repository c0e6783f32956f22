#pragma once
// What both options pages do around their step list's model: the "Edit RPMs" frame (Change All By,
// the four operation buttons, Insert RPM and Delete RPM), the step of the list's current row, a
// change of every step, a typed RPM committed, the row chosen after a delete.
#include "testruns/steplistmodel.h"

#include <QRect>
#include <array>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace testruns {

struct StepEditFrame {
    QGroupBox* frame = nullptr;
    QLineEdit* changeAll = nullptr;
    std::array<QRadioButton*, 4> change{};
    QPushButton* insert = nullptr;
    QPushButton* remove = nullptr;
};

// Where a page puts the frame's parts, in twips: the frame, the tops of the two rows of operation
// buttons and their height, the top of Insert and Delete and their height.
struct StepEditPlaces {
    QRect frame;
    int changeTops[2];
    int changeHeight;
    int buttonTop;
    int buttonHeight;
};

StepEditFrame MakeStepEditFrame(QWidget* parent, const StepEditPlaces& places, const QString& changeAllName);

// The step (from 1) of the list's current row; 0 with none.
int CurrentStep(const QTreeWidget* list);
// After step k was deleted the row at its place is current (the first row keeps the list's own).
void SelectAfterDelete(QTreeWidget* list, int k);
// Clears the four operation buttons.
void ClearChangeButtons(const std::array<QRadioButton*, 4>& buttons);

// Every step changed by the Change All box's amount: a 0 is refused with its message and checks no
// button; otherwise the operation's button shows checked unless every step was left, `done` runs,
// and steps held or left are told.
void ChangeAllSteps(StepListModel& steps, const StepEditFrame& frame, int operation, const std::function<void()>& done);

// The in-place editor's RPM committed into row `row`'s RPM cell: a speed from 1 to the working
// maximum (a fraction rounded) is typed into the model, anything else refused with its message and
// the cell keeps what it showed.
void CommitStepRpm(QTreeWidget* list, QLineEdit* editor, int row, StepListModel& steps);

}  // namespace testruns
