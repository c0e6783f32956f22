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
#include <QSet>

#include <cerrno>

namespace common {

namespace {
struct Noted {
    QStringList tracked;
    QHash<QString, QByteArray> hashes;  // by the tracked name
    QSet<QString> saved;
    QSet<QString> chosen;     // chosen in a save dialog by the command in hand
    QSet<QString> untrusted;  // not read whole in this run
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
QByteArray Fingerprint(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    return bytes ? HashOf(*bytes) : QByteArray("missing");
}

// The tracked path the path names (the data folder's names are matched without regard to case), or
// the tracked file it reaches through links.
QString TrackedName(const QString& path) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    for (const QString& t : std::as_const(Session().tracked))
        if (t.compare(absolute, Qt::CaseInsensitive) == 0) return t;
    const QString real = info.canonicalFilePath();
    if (real.isEmpty()) return QString();
    for (const QString& t : std::as_const(Session().tracked))
        if (QFileInfo(t).canonicalFilePath() == real) return t;
    return QString();
}
}  // namespace

void KeepBackups(const QString& folder, const QList<BackedUpFile>& files) {
    Kept() = {folder, files};
    SetBackupFolder(folder);
    QStringList paths;
    for (const BackedUpFile& f : files) paths << f.path;
    TrackFiles(paths);
    for (const BackedUpFile& f : files)
        if (const std::optional<QByteArray> bytes = ReadFileBytes(f.path)) Session().found.insert(TrackedName(f.path), *bytes);
}

QByteArray FoundAtStart(const QString& path) { return Session().found.value(TrackedName(path)); }

const QList<BackedUpFile>& BackedUpFiles() { return Kept().files; }

QString BackedUpPath(const QString& name) {
    for (const BackedUpFile& f : std::as_const(Kept().files))
        if (f.name == name) return f.path;
    return QString();
}

void TrackFiles(const QStringList& paths) {
    const unsigned number = Session().number;
    Session() = Noted();
    Session().number = number + 1;
    for (const QString& p : paths) Session().tracked << QFileInfo(p).absoluteFilePath();
}

void NoteFileAsRead(const QString& path) {
    const QString name = TrackedName(path);
    if (!name.isEmpty()) Session().hashes.insert(name, Fingerprint(path));
}

bool OwnedForWrite(const QString& path) { return FileAsNoted(path) && !ChosenToWrite(path); }

void ReportWrite(const QString& path, Wrote what, bool ours) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    if (what == Wrote::Section) {
        // The rest of the file is as it was: the program's only when it was before.
        if (ours) Session().hashes.insert(name, Fingerprint(path));
        return;
    }
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    Session().hashes.insert(name, bytes ? HashOf(*bytes) : QByteArray("missing"));
    // The kind's own save of the whole file ends a save dialog's choice of it.
    Session().chosen.remove(name);
    if (!Session().savesEndHolds) return;
    Session().saved.insert(name);
    // What the file must hold until Exit backs it up: its next start measures it by this save.
    if (bytes) RecordKeysSaved(name, *bytes);
}

bool IsBackedUpAs(const QString& path, const QString& name) {
    // The very file on disk (by any spelling or link): a file whose name differs only in case is
    // another file where the disk tells case.
    const QString own = QFileInfo(BackedUpPath(name)).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(path).canonicalFilePath() == own;
}

void NoteFileSaved(const QString& path) { ReportWrite(path, Wrote::WholeFile); }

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

// What the kind's reader finds wrong with these bytes: they are staged in the backup folder under the
// file's own name and judged there, so that the bytes judged are the bytes written.
bool JudgeBytes(const BackedUpFile& f, const QByteArray& bytes, QString* damage, QString* error) {
    const QString stage = QDir(Kept().folder).filePath(QStringLiteral(".judging"));
    QDir().mkpath(stage);
    const QString staged = QDir(stage).filePath(QFileInfo(f.path).fileName());
    QFile out(staged);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size() && out.flush();
    if (!written) {
        *error = out.errorString();
        out.close();
        QDir(stage).removeRecursively();
        return false;
    }
    out.close();
    *damage = f.damage(staged);
    QDir(stage).removeRecursively();
    return true;
}
}  // namespace

QStringList BackUpAll() {
    const QString folder = Kept().folder;
    QDir().mkpath(folder);
    QStringList failed;
    for (const BackedUpFile& f : std::as_const(Kept().files)) {
        const QString& source = f.path;
        if (!QFileInfo(source).isFile()) continue;
        const QString target = ResolvePath(folder, QLatin1Char('/') + f.name);
        QString why;
        if (f.kind.isEmpty()) {
            if (!CopyKeepingVersions(source, target, &why)) failed << Reason(source, why, target, errno);
            continue;
        }
        const QString name = TrackedName(source);
        const bool saved = SavedThisSession(source);
        if (QFileInfo::exists(target)) {
            // A damaged file's good backup stays until the operator saves the file whole.
            if (Session().heldAtUnload.contains(name) && !saved) continue;
            // A file that failed to load never replaces the copy of a good one.
            if (Session().untrusted.contains(name) && !saved) continue;
        }
        // Read once: these bytes are judged, and only these are written.
        const std::optional<QByteArray> bytes = ReadFileBytes(source);
        if (!bytes) {
            failed << Reason(source, QStringLiteral("it cannot be read"));
            continue;
        }
        QString damage;
        if (!JudgeBytes(f, *bytes, &damage, &why)) {
            failed << Reason(source, why, QString(), errno);
            continue;
        }
        // Whatever wrote over the file since it was read or saved, its backup stays, and the next
        // start tells it.
        const bool good = damage.isEmpty() && BytesAsNoted(name, *bytes) &&
                          (saved || KeysLost(IniLayoutOf(*bytes), source).isEmpty());
        if (!good) {
            if (QFileInfo::exists(target)) HoldBackup(source, false);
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

QStringList KeptVersions(const QString& target) {
    const QFileInfo info(target);
    QStringList versions;
    for (const QString& n : QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".\?\?\?\?-\?\?-\?\?-*")}, QDir::Files))
        versions << info.absoluteDir().filePath(n);
    versions.sort();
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
    if (old) {
        // The copy before, under the time it was made.
        const QString stamp = QFileInfo(target).lastModified().toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
        QString version = target + QLatin1Char('.') + stamp;
        for (int n = 2; QFileInfo::exists(version); ++n)
            version = target + QLatin1Char('.') + stamp + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!WriteFileAtomically(version, *old, error)) return false;
    }
    if (!WriteFileAtomically(target, *bytes, error)) return false;
    const QStringList versions = KeptVersions(target);
    for (qsizetype i = 0; i + kVersionsKept < versions.size(); ++i) QFile::remove(versions[i]);
    return true;
}

}  // namespace common
