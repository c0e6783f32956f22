#include "common/backupkeeper.h"

#include "common/atomicwrite.h"
#include "common/clock.h"
#include "common/damagedfile.h"
#include "common/filebytes.h"
#include "common/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unistd.h>

namespace common {

namespace {
struct Noted {
    QStringList tracked;
    QHash<QString, QByteArray> hashes;  // by the tracked name
    QSet<QString> saved;
    QSet<QString> chosen;     // chosen in a save dialog by the command in hand
    QSet<QString> untrusted;  // not read whole in this run
    QSet<QString> unread;     // refused by its reader, or its read never ran
    QSet<QString> heldAtUnload;
    QHash<QString, QByteArray> found;  // as the session's start found them
    bool savesEndHolds = false;
    unsigned number = 0;  // of the session, counted from the program's start
};
Noted& Session() {
    static Noted noted;
    return noted;
}
struct Table {
    QString folder;
    QList<BackedUpFile> files;
};
Table& Kept() {
    static Table table;
    return table;
}

QByteArray HashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }
// The file's bytes as a hash; "missing" for a file that cannot be read.
QByteArray Fingerprint(const QString& path);
// The keys of the layout `file` lacks that the program last gave the file at path ("key in [section]"),
// the values the motor's limits rest on first; *fromSave tells that a save's record was the measure.
// With sectionsAreItems, the keys of a section the file lacks whole are not counted.
QStringList KeysLost(const ReadVerdict& file, const QString& path, bool* fromSave = nullptr, bool sectionsAreItems = false);
// A few of the names, then how many more.
QString NamesAFew(const QStringList& names, int few);
// The record of the keys of a whole save (bytes as saved), and its end when Exit backs the file up.
void RecordKeysSaved(const QString& path, const QByteArray& bytes);
void ForgetKeysSaved(const QString& path);
// A new session of the files noted: the last one's reads and writes are forgotten.
void TrackFiles(const QStringList& paths);
// The keeper's watch on the atomic writer's commits: what a noted write does to the file's standing.
std::function<void()> OnCommit(const QString& path, const WriteNote& note);
// The hold's record of the operator's whole save of these bytes (hash), when the file is held.
void NoteSaveInHold(const QString& path, const QByteArray& hash);
// The record follows the program's own reads and writes of a file the operator saved (a refill, a
// section, the lap time at Exit): what the file then holds is still the save's.
void KeepSaveInStep(const QString& name, const QString& path);

// The tracked path the path names (the data folder's names are matched without regard to case), or
// the tracked file it reaches through links.
QString TrackedName(const QString& path) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    const QString real = info.canonicalFilePath();
    for (const QString& t : std::as_const(Session().tracked)) {
        if (t.compare(absolute, Qt::CaseInsensitive) != 0) continue;
        // Where the disk tells case, a file there by the other spelling is another file.
        if (t != absolute && !real.isEmpty() && QFileInfo::exists(t) && QFileInfo(t).canonicalFilePath() != real) continue;
        return t;
    }
    if (real.isEmpty()) return QString();
    for (const QString& t : std::as_const(Session().tracked))
        if (QFileInfo(t).canonicalFilePath() == real) return t;
    return QString();
}
// The kind's reader of a tracked file; null for a file the program never reads.
const KindReader& ReaderOf(const QString& path) {
    static const KindReader none;
    const QString name = TrackedName(path);
    for (const BackedUpFile& f : std::as_const(Kept().files))
        if (!name.isEmpty() && QFileInfo(f.path).absoluteFilePath() == name) return f.read;
    return none;
}
// The names the kind's reader reads in these bytes, by folded section and key: of the sections asked
// for (folded) only.
struct Names {
    QHash<QString, QSet<QString>> keys;  // folded section -> folded keys
};
Names NamesIn(const ReadVerdict& verdict, const QSet<QString>& sections) {
    Names names;
    for (const auto& [section, keys] : verdict.names) {
        const QString folded = FoldedName(section);
        if (!sections.contains(folded)) continue;
        QSet<QString>& in = names.keys[folded];
        for (const QString& k : keys) in.insert(FoldedName(k));
    }
    return names;
}
}  // namespace

