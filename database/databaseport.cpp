/*
 * Places one database page in the shell's pane and turns the shell's calls into calls on that
 * page. Printing leaves the page through callbacks set once at construction. A polled timer can
 * supply the first folder until it succeeds or a folder is given directly. The running test's data
 * window is made on first opening and then reused, pulling its numbers through a stored function.
 */
#include "database/databaseport.h"

#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "database/databasepage.h"
#include "database/frmdebug.h"
#include "platform/display/strip.h"

#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

DatabasePort::DatabasePort(QWidget* host, ports::Printing* printing) : page_(new DatabasePage(host))
{
    if (host) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page_);
    }
    if (!printing)
        return;
    // The callbacks capture the page and the printing pointer, not the port, so printing has to
    // outlive the page's use of them.
    DatabasePage* page = page_;
    page->onPrintCycle = [page, printing] { printing->PrintCycle(page->Document(), page->CycleViewForPrinting()); };
    page->onPrintValveTrain = [page, printing] {
        printing->PrintValveTrain(page->Document(), page->ValveTrainViewForPrinting());
    };
    page->onPrintSetup = [printing] { printing->PrintSetup(); };
}

// The navigation bar's click: the tool windows stay hidden after the question (the bar closes them
// next) and the check-info list is emptied, unless the save failed and the page stays.
bool DatabasePort::CheckForChangesToVTDatabase()
{
    if (!page_->CheckForChangesToVTDatabase(false))
        return false;
    page_->lvdbCheckInfo->clear();
    return true;
}

void DatabasePort::EnterPage()
{
    page_->lvDatabase->setSelectionMode(basMorvanel::EnableValveTrainOverlay ? QAbstractItemView::ExtendedSelection
                                                                            : QAbstractItemView::SingleSelection);
    // The page comes back with no file selected: nothing of the last one stays shown.
    page_->lvDatabase->clearSelection();
    page_->CloseOpenFile();
    page_->ShowValveTrainToolBoxes(true);
    basMorvanel::SetTopMost(page_->frmDatabaseInfo, true);
}

void DatabasePort::ShowDataFolder(const QString& folder)
{
    // Ends a start-up poll still pending; its next successful tick would replace this folder with
    // the last one.
    if (startUp_)
        startUp_->stop();
    page_->ShowFolder(folder);
}

void DatabasePort::ShowLastFolderAfterStartUp(std::function<bool()> loadCompleted)
{
    if (!startUp_) {
        startUp_ = new QTimer(page_);
        startUp_->setInterval(50);
    }
    // The timer is reused, so the connection of an earlier call is dropped first; otherwise both
    // checks would run on each tick.
    startUp_->disconnect();
    // The timer and the page belong to the window, so the check needs nothing of the port.
    QObject::connect(startUp_, &QTimer::timeout, page_,
                     [page = page_, timer = startUp_, loadCompleted = std::move(loadCompleted)] {
                         // An empty function counts as not loaded, so the timer goes on ticking
                         // until ShowDataFolder stops it.
                         if (!loadCompleted || !loadCompleted())
                             return;
                         timer->stop();
                         const QString& last = basMorvanel::DatabaseLastDirectory;
                         page->ShowFolder(last.isEmpty() ? basMorvanel::AppPath : last);
                     });
    startUp_->start();
}

QWidget* DatabasePort::DatabaseInfo()
{
    // isVisibleTo asks whether the view would show if the graph box did, so the answer holds while
    // the page itself is hidden.
    return page_->ValveTraindb->isVisibleTo(page_->picGraphBox) ? page_->frmDatabaseInfo : nullptr;
}

void DatabasePort::UnloadWindows() { page_->UnloadToolWindows(); }

void DatabasePort::SetDynamicDurationLevels(std::function<std::array<float, 8>*()> where)
{
    page_->SetDynamicDurationLevels(std::move(where));
}

QWidget* DatabasePort::ShowRunningValveTrainData(std::function<ports::RunningValveTrainData()> data, bool open,
                                                 const core::ToolWindowRoom& room)
{
    frmDebug* w = runningData_;
    // A window already showing this data is refreshed whatever open says; open only decides
    // whether one is brought up.
    if (w && w->ShowingValveTrainInfo()) {
        w->UpdateInfo(true);
    } else if (open) {
        if (!w) {
            // Raw counts only, under the test's own header lines.
            auto source = [data = std::move(data)] {
                // Fetched anew on each call of the source, so a refresh sees the test's present
                // state.
                const ports::RunningValveTrainData running = data();
                ValveTrainFileData d;
                d.database = false;
                d.info = running.info;
                // With 8 steps the last column is 7.
                d.lastColumn = running.info.NumberOfSteps - 1;
                d.columnRpm = running.columnRpm;
                d.raw = running.raw;
                return d;
            };
            QWidget* owner = page_->window();
            // data is moved in only here; a window that already exists keeps the function it was
            // made with.
            runningData_ = w = new frmDebug(std::move(source), owner);
        }
        w->Open(page_->window(), &room);
    }
    return w;
}
