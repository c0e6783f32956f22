#pragma once
// COM port numbers to device files: COM n is the device named by MORVANEL_COM<n> when that is set,
// else /dev/ttyS<n-1>.
#include <QString>

namespace serial {

QString ResolveComPort(int port);

}  // namespace serial
