#include "platform/dialogs/printsetup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>

namespace dialogs {
namespace {

// The print dialog asks itself whether to overwrite an existing file as it closes on OK, and again
// whenever it is reopened on that file. The program asks that once, as the first print into the file
// starts (the printer's question): the dialog's own question is answered Yes as it shows.
class OwnOverwriteQuestionAnswered : public QObject {
public:
    explicit OwnOverwriteQuestionAnswered(QPrintDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        // Its question is the one box of the dialog that offers Yes and No (the others only tell). A
        // box is a window of its own: the dialog is its parent, not its ancestor in one window.
        if (!box || !OpenedBy(box) || box->standardButtons() != (QMessageBox::Yes | QMessageBox::No)) return false;
        QPointer<QMessageBox> shown(box);
        QMetaObject::invokeMethod(
            box, [shown] { if (shown) shown->button(QMessageBox::Yes)->click(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool OpenedBy(const QWidget* box) const {
        for (const QWidget* w = box->parentWidget(); w; w = w->parentWidget())
            if (w == &dialog_) return true;
        return false;
    }
    QPrintDialog& dialog_;
};

}  // namespace

void MakePrintSetup(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    new OwnOverwriteQuestionAnswered(dialog);
}

}  // namespace dialogs
