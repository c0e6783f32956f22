#pragma once
// The one checked atomic writer: the new bytes go to a working copy beside the target, are written
// whole, synced and closed, and only then renamed over it. Any failure (a short write, a full disk,
// a failed sync, close or rename) removes the working copy, leaves the old file byte for byte as it
// was, and is reported. An existing file without write permission is never replaced.
#include <QByteArray>
#include <QString>

namespace common {

// Writes bytes as the whole new content of path (one sync, one rename). A new file gets the usual
// permissions (0666 less the umask); a replaced one keeps its own. A symbolic link is followed, so
// the file it names is replaced. Returns false and sets *error (when given) to a text naming the
// path and the system's reason when the file could not be replaced.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The name pattern of a working copy of path: "." + file name + "." + six characters, in its folder.
bool IsWorkingCopyName(const QString& fileName, const QString& targetName);

// Removes working copies of path that an interrupted write left behind (the process was killed
// between creating the copy and renaming it). Call at start-up, before anything writes the file.
// Returns the number of copies removed.
int RemoveStaleWorkingCopies(const QString& path);

}  // namespace common
