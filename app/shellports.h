#pragma once
// The shell's defaults of the ports whose least behaviour touches the window: the live display pass
// without screen items and the drive page's group nodes. The other ports keep their do-nothing
// defaults.
#include "app/frmmorvanel.h"
#include "core/ports/ports.h"

struct frmMorvanel::ShellPorts {
    // No screen items: no requests, so the timed outputs go (or stay) off.
    struct Screens : ports::TestScreens {
        explicit Screens(frmMorvanel& f) : f(f) {}
        void UpdateCycleScreen() override;
        frmMorvanel& f;
    };
    // The six group captions of the drive parameters.
    struct DrivePage : ports::DrivePage {
        void LoadDriveFolders(QTreeWidgetItem* root) override;
    };

    explicit ShellPorts(frmMorvanel& f) : screens(f) {}
    // Every port left unset points at a default.
    void Fill(ports::Ports& p);

    ports::DriveOperation drive;
    Screens screens;
    ports::CheckInfo checks;
    ports::TestRuns runs;
    ports::Database db;
    DrivePage drivePage;
    ports::Printing print;
};
