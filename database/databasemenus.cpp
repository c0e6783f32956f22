// The pop-up menus of the database views (and the row a right click on the list opens for them) and
// the commands on the open file: save, the save question, export, move and delete.
#include "database/databasepage.h"

#include "common/clock.h"
#include "common/olecolor.h"
#include "common/operation.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/savequestion.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/foldertreeview.h"
#include "platform/display/strip.h"
#include "widgets/menukeys.h"

#include <QDir>
#include <QPalette>
#include <QLineEdit>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {
// The callback gets the entry's place in the list, not the percentage: "30%" calls zoom(2). It is
// copied into each connection, because the entries fire after this function has returned.
QMenu* ZoomMenu(QMenu* parent, const std::function<void(int)>& zoom)
{
    QMenu* m = parent->addMenu(QStringLiteral("&Zoom"));
    // The order here is what the zoom callbacks rely on, since they receive just the index. A
    // caption added or removed also changes the loop's bound of 11.
    const char* captions[] = {"5%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"};
    for (int i = 0; i < 11; ++i)
        QObject::connect(m->addAction(QLatin1String(captions[i])), &QAction::triggered, parent, [zoom, i] { zoom(i); });
    return m;
}

// A goto of `count` places (cycles, steps): one entry each while they make a short list; past that,
// one entry that asks for the number, starting from `current`.
constexpr int kGotosListed = 40;

// Both forms number the places from 1 and hand the chosen number to `go`. `current` is asked when
// the prompt opens, not when the menu is built, so the suggested start matches the view at that
// moment.
void AddGoto(QMenu* menu, const QString& caption, const QString& what, int count, const std::function<int()>& current,
             const std::function<void(int)>& go)
{
    // A file without cycles or steps gives a count of 0. Raising it to 1 keeps the list from being
    // empty.
    count = std::max(1, count);
    if (count <= kGotosListed) {
        QMenu* list = menu->addMenu(caption);
        for (int i = 1; i <= count; ++i)
            QObject::connect(list->addAction(QString::number(i)), &QAction::triggered, menu, [go, i] { go(i); });
        return;
    }
    // Captured by value: the caption text, the count and both callbacks must outlive this call.
    QObject::connect(menu->addAction(caption + QStringLiteral("...")), &QAction::triggered, menu, [=] {
        // The view may stand outside the range, and the prompt needs a start within it: a current
        // place of 75 with a count of 60 starts at 60.
        const int start = std::clamp(current(), 1, count);
        const QString prompt = QStringLiteral("Go to %1 (1 to %2):").arg(what).arg(count);
        // A prompt left without a number leaves the view where it is.
        if (const std::optional<int> chosen = dialogs::InputWholeNumber(prompt, 1, count, start, dialogs::AppTitle()))
            go(*chosen);
    });
}

// Moving and deleting ask before they touch the file.
bool Confirmed(const QString& question)
{
    // An answer other than Yes, a closed box included, counts as a refusal.
    return dialogs::MsgBox(question, dialogs::vbYesNo | dialogs::vbQuestion, dialogs::AppTitle()) == dialogs::vbYes;
}

// Shows a finished menu, or hands it to the hook when one is set. The hook then replaces the
// menu's own loop, and the page-work check is passed over with it. Without a hook, the menu stays
// closed while page work may not start.
void Run(QMenu* menu, const std::function<void(QMenu*)>& hook, QPoint at)
{
    if (hook)
        hook(menu);
    else if (common::MayStartPageWork()) {
        // The menu's loop is a wait: nothing starts and nothing unloads inside it.
        const common::WaitScope onStack;
        // exec returns when the menu closes, and the chosen entry's command runs inside it, so the
        // wait scope covers that command too. The offset puts the corner beside the pointer: a
        // click at 100, 200 opens the menu at 102, 202.
        menu->exec(at + QPoint(2, 2));
    }
}
}  // namespace

