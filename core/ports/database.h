#pragma once
// Port of the test database (database/): its unsaved-change check, its page's windows, the folder
// its page lists and the data window over a running valve-train test. The defaults do nothing.
#include "core/toolplacement.h"
#include "records/valvetraininfo.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace ports {

// A running valve-train test's samples as its data window shows them: the options in force, one
// column per configured step headed by its RPM as the test stores it, raw counts only.
struct RunningValveTrainData {
    records::ValveTrainInfo info;
    std::vector<int16_t> columnRpm;  // heading of step column c at index c
    std::function<int16_t(int column, int degree)> raw;
};

class Database {
public:
    virtual ~Database() = default;
    // The save question of the open data file; false when a save failed (the action that asked stops).
    virtual bool CheckForChangesToVTDatabase() { return true; }
    // Entering the Database page: deselect the file list, clear the graph, show the cursor window.
    virtual void EnterPage() {}
    virtual QWidget* DatabaseInfo() { return nullptr; }
    virtual void UnloadWindows() {}
    // Points the page's folder tree at folder, which lists its data files: at the end of the start-up
    // with the last folder used, and by the test runs after they wrote a data file into folder. The
    // tree re-reads the folder on every call, also when it shows that folder already.
    virtual void ShowDataFolder(const QString& /*folder*/) {}
    // The running test's data window ("ValveTrain File Data"): refilled from `data` when it shows the
    // test, else opened and filled when `open`, in `room` (clear of the valve-train page's chart and
    // of the other tool windows). Returns the window (nullptr when there is none).
    virtual QWidget* ShowRunningValveTrainData(std::function<RunningValveTrainData()> /*data*/, bool /*open*/,
                                               const core::ToolWindowRoom& /*room*/) {
        return nullptr;
    }
};

}  // namespace ports
