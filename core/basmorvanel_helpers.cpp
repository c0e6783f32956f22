#include "core/basmorvanel_helpers.h"

#include "core/basmorvanel.h"
#include "core/registrysettings.h"
#include "common/aboutdialog.h"
#include "common/atomicwrite.h"
#include "core/frmsplashmessage.h"
#include "common/clock.h"
#include "common/eventwait.h"
#include "common/olecolor.h"
#include "common/paths.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace basMorvanel {

namespace {
std::function<void(const QString&)>& CaptionHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
std::function<void()>& SaveTestInfoHook() {
    static std::function<void()> hook;
    return hook;
}
constexpr int kMaxLine = 200;

// The user's freedesktop trash, made when missing; false when it cannot be had. Without this check
// the platform's trash call may put the file into folders relative to the working directory.
bool TrashAvailable() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) return false;
    const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
    return QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + QStringLiteral("/info"));
}

// Moves the file to the trash; a file that did not land in a trash's "files" folder is put back.
bool MoveToTrash(const QString& path) {
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) return false;
    const QFileInfo landed(inTrash);
    if (landed.isAbsolute() && landed.dir().dirName() == QLatin1String("files")) return true;
    QFile::rename(inTrash, path);
    return false;
}

QString LineOf(const QTextDocument* doc, int32_t line, bool withBreak) {
    if (!doc || line < 0 || line >= doc->blockCount()) return QString();
    QString text = doc->findBlockByNumber(line).text();
    if (withBreak && line < doc->blockCount() - 1) text += QStringLiteral("\r\n");
    return text.left(kMaxLine);
}
}  // namespace

void SetCaptionHook(std::function<void(const QString&)> hook) { CaptionHook() = std::move(hook); }

void DebugMessage(const QString& message, int32_t level) {
    const bool due = DebugLevel == 50 || (level >= 1 && level <= 5 && level == DebugLevel);
    if (!due) return;
    if (ShowDebugMessageBox) {
        // A trace holds nothing up: the run, its stop and its watch go on under it, and Stop is taken.
        // The latest trace takes the place of the one before.
        static std::shared_ptr<dialogs::Notice> shown;
        if (shown && shown->IsOpen()) shown->Close();
        shown = dialogs::ShowNotice(message, dialogs::vbOKOnly | dialogs::vbInformation, AppTitle);
    } else if (CaptionHook())
        CaptionHook()(message);
}

void SetSaveTestInfoHook(std::function<void()> hook) { SaveTestInfoHook() = std::move(hook); }

void ShortcutKeyHandler(int16_t keyCode, int16_t shift) {
    if (shift == 2 && keyCode == 115 && SaveTestInfoHook()) SaveTestInfoHook()();
}

QString BrowseForDirectory(QWidget* /*owner*/, const QString& prompt, const QString& start) {
    return dialogs::BrowseFolder(prompt, start);
}

QString ShowFileDialog(bool open, const QString& initialFolder, const QString& filter, int16_t filterIndex,
                       const QString& defaultExt) {
    dialogs::FileRequest r;
    r.title = open ? QStringLiteral("Open File") : QStringLiteral("Save File");
    r.folder = initialFolder.isEmpty() ? AppPath : initialFolder;
    r.filter = dialogs::QtFilter(filter);
    r.filterIndex = filterIndex;
    r.defaultExt = defaultExt;
    QString chosen = (open ? dialogs::OpenFile(r) : dialogs::SaveFile(r)).trimmed();
    // A name typed without an extension takes the default one when that names the file.
    if (open && !chosen.isEmpty() && !defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty() &&
        !QFileInfo::exists(chosen)) {
        const QString withExt = chosen + QLatin1Char('.') + defaultExt;
        if (QFileInfo::exists(common::ResolvePath(withExt))) chosen = common::ResolvePath(withExt);
    }
    return chosen;
}

QString FormatElapsedTime(int32_t seconds) {
    int32_t hours = 0, minutes = 0, rest = seconds;
    if (seconds >= 3600) {
        hours = seconds / 3600;
        rest = seconds % 3600;
    }
    if (rest >= 60) {
        minutes = rest / 60;
        rest = rest % 60;
    }
    QString text = QString::number(hours);
    if (hours >= 10 && hours <= 99)
        text = QLatin1Char('0') + text;
    else if (hours < 10 || hours > 10000)
        text = QStringLiteral("00") + text;
    text += (minutes <= 9 ? QStringLiteral(":0") : QStringLiteral(":")) + QString::number(minutes);
    text += (rest <= 9 ? QStringLiteral(":0") : QStringLiteral(":")) + QString::number(rest);
    return text;
}

bool FirstLineContains(const QString& path, const QString& text) {
    QFile f(common::ResolvePath(path));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    QByteArray line = f.readLine();
    // A lone CR ends the line as well as LF or CR LF.
    const qsizetype cr = line.indexOf('\r');
    if (cr >= 0) line.truncate(cr);
    while (line.endsWith('\n')) line.chop(1);
    return !line.isEmpty() && QString::fromLatin1(line).contains(text, Qt::CaseSensitive);
}

namespace {
constexpr int32_t kCancelled = 7;

// The copy of a copy or move: the file passed a chunk at a time through the checked atomic writer. On
// failure returns the system's error number (or -1 when there is none).
int CopyFileBytes(const QString& src, const QString& dst) {
    QFile in(src);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) return errno ? errno : -1;
    int readError = 0;
    const bool copied = common::WriteFileAtomically(dst, [&](const common::AtomicSink& write) {
        bool readFailed = false;
        if (common::CopyRest(in, write, &readFailed)) return true;
        if (readFailed) readError = errno ? errno : -1;
        return false;
    });
    if (readError != 0) return readError;
    if (!copied) return errno ? errno : -1;
    return 0;
}

