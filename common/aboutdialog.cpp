/*
 * Builds and shows a small modal About box and centres windows over the program's main window.
 * CenterForm finds that window, works out the outer size the form will have, centres it and then
 * keeps it on the work area. The dialog calls CenterForm at each show event, so it needs no
 * placing by its caller.
 */
#include "aboutdialog.h"

#include "modal.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace common {

QPoint CenteredPosition(const QRect& workArea, int w, int h) {
    // Integer division truncating towards zero, as the original.
    return QPoint(workArea.left() + (workArea.width() - w) / 2, workArea.top() + (workArea.height() - h) / 2);
}

QSize FrameSize(const QWidget* window, const QWidget* shown) {
    // The window's own frame counts once it is shown, or when it has none to wait for. Without a
    // shown window to borrow from, its present frame geometry has to do.
    if (window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint) || !shown || !shown->isVisible())
        return window->frameGeometry().size();
    // A main window of 800 x 600 with an 810 x 640 frame makes a 120 x 80 form count as 130 x 120.
    return window->size() + (shown->frameGeometry().size() - shown->size());
}

const QWidget* MainWindowOf(const QWidget* window) {
    // The window itself is ruled out, so a form without an owner is not centred over itself.
    auto shown = [window](const QWidget* w) { return w && w != window && w->isVisible() && !w->isMinimized(); };
    const QWidget* top = window;
    while (top->parentWidget()) top = top->parentWidget()->window();
    if (shown(top)) return top;
    const QWidget* largest = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        // Dialogs, popups and tool windows have other window types and cannot stand for the main
        // window.
        if (!shown(w) || w->windowType() != Qt::Window) continue;
        if (!largest || w->width() * w->height() > largest->width() * largest->height()) largest = w;
    }
    return largest;
}

void CenterForm(QWidget* window) {
    if (!window) return;
    const QWidget* main = MainWindowOf(window);
    QScreen* screen = main && main->screen() ? main->screen() : window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A window not shown yet has not taken its layout's size: take it now, as showing would, so the
    // size centred is the size shown.
    if (!window->isVisible() && window->layout()) window->layout()->activate();
    const QSize frame = FrameSize(window, main);
    // When the main window lies wholly off this work area the intersection is not valid, and the
    // work area's middle is used.
    const QRect work = screen->availableGeometry();
    // Over the main window's part of the work area; without one, the work area's middle.
    const QRect over = main ? main->frameGeometry().intersected(work) : QRect();
    QPoint at = CenteredPosition(over.isValid() ? over : work, frame.width(), frame.height());
    if (over.isValid()) {
        // Whole on the work area; one larger than it keeps its top left there.
        at.setX(std::max(work.left(), std::min(at.x(), work.right() - frame.width() + 1)));
        at.setY(std::max(work.top(), std::min(at.y(), work.bottom() - frame.height() + 1)));
    }
    window->move(at);
}

AboutQuendoInc::AboutQuendoInc(const QString& name, int major, int minor, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    AboutIcon = new QLabel(this);
    AboutIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // The name brings its own trailing space: "Splitter ", 2 and 13 read "Splitter 2.13".
    AboutVersionLabel = new QLabel(name + QString::number(major).trimmed() + QLatin1Char('.') + QString::number(minor).trimmed(), this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    Text1 = new QPlainTextEdit(this);
    Text1->setPlainText(QStringLiteral(
        "Warning: this program is protected by copyright law. Unauthorised copying or distribution of it, "
        "or of any part of it, may result in civil and criminal penalties."));
    Text1->setReadOnly(true);
    Text1->setTabChangesFocus(true);
    // Needed for eventFilter to see the notice's focus events.
    Text1->installEventFilter(this);
    auto* dividerBoarder = new QFrame(this);
    dividerBoarder->setFrameShape(QFrame::HLine);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(AboutIcon);
    layout->addWidget(AboutVersionLabel);
    layout->addWidget(divider);
    layout->addWidget(Text1);
    layout->addWidget(dividerBoarder);
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    resize(360, 240);
}

QString AboutQuendoInc::VersionLabel() const { return AboutVersionLabel->text(); }

bool AboutQuendoInc::eventFilter(QObject* watched, QEvent* event) {
    // The notice is never edited: its focus moves on to the button.
    if (watched == Text1 && event->type() == QEvent::FocusIn) btnOk->setFocus();
    return QDialog::eventFilter(watched, event);
}

void AboutQuendoInc::showEvent(QShowEvent* e) {
    // Must come before the base call: moving marks the dialog as placed, and QDialog::showEvent
    // positions only a dialog that has not been moved.
    CenterForm(this);
    QDialog::showEvent(e);
}

void ShowAbout(const QString& name, int major, int minor) {
    // Having no parent, it is centred over the largest plain window shown.
    AboutQuendoInc dialog(name, major, minor);
    ExecModal(dialog);
}

}  // namespace common
