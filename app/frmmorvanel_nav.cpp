// Navigation bar and page switching of the main window.
#include "app/frmmorvanel.h"

#include "app/basmorvanel.h"
#include "app/cerrhandler.h"
#include "app/registryinfo.h"
#include "app/registrysettings.h"
#include "app/services.h"
#include "app/settingspage.h"
#include "app/signalscan.h"
#include "common/clock.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/display/gtgrouplist.h"

#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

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

bool DriveConnected(frmMorvanel& f) { return f.Drive && f.Drive->driveConnected(); }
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

void frmMorvanel::ArmStop() {
    TestRunning = false;
    StopRequested = true;
    if (Drive) Drive->setStopDriveRequest(true);
    tmrStopDrive->start();
}

void frmMorvanel::GTList_ItemClick(const QString& S) {
    try {
        const bool testCommand = S == QLatin1String("Start") || S == QLatin1String("Pause") || S == QLatin1String("Stop");
        picMorvanelLogo->hide();
        services::Screens().UnloadToolBox();
        VTdbFileOpen = false;
        DatabaseItemIndex = -1;
        // A stop is armed before any question about unsaved changes is asked.
        const bool stopAllowed = S == QLatin1String("Stop") && TestRunning && (DriveConnected(*this) || ValveTrainOnlyNoDrive) &&
                                 (picCycle->isVisible() || picValveTrainBox->isVisible());
        if (stopAllowed) ArmStop();
        if (!testCommand) {
            services::Runs().UnloadToolWindows();
            services::Db().UnloadWindows();
            tmrCycleAnalog->stop();
            tmrFlash->stop();
            if (S == QLatin1String("Exit")) Exiting = true;
            if (!Exiting && !ValveTrainOnlyNoDrive) {
                services::Screens().ResetCycleScreenValues(*this);
                services::Screens().SetupToolTipForConfig(*this);
            }
        }
        services::Checks().ClearCheckInfoScreen(*this);
        services::Screens().CheckForChangesToScreen(*this);
        services::Runs().CheckChangesCycleOptions(*this);
        services::Runs().CheckChangesValveTrainOptions(*this);
        services::Checks().CheckChangesCheckInfo(*this);
        CheckChangesRegInfo();
        services::Db().CheckForChangesToVTDatabase(*this);
        services::Drive().CheckForChangesToDriveDatabase(*this);

        if (S == QLatin1String("Cycle") || S == QLatin1String("Valve Train") || S == QLatin1String("Configuration") ||
            S == QLatin1String("Check Info") || S == QLatin1String("Database")) {
            picTest->show();
            picOptions->hide();
            SetupTestScreen(S);
        } else if (S == QLatin1String("Start")) {
            const bool driveReady = DriveConnected(*this) && !Drive->stopDriveRequest();
            if (!TestStopped || !(ValveTrainOnlyNoDrive || driveReady)) return;
            if (picCycle->isVisible()) {
                TestStopped = false;
                TestRunning = true;
                StopRequested = false;
                ResumingTest = false;
                GTList->SetTestLock(true);
                StopCommandSent = false;
                ClearToolBoxOnStop = true;
                switch (services::Runs().CycleType()) {
                    case 1: services::Runs().CycleAutoTest(*this); break;
                    case 2: services::Runs().CycleRealTimeTest(*this); break;
                    default: services::Runs().CycleManualTest(*this); break;
                }
            } else if (picValveTrainBox->isVisible()) {
                TestStopped = false;
                TestRunning = true;
                StopRequested = false;
                GTList->SetTestLock(true);
                StopCommandSent = false;
                ClearToolBoxOnStop = true;
                services::Runs().ValveTrainTest(*this);
            }
        } else if (S == QLatin1String("Pause")) {
            if (DriveConnected(*this) && (picCycle->isVisible() || picValveTrainBox->isVisible()))
                services::Runs().PauseDrive(*this);
        } else if (S == QLatin1String("Drive") || S == QLatin1String("Edit Reg")) {
            picTest->hide();
            picOptions->show();
            SetupOptionsScreen(S);
        } else if (S == QLatin1String("Exit")) {
            tmrUnloadForm->start();
        }
    } catch (const std::exception& e) {
        // A failing page never takes the program down; the error is reported once.
        if (mErrHandler) {
            if (const auto* vb = dynamic_cast<const common::VbError*>(&e)) mErrHandler->HandleError(*vb);
            else mErrHandler->HandleError(51, QString::fromLocal8Bit(e.what()));
        }
    }
}

