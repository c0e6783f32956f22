#pragma once
// Files in use that turn out damaged at start-up: how an INI file the program writes whole is laid
// out on disk, what is wrong with it, and a copy kept beside it before anything is written into it.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The backup folder, the holds and what the program last gave each file (the backup keeper).
#include "common/backupkeeper.h"

namespace common {

// Why an existing file that could not be read was not: "it is a folder", "permission denied" or "a
// read error".
QString WhyUnreadable(const QString& path);

// What is wrong with the file at path as its kind's reader judges its bytes: nothing when it is
// missing, and that it cannot be read (a folder, no permission, a read error) in one wording for
// every kind.
QString FileDamage(const QString& path, const KindReader& read);

// Keeps a damaged file beside itself ("<name>.damaged", or ".damaged2" and on when taken) before
// anything is written into it: a copy, or the file itself moved when `move`. The kept file's path;
// empty, with *error naming the file and the reason, when it could not be kept.
QString KeepDamagedFile(const QString& path, bool move = false, QString* error = nullptr);

// Cuts a file back to its last whole line (a line cut in its key or value is no value to read). False
// when it could not be written.
bool DropCutLastLine(const QString& path);

// The start-up's message for a damaged file: its path, what is wrong, where it was kept (or that it
// could not be, and so nothing was written into it), where its last good copy is (GoodCopyNote) and
// what was done.
QString DamagedFileMessage(const QString& kind, const QString& path, const QString& damage, const QString& keptAs,
                           const QString& keepError, const QString& done);

// A name folded to lower case, as the files' names are matched.
QString FoldedName(QStringView name);

}  // namespace common
