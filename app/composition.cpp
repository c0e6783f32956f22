#include "app/composition.h"

#include "app/cycletestport.h"
#include "app/driveport.h"
#include "app/frmmorvanel.h"
#include "app/settingspage.h"
#include "checkinfo/checkinfosubsystem.h"
#include "controls/velocor/drivecontrol.h"
#include "core/drivecontrollink.h"
#include "core/guardeddrivelink.h"
#include "core/signalscan.h"
#include "database/databaseport.h"
#include "drive/page/drivepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/printer.h"
#include "reports/printingservice.h"
#include "screens/testscreen.h"
#include "screens/properties/propertiesentry.h"
#include "testruns/configurations.h"
#include "testruns/testrunsubsystem.h"

#include <QTreeWidget>

// One block per subsystem: create it over what it needs, then hand the window its port with
// window.Use(...). Add a subsystem as a new block at the end.
Subsystems::Subsystems(frmMorvanel& window) {
    testruns::Configurations* configurations = nullptr;  // the test runs' configuration side
    // What the subsystems share: the shell, the drive (speed, stop, parameters; never DriveControl's
    // text properties), the live signal scan and printing.
    core::Shell& shell = window;
    drive::DriveLink& driveLink = Make<drive::DriveControlLink>(*window.Ui().Drive);
    SignalScan& scan = window.SignalScanner();
    ports::Printing& printing = Make<reports::PrintingService>(print::ThePrinter(), dialogs::AppTitle());
    window.Use(printing);
    // The cycle test as the screens read it, bound to the test runs once they are made.
    auto& cycleTest = Make<CycleTestPort>(window.Ports());

    // ---- Drive operation (drive/) --------------------------------------------------------------
    drive::SpeedScale* speedScale = nullptr;  // the keeper of the drive's speed scale
    {
        QTreeWidget* tree = window.Ui().tvDrive;
        auto& drive = Make<DrivePort>(*window.Ui().Drive, *window.Ui().CordalisCtl, [tree] {
            return tree->currentItem() ? tree->currentItem()->text(0) : QString();
        });
        window.Use(static_cast<ports::DriveOperation&>(drive));
        speedScale = &drive.Operation().Scale();
    }
    // ---- Drive page (drive/page/) ---------------------------------------------------------------
    {
        auto& page = Make<drivepage::DrivePage>(shell, window.Ui().picDrive, window.Ui().tvDrive, window.Ui().lvDrive,
                                                driveLink, printing);
        page.UseScale(*speedScale);
        window.Use(static_cast<ports::DrivePage&>(page));
    }
    // ---- Test database (database/) -------------------------------------------------------------
    {
        auto& db = Make<DatabasePort>(shell.PageHost(QStringLiteral("Database")), &printing);
        // The dynamic-duration levels are those of the valve-train configuration in force, which the
        // page edits in place: a pointer into the test runs' record, which no port hands out.
        db.SetDynamicDurationLevels([&window]() -> std::array<float, 8>* {
            auto* runs = dynamic_cast<testruns::TestRunSubsystem*>(window.Ports().runs);
            return runs ? &runs->ValveTrain().DynamicDurationLift : nullptr;
        });
        // The folder tree lists the last folder once the start-up has run to its end (the window's
        // flag, polled while events run: the start-up announces no end).
        db.ShowLastFolderAfterStartUp([&window] { return window.Fields().LoadCompleted; });
        window.Use(static_cast<ports::Database&>(db));
    }
    // ---- Test screens (screens/) ---------------------------------------------------------------
    {
        auto& screens = Make<screens::TestScreen>(shell, window.Ui().picScreenConfiguration, window.Ui().picCycle, scan,
                                                  driveLink, cycleTest, printing);
        // The actual speed is the motor's owner's, read at every moment the program runs.
        screens.UseMotor([&window] { return window.Ports().drive->Motor(); });
        window.Use(static_cast<ports::TestScreens&>(screens));
        screens::properties::ConnectPropertiesDialog(screens, window.Window());
    }
    // ---- Check info (checkinfo/) ---------------------------------------------------------------
    {
        checkinfo::CheckInfoPageContext ctx;
        ctx.shell = &shell;
        ctx.host = shell.PageHost(QStringLiteral("Check Info"));
        ctx.tree = window.Ui().tvCheckInfo;
        ctx.valveTrain = [&window] { return window.Fields().CheckInfoValveTrain != 0; };
        ctx.regFileLoaded = [&window] { return window.Ui().picRegistry && window.Ui().picRegistry->RegFileLoaded; };
        ctx.printing = &printing;
        auto& checks = Make<checkinfo::CheckInfoSubsystem>(std::move(ctx));
        window.Use(static_cast<ports::CheckInfo&>(checks));
    }
    // ---- Test-run configurations and options pages (testruns/) -------------------------------------
    {
        testruns::ConfigurationsContext ctx;
        ctx.shell = &shell;
        ctx.cycleHost = window.Ui().picCycleConfiguration;
        ctx.valveTrainHost = window.Ui().picValveTrainConfiguration;
        ctx.drive = &driveLink;
        ctx.screens = window.Ports().screens;  // the screens made above
        ctx.printing = &printing;
        ctx.checks = window.Ports().checks;    // the check info made above
        configurations = &Make<testruns::Configurations>(std::move(ctx));
        // A fall of the working maximum holds the configured steps to it, told after the fall itself.
        QObject::connect(speedScale, &drive::SpeedScale::fell, configurations,
                         [configurations](int32_t maximum) { configurations->HoldStepsToMaximum(maximum); });
        // A rise gives back what was held below what the operator set, told after the rise.
        QObject::connect(speedScale, &drive::SpeedScale::rose, configurations,
                         [configurations](int32_t maximum) { configurations->GiveBackSteps(maximum); });
        cycleTest.Bind(*configurations);
        window.Use(static_cast<ports::TestRuns&>(*configurations));
    }
    // ---- Test runs (testruns/) ------------------------------------------------------------------
    {
        // The runs go on through a failure on the serial line: it counts as no answer.
        auto& runsDrive = Make<drive::GuardedDriveLink>(driveLink);
        // No speed goes out in a scale the keeper cannot use; the drive is read and stopped all the same.
        runsDrive.usable = [speedScale] { return !speedScale || speedScale->Usable(); };
        testruns::RunPorts neighbours;
        neighbours.driveOperation = window.Ports().drive;  // the ports made above
        neighbours.screens = window.Ports().screens;
        neighbours.checks = window.Ports().checks;
        neighbours.database = window.Ports().db;
        // The live signals are the window's concrete scanner and the board's driver.
        neighbours.live = &Make<SignalScanPort>(scan);
        auto& runs = Make<testruns::TestRunSubsystem>(
            shell, runsDrive, neighbours, testruns::RunConfigs{&configurations->Cycle(), &configurations->ValveTrain()},
            configurations);
        // The bar shows what its items do in the run's phase.
        QObject::connect(&runs, &testruns::TestRunSubsystem::PhaseChanged, &window, [&window] { window.TestStateChanged(); });
        window.Use(static_cast<ports::TestRuns&>(runs));
    }
}

// Members go in reverse order of their making.
Subsystems::~Subsystems() {
    while (!owned_.empty()) owned_.pop_back();
}
