/*
 * Checks the value texts, the rows of the six groups and the choice lists against the parameter
 * table. The tests start from Defaults and some then change single fields, since the unit of 204
 * and 205, and whether 329 is typed or chosen, depend on the record. The counts tie the tables
 * together: 105 numeric and 71 choice parameters make up the 176 rows.
 */
#include "drive/page/choicelists.h"
#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace drivepage;

namespace {

// Puts the default in each row, among them 60 for 329 and 89 for 105, which tests below rely on.
DriveParameters Defaults() {
    DriveParameters p;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) p.StoreText(row, drive::DefaultText(row));
    return p;
}

}  // namespace

TEST(DriveParameterRows, EachGroupListsItsParametersInRisingOrder) {
    const DriveParameters p = Defaults();
    // Row counts follow from the gaps: group 1 spans 32 numbers less 112, group 2 spans 34 less
    // 220, group 4 spans 51 less 435 and 436, group 5 spans 15 less 511.
    const struct {
        int group, rows;
        const char *first, *last;
    } groups[] = {
        {0, 19, "001 Language", "019 Power Up Action"},
        {1, 31, "100 Configuration", "131 Initial Voltage"},
        {2, 33, "200 Output Frequency Range", "233 Frequency Bypass 4"},
        {3, 30, "300 Terminal 16, Input", "329 Encoder Feedback Pulse/Rev."},
        {4, 49, "400 Brake Function", "450 AC Line Voltage at Line Fault"},
        {5, 14, "500 Address", "514 Bus Time Interval Function"},
    };
    int all = 0;
    for (const auto& g : groups) {
        const QList<ParameterRow> rows = GroupListRows(g.group, p);
        ASSERT_EQ(rows.size(), g.rows) << g.group;
        EXPECT_EQ(rows.first().name, QLatin1String(g.first));
        EXPECT_EQ(rows.last().name, QLatin1String(g.last));
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].name.left(1).toInt(), g.group) << rows[i].name.toStdString();
            if (i > 0) {
                EXPECT_LT(rows[i - 1].name.left(3).toInt(), rows[i].name.left(3).toInt());
            }
            for (const char* missing : {"112", "220", "435", "436", "511"}) EXPECT_FALSE(rows[i].name.startsWith(QLatin1String(missing)));
        }
        all += rows.size();
    }
    EXPECT_EQ(all, 176);
    const QList<ParameterRow> g4 = GroupListRows(4, p);
    // With 435 and 436 absent, 437 follows 434 directly, so from index 35 on the position no
    // longer matches the last two digits.
    EXPECT_EQ(g4[34].name, QStringLiteral("434 Torque Integral Time, open loop"));
    EXPECT_EQ(g4[35].name, QStringLiteral("437 Process PID Normal/Inverse Control"));
}

