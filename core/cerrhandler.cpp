/*
 * Tracks which procedure is running and turns a caught error into a log record and a message box.
 * Push and Pop keep a depth and a bounded list of names, and must be paired by the callers.
 * HandleError first copies the error and the current procedure into fields; LogToFile and
 * MessageText then build their text from those fields and the stack, so they describe the latest
 * error. Tracing is separate: while its file is open, Push adds a line to it.
 */
#include "core/cerrhandler.h"

#include "core/basmorvanel.h"
#include "common/paths.h"
#include "common/programversion.h"
#include "common/vberror.h"
#include "common/vbtext.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <limits>
#include <utility>

namespace {

QString ProgramFolder() {
    return basMorvanel::AppPath.isEmpty() ? QCoreApplication::applicationDirPath() : basMorvanel::AppPath;
}

// The general date form: the locale's short date and its time with seconds.
QString GeneralDate(const QDateTime& t) {
    const QLocale loc = QLocale::system();
    QString timeFormat = loc.timeFormat(QLocale::ShortFormat);
    // A short time such as "HH:mm" becomes "HH:mm:ss", and "h:mm AP" becomes "h:mm:ss AP"; a
    // format that already has seconds is left as it is.
    if (!timeFormat.contains(QLatin1String("ss"))) timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(t.time(), timeFormat);
}

// A field of the log on its one line: a line break inside it reads as a blank.
QString OneLine(const QString& text) {
    // A run of breaks is matched as one, so CR LF gives one blank, not two.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

// Gives the type number quoted when setDestination refuses a value: an Int gives 3, so the message
// ends in 3. Types without a case of their own give 9.
int VarType(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::UnknownType: return 0;
        case QMetaType::Nullptr: return 1;
        case QMetaType::Short: return 2;
        case QMetaType::Int: return 3;
        case QMetaType::Float: return 4;
        case QMetaType::Double: return 5;
        case QMetaType::QDate:
        case QMetaType::QDateTime: return 7;
        case QMetaType::QString: return 8;
        case QMetaType::Bool: return 11;
        case QMetaType::UChar: return 17;
        case QMetaType::LongLong: return 20;
        default: return 9;
    }
}

}  // namespace

CErrHandler::CErrHandler(QObject* parent) : QObject(parent) {
    // The path is fixed here; a later change of AppPath does not move the log, while the trace
    // file's folder is looked up each time tracing starts.
    destination_ = common::JoinPath(ProgramFolder(), QStringLiteral("ERRORS.TXT"));
    // Fills stack_ to match maxItems_. Without this the list would be empty while the bound is
    // already 100, and the first Push would write outside it.
    setMaxProcStackItems(100);
}

CErrHandler::~CErrHandler() = default;

void CErrHandler::setDestination(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        throw common::VbError(kInvalidObjectType, QStringLiteral("Invalid object type: ") + QString::number(VarType(value)));
    destination_ = value.toString();
}

void CErrHandler::setMaxProcStackItems(int16_t n) {
    maxItems_ = n;
    stack_ = QStringList();
    // Push assigns by index, so the list must hold a slot for each level up to the bound. Zero or
    // a negative bound keeps no names, and the depth is still counted.
    for (int i = 0; i < n; ++i) stack_ << QString();
}

void CErrHandler::setTraceExecution(bool on) {
    if (!on) {
        traceFile_.reset();
        return;
    }
    traceFile_.reset();  // a second start closes the first file
    const QString path = common::JoinPath(ProgramFolder(), QStringLiteral("trace.log"));
    // The file is opened for appending, so an old trace left in place would be continued.
    QFile::remove(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        dialogs::MsgBox(dialogs::FailureText(QStringLiteral("The trace file was not opened."),
                                             QStringLiteral("Error: 75. ") + file->errorString()),
                        dialogs::vbOKOnly,
                        QStringLiteral("TraceExecution"));
        return;
    }
    // The member is set after a successful open, so a non-null traceFile_ means that tracing is
    // on; Push and TraceExecution rely on this.
    traceFile_ = std::move(file);
}

bool CErrHandler::ClearLog() {
    if (QFile::exists(destination_)) QFile::remove(destination_);
    // The file's absence decides, not the outcome of the removal, so a log that never existed
    // counts as cleared.
    return !QFile::exists(destination_);
}

void CErrHandler::Push(const QString& strProc) {
    // The 16-bit depth cannot pass its limit: Overflow, the stack unchanged.
    if (depth_ == std::numeric_limits<int16_t>::max()) throw common::VbError::MakeOverflow();
    ++depth_;
    // Deeper levels are counted without a name: with a bound of 100 the 101st Push raises the
    // depth to 101 and stores nothing, so the matching Pop still balances.
    if (depth_ <= maxItems_) stack_[depth_ - 1] = strProc;
    if (traceFile_) {
        traceFile_->write(vb::ToCp1252(strProc + QStringLiteral("\r\n")));
        // Flushed at each entry, so the trace reaches the last procedure entered even if the
        // program ends abruptly.
        traceFile_->flush();
    }
}

