/*
 * Checks the text and number conversions, mostly by tables of inputs and expected results whose
 * failing row is named in the message. Where the kind of error matters, the exception is caught
 * and its number compared: 6 for overflow, 13 for a type mismatch. The locale test changes
 * settings of the whole process, so it restores the Qt default itself and leaves the C locale to
 * the destructor of CommaLocale; otherwise the tests share no state and can run in any order.
 */
#include "common/vbtext.h"

#include "common/vberror.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace vb;

TEST(VbText, ValTakesTheLeadingNumber) {
    struct Case { const char* text; double expected; };
    // The rows cover each way the scan can end: at a foreign character, at a second sign, at an
    // exponent without digits, and at the end of the text. The last row has 69 digits, more than
    // the 64 characters Val gathers in place, so its buffer has to grow.
    const Case cases[] = {
        {"12abc", 12},       {"  12  34 xyz", 1234}, {"\t-1.5", -1.5},  {"+3", 3},      {"-.5", -0.5},
        {".45", 0.45},       {"1.", 1},              {"1,5", 1},        {"1.5e3", 1500}, {"2D2", 200},
        {"1e", 1},           {"1e+", 1},             {"abc", 0},        {"", 0},         {".", 0},
        {"--1", 0},          {"&HFFFF", -1},         {"&hff", 255},     {"&H7FFF", 32767}, {"&H8000", -32768},
        {"&H0FFFF", 65535},  {"&HFFFFFFFF", -1},     {"&H10000", 65536}, {"&O17", 15},   {"&O177777", -1},
        {"&Hxyz", 0},        {"&X1", 0},             {"&", 0},          {" & H 1 F", 31}, {"1 . 5 e 2", 150},
        {"- 2", -2},         {"1e 2x", 100},         {"1.5E-2", 0.015}, {"7d", 7},        {"1e-", 1},
        {"123456789012345678901234567890123456789012345678901234567890123456789", 1.2345678901234568e68},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.expected) << c.text;
}

namespace {
// Sets a C numeric locale whose decimal separator is a comma; builds a tiny one when none is installed.
class CommaLocale {
public:
    CommaLocale() {
        // A null name only asks for the current setting. The text returned may be overwritten by
        // the next setlocale call, so it is copied into a string.
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German"})
            if (std::setlocale(LC_NUMERIC, name)) return;
        // A failure here or below just returns with the old locale still in force; the test finds
        // that out through Active.
        if (!dir_.isValid()) return;
        const QString src = dir_.filePath("comma.src");
        QFile f(src);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        f.close();
        // The exit code is not looked at: if localedef is missing or fails, the setlocale call
        // below finds no such locale and changes nothing. LOCPATH has to be set before that call,
        // because the C library looks there for the compiled locale.
        QProcess::execute("localedef", {"-c", "-i", src, "-f", "UTF-8", dir_.filePath("de_TEST.UTF-8")});
        qputenv("LOCPATH", QFile::encodeName(dir_.path()));
        std::setlocale(LC_NUMERIC, "de_TEST.UTF-8");
    }
    // The body runs before the members are destroyed, so the locale is switched back while the
    // temporary directory still exists.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        qunsetenv("LOCPATH");
    }
    // Asks the C library for the separator in force, so it holds for an installed locale and for a
    // built one alike.
    bool Active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::string saved_;
    QTemporaryDir dir_;
};
}  // namespace

TEST(VbText, PointIsTheSeparatorInEveryLocale) {
    // A default-constructed QLocale copies the current default, which makes it the value to
    // restore.
    const QLocale savedQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CommaLocale comma;
    const bool cActive = comma.Active();
    EXPECT_DOUBLE_EQ(Val("1.5"), 1.5);
    // A parser that followed either locale would read 2.5 here; Val stops at the comma.
    EXPECT_DOUBLE_EQ(Val("2,5"), 2);
    EXPECT_EQ(SingleText(0.45f, LeadingZero::Without), ".45");
    EXPECT_EQ(DoubleText(1234.5), "1234.5");
    EXPECT_EQ(Format(2.345, "0.00"), "2.35");
    // Has to come before GTEST_SKIP, which returns from the test and would leave the German
    // default to the tests after it.
    QLocale::setDefault(savedQt);
    if (!cActive) GTEST_SKIP() << "no C locale with a decimal comma could be set; checked the Qt locale only";
}

