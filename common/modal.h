#pragma once
// Every modal window of the program is run through here, so tests can run one without blocking.
// platform/dialogs installs its scripted runner in tests.
#include <functional>

class QDialog;

namespace common {

using ModalRunner = std::function<int(QDialog&)>;

// Shows the dialog modally and returns its result (ShowAbove, or the installed runner's answer).
int ExecModal(QDialog& dialog);
// Shows the dialog modally above every window of the program, the topmost tool windows included.
int ShowAbove(QDialog& dialog);
// Installs a runner; an empty one restores QDialog::exec. Returns the previous runner.
ModalRunner SetModalRunner(ModalRunner runner);

// Marks a modal window (a dialog, a message box) as open for its lifetime; ExecModal and the dialog
// seam's boxes hold one. Input kept during an exchange before the box opens is handed out first.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};
// A modal window is open: the code that showed it has not gone on yet.
bool ModalOpen();

// From the end of the user's session on no modal window opens: every one asked for takes its closed
// answer at once. RefuseModals(false) shows them again.
void RefuseModals(bool refuse);
bool ModalsRefused();
// The one way a modal window (a dialog, a message box, a common dialog) is shown: show() runs counted
// as an open modal window, unless modal windows are refused, when `refused` is the answer.
template <typename R, typename F>
R ShowModal(R refused, F&& show) {
    if (ModalsRefused()) return refused;
    const ModalScope open;
    return show();
}

}  // namespace common
