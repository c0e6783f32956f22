#pragma once
// Layout helpers shared by the tool boxes: places in twips, a captioned button, an LED read-out in a
// framed box with its label below.
#include <QColor>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QWidget;
class QToolButton;
namespace display {
class NumLED;
}

namespace testruns {

// Sets a widget's geometry from twips.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
// A captioned button that marks where the focus is (a frame of kFocusMarkWidth in the highlight
// colour) whenever it has the focus.
QToolButton* MakeToolButton(QWidget* parent, const QString& caption, const QString& tip, int left, int top, int width,
                            int height);
inline constexpr int kFocusMarkWidth = 2;
// A disabled entry on the window's grey with grey text, not a white box a shade off the enabled one.
void ShowDisabledPlainly(QLineEdit* entry);
inline const QColor kDisabledEntryBack{0xC0, 0xC0, 0xC0};
inline const QColor kDisabledEntryText{0x80, 0x80, 0x80};
// The step controls of a tool box (Next, Prev, the RPM entry, Collect Data), enabled while a step may
// be asked. The box's focus rests on the box itself until the operator moves it (a click on an
// enabled control, Tab), so that the box's activation gives it to no button. A control disabled with
// the focus hands it to the box too, not on down the tab order to Stop, where a key meant for the
// control (Enter after a typed speed, Space) would stop the test; the focus goes back to it when it
// is enabled again, unless the operator has moved it meanwhile.
class StepControlsFocus {
public:
    explicit StepControlsFocus(QWidget* box) : box_(box) {}
    void SetEnabled(QWidget* control, bool enabled);

private:
    QWidget* box_;
    QPointer<QWidget> parkedFrom_;
};
// The steps a tool box walks, asked of the configuration in force every time: their count, their
// captions (the speed that goes out for a step) and whether a step may be asked from the box now: from
// the first step asked to the reset, while the run allows it (the run's phase says whether a test is
// under way).
class ToolBoxSteps {
public:
    ToolBoxSteps(std::function<const std::vector<int16_t>&()> table, std::function<int()> count,
                 std::function<bool()> runAllows)
        : table_(std::move(table)), count_(std::move(count)), runAllows_(std::move(runAllows)) {}
    // The steps in use.
    int Count() const { return count_(); }
    // The speed that goes out for the step; 0 for no step.
    int Rpm(int step) const;
    // That speed as a button shows it; blank for no step.
    QString Text(int step) const;
    // The caption of Next at `step`: the following step's speed, blank at the last step.
    QString NextText(int step) const { return step + 1 <= Count() ? Text(step + 1) : QString(); }
    bool Free() const { return open_ && runAllows_(); }
    // A test begins; its first step was asked; the test was reset.
    void Starting() { open_ = false; }
    void Opened() { open_ = true; }
    void Reset() { open_ = false; }

private:
    std::function<const std::vector<int16_t>&()> table_;
    std::function<int()> count_;
    std::function<bool()> runAllows_;
    bool open_ = false;
};
// A read-out in a frame at (left, top) of 1035 x 735 twips with its caption under the digits.
display::NumLED* MakeReadout(QWidget* parent, const QString& caption, const QString& tip, int left, int top);
// The tool window's look: a tool window that stays out of the task bar, whose close box does
// nothing while a test is in hand.
void MakeToolWindow(QWidget* w, const QString& caption, int width, int height);
// The words a paused test adds to the captions.
inline const QString kPausedCaption = QStringLiteral(" - Paused");
// Keeps `tool` where it stands against `mainWindow` when that window is moved or sized: in each
// direction it follows the main window's nearer edge, so a box beside the window stays beside it and
// one over a corner of the page stays over that corner. Where that would take it off the screen,
// `placeAnew` places it as at its opening.
void FollowMainWindow(QWidget* tool, QWidget* mainWindow, std::function<void()> placeAnew);

}  // namespace testruns
