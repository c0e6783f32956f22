#include "app/composition.h"

#include "app/driveport.h"
#include "app/frmmorvanel.h"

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
}

// Members go in reverse order of their making.
Subsystems::~Subsystems() {
    while (!owned_.empty()) owned_.pop_back();
}
