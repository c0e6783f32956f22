#pragma once
// The shell's defaults of the ports whose least behaviour touches the window: the live display pass
// without screen items, the stop sequence without a test run, and the drive page's group nodes. The
// other ports keep their do-nothing defaults.
#include "app/frmmorvanel.h"
#include "core/ports/ports.h"

struct frmMorvanel::ShellPorts {
    // No screen items: no requests, so the timed outputs go (or stay) off.
    struct Screens : ports::TestScreens {
        explicit Screens(frmMorvanel& f) : f(f) {}
        void UpdateCycleScreen() override;
        frmMorvanel& f;
    };
    // Sends the drive's stop command until the drive reports Stopped, then ends the test.
    struct Runs : ports::TestRuns {
        explicit Runs(frmMorvanel& f) : f(f) {}
        void StopDrive() override;
        frmMorvanel& f;
        bool busy = false;
    };
    // The six group captions of the drive parameters.
    struct DrivePage : ports::DrivePage {
        void LoadDriveFolders(QTreeWidgetItem* root) override;
    };

    explicit ShellPorts(frmMorvanel& f) : screens(f), runs(f) {}
    // Every port left unset points at a default.
    void Fill(ports::Ports& p);

    ports::DriveOperation drive;
    Screens screens;
    ports::CheckInfo checks;
    Runs runs;
    ports::Database db;
    DrivePage drivePage;
    ports::Printing print;
};
