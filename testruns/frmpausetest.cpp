/*
 * Builds the modeless dialog shown over a paused test and turns its two buttons into signals; it
 * decides nothing itself. The constructor leaves both buttons enabled, so Prepare has to run
 * before the dialog is shown, and EnableButtons opens them later. Abort keeps the window up with
 * both buttons locked, while Continue hides it.
 */
#include "testruns/frmpausetest.h"

#include "common/olecolor.h"
#include "common/paths.h"
#include "core/basmorvanel.h"

#include "core/toolplacement.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace testruns {

frmPauseTest::frmPauseTest(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmPauseTest"));
    setWindowTitle(QStringLiteral("Pause Test Options..."));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    // Above each button its picture: stop over "Abort Test", start over "Continue".
    auto* pictures = new QHBoxLayout;
    // The order matches that of the buttons below, since both rows fill from left to right. A
    // bitmap that fails to load gives a null pixmap, and the fixed label size still keeps its
    // place.
    const char* files[] = {"\\images\\Stop.bmp", "\\images\\Start.bmp"};
    for (int i = 0; i < 2; ++i) {
        auto* pic = new QLabel(this);
        pic->setObjectName(QStringLiteral("pic%1").arg(i));
        pic->setFixedSize(common::TwipsToPixels(960), common::TwipsToPixels(960));
        pic->setAlignment(Qt::AlignCenter);
        pic->setPixmap(QPixmap(common::ResolvePath(basMorvanel::AppPath, QLatin1String(files[i]))));
        pictures->addWidget(pic);
    }
    layout->addLayout(pictures);
    auto* buttons = new QHBoxLayout;
    btnAbort = new QPushButton(QStringLiteral("Abort Test"), this);
    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    for (QPushButton* b : {btnAbort, btnContinue}) {
        b->setFixedSize(common::TwipsToPixels(1215), common::TwipsToPixels(480));
        buttons->addWidget(b);
    }
    // Return continues: Abort ends the test and is never pressed by the key alone.
    btnAbort->setAutoDefault(false);
    btnContinue->setDefault(true);
    layout->addLayout(buttons);
    lblWarning = new QLabel(this);
    QFont bold = lblWarning->font();
    bold.setBold(true);
    lblWarning->setFont(bold);
    lblWarning->setWordWrap(true);
    lblWarning->setText(QStringLiteral("WARNING...") + QStringLiteral("\r\n") +
                        QStringLiteral("DePress The E-Stop PushButton and Remove Power To Drive Before Working On The "
                                       "Morvanel or Engine."));
    layout->addWidget(lblWarning);
    // Both buttons are locked before the signal goes out, because a slot may run its own event
    // loop for a question and clicks would arrive during it. In this class only EnableButtons
    // unlocks them again.
    connect(btnAbort, &QPushButton::clicked, this, [this] {
        // No second answer meanwhile.
        btnAbort->setEnabled(false);
        btnContinue->setEnabled(false);
        emit abortAnswered();
    });
    // Hidden first, so the slots run with the dialog already off the screen. The buttons stay
    // enabled, which is why the next pause needs Prepare again.
    connect(btnContinue, &QPushButton::clicked, this, [this] {
        hide();
        emit continueAnswered();
    });
    core::FitTitle(this, windowTitle());
}

void frmPauseTest::Prepare() {
    btnAbort->setEnabled(false);
    btnContinue->setEnabled(false);
}

// Enabling comes before the focus, as a disabled button can't take it.
void frmPauseTest::EnableButtons() {
    btnAbort->setEnabled(true);
    btnContinue->setEnabled(true);
    btnContinue->setFocus();
}

// A close() from code is refused as well and returns false; use hide() to take the window down.
void frmPauseTest::closeEvent(QCloseEvent* e) {
    // Hidden only by an answer (or the test's end), which hides it without a close.
    e->ignore();
}

}  // namespace testruns
