/*
 * Serves the main window's drive calls through one drive operation, built on first use and rebuilt
 * when a different window calls. Calls that take a window bind it first, because the free
 * functions behind them work on shared state rather than on a window argument.
 */
#include "drive/driveservice.h"

#include "app/frmmorvanel.h"
#include "app/startup.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"

#include <QTreeWidget>

namespace drive {

drive::DriveOperation& DriveService::Operation(frmMorvanel& f) {
    // The guarded pointer turns null when its window is destroyed, so a new window at the same
    // address still gets a fresh operation.
    if (!op_ || window_ != &f) {
        // Ends the old operation before its successor is constructed; assignment alone would let
        // the two overlap.
        op_.reset();
        window_ = &f;
        drive::DriveOperation::Hooks hooks;
        hooks.UnloadSplash = [] { basMorvanel::UnloadSplash(); };
        QTreeWidget* tree = f.tvDrive;
        // With no node selected this yields an empty text.
        hooks.page.SelectedNodeText = [tree] { return tree->currentItem() ? tree->currentItem()->text(0) : QString(); };
        op_ = std::make_unique<drive::DriveOperation>(*f.Drive, *f.CordalisCtl, hooks);
    }
    return *op_;
}

void DriveService::SetupDrive(frmMorvanel& f) { Operation(f).SetupDrive(); }

void DriveService::ReadDriveInfoFile(frmMorvanel& f, const QString& path) {
    Operation(f);  // binds the INI control the readers use
    basMorvanel::ReadDriveInfoFile(path);
}

void DriveService::CheckForChangesToDriveDatabase(frmMorvanel& f) {
    Operation(f);
    basMorvanel::CheckForChangesToDriveDatabase();
}

void DriveService::CopySavedToCurrent() { basMorvanel::CurrentDriveParameters = basMorvanel::SavedDriveParameters; }

void InstallDriveService() { services::Install(new DriveService); }

}  // namespace drive
