/*
 * Reads lines of at most maxSize - 1 bytes through a 1 KB block on the stack, so memory grows with
 * the line and not with the cap. A longer line is cut, and its rest comes as the next line.
 */
#include "common/readline.h"

#include "common/filebytes.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace common {

QByteArray ReadLineAtMost(QIODevice& device, qint64 maxSize) {
    QByteArray line;
    char chunk[1024];
    // Both forms of readLine read at most size - 1 bytes (the char form ends them with a NUL).
    while (line.size() < maxSize - 1 && !line.endsWith('\n')) {
        // For a cap of 2500 a long line is read as 1023, 1023 and 453 bytes, 2499 in all.
        const qint64 want = std::min<qint64>(sizeof chunk - 1, maxSize - 1 - line.size());
        const qint64 n = device.readLine(chunk, want + 1);
        if (n <= 0) break;
        line.append(chunk, n);
    }
    return line;
}

QList<QByteArray> ReadFirstLines(const QString& path, int count, qint64 maxSize) {
    QList<QByteArray> lines;
    if (count <= 0)
        return lines;
    ReadOnlyFile file(QFile::encodeName(path));
    if (!file.IsOpen())
        return lines;
    char chunk[1024];
    // These outlive each line: bytes left in the block after a "\n" begin the next one.
    qint64 size = 0, pos = 0;
    QByteArray line;
    while (lines.size() < count) {
        if (pos == size) {
            size = file.Read(chunk, sizeof chunk);
            pos = 0;
            if (size <= 0)
                break;  // the end, or a folder or an error: what was read stands
        }
        const void* nl = std::memchr(chunk + pos, '\n', static_cast<size_t>(size - pos));
        qint64 end = nl ? static_cast<const char*>(nl) - chunk + 1 : size;
        // The cap may fall before the "\n": "abcdef\n" with maxSize 3 gives "ab", "cd", "ef" and
        // "\n".
        end = std::min(end, pos + (maxSize - 1 - line.size()));
        line.append(chunk + pos, end - pos);
        pos = end;
        if (line.endsWith('\n') || line.size() >= maxSize - 1) {
            lines.append(line);
            line.clear();
        }
    }
    // Keeps a last line without "\n"; a file ending in "\n" adds no empty line.
    if (lines.size() < count && !line.isEmpty())
        lines.append(line);
    return lines;
}

}  // namespace common