// An unset callback, or a call while a report is printing, does nothing. Both view menus test the
// same flag and stay closed meanwhile, which keeps save, move and delete out of reach there.
void DatabasePage::PrintReport(const std::function<void()>& print)
{
    if (!print || reportPrinting_)
        return;
    // The report reads the open file while it lets events run: nothing may replace it meanwhile.
    const QScopedValueRollback<bool> busy(reportPrinting_, true);
    // The guard above puts the flag back when this returns, and also when it leaves by an
    // exception.
    print();
}

// The row keeps its file name as user data on column 0, so the path holds only as long as the list
// shows the current folder. The row must not be null.
QString DatabasePage::RowPath(const QTreeWidgetItem* row) const
{
    return QDir(CurrentFolder()).filePath(row->data(0, Qt::UserRole).toString());
}

// Makes the file the menu will act on the open one, and returns whether that worked. Callers show
// no menu on false, so a command such as delete cannot hit a file other than the row clicked.
bool DatabasePage::OpenRowForMenu(QTreeWidgetItem* row)
{
    // Compared as file infos rather than as text, so two spellings of the same location count as
    // one file.
    const auto onPage = [this](const QString& path) {
        return (CycledbFileOpen() || VTdbFileOpen()) && QFileInfo(doc_.FileName()) == QFileInfo(path);
    };
    // A click below the last row, or a list without a current row, means the file already open, if
    // there is one.
    if (!row) {
        SelectOpenRow();
        return CycledbFileOpen() || VTdbFileOpen();
    }
    const QString path = RowPath(row);
    lvDatabase->setCurrentItem(row);
    if (onPage(path)) {
        // The open file's own row (its place may have changed with a sort): nothing to open.
        basMorvanel::DatabaseItemIndex = lvDatabase->indexOfTopLevelItem(row) + 1;
        return true;
    }
    lvDatabaseItemClick(row);
    // The click may have left another file open or none, for instance when the file could not be
    // read, so the document is asked again.
    return onPage(path);
}

// Gives the keyboard the same menus as the right button in eventFilter. The difference is the row:
// the mouse takes the one under the pointer, the keys take the list's current one.
void DatabasePage::ConnectMenuKeys()
{
    widgets::OnMenuKeys(this, {lvDatabase, lvdbCheckInfo, Cycledb, ValveTraindbpic}, [this](QWidget* c, QPoint at) {
        const QPoint global = c->mapToGlobal(at);
        if (c == lvDatabase && !OpenRowForMenu(lvDatabase->currentItem()))
            return;
        if (c == lvdbCheckInfo)
            CheckInfoRowClick(lvdbCheckInfo->currentItem());
        // A chart brings its own menu; from the two lists, the view on show decides. isVisibleTo
        // looks no further up than picGraphBox, so the answer does not depend on the page itself
        // being shown.
        const bool valveTrain = c == ValveTraindbpic || (c != Cycledb && ValveTraindb->isVisibleTo(picGraphBox));
        if (valveTrain)
            ShowValveTrainMenu(c, global);
        else
            ShowCycleMenu(c, global);
    });
}