namespace {
// The last bytes judged of each file, with the reader (a plain function, the same for the same bytes)
// and its verdict.
struct Judged {
    ReadVerdict (*read)(const QByteArray&) = nullptr;
    QByteArray bytes;
    ReadVerdict verdict;
};
QHash<QString, Judged>& LastJudged() {
    static QHash<QString, Judged> last;
    return last;
}
}  // namespace

void KeepBackups(const QString& folder, const QList<BackedUpFile>& files) {
    WatchCommits(&OnCommit);
    Kept() = {folder, files};
    LastJudged().clear();
    SetBackupFolder(folder);
    QStringList paths;
    for (const BackedUpFile& f : files) paths << f.path;
    TrackFiles(paths);
    for (const BackedUpFile& f : files) {
        if (const std::optional<QByteArray> bytes = ReadFileBytes(f.path)) Session().found.insert(TrackedName(f.path), *bytes);
        // A save whose Exit did not finish: the file still holds what the operator saved, and this
        // session's Exit backs it up.
        if (BackupHoldState(f.path) == HoldState::Saved) Session().saved.insert(TrackedName(f.path));
    }
}

QByteArray FoundAtStart(const QString& path) { return Session().found.value(TrackedName(path)); }

ReadVerdict VerdictOn(const QString& path, const KindReader& read, const QByteArray& bytes) {
    if (!read) return ReadVerdict();
    // Only a plain function is known to be the same reader the next time.
    const auto* const function = read.target<ReadVerdict (*)(const QByteArray&)>();
    if (!function) return read(bytes);
    const QString name = QFileInfo(path).absoluteFilePath();
    const auto at = LastJudged().constFind(name);
    if (at != LastJudged().constEnd() && at->read == *function && at->bytes == bytes) return at->verdict;
    ReadVerdict verdict = read(bytes);
    LastJudged().insert(name, {*function, bytes, verdict});
    return verdict;
}

namespace {
void TrackFiles(const QStringList& paths) {
    const unsigned number = Session().number;
    Session() = Noted();
    Session().number = number + 1;
    for (const QString& p : paths) Session().tracked << QFileInfo(p).absoluteFilePath();
}
}  // namespace

void NoteFileAsRead(const QString& path) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    Session().hashes.insert(name, Fingerprint(path));
    Session().unread.remove(name);
    KeepSaveInStep(name, path);
}

void NoteFileNotRead(const QString& path) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    Session().unread.insert(name);
    Session().untrusted.insert(name);
    Session().hashes.remove(name);
}

bool FileNotRead(const QString& path) {
    const QString name = TrackedName(path);
    return !name.isEmpty() && Session().unread.contains(name);
}

namespace {
// Whether path is the very file on disk (by any spelling or link) that the kind saves whole: a file
// whose name differs only in case is another file where the disk tells case.
bool SavedByKind(const QString& path, FileKind kind) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return false;
    for (const BackedUpFile& f : std::as_const(Kept().files))
        if (f.of == kind && QFileInfo(f.path).canonicalFilePath() == real) return true;
    return false;
}

// A whole file written by a kind's own save, once it is on disk.
void NoteWholeSave(const QString& path, FileKind by) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    // Only the kind's own save of its own file is a save of it; a whole file written by another
    // kind's save (a Save As onto it) leaves it another's.
    if (!SavedByKind(path, by)) return;
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    const QByteArray hash = bytes ? HashOf(*bytes) : QByteArray("missing");
    Session().hashes.insert(name, hash);
    // The kind's own save of the whole file ends a save dialog's choice of it, and what it wrote is read.
    Session().chosen.remove(name);
    Session().unread.remove(name);
    if (!Session().savesEndHolds) return;
    Session().saved.insert(name);
    // What the file must hold until Exit backs it up: its next start measures it by this save.
    if (bytes) RecordKeysSaved(name, *bytes);
    // The save's word on disk: an Exit that does not finish leaves it to the next Exit.
    if (bytes) NoteSaveInHold(path, hash);
}