void CErrHandler::Pop() {
    // Levels past the bound have no slot to clear. At depth 0 an extra Pop changes nothing.
    if (depth_ >= 1 && depth_ <= maxItems_) stack_[depth_ - 1].clear();
    if (depth_ == 1) CurrentOperation.clear();
    if (depth_ > 0) --depth_;
}

void CErrHandler::LogUntold(const QString& procedure, const QString& text) {
    const QString operation = std::exchange(CurrentOperation, QString::fromLatin1(kSessionEndOperation));
    // HandleError takes the procedure's name from the top of the stack, so it has to be pushed
    // first.
    Push(procedure);
    HandleError(kToldInLog, text);
    Pop();
    // Must follow Pop, which clears CurrentOperation when the stack was empty before this call.
    CurrentOperation = operation;
}

QString CErrHandler::CurrentProc() const {
    // Past the bound the name is empty; the last name kept would belong to an outer procedure.
    if (depth_ < 1 || depth_ > maxItems_) return QString();
    return stack_[depth_ - 1];
}

void CErrHandler::HandleError(const common::VbError& e, int32_t line) { HandleError(e.Number(), e.Description(), line); }

void CErrHandler::HandleError(int32_t number, const QString& description, int32_t line) {
    // Filled before the signal, so a listener can read the error while deciding. They keep these
    // values after a cancel too.
    errorNumber_ = number;
    errorLine_ = line;
    errorString_ = description;
    errorProc_ = CurrentProc();
    if (AppTitle.isEmpty()) AppTitle = basMorvanel::AppTitle;
    bool cancel = false;
    emit BeforeHandlerCalled(cancel);
    // A cancel skips the log, the box and AfterHandlerCalled alike.
    if (cancel) return;
    LogToFile();
    if (displayMsg_) {
        QApplication::beep();
        dialogs::MsgBox(MessageText(), dialogs::vbOKOnly | dialogs::vbCritical, AppTitle);
    }
    emit AfterHandlerCalled();
}

QString CErrHandler::MessageText() const {
    QStringList lines;
    lines << QStringLiteral("The following error has occurred in procedure: ");
    lines << errorProc_ + QStringLiteral(" on line ") +
                 (errorLine_ == 0 ? QStringLiteral("<unknown>") : QString::number(errorLine_));
    lines << QStringLiteral("Error (") + QString::number(errorNumber_) + QStringLiteral(") ") + errorString_;
    if (!CurrentOperation.isEmpty()) lines << QStringLiteral("Current Operation: ") + CurrentOperation;
    return lines.join(QStringLiteral("\r\n"));
}

void CErrHandler::LogToFile() {
    QStringList lines;
    lines << AppTitle + QStringLiteral(" Application Error Information");
    lines << QString(36, QLatin1Char('='));
    lines << QStringLiteral("Current Time   : ") + GeneralDate(QDateTime::currentDateTime());
    // Breaks are folded before the cut, so the 255 characters are counted on the text as logged.
    lines << QStringLiteral("Error String   : ") + OneLine(errorString_).left(255);
    lines << QStringLiteral("Error Number   : ") + QString::number(errorNumber_);
    lines << QStringLiteral("Error Line     : ") + QString::number(errorLine_);
    lines << QStringLiteral("Error Procedure: ") + OneLine(errorProc_);
    lines << QString();
    lines << QStringLiteral("Procedure Stack");
    lines << QString(15, QLatin1Char('-'));
    // At depth 120 with a bound of 100, the 100 outermost names are listed.
    const int kept = std::min<int>(depth_, maxItems_);
    // Each level is indented two blanks further: level 3 reads "03", six blanks and the name.
    for (int level = 1; level <= kept; ++level)
        lines << QStringLiteral("%1").arg(level, 2, 10, QLatin1Char('0')) + QString(2 * level, QLatin1Char(' ')) +
                     stack_[level - 1];
    lines << QString();
    if (!CurrentOperation.isEmpty()) lines << QStringLiteral("Current Operation: ") + OneLine(CurrentOperation);
    if (expandedInfo_) {
        lines << QString() << QStringLiteral("Additional Information") << QString(22, QLatin1Char('-'));
        lines << QStringLiteral("Current Directory: ") + QDir::currentPath();
        lines << QStringLiteral("App Title: ") + basMorvanel::AppTitle;
        lines << QStringLiteral("App CompanyName: ") + QLatin1String(common::kCompanyName);
        lines << QStringLiteral("App Major: ") + QString::number(common::kProgramMajorVersion);
        lines << QStringLiteral("App Minor: ") + QString::number(common::kProgramMinorVersion);
        lines << QStringLiteral("App Revision: ") + QString::number(common::kProgramRevision);
        lines << QStringLiteral("App Path: ") + ProgramFolder();
        lines << QStringLiteral("App ProductName: ") + QCoreApplication::applicationName();
    }
    QString text;
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    // When the old log cannot be removed the record is appended to it; a log that cannot be written
    // is skipped.
    QFile::remove(destination_);
    QFile f(destination_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // The file is opened without text mode, so the CR LF pairs are written as they stand.
    f.write(vb::ToCp1252(text));
}
