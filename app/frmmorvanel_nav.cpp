// Navigation bar and page switching of the main window.
#include "app/frmmorvanel.h"

#include "core/basmorvanel.h"
#include "core/cerrhandler.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "app/settingspage.h"
#include "core/signalscan.h"
#include "common/clock.h"
#include "common/operation.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/gtgrouplist.h"
#include "records/valvetrainanalysis.h"
#include "widgets/windowkeys.h"

#include <QKeySequence>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

using namespace basMorvanel;

namespace {
const QString kCaptionTest = QStringLiteral("Morvanel - Test");

struct NavItem {
    const char* caption;
    int picture;
    int number;
    bool whileRunning;  // also added when the bar is built for a running test
    bool needsDrive;    // left out in valve-train-only mode
};
// The bar's items in order; the numbers count as if Cycle were present.
constexpr NavItem kItems[] = {
    {"Cycle", 1, 1, false, true},        {"Valve Train", 2, 2, false, false}, {"Database", 9, 3, false, false},
    {"Start", 3, 4, true, false},        {"Pause", 4, 5, true, false},        {"Stop", 5, 6, true, false},
    {"Configuration", 6, 7, false, false}, {"Check Info", 7, 8, false, false}, {"Drive", 12, 2, false, true},
    {"Edit Reg", 13, 3, false, false},   {"Exit", 14, 4, false, false},
};
constexpr const char* kPictures[] = {
    "\\images\\cycle.bmp", "\\images\\vt.bmp",      "\\images\\Start.bmp",   "\\images\\Pause.bmp",
    "\\images\\Stop.bmp",  "\\images\\wrench.bmp",  "\\images\\Check.bmp",   "\\images\\Tests.bmp",
    "\\images\\Screens.bmp", "\\images\\dbCheck.bmp", "\\images\\printer.bmp", "\\images\\Drive.bmp",
    "\\images\\RegEdit.bmp", "\\images\\exit.bmp"};

bool DriveConnected(frmMorvanel& f) { return f.Ui().Drive && f.Ui().Drive->DriveConnected(); }
}  // namespace

void frmMorvanel::LoadGroupList(bool runningTest) {
    GTList->SetColorSetting(0xFF00FF);
    GTList->SetSwitch(true);
    for (int i = GTList->GroupCount() - 1; i >= 0; --i) GTList->RemoveGroup(i);
    if (!runningTest) {
        GTList->ClearPictures();
        for (const char* pic : kPictures) {
            const QString path = common::ResolvePath(AppPath, QString::fromLatin1(pic));
            if (!GTList->AddPicture(path))
                throw common::VbError(common::VbError::FileNotFound, QStringLiteral("File not found: ") + path);
        }
    }
    GTList->AddGroup(QStringLiteral("Test"), 2, 0);
    for (const NavItem& it : kItems) {
        if (runningTest && !it.whileRunning) continue;
        if (it.needsDrive && ValveTrainOnlyNoDrive) continue;
        GTList->AddItem(QString::fromLatin1(it.caption), it.picture, it.number);
    }
    common::DoEvents();
}

void frmMorvanel::BuildTestKeys() {
    // Pause has a key of its own, as a test's stop has Esc.
    GTList->SetItemKey(QStringLiteral("Pause"), QKeySequence(Qt::Key_Pause));
    // The window key on a test page puts the keys on the page's tool box, and there brings them back.
    widgets::OnWindowKey(picCycle, [this] { return ports_.runs->CycleToolbox(); });
    widgets::OnWindowKey(picValveTrainBox, [this] { return ports_.runs->ValveTrainToolbox(); });
}

void frmMorvanel::ArmStop() {
    ports_.runs->RequestStop(ports::StopReason::Operator);
    // The bar shows the stop at once, also when it was armed inside an exchange (from the next pump).
    QMetaObject::invokeMethod(GTList, [bar = GTList] { bar->RefreshEnabled(); }, Qt::QueuedConnection);
}

// ---- The page table ------------------------------------------------------------------------------

