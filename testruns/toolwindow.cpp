#include "testruns/toolwindow.h"

#include "common/olecolor.h"
#include "core/basmorvanel.h"
#include "platform/display/numled.h"
#include "widgets/box.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace testruns {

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
        if (e->type() != QEvent::Close || basMorvanel::TestStopped) return false;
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

void ShowToolWindowPaused(QWidget* w, bool paused) {
    auto* strip = w->findChild<QLabel*>(QStringLiteral("lblPaused"), Qt::FindDirectChildrenOnly);
    if (!strip) {
        if (!paused) return;
        strip = new QLabel(QStringLiteral("PAUSED"), w);
        strip->setObjectName(QStringLiteral("lblPaused"));
        strip->setAlignment(Qt::AlignCenter);
        strip->setStyleSheet(QStringLiteral("QLabel { background: #FFD800; color: black; font-weight: bold; padding: 3px; }"));
        strip->hide();
    }
    if (strip->isVisibleTo(w) == paused) return;
    const QString title = w->windowTitle();
    if (paused) {
        const int height = strip->sizeHint().height();
        strip->setGeometry(0, w->height(), w->width(), height);
        w->setFixedHeight(w->height() + height);
        strip->show();
        if (!title.endsWith(kPausedCaption)) w->setWindowTitle(title + kPausedCaption);
    } else {
        strip->hide();
        w->setFixedHeight(w->height() - strip->height());
        if (title.endsWith(kPausedCaption)) w->setWindowTitle(title.chopped(kPausedCaption.size()));
    }
}

}  // namespace testruns
