#include "testruns/toolwindow.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "core/guardeddrivelink.h"
#include "platform/display/numled.h"
#include "widgets/box.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace testruns {

int ToolBoxSteps::Rpm(int step) const
{
    const std::vector<int16_t>& rpm = table_();
    return step >= 1 && step < static_cast<int>(rpm.size()) ? drive::GuardedDriveLink::HeldRPM(rpm[static_cast<size_t>(step)])
                                                            : 0;
}

QString ToolBoxSteps::Text(int step) const
{
    return step >= 1 && step < static_cast<int>(table_().size()) ? QString::number(Rpm(step)) : QString();
}

namespace {
// A button that shows it has the focus however the focus came (a click, the window's activation,
// Tab): Space or Enter presses the button that has it.
class ToolBoxButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* e) override {
        QToolButton::paintEvent(e);
        if (!hasFocus()) return;
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), kFocusMarkWidth));
        const int inset = kFocusMarkWidth + 2;
        p.drawRect(rect().adjusted(inset, inset, -inset, -inset));
    }
};
}  // namespace

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(common::TwipsToPixels(left), common::TwipsToPixels(top), common::TwipsToPixels(width),
                   common::TwipsToPixels(height));
}

QToolButton* MakeToolButton(QWidget* parent, const QString& caption, const QString& tip, int left, int top, int width,
                            int height) {
    auto* b = new ToolBoxButton(parent);
    b->setText(caption);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PlaceTwips(b, left, top, width, height);
    b->setEnabled(false);
    return b;
}

void StepControlsFocus::SetEnabled(QWidget* control, bool enabled) {
    // Where the box's focus rests until the operator moves it: the box itself, so that its
    // activation (a click on it anywhere, a disabled control too) does not hand it down the tab order.
    if (!box_->focusWidget()) box_->setFocus(Qt::OtherFocusReason);
    if (!enabled && control->isEnabled() && box_->focusWidget() == control) {
        parkedFrom_ = control;
        box_->setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(enabled);
    if (enabled && parkedFrom_ == control) {
        parkedFrom_ = nullptr;
        if (box_->focusWidget() == box_) control->setFocus(Qt::OtherFocusReason);
    }
}

void ShowDisabledPlainly(QLineEdit* entry) {
    QPalette pal = entry->palette();
    pal.setColor(QPalette::Disabled, QPalette::Base, kDisabledEntryBack);
    pal.setColor(QPalette::Disabled, QPalette::Text, kDisabledEntryText);
    entry->setPalette(pal);
}

display::NumLED* MakeReadout(QWidget* parent, const QString& caption, const QString& tip, int left, int top) {
    auto* frame = new Box(parent);
    PlaceTwips(frame, left, top, 1035, 735);
    frame->setToolTip(tip);
    auto* led = new display::NumLED(frame);
    PlaceTwips(led, 105, 60, 825, 390);
    led->setDigits(5);
    auto* label = new QLabel(caption, frame);
    label->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(9.75);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("background: #C0C0C0; color: black;"));
    PlaceTwips(label, 105, 480, 825, 225);
    return led;
}

namespace {
// While a test is in hand (running, stopping or paused) the close box does nothing: the tool box
// cannot be brought back then, and it holds Stop and the speed read-outs.
class OpenDuringTest : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* e) override {
        if (e->type() != QEvent::Close || basMorvanel::TestStopped()) return false;
        e->ignore();
        return true;
    }
};
}  // namespace

void MakeToolWindow(QWidget* w, const QString& caption, int width, int height) {
    w->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    w->setWindowTitle(caption);
    w->setFixedSize(common::TwipsToPixels(width), common::TwipsToPixels(height));
    w->installEventFilter(new OpenDuringTest(w));
}

namespace {
class MainWindowFollower : public QObject {
public:
    MainWindowFollower(QWidget* tool, QWidget* main, std::function<void()> placeAnew)
        : QObject(tool), tool_(tool), main_(main), placeAnew_(std::move(placeAnew)), last_(main->frameGeometry()) {
        main->installEventFilter(this);
        // Once the window's moves and sizes have settled and its pages are laid out anew.
        settle_.setSingleShot(true);
        settle_.setInterval(0);
        connect(&settle_, &QTimer::timeout, this, [this] {
            if (main_) Follow();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == main_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) settle_.start();
        return false;
    }

private:
    void Follow() {
        const QRect was = last_, now = main_->frameGeometry();
        last_ = now;
        if (was == now || !was.isValid() || !tool_->isVisible()) return;
        const QRect at = tool_->frameGeometry();
        const int dx = at.center().x() >= was.center().x() ? now.right() - was.right() : now.left() - was.left();
        const int dy = at.center().y() >= was.center().y() ? now.bottom() - was.bottom() : now.top() - was.top();
        if (dx == 0 && dy == 0) return;
        const QRect wanted = at.translated(dx, dy);
        const QScreen* screen = main_->screen();
        if (!screen || screen->availableGeometry().contains(wanted)) tool_->move(wanted.topLeft());
        else if (placeAnew_) placeAnew_();
    }

    QWidget* tool_;
    QPointer<QWidget> main_;
    std::function<void()> placeAnew_;
    QRect last_;
    QTimer settle_;
};
}  // namespace

void FollowMainWindow(QWidget* tool, QWidget* mainWindow, std::function<void()> placeAnew) {
    if (tool && mainWindow) new MainWindowFollower(tool, mainWindow, std::move(placeAnew));
}

}  // namespace testruns
