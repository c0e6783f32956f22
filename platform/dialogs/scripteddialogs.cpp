/*
 * Stands in for real dialogs by answering requests from three queues filled beforehand: button
 * answers, texts and modal handlers. Requests of different kinds draw on the same queue, so a
 * script must queue its entries in the order the dialogs will appear. Each request passes through
 * Add, which keeps the record and then tells the OnRecord hook. The scoped variant puts itself in
 * place as provider and modal runner, and puts the former ones back when it ends.
 */
#include "platform/dialogs/scripteddialogs.h"

#include "common/modal.h"

#include <QDialog>
#include <QFont>

namespace dialogs {
namespace {
// The low three bits of a style hold the button set, the higher ones the icon and other flags. A
// style of 36 (vbYesNo 4 + vbQuestion 32) masks to 4 and gives vbYes.
int FirstButton(int style) {
    switch (style & 0x7) {
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNoCancel:
        case vbYesNo: return vbYes;
        case vbRetryCancel: return vbRetry;
        default: return vbOK;
    }
}
}  // namespace

ScriptedDialogs::ScriptedDialogs() = default;
ScriptedDialogs::~ScriptedDialogs() = default;

// The record is stored before the hook runs, so an override of OnRecord already finds it last in
// Records().
void ScriptedDialogs::Add(Record r) {
    records_.append(r);
    OnRecord(records_.last());
}

QList<Record> ScriptedDialogs::MessageBoxes() const {
    QList<Record> out;
    for (const Record& r : records_)
        if (r.kind == QLatin1String("msgbox")) out << r;
    return out;
}

QStringList ScriptedDialogs::MessageTexts() const {
    QStringList out;
    for (const Record& r : MessageBoxes()) out << r.text;
    return out;
}

int ScriptedDialogs::MsgBox(const QString& prompt, int style, const QString& title) {
    const int answer = answers_.isEmpty() ? FirstButton(style) : answers_.dequeue();
    Add({QStringLiteral("msgbox"), title, IconName(style), prompt, style, answer});
    return answer;
}

// Owned jointly by the caller and notices_, so a closed notice still counts in NoticesShown.
struct ScriptedDialogs::ScriptedNotice : Notice {
    QString text;
    bool open = true;
    void SetText(const QString& prompt) override { text = prompt; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
};

std::shared_ptr<Notice> ScriptedDialogs::ShowNotice(const QString& prompt, int style, const QString& title) {
    // Takes nothing from answers_, so a notice does not shift the answers queued for message
    // boxes. The record keeps this first prompt; SetText changes the notice alone.
    Add({QStringLiteral("msgbox"), title, IconName(style), prompt, style, vbOK});
    auto notice = std::make_shared<ScriptedNotice>();
    notice->text = prompt;
    notices_ << notice;
    return notice;
}

QStringList ScriptedDialogs::OpenNotices() const {
    QStringList out;
    for (const auto& n : notices_)
        if (n->open) out << n->text;
    return out;
}

void ScriptedDialogs::CloseNotices() {
    for (const auto& n : notices_) n->open = false;
}

// An empty queued text is used up and counts as Cancel, unlike in InputText. The record's text is
// the path returned.
QString ScriptedDialogs::TakeText(const QString& kind, const QString& title) {
    const QString t = texts_.isEmpty() ? QString() : texts_.dequeue();
    Add({kind, title, QString(), t, 0, t.isEmpty() ? vbCancel : vbOK});
    return t;
}

QString ScriptedDialogs::OpenFile(const FileRequest& r) { return TakeText(QStringLiteral("open"), r.title); }
QString ScriptedDialogs::SaveFile(const FileRequest& r) { return TakeText(QStringLiteral("save"), r.title); }
QString ScriptedDialogs::BrowseFolder(const QString& title, const QString&) { return TakeText(QStringLiteral("folder"), title); }

bool ScriptedDialogs::ChooseColor(uint32_t& ole) {
    const QString t = texts_.isEmpty() ? QString() : texts_.dequeue();
    bool ok = false;
    // Read as decimal: "255" gives 255, while an empty text or "0xFF" fails, which cancels and
    // leaves ole as it was.
    const uint32_t v = t.toUInt(&ok);
    if (ok) ole = v;
    Add({QStringLiteral("color"), QString(), QString(), t, 0, ok ? vbOK : vbCancel});
    return ok;
}

bool ScriptedDialogs::ChooseFont(QFont& font) {
    const QString t = texts_.isEmpty() ? QString() : texts_.dequeue();
    if (!t.isEmpty()) font.fromString(t);
    Add({QStringLiteral("font"), QString(), QString(), t, 0, t.isEmpty() ? vbCancel : vbOK});
    return !t.isEmpty();
}

// Shares answers_ with MsgBox and leaves the choices untouched, even on OK.
bool ScriptedDialogs::PrintSetup(PrintChoices&) {
    const int answer = answers_.isEmpty() ? vbOK : answers_.dequeue();
    Add({QStringLiteral("print"), QString(), QString(), QString(), 0, answer});
    return answer == vbOK;
}

bool ScriptedDialogs::InputText(const QString& prompt, const QString& title, QString& text) {
    const bool typed = !texts_.isEmpty();
    if (typed) text = texts_.dequeue();
    Add({QStringLiteral("input"), title, QString(), prompt, 0, typed ? vbOK : vbCancel});
    return typed;
}

int ScriptedDialogs::RunModal(QDialog& d) {
    // The handler leaves the queue before it runs, so a modal opened inside it takes the next one.
    // Records made meanwhile come before this dialog's own.
    const int result = modals_.isEmpty() ? QDialog::Rejected : modals_.dequeue()(d);
    Add({QStringLiteral("modal"), d.windowTitle(), QString(), QString::fromLatin1(d.metaObject()->className()), 0, result});
    return result;
}

// The former provider is read before SetProvider replaces it. Nested scopes must end in reverse
// order, or an outer one's provider returns too early.
ScopedScriptedDialogs::ScopedScriptedDialogs() : previous_(&InstalledProvider()) {
    SetProvider(this);
    previousRunner_ = common::SetModalRunner([this](QDialog& d) { return RunModal(d); });
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() {
    SetProvider(previous_);
    // The installed runner captures this, so it must not outlive the object.
    common::SetModalRunner(previousRunner_);
}

bool BreaksAreCrLf(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each half of a pair checks its neighbour: "a\r\nb" passes, "a\n\rb" fails at the LF, and
        // an empty text passes.
        if (text[i] == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))) return false;
        if (text[i] == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r'))) return false;
    }
    return true;
}

}  // namespace dialogs
