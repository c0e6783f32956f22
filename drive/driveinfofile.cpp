#include "drive/driveinfofile.h"

#include "common/writebatch.h"
#include "core/basmorvanel.h"
#include "core/savequestion.h"
#include "drive/driveparameters.h"

#include "common/atomicwrite.h"
#include "common/damagedfile.h"
#include "common/filebytes.h"
#include "common/paths.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "controls/cordalis/cordalis.h"
#include "platform/dialogs/dialogs.h"
#include "platform/profile/profile.h"
#include "platform/profile/profileread.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <array>
#include <memory>
#include <optional>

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
bool WriteGroups(int first, int last, const QString& file, QString* error = nullptr,
                 common::WriteNote note = common::kPartWritten) {
    // A save of every group fills in the values of a list that names each section and key once per
    // thread and keeps its storage; a write made while that list is in use (from inside the writer)
    // makes its own.
    thread_local QList<profile::ProfileWrite> all = [] {
        QList<profile::ProfileWrite> w;
        w.reserve(drive::kDriveParameterCount);
        for (int g = 0; g < drive::kDriveGroupCount; ++g)
            for (int row : drive::GroupRows(g)) w.append({drive::GroupSection(g), drive::KeyText(row), QString()});
        return w;
    }();
    thread_local bool allInUse = false;
    const bool reuse = first == 0 && last == drive::kDriveGroupCount - 1 && !allInUse;
    QList<profile::ProfileWrite> own;
    if (reuse) {
        qsizetype i = 0;
        for (int g = first; g <= last; ++g)
            for (int row : drive::GroupRows(g)) all[i++].value = SavedDriveParameters.ValueText(row);
    } else {
        own.reserve(drive::kDriveParameterCount);
        for (int g = first; g <= last; ++g)
            for (int row : drive::GroupRows(g))
                own.append({drive::GroupSection(g), drive::KeyText(row), SavedDriveParameters.ValueText(row)});
    }
    struct InUse {
        bool& flag;
        bool set;
        ~InUse() {
            if (set) flag = false;
        }
    } inUse{allInUse, reuse};
    if (reuse) allInUse = true;
    return profile::WritePrivateProfileStrings(reuse ? all : own, file, error, note);
}

// At most this many characters of a value are read, less one, as the control reads them.
constexpr int kValueBufferSize = 1000;

// What a read found wrong with the values of a damaged file, when the caller asks: the rows that took
// their factory values, and one line per value that did not fit ("key=value: why").
struct ReadFindings {
    QList<int> refilled;
    QStringList unfit;
    bool write = true;  // the defaults for missing keys go into the file
};

// A value text that holds no number at all ("abc" reads as 0).
bool HoldsNoNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) ++i;
    return !(i < t.size() && t[i].isDigit()) && !t.startsWith(QLatin1String("&"));
}

// Reads groups first..last into SavedDriveParameters from one read of the file, each key as the
// control reads it without a clamp: a missing or empty key gives its default, which is written back.
// The defaults land in one save of the file, also when an overflow stops the read; the control is
// left as reading key by key leaves it. With findings, a value that does not fit (or is no number)
// takes its factory default instead of ending the read, and every row that took its default is listed.
void ReadGroups(int first, int last, const QString& file, ReadFindings* findings = nullptr) {
    Cordalis& ini = Ini();
    common::WriteBatch batch;  // the snapshot and the defaults share the one read of the file
    const profile::ProfileSnapshot snapshot(file);
    QList<profile::ProfileWrite> defaults;  // most reads find every key: room is made at the first missing one
    int group = first;
    int row = -1;
    int seen = 0;  // rows read so far, this one included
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
                ++seen;
                QString text;
                snapshot.GetString(section, drive::KeyText(row), QString(), text, kValueBufferSize);
                if (text.isEmpty()) {
                    text = drive::DefaultText(row);
                    if (!findings || findings->write) {
                        if (defaults.isEmpty()) defaults.reserve(drive::kDriveParameterCount - seen + 1);
                        defaults.append({section, drive::KeyText(row), text});
                    }
                    if (findings) findings->refilled << row;
                }
                if (!findings) {
                    SavedDriveParameters.StoreText(row, text);
                    continue;
                }
                QString why;
                if (HoldsNoNumber(text)) why = QStringLiteral("is no number");
                else {
                    try {
                        SavedDriveParameters.StoreText(row, text);
                    } catch (const common::VbError&) {
                        why = QStringLiteral("does not fit the parameter");
                    }
                }
                if (why.isEmpty()) continue;
                findings->unfit << QStringLiteral("%1=%2: %3").arg(drive::KeyText(row), text, why);
                findings->refilled << row;
                SavedDriveParameters.StoreText(row, drive::DefaultText(row));
            }
        }
    } catch (...) {
        settle();
        throw;
    }
    group = last;
    settle();
}