// Builds the menu anew at each call, because its counts come from the open file. The previous menu
// is deleted here and not when it closes, so its entries stay valid until the next menu is asked
// for.
void DatabasePage::ShowCycleMenu(QWidget*, QPoint at)
{
    if (!CycledbFileOpen() || reportPrinting_)
        return;
    delete lastMenu_;
    auto* menu = new QMenu(this);
    lastMenu_ = menu;
    const records::CycleInfo& h = doc_.Cycle().info;
    // The entries capture this number by value, as they run after the local reference has gone.
    const int n = h.NumberOfSteps;
    // The scroll bar counts steps from 0 while cycles count from 1. With 720 steps a cycle, a
    // scroll value of 1440 is cycle 3, and going to cycle 3 sets 1440 again. The test on n avoids
    // a division by zero.
    AddGoto(menu, QStringLiteral("Goto &Cycle"), QStringLiteral("cycle"), records::StoredCycles(doc_.Cycle()),
            [this, n] { return n > 0 ? dbScroll->value() / n + 1 : 1; },
            [this, n](int cycle) { dbScroll->setValue(n * (cycle - 1)); });
    menu->addSeparator();
    // The step is counted within the cycle on show: with the scroll bar at 1440, step 10 reads
    // position 1450.
    AddGoto(menu, QStringLiteral("Goto S&tep"), QStringLiteral("step"), n, [] { return 1; },
            [this](int step) { UpdateStripValues(dbScroll->value() + step); });
    menu->addSeparator();
    ZoomMenu(menu, [this](int i) { ChangeCycleZoomWindow(i); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Print...")), &QAction::triggered, this, [this] {
        PrintReport(onPrintCycle);
    });
    connect(menu->addAction(QStringLiteral("Print Set&up...")), &QAction::triggered, this, [this] {
        if (onPrintSetup)
            onPrintSetup();
    });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Save")), &QAction::triggered, this, [this] {
        // Asked again when the entry is chosen, since the file could have been closed after the
        // menu was built.
        if (CycledbFileOpen())
            SaveDatabaseFile();
    });
    connect(menu->addAction(QStringLiteral("Move File To Folder...")), &QAction::triggered, this, [this] { MoveFileToFolder(); });
    connect(menu->addAction(QStringLiteral("Delete File")), &QAction::triggered, this, [this] { DeleteFile(); });
    Run(menu, popupHook, at);
}

// Follows the same life cycle as the cycle menu. Its entries depend on the open test: one for each
// data step, the velocity graph if the test has it, and dynamic duration if that is enabled.
void DatabasePage::ShowValveTrainMenu(QWidget*, QPoint at)
{
    if (!VTdbFileOpen() || reportPrinting_)
        return;
    delete lastMenu_;
    auto* menu = new QMenu(this);
    lastMenu_ = menu;
    const records::ValveTrainInfo& h = doc_.ValveTrain().info;
    QMenu* rpms = menu->addMenu(QStringLiteral("&Goto RPM"));
    // A test stopped after its baseline has no data step to go to.
    rpms->setEnabled(doc_.LastColumn() >= 1);
    for (int column = 1; column <= doc_.LastColumn(); ++column) {
        // The entry carries its column and not its speed, so two steps run at the same rpm remain
        // distinct.
        connect(rpms->addAction(QString::number(doc_.Rpm(column))), &QAction::triggered, this, [this, column] {
            // Column 3 sits at scroll value 2. Setting a value the bar already has sends no
            // signal, so the step on show has to be drawn directly.
            if (dbScroll->value() != column - 1)
                dbScroll->setValue(column - 1);  // the scroll bar's change shows the step
            else
                ShowStep(column);
        });
    }
    menu->addSeparator();
    const char* kinds[] = {"Show Displac&ment Graph", "Show &Delta Graph", "Show &Combined Graphs"};
    // The place in the list is the graph type that gets stored, 0 to 2; the velocity graph below
    // takes 3. Reordering the captions would change which graph is drawn.
    for (int kind = 0; kind < 3; ++kind) {
        connect(menu->addAction(QLatin1String(kinds[kind])), &QAction::triggered, this, [this, kind] {
            if (!VTdbFileOpen())
                return;
            // Kept for later redraws, such as the one after a colour change or a file read back.
            VTdbGraphType = kind;
            NewDrawDatabaseFile(kind);
            ValveTraindb->setFocus();
        });
    }
    if (h.DoVelocity) {
        connect(menu->addAction(QStringLiteral("Show Velocity Graph")), &QAction::triggered, this, [this] {
            if (!VTdbFileOpen())
                return;
            VTdbGraphType = 3;
            DrawDatabaseFileVelocity();
        });
    }
    menu->addSeparator();
    ZoomMenu(menu, [this](int i) { ChangeValveTrainZoomWindow(i); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Print...")), &QAction::triggered, this, [this] {
        PrintReport(onPrintValveTrain);
    });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Save")), &QAction::triggered, this, [this] { SaveDatabaseFile(); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Export Data...")), &QAction::triggered, this, [this] { ExportData(); });
    connect(menu->addAction(QStringLiteral("Move File To Folder...")), &QAction::triggered, this, [this] { MoveFileToFolder(); });
    connect(menu->addAction(QStringLiteral("Delete File")), &QAction::triggered, this, [this] { DeleteFile(); });
    if (basMorvanel::EnableValveTrainDynamicDuration) {
        menu->addSeparator();
        QMenu* dd = menu->addMenu(QStringLiteral("Dynamic Duration"));
        // Caption and action both use the state at the time the menu was built, so the entry does
        // what it says.
        const bool shown = DynamicDurationShown;
        connect(dd->addAction(shown ? QStringLiteral("Hide") : QStringLiteral("Show")), &QAction::triggered, this,
                [this, shown] { ShowDynamicDuration(!shown); });
        connect(dd->addAction(QStringLiteral("Edit")), &QAction::triggered, this, [this] { DynamicDurationSetup(); });
    }
    Run(menu, popupHook, at);
}

