#pragma once
// Files in use that turn out damaged at start-up: how an INI file the program writes whole is laid
// out on disk, what is wrong with it, and a copy kept beside it before anything is written into it.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/backupkeeper.h"

namespace common {

// The sections and keys of an INI file as its bytes hold them (names trimmed, matched without regard
// to letter case).
struct IniLayout {
    bool exists = false;
    bool readable = false;
    QString why;            // why it could not be read
    qint64 size = 0;
    bool endsWhole = true;  // empty, or its last byte ends a line
    QStringList sections;   // in file order, as written
    bool HasSection(const QString& section) const;
    // The value text of a key (trimmed); empty when missing.
    QString Value(const QString& section, const QString& key) const;

    QHash<QString, QHash<QString, QString>> values;  // lower-case section -> lower-case key -> value
    QHash<QString, QString> spelled;                 // lower-case name of a section or key -> as first written
};
IniLayout ReadIniLayout(const QString& path);
// The layout of the bytes read from an existing file.
IniLayout IniLayoutOf(const QByteArray& bytes);

// What is wrong with a file of `kind` ("drive parameter") that must hold every one of `sections` and
// end with a whole line: that it cannot be read, is empty, holds none of them (garbage, or some other
// file), lacks some (cut short) or stops inside its last line (cut short). Empty when it is whole or
// does not exist.
QString IniDamage(const IniLayout& layout, const QStringList& sections, const QString& kind);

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

// The copies of the files in use made at Exit: each in `folder` under its file's name. Set once at
// start-up; until then no file has a backup.
void SetBackupFolder(const QString& folder);
// The backup of a file in use; empty when it has none on disk.
QString BackupOf(const QString& path);
// A line for a damaged file's message naming its backup, the last good copy; empty when it has none.
QString GoodCopyNote(const QString& path);

// A damaged file's backup is held: what the program writes into the file after the damage (defaults,
// an empty screen) never replaces it, in this session or a later one, until the operator saves the
// file. The hold is a marker beside the backup (the file's bytes as the hold found them) and a line in
// the list of held backups. A hold recorded `untold` waits for its word to the operator (MarkHoldTold).
void HoldBackup(const QString& path, bool told = true);
// What stands of a file's hold: none; held; or a hold whose marker is damaged (not a record of bytes,
// or zeroed) or gone while the list of held backups, or a damaged copy of the file kept beside it since
// the backup was made, still names it. Only the program's release ends a hold; a file changed by
// other means keeps it.
enum class HoldState { None, Held, Saved, MarkerDamaged, MarkerMissing };
HoldState BackupHoldState(const QString& path);
// Whether the backup is held (in any of the held states).
bool BackupHeld(const QString& path);
// Whether the hold was recorded and the operator not yet told of it; and the word given.
bool HoldUntold(const QString& path);
void MarkHoldTold(const QString& path);
// Whether the hold was told while the file held the very bytes it holds now: what it lacks was told.
bool HoldToldOfTheseBytes(const QString& path);
// Ends the hold: the file in use was saved and its backup may be replaced.
void ReleaseBackup(const QString& path);

// Keys a file lacks that the program last gave it (a file cut at a line end reads whole, but the
// values it lost are no defaults): what is wrong, or empty when it lacks none, or it is missing. What
// the program last gave it is the keys of its last whole save by its own kind's writer (recorded
// beside the backup until Exit backs the file up), or else its backup.
QString KeysLostSinceBackup(const QString& path);
// The keys of the layout `file` lacks that the program last gave the file at path ("key in [section]"),
// the values the motor's limits rest on first; *fromSave tells that a save's record was the measure.
QStringList KeysLost(const IniLayout& file, const QString& path, bool* fromSave = nullptr);
// A few of the names, then how many more.
QString NamesAFew(const QStringList& names, int few);
// A line for a damaged file's message: the keys the file as found lacks, which took their defaults;
// empty when it lacks none.
QString TookDefaultsNote(const QString& path, const QByteArray& asFound);
// The record of the keys of a whole save (bytes as saved), and its end when Exit backs the file up.
void RecordKeysSaved(const QString& path, const QByteArray& bytes);
void ForgetKeysSaved(const QString& path);

}  // namespace common
