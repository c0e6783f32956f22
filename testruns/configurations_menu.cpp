// The options menu of both options pages: new, open and save options files, print, the cycle page's
// selection commands, exit.
#include "testruns/configurations.h"

#include "common/paths.h"
#include "core/basmorvanel.h"
#include "core/ports/printing.h"
#include "common/backupkeeper.h"
#include "core/registryinfo.h"
#include "core/savequestion.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "records/valvetraininfo.h"
#include "testruns/cycleconfigfile.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/steplistmodel.h"
#include "testruns/valvetrainoptionspage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <cstdio>

namespace testruns {

namespace {
dialogs::FileRequest OptionsFileRequest()
{
    dialogs::FileRequest r;
    r.folder = common::JoinPath(basMorvanel::AppPath, QStringLiteral("Configurations"));
    r.filter = dialogs::QtFilter(QStringLiteral("Morvanel Options File (*.MOF)|*.MOF|All Files(*.*)|*.*"));
    r.filterIndex = 1;
    r.defaultExt = QStringLiteral("MOF");
    return r;
}

// Saves a cycle configuration; a file there that is no cycle configuration (an older INI form,
// another file chosen for Save As, a file in use its reader refused) is replaced whole, and stays
// whole when the save fails.
bool SaveCycleReplacing(const QString& path, const records::CycleConfiguration& cfg, const CycleFileContext& ctx,
                        QString* error)
{
    const bool otherKind = QFileInfo::exists(path) && (!records::XmlRootIs(path, QStringLiteral("CycleConfigData")) ||
                                                       common::FileNotRead(path));
    return SaveCycleInfo(path, cfg, ctx, error, otherKind ? CycleSave::Replace : CycleSave::Update);
}
}  // namespace

void Configurations::ShowOptionsFileMenu(QWidget* ctrl, const QPoint& pos)
{
    const bool cycle = CyclePageShown();
    for (int i = 8; i <= 11; ++i)
        mnuOptionFile[i]->setVisible(cycle);
    mnuOptionFile[12]->setVisible(true);
    mnuOption->popup(ctrl ? ctrl->mapToGlobal(pos) : pos);
}

void Configurations::mnuOptionFile_Click(int index)
{
    const bool cycle = CyclePageShown();
    switch (index) {
    case 0:
        // New replaces the page's edits: their save question first, as every way out asks it.
        if (!CheckChangesOfPage(PageShown()))
            break;
        if (cycle) {
            cyclePage_->ClearCycleOptionScreen();
            cyclePage_->CycleOptionsChanged = true;
        } else {
            vtPage_->ClearValveTrainOptionScreen();
            vtPage_->ValveTrainOptionsChanged = true;
        }
        break;
    case 1: FileOpenOptions(); break;
    case 3:
        if (cycle)
            cyclePage_->SaveCycleOptions();
        else
            vtPage_->SaveValveTrainOptions();
        break;
    case 4: {
        QString file;
        if ((!cycle && !vtPage_->CheckRevolutionsToAverage(vtPage_->Edit)) || !GetOptionsFileToSave(file))
            break;
        // A file in use that was not read (the configuration file chosen by name) is asked about first.
        if (!core::MayWriteOverUnread(file, cycle ? QStringLiteral("the cycle options") : QStringLiteral("the valve-train options")))
            break;
        QString error;
        bool ok = true;
        if (cycle) {
            cyclePage_->EndDelayReadEntry();
            records::CycleConfiguration copy = cyclePage_->Shown();
            copy.steps.RPM = cyclePage_->Steps().AsSet();
            ok = SaveCycleReplacing(file, copy, FileContext(), &error);
        } else {
            vtPage_->UpdateValveTrainSignalData();
            records::ValveTrainConfiguration copy = vtPage_->Shown();
            copy.stepRPM = vtPage_->Steps().AsSet();
            ok = records::WriteValveTrainInformation(file, copy, ValveTrainCheckInfo(), &error);
            vtPage_->Edit = copy.info;  // the sample counts the writer worked out
        }
        if (!ok)
            Report(dialogs::FailureText(cycle ? QStringLiteral("The cycle options were not saved.")
                                              : QStringLiteral("The valve-train options were not saved."),
                                        error));
        ShowFileNotes();
        break;
    }
    case 6:
        if (cycle && ctx_.printing)
            ctx_.printing->PrintCycleConfigurations(cyclePage_->Listing());
        else if (!cycle && ctx_.printing)
            ctx_.printing->PrintValveTrainConfigurations(vtPage_->Listing());
        break;
    case 7:
        if (ctx_.printing)
            ctx_.printing->PrintSetup();
        break;
    case 9:
        if (cycle)
            cyclePage_->SelectAllCycleConfiguration(true);
        break;
    case 10:
        if (cycle)
            cyclePage_->SelectAllCycleConfiguration(false);
        break;
    case 11:
        if (cycle)
            cyclePage_->InvertSelectionCycleConfiguration();
        break;
    case 13:
        if (ctx_.shell)
            ctx_.shell->Exit();
        break;
    default: break;
    }
}

bool Configurations::GetOptionsFileToSave(QString& fileName)
{
    fileName = dialogs::SaveFile(OptionsFileRequest());
    return !fileName.isEmpty();
}

void Configurations::FileOpenOptions()
{
    const OptionsPage page = PageShown();
    const QString file = dialogs::OpenFile(OptionsFileRequest());
    if (file.isEmpty())
        return;
    if (!MorvanelOptionsFile(file, page)) {
        Report(NotAnOptionsFileMessage(page, file));
        return;
    }
    // An older file is used only converted: declined (or not written), the page stays as it was.
    if (page == OptionsPage::Cycle && records::FirstLineContains(file, QStringLiteral("Cycle Configurations")) &&
        !ConvertOldCycleConfigFile(file))
        return;
    // Read whole into a copy first, the file only read: a file that cannot be read, or is damaged,
    // changes nothing and asks nothing. Then the opened file replaces the page's edits: their save
    // question first.
    const auto cannotRead = [&](const QString& error) {
        Report(error.isEmpty() ? NotAnOptionsFileMessage(page, file)
                               : QStringLiteral("Cannot read the options of %1\r\n%2").arg(QDir::toNativeSeparators(file), error));
    };
    QString error;
    if (page == OptionsPage::Cycle) {
        records::CycleConfiguration read = cycle_;
        CycleFileContext context = FileContext();
        context.maxRPM = kUnheld;
        if (testruns::ReadCycleInfo(file, read, context, &error, records::FileUse::Opened) != CycleRead::Read) {
            cannotRead(error);
            return;
        }
        if (!CheckChangesOfPage(page))
            return;
        cycle_ = read;
        // Steps above the working maximum are held to it, told, and kept as set for a save.
        ReportAdjusted(file, {}, HoldRead(cycle_.steps.RPM, cycle_.info.NumberOfSteps, cycleHeld_, CycleStepName));
        cyclePage_->SetupCycleConfigurations(true);
        cyclePage_->CycleOptionsChanged = true;
        return;
    }
    records::ValveTrainConfiguration read = valveTrain_;
    if (records::ReadValveTrainInformation(file, read, DefaultValveTrainRpm(), kUnheld, &error,
                                           records::FileUse::Opened) != records::ConfigRead::Read) {
        cannotRead(error);
        return;
    }
    if (!CheckChangesOfPage(page))
        return;
    valveTrain_ = read;
    ReportAdjusted(file, {}, HoldRead(valveTrain_.stepRPM, valveTrain_.info.NumberOfSteps, valveTrainHeld_, ValveTrainStepName));
    vtPage_->SetupValveTrainConfigurations(true);
    vtPage_->ValveTrainOptionsChanged = true;
}

bool Configurations::ConvertOldCycleConfigFile(const QString& file)
{
    const QString text = QStringLiteral("The File:\r\n") + file +
                         QStringLiteral("\r\n \r\nIs an old config file.  To use this file, Morvanel needs to\r\n"
                                        "convert it to the new config file format. \r\n \r\nDo you wish to convert it?\r\n");
    if (dialogs::MsgBox(text, dialogs::vbYesNo | dialogs::vbQuestion, dialogs::AppTitle()) != dialogs::vbYes)
        return false;
    // A file in use that was not read is written over only on the operator's word (the older form's
    // reader already writes the values it lacks).
    if (!core::MayWriteOverUnread(file, QStringLiteral("the converted options")))
        return false;
    records::CycleConfiguration old;
    QString error;
    // Converted as set: the working maximum holds the steps when the file is read.
    records::OldReadCycleInformation(file, old, FileContext().defaultRpm, kUnheld, &error);
    // Only the file changes: the page and the options in force take it when it is read.
    records::CycleConfiguration converted;
    converted.info = old.info;
    converted.info.Reserved = cyclePage_->Edit.Reserved;
    converted.steps = old.steps;
    converted.CycleInitialRamp = old.CycleInitialRamp;
    if (!SaveCycleReplacing(file, converted, FileContext(), &error)) {
        Report(dialogs::FailureText(QStringLiteral("The old configuration file was not converted."), error));
        return false;
    }
    ShowFileNotes();
    return true;
}

}  // namespace testruns
