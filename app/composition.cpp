#include "app/composition.h"

#include "app/driveport.h"
#include "app/frmmorvanel.h"
#include "database/databaseport.h"
#include "drive/drivecontrollink.h"
#include "drive/page/drivepage.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/printer.h"
#include "reports/printingservice.h"
#include "screens/testscreen.h"

#include <QPointer>
#include <QTreeWidget>

// One block per subsystem: create it over what it needs (the shell is `window` as core::Shell&),
// then hand the window its port with window.Use(...). Add a subsystem as a new block.
Subsystems::Subsystems(frmMorvanel& window) {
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
        window.Use(static_cast<ports::Database&>(db));
    }
    // ---- Test screens (screens/) ---------------------------------------------------------------
    {
        QPointer<DriveControl> link = window.Drive;
        screens::ScreenHooks hooks;
        hooks.StopDriveRequest = [link] { return link && link->stopDriveRequest(); };
        hooks.DriveConnected = [link] { return link && link->driveConnected(); };
        hooks.DriveRPM = [link] { return link ? link->RPM() : QString(); };
        hooks.CurrentCycle = [&window] { return static_cast<int>(window.CurrentCycle); };
        hooks.CurrentStep = [&window] { return static_cast<int>(window.CurrentStep); };
        hooks.FormKeyHandler = [&window](int keyCode, int shift) { window.FormKeyHandler(keyCode, shift); };
        auto& screens = Make<screens::TestScreen>(window, window.picScreenConfiguration, window.picCycle, *window.Scan,
                                                  std::move(hooks));
        window.Use(static_cast<ports::TestScreens&>(screens));
    }
    // ---- Printing and reports (reports/) -------------------------------------------------------
    {
        auto& printing = Make<reports::PrintingService>(print::ThePrinter(), dialogs::AppTitle());
        window.Use(static_cast<ports::Printing&>(printing));
    }
}

// Members go in reverse order of their making.
Subsystems::~Subsystems() {
    while (!owned_.empty()) owned_.pop_back();
}
