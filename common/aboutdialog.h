#pragma once
// The small About dialog that the graph, INI value and splitter libraries show, and the routine that
// centres a window in the desktop work area.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace common {

// Places the window in the middle of the desktop work area of its screen, size unchanged.
void CenterForm(QWidget* window);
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
