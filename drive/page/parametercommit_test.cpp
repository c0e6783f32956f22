/*
 * Checks the commit path from typed text to stored field, the wording of refusals, and the same
 * rule applied to a record that was read. Table cases get a fresh DriveParameters each, so a
 * stored value cannot reach the next case. Several fields are seeded with values that differ from
 * the typed ones, which tells a refused commit from a stored one.
 */
#include "drive/page/parametercommit.h"
#include "drive/driveparameters.h"

#include <gtest/gtest.h>

using namespace drivepage;

TEST(DriveParameterCommit, ValueTextsStoreByTheFieldsTypeOrAreRefusedWholly) {
    // A refused case expects what the field held before: 100 for 110, 3565 for 106, 0 for the
    // unseeded ones. 2.5 to 2 and 3.5 to 4 pin the rounding of halves to the even number. 40000
    // overflows the Integer field of 110 but fits that of 106. 108 expects the nearest float
    // because its field is a Single.
    const struct {
        const char* name;
        const char* text;
        double expected;  // the field afterwards
        int error;        // 0 none
    } cases[] = {
        {"329 Encoder Feedback Pulse/Rev.", "1024 Pulses/Rev.", 1024, 0},
        {"329 Encoder Feedback Pulse/Rev.", "3 Pulses/Rev.", 3, 0},
        {"108 Stator Resistor", "0.0397 ohm", static_cast<float>(0.0397), 0},
        {"110 Motor Magnetizing, 0 RPM", "2.5 %", 2, 0},
        {"110 Motor Magnetizing, 0 RPM", "3.5 %", 4, 0},
        {"110 Motor Magnetizing, 0 RPM", "40000 %", 100, 6},
        {"110 Motor Magnetizing, 0 RPM", "-7", -7, 0},
        {"106 Rated Motor Speed", "40000 RPM", 40000, 0},
        {"106 Rated Motor Speed", "3000000000 RPM", 3565, 6},
        {"201 Minimum Frequency", "1E+39 Hz", 0, 6},
        {"201 Minimum Frequency", "1.5e2 Hz", 150, 0},
        {"007 LCP Copy", "[3] Download Size Indep.", 3, 0},
        {"102 Motor Power", "[4500] 45 kW", 4500, 0},
        {"010 Display Line 1.1", "[4] Frequency HZ", 4, 0},
        {"007 LCP Copy", "[3 Download", 0, 5},
        {"007 LCP Copy", "", 0, 5},
        {"201 Minimum Frequency", " 5 Hz", 0, 13},
        {"201 Minimum Frequency", "", 0, 13},
        {"201 Minimum Frequency", "abc Hz", 0, 13},
        {"201 Minimum Frequency", "5,5 Hz", 0, 13},
        {"401 Brake Resistor, ohm", "", 5, 0},  // group 4 passes over an empty text
        {"220 Nothing", "5", 0, 0},
    };
    for (const auto& c : cases) {
        DriveParameters p;
        p.SetByNumber(110, 100);
        p.SetByNumber(106, 3565);
        p.SetByNumber(401, 5);
        // The value before the store decides the path: with 60 in the field, "3 Pulses/Rev." is
        // taken as a typed number, although 3 is a list index afterwards.
        p.SetByNumber(329, 60);  // a pulse count: typed as a number
        const auto error = CommitValueText(QLatin1String(c.name), QLatin1String(c.text), p);
        EXPECT_EQ(error ? error->Number() : 0, c.error) << c.name << " <- " << c.text;
        const int number = QString::fromLatin1(c.name).left(3).toInt();
        // 220 has no row in the parameter table, so there is no field to compare; that case checks
        // just that no error comes back.
        if (drive::RowOfNumber(number) >= 0) {
            EXPECT_DOUBLE_EQ(p.ByNumber(number), c.expected) << c.name << " <- " << c.text;
        }
    }
}

TEST(DriveParameterCommit, ARefusalNamesTheRangeOfTheField) {
    DriveParameters p;
    const auto integer = CommitValueText(QStringLiteral("110 Motor Magnetizing, 0 RPM"), QStringLiteral("40000 %"), p);
    ASSERT_TRUE(integer);
    EXPECT_EQ(CommitErrorText(*integer, QStringLiteral("110 Motor Magnetizing, 0 RPM"), QStringLiteral("40000 %")),
              QStringLiteral("110 Motor Magnetizing, 0 RPM takes values from -32768 to 32767.\r\n"
                             "The previous value is kept."));
    // -1E+40 breaks two rules. The field conversion comes first, so the message names the Single
    // range and not the lower limit of 0 seconds.
    const auto single = CommitValueText(QStringLiteral("513 Bus Time Interval"), QStringLiteral("-1E+40 sec."), p);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->Description().endsWith(QLatin1String("from -3.402823E+38 to 3.402823E+38.")));
    const auto notANumber = CommitValueText(QStringLiteral("201 Minimum Frequency"), QStringLiteral("abc Hz"), p);
    ASSERT_TRUE(notANumber);
    EXPECT_EQ(CommitErrorText(*notANumber, QStringLiteral("201 Minimum Frequency"), QStringLiteral("abc Hz")),
              QStringLiteral("\"abc Hz\" is not a valid value for 201 Minimum Frequency.\r\nThe previous value is kept."));
}