TEST(DriveParameterValueTexts, NumbersUnitsAndChoicesByParameter) {
    // A choice is matched by exact value: 102 finds 4500 in its list, while 10 at 4.5 and 301 at
    // 14 find no entry and give an empty text. Numbers show the short form, 0.0397 as .0397 and
    // 12000000 as 1.2E+07. For 329 the border lies between 5, the list entry 4096, and 6, a count
    // of 6.
    const struct {
        int number;
        double value;
        const char* expected;
    } cases[] = {
        {105, 89, "89 A"}, {106, 3565, "3565 RPM"}, {108, 0.0397, ".0397 ohm"}, {116, 0.5, ".5 sec."},
        {221, 127.6, "127.6 %"}, {201, 0, "0 Hz"}, {228, 10000, "10000"}, {216, -0.25, "-.25 %"},
        {202, 12000000, "1.2E+07 Hz"}, {3, 100000000, "1E+08"}, {309, -2.5, "-2.5 Volt"}, {417, 0.03, ".03"},
        {434, 0.02, ".02 sec."}, {401, 5.7, "5.7 ohm"}, {402, 107, "107 kW"}, {422, 20, "20 volt"}, {448, 1, "1"},
        {500, 1, "1"}, {118, 5, "5 ms"}, {315, 4, "4 mA"}, {411, 4.5, "4.5 kHz"},
        // choices: found by number, not by place; no entry gives nothing
        {9, 0, ""}, {100, 2, ""}, {104, 55, ""}, {10, 4, "[4] Frequency HZ"}, {10, 4.5, ""}, {18, 1, "[1] Locked"},
        {14, 1, "[1] Enable"}, {14, 2, ""}, {301, 23, "[23] Pulse Reference"}, {301, 14, ""},
        {305, 28, "[28] Pulse Reference"}, {305, 19, ""}, {102, 4500, "[4500] 45 kW"}, {103, 440, "[440] 440 V"},
        {446, 0, "[0] 60\u00b0 AVM"}, {416, 34, "[34] ft3/h"}, {318, 5, "[5] Stop and Trip"}, {514, 5, "[5] Stop And Trip"},
        // 329: a pulse count above 5, an index into its list up to 5
        {329, 60, "60 Pulses/Rev."}, {329, 6, "6 Pulses/Rev."}, {329, 5, "[5] 4096"}, {329, 0, "[0] 128"}, {329, -1, ""},
    };
    for (const auto& c : cases) {
        DriveParameters p = Defaults();
        p.SetByNumber(c.number, c.value);
        EXPECT_EQ(ParseParamDesc(drive::NumberText(c.number), p), QString::fromUtf8(c.expected))
            << c.number << " = " << c.value;
    }
    // 204 and 205 follow 100 Configuration.
    DriveParameters p = Defaults();
    for (const auto& [configuration, expected] : {std::pair{1, "0 RPM"}, std::pair{0, "0 Hz"}}) {
        p.SetByNumber(100, configuration);
        p.SetByNumber(204, 0);
        p.SetByNumber(205, 0);
        EXPECT_EQ(ParseParamDesc(QStringLiteral("204"), p), QLatin1String(expected));
        EXPECT_EQ(ParseParamDesc(QStringLiteral("205"), p), QLatin1String(expected));
    }
    // Only three digits that name a parameter have a text.
    for (const char* none : {"220", "112", "000", "600", "1", "0300", "300 ", "330", "435", "511", "515", "abc"})
        EXPECT_EQ(ParseParamDesc(QLatin1String(none), p), QString()) << none;
    // 105 is a valid number but belongs to group 1, so asking for it in group 3 gives nothing.
    EXPECT_EQ(ParseGroupDesc(3, QStringLiteral("105"), p), QString());
    EXPECT_EQ(ParseGroupDesc(1, QStringLiteral("105"), p), QStringLiteral("89 A"));
}

TEST(DriveParameterValueTexts, EveryDefaultTextHasTheShapeTheEditorsRelyOn) {
    const DriveParameters p = Defaults();
    int numeric = 0;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        const QString sParam = drive::NumberText(drive::kDriveParameterTable[row].number);
        const QString text = ParseParamDesc(sParam, p);
        // CommitValueText cuts a typed text at its first blank; a leading one would leave it an
        // empty number and a Type mismatch.
        EXPECT_FALSE(text.startsWith(QLatin1Char(' '))) << sParam.toStdString();
        if (CheckParameterTextField(sParam, p)) {
            ++numeric;
            const NumericParameter* n = NumericParameterOf(sParam.toInt());
            // 329 has no entry in the numeric table yet shows " Pulses/Rev.", so null counts as
            // having a unit. The single blank expected below stands between number and unit, where
            // the commit cuts.
            const bool hasUnit = !n || QLatin1String(n->unit) != QLatin1String("");
            EXPECT_EQ(text.count(QLatin1Char(' ')), hasUnit ? 1 : 0) << text.toStdString();
        } else {
            // A default whose value no entry carries would give an empty text and fail here.
            EXPECT_TRUE(ChoiceList(sParam, p).contains(text)) << sParam.toStdString() << " " << text.toStdString();
        }
    }
    EXPECT_EQ(numeric, kNumericParameterCount + 1);  // 329 at its default 60 is typed
}

