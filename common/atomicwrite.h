#pragma once
// The one checked atomic writer: the new bytes go to a working copy beside the target, are written
// whole, synced and closed, and only then renamed over it. Any failure (a short write, a full disk,
// a failed sync, close or rename) removes the working copy, leaves the old file byte for byte as it
// was, and is reported. An existing file without write permission is never replaced.
#include "common/writenote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace common {

// Writes bytes as the whole new content of path (one sync, one rename). A new file gets the usual
// permissions (0666 less the umask); a replaced one keeps its own. A symbolic link is followed, so
// the file it names is replaced. Returns false and sets *error (when given) to a text naming the
// path and the system's reason when the file could not be replaced. A write with a note is told to the
// watcher of commits (WatchCommits).
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr, WriteNote note = {});
// The same with the content handed over a piece at a time: fill passes each piece to the sink it is
// given (false once a write failed) and returns false to give up, which leaves the old file as it was.
// Every failure, and a fill that throws (the exception passes on), closes the working copy's
// descriptor and removes the copy. The error names the failed write's reason, or, when the fill gave
// up with no write failed, says so (errno ECANCELED).
using AtomicSink = std::function<bool(const char* data, qint64 size)>;
bool WriteFileAtomically(const QString& path, const std::function<bool(const AtomicSink&)>& fill,
                         QString* error = nullptr, WriteNote note = {});
// The one watcher of commits (the backup keeper learns of every noted write here, and only here): told
// of a noted write once, when its bytes are whole on disk and only the rename is left, it answers
// what it does once the file is replaced; that runs after the rename, never when the rename fails.
// A plain function: nothing to destroy, so it still watches the writes of the exit handlers.
using CommitWatcher = std::function<void()> (*)(const QString& path, const WriteNote& note);
void WatchCommits(CommitWatcher watcher);
// Tests: called after each rename that completes a write, with the path written (as a kill just then
// would leave the disk).
void SetRenameObserver(std::function<void(const QString& path)> observer);
// Tests: called after each sync of a write's bytes to disk, with the path written.
void SetSyncObserver(std::function<void(const QString& path)> observer);

// While one stands on this thread, the writes are of files thrown away right after (a reader's
// defaults read from a new file in a temporary folder): each is still written whole and renamed, but
// neither its bytes nor its folder are synced to disk. Scopes nest.
class ScratchWrites {
public:
    ScratchWrites();
    ~ScratchWrites();
    ScratchWrites(const ScratchWrites&) = delete;
    ScratchWrites& operator=(const ScratchWrites&) = delete;
};

// Passes what is left of `in` to write, a chunk of 1 MiB at a time. False when a read or a write
// failed; *readFailed (when given) tells that it was a read.
bool CopyRest(QIODevice& in, const AtomicSink& write, bool* readFailed = nullptr);

// The name of a working copy of a file named targetName: "." + name + "." + the writer's process id +
// "." + six letters or digits, in the file's folder. Copies that earlier builds made have no process
// id (". + name + "." + six characters) and are recognised too.
bool IsWorkingCopyName(const QString& fileName, const QString& targetName);

// A working copy an interrupted write left behind (its writer was killed between creating and
// renaming it): a file with a working copy's name that is older than the running program, or whose
// writer (the process id in its name) is gone. A copy a running writer is filling is never stale.
bool IsStaleWorkingCopy(const QString& filePath);

// Removes the stale working copies of path; returns how many.
int RemoveStaleWorkingCopies(const QString& path);
// The same, once per program run: nothing is looked at when this run removed the copies of path
// already, or a writer of this run swept its folder.
int RemoveStaleWorkingCopiesOnce(const QString& path);
// Removes the stale working copies of any file in each folder and the folders below it; returns how
// many. The program calls it once at start-up for its data folders. Every writer also sweeps its own
// folder, once per program run, at its first write there.
int RemoveStaleWorkingCopiesUnder(const QStringList& folders);
// The same in each folder itself, not below it (the test folders the operator chose, which may hold
// much).
int RemoveStaleWorkingCopiesIn(const QStringList& folders);

}  // namespace common
