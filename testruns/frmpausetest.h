#pragma once
// The pause dialog of a real-time cycle test: a warning, "Abort Test" and "Continue", both disabled
// until the drive has stopped. The answer goes to the pause timer's poll, which asks before an abort.
#include <QDialog>
#include <functional>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace testruns {

class frmPauseTest : public QDialog {
    Q_OBJECT
public:
    explicit frmPauseTest(QWidget* parent = nullptr);

    // The load state: answer 0, buttons disabled; onContinue and onAbort run when a button is pressed.
    void Prepare(int* answer, std::function<void()> onContinue, std::function<void()> onAbort);
    // The drive has stopped: both buttons may be pressed; Return presses Continue.
    void EnableButtons();

    QPushButton* btnAbort = nullptr;
    QPushButton* btnContinue = nullptr;
    QLabel* lblWarning = nullptr;

protected:
    // The window has no close box; a close message, Alt+F4 or Esc leaves it up: the paused test
    // ends only by "Abort Test", "Continue" or Stop.
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}

private:
    void Answer(int value);
    int* answer_ = nullptr;
    std::function<void()> onContinue_;
    std::function<void()> onAbort_;
};

}  // namespace testruns
