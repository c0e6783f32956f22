/*
 * Shows a frameless start-up window in which eleven ready-drawn pictures of a turning cam lie on
 * top of each other and a timer shows one at a time. The constructor builds the widgets; Form_Load
 * fills in the captions, places them and starts the timer, but does nothing when
 * basMorvanel::ShowSplash is false. animationFrame_, the index of the picture on show, runs from 0
 * to 10. StandOver moves the window over another one and starts watching the whole application's
 * input, which closeEvent ends again.
 */
#include "app/frmsplash.h"

#include "app/startup.h"
#include "core/basmorvanel.h"
#include "common/aboutdialog.h"
#include "common/olecolor.h"
#include "common/programversion.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
using common::Px;

// One picture of the spinning cam: a lobe turned by frame * 360/11 degrees.
QPixmap SpinPicture(int frame) {
    QPixmap pm(Px(2055), Px(1185));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre first, so the cam turns about its own axis. Frame 1 is turned
    // by about 32.7 degrees and frame 10 by 327.3, so going back to frame 0 is a step of the same
    // size.
    p.translate(pm.width() / 2.0, pm.height() / 2.0);
    p.rotate(frame * 360.0 / 11.0);
    QPainterPath cam;
    const double r = pm.height() * 0.28;
    for (int deg = 0; deg <= 360; deg += 5) {
        const double a = deg * M_PI / 180.0;
        // The cut at 0 keeps the far half of the cam a plain circle, and the cube below narrows
        // the bump: the radius is 1.55 r at 0 degrees, about 1.07 r at 60 and r from 90 to 270.
        const double lobe = std::max(0.0, std::cos(a));
        const double rr = r * (1.0 + 0.55 * lobe * lobe * lobe);
        const QPointF pt(rr * std::cos(a), rr * std::sin(a));
        if (deg == 0) cam.moveTo(pt);
        else cam.lineTo(pt);
    }
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(170, 175, 185));
    p.drawPath(cam);
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(0, 0), r * 0.3, r * 0.3);
    return pm;
}
}  // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(Px(7380), Px(5445));
    // Closing also deletes the form, so a pointer kept elsewhere must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* frame = new QLabel(this);
    frame->setGeometry(Px(72), Px(60), Px(7080), Px(5235));
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setLineWidth(2);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 11; ++i) {
        imgSpin[i] = new QLabel(this);
        imgSpin[i]->setPixmap(SpinPicture(i));
        imgSpin[i]->resize(Px(2055), Px(1185));
        imgSpin[i]->hide();
    }
    auto makeLabel = [this](const QString& family, double pt, Qt::Alignment align) {
        auto* l = new QLabel(this);
        QFont f(family);
        f.setPointSizeF(pt);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(align);
        return l;
    };
    lblProductName = makeLabel(QStringLiteral("Liberation Sans"), 32.25, Qt::AlignLeft);
    lblPlatform = makeLabel(QStringLiteral("Liberation Sans"), 15.75, Qt::AlignRight);
    lblVersion = makeLabel(QStringLiteral("Liberation Sans"), 12, Qt::AlignRight);
    lblMessage = makeLabel(QStringLiteral("Liberation Sans"), 9, Qt::AlignLeft | Qt::AlignVCenter);
    lblMessage->setTextFormat(Qt::PlainText);
    tmrSpin = new QTimer(this);
    tmrSpin->setInterval(115);
    connect(tmrSpin, &QTimer::timeout, this, &frmSplash::tmrSpin_Timer);
    setFocusPolicy(Qt::StrongFocus);
}

