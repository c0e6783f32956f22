#pragma once
// Reports a run-time error caught by a procedure's error path: keeps a stack of procedure names,
// rewrites a one-record error log, shows a critical box, and lets a listener cancel the handling.
// Optionally traces every Push to "trace.log" in the program folder.
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace common {
class VbError;
}

class CErrHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Destination READ Destination WRITE setDestination)
    Q_PROPERTY(bool DisplayMsgOnError READ DisplayMsgOnError WRITE setDisplayMsgOnError)
    Q_PROPERTY(bool IncludeExpandedInfo READ IncludeExpandedInfo WRITE setIncludeExpandedInfo)
    Q_PROPERTY(int MaxProcStackItems READ MaxProcStackItems WRITE setMaxProcStackItems)
    Q_PROPERTY(bool TraceExecution READ TraceExecution WRITE setTraceExecution)

public:
    // The error number given to a Destination that is not text.
    static constexpr int32_t kInvalidObjectType = -2147220504;
    // The number of a word the program records because no box could carry it (LogUntold).
    static constexpr int32_t kToldInLog = -2147220503;
    // The operation named in such a record.
    static constexpr const char* kSessionEndOperation = "Session End";

    explicit CErrHandler(QObject* parent = nullptr);
    ~CErrHandler() override;

    // The log file; by default "ERRORS.TXT" in the data folder.
    QString Destination() const { return destination_; }
    void setDestination(const QString& path) { destination_ = path; }
    // Refuses (common::VbError kInvalidObjectType) a value that is not text; the old value stays.
    void setDestination(const QVariant& value);
    bool DisplayMsgOnError() const { return displayMsg_; }
    void setDisplayMsgOnError(bool on) { displayMsg_ = on; }
    bool IncludeExpandedInfo() const { return expandedInfo_; }
    void setIncludeExpandedInfo(bool on) { expandedInfo_ = on; }
    int16_t MaxProcStackItems() const { return maxItems_; }
    // Re-creates the stack empty for the new bound; the depth keeps its value.
    void setMaxProcStackItems(int16_t n);
    bool TraceExecution() const { return traceFile_ != nullptr; }
    // True starts a new "trace.log" (closing one already open); False stops the writing.
    void setTraceExecution(bool on);

    QString AppTitle;
    QString CurrentOperation;
    int32_t ErrorNumber() const { return errorNumber_; }
    int32_t ErrorLine() const { return errorLine_; }
    QString ErrorString() const { return errorString_; }
    QString ErrorProc() const { return errorProc_; }
    int16_t Depth() const { return depth_; }

    // Deletes the log; False when an old log is still there afterwards.
    bool ClearLog();
    // Handles an error: records it, raises BeforeHandlerCalled, writes the log, shows the box, raises
    // AfterHandlerCalled. Neither pops the stack nor clears anything.
    void HandleError(int32_t number, const QString& description, int32_t line = 0);
    void HandleError(const common::VbError& e, int32_t line = 0);
    // A word no box could carry at the session's end: recorded (and handled) as error kToldInLog in
    // `procedure`, during the operation kSessionEndOperation; the stack and the operation under way are
    // as they were afterwards.
    void LogUntold(const QString& procedure, const QString& text);
    // Raises common::VbError Overflow when the depth would pass 32767.
    void Push(const QString& strProc);
    // Leaving the outermost procedure ends the operation under way: CurrentOperation is cleared.
    void Pop();

    // The text of the box for the last handled error.
    QString MessageText() const;

signals:
    // Connect directly: a listener sets Cancel to stop the handling.
    void BeforeHandlerCalled(bool& Cancel);
    void AfterHandlerCalled();

private:
    QString CurrentProc() const;
    void LogToFile();

    QString destination_;
    bool displayMsg_ = true;
    bool expandedInfo_ = true;
    int16_t maxItems_ = 100;
    QStringList stack_;  // levels 1..maxItems_ at 0..maxItems_-1
    int16_t depth_ = 0;
    std::unique_ptr<QFile> traceFile_;
    int32_t errorNumber_ = 0;
    int32_t errorLine_ = 0;
    QString errorString_;
    QString errorProc_;
};
