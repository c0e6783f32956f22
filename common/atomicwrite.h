#pragma once
// The one checked atomic writer: the new bytes go to a temporary file beside the target, are flushed
// and synced, and only then renamed over it. Any failure (a short write, a full disk, a failed sync or
// rename) cancels the write, leaves the old file byte for byte as it was, and is reported.
#include <QByteArray>
#include <QString>

namespace common {

// Writes bytes as the whole new content of path. Returns false and sets *error (when given) to a text
// naming the path and the system's reason when the file could not be replaced.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace common