TEST(VbText, CIntAndCLngRoundHalfToEvenAndOverflow) {
    struct Case { double v; int expected; };
    // The ties show the even rule on both signs. The last two rows lie outside the 16-bit range
    // before rounding and inside it afterwards: -32768.5 goes to the even -32768.
    const Case ints[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
                         {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case& c : ints) EXPECT_EQ(CInt(c.v), c.expected) << c.v;
    // 32767.5 ties to the even 32768 and -32768.6 rounds to -32769, each one step too far. NaN has
    // to be refused as well.
    for (double v : {32767.5, 32768.0, -32768.6, -40000.0, double(NAN)}) {
        try {
            CInt(v);
            // Reached only when CInt returns normally; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no overflow for " << v;
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), 6);
        }
    }
    // A tie just inside the limit: the even neighbour is the lower one, 2147483646. The tie at
    // 2147483647.5 below goes up to 2147483648 and overflows.
    EXPECT_EQ(CLng(2147483646.5), 2147483646);
    EXPECT_EQ(CLng(-2147483648.5), INT32_MIN);
    EXPECT_EQ(CLng(70000.5), 70000);
    EXPECT_THROW(CLng(2147483647.5), common::VbError);
    EXPECT_THROW(CLng(-2147483649.0), common::VbError);

    EXPECT_EQ(CIntText(" 2.5 "), 2);
    EXPECT_EQ(CIntText("&HFF"), 255);
    EXPECT_EQ(CLngText("True"), -1);
    for (const char* bad : {"abc", "", "12abc"}) {
        try {
            CIntText(bad);
            ADD_FAILURE() << "no type mismatch for " << bad;
        } catch (const common::VbError& e) {
            EXPECT_EQ(e.Number(), 13) << bad;
        }
    }
    // "40000" is a proper number, so it passes the text check and fails only in CInt's range test.
    EXPECT_THROW(CIntText("40000"), common::VbError);
}

TEST(VbText, IntFloorsAndFixTruncates) {
    EXPECT_EQ(Int(1.9), 1);
    // The two functions part only for negative values with a fraction: the floor of -1.5 is -2,
    // truncation gives -1.
    EXPECT_EQ(Int(-1.5), -2);
    EXPECT_EQ(Int(-2.0), -2);
    EXPECT_EQ(Fix(-1.5), -1);
    EXPECT_EQ(Fix(1.9), 1);
}