// Writes the open file of either kind, then brings its row in the list up to date. A failure is
// reported here, so callers need no message of their own, and the list is left alone.
bool DatabasePage::SaveDatabaseFile()
{
    QString error;
    if (!doc_.Save(&error)) {
        // The edits stay in memory and the file stays marked as changed.
        dialogs::MsgBox(QStringLiteral("The file could not be saved.\r\n") + error, dialogs::vbCritical, dialogs::AppTitle());
        return false;
    }
    // The index counts from 1, so 3 means topLevelItem(2). A value outside the list means there is
    // no row to refresh.
    const int row = basMorvanel::DatabaseItemIndex;
    if (row >= 1 && row <= lvDatabase->topLevelItemCount()) {
        const records::CheckInfo& ci = doc_.CycleOpen() ? doc_.Cycle().checkInfo : doc_.ValveTrain().checkInfo;
        QTreeWidgetItem* item = lvDatabase->topLevelItem(row - 1);
        // The lookup's result is used without a check, so these two keys must exist among the
        // check-info fields.
        item->setText(0, records::FieldText(ci, *records::CheckInfoFieldByKey(QStringLiteral("TestNumber"))));
        item->setText(1, records::FieldText(ci, *records::CheckInfoFieldByKey(QStringLiteral("ObjectOfTest"))));
    }
    // Sorting comes last: the new texts may move the row, and the index above fits the order
    // before the sort.
    SortList();
    return true;
}

// Returns true when the caller may go on and replace or close the file. It goes by the document's
// change mark, so it covers cycle files as well. With restoreToolWindows false, the tool windows
// come back from here only if the caller must stop; otherwise the caller decides about them.
bool DatabasePage::CheckForChangesToVTDatabase(bool restoreToolWindows)
{
    if (!doc_.Changed())
        return true;
    ShowValveTrainToolBoxes(false);
    // Checked at the time of the call, as the page may have been hidden or the file closed while
    // the question was up.
    const auto showToolWindows = [this] {
        if (ValveTraindb->isVisibleTo(picGraphBox) && doc_.ValveTrainOpen() && isVisible())
            ShowValveTrainToolBoxes(true);
    };
    // The question names the file it means: the row clicked may be another.
    const QString subject = QStringLiteral("File %1").arg(QFileInfo(doc_.FileName()).fileName());
    const core::SaveAnswer answer = core::AskToSave({subject, [this] { return core::WrittenIf(SaveDatabaseFile()); },
                                                     basMorvanel::Exiting, [&] {
                                                         if (restoreToolWindows)
                                                             showToolWindows();
                                                     }});
    // A failed save or a cancel keeps the file open with its edits marked, and the page as it was.
    if (!core::GoesAhead(answer) && !restoreToolWindows)
        showToolWindows();
    // Reading back comes before the change mark is cleared, so memory matches the disk by the time
    // the file counts as unchanged.
    if (answer == core::SaveAnswer::Discarded)
        ReadOpenFileBack();
    // While the answer is not settled the mark stays, and the next call asks again.
    if (core::Settled(answer))
        doc_.SetChanged(false);
    return core::GoesAhead(answer);
}

