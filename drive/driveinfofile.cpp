#include "drive/driveinfofile.h"

#include "core/basmorvanel.h"
#include "core/savequestion.h"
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
    writes.reserve(drive::kDriveParameterCount);
    for (int g = first; g <= last; ++g)
        for (int row : drive::GroupRows(g))
            writes.append({drive::GroupSection(g), drive::KeyText(row), SavedDriveParameters.ValueText(row)});
    return profile::WritePrivateProfileStrings(writes, file);
}

// At most this many characters of a value are read, less one, as the control reads them.
constexpr int kValueBufferSize = 1000;

// Reads groups first..last into SavedDriveParameters from one read of the file, each key as the
// control reads it without a clamp: a missing or empty key gives its default, which is written back.
// The defaults land in one save of the file, also when an overflow stops the read; the control is
// left as reading key by key leaves it.
void ReadGroups(int first, int last, const QString& file) {
    Cordalis& ini = Ini();
    profile::WriteBatch batch;  // the snapshot and the defaults share the one read of the file
    const profile::ProfileSnapshot snapshot(file);
    QList<profile::ProfileWrite> defaults;
    defaults.reserve(drive::kDriveParameterCount);
    int group = first;
    int row = -1;
    const auto settle = [&] {
        if (!defaults.isEmpty()) profile::WritePrivateProfileStrings(defaults, file);
        OpenSection(ini, group, file);
        if (row < 0) return;
        ini.setParameter(drive::KeyText(row));
        ini.setDefaultValue(drive::DefaultText(row));
    };
    try {
        for (group = first; group <= last; ++group) {
            const QString& section = drive::GroupSection(group);
            for (const int r : drive::GroupRows(group)) {
                row = r;
                QString text;
                snapshot.GetString(section, drive::KeyText(row), QString(), text, kValueBufferSize);
                if (text.isEmpty()) {
                    text = drive::DefaultText(row);
                    defaults.append({section, drive::KeyText(row), text});
                }
                SavedDriveParameters.StoreText(row, text);
            }
        }
    } catch (...) {
        settle();
        throw;
    }
    group = last;
    settle();
}

void ReportWriteFailure(const QString& file) {
    dialogs::MsgBox(QStringLiteral("Error Saving Parameter File!\r\n") + QDir::toNativeSeparators(file),
                    dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
}

}  // namespace

void ReadGroupInfo(int group, const QString& file) {
    drive::GroupRows(group);  // a group outside 0 .. 5 is a subscript error
    ReadGroups(group, group, file);
}

void ReadDriveInfoFile(const QString& file) {
    // Read once at start-up: a working copy a killed save left beside the file goes first.
    const QString path = profile::ProfilePath(file);  // resolved once per file on this thread
    common::RemoveStaleWorkingCopiesOnce(path.isEmpty() ? common::ResolvePath(file) : path);
    ReadGroups(0, drive::kDriveGroupCount - 1, file);
}

bool WriteGroupInfo(int group, const QString& file) { return WriteGroups(group, group, file); }

bool WriteDriveInfoFile(const QString& file) {
    const bool ok = WriteGroups(0, drive::kDriveGroupCount - 1, file);
    if (!ok) ReportWriteFailure(file);
    return ok;
}

bool CheckForChangesToDriveDatabase() {
    if (!DriveParamsChanged) return true;
    const core::SaveAnswer answer = core::AskToSave({QStringLiteral("Parameters"), [] {
        const DriveParameters previous = SavedDriveParameters;
        SavedDriveParameters = CurrentDriveParameters;
        if (WriteDriveInfoFile(DriveParametersFile)) return true;
        SavedDriveParameters = previous;
        return false;
    }, Exiting, {}});
    if (answer == core::SaveAnswer::Discarded) CurrentDriveParameters = SavedDriveParameters;
    if (core::Settled(answer)) DriveParamsChanged = false;
    return core::GoesAhead(answer);
}

}  // namespace basMorvanel
