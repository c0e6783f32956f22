#pragma once
// The drive parameter files ("\Configurations\DriveParametersInfo.dat", "*.DPF"): INI sections
// "Group 0" .. "Group 5", one key per parameter, read into and written from SavedDriveParameters
// through the INI control held in basMorvanel::DriveParamsIniControl.
#include "common/backupkeeper.h"

#include <QString>

namespace basMorvanel {

// Reads one section into the group's fields of SavedDriveParameters. A missing or empty key gives
// its default, which is also written into the file (all of a read's defaults in one save). A number that does not fit its field raises
// common::VbError (Overflow); the fields read before it keep their new values.
void ReadGroupInfo(int group, const QString& file);
inline void ReadGroup0Info(const QString& file) { ReadGroupInfo(0, file); }
inline void ReadGroup1Info(const QString& file) { ReadGroupInfo(1, file); }
inline void ReadGroup2Info(const QString& file) { ReadGroupInfo(2, file); }
inline void ReadGroup3Info(const QString& file) { ReadGroupInfo(3, file); }
inline void ReadGroup4Info(const QString& file) { ReadGroupInfo(4, file); }
inline void ReadGroup5Info(const QString& file) { ReadGroupInfo(5, file); }
// Groups 0 to 5 in order. Read at start-up, so it first removes working copies of the file that a
// save cut short by a crash left beside it (once per run: not again when this run swept them).
void ReadDriveInfoFile(const QString& file);

// What is wrong with the program's own parameter file: it cannot be read, is empty, holds none of the
// groups, is cut short (a group missing, its last line stopped in the middle, or [Group 5] ending
// before its last key) or holds a value that is no number or does not fit its parameter. Empty when it
// is whole or missing; keys an older layout lacks are no damage.
QString DriveInfoFileDamage(const QString& file);
// The same of a file's bytes, and the names the reader reads in them.
common::ReadVerdict DriveInfoVerdict(const QByteArray& bytes);
// The start-up read of the program's own parameter file. A whole (or missing) file is read as
// ReadDriveInfoFile reads it and gives an empty text. A damaged one is first kept beside itself (one
// that holds none of the groups is moved aside, so a clean file is made in its place); then the keys
// it lacks take their factory values (written into the file only once it was kept), a value that
// does not fit or is no number takes its factory value too (the file keeps it), and the rows that took
// factory values are left in DriveParamsRefilled. Gives the message for the operator: the file, what
// is wrong, where it was kept, the values not used and the parameters refilled.
QString ReadDriveInfoFileAtStartUp(const QString& file);

// Writes the group's fields of SavedDriveParameters into its section, as one atomic change of the
// file; other keys and sections stay. False (and the file as it was) when it could not be written.
bool WriteGroupInfo(int group, const QString& file);
inline bool WriteGroup0Info(const QString& file) { return WriteGroupInfo(0, file); }
inline bool WriteGroup1Info(const QString& file) { return WriteGroupInfo(1, file); }
inline bool WriteGroup2Info(const QString& file) { return WriteGroupInfo(2, file); }
inline bool WriteGroup3Info(const QString& file) { return WriteGroupInfo(3, file); }
inline bool WriteGroup4Info(const QString& file) { return WriteGroupInfo(4, file); }
inline bool WriteGroup5Info(const QString& file) { return WriteGroupInfo(5, file); }
// Writes all six groups as one change: the file is read once and replaced once through the checked
// atomic writer. When the file cannot be written (full disk, read-only, missing folder) it keeps its
// old content byte for byte, a critical box names it, and the result is false.
bool WriteDriveInfoFile(const QString& file);

// The save question for unsaved parameter edits ("made to the Parameters?"). Yes copies
// WorkingDriveParameters into SavedDriveParameters and writes DriveParametersFile; No restores the
// working values from the saved ones. DriveParamsChanged is cleared, except when the file could not
// be written: then the saved values stay as they were, the flag stays set and the result is false
// (the action that asked stops; at the exit the operator may leave anyway).
bool CheckForChangesToDriveDatabase();

}  // namespace basMorvanel
