#pragma once
// The "ValveTrain File Data" window: the header values and every stored sample of valve-train data as
// text, either of the file open on the database page or of the test being run. The table shows raw
// counts or lift values (a double click switches); a click on a row hands its degree on.
#include "core/toolplacement.h"
#include "records/valvetraininfo.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// What the window shows.
struct ValveTrainFileData {
    bool database = true;  // the opened file (header texts as stored) or the running test
    records::ValveTrainInfo info;
    int lastColumn = 0;                 // step columns 0..lastColumn
    std::vector<int16_t> columnRpm;     // heading of column c at index c
    std::function<int16_t(int column, int degree)> raw;
    // Lift of a sample; none when it cannot be computed. Unset: the lift cells stay empty.
    std::function<std::optional<float>(int column, int degree)> lift;
};

class frmDebug : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ShowingValveTrainInfo READ ShowingValveTrainInfo)
public:
    using Source = std::function<ValveTrainFileData()>;
    explicit frmDebug(Source source, QWidget* parent = nullptr);

    QListWidget* lstDebugInfo;
    QTreeWidget* lvDebugInfo;

    // Refills the header lines, raw mode on, then the table; nothing when infoTypeValveTrain is false.
    void UpdateInfo(bool infoTypeValveTrain);
    // Rebuilds the table's columns and rows from the source in the present mode.
    void SetupDataHeaders();
    bool RawMode() const { return rawMode_; }
    // The table's double click: raw counts and lift values change places.
    void ToggleMode();
    // The heading click: sorts by the column's text, the order switching at every click (the first
    // click sorts descending).
    void SortByColumn(int column);

    // Opens the window at the saved place and size, on top, filled; the window is then showing. The
    // place is kept off the navigation bar of owner's main window; with no saved place and a room, it
    // opens in that room, clear of the other tool windows.
    void Open(const QWidget* owner = nullptr, const core::ToolWindowRoom* room = nullptr);
    bool ShowingValveTrainInfo() const { return showing_; }

    // The clock behind the running test's date and time lines.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // A row clicked: its degree.
    std::function<void(double degree)> onDegreeClicked;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void KeepGeometry();

    Source source_;
    bool rawMode_ = true;
    bool ascending_ = true;
    bool showing_ = false;
};
