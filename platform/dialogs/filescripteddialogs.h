#pragma once
// The scripted provider fed from a file, for whole-program runs: MORVANEL_DIALOG_SCRIPT names a file of
// answers, one a line ("Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", a number, or
// "text:<file name>" for a file or folder dialog); every request is appended to MORVANEL_DIALOG_LOG
// (default: the script's name + ".log") as one line: kind, title, icon, text and answer separated by
// tabs, with line breaks in the text written as "\n".
#include "platform/dialogs/scripteddialogs.h"

namespace dialogs {

class FileScriptedDialogs : public ScriptedDialogs {
public:
    explicit FileScriptedDialogs(const QString& scriptPath);

protected:
    void OnRecord(const Record& r) override;

private:
    QString logPath_;
};

}  // namespace dialogs
