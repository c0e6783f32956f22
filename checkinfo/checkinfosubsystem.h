#pragma once
// The check info as the shell sees it: the five records, the page and the save-test dialog behind the
// check-info port.
#include "checkinfo/checkinfopage.h"
#include "core/ports/checkinfo.h"

#include <memory>

namespace checkinfo {

class CheckInfoSubsystem : public ports::CheckInfo {
public:
    explicit CheckInfoSubsystem(CheckInfoPageContext ctx);
    ~CheckInfoSubsystem() override;

    void ReadCheckInfoXml(const QString& path, const QString& root, Record r) override;
    void ReadCheckInfoIni(const QString& path, Record r) override;
    void CopyRecord(Record from, Record to) override;
    const records::CheckInfo* RecordOf(Record r) const override;
    void ClearCheckInfoScreen() override;
    bool CheckChangesCheckInfo() override;
    void LoadCheckInfoFolders() override;
    void ClearCheckInfo() override;
    void FileOpenCheckInfo() override;
    // The save-test dialog after a test run, whose data cancelling would discard.
    bool ShowSaveTestInfo(bool cycleTest) override;

    CheckInfoRecords& Records() { return records_; }
    CheckInfoPage& Page() { return *page_; }

private:
    records::CheckInfo& Of(Record r);
    bool ShowSaveTestDialog(bool cycleTest, bool collectedData);
    CheckInfoRecords records_;
    CheckInfoPageContext ctx_;
    std::unique_ptr<CheckInfoPage> page_;
};

}  // namespace checkinfo
