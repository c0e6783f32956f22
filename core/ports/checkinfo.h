#pragma once
// Port of the check info (checkinfo/): readers, the page, its unsaved-change check and file commands.
// The defaults do nothing.
#include <QString>

namespace ports {

class CheckInfo {
public:
    virtual ~CheckInfo() = default;
    enum class Record { Cycle, ValveTrain, Cycledb, VTdb, Edit };
    virtual void ReadCheckInfoXml(const QString& /*path*/, const QString& /*root*/, Record) {}
    virtual void ReadCheckInfoIni(const QString& /*path*/, Record) {}
    // Copies one record into another (the navigation bar's record switches).
    virtual void CopyRecord(Record /*from*/, Record /*to*/) {}
    virtual void ClearCheckInfoScreen() {}
    virtual void CheckChangesCheckInfo() {}
    virtual void LoadCheckInfoFolders() {}
    virtual void ClearCheckInfo() {}
    virtual void FileOpenCheckInfo() {}
    virtual void ShowSaveTestInfo() {}
};

}  // namespace ports