// The parameters that took their factory values, by number, and that they go to the drive only when
// the operator confirms it.
QString RefilledText(const QList<int>& rows) {
    if (rows.isEmpty()) return QString();
    // Each parameter's number as the list shows it, made once.
    static const std::array<QString, drive::kDriveParameterCount> kNumbers = [] {
        std::array<QString, drive::kDriveParameterCount> n;
        for (int row = 0; row < drive::kDriveParameterCount; ++row) n[row] = drive::NumberText(drive::kDriveParameterTable[row].number);
        return n;
    }();
    QString numbers;
    numbers.reserve(rows.size() * 5);
    for (int row : rows) {
        if (!numbers.isEmpty()) numbers += QLatin1String(", ");
        numbers += kNumbers[row];
    }
    return QStringLiteral("%1 parameter(s) took their factory values:\r\n%2\r\n"
                          "They go to the drive only when you confirm it at a download.")
        .arg(rows.size())
        .arg(numbers);
}

// The file a name stands for as the profile reads find it: in another case, or named with backslashes.
QString FileOf(const QString& file) {
    const QString path = profile::ProfilePath(file);  // resolved once per file on this thread
    return path.isEmpty() ? common::ResolvePath(file) : path;
}

// Removes the working copies a save cut short by a crash left beside the file (once per run).
void SweepWorkingCopies(const QString& file) { common::RemoveStaleWorkingCopiesOnce(FileOf(file)); }

void ReportWriteFailure(const QString& file, const QString& why) {
    // The writer's reason names the file; without one the file is named alone.
    dialogs::MsgBox(QStringLiteral("Error Saving Parameter File!\r\n") +
                        (why.isEmpty() ? QDir::toNativeSeparators(file) : why),
                    dialogs::vbOKOnly + dialogs::vbCritical, AppTitle);
}

}  // namespace

void ReadGroupInfo(int group, const QString& file) {
    drive::GroupRows(group);  // a group outside 0 .. 5 is a subscript error
    ReadGroups(group, group, file);
}

void ReadDriveInfoFile(const QString& file) {
    // Read once at start-up: a working copy a killed save left beside the file goes first.
    SweepWorkingCopies(file);
    ReadGroups(0, drive::kDriveGroupCount - 1, file);
}

namespace {

// What is wrong with the file these bytes are read as; its values are judged as the read takes them:
// from the first section and the first key of each name, cut as the read cuts them.
QString DamageOf(const profile::ProfileRead& read) {
    static const QStringList sections = [] {
        QStringList s;
        for (int g = 0; g < drive::kDriveGroupCount; ++g) s << drive::GroupSection(g);
        return s;
    }();
    const QString damage = read.Damage(sections, QStringLiteral("drive parameter"));
    if (!damage.isEmpty()) return damage;
    // Every section is there (Damage looked). The writer puts every key of a section in table order: a
    // file cut short at the end of a line lacks the last key of its last section. (Keys an older
    // layout lacks elsewhere are no damage.)
    const int lastGroup = drive::kDriveGroupCount - 1;
    const int last = drive::GroupRows(lastGroup).back();
    if (read.Value(sections.back(), drive::KeyText(last)).isEmpty())
        return QStringLiteral("it is cut short: [%1] ends before \"%2\"").arg(sections.back(), drive::KeyText(last));
    // A value that is no number, or does not fit its parameter, cannot be used either.
    const profile::ProfileDocument& document = read.Document();
    for (int g = 0; g < drive::kDriveGroupCount; ++g) {
        const qsizetype at = document.SectionAt(drive::GroupSection(g));
        for (int row : drive::GroupRows(g)) {
            const QString text = document.Value(at, drive::KeyText(row)).value_or(QString()).left(kValueBufferSize - 1);
            if (text.isEmpty()) continue;
            bool fits = !HoldsNoNumber(text);
            try {
                if (fits) drive::FieldNumber(drive::kDriveParameterTable[row].type, vb::Val(text));
            } catch (const common::VbError&) {
                fits = false;
            }
            if (!fits) return QStringLiteral("it holds values that cannot be used");
        }
    }
    return QString();
}

struct FileCheck {
    bool exists = false;
    std::shared_ptr<const profile::ProfileRead> read;  // null when the file is missing or cannot be read
    QString damage;
};

// The file's bytes as read and what is wrong with them. Start-up checks the file before it reads it,
// and the read checks it again: a file that still holds the bytes checked last is not checked again.
const FileCheck& CheckFile(const QString& file) {
    thread_local FileCheck last;
    thread_local QString lastFile;
    thread_local FileCheck unread;
    const QFileInfo info(file);
    const std::optional<QByteArray> bytes = info.isFile() ? common::ReadFileBytes(file) : std::nullopt;
    if (!bytes) {
        unread.exists = info.exists();
        unread.damage = unread.exists ? QStringLiteral("it cannot be read (%1)").arg(common::WhyUnreadable(file)) : QString();
        return unread;
    }
    if (lastFile == file && last.read && last.read->Document().Original() == *bytes) return last;
    lastFile = file;
    last.exists = true;
    last.read = std::make_shared<const profile::ProfileRead>(*bytes);
    last.damage = DamageOf(*last.read);
    return last;
}

}  // namespace

