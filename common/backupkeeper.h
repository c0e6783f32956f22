#pragma once
// The backup keeper: the files Exit copies into the backup folder and how each is judged there, what
// the program read and wrote of them in this run, the holds that keep a damaged file's good copy, what
// the program last gave each file, and Exit's copy itself. How a file is laid out and what is wrong
// with it are in common/damagedfile.h.
//
// The keeper learns of a write of a backed-up file at one place: the atomic writer's commit, where the
// writer's note says what it wrote (common/writenote.h): the whole file, by its kind's own save from
// values the operator has seen (the settings page's save, the valve-train options' save, the screen's
// save, the drive parameters' save, the cycle options' save), or a part of it (the check info, a
// stored test's check info, the dynamic-duration levels, a drive parameter group, the lap time at
// Exit, the defaults a read refills: every write of the settings-file layer and of the XML store).
// Only a whole save made while the program runs ends a hold: a part written into a damaged file
// leaves its good copy.
#include "common/writenote.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace common {

// What a kind's reader makes of a file's bytes: what is wrong with them (empty when it takes them
// whole), and the names it reads its values by, as the bytes spell them: each section (or XML group)
// it reads, in file order, with the keys it reads in it.
struct ReadVerdict {
    QString damage;
    QList<std::pair<QString, QStringList>> names;
};
using KindReader = std::function<ReadVerdict(const QByteArray& bytes)>;

// What a kind's reader makes of these bytes of the file at path. The verdict on the last bytes of each
// file is kept: the load's damage check, the keys-lost measure and Exit's judgement of the same bytes
// parse them once.
ReadVerdict VerdictOn(const QString& path, const KindReader& read, const QByteArray& bytes);

// A file Exit backs up.
struct BackedUpFile {
    QString path;  // the file in use
    QString name;  // its copy's name in the backup folder
    QString kind;  // the kind its messages name ("settings"); empty for a file the program never reads
    // Its kind's reader, given by the layer that owns the kind: Exit judges the very bytes it copies
    // by it, and what a file lacks is measured by the names it reads.
    KindReader read;
    FileKind of = FileKind::None;  // the kind whose save writes it whole
};

// The backup folder and its files, set once at start-up: a new session of the keeper, which forgets
// what the last one read and wrote. From then on the keeper watches the atomic writer's commits.
void KeepBackups(const QString& folder, const QList<BackedUpFile>& files);
// A backed-up file's bytes as KeepBackups found them, before any reader wrote into it (empty when it
// was missing or could not be read).
QByteArray FoundAtStart(const QString& path);

// The files in use as the program read them whole or saved them in this session, kept in memory by
// their bytes' hash. Only the files KeepBackups names are noted.
//
// The file as it is now is the program's: read whole by its reader.
void NoteFileAsRead(const QString& path);
// Its reader refused the file, or its read never ran: it is no copy to back up over a good one, and
// what a page shows of it is the defaults, not the file, until the operator saves it whole.
void NoteFileNotRead(const QString& path);
// Whether the file in use was not read in this run and not saved whole since.
bool FileNotRead(const QString& path);

// A noted write, at its commit: a part written into a file that was the program's before it (it held
// the bytes last noted, and no save dialog chose it for another command since) keeps it the program's;
// one written into another's file leaves it another's. A whole file written by a kind's own save into
// that kind's own file (by any spelling or link) is the program's whatever it was, and, once the
// program runs, a save of the operator's: it ends the file's hold and becomes what the file must
// hold. A whole file any other writer wrote is not the program's.

// A file chosen in a save dialog is written by the command that asked, whatever its kind: while that
// command runs, an edit of it does not keep it the program's, unless its own kind's whole save
// writes it.
void NoteFileChosenToWrite(const QString& path);
bool ChosenToWrite(const QString& path);
// Whether the file holds the bytes last noted for it.
bool FileAsNoted(const QString& path);
// Saves noted while this is on are the operator's: they end the file's hold at the next Exit. Off
// while the program loads and unloads (its refills and its own writes end no hold).
void SetSavesEndHolds(bool on);
// Whether the operator saved the file whole in this session (or a save an unfinished Exit left stands),
// and it still holds what was saved.
bool SavedThisSession(const QString& path);

// A file whose reading failed or never ran in this run: no copy to back up over a good one, unless
// the operator saves it.
void DistrustThisRun(const QString& path);

// The unload begins: the holds standing now are judged, and no save from here on ends one.
void BeginUnload();
// Exit's copy of every backed-up file, each read once and judged on those very bytes before they are
// written: a file the program reads replaces its copy only when its reader finds it whole and it
// holds the bytes the program read or saved in this session (one only read lacks no key the program
// last gave it); a held copy gives way only to the operator's whole save. A file the program never
// reads keeps its last versions beside its copy (CopyKeepingVersions). The files that could not be
// backed up, each with the reason.
QStringList BackUpAll();

// Copies a file the program never reads: when it changed, the copy before is kept beside the new
// one under its date ("<name>.yyyy-MM-dd-hhmmss"), unless the newest version holds its bytes, and the
// five last made of those stay, whatever their dates. False, with the reason in *error, when it could
// not be copied.
constexpr int kVersionsKept = 5;
bool CopyKeepingVersions(const QString& source, const QString& target, QString* error = nullptr);
// The dated versions kept beside a copy, first made first (those of an older folder, which lists no
// order, before the rest, by date).
QStringList KeptVersions(const QString& target);

// ---- The backup folder and the holds ----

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
// A whole save of the operator's is recorded in the marker: the file holding those bytes ends the hold
// at the next Exit, even when the Exit after the save did not finish (HoldState::Saved).
// `why`: what the start-up says of the hold while it stands.
void HoldBackup(const QString& path, bool told = true, const QString& why = QString());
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
// Why the backup is held, as the hold recorded it; empty when it is not held or no reason was given.
QString HoldReason(const QString& path);
// Whether the hold was told while the file held the very bytes it holds now: what it lacks was told.
bool HoldToldOfTheseBytes(const QString& path);
// Ends the hold: the file in use was saved and its backup may be replaced.
void ReleaseBackup(const QString& path);

// Keys a file lacks that the program last gave it (a file cut at a line end reads whole, but the
// values it lost are no defaults): what is wrong, or empty when it lacks none, or it is missing. What
// the program last gave it is the keys of its last whole save by its own kind's writer (recorded
// beside the backup until Exit backs the file up), or else its backup.
QString KeysLostSinceBackup(const QString& path);
// A line for a damaged file's message: the keys the file as found lacks, which took their defaults;
// empty when it lacks none. With `sectionsAreItems` (a screen, whose sections are its items) the keys
// of a section the file lacks whole are not named: that item is gone, not at its defaults.
QString TookDefaultsNote(const QString& path, const QByteArray& asFound, bool sectionsAreItems = false);

}  // namespace common
