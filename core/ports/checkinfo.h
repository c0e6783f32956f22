#pragma once
// Port of the check info (checkinfo/): readers, the page, its unsaved-change check and file commands,
// the five records and the save-test dialog. The defaults do nothing.
#include <QString>

namespace records {
struct CheckInfo;
}

namespace ports {

class CheckInfo {
public:
    virtual ~CheckInfo() = default;
    enum class Record { Cycle, ValveTrain, Cycledb, VTdb, Edit };
    virtual void ReadCheckInfoXml(const QString& /*path*/, const QString& /*root*/, Record) {}
    virtual void ReadCheckInfoIni(const QString& /*path*/, Record) {}
    // Copies one record into another (the navigation bar's record switches).
    virtual void CopyRecord(Record /*from*/, Record /*to*/) {}
    // A record, for the data file writers (nullptr while no subsystem provides them).
    virtual const records::CheckInfo* RecordOf(Record) const { return nullptr; }
    virtual void ClearCheckInfoScreen() {}
    // The check info's save question; false when the save failed (the action that asked stops).
    virtual bool CheckChangesCheckInfo() { return true; }
    virtual void LoadCheckInfoFolders() {}
    virtual void ClearCheckInfo() {}
    virtual void FileOpenCheckInfo() {}
    // The save-test dialog for a cycle or a valve-train test: true when the test is to be saved, its
    // file name (without folder) then in basMorvanel::TestFileName; false after Cancel.
    virtual bool ShowSaveTestInfo(bool /*cycleTest*/) { return false; }
};

}  // namespace ports
