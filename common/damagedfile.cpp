#include "common/damagedfile.h"

#include "common/atomicwrite.h"
#include "common/clock.h"
#include "common/filebytes.h"
#include "common/paths.h"

#include <QCryptographicHash>

#include <algorithm>
#include <iterator>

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
    // As the settings-file reader reads it: a UTF-8 byte-order mark is no part of the first line; LF or
    // CRLF ends a line; a line that starts with "[" names a section (to its "]" or the line's end); a
    // line with "=" that is no comment is a key; only the first section of a name and the first key of
    // a name in it are read, and names match without regard to case.
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QHash<QString, QString>* current = nullptr;
    QSet<QString> seen;
    // Line by line without copying the lines out first; each name is folded once.
    for (qsizetype from = bom; from <= bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) end = bytes.size();
        const QString line = QString::fromLatin1(bytes.constData() + from, end - from).trimmed();
        from = end + 1;
        const QStringView view(line);
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = view.mid(1, (close < 0 ? line.size() : close) - 1).trimmed().toString();
            const QString folded = Folded(name);
            // A section given again is not read: its keys are not the file's.
            if (seen.contains(folded)) {
                current = nullptr;
                continue;
            }
            seen.insert(folded);
            layout.sections << name;
            if (!layout.spelled.contains(folded)) layout.spelled.insert(folded, name);
            current = &layout.values[folded];
            continue;
        }
        if (line.startsWith(QLatin1Char(';'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq < 0) continue;
        const QStringView spelled = view.left(eq).trimmed();
        const QString key = Folded(spelled);
        if (current->contains(key)) continue;
        current->insert(key, view.mid(eq + 1).trimmed().toString());
        if (!layout.spelled.contains(key)) layout.spelled.insert(key, spelled.toString());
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

bool HoldToldOfTheseBytes(const QString& path) {
    if (BackupHoldState(path) != HoldState::Held || HoldUntold(path)) return false;
    const QList<QByteArray> lines = MarkerLines(path);
    return !lines.isEmpty() && lines[0].trimmed() == Fingerprint(path);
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
    return ResolvePath(BackupFolder(), QLatin1Char('/') + Folded(QFileInfo(path).fileName()) + QStringLiteral(".keys"));
}
}  // namespace

void RecordKeysSaved(const QString& path, const QByteArray& bytes) {
    const QString record = KeysRecord(path);
    if (record.isEmpty() || !QFileInfo(BackupFolder()).isDir()) return;
    const IniLayout layout = IniLayoutOf(bytes);
    QByteArray text;
    for (auto s = layout.values.constBegin(); s != layout.values.constEnd(); ++s)
        for (auto k = s->constBegin(); k != s->constEnd(); ++k)
            text += (layout.spelled.value(s.key()) + QLatin1Char('\t') + layout.spelled.value(k.key()) + QLatin1Char('\n')).toUtf8();
    WriteFileAtomically(record, text);
}

void ForgetKeysSaved(const QString& path) {
    const QString record = KeysRecord(path);
    if (!record.isEmpty()) QFile::remove(record);
}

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
    const IniLayout good = ReadIniLayout(backup);
    if (!good.readable) return keys;
    for (auto s = good.values.constBegin(); s != good.values.constEnd(); ++s)
        for (auto k = s->constBegin(); k != s->constEnd(); ++k) keys.append({good.spelled.value(s.key()), good.spelled.value(k.key())});
    return keys;
}

// The values the motor's limits rest on: named first when they are lost.
int Weight(const QString& key) {
    static const char* const first[] = {"maxrpm", "maxfrequency", "ratedmotorspeed", "speedrpmdelta", "stopramptime"};
    const QString folded = Folded(key);
    for (int i = 0; i < int(std::size(first)); ++i)
        if (folded == QLatin1String(first[i])) return i;
    return int(std::size(first));
}
}  // namespace

QStringList KeysLost(const IniLayout& file, const QString& path, bool* fromSave) {
    bool saved = false;
    QList<Expected> expected = KeysExpected(path, &saved);
    if (fromSave) *fromSave = saved;
    expected.removeIf([&](const Expected& e) {
        const auto held = file.values.constFind(Folded(e.section));
        return held != file.values.constEnd() && held->contains(Folded(e.key));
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

QString KeysLostSinceBackup(const QString& path) {
    if (!QFileInfo(path).isFile()) return QString();
    const IniLayout file = ReadIniLayout(path);
    if (!file.readable) return QString();
    bool fromSave = false;
    const QStringList lost = KeysLost(file, path, &fromSave);
    if (lost.isEmpty()) return QString();
    return QStringLiteral("it is cut short: it lacks %1 key(s) %2 (%3)")
        .arg(lost.size())
        .arg(fromSave ? QStringLiteral("the program last saved in it") : QStringLiteral("its last good copy holds"),
             NamesAFew(lost, 6));
}

QString TookDefaultsNote(const QString& path, const QByteArray& asFound) {
    const QStringList lost = KeysLost(IniLayoutOf(asFound), path);
    if (lost.isEmpty()) return QString();
    return QStringLiteral("\r\nMissing, and so at their defaults now: %1.").arg(NamesAFew(lost, 6));
}

}  // namespace common