// The file is checked, kept aside and cut where the read finds it.
QString DriveInfoFileDamage(const QString& file) { return CheckFile(FileOf(file)).damage; }

common::ReadVerdict DriveInfoVerdict(const QByteArray& bytes) {
    const profile::ProfileRead read(bytes);
    return {DamageOf(read), read.Names()};
}

QString ReadDriveInfoFileAtStartUp(const QString& file) {
    DriveParamsRefilled.clear();
    const QString path = FileOf(file);
    const FileCheck check = CheckFile(path);
    const QString& damage = check.damage;
    if (damage.isEmpty()) {
        ReadDriveInfoFile(file);
        return QString();
    }
    // The damaged file is kept before anything is written into it; one that holds none of the groups
    // is moved aside whole, so that a clean file is made in its place.
    const bool readable = check.read != nullptr;
    bool anyGroup = false;
    for (int g = 0; readable && g < drive::kDriveGroupCount; ++g) anyGroup = anyGroup || check.read->HasSection(drive::GroupSection(g));
    QString keepError;
    const bool empty = readable && check.read->Empty();
    const QString kept = readable && !empty ? common::KeepDamagedFile(path, !anyGroup, &keepError) : QString();
    // A line cut in its key or value is no value: it goes, and its parameter is refilled.
    if (!kept.isEmpty() && !check.read->EndsWhole()) common::DropCutLastLine(path);
    ReadFindings findings;
    findings.write = readable && (empty || !kept.isEmpty());
    SweepWorkingCopies(file);
    if (readable) ReadGroups(0, drive::kDriveGroupCount - 1, file, &findings);
    else {
        SavedDriveParameters = drive::FactoryDefaults();
        for (int row = 0; row < drive::kDriveParameterCount; ++row) findings.refilled << row;
    }
    DriveParamsRefilled = findings.refilled;
    QString done;
    if (!findings.unfit.isEmpty())
        done += QStringLiteral("Values that cannot be used:\r\n") + findings.unfit.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n\r\n");
    done += RefilledText(findings.refilled);
    return common::DamagedFileMessage(QStringLiteral("drive parameter"), file, damage, kept, keepError, done);
}

bool WriteGroupInfo(int group, const QString& file) { return WriteGroups(group, group, file); }

bool WriteDriveInfoFile(const QString& file) {
    QString why;
    // Every group written: the drive parameters' own save of the whole file.
    const bool ok = WriteGroups(0, drive::kDriveGroupCount - 1, file, &why, common::WholeSaveBy(common::FileKind::DriveParameters));
    if (!ok) ReportWriteFailure(file, why);
    return ok;
}

bool CheckForChangesToDriveDatabase() {
    if (!DriveParamsChanged) return true;
    const core::SaveAnswer answer = core::AskToSave({QStringLiteral("Parameters"), [] {
        const DriveParameters previous = SavedDriveParameters;
        SavedDriveParameters = WorkingDriveParameters;
        if (WriteDriveInfoFile(DriveParametersFile)) return core::WriteResult::Written;
        SavedDriveParameters = previous;
        return core::WriteResult::Failed;
    }, Exiting, {}});
    if (answer == core::SaveAnswer::Discarded) WorkingDriveParameters = SavedDriveParameters;
    if (core::Settled(answer)) DriveParamsChanged = false;
    return core::GoesAhead(answer);
}

}  // namespace basMorvanel
