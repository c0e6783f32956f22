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

namespace {
QString WhyNotRead(const QFileInfo& info) {
    if (info.isDir()) return QStringLiteral("it is a folder");
    return info.isReadable() ? QStringLiteral("a read error") : QStringLiteral("permission denied");
}
}  // namespace

QString WhyUnreadable(const QString& path) { return WhyNotRead(QFileInfo(path)); }

namespace {
// The program ends every line it writes: a last line without its line end was cut, in its key or in
// its value, whatever it still reads as.
bool EndsWhole(const QByteArray& bytes) { return bytes.isEmpty() || bytes.endsWith('\n') || bytes.endsWith('\r'); }
}  // namespace

QString FileDamage(const QString& path, const KindReader& read) {
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    const std::optional<QByteArray> bytes = info.isDir() ? std::nullopt : ReadFileBytes(path);
    if (!bytes) return QStringLiteral("it cannot be read (%1)").arg(WhyNotRead(info));
    return VerdictOn(path, read, *bytes).damage;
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
