#pragma once
// Tells when the window system may have framed a window anew: a reparenting, a configure or a
// property change (the window manager's frame extents) reported by X. A configure that leaves the
// inner geometry as it was gives Qt no move or resize event, yet it is how the frame becomes known.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class FrameWatch : public QAbstractNativeEventFilter {
public:
    // `changed` runs from the event loop, after Qt has taken the event in.
    FrameWatch(QObject* context, std::function<void()> changed);
    ~FrameWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QObject* context_;
    std::function<void()> changed_;
    bool queued_ = false;
};
