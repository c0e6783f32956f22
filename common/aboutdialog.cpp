#include "aboutdialog.h"

#include "modal.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace common {

QPoint CenteredPosition(const QRect& workArea, int w, int h) {
    // Integer division truncating towards zero, as the original.
    return QPoint(workArea.left() + (workArea.width() - w) / 2, workArea.top() + (workArea.height() - h) / 2);
}

void CenterForm(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A window not shown yet has not taken its layout's size: take it now, as showing would, so the
    // size centred is the size shown.
    if (!window->isVisible() && window->layout()) window->layout()->activate();
    const QRect frame = window->frameGeometry();
    window->move(CenteredPosition(screen->availableGeometry(), frame.width(), frame.height()));
}

AboutQuendoInc::AboutQuendoInc(const QString& name, int major, int minor, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    AboutIcon = new QLabel(this);
    AboutIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    AboutVersionLabel = new QLabel(name + QString::number(major).trimmed() + QLatin1Char('.') + QString::number(minor).trimmed(), this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    Text1 = new QPlainTextEdit(this);
    Text1->setPlainText(QStringLiteral(
        "Warning: this program is protected by copyright law. Unauthorised copying or distribution of it, "
        "or of any part of it, may result in civil and criminal penalties."));
    Text1->setReadOnly(true);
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
    CenterForm(this);
    QDialog::showEvent(e);
}

void ShowAbout(const QString& name, int major, int minor) {
    AboutQuendoInc dialog(name, major, minor);
    ExecModal(dialog);
}

}  // namespace common
