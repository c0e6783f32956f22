/*
 * Checks the parameter table and the record built on it, without a drive or a file. The first test
 * walks the rows and holds them to their numbering, naming and type rules. The others push texts
 * through StoreText and read them back with ValueText or ByNumber, covering rounding, number
 * format and overflow.
 */
#include "drive/driveparameters.h"

#include "common/vberror.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using drive::kDriveParameterTable;

TEST(DriveParameterTable, GroupsCountsAndGaps) {
    // The sizes add up to 176, the table's row count, so a row added or moved to another group
    // must be reflected here.
    const std::array<int, 6> expected = {19, 31, 33, 30, 49, 14};
    for (int g = 0; g < 6; ++g) EXPECT_EQ(static_cast<int>(drive::GroupRows(g).size()), expected[g]) << g;
    for (int missing : {112, 220, 435, 436, 511}) EXPECT_EQ(drive::RowOfNumber(missing), -1) << missing;
    int integers = 0, singles = 0, longs = 0, previous = 0;
    std::set<QString> keys;
    for (const auto& p : kDriveParameterTable) {
        // Strictly rising from 0, which also rules out a duplicate number.
        EXPECT_GT(p.number, previous);
        previous = p.number;
        EXPECT_EQ(p.group, p.number / 100);
        EXPECT_TRUE(QString::fromLatin1(p.key).startsWith(drive::NumberText(p.number) + QLatin1Char(' ')));
        EXPECT_TRUE(QString::fromLatin1(p.field).startsWith(QStringLiteral("Par") + drive::NumberText(p.number)));
        // Lower case, so two keys that differ only in case collapse into one and the size check
        // below fails.
        keys.insert(QString::fromLatin1(p.key).toLower());
        integers += p.type == drive::ParType::Integer;
        singles += p.type == drive::ParType::Single;
        longs += p.type == drive::ParType::Long;
    }
    EXPECT_EQ(keys.size(), 176u);
    EXPECT_EQ(integers, 77);
    EXPECT_EQ(singles, 98);
    EXPECT_EQ(longs, 1);
    EXPECT_EQ(kDriveParameterTable[drive::RowOfNumber(106)].type, drive::ParType::Long);
    EXPECT_STREQ(kDriveParameterTable[drive::RowOfNumber(228)].key, "228 Warning: High Feeback");
    EXPECT_EQ(drive::RowOfField("Par422U0VoltageAt0Hz"), drive::RowOfNumber(422));
}

TEST(DriveParameterRecord, StoresByFieldTypeAndWritesFileText) {
    struct Case {
        int number;
        QString text;
        QString stored;
    };
    // Integer fields round half to even: 7.5 gives 8, but 6.5 gives 6. In 201, -9999999.6 becomes
    // -10000000 in single precision and so takes the exponent form.
    const Case cases[] = {
        {102, "12abc", "12"},   {102, "abc", "0"},       {102, "7.5", "8"},      {102, "6.5", "6"},
        {102, "2.5", "2"},      {102, "3.5", "4"},       {102, "-1", "-1"},      {106, "3565", "3565"},
        {106, "70000", "70000"}, {108, "0.0397", "0.0397"}, {108, ".0397", "0.0397"}, {201, "2.5E1", "25"},
        {201, "1.50000001", "1.5"}, {201, "-1.25", "-1.25"}, {201, "127.6", "127.6"}, {201, "000.000", "0"},
        {201, "  4", "4"},      {201, "-0", "0"},
        // Seven significant digits; the exponent form below 0.0001 and from ten million.
        {201, "0.0001", "0.0001"}, {201, "0.00005", "5E-05"}, {201, "0.00001234", "1.234E-05"},
        {201, "9999999", "9999999"}, {201, "1E7", "1E+07"}, {201, "-9999999.6", "-1E+07"},
        {201, "12345678", "1.234568E+07"}, {201, "1.23456789", "1.234568"},
    };
    for (const auto& c : cases) {
        // A fresh record per case, so no value is left over from the one before.
        DriveParameters p;
        p.StoreText(drive::RowOfNumber(c.number), c.text);
        EXPECT_EQ(p.ValueText(drive::RowOfNumber(c.number)), c.stored) << c.number << " " << c.text.toStdString();
    }
}

TEST(DriveParameterRecord, OutOfRangeIsOverflow) {
    DriveParameters p;
    const int row102 = drive::RowOfNumber(102);
    EXPECT_THROW(p.StoreText(row102, "40000"), common::VbError);
    // Half to even takes 32767.5 to 32768, one past the 16-bit maximum.
    EXPECT_THROW(p.StoreText(row102, "32767.5"), common::VbError);
    EXPECT_NO_THROW(p.StoreText(row102, "-32768"));
    EXPECT_THROW(p.StoreText(drive::RowOfNumber(106), "3E9"), common::VbError);
    EXPECT_THROW(p.StoreText(drive::RowOfNumber(201), "1E39"), common::VbError);
    // The two stores just above fail on other rows, so 102 keeps the last value it accepted.
    EXPECT_EQ(p.ByNumber(102), -32768);
}

}  // namespace
