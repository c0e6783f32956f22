#pragma once
// The file name proposed for a finished test: month character ("1".."9", "A".."C"), day "dd", last
// digit of the year, hour "hh", minute "nn" and ".CYC" or ".VLT"; made unique in the data folder by
// moving on a minute at a time (and over midnight to the next day).
#include <QDate>
#include <QString>
#include <QTime>

namespace checkinfo {

QString ProposedTestFileName(const QDate& date, const QTime& time, bool cycleTest);

// Advances fileName until no file of that name is in folder; fileDate moves on a day when the minute
// passes 23:59. The date part of a changed name comes from fileDate. A folder that does not exist
// holds no file, so the name stands.
void CheckFileName(QString& fileName, QDate& fileDate, const QTime& fileTime, const QString& folder, bool cycleTest);

// NewFileName: the proposal for the current date and time, made unique in folder.
QString NewFileName(const QDateTime& now, const QString& folder, bool cycleTest);

}  // namespace checkinfo
