#include "platform/serial/qserialportlink.h"

#include "platform/serial/comport.h"

#include <QFileInfo>

namespace serial {
namespace {

// How long one Output may take to reach the device before it is given up.
constexpr int kWriteTimeoutMs = 1000;

// Between pulls the port takes in at most this many bytes on its own; what arrives after stays in
// the device until the next pull. A full buffer stops the port's read notifier, so a reply arriving
// byte by byte during an exchange's wait wakes the event loop once or twice, not once per byte.
constexpr qint64 kParkedBufferBytes = 1;

QSerialPort::Parity ToParity(char p) {
    switch (p) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

}  // namespace

QSerialPortLink::QSerialPortLink() = default;

QSerialPortLink::~QSerialPortLink() {
    if (serial_.isOpen()) serial_.close();
}

void QSerialPortLink::SetCommPort(int port) {
    if (port < 1 || port > 255) RaiseSerialError(InvalidPortNumber);
    if (serial_.isOpen()) RaiseSerialError(PortAlreadyOpen);
    port_ = port;
}

void QSerialPortLink::SetSettings(const QString& settings) {
    if (!ParseSettings(settings, nullptr)) RaiseSerialError(InvalidPropertyValue);
    settings_ = settings;
}

void QSerialPortLink::SetInputLen(int len) {
    if (len < 0) RaiseSerialError(InvalidPropertyValue);
    inputLen_ = len;
}

void QSerialPortLink::SetPortOpen(bool open) {
    if (!open) {
        if (!serial_.isOpen()) RaiseSerialError(DeviceNotOpen);
        serial_.close();
        return;
    }
    if (serial_.isOpen()) RaiseSerialError(PortAlreadyOpen);
    const QString device = ResolveComPort(port_);
    if (!QFileInfo::exists(device)) RaiseSerialError(InvalidPortNumber);
    LineSettings s;
    ParseSettings(settings_, &s);
    serial_.setPortName(device);
    serial_.setBaudRate(s.baud);
    serial_.setParity(ToParity(s.parity));
    serial_.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    serial_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop
                                        : (s.stopBits == 15 ? QSerialPort::OneAndHalfStop : QSerialPort::OneStop));
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    serial_.setReadBufferSize(kParkedBufferBytes);
    if (!serial_.open(QIODevice::ReadWrite)) {
        const auto err = serial_.error();
        serial_.clearError();
        if (err == QSerialPort::DeviceNotFoundError) RaiseSerialError(InvalidPortNumber);
        if (err == QSerialPort::PermissionError) RaiseSerialError(PortAlreadyOpen);
        RaiseSerialError(PortNotAvailable);
    }
}

void QSerialPortLink::RequireOpen() const {
    if (!serial_.isOpen()) RaiseSerialError(PortNotOpen);
}

// Moves whatever the device holds into the port's buffer, without waiting.
void QSerialPortLink::Pull() {
    serial_.setReadBufferSize(0);  // no limit while pulling
    while (serial_.waitForReadyRead(0)) {
    }
    serial_.setReadBufferSize(kParkedBufferBytes);
}

int QSerialPortLink::InBufferCount() {
    RequireOpen();
    Pull();
    return static_cast<int>(serial_.bytesAvailable());
}

void QSerialPortLink::SetInBufferCount(int count) {
    RequireOpen();
    if (count != 0) RaiseSerialError(InvalidPropertyValue);
    Pull();
    serial_.clear(QSerialPort::Input);
    serial_.readAll();
}

void QSerialPortLink::Output(const QByteArray& bytes) {
    RequireOpen();
    serial_.write(bytes);
    while (serial_.bytesToWrite() > 0) {
        if (!serial_.waitForBytesWritten(kWriteTimeoutMs)) break;
    }
}

QByteArray QSerialPortLink::Input() {
    RequireOpen();
    Pull();
    return inputLen_ > 0 ? serial_.read(inputLen_) : serial_.readAll();
}

}  // namespace serial
