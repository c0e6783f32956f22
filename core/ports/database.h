#pragma once
// Port of the test database (database/): its unsaved-change check and its page's windows. The
// defaults do nothing.
class QWidget;

namespace ports {

class Database {
public:
    virtual ~Database() = default;
    virtual void CheckForChangesToVTDatabase() {}
    // Entering the Database page: deselect the file list, clear the graph, show the cursor window.
    virtual void EnterPage() {}
    virtual QWidget* DatabaseInfo() { return nullptr; }
    virtual void UnloadWindows() {}
};

}  // namespace ports
