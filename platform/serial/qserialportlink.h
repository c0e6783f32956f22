#pragma once
// SerialLink over QSerialPort. The line settings are applied before the port opens (pseudo-terminals
// refuse parity changes afterwards); waiting bytes are pulled in without the event loop.
#include "platform/serial/seriallink.h"

#include <QSerialPort>

namespace serial {

class QSerialPortLink : public SerialLink {
public:
    QSerialPortLink();
    ~QSerialPortLink() override;

    void SetCommPort(int port) override;
    int CommPort() const override { return port_; }
    void SetSettings(const QString& settings) override;
    QString Settings() const override { return settings_; }
    void SetInputLen(int len) override;
    int InputLen() const override { return inputLen_; }
    void SetPortOpen(bool open) override;
    bool PortOpen() const override { return serial_.isOpen(); }
    int InBufferCount() override;
    void SetInBufferCount(int count) override;
    void Output(const QByteArray& bytes) override;
    QByteArray Input() override;

private:
    void RequireOpen() const;
    void Pull();

    QSerialPort serial_;
    int port_ = 1;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int inputLen_ = 0;
};

}  // namespace serial
