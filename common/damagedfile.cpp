#include "common/damagedfile.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "common/paths.h"

#include <QCryptographicHash>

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

IniLayout IniLayoutOf(const QByteArray& bytes) {
    IniLayout layout;
    layout.exists = true;
    layout.readable = true;
    layout.size = bytes.size();
    // A last line without its line end is whole when it still reads as a section or a key (an editor
    // may leave the line end off); a cut elsewhere in it leaves no "=".
    const QByteArray lastLine = bytes.mid(bytes.lastIndexOf('\n') + 1).trimmed();
    layout.endsWhole = bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r') || lastLine.contains('=') ||
                       (lastLine.startsWith('[') && lastLine.endsWith(']'));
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
// The file's bytes as a hash; "missing" for a file that cannot be read.
QByteArray Fingerprint(const QString& path) {
    const std::optional<QByteArray> bytes = ReadFileBytes(path);
    return bytes ? QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex() : QByteArray("missing");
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
    WriteFileAtomically(marker, Fingerprint(path));
}

bool BackupHeld(const QString& path) {
    const QString marker = HoldMarker(path);
    if (marker.isEmpty()) return false;
    const std::optional<QByteArray> held = ReadFileBytes(marker);
    return held && held->trimmed() == Fingerprint(path);
}

void ReleaseBackup(const QString& path) {
    const QString marker = HoldMarker(path);
    if (!marker.isEmpty()) QFile::remove(marker);
}

}  // namespace common
