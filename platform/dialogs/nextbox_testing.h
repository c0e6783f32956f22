#pragma once
// Tests with real message boxes: acts on the next box the moment it shows, as the operator's key or
// click would, ahead of any timer of the box's own event loop (the test main's guard against boxes
// left up is such a timer).
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include <functional>

namespace dialogs {

class NextBoxAction : public QObject {
public:
    explicit NextBoxAction(std::function<void(QMessageBox&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    ~NextBoxAction() override { qApp->removeEventFilter(this); }
    // A box showed and the action was posted for it.
    bool Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* box = e->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (box && !seen_) {
            seen_ = true;
            QPointer<QMessageBox> guarded(box);
            QMetaObject::invokeMethod(
                this, [this, guarded] {
                    if (guarded) act_(*guarded);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(QMessageBox&)> act_;
    bool seen_ = false;
};

}  // namespace dialogs
