#pragma once
// What identifies a test-data file (kind texts, the program's version, the date and time stamps,
// the version test) and the listing of a data folder: one row per accepted ".CYC" or ".VLT" file,
// reading only the header bytes the row shows.
#include "common/atomicwrite.h"
#include "common/programversion.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace records {

extern const char* const kCycleFileID;       // "Morvanel Cycle"
extern const char* const kValveTrainFileID;  // "Morvanel ValveTrain"
extern const char* const kOldValveTrainFileID;  // "Valve Train"

// "3.3": major version, a point, minor version.
QString ProgramVersionText();
// The stamps a writer puts into a header: "mm-dd-yyyy" and "hh:mm:ss" (24-hour clock).
QString DataFileDate(const QDateTime& when);
QString DataFileTime(const QDateTime& when);

// The version test of the listing and the opening: the leading number v of the trimmed text passes
// when v >= 1 and v, in single precision, <= databaseVersionNumber.
bool VersionAccepted(const QString& version, float databaseVersionNumber);

// A header date as the list shows it: "yyyy-MM-dd" when the text reads as a date (month-day-year
// with "-" or "/", or year-month-day), otherwise the trimmed text itself.
QString ListDate(const QString& headerDate);

// Puts text into *error when the caller asked for one.
inline void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// The whole content of a data file; false with a message naming the path when it cannot be read or
// is larger than any data file can be (kDataFileLimitBytes).
constexpr qint64 kDataFileLimitBytes = 512LL * 1024 * 1024;
bool ReadDataFileBytes(const QString& path, QByteArray* bytes, QString* error);

// Rewrites an open data file in place: records is the new content of its blocks from the first byte,
// and every byte of the file past them stays as it was, so the file keeps its size. Written through
// the atomic writer; false with a message naming the path when the file cannot be read or written.
bool RewriteDataFile(const QString& path, const QByteArray& records, QString* error);
// The same with the records handed to the sink a piece at a time; the bytes past them are copied
// through a small buffer, so a rewrite holds no copy of the file.
bool RewriteDataFile(const QString& path, const std::function<bool(const common::AtomicSink&)>& records,
                     QString* error);

enum class DataFileKind { Cycle, ValveTrain, OldValveTrain };

// One row of the file list.
struct DataFileRow {
    QString description;   // TestNumber, trimmed
    QString objectOfTest;  // ObjectOfTest, trimmed
    QString date;          // ListDate of the header date
    QString time;          // header time, trimmed
    QString fileType;      // "Cycle" or "ValveTrain"
    QString fileName;      // the row's key
    DataFileKind kind = DataFileKind::Cycle;
};

// The row of one file, or false when the file is no accepted data file (unknown ending, unreadable,
// short header, wrong kind text, version outside the test). Only the first bytes of the file are read.
bool ReadDataFileRow(const QString& folder, const QString& fileName, float databaseVersionNumber, DataFileRow* row);

// Every accepted data file of folder (ordinary files only, hidden ones skipped), in the order the
// file system gives; a folder that cannot be read gives an empty list.
std::vector<DataFileRow> ListDataFolder(const QString& folder, float databaseVersionNumber);

}  // namespace records
