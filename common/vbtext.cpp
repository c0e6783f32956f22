/*
 * Converts between text and numbers by rules that do not depend on the locale, and between QString
 * and Windows-1252 bytes. Reading rests on Val, which takes the number a text begins with and
 * gives 0 instead of an error; CIntText and CLngText go through NumberOfText, which throws for a
 * text that is not a number, and then through CInt or CLng, which round and throw outside their
 * range. Writing rests on GeneralText, except for Format, which rounds a string of decimal digits
 * by hand. Nothing is kept between calls, and RoundHalfEven puts back the rounding mode it
 * changes.
 */
#include "vbtext.h"

#include "vberror.h"

#include <QByteArrayView>
#include <QVarLengthArray>

#include <algorithm>

#include <cfenv>
#include <cmath>
#include <limits>

namespace vb {
namespace {

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Stops at the first character that is not a digit of the radix and gives 0 when there is none at
// start. Val has taken the blanks out of s beforehand, so a blank never ends the digits early.
double ParseRadix(const QString& s, int start, int radix) {
    uint64_t value = 0;
    int digits = 0;
    for (int i = start; i < s.size(); ++i) {
        int d = -1;
        const QChar c = s.at(i).toUpper();
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
        else if (radix == 16 && c >= QLatin1Char('A') && c <= QLatin1Char('F')) d = c.unicode() - 'A' + 10;
        if (d < 0 || d >= radix) break;
        value = value * radix + d;
        if (++digits > 22) break;
    }
    // The low 16 bits are read as signed: &H8000 gives -32768. In hex the digit count matters too:
    // &HFFFF has 4 digits and gives -1, while &H0FFFF has 5 and goes on to the next line as 65535.
    // Octal goes by the value alone, so &O177777 is -1.
    if (value <= 0xFFFF && (radix != 16 || digits <= 4)) return static_cast<int16_t>(static_cast<uint16_t>(value));
    if (value <= 0xFFFFFFFFull) return static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<double>(value);
}

// The 15-significant-digit decimal form of |v|: digits and the count of digits before the point.
void DecimalDigits(double v, QString& digits, int& pointPos) {
    if (v == 0) {
        digits = QStringLiteral("0");
        pointPos = 1;
        return;
    }
    // Qt's conversions use "." whatever the C locale says.
    const QString s = QString::number(std::fabs(v), 'e', 14);
    // One digit before the point and 14 after it make 15 significant digits. 123.45 prints as
    // 1.23450000000000e+02, so digits becomes 123450000000000 and pointPos 2 + 1 = 3. For 0.00123
    // the exponent is -3 and pointPos -2, meaning two zeros between the point and the digits.
    const int e = s.indexOf(QLatin1Char('e'));
    digits = s.left(e).remove(QLatin1Char('.'));
    pointPos = s.mid(e + 1).toInt() + 1;
}

// Adds one to a string of decimal digits.
QString Increment(QString d) {
    // The carry runs left through the nines: 1299 becomes 1300. A string of nines gets one digit
    // longer, 999 to 1000, so callers have to count decimals from the right.
    int i = d.size() - 1;
    while (i >= 0) {
        if (d[i] == QLatin1Char('9')) {
            d[i] = QLatin1Char('0');
            --i;
        } else {
            d[i] = QChar(d[i].unicode() + 1);
            return d;
        }
    }
    return QLatin1Char('1') + d;
}

// The 'g' form drops trailing zeros and turns to an exponent when it is below -4 or reaches the
// precision: with 7 digits 9999999 stays plain, while 10000000 becomes 1E+07.
QString GeneralText(double v, int precision, LeadingZero lz) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(v, 'g', precision);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+07 -> 1E+07, as the original writes it.
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        s = mant + QLatin1Char('E') + exp;
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    if (lz == LeadingZero::Without) {
        // Only a zero directly before the point goes. A plain "0" has no point and stays, so the
        // text never becomes empty.
        if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
        else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    }
    return s;
}

// Indexed by the byte minus 0x80. Entries such as 0x0081 and 0x008D stand for themselves, which
// lets every byte survive a trip through FromCp1252 and back.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of the character in Windows-1252; -1 when it has none.
int Cp1252Byte(QChar c) {
    const char16_t u = c.unicode();
    // Outside 0x80 to 0x9F the code and the byte are the same. A code inside that range counts
    // only if the table lists it: U+0081 has a byte, U+0080 has none.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u) return 0x80 + i;
    return -1;
}

// Works on single UTF-16 units, so a character stored as a surrogate pair comes out as two
// question marks.
char ToCp1252Char(QChar c) {
    const int b = Cp1252Byte(c);
    return b < 0 ? '?' : static_cast<char>(b);
}

}  // namespace

