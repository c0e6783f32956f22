#include "common/readline.h"

#include <algorithm>

namespace common {

QByteArray ReadLineAtMost(QIODevice& device, qint64 maxSize) {
    QByteArray line;
    char chunk[1024];
    // Both forms of readLine read at most size - 1 bytes (the char form ends them with a NUL).
    while (line.size() < maxSize - 1 && !line.endsWith('\n')) {
        const qint64 want = std::min<qint64>(sizeof chunk - 1, maxSize - 1 - line.size());
        const qint64 n = device.readLine(chunk, want + 1);
        if (n <= 0) break;
        line.append(chunk, n);
    }
    return line;
}

}  // namespace common