void frmMorvanel::BuildPageTable() {
    using K = PageRow::Kind;
    // Rows in the order their clear-up and unsaved-change questions run; a new page is a new row.
    pages_ = {
        {QStringLiteral("Cycle"), K::TestPage, picCycle, [this](bool) { EnterCycle(); }, {}, {}},
        {QStringLiteral("Valve Train"), K::TestPage, picValveTrainBox, [this](bool) { EnterValveTrain(); }, {}, {}},
        {QStringLiteral("Configuration"), K::TestPage, picConfiguration, [this](bool) { EnterConfiguration(); }, {},
         [this] {
             return ports_.screens->CheckForChangesToScreen() && ports_.runs->CheckChangesCycleOptions() &&
                    ports_.runs->CheckChangesValveTrainOptions();
         }},
        {QStringLiteral("Check Info"), K::TestPage, picCheckInfo, [this](bool again) { EnterCheckInfo(again); },
         [this] { ports_.checks->ClearCheckInfoScreen(); }, [this] { return ports_.checks->CheckChangesCheckInfo(); }},
        {QStringLiteral("Edit Reg"), K::OptionsPage, picRegistry, [this](bool) { EnterEditReg(); }, {},
         [this] { return CheckChangesRegInfo(); }},
        {QStringLiteral("Database"), K::TestPage, picDatabase, [this](bool) { EnterDatabase(); }, {},
         [this] { return ports_.db->CheckForChangesToVTDatabase(); }},
        {QStringLiteral("Drive"), K::OptionsPage, picDrive, [this](bool) { EnterDrive(); }, {},
         [this] { return ports_.drive->CheckForChangesToDriveDatabase(); }},
        {QStringLiteral("Start"), K::TestCommand, nullptr, [this](bool) { StartTest(); }, {}, {}},
        {QStringLiteral("Pause"), K::TestCommand, nullptr, [this](bool) { PauseTest(); }, {}, {}},
        {QStringLiteral("Stop"), K::TestCommand, nullptr, {}, {}, {}},  // armed before the questions
        {QStringLiteral("Exit"), K::Command, nullptr, [this](bool) { ExitProgram(); }, {}, {}},
    };
}

const frmMorvanel::PageRow* frmMorvanel::FindPage(const QString& caption) const {
    for (const PageRow& row : pages_)
        if (row.caption == caption) return &row;
    return nullptr;
}

bool frmMorvanel::StopActs() {
    return (DriveConnected(*this) || ValveTrainOnlyNoDrive) && (picCycle->isVisible() || picValveTrainBox->isVisible()) &&
           (TestRunning() || TestPaused());
}

bool frmMorvanel::PauseActs() {
    return DriveConnected(*this) && (picCycle->isVisible() || picValveTrainBox->isVisible()) && TestRunning() &&
           !StopRequested();
}

bool frmMorvanel::BarItemActs(const QString& caption, bool clicking) {
    // The stop gestures keep their own path; they are shown as what they would do.
    if (caption == QLatin1String("Stop")) return clicking || StopActs();
    if (caption == QLatin1String("Pause")) return clicking || PauseActs();
    // Exit during a transfer asks, and the unload waits for the transfer (through the queue).
    if (caption == QLatin1String("Exit") && ports_.drive && ports_.drive->TransferRunning()) return true;
    // Whatever is in hand keeps the pages and Start away; a test leaves Exit (its own lock decides).
    const common::OperationKind inHand = common::OperationInHand();
    if (inHand != common::OperationKind::None &&
        !(inHand == common::OperationKind::Test && caption == QLatin1String("Exit")))
        return false;
    // Inside a wait or under a box nothing starts: the click does nothing, but for Exit, which is
    // taken once the wait has returned (GTList_ItemClick).
    return !clicking || common::StackFree() || caption == QLatin1String("Exit");
}