// A failure's result code: the system's error number, never the code of a cancel.
int32_t FailureCode(int systemError) { return systemError > 0 && systemError != kCancelled ? systemError : 5; }

// Why a copy or move failed, in a sentence after the system's own "Operation Failed".
void ReportFailure(int systemError, const QString& src, const QString& dst, int32_t operation) {
    const QString verb = operation == FO_MOVE ? QStringLiteral("moved") : QStringLiteral("copied");
    const QString name = QFileInfo(src).fileName();
    const QString folder = QDir::toNativeSeparators(QFileInfo(dst).absolutePath());
    QString text = QStringLiteral("Operation Failed\r\n");
    if (!dst.isEmpty() && QFileInfo(dst).canonicalFilePath() == QFileInfo(src).canonicalFilePath() &&
        QFileInfo::exists(src))
        text += QStringLiteral("\"%1\" is already in the folder\r\n%2\r\nso it was not %3 there.").arg(name, folder, verb);
    else {
        text += QStringLiteral("\"%1\" could not be %2 to the folder\r\n%3").arg(name, verb, folder);
        text += systemError > 0 ? QStringLiteral("\r\nSystem error %1: %2.").arg(systemError).arg(QString::fromLocal8Bit(std::strerror(systemError)))
                                : QStringLiteral(".");
        if (operation == FO_MOVE && QFileInfo::exists(src)) text += QStringLiteral("\r\nThe file is still where it was.");
    }
    dialogs::MsgBox(text, dialogs::vbOKOnly, AppTitle);
}
}  // namespace

void ShellFileOperation(const QString& source, const QString& target, int32_t& result, int32_t operation) {
    const QString src = common::ResolvePath(source);
    QString dst = target.isEmpty() ? QString() : common::ResolvePath(target);
    if (!dst.isEmpty() && QFileInfo(dst).isDir()) dst = QDir(dst).filePath(QFileInfo(src).fileName());
    result = 0;
    int systemError = 0;
    if (!QFileInfo::exists(src)) {
        systemError = ENOENT;
    } else if (operation == FO_DELETE) {
        if (!TrashAvailable() || !MoveToTrash(src)) {
            result = FailureCode(0);
            dialogs::MsgBox(QStringLiteral("\"%1\" could not be moved to the trash, so it was not deleted.").arg(source),
                            dialogs::vbOKOnly, AppTitle);
            return;
        }
    } else if (operation == FO_COPY || operation == FO_MOVE) {
        if (QFileInfo::exists(dst)) {
            if (QFileInfo(dst).canonicalFilePath() == QFileInfo(src).canonicalFilePath()) {
                systemError = -1;  // a file cannot be copied onto itself
            } else if (dialogs::MsgBox(QStringLiteral("This folder already contains a file named \"%1\".\r\n"
                                                      "Do you want to replace it?")
                                           .arg(QFileInfo(dst).fileName()),
                                       dialogs::vbYesNo | dialogs::vbQuestion, AppTitle) != dialogs::vbYes) {
                result = kCancelled;
                return;
            }
        }
        if (systemError == 0) {
            frmSplashMessage progress;
            progress.setWindowTitle(QStringLiteral("Copying File..."));
            progress.setMessage(QStringLiteral("Copying File..."));
            progress.CenterSplashForm = true;
            progress.setProgressMin(0);
            progress.setProgressMax(2);
            progress.ShowSplashMessage();
            progress.setProgressDone(1);
            systemError = CopyFileBytes(src, dst);
            if (systemError == 0 && operation == FO_MOVE) {
                errno = 0;
                if (!QFile::remove(src)) systemError = errno ? errno : -1;
            }
            progress.setProgressDone(2);
            progress.UnloadSplashMessage();
        }
    } else {
        systemError = EINVAL;
    }
    if (systemError != 0) {
        result = FailureCode(systemError);
        ReportFailure(systemError, src, dst, operation);
    }
}

void WaitSeconds(float seconds) {
    if (seconds <= 0) return;
    common::WaitForEvents(static_cast<qint64>(std::ceil(static_cast<double>(seconds) * 1000.0)),
                          [] { return FormUnloading; });
}

QString GetTextBoxLine(int32_t line, const QTextEdit& box) { return LineOf(box.document(), line, true); }
QString GetTextBoxLine(int32_t line, const QPlainTextEdit& box) { return LineOf(box.document(), line, false); }
int32_t GetTextBoxLineCount(const QTextEdit& box) { return box.document()->blockCount(); }
int32_t GetTextBoxLineCount(const QPlainTextEdit& box) { return box.document()->blockCount(); }

int16_t SetTopMost(QWidget* window, bool onTop) {
    if (!window) return 0;
    const bool visible = window->isVisible();
    // The frame's place, as every tool window's place is kept: just after showing, the window
    // manager has not framed the window yet and its inner area's place is not known.
    const QPoint place = window->pos();
    const QSize size = window->size();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->resize(size);
        window->move(place);
        window->show();
    }
    return 1;
}

bool RunningInIDE() { return false; }

void CenterForm(QWidget* window) { common::CenterForm(window); }

void MoveToolBox(QWidget* mainWindow, QWidget* toolWindow) {
    if (!mainWindow || !toolWindow) return;
    const QRect m = mainWindow->frameGeometry();
    const int left = m.left() + m.width() - toolWindow->frameGeometry().width() - common::TwipsToPixels(100);
    toolWindow->move(left, m.top() + common::TwipsToPixels(400));
}

}  // namespace basMorvanel
