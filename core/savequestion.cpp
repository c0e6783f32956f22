#include "core/savequestion.h"

#include "platform/dialogs/dialogs.h"

namespace core {

SaveAnswer AskToSave(const SaveQuestion& q) {
    const int answer = dialogs::MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the %1?").arg(q.subject),
                                       dialogs::vbYesNo + dialogs::vbQuestion, dialogs::AppTitle());
    if (q.afterQuestion) q.afterQuestion();
    if (answer == dialogs::vbNo) return SaveAnswer::Discarded;
    if (answer != dialogs::vbYes) return SaveAnswer::Cancelled;
    if (q.save && q.save()) return SaveAnswer::Saved;
    if (!q.exiting) return SaveAnswer::Failed;
    const int leave = dialogs::MsgBox(
        QStringLiteral("The changes you made to the %1 could not be saved.\r\nExit anyway? The changes will be lost.").arg(q.subject),
        dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2, dialogs::AppTitle());
    return leave == dialogs::vbYes ? SaveAnswer::LeftAnyway : SaveAnswer::Failed;
}

}  // namespace core
