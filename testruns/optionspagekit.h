#pragma once
// Pieces both options pages use: the step graph set-up, the "click" of a list box
// (a change of its choice, by code or by the operator, and the operator choosing the item already
// shown), places in twips, and the right-button hook to the options menu.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class Graph;
class QWidget;
class QLabel;

namespace testruns {

// The captions of the step-change buttons, in the order of their indices.
inline constexpr const char* kChangeCaptions[] = {"Multiply", "Divide", "Add", "Subtract"};
// The steps of New Options on both pages.
inline const std::vector<int16_t> kDefaultSteps{1000, 2000, 3000, 4000, 5000};

QRect TwipsRect(int left, int top, int width, int height);
QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& place, bool rightAligned);

// The note of an options page whose configuration file was not read: the page shows the defaults, not
// the file. Made hidden; it stands at the page's foot below the step graph (PlaceGraphAtFoot).
QLabel* MakeNotReadNote(QWidget* page, const QString& name);
// Shows the note, naming the file, while the file in use at path is not read (common::FileNotRead);
// hides it once the file is read or saved whole.
void ShowNotReadNote(QLabel* note, const QString& path);
// The step graph reaches down to the page's foot, or to the note standing there, as wide as the graph.
void PlaceGraphAtFoot(QWidget* graph, QLabel* note, int minHeight);

// Calls `click` for every change of the box's choice and when the operator chooses the item shown.
void OnClick(QComboBox* box, std::function<void()> click);
// Fills an empty box with the numbers first..last; does nothing when the box has items.
void FillNumbers(QComboBox* box, int first, int last);
// Selects the item whose text is the number; no item when none has it.
void SelectNumber(QComboBox* box, long long number);

// The step graph: one red data set of n points (i, rpm[i]) on black, white grid lines at every tenth
// of maxRPM; the scale runs a tenth higher, so that a step at maxRPM stands below the frame's top.
inline constexpr int kStepGraphGridLines = 10;
void SetupStepGraph(Graph* graph, int n, const std::vector<int16_t>& rpm, int32_t maxRPM, bool loop);
void SetStepGraphPoints(Graph* graph, int n, const std::vector<int16_t>& rpm);

// Installs a filter that calls menu(control, position) when the right button is released over one of
// the controls (or its viewport), and when the Menu key or Shift+F10 is pressed with the focus on or in one.
void OnRightRelease(QObject* owner, const QList<QWidget*>& controls, std::function<void(QWidget*, QPoint)> menu);

}  // namespace testruns
