#include "app/driveport.h"

#include "app/startup.h"
#include "core/basmorvanel.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "drive/page/parametercommit.h"
#include "platform/dialogs/dialogs.h"

DrivePort::DrivePort(DriveControl& drive, Cordalis& ini, std::function<QString()> selectedNodeText)
    : drive_(&drive), ini_(&ini), selectedNodeText_(std::move(selectedNodeText)) {}

drive::DriveOperation& DrivePort::Operation() {
    if (!op_) {
        drive::DriveOperation::Hooks hooks;
        hooks.UnloadSplash = [] { basMorvanel::UnloadSplash(); };
        hooks.page.SelectedNodeText = selectedNodeText_;
        op_ = std::make_unique<drive::DriveOperation>(*drive_, *ini_, hooks);
    }
    return *op_;
}

void DrivePort::SetupDrive() { Operation().SetupDrive(); }

void DrivePort::ReadDriveInfoFile(const QString& path) {
    Operation();  // binds the INI control the readers use
    // A damaged file is kept aside and told, with the parameters that took their factory values.
    QString text = basMorvanel::ReadDriveInfoFileAtStartUp(path);
    // A value the drive does not take is not used: the factory default stands in, and the operator
    // is told which (the file keeps what it holds until it is saved).
    const DriveParameters read = basMorvanel::SavedDriveParameters;
    const QStringList refused = drivepage::KeepRefusedValues(basMorvanel::SavedDriveParameters, drive::FactoryDefaults());
    for (int row = 0; row < drive::kDriveParameterCount; ++row)
        if (read.Value(row) != basMorvanel::SavedDriveParameters.Value(row) &&
            !basMorvanel::DriveParamsRefilled.contains(row))
            basMorvanel::DriveParamsRefilled << row;
    if (!refused.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
        text += drivepage::RefusedValuesText(path, refused);
    }
    if (text.isEmpty()) return;
    basMorvanel::UnloadSplash();
    dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbExclamation, basMorvanel::AppTitle);
}

bool DrivePort::CheckForChangesToDriveDatabase() {
    Operation();
    return basMorvanel::CheckForChangesToDriveDatabase();
}

void DrivePort::CopySavedToCurrent() {
    basMorvanel::CurrentDriveParameters = basMorvanel::SavedDriveParameters;
    // The 205 shown is the one the drive holds, as read at start-up or since.
    if (op_) op_->Scale().ShowHeld(basMorvanel::CurrentDriveParameters);
}
