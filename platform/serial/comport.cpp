/*
 * Maps a COM port number to a device path, reading the environment afresh on each call; an empty
 * variable counts as unset.
 */
#include "platform/serial/comport.h"

#include <QByteArray>
#include <QtGlobal>

namespace serial {

QString ResolveComPort(int port) {
    const QByteArray var = "MORVANEL_COM" + QByteArray::number(port);
    const QString named = qEnvironmentVariable(var.constData());
    if (!named.isEmpty()) return named;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

}  // namespace serial