void frmMorvanel::GTList_ItemClick(const QString& S) {
    const bool exit = S == QLatin1String("Exit");
    if (!BarItemActs(S, true)) {
        // An Exit that does not act leaves no leave behind it.
        if (exit && !leaveConfirmed_ && !asking_) SetLeaving(false);
        return;
    }
    if (exit && !common::StackFree() && ports_.runs->Phase() == ports::RunPhase::RunningOn) {
        // The pump's run-on waits on the stack: Exit is answered at once, as the close box is (its
        // question, and on Yes the run-on ends with the pump off).
        close();
        return;
    }
    if (exit && !common::StackFree() && !(ports_.drive && ports_.drive->TransferRunning())) {
        // The way out is never dropped: a wait on the stack (a stop's poll of a silent drive takes
        // most of the time) passes it on to the moment it returns.
        exitRun_.Run(this, [this] { GTList_ItemClick(QStringLiteral("Exit")); });
        return;
    }
    try {
        // Exit during work asks before anything is unloaded.
        if (exit && !MayLeave()) return;
        const PageRow* row = FindPage(S);
        const bool testCommand = row && row->kind == PageRow::Kind::TestCommand;
        // A stop is armed before any question about unsaved changes is asked.
        const bool stopAllowed = S == QLatin1String("Stop") && (DriveConnected(*this) || ValveTrainOnlyNoDrive) &&
                                 (picCycle->isVisible() || picValveTrainBox->isVisible());
        if (stopAllowed) StopTestInHand();
        if (exit) Exiting = true;
        // The questions come before the page is cleared up: a save that fails keeps the page as it
        // is, with its edits and tool windows, and the item does not act. A page that throws while
        // asking is told, as at the close box.
        if (!AskedWithoutFailure([this] { return CheckChangesOfEveryPage(); })) {
            if (exit) Exiting = false;
            LeaveRefused();  // the next Exit asks again
            // The page stays: the item clicked does not stay marked as if it had been gone to.
            GTList->ForgetPointer();
            return;
        }
        picMorvanelLogo->hide();
        ports_.screens->UnloadToolBox();
        VTdbFileOpen = false;
        DatabaseItemIndex = -1;
        if (!testCommand) {
            ports_.runs->UnloadToolWindows();
            ports_.db->UnloadWindows();
            tmrCycleAnalog->stop();
            tmrFlash->stop();
            if (!Exiting && !ValveTrainOnlyNoDrive) {
                ports_.screens->ResetCycleScreenValues();
                ports_.screens->SetupToolTipForConfig();
            }
        }
        for (const PageRow& r : pages_)
            if (r.leave) r.leave();
        if (!row) return;
        // Start, Pause and Stop act on the page shown: the bar shows it when the click has run.
        const struct Refresh {
            display::GTGroupList* bar;
            ~Refresh() { bar->RefreshEnabled(); }
        } refresh{GTList};

        switch (row->kind) {
            case PageRow::Kind::TestPage:
                picTest->show();
                picOptions->hide();
                SetupTestScreen(S);
                break;
            case PageRow::Kind::OptionsPage:
                picTest->hide();
                picOptions->show();
                SetupOptionsScreen(S);
                break;
            case PageRow::Kind::TestCommand:
            case PageRow::Kind::Command:
                if (row->enter) row->enter(false);
                break;
        }
    } catch (const std::exception& e) {
        ReportPageFailure(e);
        // An Exit that failed before its unload started leaves no leaving state behind.
        if (exit && !tmrUnloadForm->isActive()) {
            Exiting = false;
            LeaveRefused();
        }
    }
}

bool frmMorvanel::AskedWithoutFailure(const std::function<bool()>& ask) {
    try {
        return ask();
    } catch (const std::exception& e) {
        ReportPageFailure(e);
        return false;
    }
}

void frmMorvanel::ReportPageFailure(const std::exception& e) {
    if (!mErrHandler) return;
    if (const auto* vb = dynamic_cast<const common::VbError*>(&e)) mErrHandler->HandleError(*vb);
    else mErrHandler->HandleError(51, QString::fromLocal8Bit(e.what()));
}

// ---- Commands ------------------------------------------------------------------------------------

