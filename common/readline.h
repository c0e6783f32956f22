#pragma once
// One line of a device, read with a cap on its length but without setting aside room for the cap:
// QIODevice::readLine(maxSize) allocates maxSize bytes for every line, however short.
#include <QByteArray>
#include <QIODevice>

namespace common {

// As device.readLine(maxSize) for maxSize > 1: the bytes up to and including the next "\n", at most
// maxSize - 1 of them; empty at the end of the device.
QByteArray ReadLineAtMost(QIODevice& device, qint64 maxSize);

}  // namespace common