std::function<void()> OnCommit(const QString& path, const WriteNote& note) {
    if (note.what == WriteNote::Whole) return [path, by = note.by] { NoteWholeSave(path, by); };
    // A part: the rest of the file is as it was, so it is the program's only when it was before.
    const QString name = TrackedName(path);
    if (name.isEmpty() || Session().chosen.contains(name)) return nullptr;
    const auto noted = Session().hashes.constFind(name);
    if (noted == Session().hashes.constEnd() || *noted != Fingerprint(path)) return nullptr;
    return [name, path] {
        Session().hashes.insert(name, Fingerprint(path));
        KeepSaveInStep(name, path);
    };
}
}  // namespace

void NoteFileChosenToWrite(const QString& path) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    Session().chosen.insert(name);
    // The choice is the asking command's alone: it ends once that command has returned to the event
    // loop (its pumps and boxes let it run on), whether or not it wrote the file. A save noted before
    // stays the operator's only while the file holds its bytes.
    if (QCoreApplication::instance())
        AfterWaits(QCoreApplication::instance(), [name, session = Session().number] {
            if (Session().number == session) Session().chosen.remove(name);
        });
}

bool ChosenToWrite(const QString& path) {
    const QString name = TrackedName(path);
    return !name.isEmpty() && Session().chosen.contains(name);
}

namespace {
bool BytesAsNoted(const QString& name, const QByteArray& bytes) {
    const auto noted = Session().hashes.constFind(name);
    return noted != Session().hashes.constEnd() && *noted == HashOf(bytes);
}
}  // namespace

bool FileAsNoted(const QString& path) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return false;
    const auto noted = Session().hashes.constFind(name);
    return noted != Session().hashes.constEnd() && *noted == Fingerprint(path);
}

void SetSavesEndHolds(bool on) { Session().savesEndHolds = on; }

bool SavedThisSession(const QString& path) {
    const QString name = TrackedName(path);
    return !name.isEmpty() && Session().saved.contains(name) && FileAsNoted(path);
}

void DistrustThisRun(const QString& path) {
    const QString name = TrackedName(path);
    if (!name.isEmpty()) Session().untrusted.insert(name);
}

void BeginUnload() {
    SetSavesEndHolds(false);
    // Judged before the unload writes into the files (the lap time): only a save since the hold ends it.
    Session().heldAtUnload.clear();
    for (const BackedUpFile& f : std::as_const(Kept().files))
        if (BackupHeld(f.path)) Session().heldAtUnload.insert(TrackedName(f.path));
}

namespace {
// The file and why it was not copied: the system's reason, without the path of the copy it names
// (the folder is told once), and a full disk named as such.
QString Reason(const QString& source, QString why, const QString& target = QString(), int error = 0) {
    if (!target.isEmpty() && why.startsWith(target + QStringLiteral(": "))) why = why.mid(target.size() + 2);
    if (error == ENOSPC || error == EDQUOT) why = QStringLiteral("the disk is full: ") + why;
    return why.isEmpty() ? QDir::toNativeSeparators(source)
                         : QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(source), why);
}

// Why a folder cannot be written, made when it is missing: the system's number taken at the failing
// call, or 0 when it can be.
int FolderUnwritable(const QString& folder) {
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int error = errno;
        // What mkdir tells as existing there is no folder.
        return error == EEXIST || error == 0 ? ENOTDIR : error;
    }
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
}
// The reason given for each file.
QString FolderReason(int error) {
    return QStringLiteral("the backup folder cannot be written: %1").arg(qt_error_string(error));
}

}  // namespace

