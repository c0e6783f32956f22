#pragma once
// A dialog provider for tests: records every request and answers from a script.
#include "platform/dialogs/dialogs.h"

#include <QList>
#include <QQueue>
#include <functional>

class QDialog;

namespace dialogs {

struct Record {
    QString kind;   // "msgbox", "open", "save", "folder", "color", "font", "print", "input", "modal"
    QString title;
    QString icon;   // for message boxes, IconName of the style
    QString text;   // the prompt, or the dialog's title / class name; for "input" the prompt
    int style = 0;
    int answer = 0;
};

class ScriptedDialogs : public Provider {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queued answers, taken in order. A message box without a queued answer takes its first
    // button (OK, Yes, Abort, Retry); a file or folder request without one is cancelled; a modal
    // window without one is rejected.
    void QueueAnswer(int answer) { answers_.enqueue(answer); }
    void QueueText(const QString& text) { texts_.enqueue(text); }
    // A handler for modal windows run through common::ExecModal: gets the dialog, returns its result.
    void QueueModal(std::function<int(QDialog&)> handler) { modals_.enqueue(std::move(handler)); }

    const QList<Record>& Records() const { return records_; }
    QList<Record> MessageBoxes() const;
    // The prompts of the message boxes, in order.
    QStringList MessageTexts() const;
    void Clear() { records_.clear(); }

    int MsgBox(const QString& prompt, int style, const QString& title) override;
    QString OpenFile(const FileRequest& r) override;
    QString SaveFile(const FileRequest& r) override;
    QString BrowseFolder(const QString& title, const QString& start) override;
    bool ChooseColor(uint32_t& ole) override;
    bool ChooseFont(QFont& font) override;
    bool PrintSetup(PrintChoices& choices) override;
    // Takes the next queued text as typed and OK (an empty one too); none queued: cancelled.
    bool InputText(const QString& prompt, const QString& title, QString& text) override;
    // Recorded as a message box (answered OK at once: nothing waits for it) and kept open until its
    // owner or CloseNotices closes it; its text follows SetText.
    std::shared_ptr<Notice> ShowNotice(const QString& prompt, int style, const QString& title) override;
    // The texts of the notices open now, in the order shown.
    QStringList OpenNotices() const;
    // How many notices were shown, open or closed since.
    int NoticesShown() const { return static_cast<int>(notices_.size()); }
    // The operator's OK on every notice open.
    void CloseNotices();
    int RunModal(QDialog& d);

protected:
    // Called with each record as it is made.
    virtual void OnRecord(const Record&) {}

private:
    void Add(Record r);
    QString TakeText(const QString& kind, const QString& title);
    QList<Record> records_;
    QQueue<int> answers_;
    QQueue<QString> texts_;
    QQueue<std::function<int(QDialog&)>> modals_;
    struct ScriptedNotice;
    QList<std::shared_ptr<ScriptedNotice>> notices_;
};

// True when every line break of a message text is CR LF: a lone CR or LF breaks no line in a box.
bool BreaksAreCrLf(const QString& text);

// Installs a ScriptedDialogs (and its modal runner) for the lifetime of the object.
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs() override;

private:
    Provider* previous_;
    std::function<int(QDialog&)> previousRunner_;
};

}  // namespace dialogs
