#include "app/composition.h"

#include "app/driveport.h"
#include "app/frmmorvanel.h"
#include "checkinfo/checkinfosubsystem.h"
#include "testruns/configurations.h"
#include "app/settingspage.h"
#include "database/databaseport.h"
#include "database/frmdebug.h"
#include "drive/drivecontrollink.h"
#include "drive/page/drivepage.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/printer.h"
#include "reports/printingservice.h"
#include "screens/testscreen.h"
#include "screens/properties/propertiesentry.h"
#include "core/basanalogdriver.h"
#include "core/signalscan.h"
#include "testruns/testrunsubsystem.h"

#include <QPointer>
#include <QTreeWidget>
#include <memory>

namespace {
// The running valve-train test as the data window shows it: the options in force, one column per
// configured step headed by its RPM, raw counts only.
frmDebug::Source RunningValveTrainData(std::shared_ptr<testruns::TestRunSubsystem*> runsOf) {
    return [runsOf] {
        ValveTrainFileData d;
        d.database = false;
        testruns::TestRunSubsystem* runs = *runsOf;
        if (!runs) return d;
        const testdata::ValveTrainConfiguration& c = runs->ValveTrain();
        d.info = c.info;
        d.lastColumn = c.info.NumberOfSteps - 1;
        for (int col = 0; col <= d.lastColumn; ++col)
            d.columnRpm.push_back(col + 1 < static_cast<int>(c.stepRPM.size()) ? c.stepRPM[static_cast<size_t>(col + 1)] : 0);
        d.raw = [runs](int column, int degree) { return runs->State().ValveTrainData.At(column, degree); };
        return d;
    };
}
}  // namespace