TEST(VbText, SingleTextWithAndWithoutLeadingZero) {
    struct Case { float v; const char* without; const char* with; };
    // The sum 0.1f + 0.2f is about 0.30000001, which seven digits bring back to 0.3. The row with
    // -0.0f checks that a zero never shows a minus.
    const Case cases[] = {
        {0.45f, ".45", "0.45"}, {0.9f, ".9", "0.9"},       {2, "2", "2"},           {30000, "30000", "30000"},
        {-0.5f, "-.5", "-0.5"}, {0, "0", "0"},             {-0.0f, "0", "0"},        {1.5f, "1.5", "1.5"},
        {3.3f, "3.3", "3.3"},   {1234567, "1234567", "1234567"}, {0.1f + 0.2f, ".3", "0.3"}, {-2.25f, "-2.25", "-2.25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleText(c.v, LeadingZero::Without), c.without) << c.v;
        EXPECT_EQ(SingleText(c.v, LeadingZero::With), c.with) << c.v;
    }
    // Never more than 7 significant digits, even where 7 do not give back the same Single; ten
    // million and more, and below 0.0001, in the exponent form.
    const std::pair<float, const char*> seven[] = {
        {12345678.f, "1.234568E+07"}, {1.0000001f, "1"},          {1e7f, "1E+07"},
        {-3e-8f, "-3E-08"},           {0.00001234f, "1.234E-05"}, {3.4e38f, "3.4E+38"},
        {1e8f, "1E+08"},              {1.2e7f, "1.2E+07"},        {0.0397f, ".0397"},
        {127.6f, "127.6"},            {9999999.f, "9999999"},     {-0.25f, "-.25"},
    };
    for (const auto& [v, text] : seven)
        EXPECT_EQ(SingleText(v, LeadingZero::Without), text) << v;
    EXPECT_EQ(SingleText(0.0397f), "0.0397");
    EXPECT_EQ(StrSingle(12345678.f), " 1.234568E+07");
}

TEST(VbText, ClampTextTakesTheMaximumFirstAndTheMinimumLast) {
    using vb::ClampText;
    EXPECT_EQ(ClampText("25", 0, 20), "20");
    EXPECT_EQ(ClampText("-3", 0, 20), "0");
    // A text without a number counts as 0, which lies below the minimum of 1.
    EXPECT_EQ(ClampText("abc", 1, 20), "1");
    // The value 5 is in range, so the text stays as it is, trailing letters included: clamping
    // does not tidy up.
    EXPECT_EQ(ClampText("5abc", 0, 20), "5abc");
    EXPECT_EQ(ClampText("0.5", 0, 20), "0.5");
    EXPECT_EQ(ClampText("1", -1, 0), "0");
}

TEST(VbText, DoubleTextAndStr) {
    EXPECT_EQ(DoubleText(33 * 3.3), "108.9");
    EXPECT_EQ(DoubleText(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(DoubleText(1.0 / 3, LeadingZero::Without), ".333333333333333");
    // The sum is 0.30000000000000004 in binary; the error lies beyond the 15th digit and
    // disappears.
    EXPECT_EQ(DoubleText(0.1 + 0.2), "0.3");
    EXPECT_EQ(DoubleText(-1e-20), "-1E-20");
    EXPECT_EQ(StrSingle(5), " 5");
    EXPECT_EQ(StrSingle(-5), "-5");
    EXPECT_EQ(StrSingle(0.5f), " .5");
    EXPECT_EQ(StrDouble(108.9), " 108.9");
    EXPECT_EQ(StrLong(-7), "-7");
    EXPECT_EQ(StrLong(0), " 0");
}

TEST(VbText, FormatPatterns) {
    struct Case { double v; const char* pattern; const char* expected; };
    // The ties differ from CInt on purpose: 0.5 and 2.5 give 1 and 3 here, where CInt gives 0 and
    // 2. The row with 9.995 makes the carry run through both decimals into a new integer digit.
    const Case cases[] = {
        {2.345, "0.00", "2.35"},     {2.344, "0.00", "2.34"},     {1, "0.00", "1.00"},        {0.001, "0.00", "0.00"},
        {-1.234, "0.0", "-1.2"},     {-1.25, "0.0", "-1.3"},      {9.995, "0.00", "10.00"},   {12.5, "0.000", "12.500"},
        {1.0005, "0.000", "1.001"},  {0.5, "0", "1"},             {2.5, "0", "3"},            {5, "000", "005"},
        {1234, "000", "1234"},       {7.25, "0.0", "7.3"},        {33 * 3.3, "0.0", "108.9"}, {0.5, "#.00", ".50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},                {42, "#0.00", "42.00"},     {3.14159, "0.#", "3.1"},
        {3, "0.#", "3."},            {12, "0 rpm", "12 rpm"},     {-0.004, "0.00", "0.00"},   {-0.005, "0.00", "-0.01"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.v, c.pattern), c.expected) << c.v << " " << c.pattern;
}

TEST(VbText, BooleanTexts) {
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(BoolText(false), "False");
    EXPECT_EQ(BoolValue(true), -1);
    struct Case { const char* text; bool fallback; bool expected; };
    // Where the text decides, the fallback is the opposite of the expected result, so a function
    // that merely returned its fallback would fail those rows. "yes" and the empty text are the
    // rows where the fallback has to come through.
    const Case cases[] = {{"True", false, true}, {" false ", true, false}, {"TRUE", false, true}, {"-1", false, true},
                          {"0", true, false},    {"2.5", false, true},     {"yes", true, true},   {"", false, false}};
    for (const Case& c : cases) EXPECT_EQ(TextToBool(c.text, c.fallback), c.expected) << c.text;
}

TEST(VbText, FixedLengthFields) {
    EXPECT_EQ(FixedText("abc", 5), "abc  ");
    EXPECT_EQ(FixedText("abcdef", 3), "abc");
    EXPECT_EQ(FixedText("a", 3, QLatin1Char('*')), "a**");
    EXPECT_EQ(FixedText("a", 0), "");
    // The NULs are added as characters because a literal read as a C string would end at the first
    // one.
    EXPECT_EQ(TrimFixed(QString("ab ") + QChar(0) + QChar(0) + " "), "ab");
    EXPECT_EQ(TrimFixed("  lead"), "  lead");
    // The euro sign is a single byte in Windows-1252, so "€x" fills two of the four places and two
    // blanks follow.
    EXPECT_EQ(FixedCp1252(QString::fromUtf8("€x"), 4), QByteArray("\x80x  "));
    EXPECT_EQ(FixedCp1252("abcdef", 2, '\0'), QByteArray("ab"));
    // The length is given because QByteArray would otherwise stop at the first NUL and the padding
    // would not be compared.
    EXPECT_EQ(FixedCp1252("a", 3, '\0'), QByteArray("a\0\0", 3));
}

TEST(VbText, Windows1252RoundTrip) {
    QByteArray all;
    // Takes in all 256 values, among them the bytes whose table entry is a control character of
    // the same code.
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    EXPECT_EQ(FromCp1252("\x80\x93\xFC\xDF"), QString::fromUtf8("€“üß"));
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" would be one.
    EXPECT_EQ(ToCp1252(QString::fromUtf8("Grüße € ™")), QByteArray("Gr\xFC\xDF" "e \x80 \x99"));
    EXPECT_EQ(ToCp1252(QString::fromUtf8("Ω")), QByteArray("?"));
}
