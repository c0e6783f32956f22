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

// The sections and keys of an INI file as its bytes hold them (names trimmed, matched without regard
// to letter case).
struct IniLayout {
    bool exists = false;
    bool readable = false;
    QString why;            // why it could not be read
    qint64 size = 0;
    bool endsWhole = true;  // empty, or its last byte ends a line
    bool crOnly = false;    // its lines end in CR alone, which no reader takes for a line end
    QStringList sections;   // in file order, as written
    bool HasSection(const QString& section) const;
    // The value text of a key (trimmed); empty when missing.
    QString Value(const QString& section, const QString& key) const;

    QHash<QString, QHash<QString, QString>> values;  // lower-case section -> lower-case key -> value
    QHash<QString, QString> spelled;                 // lower-case name of a section or key -> as first written
};
IniLayout ReadIniLayout(const QString& path);
// Why an existing file that could not be read was not: "it is a folder", "permission denied" or "a
// read error".
QString WhyUnreadable(const QString& path);
// The layout of the bytes read from an existing file.
IniLayout IniLayoutOf(const QByteArray& bytes);

// The damage of a file whose lines end in CR alone.
QString IniCrOnlyDamage();

// The names an INI reader reads values by in the bytes of that layout (ReadVerdict::names): each
// section with its keys; a last line cut in its key or value is no key.
QList<std::pair<QString, QStringList>> IniNames(const IniLayout& layout, const QByteArray& bytes);

// What is wrong with the file at path as its kind's reader judges its bytes: nothing when it is
// missing, and that it cannot be read (a folder, no permission, a read error) in one wording for
// every kind.
QString FileDamage(const QString& path, const KindReader& read);

// What is wrong with a file of `kind` ("drive parameter") that must hold every one of `sections` and
// end with a whole line: that it cannot be read, is empty, has lines that end in CR alone, holds none
// of them (garbage, or some other file), lacks some (cut short) or stops inside its last line (cut
// short). Empty when it is whole or does not exist.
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

// A name as the layout folds it (lower case), to look it up in IniLayout::values.
QString FoldedName(QStringView name);

}  // namespace common