// The view's tool windows are kept above other windows: they stand aside while one of the page's
// dialogs is up, and come back afterwards where the page still shows the valve-train view.
struct DatabasePage::ToolWindowsAside {
    DatabasePage& page;
    // This initialiser reads `page`, so `page` has to stay declared above it: members are
    // initialised in the order of declaration.
    const bool shown = page.frmDatabaseInfo->isVisible();
    explicit ToolWindowsAside(DatabasePage& p) : page(p)
    {
        if (shown)
            page.ShowValveTrainToolBoxes(false);
    }
    // Runs on each way out of a command, early returns included. Windows that were hidden at the
    // start stay hidden.
    ~ToolWindowsAside()
    {
        if (shown && page.isVisible())
            page.ShowValveTrainToolBoxes(true);
    }
};

// Reopens the file under its own name and as its own kind, a valve-train test at the last rpm,
// then refreshes the controls that could still show a dropped edit.
void DatabasePage::ReadOpenFileBack()
{
    // Also at an exit that may yet be called off: no dropped edit stays behind to be written later.
    // A file that cannot be read back is closed.
    const QString path = doc_.FileName();
    QString error;
    const bool read = doc_.ValveTrainOpen() ? doc_.OpenValveTrainFile(path, LastVTdbRPM, &error)
                                            : doc_.CycleOpen() && doc_.OpenCycleFile(path, basMorvanel::DatabaseVersionNumber, &error);
    if (!read) {
        // The kind is asked before the document is closed, while it can still tell.
        if (doc_.ValveTrainOpen())
            basMorvanel::VTdbFileOpen = false;
        doc_.Close();
        ClearView();
        return;
    }
    UpdateCheckInfoList();
    // The edit box holds a copy of the row's value, so it would otherwise keep showing the dropped
    // text.
    if (QTreeWidgetItem* row = lvdbCheckInfo->currentItem())
        txtVTdbCheckInfoData->setText(row->text(1));
    if (VTdbFileOpen() && isVisible())
        NewDrawDatabaseFile(VTdbGraphType);
    if (doc_.CycleOpen())
        ShowCycleFileAgain();
}

// Unlike OpenCycleFile, this keeps the selected channel and the scroll position; it renews just
// what the file's settings decide. Without chart settings there is nothing to renew.
void DatabasePage::ShowCycleFileAgain()
{
    const records::ControlInfo* r = StripChart();
    if (!r)
        return;
    // Channels count from 1, and this one indexes the file's data sets below, so it is held within
    // their number.
    const int ch = std::clamp(CycledbSelectedChannel, 1, records::kDataSets);
    StrStripChartdb->setCaption(r->DataSetDescription(ch).Trimmed().trimmed());
    StrStripChartdb->setCaptionColor(r->DataSetColor(ch));
    StrStripChartdb->SetCaptionLineColor(1, r->DataSetColor(ch));
    UpdateCycledbGraphProperties();  // the traces' widths and colours, the chart's and the scale's colours
    ShowCycledbSignal(ch);
    picCycledbGraphColor->setPalette(QPalette(common::OleToQColor(r->TrackBackColor)));
    picCycledbGridColor->setPalette(QPalette(common::OleToQColor(r->XGridColor)));
}

// Handles valve-train tests only. A cancelled dialog or a refused replacement ends it before the
// folder is remembered or a byte is written.
void DatabasePage::ExportData()
{
    if (!VTdbFileOpen())
        return;
    const ToolWindowsAside aside(*this);
    // Lasts as long as the program runs. Until an export has got past its questions, the dialog
    // starts in Configurations under the program's folder.
    static QString lastExportDirectory;
    dialogs::FileRequest r;
    r.title = QStringLiteral("Save File");
    r.folder = lastExportDirectory.isEmpty() ? QDir(basMorvanel::AppPath).filePath(QStringLiteral("Configurations"))
                                             : lastExportDirectory;
    r.filter = dialogs::QtFilter(QStringLiteral("Comma Delimited File (*.CSV)|*.CSV|All Files(*.*)|*.*"));
    r.filterIndex = 1;
    r.defaultExt = QStringLiteral("CSV");
    const QString path = dialogs::SaveFile(r);
    if (path.isEmpty() || !MayExportTo(path))
        return;
    lastExportDirectory = basMorvanel::ParseDirectory(path);
    QString error;
    if (!doc_.ExportCsv(path, basMorvanel::NumberDegreesAverageLowest, &error))
        dialogs::MsgBox(QStringLiteral("The export file could not be written.\r\n") + error, dialogs::vbCritical,
                        dialogs::AppTitle());
}

