/*
 * Plays the far end of a serial line in memory. Output records the telegram, takes a reply from
 * the queue or else from the responder, and parks it with a due time. Deliver moves due replies
 * into the receive buffer, which Input and InBufferCount read. Nothing runs in the background: the
 * clock is looked at only inside these calls.
 */
#include "platform/serial/fakeseriallink.h"

#include "common/clock.h"

namespace serial {

void FakeSerialLink::SetCommPort(int port) {
    // Logged before the checks, so a refused call is in the list too.
    calls << QStringLiteral("CommPort");
    if (port < 1 || port > 255) RaiseSerialError(InvalidPortNumber);
    if (open_) RaiseSerialError(PortAlreadyOpen);
    port_ = port;
}

void FakeSerialLink::SetSettings(const QString& settings) {
    calls << QStringLiteral("Settings");
    if (!ParseSettings(settings, nullptr)) RaiseSerialError(InvalidPropertyValue);
    settings_ = settings;
}

void FakeSerialLink::SetInputLen(int len) {
    calls << QStringLiteral("InputLen");
    if (len < 0) RaiseSerialError(InvalidPropertyValue);
    inputLen_ = len;
}

void FakeSerialLink::SetPortOpen(bool open) {
    calls << (open ? QStringLiteral("Open") : QStringLiteral("Close"));
    if (!open) {
        if (!open_) RaiseSerialError(DeviceNotOpen);
        open_ = false;
        return;
    }
    if (open_) RaiseSerialError(PortAlreadyOpen);
    if (openError != 0) RaiseSerialError(openError);
    open_ = true;
    ++opens_;
}

void FakeSerialLink::RequireOpen() const {
    if (!open_) RaiseSerialError(PortNotOpen);
}

// Stops at the first reply not yet due, which is enough because Output never parks a due time
// earlier than the one before it.
void FakeSerialLink::Deliver() {
    const qint64 now = common::TickCount();
    while (!pending_.empty() && pending_.front().due <= now) {
        buffer_ += pending_.front().bytes;
        pending_.pop_front();
    }
}

int FakeSerialLink::InBufferCount() {
    RequireOpen();
    Deliver();
    return static_cast<int>(buffer_.size());
}

void FakeSerialLink::SetInBufferCount(int count) {
    RequireOpen();
    if (count != 0) RaiseSerialError(InvalidPropertyValue);
    Deliver();
    buffer_.clear();
    ++discards_;
}

void FakeSerialLink::Output(const QByteArray& bytes) {
    RequireOpen();
    sent_ << bytes;
    std::optional<Reply> reply;
    if (!queue_.empty()) {
        reply = queue_.front();
        queue_.pop_front();
    } else if (responder_) {
        reply = responder_(bytes);
    }
    if (!reply || reply->bytes.isEmpty()) return;
    // With a 50 ms reply still pending, a 0 ms reply sent at the same tick is held until 50 ms as
    // well.
    const qint64 due = common::TickCount() + reply->delayMs;
    // Replies keep their order on the line.
    pending_.push_back({reply->bytes, pending_.empty() ? due : std::max(due, pending_.back().due)});
    Deliver();
}

QByteArray FakeSerialLink::Input() {
    RequireOpen();
    Deliver();
    const int n = inputLen_ > 0 ? std::min<int>(inputLen_, buffer_.size()) : buffer_.size();
    QByteArray out = buffer_.left(n);
    buffer_.remove(0, n);
    return out;
}

}  // namespace serial
