#pragma once
// An in-process serial line for tests: records every telegram sent and answers each with a reply
// from a script (a function of the telegram, or a queue), delivered at once or after a delay on the
// common clock.
#include "platform/serial/seriallink.h"

#include <QList>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>

namespace serial {

class FakeSerialLink : public SerialLink {
public:
    struct Reply {
        QByteArray bytes;
        qint64 delayMs = 0;  // on common::TickCount, from the moment the telegram was sent
    };
    // Answers one sent telegram; no value (or empty bytes) means silence.
    using Responder = std::function<std::optional<Reply>(const QByteArray& sent)>;

    void SetResponder(Responder r) { responder_ = std::move(r); }
    // Queued replies answer the next telegrams in order (before the responder is asked); an empty
    // entry is silence.
    void QueueReply(const QByteArray& bytes, qint64 delayMs = 0) { queue_.push_back({bytes, delayMs}); }
    // Bytes that arrive as if sent by the far end, unasked.
    void Inject(const QByteArray& bytes) { buffer_ += bytes; }

    // What was sent, one entry per Output call.
    const QList<QByteArray>& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }
    int Discards() const { return discards_; }
    int Opens() const { return opens_; }
    // Opening raises this error number when non-zero.
    int openError = 0;
    // Records every member call by name (for the order of a port's set-up).
    QList<QString> calls;

    void SetCommPort(int port) override;
    int CommPort() const override { return port_; }
    void SetSettings(const QString& settings) override;
    QString Settings() const override { return settings_; }
    void SetInputLen(int len) override;
    int InputLen() const override { return inputLen_; }
    void SetPortOpen(bool open) override;
    bool PortOpen() const override { return open_; }
    int InBufferCount() override;
    void SetInBufferCount(int count) override;
    void Output(const QByteArray& bytes) override;
    QByteArray Input() override;

private:
    struct Pending {
        QByteArray bytes;
        qint64 due;
    };
    void RequireOpen() const;
    void Deliver();

    Responder responder_;
    std::deque<Reply> queue_;
    std::deque<Pending> pending_;
    QByteArray buffer_;
    QList<QByteArray> sent_;
    int discards_ = 0;
    int opens_ = 0;
    int port_ = 1;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int inputLen_ = 0;
    bool open_ = false;
};

}  // namespace serial
