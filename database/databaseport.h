#pragma once
// The database subsystem as the shell sees it: the page placed in its host pane, the unsaved-change
// question, entering the page and its read-out window.
#include "core/ports/database.h"
#include "core/ports/printing.h"

#include <functional>

class DatabasePage;
class QWidget;

class DatabasePort : public ports::Database {
public:
    // The page is made inside host (the shell's "Database" pane), filling it.
    explicit DatabasePort(QWidget* host);

    void CheckForChangesToVTDatabase() override;
    void EnterPage() override;
    QWidget* DatabaseInfo() override;
    void UnloadWindows() override;

    DatabasePage& Page() { return *page_; }
    // Where the page's "Print..." and "Print Set&up..." go (asked at each print).
    void SetPrinting(std::function<ports::Printing*()> printing);

private:
    DatabasePage* page_;
    bool folderSet_ = false;
};