void frmMorvanel::SetupTestScreen(const QString& sScreen) {
    for (QWidget* p : {picCycle, picValveTrainBox, picConfiguration, picCheckInfo, picDatabase}) p->hide();
    if (sScreen != QLatin1String("Configuration")) NextConfigPage = LastConfigPage;
    const float yMax = services::Runs().TotalTravel() > TravelScaleThreshold ? 1.6f : 0.9f;
    if (sScreen == QLatin1String("Cycle")) {
        setWindowTitle(QStringLiteral("Morvanel - Test - Cycle"));
        services::Screens().TransferControls(*this, true);
        picCycle->show();
        CheckInfoValveTrain = 0;
        NextConfigPage = 0;
        services::Runs().SetupCycleConfigurations(*this, false);
        tmrCycleAnalog->start();
        // The screen's items are the test screens' own; with none, no drive reading is selected.
        services::Screens().CheckSignals(*this);
        if (services::Runs().CycleType() != 2) services::Runs().LoadCycleToolbox(*this);
    } else if (sScreen == QLatin1String("Valve Train")) {
        ViewingDatabase = false;
        setWindowTitle(QStringLiteral("Morvanel - Test - Valve Train"));
        picValveTrainBox->show();
        services::Runs().LoadValveTrainToolbox(*this);
        CheckInfoValveTrain = 1;
        NextConfigPage = 1;
        services::Runs().LoadValveTrainProperties(*this);
        services::Runs().UpdateVTStripChartsLabels(*this, false, false, yMax, 720);
    } else if (sScreen == QLatin1String("Configuration")) {
        picConfiguration->show();
        for (QWidget* p : {picCycleConfiguration, picValveTrainConfiguration, picScreenConfiguration}) p->hide();
        auto showValveTrain = [this] {
            setWindowTitle(QStringLiteral("Morvanel - Test - Configuration - ValveTrain"));
            picValveTrainConfiguration->show();
            LastConfigPage = 1;
        };
        if (NextConfigPage == 0) {
            if (!ValveTrainOnlyNoDrive) {
                setWindowTitle(QStringLiteral("Morvanel - Test - Configuration - Cycle"));
                picCycleConfiguration->show();
                LastConfigPage = 0;
                NextConfigPage = 1;
                services::Runs().SetupCycleConfigurations(*this, false);
            } else {
                NextConfigPage = 1;
                showValveTrain();
                services::Runs().SetupValveTrainConfigurations(*this, false);
            }
        } else if (NextConfigPage == 1) {
            showValveTrain();
            if (!ValveTrainOnlyNoDrive) NextConfigPage = 2;
            services::Runs().SetupValveTrainConfigurations(*this, false);
        } else {
            setWindowTitle(QStringLiteral("Morvanel - Test - Configuration - Screen Setup"));
            LoadingControls = true;
            services::Screens().SetupConfiguration(*this);
            picScreenConfiguration->show();
            LoadingControls = false;
            LastConfigPage = 2;
            NextConfigPage = 0;
        }
    } else if (sScreen == QLatin1String("Check Info")) {
        using R = services::CheckInfo::Record;
        const QString cycleCaption = QStringLiteral("Morvanel - Test - Check Info - Cycle");
        const QString vtCaption = QStringLiteral("Morvanel - Test - Check Info - ValveTrain");
        auto showValveTrain = [&] {
            setWindowTitle(vtCaption);
            services::Checks().CopyRecord(R::ValveTrain, R::VTdb);
        };
        auto showCycle = [&] {
            setWindowTitle(cycleCaption);
            services::Checks().CopyRecord(R::Cycle, R::Cycledb);
        };
        if (ValveTrainOnlyNoDrive) {
            CheckInfoValveTrain = 1;
            showValveTrain();
        } else if (CheckInfoValveTrain == 0) {
            if (windowTitle() == cycleCaption) {
                showValveTrain();
                CheckInfoValveTrain = 1;
            } else {
                showCycle();
            }
        } else {
            if (windowTitle() == vtCaption) {
                showCycle();
                CheckInfoValveTrain = 0;
            } else {
                showValveTrain();
            }
        }
        picCheckInfo->show();
    } else if (sScreen == QLatin1String("Database")) {
        setWindowTitle(QStringLiteral("Morvanel - Test - Database"));
        ViewingDatabase = true;
        picDatabase->show();
        DatabaseInfoShown = false;
        DynamicDurationShown = false;
        services::Db().EnterPage(*this);
        DatabaseInfoShown = services::Db().DatabaseInfo() != nullptr;
    }
}