QStringList BackUpAll() {
    const QString folder = Kept().folder;
    // A folder that cannot be made or written is each copy's reason, not what a write into it says.
    const int unwritable = FolderUnwritable(folder);
    QStringList failed;
    for (const BackedUpFile& f : std::as_const(Kept().files)) {
        const QString& source = f.path;
        if (!QFileInfo(source).isFile()) continue;
        const QString target = ResolvePath(folder, QLatin1Char('/') + f.name);
        QString why;
        if (f.kind.isEmpty()) {
            if (unwritable != 0) failed << Reason(source, FolderReason(unwritable), QString(), unwritable);
            else if (!CopyKeepingVersions(source, target, &why)) failed << Reason(source, why, target, errno);
            continue;
        }
        const QString name = TrackedName(source);
        const bool saved = SavedThisSession(source);
        if (QFileInfo::exists(target)) {
            // A damaged file's good backup stays until the operator saves the file whole. Written over
            // by other means since the program read or saved it, that is now why it is held.
            if (Session().heldAtUnload.contains(name) && !saved) {
                if (Session().hashes.contains(name) && !FileAsNoted(source))
                    HoldBackup(source, false, QStringLiteral("it was changed outside the program"));
                continue;
            }
            // A file that failed to load never replaces the copy of a good one. One never read is
            // judged below and held: the next start says so.
            if (Session().untrusted.contains(name) && !Session().unread.contains(name) && !saved) continue;
        }
        // Read once: these bytes are judged, and only these are written.
        const std::optional<QByteArray> bytes = ReadFileBytes(source);
        if (!bytes) {
            failed << Reason(source, QStringLiteral("it cannot be read"));
            continue;
        }
        if (unwritable != 0) {
            failed << Reason(source, FolderReason(unwritable), QString(), unwritable);
            continue;
        }
        // The kind's reader judges the very bytes written.
        const ReadVerdict verdict = f.read ? VerdictOn(source, f.read, *bytes) : ReadVerdict();
        // Whatever wrote over the file since it was read or saved, its backup stays, and the next
        // start tells it.
        QString held = verdict.damage;
        if (held.isEmpty() && !BytesAsNoted(name, *bytes))
            held = Session().unread.contains(name) ? QStringLiteral("it was not read") : QStringLiteral("it was changed outside the program");
        if (held.isEmpty() && !saved) {
            const QStringList lost = KeysLost(verdict, source);
            if (!lost.isEmpty()) held = QStringLiteral("it lacks %1").arg(NamesAFew(lost, 6));
        }
        if (!held.isEmpty()) {
            if (QFileInfo::exists(target)) HoldBackup(source, false, held);
            continue;
        }
        if (!WriteFileAtomically(target, *bytes, &why)) {
            failed << Reason(source, why, target, errno);
            continue;
        }
        ReleaseBackup(source);
        ForgetKeysSaved(source);
    }
    return failed;
}

