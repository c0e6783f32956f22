/*
 * Checks and splits the settings text for the links, and turns an error number into the exception
 * they throw.
 */
#include "platform/serial/seriallink.h"

#include "common/vberror.h"

#include <QStringList>

namespace serial {

// Fills a local first, so out is untouched when a part is refused; a null out only checks.
// "9600,E,8,1.5" gives 9600 baud, parity E, 8 data bits and stopBits 15.
bool ParseSettings(const QString& text, LineSettings* out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return false;
    bool ok = false;
    LineSettings s;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return false;
    const QString p = parts[1].trimmed().toUpper();
    // The size test is needed because contains alone would accept a run of letters such as "EO".
    if (p.size() != 1 || !QStringLiteral("NEOMS").contains(p)) return false;
    s.parity = p[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return false;
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1")) s.stopBits = 1;
    else if (stop == QLatin1String("1.5")) s.stopBits = 15;
    else if (stop == QLatin1String("2")) s.stopBits = 2;
    else return false;
    if (out) *out = s;
    return true;
}

void RaiseSerialError(int number) {
    QString text;
    switch (number) {
    case InvalidPropertyValue: text = QStringLiteral("Invalid property value"); break;
    case InvalidPortNumber: text = QStringLiteral("Invalid Port Number"); break;
    case PortAlreadyOpen: text = QStringLiteral("Port already open"); break;
    case PortNotAvailable: text = QStringLiteral("The port is not available"); break;
    case DeviceNotOpen: text = QStringLiteral("The device is not open"); break;
    case PortNotOpen: text = QStringLiteral("Operation valid only when the port is open"); break;
    // An unlisted number is still thrown unchanged, with this general text.
    default: text = QStringLiteral("Serial line error"); break;
    }
    throw common::VbError(number, text);
}

}  // namespace serial
