#pragma once
// Port of the test database (database/): its unsaved-change check, its page's windows and the folder
// its page lists. The defaults do nothing.
#include <QString>

class QWidget;

namespace ports {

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
};

}  // namespace ports