namespace {
// A dated version's name after the copy's own and its dot: the date, and a count for a second that
// dated more than one.
const QRegularExpression& VersionSuffix() {
    static const QRegularExpression suffix(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d{6}(?:-(\\d{3,}))?$"));
    return suffix;
}
// The names of a copy's versions in the order they were made, one a line, beside the copy: their dates
// may say otherwise (a clock set back, a folder restored).
QString VersionRecord(const QString& target) { return target + QStringLiteral(".versions"); }
QStringList VersionsMade(const QString& target) {
    QStringList names;
    if (const std::optional<QByteArray> text = ReadFileBytes(VersionRecord(target)))
        for (const QByteArray& line : text->split('\n'))
            // An editor may end its lines with CR LF.
            if (!line.trimmed().isEmpty()) names << QString::fromUtf8(line.trimmed());
    return names;
}
}  // namespace

QStringList KeptVersions(const QString& target) {
    const QFileInfo info(target);
    // By the copy's name letter for letter: a name pattern would read [, ], * and ? in it.
    const QString head = info.fileName() + QLatin1Char('.');
    const QStringList made = VersionsMade(target);
    struct Version {
        QString name;
        QString date;    // yyyy-MM-dd-hhmmss
        int count;       // within its second: 0 for the first
        qsizetype made;  // its place in the record; -1 when not listed
    };
    QList<Version> found;
    for (const QString& n : QDir(info.absolutePath()).entryList(QDir::Files)) {
        if (!n.startsWith(head)) continue;
        const QRegularExpressionMatch m = VersionSuffix().match(QStringView(n).mid(head.size()));
        if (m.hasMatch()) found.append({n, n.mid(head.size(), 17), m.captured(1).toInt(), made.lastIndexOf(n)});
    }
    // Oldest first: those the record does not list (an older folder's) by date, then by the count
    // within a second (-009 before -010); then the listed ones in the order they were made.
    std::sort(found.begin(), found.end(), [](const Version& a, const Version& b) {
        if (a.made != b.made) return a.made < b.made;
        return a.date != b.date ? a.date < b.date : a.count < b.count;
    });
    QStringList versions;
    for (const Version& v : found) versions << info.absoluteDir().filePath(v.name);
    return versions;
}

bool CopyKeepingVersions(const QString& source, const QString& target, QString* error) {
    const std::optional<QByteArray> bytes = ReadFileBytes(source);
    if (!bytes) {
        if (error) *error = QStringLiteral("it cannot be read");
        return false;
    }
    const std::optional<QByteArray> old = ReadFileBytes(target);
    if (old && *old == *bytes) return true;
    const QStringList kept = KeptVersions(target);
    // A copy whose bytes the newest version holds already (a run ended between the two writes) is
    // kept once.
    if (old && (kept.isEmpty() || ReadFileBytes(kept.constLast()) != old)) {
        // The copy before, under the time it was made.
        const QString stamp = QFileInfo(target).lastModified().toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
        // A second that dated a version already gives the next count after the highest kept, so that a
        // version never takes the name of a pruned one.
        const QString base = target + QLatin1Char('.') + stamp;
        int last = 0;
        for (const QString& v : kept) {
            if (v == base) last = std::max(last, 1);
            else if (v.startsWith(base + QLatin1Char('-'))) last = std::max(last, v.mid(base.size() + 1).toInt());
        }
        const QString version = last == 0 ? base : base + QStringLiteral("-%1").arg(last + 1, 3, 10, QLatin1Char('0'));
        // Listed before it is written: a run ended between the two leaves a name without a file, which
        // is passed over.
        QByteArray made;
        for (const QString& v : kept) made += QFileInfo(v).fileName().toUtf8() + '\n';
        made += QFileInfo(version).fileName().toUtf8() + '\n';
        if (!WriteFileAtomically(VersionRecord(target), made, error)) return false;
        if (!WriteFileAtomically(version, *old, error)) return false;
    }
    if (!WriteFileAtomically(target, *bytes, error)) return false;
    // The first made go, whatever their dates.
    const QStringList versions = KeptVersions(target);
    for (qsizetype i = 0; i + kVersionsKept < versions.size(); ++i) QFile::remove(versions[i]);
    return true;
}

// ---- The backup folder and the holds ----

namespace {
QString& BackupFolder() {
    static QString folder;
    return folder;
}
QString BackupPath(const QString& path) {
    if (BackupFolder().isEmpty()) return QString();
    return ResolvePath(BackupFolder(), QLatin1Char('/') + QFileInfo(path).fileName());
}
QString HoldMarker(const QString& path) {
    const QString backup = BackupPath(path);
    return backup.isEmpty() ? QString() : backup + QStringLiteral(".held");
}
// The names of the held backups, one a line, beside the markers: a hold whose marker is lost is still
// known by it.
QString HoldList() {
    return BackupFolder().isEmpty() ? QString() : ResolvePath(BackupFolder(), QStringLiteral("/Held backups.txt"));
}
QStringList HeldNames() {
    const std::optional<QByteArray> bytes = ReadFileBytes(HoldList());
    QStringList names;
    if (bytes)
        for (const QByteArray& line : bytes->split('\n'))
            if (!line.trimmed().isEmpty()) names << QString::fromUtf8(line.trimmed());
    return names;
}
// The name a file's hold goes by in the list: its backup's.
QString HeldName(const QString& path) { return QFileInfo(BackupPath(path)).fileName(); }
void WriteHeldNames(const QStringList& names) {
    if (names.isEmpty()) {
        QFile::remove(HoldList());
        return;
    }
    WriteFileAtomically(HoldList(), (names.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}
// The list without the file's name (in any letter case).
QStringList HeldNamesWithout(const QString& path) {
    QStringList names = HeldNames();
    names.removeIf([&](const QString& n) { return n.compare(HeldName(path), Qt::CaseInsensitive) == 0; });
    return names;
}
// The file's bytes as a hash; "missing" for a file that cannot be read.
QByteArray Fingerprint(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    return bytes ? QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex() : QByteArray("missing");
}
bool IsFingerprint(const QByteArray& text) {
    if (text == "missing") return true;
    if (text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace

void SetBackupFolder(const QString& folder) { BackupFolder() = folder; }

QString BackupOf(const QString& path) {
    const QString backup = BackupPath(path);
    return !backup.isEmpty() && QFileInfo(backup).isFile() ? backup : QString();
}

QString GoodCopyNote(const QString& path) {
    const QString backup = BackupOf(path);
    if (backup.isEmpty()) return QString();
    return QStringLiteral("\r\nIts last good copy stays as\r\n%1\r\nuntil the file is saved again.")
        .arg(QDir::toNativeSeparators(backup));
}

namespace {
// A hold's marker: the file's bytes as the hold found them (a fingerprint), then lines of its own:
// "untold" while the operator has not been told, "saved <fingerprint>" once the operator's whole save
// wrote those bytes (the save's word for an Exit that did not finish), "why <text>" why it was held.
struct Marker {
    QByteArray held;
    bool untold = false;
    QByteArray saved;
    QString why;
};
Marker ReadMarker(const QString& path) {
    Marker m;
    const std::optional<QByteArray> bytes = ReadFileBytes(HoldMarker(path));
    if (!bytes) return m;
    const QList<QByteArray> lines = bytes->trimmed().split('\n');
    m.held = lines.constFirst().trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line == "untold") m.untold = true;
        else if (line.startsWith("saved ")) m.saved = line.mid(6).trimmed();
        else if (line.startsWith("why ")) m.why = QString::fromUtf8(line.mid(4).trimmed());
    }
    return m;
}
void WriteMarker(const QString& path, const Marker& m) {
    QByteArray text = m.held + '\n';
    if (m.untold) text += "untold\n";
    if (!m.saved.isEmpty()) text += "saved " + m.saved + '\n';
    if (!m.why.isEmpty()) text += "why " + m.why.simplified().toUtf8() + '\n';
    WriteFileAtomically(HoldMarker(path), text);
}
void NoteSaveInHold(const QString& path, const QByteArray& hash) {
    const HoldState state = BackupHoldState(path);
    if (state == HoldState::None) return;
    Marker m = ReadMarker(path);
    // A marker damaged or gone is made whole by the save's record: the save stands for both.
    if (state == HoldState::MarkerDamaged || state == HoldState::MarkerMissing) m.held = hash;
    m.saved = hash;
    WriteMarker(path, m);
}
void KeepSaveInStep(const QString& name, const QString& path) {
    if (Session().saved.contains(name)) NoteSaveInHold(path, Fingerprint(path));
}
// A copy of the damaged file kept beside it since its backup was made: the hold it came with stands.
bool DamagedCopySinceBackup(const QString& path) {
    const QString backup = BackupOf(path);
    if (backup.isEmpty()) return false;
    const QFileInfo file(path);
    const QDateTime made = QFileInfo(backup).lastModified();
    for (const QFileInfo& kept :
         QDir(file.absolutePath()).entryInfoList({file.fileName() + QStringLiteral(".damaged*")}, QDir::Files))
        if (kept.metadataChangeTime() > made) return true;
    return false;
}
}  // namespace

void HoldBackup(const QString& path, bool told, const QString& why) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QDir().mkpath(QFileInfo(marker).absolutePath());
    if (!HeldNames().contains(HeldName(path), Qt::CaseInsensitive)) WriteHeldNames(HeldNames() << HeldName(path));
    Marker m = ReadMarker(path);
    m.held = Fingerprint(path);
    // A hold not yet told stays so until its word is given.
    m.untold = !told || (QFileInfo::exists(marker) && m.untold);
    // Bytes held anew are no save of the operator's, on disk or in this session.
    m.saved.clear();
    Session().saved.remove(TrackedName(path));
    if (!why.isEmpty()) m.why = why;
    WriteMarker(path, m);
}

HoldState BackupHoldState(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return HoldState::None;
    if (!QFileInfo::exists(marker)) {
        const bool named = HeldNames().contains(HeldName(path), Qt::CaseInsensitive);
        return named || DamagedCopySinceBackup(path) ? HoldState::MarkerMissing : HoldState::None;
    }
    const std::optional<QByteArray> held = ReadFileBytes(marker);
    if (!held) return HoldState::MarkerDamaged;
    const QByteArray first = held->trimmed().split('\n').constFirst().trimmed();
    // A zeroed marker (as a lost write can leave one) records no bytes.
    const bool zeroed = std::all_of(first.begin(), first.end(), [](char c) { return c == '0'; });
    if (!IsFingerprint(first) || zeroed) return HoldState::MarkerDamaged;
    // The operator saved the file whole and it still holds those bytes: the save ends the hold.
    const QByteArray saved = ReadMarker(path).saved;
    if (!saved.isEmpty() && saved == Fingerprint(path)) return HoldState::Saved;
    return HoldState::Held;
}

bool BackupHeld(const QString& path) {
    const HoldState state = BackupHoldState(path);
    return state != HoldState::None && state != HoldState::Saved;
}

bool HoldUntold(const QString& path) { return BackupHoldState(path) == HoldState::Held && ReadMarker(path).untold; }

void MarkHoldTold(const QString& path) {
    if (!HoldUntold(path)) return;
    Marker m = ReadMarker(path);
    m.untold = false;
    // Told of the file as it is now (what the start's reader made of it): what it lacks was told.
    m.held = Fingerprint(path);
    WriteMarker(path, m);
}

QString HoldReason(const QString& path) { return BackupHeld(path) ? ReadMarker(path).why : QString(); }

bool HoldToldOfTheseBytes(const QString& path) {
    if (BackupHoldState(path) != HoldState::Held) return false;
    const Marker m = ReadMarker(path);
    return !m.untold && m.held == Fingerprint(path);
}

void ReleaseBackup(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QFile::remove(marker);
    const QStringList names = HeldNamesWithout(path);
    if (names.size() != HeldNames().size()) WriteHeldNames(names);
}

namespace {
// The record of the keys the program last wrote whole into a file (its kind's own save), beside its
// backup: until Exit backs the file up, that is what the file must hold.
QString KeysRecord(const QString& path) {
    if (BackupFolder().isEmpty()) return QString();
    return ResolvePath(BackupFolder(), QLatin1Char('/') + FoldedName(QFileInfo(path).fileName()) + QStringLiteral(".keys"));
}
}  // namespace

namespace {
void RecordKeysSaved(const QString& path, const QByteArray& bytes) {
    const QString record = KeysRecord(path);
    if (record.isEmpty() || !QFileInfo(BackupFolder()).isDir()) return;
    QByteArray text;
    for (const auto& [section, keys] : VerdictOn(path, ReaderOf(path), bytes).names)
        for (const QString& key : keys) text += (section + QLatin1Char('\t') + key + QLatin1Char('\n')).toUtf8();
    WriteFileAtomically(record, text);
}

void ForgetKeysSaved(const QString& path) {
    const QString record = KeysRecord(path);
    if (!record.isEmpty()) QFile::remove(record);
}
}  // namespace

namespace {
struct Expected {
    QString section, key;  // as written
};
// Keys the program last gave the file: its last whole save's record, or else its backup.
QList<Expected> KeysExpected(const QString& path, bool* fromSave) {
    QList<Expected> keys;
    *fromSave = false;
    const QString record = KeysRecord(path);
    if (!record.isEmpty()) {
        if (const std::optional<QByteArray> text = ReadFileBytes(record)) {
            *fromSave = true;
            for (const QByteArray& line : text->split('\n')) {
                const qsizetype tab = line.indexOf('\t');
                if (tab > 0) keys.append({QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1))});
            }
            return keys;
        }
    }
    const QString backup = BackupOf(path);
    if (backup.isEmpty()) return keys;
    const std::optional<QByteArray> good = ReadFileBytes(backup);
    if (!good) return keys;
    for (const auto& [section, names] : VerdictOn(backup, ReaderOf(path), *good).names)
        for (const QString& key : names) keys.append({section, key});
    return keys;
}

// The values the motor's limits rest on: named first when they are lost.
int Weight(const QString& key) {
    static const char* const first[] = {"maxrpm", "maxfrequency", "ratedmotorspeed", "speedrpmdelta", "stopramptime"};
    const QString folded = FoldedName(key);
    for (int i = 0; i < int(std::size(first)); ++i)
        if (folded == QLatin1String(first[i])) return i;
    return int(std::size(first));
}
}  // namespace

namespace {
QStringList KeysLost(const ReadVerdict& verdict, const QString& path, bool* fromSave, bool sectionsAreItems) {
    bool saved = false;
    QList<Expected> expected = KeysExpected(path, &saved);
    if (fromSave) *fromSave = saved;
    // Nothing to measure by (no save recorded, no backup): the file's names are not looked at.
    if (expected.isEmpty()) return {};
    QSet<QString> sections;
    for (const Expected& e : std::as_const(expected)) sections.insert(FoldedName(e.section));
    const Names file = NamesIn(verdict, sections);
    expected.removeIf([&](const Expected& e) {
        const auto held = file.keys.constFind(FoldedName(e.section));
        if (held == file.keys.constEnd()) return sectionsAreItems;  // the item is gone, not at its defaults
        return held->contains(FoldedName(e.key));
    });
    std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        const int wa = Weight(a.key), wb = Weight(b.key);
        if (wa != wb) return wa < wb;
        return a.section != b.section ? a.section < b.section : a.key < b.key;
    });
    QStringList lost;
    for (const Expected& e : expected) lost << QStringLiteral("%1 in [%2]").arg(e.key, e.section);
    return lost;
}

QString NamesAFew(const QStringList& names, int few) {
    if (names.size() <= few) return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more").arg(names.mid(0, few).join(QStringLiteral(", "))).arg(names.size() - few);
}
}  // namespace

QString KeysLostSinceBackup(const QString& path) {
    if (!QFileInfo(path).isFile()) return QString();
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes) return QString();
    bool fromSave = false;
    const QStringList lost = KeysLost(VerdictOn(path, ReaderOf(path), *bytes), path, &fromSave);
    if (lost.isEmpty()) return QString();
    return QStringLiteral("it is cut short: it lacks %1 key(s) %2 (%3)")
        .arg(lost.size())
        .arg(fromSave ? QStringLiteral("the program last saved in it") : QStringLiteral("its last good copy holds"),
             NamesAFew(lost, 6));
}

QString TookDefaultsNote(const QString& path, const QByteArray& asFound, bool sectionsAreItems) {
    const QStringList lost = KeysLost(VerdictOn(path, ReaderOf(path), asFound), path, nullptr, sectionsAreItems);
    if (lost.isEmpty()) return QString();
    return QStringLiteral("\r\nMissing, and so at their defaults now: %1.").arg(NamesAFew(lost, 6));
}

}  // namespace common