void frmMorvanel::SetupOptionsScreen(const QString& sScreen) {
    picRegistry->hide();
    picDrive->hide();
    SetupOptions();
    if (sScreen == QLatin1String("Edit Reg")) {
        LastNodeIndex = 1;
        picRegistry->show();
        setWindowTitle(QStringLiteral("Morvanel - Options - Edit Registry"));
        picRegistry->PreparePage();
    } else if (sScreen == QLatin1String("Drive")) {
        LastNodeIndex = 1;
        picDrive->show();
        setWindowTitle(QStringLiteral("Morvanel - Options - Drive"));
        services::Drive().CopySavedToCurrent();
        lvDrive->clear();
        if (!DriveTreeLoaded) {
            auto* root = new QTreeWidgetItem(tvDrive, {QStringLiteral("Danfoss VLT 5000")});
            root->setData(0, Qt::UserRole, QStringLiteral("Morvanel"));
            tvDrive->setCurrentItem(root);
            root->setExpanded(true);
            services::DrivePage().LoadDriveFolders(*this, root);
            DriveTreeLoaded = true;
        }
    }
}

void frmMorvanel::SetupOptions() {
    if (OptionsSetUp) return;
    picRegistry->RegLoadFolders();
    picRegistry->SetupRegistryList();
    OptionsSetUp = true;
}

void frmMorvanel::SetupTest() {
    setWindowTitle(kCaptionTest);
    const float yMax = services::Runs().TotalTravel() > TravelScaleThreshold ? 1.6f : 0.9f;
    services::Runs().UpdateVTStripChartsLabels(*this, false, true, 0.9f, 720);
    services::Runs().UpdateVTStripChartsLabels(*this, false, false, yMax, 720);
    services::Runs().UpdateValveTrainLabels(*this, 0.9f, 720);
    if (!CheckInfoTreeLoaded) {
        tvCheckInfo->setSortingEnabled(true);
        auto* root = new QTreeWidgetItem(tvCheckInfo, {QStringLiteral("Check Information")});
        root->setData(0, Qt::UserRole, QStringLiteral("Morvanel"));
        tvCheckInfo->setCurrentItem(root);
        root->setExpanded(true);
        services::Checks().LoadCheckInfoFolders(*this);
        CheckInfoTreeLoaded = true;
    }
}

void frmMorvanel::ClearMainWindows() {
    picTest->hide();
    picOptions->hide();
}

void frmMorvanel::CheckChangesRegInfo() {
    if (picRegistry) picRegistry->CheckChangesRegInfo();
}

void frmMorvanel::FormKeyHandler(int keyCode, int /*shift*/) {
    if (keyCode != 27 || !EnableEscapeKeyStop) return;
    if (!DriveConnected(*this) && !ValveTrainOnlyNoDrive) return;
    if (!TestRunning) return;
    ArmStop();
}
