#include "common/damagedfile.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "common/paths.h"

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

QString FoldedName(QStringView name) { return Folded(name); }

bool IniLayout::HasSection(const QString& section) const { return values.contains(Folded(QStringView(section).trimmed())); }

QString IniLayout::Value(const QString& section, const QString& key) const {
    const auto s = values.constFind(Folded(QStringView(section).trimmed()));
    return s == values.constEnd() ? QString() : s->value(Folded(QStringView(key).trimmed()));
}

namespace {
QString WhyNotRead(const QFileInfo& info) {
    if (info.isDir()) return QStringLiteral("it is a folder");
    return info.isReadable() ? QStringLiteral("a read error") : QStringLiteral("permission denied");
}
}  // namespace

QString WhyUnreadable(const QString& path) { return WhyNotRead(QFileInfo(path)); }

IniLayout ReadIniLayout(const QString& path) {
    IniLayout layout;
    const QFileInfo info(path);
    layout.exists = info.exists();
    if (!layout.exists) return layout;
    const std::optional<QByteArray> bytes = info.isDir() ? std::nullopt : ReadFileBytes(path);
    if (!bytes) {
        layout.why = WhyNotRead(info);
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
    const qsizetype cr = bytes.indexOf('\r');
    layout.crOnly = cr >= 0 && cr < bytes.size() - 1 && !bytes.contains('\n');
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

QString IniCrOnlyDamage() {
    return QStringLiteral("its lines end in CR alone, which the program does not read as line ends");
}

QList<std::pair<QString, QStringList>> IniNames(const IniLayout& layout, const QByteArray& bytes) {
    if (!layout.endsWhole) {
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r')) + 1;
        return IniNames(IniLayoutOf(bytes.left(end)), bytes.left(end));
    }
    QList<std::pair<QString, QStringList>> names;
    for (const QString& section : layout.sections) {
        const QHash<QString, QString> in = layout.values.value(Folded(section));
        QStringList keys;
        for (auto k = in.constBegin(); k != in.constEnd(); ++k) keys << layout.spelled.value(k.key());
        names.append({section, keys});
    }
    return names;
}

QString FileDamage(const QString& path, const KindReader& read) {
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    const std::optional<QByteArray> bytes = info.isDir() ? std::nullopt : ReadFileBytes(path);
    if (!bytes) return QStringLiteral("it cannot be read (%1)").arg(WhyNotRead(info));
    return read(*bytes).damage;
}

QString IniDamage(const IniLayout& layout, const QStringList& sections, const QString& kind) {
    if (!layout.exists) return QString();
    if (!layout.readable) return QStringLiteral("it cannot be read (%1)").arg(layout.why);
    if (layout.size == 0) return QStringLiteral("it is empty");
    if (layout.crOnly) return IniCrOnlyDamage();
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

}  // namespace common
