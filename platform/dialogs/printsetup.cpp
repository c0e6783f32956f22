#include "platform/dialogs/printsetup.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>

namespace dialogs {

void MakePrintSetup(QPrintDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
}

}  // namespace dialogs
