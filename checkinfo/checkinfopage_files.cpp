// The Check Info page's file commands: the pop-up menu, Save, Save As, Open and the leaving check.
#include "checkinfo/checkinfopage.h"

#include "common/backupkeeper.h"

#include "checkinfo/checkinfoxml.h"
#include "common/paths.h"
#include "core/basmorvanel.h"
#include "core/ports/printing.h"
#include "core/registrysettings.h"
#include "core/savequestion.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QMenu>
#include <QTreeWidget>

namespace checkinfo {

namespace {
const QString kRoot = QStringLiteral("CycleConfigData");

QString ConfigurationsFolder() { return common::JoinPath(basMorvanel::AppPath, QStringLiteral("Configurations")); }
QString TemplateFile() { return common::JoinPath(ConfigurationsFolder(), QStringLiteral("CIBackup.xml")); }

dialogs::FileRequest CheckInfoFileRequest()
{
    dialogs::FileRequest r;
    r.folder = ConfigurationsFolder();
    r.filter = dialogs::QtFilter(QStringLiteral("Morvanel Check Info File (*.CHK)|*.CHK|All Files(*.*)|*.*"));
    r.filterIndex = 1;
    r.defaultExt = QStringLiteral("CHK");
    return r;
}

// The box of a check-info save that failed.
QString NotSaved(const QString& error)
{
    return dialogs::FailureText(QStringLiteral("The check information was not saved."), error);
}

// The box of a check-info read that failed; the XML reader's reason names the file itself.
QString NotRead(bool iniForm, const QString& file, const QString& error)
{
    return iniForm ? dialogs::FailureText(CannotReadCheckInfo(file), error) : error;
}

// A description written in the form of the test shown: INI for the valve-train test, XML for the cycle test.
bool WriteForm(bool valveTrain, const QString& file, const records::CheckInfo& ci, QString* error)
{
    return valveTrain ? records::WriteCheckInfoIni(file, ci, error)
                      : SaveCheckInfoXml(file, kRoot, ci, TemplateFile(), error);
}
}  // namespace

void CheckInfoPage::Report(const QString& error)
{
    dialogs::MsgBox(error, dialogs::vbCritical, dialogs::AppTitle());
}

bool CheckInfoPage::WriteConfiguration(const records::CheckInfo& ci, QString* error)
{
    return ShowsValveTrain() ? WriteForm(true, basMorvanel::ValveTrainConfigurationsFile, ci, error)
                             : WriteForm(false, basMorvanel::CycleConfigurationsFile, ci, error);
}

bool CheckInfoPage::ReadConfiguration(records::CheckInfo& ci, QString* error)
{
    // A file not read in this run is not read now either (its reader would write into it): what is
    // in force stands in its place.
    if (common::FileNotRead(ShowsValveTrain() ? basMorvanel::ValveTrainConfigurationsFile : basMorvanel::CycleConfigurationsFile))
        return true;
    return ShowsValveTrain()
               ? records::ReadCheckInfoIni(basMorvanel::ValveTrainConfigurationsFile, ci, basMorvanel::UseDefaultCheckInfo, error)
               : ReadCheckInfoXml(basMorvanel::CycleConfigurationsFile, kRoot, ci, basMorvanel::UseDefaultCheckInfo, error);
}

void CheckInfoPage::ShowCheckInfoFileMenu(QWidget* ctrl, const QPoint& pos)
{
    // The control's own coordinates map to the screen: the navigation bar's width needs no adding here.
    mnuCheckInfo->popup(ctrl ? ctrl->mapToGlobal(pos) : pos);
}

void CheckInfoPage::mnuCheckInfoFile_Click(int index)
{
    switch (index) {
    case 0:
        // New replaces the page's edits: their save question first, as every way out asks it.
        if (!CheckChangesCheckInfo())
            break;
        ClearCheckInfo();
        CheckInfoChanged = true;
        break;
    case 1: FileOpenCheckInfo(); break;
    case 3: SaveCheckInfo(); break;
    case 4: SaveCheckInfoAs(); break;
    case 6: {
        if (!ctx_.printing)
            break;
        QStringList nodes;
        if (QTreeWidgetItem* root = tvCheckInfo ? tvCheckInfo->topLevelItem(0) : nullptr) {
            nodes << root->text(0);
            for (int i = 0; i < root->childCount(); ++i)
                nodes << root->child(i)->text(0);
        }
        ctx_.printing->PrintCheckInfo(Rows(), SelectedNodeText(), nodes);
        break;
    }
    case 7:
        if (ctx_.printing)
            ctx_.printing->PrintSetup();
        break;
    case 11:
        // The exit asks every page's save question, as the bar's Exit does.
        if (ctx_.shell)
            ctx_.shell->Exit();
        break;
    default: break;
    }
}

bool CheckInfoPage::MayWriteConfiguration()
{
    return core::MayWriteOverUnread(ShowsValveTrain() ? basMorvanel::ValveTrainConfigurationsFile
                                                      : basMorvanel::CycleConfigurationsFile,
                                    QStringLiteral("the check information"));
}

void CheckInfoPage::SaveCheckInfo()
{
    if (!MayWriteConfiguration())
        return;  // nothing written; the change stays marked
    records_.Edit = PageRecord();
    QString error;
    const bool written = WriteConfiguration(records_.Edit, &error);
    (ShowsValveTrain() ? records_.ValveTrain : records_.Cycle) = records_.Edit;
    if (!written) {
        // The change stays marked, so leaving the page offers the save again.
        Report(NotSaved(error));
        return;
    }
    CheckInfoChanged = false;
}

bool CheckInfoPage::GetCheckInfoFileToSave(QString& fileName)
{
    fileName.clear();
    fileName = dialogs::SaveFile(CheckInfoFileRequest());
    return !fileName.isEmpty();
}

void CheckInfoPage::SaveCheckInfoAs()
{
    QString file;
    if (!GetCheckInfoFileToSave(file) || !core::MayWriteOverUnread(file, QStringLiteral("the check information")))
        return;
    records_.Edit = PageRecord();
    QString error;
    if (!WriteForm(ShowsValveTrain(), file, records_.Edit, &error))
        Report(NotSaved(error));
}

void CheckInfoPage::FileOpenCheckInfo()
{
    const QString file = dialogs::OpenFile(CheckInfoFileRequest());
    if (file.isEmpty())
        return;
    bool iniForm = false;
    if (!records::MorvanelCheckInfoFile(file, &iniForm)) {
        Report(QStringLiteral("Not a Check Info File!\r\n") + QDir::toNativeSeparators(file));
        return;
    }
    // Read whole into a copy, the file only read; a file that cannot be read or is damaged opens
    // nothing and asks nothing.
    records::CheckInfo read = records_.Edit;
    QString error;
    const bool ok = iniForm ? records::ReadCheckInfoIni(file, read, basMorvanel::UseDefaultCheckInfo, &error,
                                                        records::FileUse::Opened)
                            : ReadCheckInfoXml(file, kRoot, read, basMorvanel::UseDefaultCheckInfo, &error,
                                               records::FileUse::Opened);
    if (!ok) {
        Report(NotRead(iniForm, file, error));
        return;
    }
    // The opened description replaces the page's edits: their save question first.
    if (!CheckChangesCheckInfo())
        return;
    records_.Edit = read;
    PageRecord() = records_.Edit;
    LoadCheckInfo(SelectedNodeText());
    // Something to save only when the file describes the test otherwise than the record in force.
    CheckInfoChanged = !(read == (ShowsValveTrain() ? records_.ValveTrain : records_.Cycle));
}

bool CheckInfoPage::CheckChangesCheckInfo()
{
    if (!CheckInfoChanged)
        return true;
    records_.Edit = PageRecord();
    const core::SaveAnswer answer = core::AskToSave({QStringLiteral("Check Info"), [this] {
        if (!MayWriteConfiguration())
            return core::WriteResult::Declined;
        QString error;
        if (WriteConfiguration(records_.Edit, &error))
            return core::WriteResult::Written;
        Report(NotSaved(error));
        return core::WriteResult::Failed;
    }, basMorvanel::Exiting, {}});
    records::CheckInfo& inForce = ShowsValveTrain() ? records_.ValveTrain : records_.Cycle;
    if (answer == core::SaveAnswer::Discarded) {
        // Back to the file, also at an exit that may yet be called off; when the file cannot be read
        // the record in force stays as it was.
        records::CheckInfo fromFile = inForce;
        QString error;
        if (ReadConfiguration(fromFile, &error))
            records_.Edit = fromFile;
        else {
            Report(NotRead(ShowsValveTrain(), basMorvanel::ValveTrainConfigurationsFile, error));
            records_.Edit = inForce;
        }
        PageRecord() = records_.Edit;
        if (ctx_.host && ctx_.host->isVisible())
            LoadCheckInfo(SelectedNodeText());
    }
    if (!core::Settled(answer))
        return core::GoesAhead(answer);  // not written: the page keeps its edits, still marked
    inForce = records_.Edit;
    CheckInfoChanged = false;
    return true;
}

}  // namespace checkinfo
