#pragma once
// Small helpers shared by the program's windows: trace messages, file and folder dialogs, shell file
// operations, window placement, elapsed-time text, first-line tests, waits and text-box lines.
#include "common/paths.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class QTextEdit;
class QPlainTextEdit;

namespace basMorvanel {

// Where a trace message goes when ShowDebugMessageBox is clear: the main window sets its caption.
void SetCaptionHook(std::function<void(const QString&)> hook);
// Shows the message when DebugLevel is 50, or equals a level from 1 to 5: in a box nothing waits for
// (the latest trace in place of the one before), or in the caption.
void DebugMessage(const QString& message, int32_t level);

using common::DirectoryExists;  // the path helpers of common/paths.h
// Ctrl+F4 (shift 2, key 115) shows the save-test dialog through the hook set by its owner.
void SetSaveTestInfoHook(std::function<void()> hook);
void ShortcutKeyHandler(int16_t keyCode, int16_t shift);

// The folder browser, starting in `start` when given; empty when cancelled.
QString BrowseForDirectory(QWidget* owner, const QString& prompt, const QString& start = QString());
// The open or save dialog with a "|"-separated filter; empty when cancelled.
QString ShowFileDialog(bool open, const QString& initialFolder, const QString& filter, int16_t filterIndex,
                       const QString& defaultExt = QString());

// 3725 gives "001:02:05".
QString FormatElapsedTime(int32_t seconds);
// True when the file exists and its first line contains the text (case-sensitive).
bool FirstLineContains(const QString& path, const QString& text);

enum ShellOperation : int32_t { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3 };
// Results: 0 done, 7 cancelled by the user (no message); any other value was reported in a box.
// A delete moves the file to the trash; without a trash nothing is deleted.
void ShellFileOperation(const QString& source, const QString& target, int32_t& result, int32_t operation);

// Waits while window events run; returns at once for 0 or less, and as soon as the program unloads.
void WaitSeconds(float seconds);

// Line n (from 0) of a text box, at most 200 characters. A rich-text box gives each line but the last
// with its CR LF; a plain one without.
QString GetTextBoxLine(int32_t line, const QTextEdit& box);
QString GetTextBoxLine(int32_t line, const QPlainTextEdit& box);
int32_t GetTextBoxLineCount(const QTextEdit& box);
int32_t GetTextBoxLineCount(const QPlainTextEdit& box);

// Puts the window into or out of the topmost band; non-zero on success.
int16_t SetTopMost(QWidget* window, bool onTop);
bool RunningInIDE();
void CenterForm(QWidget* window);

using common::CheckFileExt;
using common::ParseDirectory;
// Moves a tool window to the main window's top right.
void MoveToolBox(QWidget* mainWindow, QWidget* toolWindow);

}  // namespace basMorvanel
