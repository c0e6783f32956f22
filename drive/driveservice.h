#pragma once
// The drive operation as the main window calls it at start-up, on page changes and at exit.
#include "app/services.h"
#include "drive/driveoperation.h"

#include <QPointer>

#include <memory>

namespace drive {

class DriveService : public services::DriveOperation {
public:
    void SetupDrive(frmMorvanel& f) override;
    void ReadDriveInfoFile(frmMorvanel& f, const QString& path) override;
    void CheckForChangesToDriveDatabase(frmMorvanel& f) override;
    void CopySavedToCurrent() override;

    // The operation over the main window's drive link and INI control, made at its first use and
    // made again for another window.
    drive::DriveOperation& Operation(frmMorvanel& f);

private:
    QPointer<frmMorvanel> window_;
    std::unique_ptr<drive::DriveOperation> op_;
};

// Installs the drive operation into the main window's services.
void InstallDriveService();

}  // namespace drive
