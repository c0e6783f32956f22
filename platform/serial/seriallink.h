#pragma once
// The serial line as the drive link sees it: the members of the classic communications control
// (port number, settings, input length, open flag, bytes waiting, output, input), behind one
// interface so the protocol code runs over a real port or an in-process fake alike.
// Failures raise common::VbError with the control's error numbers below.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace serial {

// Error numbers raised by the links.
enum SerialError : int {
    InvalidPropertyValue = 380,
    InvalidPortNumber = 8002,
    PortAlreadyOpen = 8005,
    PortNotAvailable = 8010,
    DeviceNotOpen = 8012,
    PortNotOpen = 8018,
};

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Port number, 1 to 255; an invalid number raises InvalidPortNumber. Only while closed.
    virtual void SetCommPort(int port) = 0;
    virtual int CommPort() const = 0;
    // "baud,parity,data,stop", for example "9600,E,8,1"; applied when the port opens.
    virtual void SetSettings(const QString& settings) = 0;
    virtual QString Settings() const = 0;
    // Most bytes one Input call takes (0: all waiting).
    virtual void SetInputLen(int len) = 0;
    virtual int InputLen() const = 0;

    // Opening raises InvalidPortNumber, PortAlreadyOpen or PortNotAvailable; closing a closed
    // port raises DeviceNotOpen.
    virtual void SetPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    // Received bytes waiting; does not depend on the event loop having run. Raises PortNotOpen.
    virtual int InBufferCount() = 0;
    // Setting 0 discards what was received.
    virtual void SetInBufferCount(int count) = 0;
    // Sends the bytes. Raises PortNotOpen.
    virtual void Output(const QByteArray& bytes) = 0;
    // Takes up to InputLen waiting bytes out of the receive buffer. Raises PortNotOpen.
    virtual QByteArray Input() = 0;
};

// Parsed "baud,parity,data,stop" text.
struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // N, E, O, M, S
    int dataBits = 8;
    int stopBits = 1;   // 1 or 2 (15 stands for 1.5)
};
// False when the text is not a valid settings text.
bool ParseSettings(const QString& text, LineSettings* out);

// Raises common::VbError with one of the numbers above and its text.
[[noreturn]] void RaiseSerialError(int number);

}  // namespace serial
