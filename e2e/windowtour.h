#pragma once
// The program's windows one by one, built in this process on a copy of the shipped data folder with a
// cycle and a valve-train test stored in it: the main window on each page together with the tool
// windows that page opens, then each dialog and each other tool window. Shared by the widget-fit
// test, the tool-window placement test and the screenshot program.
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace tour {

// One window of the tour: its name (the page or dialog, "Database - Data Information..."), the window,
// and for a page the tool windows shown with it.
struct Stop {
    QString name;
    QWidget* window = nullptr;
    QList<QWidget*> toolWindows;
    QRect bar;  // the main window's navigation bar on the screen (empty for a dialog)
};

// Runs the tour in `dataDir` (an empty folder the data folder is copied into), calling visit at each stop.
// A page's stop shows the main window; a dialog's shows the dialog, not modal. False when the program
// did not load.
bool Run(const QString& sourceDataDir, const QString& dataDir, const std::function<void(const Stop&)>& visit);

}  // namespace tour
