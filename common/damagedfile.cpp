#include "common/damagedfile.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "common/paths.h"

#include <QCryptographicHash>

#include <algorithm>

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

void HoldBackup(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QDir().mkpath(QFileInfo(marker).absolutePath());
    if (!HeldNames().contains(HeldName(path), Qt::CaseInsensitive)) WriteHeldNames(HeldNames() << HeldName(path));
    WriteFileAtomically(marker, Fingerprint(path));
}

HoldState BackupHoldState(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return HoldState::None;
    if (!QFileInfo::exists(marker))
        return HeldNames().contains(HeldName(path), Qt::CaseInsensitive) ? HoldState::MarkerMissing : HoldState::None;
    const std::optional<QByteArray> held = ReadFileBytes(marker);
    if (!held || !IsFingerprint(held->trimmed())) return HoldState::MarkerDamaged;
    return held->trimmed() == Fingerprint(path) ? HoldState::Held : HoldState::Saved;
}

bool BackupHeld(const QString& path) {
    const HoldState state = BackupHoldState(path);
    return state != HoldState::None && state != HoldState::Saved;
}

void ReleaseBackup(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return;
    QFile::remove(marker);
    const QStringList names = HeldNamesWithout(path);
    if (names.size() != HeldNames().size()) WriteHeldNames(names);
}

}  // namespace common
