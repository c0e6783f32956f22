#include "app/driveport.h"

#include "app/startup.h"
#include "core/basmorvanel.h"
#include "controls/cordalis/cordalis.h"
#include "controls/velocor/drivecontrol.h"
#include "drive/driveinfofile.h"
#include "drive/driveparameters.h"
#include "drive/page/parametercommit.h"
#include "drive/speedscale.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

DrivePort::DrivePort(DriveControl& drive, Cordalis& ini, std::function<QString()> selectedNodeText)
    : drive_(&drive), ini_(&ini), selectedNodeText_(std::move(selectedNodeText)) {}

drive::DriveOperation& DrivePort::Operation() {
    if (!op_) {
        drive::DriveOperation::Hooks hooks;
        hooks.UnloadSplash = [] { basMorvanel::UnloadSplash(); };
        hooks.page.SelectedNodeText = selectedNodeText_;
        op_ = std::make_unique<drive::DriveOperation>(*drive_, *ini_, hooks);
        op_->Motor().OnBeat(motorBeat_, motorAtRest_);
        op_->Motor().OnReading(motorReading_);
    }
    return *op_;
}

void DrivePort::OnMotorBeat(std::function<void()> beat, std::function<bool()> atRest) {
    motorBeat_ = std::move(beat);
    motorAtRest_ = std::move(atRest);
    if (op_) op_->Motor().OnBeat(motorBeat_, motorAtRest_);
}

void DrivePort::OnMotorReading(std::function<void(const drive::MotorReading&)> reading) {
    motorReading_ = std::move(reading);
    if (op_) op_->Motor().OnReading(motorReading_);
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
    // The file's 205 is what a download sends; the drive may hold another, which scales the speeds.
    const double file205 = basMorvanel::SavedDriveParameters.ByNumber(drive::SpeedScale::kNumber);
    if (const QString note = Operation().Scale().HeldNote(drive::SpeedScale::kNumber, file205); !note.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
        text += HeldNoteText(file205, note);
    }
    if (text.isEmpty()) return;
    basMorvanel::UnloadSplash();
    dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbExclamation, basMorvanel::AppTitle);
}

bool DrivePort::CheckForChangesToDriveDatabase() {
    Operation();
    return basMorvanel::CheckForChangesToDriveDatabase();
}

void DrivePort::CopySavedToWorking() {
    // The page shows the file's values, 205 included; what the drive holds is said beside it.
    basMorvanel::WorkingDriveParameters = basMorvanel::SavedDriveParameters;
}

QString DrivePort::HeldNoteText(double file205, const QString& note) {
    const QString key = drive::KeyText(drive::RowOfNumber(drive::SpeedScale::kNumber));
    return QStringLiteral("%1 is %2 in the parameter file; %3. Speeds are scaled to what the drive holds.\r\n"
                          "Download All Groups sends %2 to the drive; Upload All Groups takes the drive's value, "
                          "which a save then writes into the file.")
        .arg(key, vb::DoubleText(file205), note);
}