// Returns true at once for a new file or for an ending other than the two test kinds: an existing
// run.csv raises no question here, an existing C1460809.VLT does.
bool DatabasePage::MayExportTo(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    // A stored test is replaced only when the operator says so here, whatever the file dialog asked.
    const QString ending = target.suffix();
    const bool storedTest = ending.compare(QLatin1String("CYC"), Qt::CaseInsensitive) == 0 ||
                            ending.compare(QLatin1String("VLT"), Qt::CaseInsensitive) == 0;
    if (!storedTest || !target.exists())
        return true;
    // The second button is the default, so pressing Enter straight away answers No and keeps the
    // test.
    return dialogs::MsgBox(QStringLiteral("This folder already contains a stored test named \"%1\".\r\n"
                                          "Do you want to replace it with the export?")
                               .arg(name),
                           dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, dialogs::AppTitle()) ==
           dialogs::vbYes;
}

// The questions run from harmless to final: folder, confirmation, unsaved edits, and then the
// move. Leaving at one of them keeps the file in its place.
void DatabasePage::MoveFileToFolder()
{
    const QString path = doc_.FileName();
    if (path.isEmpty())
        return;
    const ToolWindowsAside aside(*this);
    const QString folder =
        basMorvanel::BrowseForDirectory(window(), QStringLiteral("Please select a folder."), CurrentFolder());
    if (folder.isEmpty())
        return;
    if (!Confirmed(QStringLiteral("Are you sure you want to move %1 to\r\n%2?").arg(OpenFileTitle(), folder)))
        return;
    // Unsaved edits go with the file or are dropped, as the operator answers; a cancel or a failed
    // save keeps the file where it is.
    if (!CheckForChangesToVTDatabase())
        return;
    // Filled by the call but not read: AfterMoveOrDelete judges the outcome by whether the old
    // path still exists.
    int32_t result = 0;
    basMorvanel::ShellFileOperation(path, QDir(folder).filePath(QFileInfo(path).fileName()), result, basMorvanel::FO_MOVE);
    AfterMoveOrDelete(path);
}

// Asks no save question of its own, since unsaved edits are of no use once the file is in the
// trash.
void DatabasePage::DeleteFile()
{
    const QString path = doc_.FileName();
    if (path.isEmpty())
        return;
    const ToolWindowsAside aside(*this);
    if (!Confirmed(QStringLiteral("Are you sure you want to send %1 to the trash?").arg(OpenFileTitle())))
        return;
    int32_t result = 0;
    basMorvanel::ShellFileOperation(path, QString(), result, basMorvanel::FO_DELETE);
    AfterMoveOrDelete(path);
}

// Gives the questions a name the operator can recognise: "C1460809.VLT" (Stock cam), or just the
// quoted file name when the description is blank.
QString DatabasePage::OpenFileTitle() const
{
    const QString name = QStringLiteral("\"%1\"").arg(QFileInfo(doc_.FileName()).fileName());
    const records::CheckInfo& ci = doc_.CycleOpen() ? doc_.Cycle().checkInfo : doc_.ValveTrain().checkInfo;
    const QString description = records::FieldText(ci, *records::CheckInfoFieldByKey(QStringLiteral("TestNumber"))).trimmed();
    return description.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, description);
}

// A file still at its old path means the operation failed, was cancelled, or moved it to the
// folder it was in. The page then keeps it open with its row.
void DatabasePage::AfterMoveOrDelete(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    LoadDatabaseInfo(CurrentFolder());
    CloseOpenFile();
}
