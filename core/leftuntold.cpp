/*
 * Stores each text as a UTF-8 file in the data folder, its key held in the file name between a
 * fixed prefix and suffix, so the folder itself is the list of records.
 */
#include "core/leftuntold.h"

#include "common/atomicwrite.h"
#include "common/filebytes.h"
#include "core/basmorvanel.h"

#include <QDir>
#include <QFile>

namespace core {
namespace {
const QString kPrefix = QStringLiteral("Untold ");
const QString kSuffix = QStringLiteral(".txt");
}  // namespace

QString UntoldFile(const QString& key) { return QDir(basMorvanel::AppPath).filePath(kPrefix + key + kSuffix); }

bool KeepUntold(const QString& key, const QString& text) {
    // No data folder yet (a part used on its own): nowhere to keep it.
    if (basMorvanel::AppPath.isEmpty()) return false;
    return common::WriteFileAtomically(UntoldFile(key), text.toUtf8());
}

void DropUntold(const QString& key) {
    if (!basMorvanel::AppPath.isEmpty()) QFile::remove(UntoldFile(key));
}

// A missing record and one kept with empty text both come back empty.
QString KeptUntold(const QString& key) {
    const std::optional<QByteArray> bytes = common::ReadFileBytes(UntoldFile(key));
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

QStringList UntoldKeys() {
    QStringList keys;
    if (basMorvanel::AppPath.isEmpty()) return keys;
    const QDir folder(basMorvanel::AppPath);
    // Cuts the key back out of the name: "Untold Save.txt" has 15 characters, less 7 and 4 leaves
    // "Save".
    for (const QString& name : folder.entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name))
        keys << name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return keys;
}

}  // namespace core