bool InCp1252(QChar c) { return Cp1252Byte(c) >= 0; }

double Val(const QString& text) {
    // Blanks count nowhere in the text: each step looks at the next character that is not blank.
    const qsizetype n = text.size();
    const QChar* const chars = text.constData();
    const auto next = [&](qsizetype i) {
        while (i < n && IsBlank(chars[i])) ++i;
        return i;
    };
    qsizetype i = next(0);
    // Needs one more non-blank character after the "&", which makes s[1] below valid. A lone "&"
    // falls through to the decimal part, finds no digit and gives 0.
    if (i < n && chars[i] == QLatin1Char('&') && next(i + 1) < n) {
        QString s;
        s.reserve(n);
        for (QChar c : text)
            if (!IsBlank(c)) s.append(c);
        const QChar k = s[1].toUpper();
        if (k == QLatin1Char('H')) return ParseRadix(s, 2, 16);
        if (k == QLatin1Char('O')) return ParseRadix(s, 2, 8);
        return 0;
    }
    // The number's characters, gathered without a heap allocation for any ordinary length.
    QVarLengthArray<char, 64> num;
    // Only ASCII digits count. QChar::isDigit would also accept digits of other scripts, which
    // toLatin1 cannot carry into num.
    const auto digit = [&](qsizetype at) { return at < n && chars[at].unicode() >= u'0' && chars[at].unicode() <= u'9'; };
    if (i < n && (chars[i] == QLatin1Char('-') || chars[i] == QLatin1Char('+'))) {
        num.append(chars[i].toLatin1());
        i = next(i + 1);
    }
    bool anyDigit = false;
    for (; digit(i); i = next(i + 1)) {
        num.append(chars[i].toLatin1());
        anyDigit = true;
    }
    if (i < n && chars[i] == QLatin1Char('.')) {
        num.append('.');
        for (i = next(i + 1); digit(i); i = next(i + 1)) {
            num.append(chars[i].toLatin1());
            anyDigit = true;
        }
    }
    // Reached by an empty text, a word, and a sign or point without digits. Digits on one side of
    // the point are enough, as in ".45" and "1.".
    if (!anyDigit) return 0;
    if (i < n) {
        const QChar e = chars[i].toUpper();
        if (e == QLatin1Char('E') || e == QLatin1Char('D')) {
            const qsizetype mantissa = num.size();
            num.append('e');
            qsizetype j = next(i + 1);
            if (j < n && (chars[j] == QLatin1Char('-') || chars[j] == QLatin1Char('+'))) {
                num.append(chars[j].toLatin1());
                j = next(j + 1);
            }
            bool expDigit = false;
            for (; digit(j); j = next(j + 1)) {
                num.append(chars[j].toLatin1());
                expDigit = true;
            }
            if (!expDigit) num.resize(mantissa);
        }
    }
    // Not strtod: it takes the decimal separator from the C locale.
    return QByteArrayView(num.constData(), num.size()).toDouble();
}

