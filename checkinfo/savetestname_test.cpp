/*
 * Checks how a test's file name is built from its date and time, and how a name already taken is
 * moved on. A table compares proposals with expected names. The second test fills a temporary
 * folder step by step, so some checks rest on files touched earlier.
 */
#include "checkinfo/savetestname.h"

#include "common/testing.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace checkinfo;

TEST(SaveTestName, ProposalFromDateAndTime)
{
    struct Case {
        QDate date;
        QTime time;
        bool cycle;
        const char* name;
    };
    // Month as one character (A to C for October to December), day, last digit of the year, then
    // hour and minute: 13 December 2026, 9:05:41 gives C, 13, 6, 0905. The seconds are dropped.
    const Case cases[] = {
        {{2026, 12, 13}, {9, 5, 41}, true, "C1360905.CYC"},
        {{2026, 10, 1}, {0, 0}, false, "A0160000.VLT"},
        {{2029, 9, 30}, {23, 59}, true, "9309" "2359.CYC"},
        {{2030, 11, 5}, {12, 7}, true, "B0501207.CYC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedTestFileName(c.date, c.time, c.cycle), c.name);
}

TEST(SaveTestName, TakenNamesMoveOnToTheFirstFreeMinute)
{
    QTemporaryDir dir;
    auto touch = [&](const char* name) { ASSERT_TRUE(testing_support::WriteBytes(dir.filePath(name), "x")); };
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5));
    EXPECT_EQ(NewFileName(now, dir.path(), true), "C1360905.CYC");
    touch("C1360905.CYC");
    touch("C1360906.CYC");
    touch("C1360907.CYC");
    touch("C1360908.VLT");  // the other kind does not count
    EXPECT_EQ(NewFileName(now, dir.path(), true), "C1360908.CYC");

    touch("C1361059.CYC");
    // The minute carries into the hour: 1059 is taken, so 1100 follows.
    EXPECT_EQ(NewFileName(QDateTime(QDate(2026, 12, 13), QTime(10, 59)), dir.path(), true), "C1361100.CYC");

    // Over midnight at the year's end: the next day's date part, and the date handed back.
    touch("C3162359.VLT");
    QString name = "C3162359.VLT";
    QDate date(2026, 12, 31);
    CheckFileName(name, date, QTime(23, 59), dir.path(), false);
    EXPECT_EQ(name, "10170000.VLT");
    EXPECT_EQ(date, QDate(2027, 1, 1));

    // A name of another date is moved on with the date given.
    touch("C1360905.CYC");
    name = "C1360905.CYC";
    date = QDate(2026, 12, 14);
    CheckFileName(name, date, QTime(9, 5), dir.path(), true);
    EXPECT_EQ(name, "C1460906.CYC");

    // In a folder that does not exist no name is taken, so the proposal stays as it is.
    EXPECT_EQ(NewFileName(now, dir.filePath("missing"), true), "C1360905.CYC");
}
