#include "widgets/linewidth.h"

#include "platform/dialogs/dialogs.h"

#include <QLineEdit>

namespace widgets {

std::optional<int16_t> LineWidthOf(const QString& text)
{
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
    if (!ok || width < 1 || width > kMaxLineWidth)
        return std::nullopt;
    return static_cast<int16_t>(width);
}

QString LineWidthRefusal()
{
    return QStringLiteral("Line Width takes a whole number of pixels from 1 to %1.").arg(kMaxLineWidth);
}

void RefuseLineWidth(QLineEdit* box, int16_t stored, bool& filling)
{
    // The stored width goes back into the box before the message takes the focus.
    const bool was = filling;
    filling = true;
    box->setText(QString::number(stored));
    filling = was;
    dialogs::MsgBox(LineWidthRefusal(), dialogs::vbExclamation, dialogs::AppTitle());
}

}  // namespace widgets