QString ClampText(const QString& text, double min, double max) {
    // As the stores do: compared in single precision, bounds written as their single text.
    QString t = text;
    auto value = ToSingle(Val(t));
    if (value > ToSingle(max)) {
        t = SingleText(ToSingle(max), LeadingZero::Without);
        // Read again because the minimum is tested against the text as it now stands: with min 5
        // and max 3, "9" first becomes "3" and then "5".
        value = ToSingle(Val(t));
    }
    if (value < ToSingle(min))
        t = SingleText(ToSingle(min), LeadingZero::Without);
    return t;
}

// nearbyint obeys the thread's current rounding mode, so the mode is set for this one call and
// then restored for the caller. Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double v) {
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(old);
    return r;
}

int16_t CInt(double v) {
    const double r = RoundHalfEven(v);
    // The rounded value is tested, so 32767.4 fits and 32767.5, which rounds to 32768, throws. The
    // condition is a negated "in range" so that NaN, which fails both comparisons, throws as well
    // instead of reaching the cast, where it would be undefined.
    if (!(r >= -32768.0 && r <= 32767.0)) throw common::VbError::MakeOverflow();
    return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw common::VbError::MakeOverflow();
    return static_cast<int32_t>(r);
}

namespace {
double NumberOfText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) throw common::VbError::MakeTypeMismatch();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0;
    // A text converts only when it is a number as a whole.
    QString s = t;
    s.remove(QLatin1Char(' '));
    const double v = Val(s);
    bool ok = false;
    s.toDouble(&ok);
    if (!ok && !s.startsWith(QLatin1Char('&'))) throw common::VbError::MakeTypeMismatch();
    return v;
}
}  // namespace

int16_t CIntText(const QString& text) { return CInt(NumberOfText(text)); }
int32_t CLngText(const QString& text) { return CLng(NumberOfText(text)); }

double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

// Seven digits hide what widening a float to double brings to light: 3.3f is about 3.29999995 but
// prints as 3.3.
QString SingleText(float v, LeadingZero lz) { return GeneralText(static_cast<double>(v), 7, lz); }
QString DoubleText(double v, LeadingZero lz) { return GeneralText(v, 15, lz); }

QString WholeText(double v) {
    constexpr double kLimit = 9.2e18;  // inside qint64 with room to spare
    // The cast drops any fraction and would be undefined for a value outside qint64, hence the
    // limit.
    if (std::isfinite(v) && std::abs(v) < kLimit) return QString::number(static_cast<qint64>(v));
    // Infinity and NaN fail this comparison too, and DoubleText turns them into words.
    if (std::abs(v) <= std::numeric_limits<float>::max()) return SingleText(static_cast<float>(v));
    return DoubleText(v);
}
QString StrSingle(float v) {
    const QString s = SingleText(v, LeadingZero::Without);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}
QString StrDouble(double v) {
    const QString s = DoubleText(v, LeadingZero::Without);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}
QString StrLong(int64_t v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }

// Rounds decimal digits rather than the double: 1.005 is stored slightly below its written value
// and would round to 1.00, but its 15-digit form is 1.00500000000000, which "0.00" turns into
// 1.01.
QString Format(double v, const QString& pattern) {
    // Split the pattern into a literal prefix, the number placeholders and a literal suffix.
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Without a placeholder the pattern is the whole result and v does not appear in it.
    if (first < 0) return pattern;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const int point = body.indexOf(QLatin1Char('.'));
    const QString intPat = point < 0 ? body : body.left(point);
    const QString fracPat = point < 0 ? QString() : body.mid(point + 1);
    const bool group = intPat.contains(QLatin1Char(','));
    const int minInt = intPat.count(QLatin1Char('0'));
    const int decimals = fracPat.count(QLatin1Char('0')) + fracPat.count(QLatin1Char('#'));
    // Only zeros directly after the point force a decimal to stay; from the first "#" on, trailing
    // zeros may go. "0.0#" allows two decimals and keeps at least one, so 3 prints as 3.0.
    const int minDecimals = [&] {
        int n = 0;
        for (QChar c : fracPat) {
            if (c == QLatin1Char('0')) ++n;
            else break;
        }
        return n;
    }();

    QString digits;
    int pointPos = 0;
    DecimalDigits(v, digits, pointPos);
    QString ip, fp;
    // The point lies behind the digits, among them or before them. 1E+20 has pointPos 21, so six
    // zeros follow its 15 digits; 0.00123 has pointPos -2, so two zeros go in front of them in fp.
    if (pointPos >= digits.size()) {
        ip = digits + QString(pointPos - digits.size(), QLatin1Char('0'));
    } else if (pointPos > 0) {
        ip = digits.left(pointPos);
        fp = digits.mid(pointPos);
    } else {
        ip = QStringLiteral("0");
        fp = QString(-pointPos, QLatin1Char('0')) + digits;
    }
    // Integer part and decimals are rounded as one string so that a carry can cross the point.
    // 9.995 with "0.00" keeps 999, the next digit is 5, Increment makes it 1000, and splitting two
    // digits off the right gives 10.00.
    QString kept = ip + fp.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (fp.size() > decimals && fp[decimals] >= QLatin1Char('5')) kept = Increment(kept);
    ip = kept.left(kept.size() - decimals);
    fp = kept.right(decimals);
    while (ip.size() > 1 && ip[0] == QLatin1Char('0')) ip.remove(0, 1);
    // Without a "0" before the point, a value below 1 shows no integer digit: 0.5 with "#.00"
    // gives .50.
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    if (ip.size() < minInt) ip = QString(minInt - ip.size(), QLatin1Char('0')) + ip;
    while (fp.size() > minDecimals && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    if (group && ip.size() > 3) {
        // Works from the right so that an inserted comma does not shift the places still to come:
        // 1234567, then 1234,567, then 1,234,567.
        for (int i = ip.size() - 3; i > 0; i -= 3) ip.insert(i, QLatin1Char(','));
    }
    // Looks at the rounded digits, not at v: -0.004 with "0.00" keeps 000 and loses its minus,
    // while -0.005 rounds to 001 and prints as -0.01.
    const bool zero = std::none_of(kept.cbegin(), kept.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    QString out = ip;
    // The point stays even with no decimals left, as the original prints Format(5, "#.##") as "5.".
    if (point >= 0) out += QLatin1Char('.') + fp;
    if (v < 0 && !zero) out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

bool TextToBool(const QString& text, bool fallback) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    // The whole text has to be a number here, unlike in Val: "12abc" gives the fallback.
    const double d = t.toDouble(&ok);
    if (ok) return d != 0;
    return fallback;
}

QString FixedText(const QString& s, int len, QChar fill) {
    // QString::left returns the whole string for a negative length, so without this test a
    // negative len would leave s uncut.
    if (len <= 0) return QString();
    return s.left(len).leftJustified(len, fill);
}

QString TrimFixed(const QString& s) {
    int n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QChar(0))) --n;
    return s.left(n);
}

QByteArray ToCp1252(const QString& s) {
    // Each QChar yields exactly one byte, so the size is known beforehand and the loop fills the
    // whole uninitialized buffer.
    QByteArray out(s.size(), Qt::Uninitialized);
    char* to = out.data();
    for (QChar c : s) *to++ = ToCp1252Char(c);
    return out;
}

QString FromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (char ch : bytes) {
        // char may be signed; without this cast bytes from 0x80 up could be negative and miss the
        // range test and the table index.
        const auto b = static_cast<unsigned char>(ch);
        *to++ = b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray FixedCp1252(const QString& s, int len, char fill) {
    // Cutting before the conversion is enough because ToCp1252 neither adds nor drops bytes.
    QByteArray b = ToCp1252(s.left(len));
    if (b.size() < len) b.append(QByteArray(len - b.size(), fill));
    return b;
}

}  // namespace vb
