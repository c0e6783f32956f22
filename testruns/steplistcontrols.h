#pragma once
// What both options pages do with their steps, in one place: the model that owns them, the list that
// shows and edits them, the step graph that follows them, the "Edit RPMs" frame (Change All By, the four
// operation buttons, Insert RPM and Delete RPM) and the step count box. A step is inserted or deleted,
// the count set and every step changed by one path for both pages.
#include "core/ports/printing.h"
#include "testruns/steplistmodel.h"
#include "testruns/steplistview.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <array>
#include <functional>

class Graph;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace core {
class Shell;
}

namespace testruns {

// Where a page puts the step parts, in twips: the "Edit RPMs" frame, the tops of its two rows of
// operation buttons and their height, the top of Insert and Delete and their height; the step graph.
struct StepEditPlaces {
    QRect frame;
    int changeTops[2];
    int changeHeight;
    int buttonTop;
    int buttonHeight;
    QRect graph;
};

// The object names of a page's step parts.
struct StepPartNames {
    QString list, changeAll, graph;
};

class StepListPart : public QObject {
    Q_OBJECT
public:
    // The parts on `page`, the count chosen in `countBox` (filled by the page); an edit open on a step
    // holds the shell's edit lock.
    StepListPart(StepListModel::Kind kind, QWidget* page, QComboBox* countBox, const StepEditPlaces& places,
                 const StepPartNames& names, core::Shell* shell);

    // The parts, held here alone: the page asks for them.
    StepListModel& Model() { return model_; }
    const StepListModel& Model() const { return model_; }
    StepListView* List() const { return list_; }
    Graph* StepGraph() const { return graph_; }
    QLineEdit* ChangeAllBox() const { return changeAll_; }
    // The operation buttons, in the order of kChangeCaptions.
    const std::array<QRadioButton*, 4>& ChangeButtons() const { return change_; }
    QPushButton* InsertButton() const { return insert_; }
    QPushButton* DeleteButton() const { return remove_; }
    // The parts over which the right button opens the options menu.
    QList<QWidget*> MenuControls() const;

    // The count box's choice, or its text on Enter: the count set, new steps copying the last one.
    void CountChosen();
    // A copy of the current step after it; the count box follows.
    void Insert();
    // The current step deleted (never the last one left); the row at its place becomes current.
    void Delete();
    // Every step changed by the Change All box's amount: a 0 is refused with its message and checks no
    // button; otherwise the operation's button shows checked unless every step was left,
    // onChangeAllDone runs, and steps held or left are told.
    void ChangeAll(int operation);
    void ClearChangeButtons();
    // New Options: the default steps, the count box showing their count; a count changed is the
    // operator's (onCounted).
    void SetDefaults();
    // The count box and the graph show the model's steps (after the page was filled).
    void ShowCount();
    void SetupGraph();
    // The rows as the list shows them, for the printed listing.
    ports::ListRows Rows() const;

    // Whether the step graph loops (a test of several cycles).
    std::function<bool()> loop;
    // The most steps the configuration offers (the count box lists 1 to that many).
    std::function<int()> mostSteps;
    // The other page's operation buttons are cleared.
    std::function<void()> onChangeAllDone;
    // The operator changed the count (the count box, an insert, a delete).
    std::function<void()> onCounted;
    // The operator changed the steps (the model's edited, not while the page is filled).
    std::function<void()> onEdited;

    // Places the list at `left`, from the page's top to its foot, each column a quarter of its width.
    void PlaceList(int left);

protected:
    // Enter in the count box takes its choice as a click does.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    StepListModel model_;
    StepListView* list_;
    Graph* graph_;
    QGroupBox* frame_;
    QLineEdit* changeAll_;
    std::array<QRadioButton*, 4> change_{};
    QPushButton* insert_;
    QPushButton* remove_;
    QComboBox* countBox_;
};

}  // namespace testruns
