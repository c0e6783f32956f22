#pragma once
// For harnesses of readers that go through the program's controls and dialogs: one offscreen
// application for the whole run, and scripted dialogs, so no message box waits for an answer.
#include "platform/dialogs/scripteddialogs.h"

#include <QApplication>

#include <cstdlib>

namespace fuzzing {

// Call first in every input; returns the dialogs, cleared of the last input's records.
inline dialogs::ScriptedDialogs& Application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static dialogs::ScriptedDialogs* scripted = new dialogs::ScopedScriptedDialogs;  // installed for the run
    scripted->Clear();
    return *scripted;
}

}  // namespace fuzzing
