/*
 * Asks whether to save changes, runs the caller's save on Yes and turns the outcome into one
 * SaveAnswer. A failed save at the exit leads to a second question. A save may itself call
 * MayWriteOverUnread and report a refusal as Declined, which ends as Cancelled. The log function
 * is shared by the whole program.
 */
#include "core/savequestion.h"

#include "common/backupkeeper.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>

namespace core {

namespace {
// Kept inside a function so that it is built on first use, whatever order other files' statics are
// built in.
std::function<void(const QString&)>& SessionEndLog() {
    static std::function<void(const QString&)> log;
    return log;
}
}  // namespace

void SetSessionEndLog(std::function<void(const QString&)> log) { SessionEndLog() = std::move(log); }

SaveAnswer AskToSave(const SaveQuestion& q) {
    const int answer = dialogs::MsgBox(QStringLiteral("Do you want to save the changes you\r\nmade to the %1?").arg(q.subject),
                                       dialogs::vbYesNo + dialogs::vbQuestion, dialogs::AppTitle());
    if (answer != dialogs::vbYes && answer != dialogs::vbNo && dialogs::SessionEnding()) {
        // Nobody answered: the session's end closed the question, and the edits go with the window.
        const QString text = QStringLiteral("The session ended with the question to save the changes made to the %1 "
                                            "open: they were not saved.")
                                 .arg(q.subject);
        if (SessionEndLog()) SessionEndLog()(text);
        else qWarning("%s", qPrintable(text));
    }
    // Runs after No and a cancel too, not only before a save.
    if (q.afterQuestion) q.afterQuestion();
    if (answer == dialogs::vbNo) return SaveAnswer::Discarded;
    if (answer != dialogs::vbYes) return SaveAnswer::Cancelled;
    // With no save function nothing was written, so this counts as a failure and the edits stay
    // marked.
    const WriteResult written = q.save ? q.save() : WriteResult::Failed;
    if (written == WriteResult::Written) return SaveAnswer::Saved;
    // No to writing over a file not read: nothing failed, the operator stopped the save.
    if (written == WriteResult::Declined) return SaveAnswer::Cancelled;
    if (!q.exiting) return SaveAnswer::Failed;
    const int leave = dialogs::MsgBox(
        QStringLiteral("The changes you made to the %1 could not be saved.\r\nExit anyway? The changes will be lost.").arg(q.subject),
        dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2, dialogs::AppTitle());
    return leave == dialogs::vbYes ? SaveAnswer::LeftAnyway : SaveAnswer::Failed;
}

bool MayWriteOverUnread(const QString& path, const QString& what) {
    if (!common::FileNotRead(path)) return true;
    // One arg() call fills the three places in a single pass, so a "%2" within the path is not
    // taken for a placeholder.
    const QString text = QStringLiteral("The file\r\n%1\r\nwas not read: the program shows the defaults in its place, not what "
                                        "it holds.%2\r\n\r\nWrite %3 over the file?")
                             .arg(QDir::toNativeSeparators(path), common::GoodCopyNote(path), what);
    return dialogs::MsgBox(text, dialogs::vbYesNo + dialogs::vbExclamation + dialogs::vbDefaultButton2, dialogs::AppTitle()) ==
           dialogs::vbYes;
}

}  // namespace core
