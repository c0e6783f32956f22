#pragma once
// The one seam for message boxes and common dialogs. The program calls only these functions; the
// provider behind them is the Qt one at run time and a scripted one in tests (or from the file named
// by MORVANEL_DIALOG_SCRIPT).
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QFont;
class QPrinter;
class QWidget;

namespace dialogs {

struct PrintChoices;

// MsgBox styles and answers, with the classic values.
enum Style : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbSystemModal = 4096,
};
enum Answer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// File dialog request: filter in Qt form ("Text (*.txt);;All (*.*)"), see QtFilter.
struct FileRequest {
    QString title;
    QString folder;
    QString fileName;
    QString filter;
    int filterIndex = 1;  // 1-based, as the original
    QString defaultExt;
};

// A message box that nothing waits for (ShowNotice): its owner changes its text or closes it.
class Notice {
public:
    virtual ~Notice() = default;
    virtual void SetText(const QString& prompt) = 0;
    virtual void Close() = 0;
    // Still shown (the operator has not closed it, nor its owner).
    virtual bool IsOpen() const = 0;
};

// The seam's news: a box (a message box, a notice, a file, colour, font, print or input dialog) opens
// now, before the provider shows it. A window that stands over the program's own (the start-up
// splash) makes way for it.
class BoxNews : public QObject {
    Q_OBJECT
signals:
    void Opening();
};
BoxNews& Boxes();

class Provider {
public:
    virtual ~Provider() = default;
    virtual int MsgBox(const QString& prompt, int style, const QString& title) = 0;
    // Empty text when cancelled.
    virtual QString OpenFile(const FileRequest& r) = 0;
    virtual QString SaveFile(const FileRequest& r) = 0;
    virtual QString BrowseFolder(const QString& title, const QString& start) = 0;
    // Colour as an OLE colour; false when cancelled.
    virtual bool ChooseColor(uint32_t& ole) = 0;
    virtual bool ChooseFont(QFont& font) = 0;
    // Print Setup over the choices in force; on OK they take what was chosen.
    virtual bool PrintSetup(PrintChoices& choices) = 0;
    // A line of text typed in answer to `prompt`, starting from `text`; false when cancelled.
    virtual bool InputText(const QString& prompt, const QString& title, QString& text) = 0;
    virtual std::shared_ptr<Notice> ShowNotice(const QString& prompt, int style, const QString& title) = 0;
};

// The functions the program calls. A box shows each run of NUL characters in its text as a mark
// ("<NUL>", "<198 NUL bytes>").
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
QString OpenFile(const FileRequest& r);
// A name holding * or ? is refused (told, and the save ends as cancelled).
QString SaveFile(const FileRequest& r);
QString BrowseFolder(const QString& title, const QString& start = QString());
bool ChooseColor(uint32_t& ole);
bool ChooseFont(QFont& font);
// Print Setup over the choices in force (the PDF file among them is offered for "Print to File (PDF)"
// whatever printer prints); true for OK, the choices then those in force.
bool PrintSetup(PrintChoices& choices);
// Asks for a line of text (an input box with OK and Cancel), starting from `text`, which takes what was
// typed; false, `text` unchanged, when cancelled or refused after the end of the session.
bool InputText(const QString& prompt, QString& text, const QString& title = QString());
// Asks for a whole number from `lowest` to `highest`, starting from `start`: anything else typed is
// refused with a box that says what it takes, and asked again. None when cancelled.
std::optional<int> InputWholeNumber(const QString& prompt, int lowest, int highest, int start, const QString& title = QString());
// A message box shown without a modal loop: the program goes on under it and no duty waits for its
// OK (the stop, the end of a test, the pump's run-on). Null at the session's end (none shows then).
std::shared_ptr<Notice> ShowNotice(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
// True when the widget lies inside one of the dialogs this layer opens from the platform (a message
// box, a file, font, colour, print or page dialog): its boxes keep their own input rules.
bool InPlatformDialog(const QWidget* w);

// The end of the user's session (a log-off or shutdown) before the program can unload: every message
// box and modal dialog open now ends as if closed without a button, and every later one (message box,
// modal dialog, file, folder, colour, font or print dialog) takes that answer, or a cancel, at once
// without showing (common::ShowModal). SetSessionEnding(false) shows them again.
void SetSessionEnding(bool ending);
bool SessionEnding();
// Ends every pop-up menu and every message box and modal dialog open now, the innermost first, each
// with the answer Esc gives: a message box's escape button (its safe button where Esc gives none; the
// program's own boxes end without a button), a dialog's item edits dropped and a reject. One whose
// own close asks a question first ends all the same.
void EndOpenWindows();
// The answer of a box of this style closed without a button (Esc, the close button): Cancel for a
// box with Cancel and for a Yes/No box, so that neither answer is taken; else its first button.
int ClosedAnswer(int style);

// The application title used when a box has no title.
void SetAppTitle(const QString& title);
QString AppTitle();

// Installs a provider (ownership stays with the caller); nullptr restores the default (Qt, or the
// file-scripted one when MORVANEL_DIALOG_SCRIPT is set).
void SetProvider(Provider* p);
Provider& InstalledProvider();

// When MORVANEL_DIALOG_SCRIPT names a file, routes modal windows through the file-scripted provider
// too (message boxes and common dialogs already use it). Called once by the program at start-up.
void InstallFromEnvironment();

// The font dialog's title when it opens on a font that is not installed.
QString FontNotInstalledTitle(const QString& family);

// A "|"-separated filter ("Text Files (*.txt)|*.txt|All|*.*") in Qt's form.
QString QtFilter(const QString& barSeparated);

// A failure box's text: what failed first ("The cycle options were not saved."), then the reason on
// the next line; the headline alone when there is no reason.
QString FailureText(const QString& headline, const QString& reason);

// The kind of an icon in a MsgBox style, as text: "critical", "question", "exclamation", "information", "".
QString IconName(int style);

}  // namespace dialogs
