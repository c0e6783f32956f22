#include "app/framewatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdint>

namespace {
// X protocol event codes (the low seven bits of an event's first byte).
constexpr uint8_t kReparentNotify = 21;
constexpr uint8_t kConfigureNotify = 22;
constexpr uint8_t kPropertyNotify = 28;
}  // namespace

FrameWatch::FrameWatch(QObject* context, std::function<void()> changed)
    : context_(context), changed_(std::move(changed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message || queued_) return false;
    const uint8_t code = *static_cast<const uint8_t*>(message) & 0x7f;
    if (code != kReparentNotify && code != kConfigureNotify && code != kPropertyNotify) return false;
    // Queued: the frame is read once Qt has handled the event (a configure marks its frame stale).
    queued_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            queued_ = false;
            changed_();
        },
        Qt::QueuedConnection);
    return false;
}
