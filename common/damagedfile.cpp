#include "common/damagedfile.h"

#include "common/atomicwrite.h"
#include "common/clock.h"
#include "common/filebytes.h"
#include "common/paths.h"

#include <QCryptographicHash>

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace common {

namespace {
// A name in lower case as QString::toLower gives it; the plain ASCII names of the files without its
// general case tables.
QString Folded(QStringView name) {
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80) return name.toString().toLower();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
    }
    return folded;
}
}  // namespace

bool IniLayout::HasSection(const QString& section) const { return values.contains(Folded(QStringView(section).trimmed())); }

QString IniLayout::Value(const QString& section, const QString& key) const {
    const auto s = values.constFind(Folded(QStringView(section).trimmed()));
    return s == values.constEnd() ? QString() : s->value(Folded(QStringView(key).trimmed()));
}

IniLayout ReadIniLayout(const QString& path) {
    IniLayout layout;
    const QFileInfo info(path);
    layout.exists = info.exists();
    if (!layout.exists) return layout;
    if (info.isDir()) {
        layout.why = QStringLiteral("it is a folder");
        return layout;
    }
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    if (!bytes) {
        layout.why = info.isReadable() ? QStringLiteral("it cannot be read") : QStringLiteral("permission denied");
        return layout;
    }
    return IniLayoutOf(*bytes);
}

namespace {
// The program ends every line it writes: a last line without its line end was cut, in its key or in
// its value, whatever it still reads as.
bool EndsWhole(const QByteArray& bytes) { return bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r'); }
}  // namespace

IniLayout IniLayoutOf(const QByteArray& bytes) {
    IniLayout layout;
    layout.exists = true;
    layout.readable = true;
    layout.size = bytes.size();
    layout.endsWhole = EndsWhole(bytes);
    QHash<QString, QString>* current = nullptr;
    // Line by line without copying the lines out first; each name is folded once.
    for (qsizetype from = 0; from <= bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) end = bytes.size();
        const QString line = QString::fromLatin1(bytes.constData() + from, end - from).trimmed();
        from = end + 1;
        const QStringView view(line);
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
            const QString name = view.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().toString();
            const QString folded = Folded(name);
            if (!layout.values.contains(folded)) layout.sections << name;
            current = &layout.values[folded];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (current && eq > 0) current->insert(Folded(view.left(eq).trimmed()), view.mid(eq + 1).trimmed().toString());
    }
    return layout;
}

QString IniDamage(const IniLayout& layout, const QStringList& sections, const QString& kind) {
    if (!layout.exists) return QString();
    if (!layout.readable) return QStringLiteral("it cannot be read (%1)").arg(layout.why);
    if (layout.size == 0) return QStringLiteral("it is empty");
    QStringList missing;
    for (const QString& s : sections)
        if (!layout.HasSection(s)) missing << QStringLiteral("[%1]").arg(s);
    if (missing.size() == sections.size())
        return QStringLiteral("it holds none of the sections of a %1 file (it is some other file, or its content is lost)")
            .arg(kind);
    if (!missing.isEmpty())
        return QStringLiteral("it is cut short: %1 %2 missing")
            .arg(missing.join(QStringLiteral(", ")), missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    if (!layout.endsWhole) return QStringLiteral("it is cut short: its last line stops in the middle");
    return QString();
}

QString KeepDamagedFile(const QString& path, bool move, QString* error) {
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = path + QStringLiteral(".damaged") + QString::number(n);
    QFile file(path);
    if (move ? file.rename(kept) : file.copy(kept)) return kept;
    if (error) *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(kept), file.errorString());
    return QString();
}

bool DropCutLastLine(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    // Only the last line counts: the file is not read as a whole again.
    if (!bytes || EndsWhole(*bytes)) return bytes.has_value();
    const qsizetype end = std::max(bytes->lastIndexOf('\n'), bytes->lastIndexOf('\r'));
    return WriteFileAtomically(path, bytes->left(end + 1));
}

