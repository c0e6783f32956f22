// Start-up sequence and shut-down of the main window.
#include "app/frmmorvanel.h"

#include "core/basanalogdriver.h"
#include "core/basmorvanel.h"
#include "core/basmorvanel_helpers.h"
#include "core/cerrhandler.h"
#include "core/clsxml.h"
#include "core/leftuntold.h"
#include "core/registryinfo.h"
#include "core/registrysettings.h"
#include "core/savequestion.h"
#include "app/settingspage.h"
#include "app/startup.h"
#include "drive/driveinfofile.h"
#include "records/valvetraininfo.h"
#include "screens/screenfile.h"
#include "testruns/cycleconfigfile.h"
#include "core/signalscan.h"
#include "common/atomicwrite.h"
#include "common/damagedfile.h"
#include "common/clock.h"
#include "common/modal.h"
#include "common/operation.h"
#include "common/olecolor.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "controls/cordalis/cordalis.h"
#include "controls/vantrel/regedit.h"
#include "controls/velocor/drivecontrol.h"
#include "platform/dialogs/dialogs.h"
#include "platform/display/gtgrouplist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

using namespace basMorvanel;

namespace {
void Trace(const QString& text) { DebugMessage(text, 1); }

// How long a close kept during a drive exchange stays the operator's close.
constexpr qint64 kDeferredCloseMs = 1000;

// A message at start-up: the splash goes first, so that the box is not hidden behind it.
void TellAtStartUp(const QString& text) {
    UnloadSplash();
    dialogs::MsgBox(text, dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
}

// A damaged file in use is kept beside itself before its reader writes into it (moved aside when
// `move`, so that the reader makes a new one; copied otherwise) and told once: the file, what is
// wrong, where it was kept and what the reader makes of it (`done`), or, when it could not be kept,
// that it is not read (`notRead`): nothing is written into it then.
enum class Damage { None, KeptAside, NotRead };
Damage KeepDamagedAside(const QString& kind, const QString& path, const QString& damage, bool move,
                        const QString& done, const QString& notRead) {
    if (damage.isEmpty()) return Damage::None;
    QString keepError;
    const QString kept = common::KeepDamagedFile(path, move, &keepError);
    // A line cut in its key or value is no value to read: it goes, and the reader refills its key.
    if (!move && !kept.isEmpty()) common::DropCutLastLine(path);
    TellAtStartUp(common::DamagedFileMessage(kind, path, damage, kept, keepError, kept.isEmpty() ? notRead : done));
    return kept.isEmpty() ? Damage::NotRead : Damage::KeptAside;
}

// The data files copied into the backup folder at Exit: the file under the data folder, the copy's
// name in the backup folder, the kind of file the start-up names when it is damaged, missing or its
// hold is lost (none for the files the program does not read), and its kind's reader. The backup
// keeper judges and copies them.
struct BackedUp {
    const char* file;
    const char* name;
    const char* kind;
    common::ReadVerdict (*read)(const QByteArray& bytes);
    common::FileKind of;  // the kind whose save writes it whole
};
using common::FileKind;
constexpr BackedUp kBackups[] = {
    {"\\MORVANEL.REG", "Morvanel.reg", "settings", SettingsVerdict, FileKind::Settings},
    {"\\ANALOG.CFG", "ANALOG.CFG", nullptr, nullptr, FileKind::None},
    {"\\Morvanel Controls Settings.dat", "Morvanel Controls Settings.dat", "screen", screens::ScreenVerdict, FileKind::Screen},
    {"\\Configurations\\DriveParametersInfo.dat", "DriveParametersInfo.dat", "drive parameter", DriveInfoVerdict,
     FileKind::DriveParameters},
    {"\\Configurations\\Cycle Configurations.dat", "Cycle Configurations.dat", nullptr, nullptr, FileKind::None},
    {"\\Configurations\\Cycle Configurations.xml", "Cycle Configurations.xml", "cycle configuration",
     testruns::CycleVerdict, FileKind::CycleConfiguration},
    {"\\Configurations\\ValveTrain Configurations.dat", "ValveTrain Configurations.dat", "valve-train configuration",
     records::ValveTrainVerdict, FileKind::ValveTrainConfiguration}};

// Keys the file lacks that the program last gave it, as damage found at start-up, held or not: the
// keys the refill does not bring back are in its backup.
QString LostKeys(const QString& path) {
    // Told already when the hold was told of these very bytes.
    return common::HoldToldOfTheseBytes(path) ? QString() : common::KeysLostSinceBackup(path);
}

// What took defaults in a damaged file: the keys it lacked as the start found it.
// A screen's sections are its items: one it lacks whole is gone, not at its defaults.
QString TookDefaults(const QString& path) {
    const bool screen = std::any_of(std::begin(kBackups), std::end(kBackups), [&](const BackedUp& b) {
        return b.of == FileKind::Screen && common::ResolvePath(AppPath, QString::fromLatin1(b.file)) == path;
    });
    return common::TookDefaultsNote(path, common::FoundAtStart(path), screen);
}

QString BackupFolder() { return common::ResolvePath(AppPath, QStringLiteral("\\Morvanel Backup")); }

// The data file in use that the backup of that name copies.
QString BackedUpFile(const QString& name) {
    for (const BackedUp& b : kBackups)
        if (name == QLatin1String(b.name)) return common::ResolvePath(AppPath, QString::fromLatin1(b.file));
    return QString();
}

// Hands a caught error to the handler with its number when it carries one.
void ReportError(CErrHandler& handler, const std::exception& e) {
    if (const auto* vb = dynamic_cast<const common::VbError*>(&e)) handler.HandleError(*vb);
    else handler.HandleError(51, QString::fromLocal8Bit(e.what()));  // internal error
}

// A step of the start-up: the error handler's operation (none: unchanged), the step, the trace
// written after it, and the backup name of the data file it reads (none: no file).
struct LoadStep {
    const char* operation;
    void (frmMorvanel::*action)();
    const char* trace;
    const char* reads;
};

}  // namespace

void frmMorvanel::Form_Load() {
    inLoad_ = true;
    Trace(QStringLiteral("Loading..."));
    TravelScaleThreshold = 0.9f;

    static constexpr LoadStep kSteps[] = {
        {nullptr, &frmMorvanel::StartErrorLog, nullptr, nullptr},
        {nullptr, &frmMorvanel::KeepBackupsOfDataFiles, "Start", nullptr},
        {nullptr, &frmMorvanel::SetDatabaseZoom, nullptr, nullptr},
        {"ReadRegistryInfo", &frmMorvanel::ReadRegistry, "ReadRegistryInfo", nullptr},
        {"ReadMorvanelRegistryFile", &frmMorvanel::ReadSettingsFile, "ReadMorvanelRegistryFile", "Morvanel.reg"},
        {nullptr, &frmMorvanel::PlaceWindowAndNameBoardFile, nullptr, nullptr},
        {nullptr, &frmMorvanel::InitializeBoard, "InitializeAnalogDrivers", "ANALOG.CFG"},
        {nullptr, &frmMorvanel::SwitchOutputsOff, nullptr, nullptr},
        {"SetupDrive", &frmMorvanel::SetupDriveAtStart, "SetupDrive", nullptr},
        {"ReadDriveInfoFile", &frmMorvanel::ReadDriveParameters, "ReadDriveInfoFile", "DriveParametersInfo.dat"},
        {"ReadCheckInformation", &frmMorvanel::ReadCycleConfigurations, "ReadCheckInformation", "Cycle Configurations.xml"},
        {"ReadValveTrainInformation", &frmMorvanel::ReadValveTrainConfigurations, "ReadCheckInformation",
         "ValveTrain Configurations.dat"},
        {"ReadControlsINI", &frmMorvanel::ReadTestScreen, "ReadControlsINI", "Morvanel Controls Settings.dat"},
        {"RegOpen", &frmMorvanel::OpenRegistryPage, "Did RegOpen", nullptr},
        {nullptr, &frmMorvanel::LoadBar, "LoadGroupList", nullptr},
        {nullptr, &frmMorvanel::ClearMainWindows, "ClearMainWindows", nullptr},
        {nullptr, &frmMorvanel::SetupTest, "SetupTest", nullptr},
        {nullptr, &frmMorvanel::SetupDesignScreen, "SetupDesignScreen", nullptr},
        {nullptr, &frmMorvanel::ShowLogoAndFreeTheBar, nullptr, nullptr},
    };
    const auto read = [](const LoadStep& s) { return BackedUpFile(QString::fromLatin1(s.reads)); };

    size_t done = 0;
    try {
        for (const LoadStep& s : kSteps) {
            if (s.operation) mErrHandler->CurrentOperation = QString::fromLatin1(s.operation);
            // A large file takes a while to read: the splash says which.
            if (s.reads) SplashMessage(QStringLiteral("Reading %1...").arg(QDir::toNativeSeparators(read(s))));
            (this->*s.action)();
            // The file as its reader left it is the session's: only those bytes may become its backup.
            if (s.reads && !common::FileNotRead(read(s))) common::NoteFileAsRead(read(s));
            if (s.trace) Trace(QString::fromLatin1(s.trace));
            ++done;
        }
        SplashMessage(QString());
        LoadCompleted = true;
        Trace(QStringLiteral("End"));
        mErrHandler->Pop();
    } catch (const std::exception& e) {
        // A file whose reading failed or never ran is no copy to back up over a good one.
        for (size_t i = done; i < std::size(kSteps); ++i)
            if (kSteps[i].reads) common::NoteFileNotRead(read(kSteps[i]));
        if (mErrHandler) {
            ReportError(*mErrHandler, e);
            mErrHandler->Pop();
        }
        KeepAWayOut();
    }
    TellWhatEarlierRunsLeft();
    common::SetSavesEndHolds(true);
    inLoad_ = false;
}

void frmMorvanel::StartErrorLog() {
    mErrHandler = new CErrHandler(this);
    mErrHandler->AppTitle = AppTitle;
    mErrHandler->setDestination(common::JoinPath(AppPath, QStringLiteral("\\Morvanel Error Log.txt")));
    mErrHandler->setDisplayMsgOnError(true);
    mErrHandler->setIncludeExpandedInfo(true);
    mErrHandler->setMaxProcStackItems(30);
    // A save question that the session's end closes is told in the error log.
    core::SetSessionEndLog([log = QPointer<CErrHandler>(mErrHandler)](const QString& text) {
        if (log) log->LogUntold(QStringLiteral("AskToSave"), text);
        else qWarning("%s", qPrintable(text));
    });
    mErrHandler->CurrentOperation = QStringLiteral("Initializing");
    mErrHandler->Push(QStringLiteral("Form_Load"));
}

void frmMorvanel::KeepBackupsOfDataFiles() {
    RegFileName = common::ResolvePath(AppPath, QStringLiteral("\\MORVANEL.REG"));
    QList<common::BackedUpFile> files;
    for (const BackedUp& b : kBackups) {
        const QString name = QString::fromLatin1(b.name);
        files.append({BackedUpFile(name), name, b.kind ? QString::fromLatin1(b.kind) : QString(),
                      b.read ? common::KindReader(b.read) : nullptr, b.of});
    }
    common::KeepBackups(BackupFolder(), files);
    TellLostFilesAndHolds();
}

void frmMorvanel::SetDatabaseZoom() { Form.VTdbZoomPercent = 10; }

void frmMorvanel::ReadRegistry() {
    if (const QString skipped = SetSkippedRegistryLinesAside(); !skipped.isEmpty()) TellAtStartUp(skipped);
    ReadRegistryInfo(*RegEditCtl);
    ReadWindowState(*RegEditCtl);
    registryRead_ = true;
    // Working copies that saves killed half-way left in the test folders the program writes.
    QStringList testFolders;
    for (const QString& folder : {LastCycleDataDirectory, LastValveTrainDataDirectory, DatabaseLastDirectory})
        if (!folder.trimmed().isEmpty()) testFolders << common::ResolvePath(folder);
    common::RemoveStaleWorkingCopiesIn(testFolders);
    Form.StepTimes = QVector<float>(std::max<int>(0, NumToAvgForDwellBetweenRPMs) + 1, 0.0f);
}

void frmMorvanel::ReadSettingsFile() {
    if (!KeepDamagedSettingsAside()) {
        // Not read, and never written: the program runs on the default settings.
        SavedRegistryInfo = WorkingRegistryInfo = RegistryInfo::Defaults();
        return;
    }
    QStringList notes;
    try {
        ReadMorvanelRegistryFile(*CordalisCtl, RegFileName, &notes);
    } catch (const SettingsValuesUnusable& e) {
        // Every other key was read; these took their defaults, and the load goes on. The file is
        // no copy to back up over a good one.
        DamagedAtLoad(QStringLiteral("Morvanel.reg"), QStringLiteral("it holds values the program cannot use"));
        notes = e.Values() + notes;
    }
    settingsRead_ = true;
    if (!notes.isEmpty())
        TellAtStartUp(QStringLiteral("The settings file\r\n%1\r\nholds values the program cannot use:\r\n%2\r\n"
                                     "The file keeps them until the settings are saved.")
                          .arg(QDir::toNativeSeparators(RegFileName), notes.join(QStringLiteral("\r\n"))));
}

bool frmMorvanel::KeepDamagedSettingsAside() {
    // The backup is held before the file is touched: the defaults written now are no settings
    // worth a backup.
    if (SettingsFileUnreadable(RegFileName)) DamagedAtLoad(QStringLiteral("Morvanel.reg"), QStringLiteral("it holds no settings"));
    const QString aside = SetDamagedSettingsFileAside(RegFileName);
    if (!aside.isEmpty()) {
        TellAtStartUp(QStringLiteral("The settings file\r\n%1\r\ncould not be read. It was kept as\r\n%2\r\n"
                                     "and a new settings file with the default settings was written.")
                          .arg(QDir::toNativeSeparators(RegFileName), QDir::toNativeSeparators(aside)) +
                      TookDefaults(RegFileName) + common::GoodCopyNote(RegFileName));
    }
    // A file cut inside its last line, or lacking keys its backup holds, is kept as it is; the keys
    // it lacks take their defaults. One that cannot be read at all (a folder in its place, no
    // permission) is moved aside whole, so that the read writes a new one; when it cannot be moved the
    // program goes on with the defaults and writes nothing into it.
    QString cut = SettingsFileDamage(RegFileName);
    const QFileInfo info(RegFileName);
    const bool unreadable = !cut.isEmpty() && (!info.isFile() || !info.isReadable());
    if (cut.isEmpty()) cut = LostKeys(RegFileName);
    if (cut.isEmpty()) return true;
    DamagedAtLoad(QStringLiteral("Morvanel.reg"), cut);
    const Damage kept = KeepDamagedAside(
        QStringLiteral("settings"), RegFileName, cut, unreadable,
        unreadable ? QStringLiteral("A new settings file with the default settings was written.")
                   : QStringLiteral("The settings it lacks took their defaults, written into the file.") +
                         TookDefaults(RegFileName),
        unreadable ? QStringLiteral("The program goes on with the default settings.") : QString());
    if (kept != Damage::NotRead) return true;
    if (unreadable) return false;
    throw common::VbError(70,  // permission denied
                          QStringLiteral("The damaged settings file could not be kept aside: ") + RegFileName);
}

void frmMorvanel::PlaceWindowAndNameBoardFile() {
    PlaceWindow();
    basAnalogDriver::AnalogConfigFile = common::JoinPath(AppPath, QStringLiteral("\\ANALOG.CFG"));
}

void frmMorvanel::InitializeBoard() {
    if (LoadAnalogDrivers) {
        mErrHandler->CurrentOperation = QStringLiteral("InitializeAnalogDrivers");
        basAnalogDriver::InitializeAnalogDrivers(0);
    }
}

void frmMorvanel::SwitchOutputsOff() {
    // All four outputs off in one write, so no output is switched on for a moment.
    if (AnalogDriversReady) {
        basAnalogDriver::SwitchAllOutputsOff();
        Trace(QStringLiteral("Turn off Outputs"));
    }
}

void frmMorvanel::SetupDriveAtStart() { ports_.drive->SetupDrive(); }

void frmMorvanel::ReadDriveParameters() {
    DriveParametersFile = common::ResolvePath(AppPath, QStringLiteral("\\Configurations\\DriveParametersInfo.dat"));
    // A damaged file is told and kept aside by the read; its refilled form is no backup.
    if (const QString damage = DriveInfoFileDamage(DriveParametersFile); !damage.isEmpty())
        DamagedAtLoad(QStringLiteral("DriveParametersInfo.dat"), damage);
    // Whole to its reader, but lacking keys its good copy holds: told here, kept as it is.
    else if (const QString lost = LostKeys(DriveParametersFile); !lost.isEmpty()) {
        DamagedAtLoad(QStringLiteral("DriveParametersInfo.dat"), lost);
        KeepDamagedAside(QStringLiteral("drive parameter"), DriveParametersFile, lost, false,
                         QStringLiteral("The drive parameters it holds were read.") + TookDefaults(DriveParametersFile),
                         QString());
    }
    ports_.drive->ReadDriveInfoFile(DriveParametersFile);
}

void frmMorvanel::ReadCycleConfigurations() {
    CycleConfigurationsFile = common::ResolvePath(AppPath, QStringLiteral("\\Configurations\\Cycle Configurations.xml"));
    if (!ReadDataFile(QStringLiteral("Cycle Configurations.xml"), CycleConfigurationsFile, KeepDamagedCycleFileAside(),
                      [this] { return ports_.runs->ReadCycleInfo(CycleConfigurationsFile); }))
        return;
    Trace(QStringLiteral("ReadCycleInformation"));
    ports_.checks->ReadCheckInfoXml(CycleConfigurationsFile, QStringLiteral("CycleConfigData"),
                                    ports::CheckInfo::Record::Cycle);
}

bool frmMorvanel::KeepDamagedCycleFileAside() {
    // A file that does not parse is moved aside whole: the readers then make a new one. When it
    // cannot be moved it is told once and not read.
    const QString damage = testruns::CycleFileDamage(CycleConfigurationsFile);
    if (!damage.isEmpty()) DamagedAtLoad(QStringLiteral("Cycle Configurations.xml"), damage);
    if (KeepDamagedAside(QStringLiteral("cycle configuration"), CycleConfigurationsFile, damage, true,
                         QStringLiteral("The cycle options and the cycle check info took their defaults, "
                                        "written into a new file."),
                         QStringLiteral("The cycle options and the cycle check info were not read.")) == Damage::NotRead)
        return false;
    // Whole to its reader, but lacking values its good copy holds: kept aside as it is and told;
    // the reader gives the values it lacks their defaults.
    if (const QString lost = damage.isEmpty() ? LostKeys(CycleConfigurationsFile) : QString(); !lost.isEmpty()) {
        DamagedAtLoad(QStringLiteral("Cycle Configurations.xml"), lost);
        QString keepError;
        const QString kept = common::KeepDamagedFile(CycleConfigurationsFile, false, &keepError);
        TellAtStartUp(common::DamagedFileMessage(
            QStringLiteral("cycle configuration"), CycleConfigurationsFile, lost, kept, keepError,
            kept.isEmpty() ? QStringLiteral("The cycle options and the cycle check info were not read.")
                           : QStringLiteral("The values it lacks took their defaults, written into the file.") +
                                 TookDefaults(CycleConfigurationsFile)));
        if (kept.isEmpty()) return false;
    }
    return true;
}

bool frmMorvanel::ReadDataFile(const QString& backupName, const QString& path, bool mayRead,
                               const std::function<bool()>& read) {
    // A file its reader refuses is not read: held like a damaged one, and never written over unasked.
    if (mayRead && !read()) {
        DamagedAtLoad(backupName, QStringLiteral("its reader did not take it"));
        mayRead = false;
    }
    if (!mayRead) common::NoteFileNotRead(path);
    return mayRead;
}

QString frmMorvanel::DamageAtLoad(const QString& backupName, const QString& path, QString (*damageOf)(const QString&),
                                  bool (*ofItsKind)(const QString&), bool* foreign) {
    QString damage = damageOf(path);
    // A file that is no file of its kind at all is moved aside whole, so that a new one is made.
    *foreign = !damage.isEmpty() && !ofItsKind(path);
    if (damage.isEmpty()) damage = LostKeys(path);
    if (!damage.isEmpty()) DamagedAtLoad(backupName, damage);
    return damage;
}

void frmMorvanel::ReadValveTrainConfigurations() {
    ValveTrainConfigurationsFile =
        common::ResolvePath(AppPath, QStringLiteral("\\Configurations\\ValveTrain Configurations.dat"));
    bool foreign = false;
    const QString damage = DamageAtLoad(QStringLiteral("ValveTrain Configurations.dat"), ValveTrainConfigurationsFile,
                                        records::ValveTrainFileDamage, records::IsValveTrainConfigurationFile, &foreign);
    const Damage damaged = KeepDamagedAside(
        QStringLiteral("valve-train configuration"), ValveTrainConfigurationsFile, damage, foreign,
        QStringLiteral("The values it lacks took their defaults (the valve-train options, steps and check "
                       "info), written into the file.") +
            TookDefaults(ValveTrainConfigurationsFile),
        QStringLiteral("The valve-train options and check info were not read."));
    if (!ReadDataFile(QStringLiteral("ValveTrain Configurations.dat"), ValveTrainConfigurationsFile,
                      damaged != Damage::NotRead,
                      [this] { return ports_.runs->ReadValveTrainInformation(ValveTrainConfigurationsFile); }))
        return;
    Trace(QStringLiteral("ReadValveTrainInformation"));
    ports_.checks->ReadCheckInfoIni(ValveTrainConfigurationsFile, ports::CheckInfo::Record::ValveTrain);
}

void frmMorvanel::ReadTestScreen() {
    const QString screen = common::ResolvePath(AppPath, QStringLiteral("\\Morvanel Controls Settings.dat"));
    bool foreign = false;
    const QString damage = DamageAtLoad(QStringLiteral("Morvanel Controls Settings.dat"), screen, screens::ScreenFileDamage,
                                        screens::MorvanelControlFile, &foreign);
    const Damage damaged = KeepDamagedAside(
        QStringLiteral("screen"), screen, damage, foreign,
        foreign ? QStringLiteral("The test screen starts empty.")
                : QStringLiteral("The test screen shows the items the file holds; the values they lack took "
                                 "their defaults, written into the file.") +
                      TookDefaults(screen),
        QStringLiteral("The test screen was not read and starts empty."));
    if (damaged == Damage::NotRead) return;
    ports_.screens->ReadControlsINI(screen);
}

void frmMorvanel::OpenRegistryPage() {
    picRegistry->RegFileName = RegFileName;
    picRegistry->RegOpen();
}

void frmMorvanel::LoadBar() { LoadGroupList(false); }

void frmMorvanel::SetupDesignScreen() { ports_.screens->SetupDesignScreen(); }

void frmMorvanel::ShowLogoAndFreeTheBar() {
    MaxControls = 400;
    NextConfigPage = 0;
    const QString logo = common::ResolvePath(AppPath, QStringLiteral("\\Images\\MorvanelStripChart.bmp"));
    // A start-up picture that is missing or damaged is told; the program runs without it.
    const QPixmap pm(logo);
    if (pm.isNull()) {
        TellAtStartUp(QStringLiteral("The start-up picture\r\n%1\r\n%2; the program goes on without it.")
                          .arg(QDir::toNativeSeparators(logo),
                               QFileInfo::exists(logo) ? QStringLiteral("cannot be read as a picture")
                                                       : QStringLiteral("is missing")));
    } else {
        picMorvanelLogo->setPixmap(pm);
        picMorvanelLogo->resize(pm.size());
        picMorvanelLogo->show();
        PlaceLogo();
    }
    GTList->SetTestLock(false);
    AnalogTimerIdle = true;
}

void frmMorvanel::TellWhatEarlierRunsLeft() {
    // Every damaged file's hold was told by now; a hold an earlier run recorded and never told (that
    // run was killed with its box open, or its Exit refused the file) is told once.
    for (const QString& name : std::as_const(damagedBackups_)) common::MarkHoldTold(BackedUpFile(name));
    TellHolds();
    // What an earlier run could not tell before it ended (a stop the drive had not confirmed, a
    // transfer of the drive's parameters cut short).
    for (const QString& key : core::UntoldKeys()) {
        const QString text = core::KeptUntold(key);
        if (!text.trimmed().isEmpty()) TellAtStartUp(text);
        // At the session's end no box shows (or the one shown ended unread): the record waits for
        // a start that can tell it.
        if (dialogs::SessionEnding()) return;
        core::DropUntold(key);
    }
}

void frmMorvanel::TellLostFilesAndHolds() {
    for (const BackedUp& b : kBackups) {
        if (!b.kind) continue;
        const QString name = QString::fromLatin1(b.name);
        const QString path = BackedUpFile(name);
        const QString kind = QString::fromLatin1(b.kind);
        if (common::BackupOf(path).isEmpty()) continue;  // nothing to keep (a first run)
        const common::HoldState hold = common::BackupHoldState(path);
        QString lost;
        if (!QFileInfo::exists(path))
            lost = QStringLiteral("The %1 file\r\n%2\r\nis missing. The program goes on with the defaults.")
                       .arg(kind, QDir::toNativeSeparators(path)) +
                   TookDefaults(path) + common::GoodCopyNote(path);
        else if (hold == common::HoldState::MarkerDamaged || hold == common::HoldState::MarkerMissing)
            lost = QStringLiteral("The %1 file\r\n%2\r\nwas found damaged in an earlier run, and the record that keeps its "
                                  "last good copy %3.")
                       .arg(kind, QDir::toNativeSeparators(path),
                            hold == common::HoldState::MarkerDamaged ? QStringLiteral("is damaged") : QStringLiteral("is gone")) +
                   TookDefaults(path) + common::GoodCopyNote(path);
        if (lost.isEmpty()) continue;
        DamagedAtLoad(name);
        TellAtStartUp(lost);
    }
}

void frmMorvanel::DamagedAtLoad(const QString& backupName, const QString& why) {
    common::DistrustThisRun(BackedUpFile(backupName));
    damagedBackups_ << backupName;
    // Held before anything is written into the file and before the box: a kill at any moment leaves
    // the good copy, and the hold's word for the next start.
    common::HoldBackup(BackedUpFile(backupName), false, why);
}

void frmMorvanel::TellHolds() {
    // Every start while a good copy is held names it, and why: one this run found damaged was told by
    // its read, one whose record is damaged or gone by TellLostFilesAndHolds.
    for (const BackedUp& b : kBackups) {
        const QString name = QString::fromLatin1(b.name);
        const QString path = BackedUpFile(name);
        if (!b.kind || damagedBackups_.contains(name) || common::BackupHoldState(path) != common::HoldState::Held ||
            common::SavedThisSession(path))
            continue;
        const QString why = common::HoldReason(path);
        TellAtStartUp(QStringLiteral("The %1 file\r\n%2\r\nwas found damaged, or changed outside the program, in an earlier "
                                     "run, and %3.")
                          .arg(QString::fromLatin1(b.kind), QDir::toNativeSeparators(path),
                               common::HoldUntold(path) ? QStringLiteral("was not backed up")
                                                        : QStringLiteral("has not been saved since")) +
                      (why.isEmpty() ? QString() : QStringLiteral("\r\nIt was held because %1.").arg(why)) +
                      TookDefaults(path) + common::GoodCopyNote(path));
        common::MarkHoldTold(path);
    }
}

void frmMorvanel::PlaceWindow() {
    // Left and top place the frame (the window manager's title bar and border), so that a window at
    // 0, 0 has its title bar and close box on the screen; the size is the inner area's, which the
    // window keeps from run to run whatever frame it gets.
    resize(std::max(1, common::TwipsToPixels(FormWidth)), std::max(1, common::TwipsToPixels(FormHeight)));
    move(std::max(0, common::TwipsToPixels(FormLeft)), std::max(0, common::TwipsToPixels(FormTop)));
    if (FormWindowState == 2) showMaximized();
    else show();
    placed_ = true;
    // A place or size kept from a larger screen is brought onto this one, again once the frame is known.
    KeepFrameOnScreen();
    FitWhenFramed();
}

void frmMorvanel::KeepAWayOut() {
    // After a failed load the window still shows, laid out, with an Exit on its bar.
    if (!placed_) PlaceWindow();
    if (!GTList->HasItem(QStringLiteral("Exit"))) {
        GTList->AddGroup(QStringLiteral("Test"), 2, 0);
        GTList->AddItem(QStringLiteral("Exit"), 14, 4);
    }
    GTList->SetTestLock(false);
    GTList->show();
    Form_Resize();
}

void frmMorvanel::tmrUnloadForm_Timer() {
    RaiseUnloading();
    // After a failed load the scan never ran: nothing to wait for.
    if (AnalogTimerIdle || !LoadCompleted) {
        tmrUnloadForm->stop();
        close();
    }
}

bool frmMorvanel::MayLeave() {
    if (leaveConfirmed_ || unloaded_ || sessionEnding_) return true;
    // The stop sequence and the save of a stopped test count as the test, and so does a test paused
    // with its drive stopped (its sequence has ended; Abort Test would store it).
    const bool testUnderWay = TestRunning() || (LoadCompleted && !TestStopped()) || TestPaused() ||
                              common::OperationInHand() == common::OperationKind::Test;
    QString question;
    // The feedback switch writes parameters too.
    if (ports_.drive->TransferRunning() || common::OperationInHand() == common::OperationKind::Feedback)
        question = QStringLiteral("The drive's parameters are being transferred.") + QStringLiteral("\r\n") +
                   QStringLiteral("Leave now and leave the drive partly written?");
    else if (testUnderWay) {
        // Stopping, the pump's run-on or a pause at rest: what leaving does then.
        question = ports_.runs->LeaveQuestion();
        if (question.isEmpty())
            question = QStringLiteral("A test is running.") + QStringLiteral("\r\n") +
                       QStringLiteral("Leave now, stop the motor and lose the test?");
    }
    else
        return true;
    if (asking_) return false;  // a second close while the question is shown
    asking_ = true;
    // The stop's passes under the question hold its answer no longer than one telegram.
    SetLeaving(true);
    const int answer =
        dialogs::MsgBox(question, dialogs::vbYesNo + dialogs::vbQuestion + dialogs::vbDefaultButton2, AppTitle);
    asking_ = false;
    leaveConfirmed_ = answer == dialogs::vbYes;
    if (!leaveConfirmed_) SetLeaving(false);
    // A transfer stops before its next parameter, whatever comes before the unload.
    if (leaveConfirmed_ && ports_.drive->TransferRunning()) ports_.drive->LeaveDuringTransfer();
    // The motor stops now, through the stop sequence; the save questions come while it runs down.
    if (leaveConfirmed_ && testUnderWay && Drive && Drive->DriveConnected()) ports_.runs->StopForLeaving();
    return leaveConfirmed_;
}

// The stop that Yes began goes on through its sequence: the test ends as a Stop would end it.
void frmMorvanel::LeaveRefused() {
    // A transfer told to stop at its Yes goes on: the window stays.
    if (leaveConfirmed_ && ports_.drive) ports_.drive->StayDuringTransfer();
    leaveConfirmed_ = false;
    SetLeaving(false);
}

void frmMorvanel::RaiseUnloading() {
    FormUnloading = true;
    if (ports_.runs) ports_.runs->UnloadBegun();
}

void frmMorvanel::SetLeaving(bool on) {
    if (Drive) Drive->SetLeaving(on);
}

void frmMorvanel::EndSession(bool logOff) {
    sessionEnding_ = true;
    logOff_ = logOff_ || logOff;
    dialogs::SetSessionEnding(true);
    CloseWhenNoBoxIsOpen();
}

void frmMorvanel::Interrupt() {
    dialogs::EndOpenWindows();
    CloseWhenNoBoxIsOpen();
}

void frmMorvanel::CloseWhenNoBoxIsOpen() {
    if (unloaded_) return;
    // At the session's end every box, dialog and menu ends without a question, one opened since too.
    if (sessionEnding_) dialogs::EndOpenWindows();
    // The code that showed a box goes on (with the box's closed answer) before the window unloads.
    if (common::ModalOpen() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QTimer::singleShot(10, this, [this] { CloseWhenNoBoxIsOpen(); });
        return;
    }
    close();
}

void frmMorvanel::closeEvent(QCloseEvent* e) {
    if (!unloaded_) {
        // Inside a drive exchange the close waits until the exchange has ended.
        if (common::UserInputHeld()) {
            e->ignore();
            DeferCloseAfterExchange();
            return;
        }
        if (!leaveDecided_) {
            // A page that fails while asking keeps the window, told as at the bar's Exit.
            if (!AskedWithoutFailure([this] { return MayLeave(); })) {
                // The operator stays: an Exit under way is called off.
                e->ignore();
                tmrUnloadForm->stop();
                FormUnloading = false;
                Exiting = false;
                return;
            }
            // The close box asks about unsaved changes as Exit does (Exit's own unload has asked them
            // already; the end of the session asks nothing); a save that fails keeps the window.
            if (!FormUnloading && !sessionEnding_ && !dialogs::SessionEnding()) {
                const bool wasExiting = Exiting;
                Exiting = true;
                if (!AskedWithoutFailure([this] { return CheckChangesOfEveryPage(); })) {
                    e->ignore();
                    Exiting = wasExiting;
                    LeaveRefused();
                    return;
                }
            }
            leaveDecided_ = true;
        }
        // Inside a wait (the pump's run-on, a dwell) or under a box the unload would pull the window
        // and the board from under the code that waits: the waits end now (FormUnloading) and the
        // unload follows once they and the box have returned.
        RaiseUnloading();
        if (common::WaitOnStack() || common::ModalOpen()) {
            e->ignore();
            unloadRun_.Run(this, [this] { CloseWhenNoBoxIsOpen(); });
            return;
        }
        unloaded_ = true;
        Form_QueryUnload(sessionEnding_ && logOff_);
        Form_Unload();
        emit Unloaded();
    }
    QMainWindow::closeEvent(e);
}

void frmMorvanel::DeferCloseAfterExchange() {
    if (closeDeferred_) return;
    closeDeferred_ = true;
    // A stop's polls of a silent drive end now: the close is answered within its second.
    SetLeaving(true);
    // A close deferred again (by the next exchange) keeps the time it first came.
    if (closeCameAt_ < 0) closeCameAt_ = common::TickCount();
    common::AfterInputHold(this, [this] {
        closeDeferred_ = false;
        // The operator's close is answered within a second or not at all: a longer hold, or a box
        // that now blocks the window (as the window system drops a close to a blocked window), drops
        // it. A leave already decided (the session's end, Exit, Yes) always goes on.
        const bool decided = leaveDecided_ || sessionEnding_ || FormUnloading || leaveConfirmed_;
        // A transfer's exchanges follow one another: its close is answered between two parameters,
        // however long the one in flight took.
        const bool transfer = ports_.drive && ports_.drive->TransferRunning();
        const bool stale = (!transfer && common::TickCount() - closeCameAt_ > kDeferredCloseMs) || common::ModalOpen() ||
                           QApplication::activeModalWidget();
        if (decided || !stale) close();
        else if (!asking_) SetLeaving(false);
        if (!closeDeferred_) closeCameAt_ = -1;
    });
}

void frmMorvanel::Form_QueryUnload(bool sessionEnding) {
    if (!sessionEnding) return;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    RunNextBoot(AppTitle, common::JoinPath(exe.absolutePath(), exe.completeBaseName()), true, false);
}

void frmMorvanel::RunNextBoot(const QString& appName, const QString& cmdLine, bool thisUserOnly, bool runEveryBoot) {
    RegEditCtl->setValueToWrite(cmdLine);
    RegEditCtl->setKeyName(runEveryBoot ? QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")
                                        : QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"));
    RegEditCtl->setPredefinedKey(thisUserOnly ? RegEdit::H_KEY_CURRENT_USER : RegEdit::H_KEY_LOCAL_MACHINE);
    RegEditCtl->setValueName(appName);
    RegEditCtl->setWriteRegistry(true);
}

namespace {
// A step of the shut-down: every step runs even when an earlier one fails.
void Attempt(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
    }
}
}  // namespace

void frmMorvanel::Form_Unload() {
    const common::Operation inHand(common::OperationKind::Unload);
    RaiseUnloading();
    common::BeginUnload();
    auto attempt = Attempt;
    attempt([this] {
        // The measure the load restores: the inner area in its normal (not maximised) state.
        const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
        // The place is the frame's, as the load puts it back.
        const QPoint frame = g.topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
        auto twips = [](int px) { return static_cast<int16_t>(std::clamp<double>(std::round(px * 15.0), -32768, 32767)); };
        FormWidth = twips(g.width());
        FormHeight = twips(g.height());
        FormTop = twips(frame.y());
        FormLeft = twips(frame.x());
        FormWindowState = isMaximized() ? 2 : 0;
    });
    attempt([this] {
        ports_.screens->UnloadToolBox();
        ports_.runs->UnloadToolWindows();
        ports_.db->UnloadWindows();
    });
    ReleaseAndSave();
}

void frmMorvanel::ReleaseAndSave() {
    auto attempt = Attempt;
    // Only values that were read go back; the window geometry always.
    attempt([this] {
        if (registryRead_) WriteRegistryInfo(*RegEditCtl);
        else WriteWindowGeometry(*RegEditCtl);
        WriteWindowState(*RegEditCtl);
    });
    attempt([this] {
        if (settingsRead_) SaveLapTimeBetweenRPMs(*CordalisCtl, RegFileName);
    });
    // The alarm outputs go off with the screen that times them; the oil pump stays as the run holds it.
    attempt([] { basAnalogDriver::SwitchAlarmOutputsOff(); });
    attempt([] { basAnalogDriver::CloseAnalogDrivers(); });
    attempt([this] { lastStopConfirmed_ = LastStopAndClose(); });
    attempt([this] { SaveAllDataFiles(); });
}

bool frmMorvanel::MotorMayTurn() const { return TestRunning() || DriveCommanded() || (LoadCompleted && !TestStopped()); }

bool frmMorvanel::LastStopAndClose() {
    if (!Drive) return true;
    bool connected = true;
    try {
        connected = Drive->DriveConnected();
    } catch (...) {
    }
    if (!connected) return true;
    // A motor that was commanded is stopped before the line is closed (the drive control closes
    // it only once its stop is on the line), and nothing is commanded after that stop; the
    // outputs stay as they are, so the oil pump keeps running while the motor slows. The stop
    // sequence sends it and tells a stop the drive does not confirm.
    // The program ends: a silent drive holds its end no longer than the command's own telegram.
    SetLeaving(true);
    const bool confirmed = ports_.runs->LastStop(MotorMayTurn());
    Drive->CloseSerialPort();
    return confirmed;
}

void frmMorvanel::EndWithoutDisplay(bool atExit) {
    if (unloaded_) return;
    unloaded_ = true;
    // Nothing that needs the window system: no event is pumped (a pump would run the broken
    // connection again) and no box shows; the windows are left as they stand.
    common::EndEventPumps();
    common::RefuseModals(true);
    sessionEnding_ = true;
    RaiseUnloading();
    const bool turning = MotorMayTurn();
    bool withDrive = false;
    Attempt([this, &withDrive] { withDrive = Drive && Drive->DriveConnected(); });
    // The exchange or stop pass the end came in never returns: the line is free for the last stop.
    if (Drive) Attempt([this] { Drive->ReleaseLine(); });
    // The stop begins as every stop does; its sequence never passes (nothing is pumped), so the last
    // stop of the unload sends its command.
    if (turning) Attempt([this] { ports_.runs->RequestStop(ports::StopReason::DisplayLost); });
    common::BeginUnload();
    // Inside an exit the C runtime has already destroyed this thread's own storage, which the
    // settings, registry and backup writers keep their state in: only the stop goes out.
    if (atExit) Attempt([this] { lastStopConfirmed_ = LastStopAndClose(); });
    else ReleaseAndSave();
    // Nobody saw the end: the next start tells it (an unconfirmed stop keeps its own record).
    if (turning && lastStopConfirmed_)
        core::KeepUntold(QStringLiteral("Display"),
                         QStringLiteral("The program ended during a test because its display went away (the X server ended)") +
                             (withDrive ? QStringLiteral("; the stop command was sent and the drive confirmed it.")
                                        : QStringLiteral(".")) +
                             QStringLiteral("\r\n") + QStringLiteral("The test was not stored."));
}

void frmMorvanel::SaveAllDataFiles() {
    // The keeper alone judges and copies; what it could not copy is told with the reason.
    const QStringList failed = common::BackUpAll();
    if (!failed.isEmpty())
        dialogs::MsgBox(QStringLiteral("These files could not be backed up in %1: %2")
                            .arg(QDir::toNativeSeparators(BackupFolder()), failed.join(QStringLiteral(", "))),
                        dialogs::vbOKOnly + dialogs::vbExclamation, AppTitle);
}

void frmMorvanel::ShowSatellites(bool show) {
    // Each window under its condition, in the order they come back; the valve-train data window and
    // the database's windows come back on top.
    struct Satellite {
        QWidget* window;
        bool condition;
        bool topMost;
    };
    QWidget* debug = ports_.runs->DebugWindow();
    QWidget* info = ports_.db->DatabaseInfo();  // only while the Database page shows its valve-train view
    const bool valveTrainView = info && picDatabase->isVisible();
    const Satellite satellites[] = {
        {ports_.screens->ToolBox(), picConfiguration->isVisible(), false},
        {ports_.runs->ValveTrainToolbox(), picValveTrainBox->isVisible(), false},
        {debug, debug && debug->property("ShowingValveTrainInfo").toBool(), true},
        {ports_.runs->CycleToolbox(), picCycle->isVisible(), false},
        {ports_.runs->PauseTest(), picCycle->isVisible() && EnableExtraPauseCycleTest && TestPaused(), false},
        {info, valveTrainView, true},
        {ports_.runs->DynamicDuration(), valveTrainView && EnableValveTrainDynamicDuration && ShowingDynamicDurationBox, true},
    };
    for (const Satellite& s : satellites) {
        if (!s.window || !s.condition) continue;
        if (!show) {
            s.window->hide();
            continue;
        }
        if (s.topMost) SetTopMost(s.window, true);
        s.window->show();
    }
}
