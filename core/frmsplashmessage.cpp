/*
 * Shows a small frameless window with a message and a progress bar, sized to fit its text. While
 * it is shown it filters the application's events, and it hides when a modal window appears so as
 * not to cover it. It returns once the modal windows it has noted are hidden. The flag gaveWay_
 * ties this together: it tells the show and hide handlers whether the window stepped aside or was
 * really closed.
 */
#include "core/frmsplashmessage.h"

#include "common/operation.h"

#include "core/basmorvanel_helpers.h"
#include "common/clock.h"
#include "common/olecolor.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {
// Keeps the layout in twips and converts it to pixels once, when these constants are made.
QRect Twips(int left, int top, int width, int height) {
    return QRect(common::TwipsToPixels(left), common::TwipsToPixels(top), common::TwipsToPixels(width),
                 common::TwipsToPixels(height));
}
// The places the window is made with.
const QRect kWindow = Twips(255, 1410, 6270, 2325);
const QRect kFrame = Twips(135, 90, 6000, 2100);
const QRect kMessage = Twips(315, 930, 5160, 360);
const QRect kBar = Twips(240, 1455, 5490, 360);
}  // namespace

frmSplashMessage::frmSplashMessage(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setGeometry(kWindow);
    setFixedSize(size());
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setGeometry(kFrame);
    // Lets a mouse press on the frame close the window.
    Frame1->installEventFilter(this);
    lblMessage = new QLabel(QStringLiteral("Intializing Data Accusition Board..."), Frame1);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(15.75);
    font.setBold(true);
    lblMessage->setFont(font);
    lblMessage->setGeometry(kMessage);
    lblMessage->adjustSize();
    Progress = new QProgressBar(Frame1);
    Progress->setGeometry(kBar);
    Progress->setTextVisible(false);
    UpdateBar();
}

// Starts again from the original places, so a short text after a long one shrinks the window back.
void frmSplashMessage::ShowMessageText() {
    lblMessage->setText(message_);
    lblMessage->setWordWrap(false);
    lblMessage->setGeometry(kMessage);
    lblMessage->adjustSize();
    // Within the frame, as far from its right side as from its left.
    const int room = kFrame.width() - 2 * kMessage.left();
    // The room is 6000 - 2 * 315 = 5370 twips. Only a wider text is wrapped, and its height then
    // follows from that width.
    if (lblMessage->width() > room) {
        lblMessage->setWordWrap(true);
        lblMessage->resize(room, lblMessage->heightForWidth(room));
    }
    // The bar below the text, the frame and the window around both.
    const int gap = kBar.top() - kMessage.bottom();
    QRect bar = kBar;
    bar.moveTop(std::max(kBar.top(), lblMessage->geometry().bottom() + gap));
    Progress->setGeometry(bar);
    // isHidden() is true only for a bar hidden on purpose, so this also works before the window is
    // shown, when isVisible() would be false. A hidden bar takes no space.
    const int content = Progress->isHidden() ? lblMessage->geometry().bottom() : bar.bottom();
    // Keeps the original margin below the content. QRect::bottom() is one less than top plus
    // height, hence the added and subtracted ones.
    Frame1->resize(kFrame.width(), std::max(kFrame.height(), content + 1 + (kFrame.height() - kBar.bottom() - 1)));
    setFixedSize(kWindow.width(), Frame1->geometry().bottom() + 1 + (kWindow.height() - kFrame.bottom() - 1));
}

// The text is laid out first because centring depends on the final size.
void frmSplashMessage::ShowSplashMessage() {
    ShowMessageText();
    if (CenterSplashForm) basMorvanel::CenterForm(this);
    basMorvanel::SetTopMost(this, true);
    show();
}

void frmSplashMessage::UnloadSplashMessage() {
    // An unloaded window does not come back when a question it gave way to closes.
    gaveWay_ = false;
    // If the window is hidden because it gave way, close() brings no hide event, so the filter and
    // the list are cleared here.
    qApp->removeEventFilter(this);
    modals_.clear();
    close();
}

void frmSplashMessage::setProgressDone(int32_t value) {
    // A value outside the range is ignored and the previous one stays.
    if (value >= min_ && value <= max_) value_ = value;
    UpdateBar();
    // Every sixth call lets waiting events run, so the window repaints during long work. The
    // counter is reset first because those events may call this method again.
    if (++writes_ >= 6) {
        writes_ = 0;
        common::DoEvents();
    }
}

void frmSplashMessage::setProgressMax(int32_t max) {
    // The stored value is left alone: if it is 80 and the maximum drops to 50, the bar shows 50.
    max_ = max;
    UpdateBar();
}

void frmSplashMessage::setProgressMin(int32_t min) {
    min_ = min;
    UpdateBar();
}

void frmSplashMessage::setProgressVisible(bool visible) { Progress->setVisible(visible); }

void frmSplashMessage::UpdateBar() {
    // An empty or reversed range shows an empty bar rather than a busy one.
    if (max_ > min_)
        Progress->setRange(min_, max_);
    else
        Progress->setRange(min_, min_ + 1);
    Progress->setValue(std::clamp(value_, Progress->minimum(), Progress->maximum()));
}

bool frmSplashMessage::eventFilter(QObject* watched, QEvent* event) {
    // The event is not swallowed, so its usual handling still follows.
    if (watched == Frame1 && event->type() == QEvent::MouseButtonPress) close();
    else WatchModalWindows(watched, event);
    return QWidget::eventFilter(watched, event);
}

void frmSplashMessage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown for an operation in hand, it is that operation's own window.
    common::OwnByOperationInHand(this);
    // Coming back after a modal window also passes here; installing the same filter again does not
    // double it.
    if (!gaveWay_) qApp->installEventFilter(this);
}

void frmSplashMessage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // When the window gave way the filter must stay, or the closing of the modal window would go
    // unseen.
    if (!gaveWay_) {
        qApp->removeEventFilter(this);
        modals_.clear();
    }
}

void frmSplashMessage::WatchModalWindows(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) return;
    auto* w = static_cast<QWidget*>(watched);
    if (w == this || !w->isWindow() || !w->isModal()) return;
    // Null entries are dropped, since one left behind would keep the list from becoming empty and
    // the window from returning.
    modals_.removeAll(nullptr);
    if (type == QEvent::Show) {
        if (!modals_.contains(w)) modals_ << w;
        if (!gaveWay_ && isVisible()) {
            // Must be set before hide(), because hideEvent reads it to decide whether to keep the
            // filter.
            gaveWay_ = true;
            hide();
        }
    } else {
        modals_.removeAll(w);
        // With two modal windows open, hiding the first leaves one in the list and the splash
        // stays away; hiding the second brings it back.
        if (gaveWay_ && modals_.isEmpty()) {
            gaveWay_ = false;
            show();
        }
    }
}
