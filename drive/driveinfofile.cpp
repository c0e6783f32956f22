#include "drive/driveinfofile.h"

#include "core/basmorvanel.h"
#include "drive/driveparameters.h"

#include "common/paths.h"
#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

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

// A writable copy of the file (empty when it does not exist yet) in the file's own folder.
bool MakeWorkingCopy(const QString& target, QString& copyPath) {
    const QFileInfo info(target);
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) return false;
    copyPath = tmp.fileName();
    bool ok = true;
    if (info.exists()) {
        QFile source(target);
        ok = source.open(QIODevice::ReadOnly) && tmp.write(source.readAll()) == source.size();
        if (ok) ok = tmp.setPermissions(source.permissions());
    } else {
        ok = tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther);
    }
    ok = tmp.flush() && ok;
    tmp.close();
    if (!ok) QFile::remove(copyPath);
    return ok;
}

void ReportWriteFailure(const QString& file) {
    dialogs::MsgBox(QStringLiteral("Error Saving Parameter File!\r\n") + QDir::toNativeSeparators(file),
                    dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
}

}  // namespace

void ReadGroupInfo(int group, const QString& file) {
    Cordalis& ini = Ini();
    OpenSection(ini, group, file);
    for (int row : drive::GroupRows(group)) {
        ini.setParameter(drive::KeyText(row));
        ini.setDefaultValue(drive::DefaultText(row));
        SavedDriveParameters.StoreText(row, ini.ReadIniFile());
    }
}

void ReadDriveInfoFile(const QString& file) {
    for (int g = 0; g < drive::kDriveGroupCount; ++g) ReadGroupInfo(g, file);
}

bool WriteGroupInfo(int group, const QString& file) {
    Cordalis& ini = Ini();
    OpenSection(ini, group, file);
    bool ok = true;
    for (int row : drive::GroupRows(group)) {
        ini.setParameter(drive::KeyText(row));
        ini.setNewValue(SavedDriveParameters.ValueText(row));
        ini.WriteIniFile();
        ok = ini.LastWriteSucceeded() && ok;
    }
    return ok;
}

bool WriteDriveInfoFile(const QString& file) {
    Cordalis& ini = Ini();
    const QString target = common::ResolvePath(file);
    QString copy;
    const QFileInfo info(target);
    bool ok = !target.isEmpty() && (!info.exists() || info.isWritable()) && MakeWorkingCopy(target, copy);
    if (ok) {
        for (int g = 0; g < drive::kDriveGroupCount; ++g) ok = WriteGroupInfo(g, copy) && ok;
        ok = ok && std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) == 0;
        if (!ok) QFile::remove(copy);
    }
    ini.setIniFile(file);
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
