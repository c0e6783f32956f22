#pragma once
// The small About dialog that the graph, INI value and splitter libraries show, and the routine that
// centres a window over the main window.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace common {

// Places the window, size unchanged, in the middle of the main window (the top of its owners, or
// without one shown the largest plain window shown), whole on the work area; with no main window
// shown, in the middle of the work area.
void CenterForm(QWidget* window);
// The main window that CenterForm centres `window` over; null when none is shown.
const QWidget* MainWindowOf(const QWidget* window);
// The outer size `window` shows at: its frame's, or before it is shown, its size with the frame
// that `shown` (a window of the same kind, shown) has around its own.
QSize FrameSize(const QWidget* window, const QWidget* shown);
// The position CenterForm gives a window of the size w x h in the work area (pixels).
QPoint CenteredPosition(const QRect& workArea, int w, int h);

class AboutQuendoInc : public QDialog {
    Q_OBJECT
public:
    // name: "Graph ", "Cordalis ", "Splitter "; the label reads name + major + "." + minor.
    AboutQuendoInc(const QString& name, int major, int minor, QWidget* parent = nullptr);
    QString VersionLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    QLabel* AboutIcon;
    QLabel* AboutVersionLabel;
    QPlainTextEdit* Text1;
    QPushButton* btnOk;
};

// Creates the dialog, shows it modally with no owner (through common::ExecModal) and releases it.
void ShowAbout(const QString& name, int major, int minor);

}  // namespace common
