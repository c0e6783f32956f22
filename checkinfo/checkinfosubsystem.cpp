/*
 * Keeps the check-info records, the page and the save-test dialog together behind one port.
 * Callers name a record by enum value; Of turns it into a reference, which the XML and INI readers
 * then fill in place. A failed read is logged as a warning and not reported to the caller. The
 * debug shortcut and the port's ShowSaveTestInfo meet in ShowSaveTestDialog, which publishes the
 * chosen name in basMorvanel::TestFileName.
 */
#include "checkinfo/checkinfosubsystem.h"

#include "checkinfo/checkinfoxml.h"
#include "checkinfo/frmsavetestinfo.h"
#include "common/paths.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/registrysettings.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"

namespace checkinfo {

// Members initialise in declaration order: records_ exists before the page is built on it, and
// ctx_ copies ctx before page_ moves from it.
CheckInfoSubsystem::CheckInfoSubsystem(CheckInfoPageContext ctx)
    : ctx_(ctx), page_(std::make_unique<CheckInfoPage>(records_, std::move(ctx)))
{
    // The debug shortcut (Ctrl+F4) shows the dialog for the test whose page is shown.
    basMorvanel::SetSaveTestInfoHook([this] {
        // Without a shell this counts as a cycle test. The false means no data was collected, so
        // Cancel closes without asking.
        ShowSaveTestDialog(!(ctx_.shell && ctx_.shell->CurrentPage() == QLatin1String("Valve Train")), false);
    });
}

// The hook captures this, so it must not outlive the object.
CheckInfoSubsystem::~CheckInfoSubsystem() { basMorvanel::SetSaveTestInfoHook({}); }

records::CheckInfo& CheckInfoSubsystem::Of(Record r)
{
    switch (r) {
    case Record::Cycle: return records_.Cycle;
    case Record::ValveTrain: return records_.ValveTrain;
    case Record::Cycledb: return records_.Cycledb;
    case Record::VTdb: return records_.VTdb;
    case Record::Edit: break;
    }
    // Edit and any value outside the enum end here, so a reference is always returned.
    return records_.Edit;
}

const records::CheckInfo* CheckInfoSubsystem::RecordOf(Record r) const
{
    // Of changes nothing itself, so casting const away only reuses its switch.
    return &const_cast<CheckInfoSubsystem*>(this)->Of(r);
}

void CheckInfoSubsystem::ReadCheckInfoXml(const QString& path, const QString& root, Record r)
{
    QString error;
    if (!checkinfo::ReadCheckInfoXml(path, root, Of(r), basMorvanel::UseDefaultCheckInfo, &error))
        qWarning("%s", qPrintable(error));
}

void CheckInfoSubsystem::ReadCheckInfoIni(const QString& path, Record r)
{
    QString error;
    if (!records::ReadCheckInfoIni(path, Of(r), basMorvanel::UseDefaultCheckInfo, &error))
        qWarning("%s", qPrintable(error));
}

void CheckInfoSubsystem::CopyRecord(Record from, Record to) { Of(to) = Of(from); }

void CheckInfoSubsystem::ClearCheckInfoScreen() { page_->ClearCheckInfoScreen(); }
bool CheckInfoSubsystem::CheckChangesCheckInfo() { return page_->CheckChangesCheckInfo(); }
void CheckInfoSubsystem::LoadCheckInfoFolders() { page_->LoadCheckInfoFolders(); }
void CheckInfoSubsystem::ClearCheckInfo() { page_->ClearCheckInfo(); }
void CheckInfoSubsystem::FileOpenCheckInfo() { page_->FileOpenCheckInfo(); }

bool CheckInfoSubsystem::ShowSaveTestInfo(bool cycleTest) { return ShowSaveTestDialog(cycleTest, true); }

bool CheckInfoSubsystem::ShowSaveTestDialog(bool cycleTest, bool collectedData)
{
    SaveTestContext c;
    c.SavingCycleTest = cycleTest;
    c.collectedData = collectedData;
    // The dialog gets pointers to the live record and folder: OK writes the description back, and
    // picking a folder changes the setting at once, even if Cancel follows.
    c.configRecord = cycleTest ? &records_.Cycle : &records_.ValveTrain;
    c.dataDirectory = cycleTest ? &basMorvanel::LastCycleDataDirectory : &basMorvanel::LastValveTrainDataDirectory;
    c.configFile = cycleTest ? basMorvanel::CycleConfigurationsFile : basMorvanel::ValveTrainConfigurationsFile;
    // Only the cycle branch uses the template, since valve train information goes to an INI file.
    c.templateFile = common::JoinPath(basMorvanel::AppPath, QStringLiteral("Configurations/CIBackup.xml"));
    QString name;
    const bool save = checkinfo::ShowSaveTestInfo(c, &name, ctx_.shell ? ctx_.shell->Window() : nullptr);
    if (save)
        basMorvanel::TestFileName = name;
    return save;
}

}  // namespace checkinfo
