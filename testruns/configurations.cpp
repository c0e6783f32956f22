#include "testruns/configurations.h"

#include "common/backupkeeper.h"

#include "common/atomicwrite.h"
#include "common/paths.h"
#include "core/basmorvanel.h"
#include "core/savequestion.h"
#include "core/defaults.h"
#include "core/ports/checkinfo.h"
#include "core/ports/drivelink.h"
#include "core/ports/printing.h"
#include "core/ports/testscreens.h"
#include "core/registryinfo.h"
#include "core/shell.h"
#include "platform/dialogs/dialogs.h"
#include "testruns/cycleconfigfile.h"
#include "testruns/cycleoptionspage.h"
#include "testruns/steplistmodel.h"
#include "testruns/valvetrainoptionspage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>

namespace testruns {

namespace {
// A file in use that was not read is read now: its page shows it again. One read before is noted by
// the load and the saves alone: a file changed outside the program and read again (the leave question's
// No) is still no copy of the program's.
void NoteReadAgain(const QString& path)
{
    if (common::FileNotRead(path))
        common::NoteFileAsRead(path);
}

// What a configuration file that is not there starts as: its reader then gives every value its default.
const QByteArray kNewCycleFile = "<CycleConfigData>\r\n</CycleConfigData>\r\n";
const QByteArray kNewValveTrainFile = "[ValveTrain Configurations]\r\n";

const char* const kMenuCaptions[] = {"&New Options", "&Open Options...", "-", "&Save Options",
                                     "Sav&e Options As...", "-", "&Print...", "Print Set&up...",
                                     "-", "Select All...", "Unselect All...", "Invert Selection",
                                     "-", "E&xit"};

}  // namespace

Configurations::Configurations(ConfigurationsContext ctx, QObject* parent) : QObject(parent), ctx_(std::move(ctx))
{
    CycleOptionsContext c;
    c.shell = ctx_.shell;
    c.host = ctx_.cycleHost;
    c.current = &cycle_;
    c.fileContext = [this] { return FileContext(); };
    c.ramps = &ramps_;
    if (drive::DriveLink* link = ctx_.drive) {
        c.driveConnected = [link] { return link->DriveConnected(); };
        c.readParameter = [link](int parameter) { return ReadDriveParameter(link, parameter); };
    }
    if (ports::TestScreens* screens = ctx_.screens) {
        c.afterSave = [screens](const records::CycleConfiguration& saved, bool stepsChanged) {
            screens->UpdateRPMGraphs(saved.info.NumberOfSteps, saved.steps.RPM, saved.info.NumberOfCycles > 1);
            screens->SetupStripChart();
            screens->UpdateControls(stepsChanged, saved.info.NumberOfSteps, saved.info.NumberOfCycles);
        };
    }
    c.optionsMenu = [this](QWidget* w, QPoint at) { ShowOptionsFileMenu(w, at); };
    c.held = &cycleHeld_;
    cyclePage_ = std::make_unique<CycleOptionsPage>(std::move(c));

    ValveTrainOptionsContext v;
    v.shell = ctx_.shell;
    v.host = ctx_.valveTrainHost;
    v.current = &valveTrain_;
    v.optionsMenu = [this](QWidget* w, QPoint at) { ShowOptionsFileMenu(w, at); };
    v.held = &valveTrainHeld_;
    v.checkInfo = [this] { return ValveTrainCheckInfo(); };
    vtPage_ = std::make_unique<ValveTrainOptionsPage>(std::move(v));

    // Until a file is read, its configuration in force is the defaults: a page never shows blank fields.
    cycle_ = CycleDefaults();
    valveTrain_ = ValveTrainDefaults();

    // Both pages' operation buttons are cleared by a completed change-all on either page.
    cyclePage_->StepParts().onChangeAllDone = [this] { vtPage_->StepParts().ClearChangeButtons(); };
    vtPage_->StepParts().onChangeAllDone = [this] { cyclePage_->StepParts().ClearChangeButtons(); };

    mnuOption = new QMenu(ctx_.cycleHost);
    mnuOption->setObjectName(QStringLiteral("mnuOption"));
    for (int i = 0; i < 14; ++i) {
        QAction* a = QByteArray(kMenuCaptions[i]) == "-" ? mnuOption->addSeparator()
                                                         : mnuOption->addAction(QString::fromLatin1(kMenuCaptions[i]));
        if (QByteArray(kMenuCaptions[i]) != "-")
            connect(a, &QAction::triggered, this, [this, i] { mnuOptionFile_Click(i); });
        mnuOptionFile << a;
    }
}

records::CheckInfo Configurations::ValveTrainCheckInfo() const
{
    const records::CheckInfo* r = ctx_.checks ? ctx_.checks->RecordOf(ports::CheckInfo::Record::ValveTrain) : nullptr;
    return r ? *r : records::CheckInfo();
}

Configurations::~Configurations() = default;

CycleFileContext Configurations::FileContext() const
{
    CycleFileContext c;
    c.defaultRpm.assign(basMorvanel::DefaultCycleRPM.begin() + 1, basMorvanel::DefaultCycleRPM.end());
    c.maxRPM = basMorvanel::WorkingMaxRPM();
    c.templateFile = common::JoinPath(basMorvanel::AppPath, QStringLiteral("Configurations/CCBackup.xml"));
    return c;
}

std::vector<int16_t> Configurations::DefaultValveTrainRpm() const
{
    return {basMorvanel::DefaultValveTrainRPM.begin() + 1, basMorvanel::DefaultValveTrainRPM.end()};
}

records::CycleConfiguration Configurations::CycleDefaults() const
{
    // The reader's own defaults: it reads them from a new file, made where no file in use is touched
    // and thrown away with its folder, so that nothing of it need reach the disk.
    records::CycleConfiguration cfg;
    QTemporaryDir dir;
    const common::ScratchWrites scratch;
    const QString path = dir.filePath(QStringLiteral("Cycle Configurations.xml"));
    CycleFileContext context = FileContext();
    context.maxRPM = kUnheld;
    if (dir.isValid() && common::WriteFileAtomically(path, kNewCycleFile))
        testruns::ReadCycleInfo(path, cfg, context);
    return cfg;
}

records::ValveTrainConfiguration Configurations::ValveTrainDefaults() const
{
    records::ValveTrainConfiguration cfg;
    QTemporaryDir dir;
    const common::ScratchWrites scratch;
    const QString path = dir.filePath(QStringLiteral("ValveTrain Configurations.dat"));
    if (dir.isValid() && common::WriteFileAtomically(path, kNewValveTrainFile))
        records::ReadValveTrainInformation(path, cfg, DefaultValveTrainRpm(), kUnheld);
    return cfg;
}

bool Configurations::CyclePageShown() const { return ctx_.cycleHost && ctx_.cycleHost->isVisible(); }

void Configurations::Report(const QString& error)
{
    dialogs::MsgBox(error, dialogs::vbCritical, dialogs::AppTitle());
}

QString Configurations::AdjustedText(const QString& path, const QStringList& adjusted, const QStringList& unsaved,
                                     const QStringList& held)
{
    constexpr int kNamed = 12;
    const auto named = [](const QStringList& lines) {
        QString text = lines.mid(0, kNamed).join(QStringLiteral("\r\n"));
        if (lines.size() > kNamed)
            text += QStringLiteral("\r\n... and %1 more").arg(lines.size() - kNamed);
        return text;
    };
    QStringList parts;
    const QString file = QStringLiteral("The configuration file\r\n%1\r\n").arg(QDir::toNativeSeparators(path));
    if (!adjusted.isEmpty())
        parts << file + QStringLiteral("holds values that do not fit; they are used as shown until the options are saved:\r\n%1")
                            .arg(named(adjusted));
    if (!held.isEmpty())
        parts << (adjusted.isEmpty() ? file + QStringLiteral("holds steps") : QStringLiteral("It holds steps")) +
                     QStringLiteral(" above the working maximum of %1 RPM; they are held to it while it stands, and a "
                                    "save of the options keeps them as set:\r\n%2")
                         .arg(basMorvanel::WorkingMaxRPM())
                         .arg(named(held));
    if (!unsaved.isEmpty())
        parts << QStringLiteral("The options page's unsaved steps are held as well:\r\n%1").arg(named(unsaved));
    return parts.join(QStringLiteral("\r\n\r\n"));
}

void Configurations::ReportAdjusted(const QString& path, const QStringList& adjusted, const QStringList& held)
{
    const QString text = adjusted.isEmpty() && held.isEmpty() ? QString() : AdjustedText(path, adjusted, {}, held);
    const bool told = rereading_ && told_.value(path) == text;
    told_.insert(path, text);
    if (text.isEmpty() || told)
        return;
    if (ctx_.shell)
        ctx_.shell->UnloadSplash();
    dialogs::MsgBox(text, dialogs::vbExclamation, dialogs::AppTitle());
}

bool Configurations::ReadCycleInfo(const QString& path)
{
    // A configuration file that is not there yet starts as an empty document: every value then takes
    // its default and is written into it. (Left missing, the check info read next would make a file
    // holding only its own group.)
    const bool created = !path.isEmpty() && !QFileInfo::exists(path) && common::WriteFileAtomically(path, kNewCycleFile);
    QString error;
    QStringList adjusted;
    // Read as set, then held to the working maximum: what was set is kept for a save and a rise.
    CycleFileContext context = FileContext();
    context.maxRPM = kUnheld;
    const bool read = testruns::ReadCycleInfo(path, cycle_, context, &error, records::FileUse::Own, &adjusted) ==
                      CycleRead::Read;
    const QStringList held = read ? HoldRead(cycle_.steps.RPM, cycle_.info.NumberOfSteps, cycleHeld_, CycleStepName) : QStringList();
    ReportAdjusted(path, adjusted, held);
    if (read && !error.isEmpty()) {
        // The defaults could not be written: a file made just now goes again, so a failed creation
        // leaves nothing.
        if (created)
            QFile::remove(path);
        Report(dialogs::FailureText(QStringLiteral("The default cycle options were not saved."), error));
    }
    // A file that does not parse has been reported by the store ("Error In XML File"); any other
    // file that is there but not recognised is reported here. Neither is written over.
    if (!read && error.isEmpty() && QFileInfo::exists(path))
        Report(QStringLiteral("%1 is not a cycle configuration file; the cycle options were not read.").arg(path) +
               common::GoodCopyNote(path));
    if (read) {
        NoteReadAgain(path);
    } else {
        // Not read: the defaults stand in force, as for a new file, steps held to the working maximum.
        // The keeper notes it; the page says so, and a save onto the file asks first.
        common::NoteFileNotRead(path);
        cycle_ = CycleDefaults();
        HoldRead(cycle_.steps.RPM, cycle_.info.NumberOfSteps, cycleHeld_, CycleStepName);
    }
    return read;
}

bool Configurations::ReadValveTrainInformation(const QString& path)
{
    // As for the cycle file: a missing file starts with its first section, so the defaults are read
    // and written into it. (Left missing, the check info read next would make a file starting with
    // [Check Info], which is never recognised as a configuration.)
    const bool created = !path.isEmpty() && !QFileInfo::exists(path) && common::WriteFileAtomically(path, kNewValveTrainFile);
    QString error;
    QStringList adjusted;
    const bool read = records::ReadValveTrainInformation(path, valveTrain_, DefaultValveTrainRpm(), kUnheld, &error,
                                                          records::FileUse::Own, &adjusted) == records::ConfigRead::Read;
    const QStringList held = read ? HoldRead(valveTrain_.stepRPM, valveTrain_.info.NumberOfSteps, valveTrainHeld_, ValveTrainStepName) : QStringList();
    ReportAdjusted(path, adjusted, held);
    if (!error.isEmpty()) {
        if (created)
            QFile::remove(path);
        Report(dialogs::FailureText(QStringLiteral("The default valve-train options were not saved."), error));
    }
    if (!read && QFileInfo::exists(path))
        Report(QStringLiteral("%1 is not a valve-train configuration file; the valve-train options were not read.").arg(path) +
               common::GoodCopyNote(path));
    if (read) {
        NoteReadAgain(path);
    } else {
        common::NoteFileNotRead(path);
        valveTrain_ = ValveTrainDefaults();
        HoldRead(valveTrain_.stepRPM, valveTrain_.info.NumberOfSteps, valveTrainHeld_, ValveTrainStepName);
    }
    return read;
}

void Configurations::ShowFileNotes()
{
    cyclePage_->ShowFileNote();
    vtPage_->ShowFileNote();
}

void Configurations::SetupCycleConfigurations(bool clearList) { cyclePage_->SetupCycleConfigurations(clearList); }
void Configurations::SetupValveTrainConfigurations(bool clearList)
{
    vtPage_->SetupValveTrainConfigurations(clearList);
}

bool Configurations::CheckChangesOptions(bool& changed, const std::function<core::WriteResult()>& save,
                                         const std::function<void()>& reread)
{
    if (!changed)
        return true;
    const core::SaveAnswer answer = core::AskToSave({QStringLiteral("options"), save, basMorvanel::Exiting, {}});
    if (answer == core::SaveAnswer::Discarded)
        reread();
    if (core::Settled(answer))
        changed = false;
    return core::GoesAhead(answer);
}

bool Configurations::CheckChangesCycleOptions()
{
    return CheckChangesOptions(cyclePage_->CycleOptionsChanged, [this] { return cyclePage_->SaveCycleOptions(); }, [this] {
        const QScopedValueRollback again(rereading_, true);
        ReadCycleInfo(basMorvanel::CycleConfigurationsFile);
        cyclePage_->SetupCycleConfigurations(true);
    });
}

bool Configurations::CheckChangesValveTrainOptions()
{
    return CheckChangesOptions(vtPage_->ValveTrainOptionsChanged, [this] { return vtPage_->SaveValveTrainOptions(); }, [this] {
        const QScopedValueRollback again(rereading_, true);
        ReadValveTrainInformation(basMorvanel::ValveTrainConfigurationsFile);
        vtPage_->SetupValveTrainConfigurations(true);
    });
}

bool Configurations::CheckChangesOfPage(OptionsPage page)
{
    return page == OptionsPage::Cycle ? CheckChangesCycleOptions() : CheckChangesValveTrainOptions();
}

core::WriteResult Configurations::SaveValveTrainOptions() { return vtPage_->SaveValveTrainOptions(); }

}  // namespace testruns
