/*
 * Checks a width box's text while it is typed and again when the entry ends. The connected
 * handlers share one flag, set by Enter, which decides whether a bad text is answered with a
 * message or silently replaced.
 */
#include "widgets/linewidth.h"

#include "platform/dialogs/dialogs.h"

#include <QLineEdit>

#include <memory>
#include <utility>

namespace widgets {

std::optional<int16_t> LineWidthOf(const QString& text)
{
    bool ok = false;
    // An empty text or 2.5 fails to convert; 11 converts but is stopped by the range, which also
    // keeps the cast below lossless.
    const int width = text.trimmed().toInt(&ok);
    if (!ok || width < 1 || width > kMaxLineWidth)
        return std::nullopt;
    return static_cast<int16_t>(width);
}

QString LineWidthRefusal()
{
    return QStringLiteral("Line Width takes a whole number of pixels from 1 to %1.").arg(kMaxLineWidth);
}

void RefuseLineWidth(QLineEdit* box, int16_t stored)
{
    // The stored width goes back into the box before the message takes the focus.
    box->setText(QString::number(stored));
    // If the focus loss raises editingFinished, that handler finds the stored width and takes
    // nothing.
    dialogs::MsgBox(LineWidthRefusal(), dialogs::vbExclamation, dialogs::AppTitle());
}

void ConnectLineWidthBox(QLineEdit* box, std::function<std::optional<int16_t>()> stored,
                         std::function<void(int16_t)> take)
{
    auto enter = std::make_shared<bool>(false);
    QObject::connect(box, &QLineEdit::textEdited, box, [box, stored, enter](const QString& text) {
        *enter = false;
        const std::optional<int16_t> inForce = stored();
        if (inForce && !text.trimmed().isEmpty() && !LineWidthOf(text))
            RefuseLineWidth(box, *inForce);
    });
    // QLineEdit emits returnPressed before editingFinished, so the flag is set when the next
    // handler reads and clears it.
    QObject::connect(box, &QLineEdit::returnPressed, box, [enter] { *enter = true; });
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, stored, take, enter] {
        const bool atEnter = std::exchange(*enter, false);
        const std::optional<int16_t> inForce = stored();
        if (!inForce)
            return;
        if (const auto width = LineWidthOf(box->text())) {
            if (*width != *inForce)
                take(*width);
            return;
        }
        if (atEnter)
            RefuseLineWidth(box, *inForce);
        else
            box->setText(QString::number(*inForce));
    });
}

}  // namespace widgets
