#pragma once
// Port of the drive operation (drive/): set-up at start-up, the parameter file, unsaved parameter
// changes. The defaults do nothing.
#include <QString>

namespace ports {

class DriveOperation {
public:
    virtual ~DriveOperation() = default;
    virtual void SetupDrive() {}
    virtual void ReadDriveInfoFile(const QString& /*path*/) {}
    virtual void CheckForChangesToDriveDatabase() {}
    // CurrentDriveParameters = SavedDriveParameters (the drive page starts from the file values).
    virtual void CopySavedToCurrent() {}
};

}  // namespace ports