QString frmSplash::VersionCaption(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString frmSplash::VersionText() const { return lblVersion->text(); }

void frmSplash::ShowMessage(const QString& text) {
    // Inside the frame, along its foot; a long path is cut in its middle.
    const int left = Px(72 + 120), right = Px(72 + 7080 - 150);
    const int height = lblMessage->fontMetrics().height() + 2;
    lblMessage->setGeometry(left, Px(60 + 5235 - 120) - height, right - left, height);
    // The label gets the shortened text while message_ keeps the full one, so Message() returns
    // what was passed in.
    lblMessage->setText(lblMessage->fontMetrics().elidedText(text, Qt::ElideMiddle, right - left));
    message_ = text;
    if (isVisible()) lblMessage->repaint();
}

QString frmSplash::Message() const { return message_; }

void frmSplash::Form_Load() {
    if (!basMorvanel::ShowSplash) return;
    common::CenterForm(this);
    lblVersion->setText(VersionCaption(common::kProgramMajorVersion, common::kProgramMinorVersion, common::kProgramRevision));
    lblProductName->setText(basMorvanel::AppTitle);
    lblPlatform->setText(QStringLiteral("Windows 95/98"));
    // The sizes must follow the new texts before place() runs, as it works from each label's
    // width.
    for (QLabel* l : {lblProductName, lblPlatform, lblVersion}) l->adjustSize();
    // Every text stays inside the frame, whatever width the font gives it: the product name keeps its
    // left unless it would run past the frame; the platform and the version end at one right edge.
    const int frameLeft = Px(72 + 120), frameRight = Px(72 + 7080 - 150);
    auto place = [&](QLabel* l, double left, double top, bool rightAligned) {
        const int x = rightAligned ? frameRight - l->width() : std::min(Px(left), frameRight - l->width());
        // The left limit wins: a label wider than the frame starts at frameLeft and is cut by the
        // resize below.
        l->move(std::max(frameLeft, x), Px(top));
        l->resize(std::min(l->width(), frameRight - l->x()), l->height());
    };
    place(lblProductName, 2505, 1620, false);
    place(lblPlatform, 5565, 2820, true);
    place(lblVersion, 5955, 3180, true);
    for (QLabel* img : imgSpin) {
        img->move(Px(250), Px(1020));
        img->hide();
    }
    animationFrame_ = 0;
    imgSpin[0]->show();
    tmrSpin->start();
}

int frmSplash::VisibleFrameCount() const {
    int n = 0;
    for (QLabel* img : imgSpin) n += img->isVisibleTo(this) ? 1 : 0;
    return n;
}

void frmSplash::tmrSpin_Timer() {
    imgSpin[animationFrame_]->hide();
    animationFrame_ = animationFrame_ == 10 ? 0 : animationFrame_ + 1;
    imgSpin[animationFrame_]->show();
}

// Without a window the position stays as it is, but input is still watched.
void frmSplash::StandOver(QWidget* window) {
    if (window && window->screen()) {
        const QRect screen = window->screen()->availableGeometry();
        QRect room = window->frameGeometry() & screen;
        if (room.isEmpty()) room = screen;
        const QSize size = frameGeometry().size();
        // Within the window where it can be, and within the screen in any case.
        auto inside = [&size](QPoint at, const QRect& r) {
            // right() is the last pixel inside, hence the + 1: in a room from 0 to 999 a splash
            // 400 wide starts at 600 at most. When the splash is larger than the room, the left
            // and top edges win.
            return QPoint(std::max(r.left(), std::min(at.x(), r.right() + 1 - size.width())),
                          std::max(r.top(), std::min(at.y(), r.bottom() + 1 - size.height())));
        };
        const QPoint at = inside(inside(room.center() - QPoint(size.width() / 2, size.height() / 2), room), screen);
        move(at + (pos() - frameGeometry().topLeft()));
    }
    qApp->installEventFilter(this);
}

// A press reaches the native window before the widgets in it, so the test for window objects picks
// it up there; the form's own window is left to the handlers below. Returning false lets the press
// go on to its target.
bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            if (watched->isWindowType() && watched != windowHandle()) close();
            break;
        default: break;
    }
    return false;
}

void frmSplash::keyPressEvent(QKeyEvent*) { close(); }
void frmSplash::mousePressEvent(QMouseEvent*) { close(); }

// The signal goes out while the form still exists, since WA_DeleteOnClose acts after this handler.
void frmSplash::closeEvent(QCloseEvent* e) {
    qApp->removeEventFilter(this);
    tmrSpin->stop();
    emit Unloaded();
    QWidget::closeEvent(e);
}
