#include "drive/driveinfofile.h"

#include "core/basmorvanel.h"
#include "drive/driveparameters.h"

#include "common/atomicwrite.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "platform/dialogs/dialogs.h"
#include "platform/profile/profile.h"

#include <QDir>
#include <QList>

namespace basMorvanel {

namespace {

Cordalis& Ini() {
    if (!DriveParamsIniControl)
        throw common::VbError(91, QStringLiteral("Object variable or With block variable not set"));
    return *DriveParamsIniControl;
}

void OpenSection(Cordalis& ini, int group, const QString& file) {
    ini.setIniFile(file);
    ini.setApplication(drive::GroupSection(group));
    ini.setUseMaxMin(false);
}

// Writes the saved values of groups first..last into their sections as one change of the file: the
// file is read once and replaced once through the checked atomic writer.
bool WriteGroups(int first, int last, const QString& file) {
    QList<profile::ProfileWrite> writes;
    for (int g = first; g <= last; ++g)
        for (int row : drive::GroupRows(g))
            writes.append({drive::GroupSection(g), drive::KeyText(row), SavedDriveParameters.ValueText(row)});
    return profile::WritePrivateProfileStrings(writes, file);
}

void ReportWriteFailure(const QString& file) {
    dialogs::MsgBox(QStringLiteral("Error Saving Parameter File!\r\n") + QDir::toNativeSeparators(file),
                    dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
}

}  // namespace

void ReadGroupInfo(int group, const QString& file) {
    Cordalis& ini = Ini();
    OpenSection(ini, group, file);
    profile::WriteBatch batch;  // the defaults written back land in one save of the file
    for (int row : drive::GroupRows(group)) {
        ini.setParameter(drive::KeyText(row));
        ini.setDefaultValue(drive::DefaultText(row));
        SavedDriveParameters.StoreText(row, ini.ReadIniFile());
    }
}

void ReadDriveInfoFile(const QString& file) {
    // Read once at start-up: a working copy a killed save left beside the file goes first.
    common::RemoveStaleWorkingCopies(common::ResolvePath(file));
    profile::WriteBatch batch;  // one save of the file for all six groups
    for (int g = 0; g < drive::kDriveGroupCount; ++g) ReadGroupInfo(g, file);
}

bool WriteGroupInfo(int group, const QString& file) { return WriteGroups(group, group, file); }

bool WriteDriveInfoFile(const QString& file) {
    const bool ok = WriteGroups(0, drive::kDriveGroupCount - 1, file);
    if (!ok) ReportWriteFailure(file);
    return ok;
}

void CheckForChangesToDriveDatabase() {
    if (!DriveParamsChanged) return;
    const int answer = dialogs::MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the Parameters?"),
                                       dialogs::vbYesNo + dialogs::vbQuestion, AppTitle);
    if (answer == dialogs::vbYes) {
        const DriveParameters previous = SavedDriveParameters;
        SavedDriveParameters = CurrentDriveParameters;
        if (!WriteDriveInfoFile(DriveParametersFile)) {
            SavedDriveParameters = previous;
            return;
        }
    } else {
        CurrentDriveParameters = SavedDriveParameters;
    }
    DriveParamsChanged = false;
}

}  // namespace basMorvanel