TEST(DriveParameterCommit, NegativeValuesAreRefusedForSecondsAndHertzOnly) {
    // "-0" passes because minus zero is not less than zero, while -0.001 is refused however small
    // it is. The accepted negatives have units outside the rule, such as %, Volt and A.
    const struct {
        const char* name;
        const char* text;
        bool refused;
    } cases[] = {
        {"208 Ramp-down Time 1", "-2", true},         // sec.
        {"208 Ramp-down Time 1", "-0.001 sec.", true},
        {"208 Ramp-down Time 1", "-0", false},
        {"208 Ramp-down Time 1", "0", false},
        {"209 Ramp-up Time 2", "99999", false},       // no upper rule: the units give no range
        {"201 Minimum Frequency", "-1 Hz", true},     // Hz
        {"213 Jog Frequency", "-20", true},
        {"411 Switching Frequency", "-3 kHz", true},  // kHz
        {"204 Minimum Reference", "-5", false},       // a reference may be negative
        {"110 Motor Magnetizing, 0 RPM", "-7 %", false},
        {"309 Terminal 53, Min. Scaling", "-2.5 Volt", false},
        {"105 Motor Current", "-1 A", false},
    };
    for (const auto& c : cases) {
        DriveParameters p;
        const int number = QString::fromLatin1(c.name).left(3).toInt();
        // 7 is typed by no case, so finding it afterwards proves that nothing was stored.
        p.SetByNumber(number, 7);
        const auto error = CommitValueText(QLatin1String(c.name), QLatin1String(c.text), p);
        EXPECT_EQ(error.has_value(), c.refused) << c.name << " <- " << c.text;
        if (c.refused) {
            EXPECT_EQ(error->Number(), common::VbError::Overflow);
            EXPECT_DOUBLE_EQ(p.ByNumber(number), 7) << c.name;  // nothing stored
        }
    }
    DriveParameters p;
    const auto ramp = CommitValueText(QStringLiteral("208 Ramp-down Time 1"), QStringLiteral("-2"), p);
    ASSERT_TRUE(ramp);
    // The unit " sec." supplies the full stop; a second one must not follow.
    EXPECT_EQ(ramp->Description(), QStringLiteral("208 Ramp-down Time 1 takes no value below 0 sec."));
}

TEST(DriveParameterCommit, ReadValuesAreHeldToTheRuleOfTypedOnes) {
    DriveParameters inUse;
    // KeepRefusedValues walks all rows, so a 205 outside 1 to 30000 would add a line of its own to
    // the expected list.
    inUse.SetByNumber(205, 10000);  // a speed scale the drive can be commanded in
    inUse.SetByNumber(207, 4);
    inUse.SetByNumber(211, 2.5);
    inUse.SetByNumber(201, 10);
    // The copy starts equal to the values in use, which leaves just the four changed fields to
    // judge; two of them are refused.
    DriveParameters read = inUse;
    read.SetByNumber(207, -5);      // sec.
    read.SetByNumber(211, -3);      // sec.
    read.SetByNumber(201, 12);      // taken
    read.SetByNumber(204, -100);    // a reference may be negative
    const QStringList refused = KeepRefusedValues(read, inUse);
    // Lines come in table order, 207 before 211, and show the read value although it has been
    // replaced by then.
    EXPECT_EQ(refused, (QStringList{QStringLiteral("207 Ramp-up Time 1 takes no value below 0 sec. (-5 read, 4 kept)"),
                                    QStringLiteral("211 Jog Ramp Time takes no value below 0 sec. (-3 read, 2.5 kept)")}));
    EXPECT_DOUBLE_EQ(read.ByNumber(207), 4);
    EXPECT_DOUBLE_EQ(read.ByNumber(211), 2.5);
    EXPECT_DOUBLE_EQ(read.ByNumber(201), 12);
    EXPECT_DOUBLE_EQ(read.ByNumber(204), -100);
    // The rule is also asked directly, with 201 at -1 as a hertz value; zero, checked below, is
    // the lowest value taken.
    for (const auto& [number, value] : {std::pair{207, -5.0}, {211, -3.0}, {201, -1.0}})
        EXPECT_FALSE(ValueRefusal(number, value).isEmpty()) << number;
    EXPECT_TRUE(ValueRefusal(207, 0).isEmpty());
}

// The maximum reference is the drive's speed scale: typed or read, only what a speed can be
// commanded in (1 to the highest MaxRPM the settings allow) is taken.
TEST(DriveParameterCommit, TheMaximumReferenceTakesOnlyWhatTheSpeedScaleCarries) {
    // 30001 and 0 sit just outside the two ends of 1 to 30000. 40000 gets the same sentence, which
    // shows that the field itself can hold it and the speed scale refuses it.
    for (const char* typed : {"40000", "33000", "30001", "0", "-5000"}) {
        DriveParameters p;
        p.SetByNumber(205, 10000);
        const auto error = CommitValueText(QStringLiteral("205 Maximum Reference"), QLatin1String(typed), p);
        ASSERT_TRUE(error.has_value()) << typed;
        EXPECT_EQ(CommitErrorText(*error, QStringLiteral("205 Maximum Reference"), QLatin1String(typed)),
                  QStringLiteral("205 Maximum Reference takes values from 1 to 30000.\r\nThe previous value is kept."));
        EXPECT_DOUBLE_EQ(p.ByNumber(205), 10000) << typed;
    }
    DriveParameters p;
    EXPECT_FALSE(CommitValueText(QStringLiteral("205 Maximum Reference"), QStringLiteral("6000"), p).has_value());
    EXPECT_DOUBLE_EQ(p.ByNumber(205), 6000);
    // A read 40000 meets the same refusal and gives way to the 6000 committed above.
    DriveParameters read = p;
    read.SetByNumber(205, 40000);
    EXPECT_EQ(KeepRefusedValues(read, p),
              QStringList{QStringLiteral("205 Maximum Reference takes values from 1 to 30000. (40000 read, 6000 kept)")});
    EXPECT_DOUBLE_EQ(read.ByNumber(205), 6000);
}