void frmMorvanel::StartTest() {
    if (!common::MayStart()) return;
    const bool driveReady = DriveConnected(*this) && !Drive->StopHoldsLine();
    // A stop between tests (a motor found turning): Start says why it waits, below.
    if (!TestStopped() && !ports_.runs->StopBetweenTests()) return;
    if (!ValveTrainOnlyNoDrive && !DriveConnected(*this) && (picCycle->isVisible() || picValveTrainBox->isVisible())) {
        // Start that cannot start says why.
        dialogs::MsgBox(QStringLiteral("No test can start: the program has no drive.\r\n%1\r\n"
                                       "Check the drive and the settings, then start the program again.")
                            .arg(SavedRegistryInfo.DriveHookedUp
                                     ? QStringLiteral("The drive on Comm Port %1 could not be used at start-up.").arg(CommPort.trimmed())
                                     : QStringLiteral("DriveHookedUp is False in the settings.")),
                        dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
        return;
    }
    if (!(ValveTrainOnlyNoDrive || driveReady)) {
        // A stop under way (a motor found turning, a stop not yet confirmed): Start says why it waits.
        if (DriveConnected(*this) && Drive->StopHoldsLine() && (picCycle->isVisible() || picValveTrainBox->isVisible()))
            dialogs::MsgBox(QStringLiteral("The drive is being stopped: no test starts until it confirms that the motor "
                                           "is at rest."),
                            dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
        return;
    }
    if (!TestStopped()) return;
    if (picCycle->isVisible()) {
        SetTestLock(true);
        switch (ports_.runs->CycleType()) {
            case 1: ports_.runs->CycleAutoTest(); break;
            case 2: ports_.runs->CycleRealTimeTest(); break;
            default: ports_.runs->CycleManualTest(); break;
        }
    } else if (picValveTrainBox->isVisible()) {
        SetTestLock(true);
        ports_.runs->ValveTrainTest();
    }
}

void frmMorvanel::PauseTest() {
    if (DriveConnected(*this) && (picCycle->isVisible() || picValveTrainBox->isVisible())) ports_.runs->PauseDrive();
}

void frmMorvanel::ExitProgram() {
    if (MayLeave()) tmrUnloadForm->start();
}

bool frmMorvanel::CheckChangesOfEveryPage() {
    for (const PageRow& r : pages_)
        if (r.checkChanges && !r.checkChanges()) return false;
    return true;
}

// ---- Pages ---------------------------------------------------------------------------------------

void frmMorvanel::SetupTestScreen(const QString& sScreen) {
    for (QWidget* p : {picCycle, picValveTrainBox, picConfiguration, picCheckInfo, picDatabase}) p->hide();
    if (sScreen != QLatin1String("Configuration")) NextConfigPage = LastConfigPage;
    const PageRow* row = FindPage(sScreen);
    if (row && row->kind == PageRow::Kind::TestPage && row->enter) {
        row->enter(std::exchange(currentPage_, sScreen) == sScreen);
    }
}

void frmMorvanel::EnterCycle() {
    SetPageCaption(QStringLiteral("Morvanel - Test - Cycle"));
    ports_.screens->TransferControls(true);
    picCycle->show();
    CheckInfoValveTrain = 0;
    NextConfigPage = 0;
    ports_.runs->SetupCycleConfigurations(false);
    tmrCycleAnalog->start();
    // The screen's items are the test screens' own; with none, no drive reading is selected.
    ports_.screens->CheckSignals();
    if (ports_.runs->CycleType() != 2) ports_.runs->LoadCycleToolbox();
}

void frmMorvanel::EnterValveTrain() {
    const float yMax = records::ValveTrainScaleTops(ports_.runs->TotalTravel(), TravelScaleThreshold).yMax;
    ViewingDatabase = false;
    SetPageCaption(QStringLiteral("Morvanel - Test - Valve Train"));
    picValveTrainBox->show();
    ports_.runs->LoadValveTrainToolbox();
    CheckInfoValveTrain = 1;
    NextConfigPage = 1;
    ports_.runs->LoadValveTrainProperties();
    ports_.runs->UpdateVTStripChartsLabels(false, false, yMax, 720);
}

void frmMorvanel::EnterConfiguration() {
    picConfiguration->show();
    for (QWidget* p : {picCycleConfiguration, picValveTrainConfiguration, picScreenConfiguration}) p->hide();
    auto showValveTrain = [this] {
        SetPageCaption(QStringLiteral("Morvanel - Test - Configuration - ValveTrain"));
        picValveTrainConfiguration->show();
        LastConfigPage = 1;
    };
    if (NextConfigPage == 0) {
        if (!ValveTrainOnlyNoDrive) {
            SetPageCaption(QStringLiteral("Morvanel - Test - Configuration - Cycle"));
            picCycleConfiguration->show();
            LastConfigPage = 0;
            NextConfigPage = 1;
            ports_.runs->SetupCycleConfigurations(false);
        } else {
            NextConfigPage = 1;
            showValveTrain();
            ports_.runs->SetupValveTrainConfigurations(false);
        }
    } else if (NextConfigPage == 1) {
        showValveTrain();
        if (!ValveTrainOnlyNoDrive) NextConfigPage = 2;
        ports_.runs->SetupValveTrainConfigurations(false);
    } else {
        SetPageCaption(QStringLiteral("Morvanel - Test - Configuration - Screen Setup"));
        ports_.screens->SetupConfiguration();
        picScreenConfiguration->show();
        LastConfigPage = 2;
        NextConfigPage = 0;
    }
}

void frmMorvanel::EnterCheckInfo(bool again) {
    using R = ports::CheckInfo::Record;
    // The record shown: the last test page's, and on Check Info again the other one.
    const bool valveTrain = ValveTrainOnlyNoDrive || ((CheckInfoValveTrain != 0) != again);
    CheckInfoValveTrain = valveTrain ? 1 : 0;
    if (valveTrain) {
        SetPageCaption(QStringLiteral("Morvanel - Test - Check Info - ValveTrain"));
        ports_.checks->CopyRecord(R::ValveTrain, R::VTdb);
    } else {
        SetPageCaption(QStringLiteral("Morvanel - Test - Check Info - Cycle"));
        ports_.checks->CopyRecord(R::Cycle, R::Cycledb);
    }
    picCheckInfo->show();
}

void frmMorvanel::EnterDatabase() {
    SetPageCaption(QStringLiteral("Morvanel - Test - Database"));
    ViewingDatabase = true;
    picDatabase->show();
    DatabaseInfoShown = false;
    DynamicDurationShown = false;
    ports_.db->EnterPage();
    DatabaseInfoShown = ports_.db->DatabaseInfo() != nullptr;
}

void frmMorvanel::SetupOptionsScreen(const QString& sScreen) {
    picRegistry->hide();
    picDrive->hide();
    SetupOptions();
    const PageRow* row = FindPage(sScreen);
    if (row && row->kind == PageRow::Kind::OptionsPage && row->enter) {
        row->enter(std::exchange(currentPage_, sScreen) == sScreen);
    }
}

void frmMorvanel::EnterEditReg() {
    LastNodeIndex = 1;
    picRegistry->show();
    SetPageCaption(QStringLiteral("Morvanel - Options - Edit Registry"));
    picRegistry->PreparePage();
}

void frmMorvanel::EnterDrive() {
    LastNodeIndex = 1;
    picDrive->show();
    SetPageCaption(QStringLiteral("Morvanel - Options - Drive"));
    ports_.drive->CopySavedToWorking();
    lvDrive->clear();
    if (!DriveTreeLoaded) {
        auto* root = new QTreeWidgetItem(tvDrive, {QStringLiteral("Danfoss VLT 5000")});
        root->setData(0, Qt::UserRole, QStringLiteral("Morvanel"));
        tvDrive->setCurrentItem(root);
        root->setExpanded(true);
        ports_.drivePage->LoadDriveFolders(root);
        DriveTreeLoaded = true;
    }
    ports_.drivePage->EnterPage();
}

void frmMorvanel::SetupOptions() {
    if (OptionsSetUp) return;
    picRegistry->RegLoadFolders();
    picRegistry->SetupRegistryList();
    OptionsSetUp = true;
}

void frmMorvanel::SetupTest() {
    SetPageCaption(kCaptionTest);
    const float yMax = records::ValveTrainScaleTops(ports_.runs->TotalTravel(), TravelScaleThreshold).yMax;
    ports_.runs->UpdateVTStripChartsLabels(false, true, 0.9f, 720);
    ports_.runs->UpdateVTStripChartsLabels(false, false, yMax, 720);
    ports_.runs->UpdateValveTrainLabels(0.9f, 720);
    if (!CheckInfoTreeLoaded) {
        tvCheckInfo->setSortingEnabled(true);
        auto* root = new QTreeWidgetItem(tvCheckInfo, {QStringLiteral("Check Information")});
        root->setData(0, Qt::UserRole, QStringLiteral("Morvanel"));
        tvCheckInfo->setCurrentItem(root);
        root->setExpanded(true);
        ports_.checks->LoadCheckInfoFolders();
        CheckInfoTreeLoaded = true;
    }
}

void frmMorvanel::ClearMainWindows() {
    picTest->hide();
    picOptions->hide();
}

bool frmMorvanel::CheckChangesRegInfo() { return !picRegistry || picRegistry->CheckChangesRegInfo(); }

void frmMorvanel::FormKeyHandler(int keyCode, int /*shift*/) {
    if (keyCode != 27 || !EnableEscapeKeyStop) return;
    if (!DriveConnected(*this) && !ValveTrainOnlyNoDrive) return;
    StopTestInHand();
}

void frmMorvanel::StopTestInHand() {
    // A paused test ends as its "Abort Test" would; a running one through the stop sequence.
    if (TestRunning()) ArmStop();
    else if (TestPaused()) ports_.runs->StopPausedTest();
}
