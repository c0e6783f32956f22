#pragma once
// The database subsystem as the shell sees it: the page placed in its host pane, the unsaved-change
// question, entering the page and its read-out window, and the folder the page lists.
#include "core/ports/database.h"
#include "core/ports/printing.h"

#include <QPointer>
#include <array>
#include <functional>

class DatabasePage;
class frmDebug;
class QTimer;
class QWidget;

class DatabasePort : public ports::Database {
public:
    // The page is made inside host (the shell's "Database" pane), filling it. Its "Print..." and
    // "Print Set&up..." go to printing (nothing without one).
    explicit DatabasePort(QWidget* host, ports::Printing* printing = nullptr);

    bool CheckForChangesToVTDatabase() override;
    void EnterPage() override;
    QWidget* DatabaseInfo() override;
    void UnloadWindows() override;
    void ShowDataFolder(const QString& folder) override;
    QWidget* ShowRunningValveTrainData(std::function<ports::RunningValveTrainData()> data, bool open,
                                       const core::ToolWindowRoom& room) override;

    // Points the folder tree at DatabaseLastDirectory (the program folder when empty) as soon as
    // loadCompleted() reads true, checked while window events run; for a shell whose start-up does
    // not call ShowDataFolder itself.
    void ShowLastFolderAfterStartUp(std::function<bool()> loadCompleted);

    // Where the page finds the eight dynamic-duration lift levels (the valve-train configuration in
    // force); null or unset, the page keeps its own.
    void SetDynamicDurationLevels(std::function<std::array<float, 8>*()> where);

    DatabasePage& Page() { return *page_; }

private:
    DatabasePage* page_;
    QTimer* startUp_ = nullptr;
    QPointer<frmDebug> runningData_;  // the running test's data window, once opened
};