TEST(DriveParameterChoiceLists, SeventyOneParametersIn52RowsHold698Entries) {
    const auto& rows = ChoiceListRows();
    ASSERT_EQ(rows.size(), 52u);
    // Entries are added once for each parameter that shares a row, so 698 counts what the 71 lists
    // offer together, not the distinct texts.
    int entries = 0, parameters = 0;
    QSet<int> seen;
    for (const ChoiceListRow& row : rows) {
        // Starting at -1 allows an entry 0; the strict comparison below rules out duplicates as
        // well as wrong order.
        int previous = -1;
        for (const char* e : row.entries) {
            int32_t k = -1;
            ASSERT_TRUE(ChoiceNumber(QString::fromUtf8(e), &k)) << e;
            // Rebuilding the prefix from the parsed number rejects other spellings, such as "[03]"
            // or a missing blank.
            EXPECT_TRUE(QString::fromUtf8(e).startsWith(QStringLiteral("[%1] ").arg(k))) << e;
            EXPECT_GT(k, previous) << e;
            previous = k;
        }
        for (int16_t n : row.numbers) {
            EXPECT_FALSE(seen.contains(n)) << n;
            seen.insert(n);
            EXPECT_EQ(NumericParameterOf(n), nullptr) << n;
            entries += static_cast<int>(row.entries.size());
            ++parameters;
        }
    }
    EXPECT_EQ(parameters, 71);
    EXPECT_EQ(entries, 698);
    EXPECT_EQ(kNumericParameters.size() + 71u, static_cast<size_t>(drive::kDriveParameterCount));

    DriveParameters p = Defaults();
    // position is the index in the list, not the bracketed number: 4500 of 102 stands at 18. 416
    // has ft3/h at both 30 and 34, told apart by the number alone.
    const struct {
        const char* sParam;
        int count;
        int position;
        const char* entry;
    } lists[] = {
        {"001", 6, 1, "[1] German"}, {"102", 27, 18, "[4500] 45 kW"}, {"319", 60, 32, "[32] Reserved"},
        {"323", 34, 32, "[32] Mech. Brake Control"}, {"323", 34, 31, "[31] Relay 123"}, {"416", 41, 34, "[34] ft3/h"},
        {"416", 41, 30, "[30] ft3/h"}, {"004", 6, 5, "[5] Multi Setup"}, {"005", 6, 5, "[5] Active Setup"},
        {"408", 2, 1, "[1] Enable"}, {"507", 4, 3, "[3] Logic Or"},
    };
    for (const auto& l : lists) {
        const QStringList list = ChoiceList(QLatin1String(l.sParam), p);
        ASSERT_EQ(list.size(), l.count) << l.sParam;
        EXPECT_EQ(list.at(l.position), QString::fromUtf8(l.entry)) << l.sParam;
    }
    // 329 offers its list only while it holds an index; other numbers offer nothing.
    EXPECT_TRUE(ChoiceList(QStringLiteral("329"), p).isEmpty());
    EXPECT_TRUE(CheckParameterTextField(QStringLiteral("329"), p));
    // 5 is the highest value that still counts as a list index, so the same parameter changes from
    // typed to chosen.
    p.SetByNumber(329, 5);
    EXPECT_EQ(ChoiceList(QStringLiteral("329"), p).size(), 6);
    EXPECT_FALSE(CheckParameterTextField(QStringLiteral("329"), p));
    for (const char* none : {"020", "112", "220", "105"}) {
        EXPECT_TRUE(ChoiceList(QLatin1String(none), p).isEmpty()) << none;
        // 105 has no list because it is typed; the other three name no parameter and are neither
        // typed nor chosen.
        EXPECT_EQ(CheckParameterTextField(QLatin1String(none), p), QLatin1String(none) == QLatin1String("105")) << none;
    }
}
