#pragma once
// Private-profile (INI) files: the two classic calls and a few helpers, on our own engine.
// Sections and keys match without regard to case; added lines end in CRLF (a replaced line keeps its
// own line end), and LF or CRLF are read; text is Windows-1252. A value is the text after the first
// "=" of its line, exactly as the line holds it (blanks and quotes included), and is written so.
// A write changes only the line it concerns (or adds one) and replaces the file atomically through
// common::WriteFileAtomically; every other byte of the file stays as it was, and a write that fails
// (full disk, read-only file or folder) leaves the file byte for byte as it was and returns false.
// A file without any write permission is read-only: every write to it fails.
// A path that is empty or relative reads as a missing file and cannot be written. A section, key or
// value holding CR or LF is refused: nothing is written and the write returns false.
#include "common/writenote.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace profile {

class ProfileDocument;

// Where in a document the section asked for last starts: a run of lookups in one section finds the
// section once. Valid while the document's sections stay where they are (keys may be read, set and
// added in the section).
class SectionCursor {
public:
    qsizetype Of(const ProfileDocument& doc, const QString& section);

private:
    QString section_;
    qsizetype at_ = -1;
    bool known_ = false;
};

// The value of key in section, or def when the file, section or key is missing (a key present
// with nothing after "=" gives the empty text). At most size - 1 characters are placed in `returned`;
// returns their count.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& def, QString& returned,
                            int size, const QString& file);

// A file read once, for readers that take many keys at a time: its lookups answer as
// GetPrivateProfileString does for the file as it was when the snapshot was made (an open write
// batch's copy, inside a common::WriteBatch). Later changes to the file are not seen. A snapshot belongs to one
// thread: it remembers where the section asked for last is.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const QString& file);
    ~ProfileSnapshot();

    // The value of key in section; nullopt when the file, section or key is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // As GetPrivateProfileString over the snapshot.
    int GetString(const QString& section, const QString& key, const QString& def, QString& returned, int size) const;

private:
    std::shared_ptr<const ProfileDocument> doc_;  // null when the file is missing or unreadable
    mutable SectionCursor section_;                // doc_ does not change
};

// The engine's document of a file's bytes: the one its reads keep when they read those bytes last on
// this thread (they are not parsed again), else a new one, which the next read of those bytes takes.
std::shared_ptr<const ProfileDocument> DocumentOf(const QByteArray& bytes);

// Writes key=value into section, replacing the key's value in place, or adding the key at the end of
// its section, or adding the section at the end of the file (the file is created when missing).
// The value is written as it is, so it reads back unchanged. Returns true when the file holds the
// value afterwards.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file);

// Several writes as one change: the file is read once, the writes are applied in order, and the
// file is replaced once. All or nothing: false (and the file as it was) when one text holds a line
// break or the file cannot be written; *error (when given) then names the file and the reason.
struct ProfileWrite {
    QString section;
    QString key;
    QString value;
};
// Every write is noted to the atomic writer's commit as a part of the file; a kind's whole save says
// so in note, and then replaces the file even when it holds every value already.
bool WritePrivateProfileStrings(const QList<ProfileWrite>& writes, const QString& file, QString* error = nullptr,
                                common::WriteNote note = common::kPartWritten);
// The classic null forms: a null value deletes the key, a null key and value delete the whole section.
bool WritePrivateProfileString(const QString& section, const QString& key, std::nullptr_t value, const QString& file);
bool WritePrivateProfileString(const QString& section, std::nullptr_t key, std::nullptr_t value, const QString& file);

// The same deletions by name. Deleting what is not there succeeds and leaves the file as it is.
bool DeleteProfileKey(const QString& section, const QString& key, const QString& file);
bool DeleteProfileSection(const QString& section, const QString& file);

// Section names in file order, and the keys of a section in file order (as written in the file).
QStringList ProfileSectionNames(const QString& file);
QStringList ProfileKeys(const QString& section, const QString& file);

// The file a path names: "\" taken as "/", letter case resolved against the disk. Empty when the
// path is empty or relative. A path once resolved to a file is taken again while that file exists
// (and, when its letter case was changed, while the path as given names nothing).
QString ProfilePath(const QString& file);

// Writes inside an open common::WriteBatch work on the batch's copy of each file, saved when the
// batch ends.

// Test seam: told the path of every file replaced by a write, before the replacement.
void SetSaveObserver(std::function<void(const QString& path)> observer);

}  // namespace profile
