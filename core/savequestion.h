#pragma once
// The one rule of every "Do you want to save the changes you / made to the ...?" question: a save
// that fails, or Esc or the close button on the question, stops the action that asked (New, Open, a
// page change, a download, Exit), so the edits stay where they are, still marked as changed, and the
// next such action asks again. No drops the edits for good: the page shows the saved values again,
// also at the exit, while what the program changed while running (the drive's answers, a learned
// value) stays in force. At the exit the operator may leave anyway after a failed save, told that
// the changes will be lost.
#include <QString>

#include <functional>

namespace core {

enum class SaveAnswer {
    Saved,       // Yes, and the save worked
    Discarded,   // No: the caller drops the edits (reads the file back)
    Cancelled,   // Esc or the close button: the action that asked stops, the edits stay marked
    Failed,      // Yes, and the save failed: the action that asked stops
    LeftAnyway,  // at the exit, the save failed and the operator chose to leave without it
};

// What a save's write came to. Declined: the operator said No to writing over a file not read
// (MayWriteOverUnread); nothing was written and nothing failed.
enum class WriteResult { Written, Declined, Failed };
inline WriteResult WrittenIf(bool written) { return written ? WriteResult::Written : WriteResult::Failed; }

struct SaveQuestion {
    QString subject;                     // "screen", "Parameters", "File", ...: "made to the <subject>?"
    std::function<WriteResult()> save;   // on failure it has told the operator why
    bool exiting = false;                // the action is the program's exit
    std::function<void()> afterQuestion; // runs once the question is answered, before the save
};

// Asks the question (Yes/No, question icon, the application title) and saves on Yes. Ask it only
// when there are changes.
SaveAnswer AskToSave(const SaveQuestion& q);

// Where a question that the session's end closed is told, as the save-test dialog's is: the error log.
// Unset, it goes to the program's warnings.
void SetSessionEndLog(std::function<void(const QString&)> log);

// The action that asked goes ahead.
inline bool GoesAhead(SaveAnswer a) { return a != SaveAnswer::Failed && a != SaveAnswer::Cancelled; }
// The changes are settled (saved or dropped): their mark may be cleared. A failed save keeps it, also
// when the operator leaves anyway, so that an exit he then stops asks again; so does a cancel.
inline bool Settled(SaveAnswer a) { return a == SaveAnswer::Saved || a == SaveAnswer::Discarded; }

// A save onto a file in use that was not read in this run (common::FileNotRead): what the program shows
// of it is the defaults, not what it holds, so the save asks first, naming the file and its good copy
// (Yes/No, No the default; Esc and the close button answer No). True when the save may write: the
// file was read, or the operator answered Yes. `what` names what the save writes ("the cycle options").
// A save that this stops returns WriteResult::Declined: AskToSave answers Cancelled, not Failed.
bool MayWriteOverUnread(const QString& path, const QString& what);

}  // namespace core