QString DamagedFileMessage(const QString& kind, const QString& path, const QString& damage, const QString& keptAs,
                           const QString& keepError, const QString& done) {
    QString text = QStringLiteral("The %1 file\r\n%2\r\nis damaged: %3.").arg(kind, QDir::toNativeSeparators(path), damage);
    if (!keptAs.isEmpty())
        text += QStringLiteral("\r\nIt was kept as\r\n%1").arg(QDir::toNativeSeparators(keptAs));
    else if (!keepError.isEmpty())
        text += QStringLiteral("\r\nIt could not be kept aside (%1), so nothing was written into it.").arg(keepError);
    text += GoodCopyNote(path);
    if (!done.isEmpty()) text += QStringLiteral("\r\n\r\n") + done;
    return text;
}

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
// The marker's lines: the fingerprint, then "untold" while the operator has not been told.
QList<QByteArray> MarkerLines(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileBytes(HoldMarker(path));
    return bytes ? bytes->trimmed().split('\n') : QList<QByteArray>();
}
void WriteMarker(const QString& path, bool told) {
    WriteFileAtomically(HoldMarker(path), Fingerprint(path) + (told ? QByteArray() : QByteArray("\nuntold")) + '\n');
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

void HoldBackup(const QString& path, bool told) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QDir().mkpath(QFileInfo(marker).absolutePath());
    if (!HeldNames().contains(HeldName(path), Qt::CaseInsensitive)) WriteHeldNames(HeldNames() << HeldName(path));
    // A hold not yet told stays so until its word is given.
    WriteMarker(path, told && !HoldUntold(path));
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
    return HoldState::Held;
}

bool BackupHeld(const QString& path) {
    const HoldState state = BackupHoldState(path);
    return state != HoldState::None && state != HoldState::Saved;
}

bool HoldUntold(const QString& path) {
    const QList<QByteArray> lines = MarkerLines(path);
    return lines.size() > 1 && lines[1].trimmed() == "untold";
}

void MarkHoldTold(const QString& path) {
    if (HoldUntold(path)) WriteMarker(path, true);
}

void ReleaseBackup(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QFile::remove(marker);
    const QStringList names = HeldNamesWithout(path);
    if (names.size() != HeldNames().size()) WriteHeldNames(names);
}

QString KeysLostSinceBackup(const QString& path) {
    const QString backup = BackupOf(path);
    if (backup.isEmpty() || !QFileInfo(path).isFile()) return QString();
    const IniLayout file = ReadIniLayout(path), good = ReadIniLayout(backup);
    if (!file.readable || !good.readable) return QString();
    QStringList lost;
    int count = 0;
    for (auto s = good.values.constBegin(); s != good.values.constEnd(); ++s) {
        const auto held = file.values.constFind(s.key());
        for (auto k = s->constBegin(); k != s->constEnd(); ++k)
            if (held == file.values.constEnd() || !held->contains(k.key())) {
                if (++count <= 6) lost << QStringLiteral("%1 in [%2]").arg(k.key(), s.key());
            }
    }
    if (count == 0) return QString();
    lost.sort();
    return QStringLiteral("it is cut short: it lacks %1 key(s) its last good copy holds (%2%3)")
        .arg(count)
        .arg(lost.join(QStringLiteral(", ")), count > lost.size() ? QStringLiteral(", ...") : QString());
}

namespace {
struct Noted {
    QStringList tracked;
    QHash<QString, QByteArray> hashes;  // by the tracked name
    QSet<QString> saved;
    QSet<QString> chosen;  // chosen in a save dialog by the command in hand
    bool savesEndHolds = false;
    unsigned number = 0;  // of the session, counted from the program's start
};
Noted& Session() {
    static Noted noted;
    return noted;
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
void Note(const QString& path, bool saved) {
    const QString name = TrackedName(path);
    if (name.isEmpty()) return;
    Session().hashes.insert(name, Fingerprint(path));
    if (saved) Session().chosen.remove(name);
    if (saved && Session().savesEndHolds) Session().saved.insert(name);
}
}  // namespace

void TrackFiles(const QStringList& paths) {
    const unsigned number = Session().number;
    Session() = Noted();
    Session().number = number + 1;
    for (const QString& p : paths) Session().tracked << QFileInfo(p).absoluteFilePath();
}

void NoteFileAsRead(const QString& path) { Note(path, false); }
void NoteFileSaved(const QString& path) { Note(path, true); }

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

}  // namespace common
