#pragma once
// The pause dialog of a real-time cycle test: a warning, "Abort Test" and "Continue", both disabled
// until the drive has stopped. It answers by its signals; the pause acts on them (and asks before an
// abort).
#include <QDialog>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace testruns {

class frmPauseTest : public QDialog {
    Q_OBJECT
public:
    explicit frmPauseTest(QWidget* parent = nullptr);

    // The load state: both buttons disabled.
    void Prepare();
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

signals:
    void continueAnswered();
    // The window stays up, its buttons disabled, under the question that follows.
    void abortAnswered();
};

}  // namespace testruns
