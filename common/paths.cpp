/*
 * Joins, resolves and takes apart paths that may use backslashes and may differ in letter case
 * from the names on disk. Both ResolvePath overloads turn backslashes into slashes, split the path
 * into parts and leave the search to ResolveFrom; DirectoryExists builds on them. The last helpers
 * work on the text alone and never look at the disk.
 */
#include "paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace common {

// A folder of only slashes shrinks to "/" and stays the root, so "/" and "a" give "/a" without a
// doubled slash. "C:\a\" and "\b" give "C:/a/b".
QString JoinPath(const QString& folder, const QString& sub) {
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString s = sub;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    while (s.startsWith(QLatin1Char('/'))) s.remove(0, 1);
    if (f.isEmpty()) return s;
    if (s.isEmpty()) return f;
    return f == QLatin1String("/") ? f + s : f + QLatin1Char('/') + s;
}

namespace {
// Walks the parts from base and swaps each name not found as given for an entry that differs only
// in case. With "sub/file.txt" on disk, "Sub/FILE.txt" becomes "sub/file.txt".
QString ResolveFrom(QString base, const QStringList& parts) {
    // A path that exists as given is its own answer (one look at the disk instead of one per part).
    QString whole = base;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        whole = whole.isEmpty() ? part : (whole.endsWith(QLatin1Char('/')) ? whole + part : whole + QLatin1Char('/') + part);
    }
    if (!whole.isEmpty() && QFileInfo::exists(whole)) return whole;
    // An empty base means a relative path, looked up from the current directory but returned
    // without a "./" in front.
    bool exists = QFileInfo(base.isEmpty() ? QStringLiteral(".") : base).isDir();
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        QString next = base.isEmpty() ? part : (base.endsWith(QLatin1Char('/')) ? base + part : base + QLatin1Char('/') + part);
        // Where no entry matches, next keeps the part as asked, so a file yet to be created still
        // gets a usable path.
        if (exists && !QFileInfo::exists(next)) {
            const QDir dir(base.isEmpty() ? QStringLiteral(".") : base);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = base.isEmpty() ? e : (base.endsWith(QLatin1Char('/')) ? base + e : base + QLatin1Char('/') + e);
                    break;
                }
            }
        }
        base = next;
        // Once a part is missing or is no directory this stays false, and the remaining parts are
        // appended without reading the disk.
        exists = exists && QFileInfo(base).isDir();
    }
    return base;
}
}  // namespace

// Only sub is matched by case; folder is taken as spelled. Leading slashes in sub fall away with
// the empty parts, so it always stays relative to folder.
QString ResolvePath(const QString& folder, const QString& sub) {
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    QString s = sub;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ResolveFrom(f, s.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

QString ResolvePath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/'))) return ResolveFrom(QStringLiteral("/"), p.mid(1).split(QLatin1Char('/'), Qt::SkipEmptyParts));
    return ResolveFrom(QString(), p.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

bool DirectoryExists(const QString& path) {
    if (path.isEmpty() || path == QLatin1String("..") || path == QLatin1String(".") || path == QLatin1String("\\"))
        return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return QFileInfo(ResolvePath(p)).isDir();
}

// The later of the two separators counts, and it is not part of the result. A bare file name gives
// an empty string.
QString ParseDirectory(const QString& fileName) {
    const int cut = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : fileName.left(cut);
}

QString CheckFileExt(const QString& fileName, const QString& ext) {
    if (fileName.toUpper().contains(ext.toUpper())) return fileName;
    return fileName.left(std::max<qsizetype>(0, fileName.size() - 4)) + ext;
}

// Gives the last folder's name, with one closing backslash ignored: "C:\a\b\" gives "b". Only
// backslashes separate here.
QString FindAppDirectory(const QString& folderPath) {
    QString p = folderPath;
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    const int i = p.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? p : p.mid(i + 1);
}

// Cuts the last folder off in place: "C:\a\b" becomes "C:\a", then "C:". With no backslash left it
// returns false and leaves the path alone, so repeated calls come to an end.
bool StripOneDirectory(QString& fullPath) {
    if (fullPath.isEmpty() || !fullPath.contains(QLatin1Char('\\'))) return false;
    QString p = fullPath;
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    const int i = p.lastIndexOf(QLatin1Char('\\'));
    fullPath = i < 0 ? QString() : p.left(i);
    return true;
}

}  // namespace common
