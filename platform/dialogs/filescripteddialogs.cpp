/*
 * Reads a list of prepared answers from a text file and queues them in file order for the scripted
 * provider it derives from, then appends a line to a log for each request recorded. The log path
 * is settled before the script is opened, so recording works even when the script can't be read.
 * InstallFromEnvironment then routes modal dialogs to that provider.
 */
#include "platform/dialogs/filescripteddialogs.h"

#include "common/modal.h"

#include <QFile>
#include <QTextStream>

namespace dialogs {

FileScriptedDialogs::FileScriptedDialogs(const QString& scriptPath) {
    logPath_ = qEnvironmentVariable("MORVANEL_DIALOG_LOG");
    if (logPath_.isEmpty()) logPath_ = scriptPath + QStringLiteral(".log");
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    static const QList<QPair<QString, int>> names = {
        {QStringLiteral("ok"), vbOK}, {QStringLiteral("cancel"), vbCancel}, {QStringLiteral("abort"), vbAbort},
        {QStringLiteral("retry"), vbRetry}, {QStringLiteral("ignore"), vbIgnore}, {QStringLiteral("yes"), vbYes},
        {QStringLiteral("no"), vbNo}};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("text:"))) {
            QueueText(line.mid(5));
            continue;
        }
        bool ok = false;
        // A number is tried first and a name second, so "6" and "yes" both end as an integer; a
        // line that is neither queues nothing.
        int answer = line.toInt(&ok);
        for (const auto& n : names)
            if (line.compare(n.first, Qt::CaseInsensitive) == 0) {
                answer = n.second;
                ok = true;
            }
        if (ok) QueueAnswer(answer);
    }
}

void FileScriptedDialogs::OnRecord(const Record& r) {
    QFile f(logPath_);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QString text = r.text;
    // Carriage returns go first, so a CR LF pair becomes a single "\n" mark and the record stays
    // on one line.
    text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QTextStream(&f) << r.kind << '\t' << r.title << '\t' << r.icon << '\t' << text << '\t' << r.answer << '\n';
}

void InstallFromEnvironment() {
    if (qEnvironmentVariable("MORVANEL_DIALOG_SCRIPT").isEmpty()) return;
    auto* p = dynamic_cast<ScriptedDialogs*>(&InstalledProvider());
    // The runner keeps a bare pointer, so the provider must outlive it.
    if (p) common::SetModalRunner([p](QDialog& d) { return p->RunModal(d); });
}

}  // namespace dialogs