// One block per subsystem: create it over what it needs (the shell is `window` as core::Shell&),
// then hand the window its port with window.Use(...). Add a subsystem as a new block.
Subsystems::Subsystems(frmMorvanel& window) {
    testruns::Configurations* configurations = nullptr;  // the test runs' configuration side
    // The same, for hooks made before it exists and called after this constructor has ended.
    auto cycleInForce = std::make_shared<testruns::Configurations*>(nullptr);
    // ---- Drive operation (drive/) --------------------------------------------------------------
    {
        QTreeWidget* tree = window.tvDrive;
        auto& drive = Make<DrivePort>(*window.Drive, *window.CordalisCtl, [tree] {
            return tree->currentItem() ? tree->currentItem()->text(0) : QString();
        });
        window.Use(static_cast<ports::DriveOperation&>(drive));
    }
    // ---- Drive page (drive/page/) ---------------------------------------------------------------
    {
        QPointer<DriveControl> control = window.Drive;
        auto& link = Make<drive::DriveControlLink>(*window.Drive);
        drivepage::DrivePage::Hooks hooks;
        hooks.FeedBackOn = [control] { return control && control->FeedBackOn(); };
        hooks.SetFeedBackOn = [control](bool on) {
            if (control) control->setFeedBackOn(on);
        };
        hooks.Printing = [&window] { return window.Ports().print; };
        auto& page = Make<drivepage::DrivePage>(window, window.picDrive, window.tvDrive, window.lvDrive, link,
                                                std::move(hooks));
        window.Use(static_cast<ports::DrivePage&>(page));
    }
    // ---- Test database (database/) -------------------------------------------------------------
    {
        auto& db = Make<DatabasePort>(window.picDatabase);
        db.SetPrinting([&window] { return window.Ports().print; });
        // The dynamic-duration levels are those of the valve-train configuration in force.
        db.SetDynamicDurationLevels([&window]() -> std::array<float, 8>* {
            auto* runs = dynamic_cast<testruns::TestRunSubsystem*>(window.Ports().runs);
            return runs ? &runs->ValveTrain().DynamicDurationLift : nullptr;
        });
        // The folder tree lists the last folder once the start-up has run to its end.
        db.ShowLastFolderAfterStartUp([&window] { return window.LoadCompleted; });
        window.Use(static_cast<ports::Database&>(db));
    }
    // ---- Test screens (screens/) ---------------------------------------------------------------
    {
        QPointer<DriveControl> link = window.Drive;
        screens::ScreenHooks hooks;
        hooks.StopDriveRequest = [link] { return link && link->StopDriveRequest(); };
        hooks.DriveConnected = [link] { return link && link->DriveConnected(); };
        hooks.DriveRPM = [link] { return link ? link->RPM() : QString(); };
        hooks.CurrentCycle = [&window] { return static_cast<int>(window.CurrentCycle); };
        hooks.CurrentStep = [&window] { return static_cast<int>(window.CurrentStep); };
        hooks.FormKeyHandler = [&window](int keyCode, int shift) { window.FormKeyHandler(keyCode, shift); };
        // The real-time run's elapsed time.
        hooks.CycleType = [&window] { return window.Ports().runs->CycleType(); };
        hooks.TestStartTick = [&window] { return window.Ports().runs->TestStartTick(); };
        hooks.ElapsedTimeRunning = [&window] { return window.Ports().runs->ElapsedTimeRunning(); };
        // The cycle options in force, read at each call through the test-runs block's configurations.
        hooks.CycleOptions = [cycleInForce](screens::ScreenEnv& env) {
            if (!*cycleInForce) return;
            const testdata::CycleConfiguration& cycle = (*cycleInForce)->Cycle();
            env.numberOfSteps = cycle.info.NumberOfSteps;
            env.numberOfCycles = cycle.info.NumberOfCycles;
            env.cycleStepRPM.assign(cycle.steps.RPM.begin() + 1, cycle.steps.RPM.end());
        };
        auto& screens = Make<screens::TestScreen>(window, window.picScreenConfiguration, window.picCycle, *window.Scan,
                                                  std::move(hooks));
        window.Use(static_cast<ports::TestScreens&>(screens));
        screens::properties::ConnectPropertiesDialog(screens, window.Window());
    }
    // ---- Printing and reports (reports/) -------------------------------------------------------
    {
        auto& printing = Make<reports::PrintingService>(print::ThePrinter(), dialogs::AppTitle());
        window.Use(static_cast<ports::Printing&>(printing));
    }
    // ---- Check info (checkinfo/) ---------------------------------------------------------------
    {
        checkinfo::CheckInfoPageContext ctx;
        ctx.shell = &window;
        ctx.host = window.picCheckInfo;
        ctx.tree = window.tvCheckInfo;
        ctx.valveTrain = [&window] { return window.CheckInfoValveTrain != 0; };
        ctx.regFileLoaded = [&window] { return window.picRegistry && window.picRegistry->RegFileLoaded; };
        ctx.print = [&window](const ports::ListRows& rows, const QString& selected, const QStringList& nodes) {
            window.Ports().print->PrintCheckInfo(rows, selected, nodes);
        };
        ctx.printSetup = [&window] { window.Ports().print->PrintSetup(); };
        auto& checks = Make<checkinfo::CheckInfoSubsystem>(std::move(ctx));
        window.Use(static_cast<ports::CheckInfo&>(checks));
    }
    // ---- Test-run configurations and options pages (testruns/) -------------------------------------
    {
        testruns::ConfigurationsContext ctx;
        ctx.shell = &window;
        ctx.cycleHost = window.picCycleConfiguration;
        ctx.valveTrainHost = window.picValveTrainConfiguration;
        QPointer<DriveControl> link = window.Drive;
        ctx.driveConnected = [link] { return link && link->DriveConnected(); };
        ctx.readParameter = [link](int parameter) {
            if (!link)
                return QString();
            link->setParameter(QString::number(parameter));
            link->ReadParameter();
            return link->Value();
        };
        ctx.afterCycleSave = [&window](const testdata::CycleConfiguration& c, bool stepsChanged) {
            ports::TestScreens& screens = *window.Ports().screens;
            screens.UpdateRPMGraphs(c.info.NumberOfSteps, c.steps.RPM, c.info.NumberOfCycles > 1);
            screens.SetupStripChart();
            screens.UpdateControls(stepsChanged, c.info.NumberOfSteps, c.info.NumberOfCycles);
        };
        ctx.printCycle = [&window](const ports::CycleConfigurationListing& l) {
            window.Ports().print->PrintCycleConfigurations(l);
        };
        ctx.printValveTrain = [&window](const ports::ValveTrainConfigurationListing& l) {
            window.Ports().print->PrintValveTrainConfigurations(l);
        };
        ctx.printSetup = [&window] { window.Ports().print->PrintSetup(); };
        ctx.valveTrainCheckInfo = [&window] {
            const testdata::CheckInfo* r = window.Ports().checks->RecordOf(ports::CheckInfo::Record::ValveTrain);
            return r ? *r : testdata::CheckInfo();
        };
        configurations = &Make<testruns::Configurations>(std::move(ctx));
        *cycleInForce = configurations;
        window.Use(static_cast<ports::TestRuns&>(*configurations));
    }
    // ---- Test runs (testruns/) ------------------------------------------------------------------
    {
        auto& drive = Make<testruns::DriveControlRunDrive>(window.Drive);
        auto op = [&window]() -> drive::DriveOperation* {
            auto* p = dynamic_cast<DrivePort*>(window.Ports().drive);
            return p ? &p->Operation() : nullptr;
        };
        testruns::RunHooks hooks;
        hooks.InitializeDrive = [op](float up, float down) {
            if (auto* o = op()) o->InitializeDrive(up, down);
        };
        hooks.OilPump = [op](bool on, float seconds) {
            if (auto* o = op()) o->OilPump(on, seconds);
        };
        hooks.ReadAllSignals = [&window] { window.Scan->ReadAllSignals(); };
        hooks.UpdateCycleScreen = [&window] { window.Ports().screens->UpdateCycleScreen(); };
        hooks.ResetCycleScreenValues = [&window] { window.Ports().screens->ResetCycleScreenValues(); };
        hooks.StripChartOnScreen = [&window] { return window.Ports().screens->StripChartOnScreen(); };
        hooks.SetupStripChart = [&window] { window.Ports().screens->SetupStripChart(); };
        hooks.UpdateElapsedTime = [&window](int32_t s) { window.Ports().screens->UpdatelblTextElapsedCycleTime(s); };
        hooks.SetPosition = [&window](int cycle, int step) {
            window.CurrentCycle = static_cast<int16_t>(cycle);
            window.CurrentStep = static_cast<int16_t>(step);
        };
        hooks.ScreenItems = [&window] {
            std::vector<testdata::ControlInfo> items;
            const testdata::ControlArray* a = window.Ports().screens->ActiveControls();
            const int n = window.Ports().screens->ControlCount();
            for (int k = 1; a && k <= n && k <= a->Count(); ++k) items.push_back((*a)(k));
            return items;
        };
        hooks.AlarmStopRequest = [&window] { return window.Scan->AlarmStopRequest; };
        hooks.ClearAlarmStopRequest = [&window] { window.Scan->AlarmStopRequest = false; };
        hooks.ShowSaveTestInfo = [&window](bool cycle) { return window.Ports().checks->ShowSaveTestInfo(cycle); };
        hooks.CheckInfo = [&window](bool cycle) {
            using R = ports::CheckInfo::Record;
            const testdata::CheckInfo* r = window.Ports().checks->RecordOf(cycle ? R::Cycle : R::ValveTrain);
            return r ? *r : testdata::CheckInfo{};
        };
        hooks.AcquireEncoderSamples = [](int32_t count, int16_t channel) {
            basAnalogDriver::AcquireAnalogDMA(count, channel, channel, 1, 1);
            const auto& s = basAnalogDriver::DMASamples;
            return std::vector<int16_t>(s.begin(), s.begin() + std::min<size_t>(s.size(), static_cast<size_t>(std::max(0, count))));
        };
        hooks.ReadDigitalInputs = [] { basAnalogDriver::ReadDigitalInputs(); };
        hooks.ShowRPMGraphStep = [&window](int step) { window.Ports().screens->ShowRPMGraphStep(step); };
        hooks.ShowDataFolder = [&window](const QString& folder) { window.Ports().db->ShowDataFolder(folder); };
        // The valve-train data window over the running test's samples.
        auto runsOf = std::make_shared<testruns::TestRunSubsystem*>(nullptr);
        auto rawData = std::make_shared<QPointer<frmDebug>>();
        hooks.ShowRawData = [&window, runsOf, rawData](bool open) -> QWidget* {
            frmDebug* w = *rawData;
            if (w && w->ShowingValveTrainInfo()) {
                w->UpdateInfo(true);
            } else if (open) {
                if (!w) *rawData = w = new frmDebug(RunningValveTrainData(runsOf), &window);
                w->Open();
            }
            return w;
        };
        auto& runs = Make<testruns::TestRunSubsystem>(
            window, drive, std::move(hooks), testruns::RunConfigs{&configurations->Cycle(), &configurations->ValveTrain()},
            configurations);
        *runsOf = &runs;
        window.Use(static_cast<ports::TestRuns&>(runs));
    }
}

// Members go in reverse order of their making.
Subsystems::~Subsystems() {
    while (!owned_.empty()) owned_.pop_back();
}
