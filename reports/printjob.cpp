/*
 * Holds one process-wide flag for the life of a print job, so that jobs cannot overlap. The
 * constructor takes the flag and the wait cursor, the caller then draws and calls Finish, and the
 * destructor gives both back. Finish alone does not free the flag: the next job is refused until
 * this object is destroyed.
 */
#include "reports/printjob.h"

#include "platform/dialogs/dialogs.h"
#include "platform/print/printer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

namespace reports {
namespace {
constexpr int kNotWholeShown = 8;
bool& RunningFlag() {
    static bool running = false;
    return running;
}
}  // namespace

bool PrintJob::Running() { return RunningFlag(); }

bool PrintJob::RefuseIfRunning(const print::Printer& printer) {
    if (!RunningFlag() && !printer.JobOpen()) return false;
    dialogs::MsgBox(QString::fromLatin1(kPrintBusyText), dialogs::vbExclamation);
    return true;
}

PrintJob::PrintJob(print::Printer& printer, const QString& title) : printer_(printer) {
    if (RefuseIfRunning(printer_)) {
        refused_ = true;
        return;
    }
    RunningFlag() = true;
    printer_.SetJobTitle(title);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

PrintJob::~PrintJob() {
    // A refused job took neither flag nor cursor; releasing them here would undo the running
    // job's.
    if (refused_) return;
    if (!finished_) printer_.KillDoc();
    QGuiApplication::restoreOverrideCursor();
    RunningFlag() = false;
}

bool PrintJob::Finish() {
    if (refused_ || finished_) return false;
    // Set before EndDoc so the destructor won't call KillDoc on an ended job.
    finished_ = true;
    const bool drawn = printer_.JobOpen();  // the job opens with the first thing drawn
    const bool ok = printer_.EndDoc();
    if (!drawn) {
        dialogs::MsgBox(QString::fromLatin1(kNothingToPrintText), dialogs::vbInformation);
        return false;
    }
    // A cancelled job returns false without a message.
    if (!ok && printer_.JobFailed())
        dialogs::MsgBox(dialogs::FailureText(QString::fromLatin1(kPrintFailedText), printer_.LastError()), dialogs::vbExclamation);
    if (ok && !printer_.NotWhole().isEmpty()) {
        // Said of the printout the operator holds: which texts are not whole on it.
        QStringList shown = printer_.NotWhole().mid(0, kNotWholeShown);
        // Ten texts show as eight and the dots; exactly eight show without dots.
        if (printer_.NotWhole().size() > kNotWholeShown) shown << QStringLiteral("...");
        dialogs::MsgBox(QString::fromLatin1(kNotWholeText) + QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n")),
                        dialogs::vbExclamation);
    }
    return ok;
}

}  // namespace reports
