#pragma once
// One line of a device, read with a cap on its length but without setting aside room for the cap:
// QIODevice::readLine(maxSize) allocates maxSize bytes for every line, however short.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace common {

// As device.readLine(maxSize) for maxSize > 1: the bytes up to and including the next "\n", at most
// maxSize - 1 of them; empty at the end of the device.
QByteArray ReadLineAtMost(QIODevice& device, qint64 maxSize);

// The first lines of a file, each as ReadLineAtMost gives them one after another, read in small
// blocks without a buffered QFile's 16 KB buffer (for kind tests that look at a line or two): at most
// count lines, fewer when the file ends first, none when it cannot be opened.
QList<QByteArray> ReadFirstLines(const QString& path, int count, qint64 maxSize);

}  // namespace common
