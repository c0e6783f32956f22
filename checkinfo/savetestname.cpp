/*
 * Builds a data file name from date, time and kind of test, then steps the time on until the
 * folder has no such name. Each step rebuilds the whole name and parses none. Nothing is created
 * here, so a free name can still be taken later.
 */
#include "checkinfo/savetestname.h"

#include "common/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace checkinfo {

namespace {
QString Extension(bool cycleTest) { return cycleTest ? QStringLiteral(".CYC") : QStringLiteral(".VLT"); }

QString DatePart(const QDate& d)
{
    // Letters keep the month to one character: 12 gives 'A' + 2 = 'C', so 13 December 2026 becomes
    // "C136".
    const int m = d.month();
    const QChar month = m <= 9 ? QChar(u'0' + m) : QChar(u'A' + (m - 10));
    return QString(month) + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) +
           QString::number(d.year() % 10);
}

QString Name(const QDate& d, int hour, int minute, bool cycleTest)
{
    return DatePart(d) + QStringLiteral("%1%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')) +
           Extension(cycleTest);
}

bool Taken(const QString& folder, const QString& name)
{
    // Without a folder every name counts as free and the proposal stands.
    if (folder.isEmpty())
        return false;
    return QFileInfo::exists(QDir(common::ResolvePath(folder)).filePath(name));
}
}  // namespace

QString ProposedTestFileName(const QDate& date, const QTime& time, bool cycleTest)
{
    return Name(date, time.hour(), time.minute(), cycleTest);
}

void CheckFileName(QString& fileName, QDate& fileDate, const QTime& fileTime, const QString& folder, bool cycleTest)
{
    // Counting starts from fileTime, not from the digits in fileName, so both must describe the
    // same minute.
    int hour = fileTime.hour();
    int minute = fileTime.minute();
    // The folder holds finitely many files, so a free name is always reached.
    while (Taken(folder, fileName)) {
        if (minute < 59) {
            ++minute;
        } else if (hour < 23) {
            ++hour;
            minute = 0;
        } else {
            // addDays also carries month and year: C3162359 is followed by 10170000.
            fileDate = fileDate.addDays(1);
            hour = 0;
            minute = 0;
        }
        fileName = Name(fileDate, hour, minute, cycleTest);
    }
}

QString NewFileName(const QDateTime& now, const QString& folder, bool cycleTest)
{
    QDate date = now.date();
    QString name = ProposedTestFileName(date, now.time(), cycleTest);
    CheckFileName(name, date, now.time(), folder, cycleTest);
    return name;
}

}  // namespace checkinfo
