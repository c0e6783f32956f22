#pragma once
// Text and number rules of the original platform, in one place. Everything in the program converts
// through these; nobody re-implements them.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vb {

// The number a text begins with: blanks (space, tab, CR, LF) skipped anywhere, optional sign, digits,
// "." as the decimal separator in every locale, optional exponent (E or D); "&H" hex and "&O" octal
// (a hex value of at most 4 digits is a 16-bit Integer, of at most 8 digits a 32-bit Long, as the
// original's Val). 0 when the text does not begin with a number.
double Val(const QString& text);

// Round half to even, as CInt/CLng/CByte do.
double RoundHalfEven(double v);
// CInt and CLng: round half to even, then raise common::VbError(6, "Overflow") outside the type.
int16_t CInt(double v);
int32_t CLng(double v);
// CInt/CLng of a text: Val of the text (a text that is not a number raises Type mismatch, error 13).
int16_t CIntText(const QString& text);
int32_t CLngText(const QString& text);
// Int: the largest whole number not above v (floor). Fix: truncation towards zero.
double Int(double v);
double Fix(double v);
// Single-precision rounding of a double (the value a Single variable would hold).
inline float ToSingle(double v) { return static_cast<float>(v); }

enum class LeadingZero { Without, With };

// A Single as text: at most 7 significant digits, no trailing zeros, "." separator, "-" for negatives,
// no sign for positives. Without a leading zero (".45", "-.5") or with it ("0.45").
QString SingleText(float v, LeadingZero lz = LeadingZero::With);
// The clamp of the INI and XML stores: a text whose leading number (as a Single) is above max becomes
// max's text (SingleText without a leading zero), then one below min becomes min's text; otherwise the
// text stands. With min above max, min wins.
QString ClampText(const QString& text, double min, double max);
// A Double as text with at most 15 significant digits (33 * 3.3 gives "108.9").
QString DoubleText(double v, LeadingZero lz = LeadingZero::With);
// A whole number as decimal digits ("1667", "-3"); one beyond a 64-bit integer as a Single's text
// ("2.04E+38"), so a scale label never shows a wrapped or undefined value.
QString WholeText(double v);
// Str(): the text form with a leading blank for non-negative numbers (" 5", "-5", " .5").
QString StrSingle(float v);
QString StrDouble(double v);
QString StrLong(int64_t v);

// Format(v, pattern) for the numeric patterns the program uses: "0", "00", "000", "0.0", "0.00", "0.000",
// "#0.00", "#,##0" and the like: the count of '0's before the point is the minimum integer width, the
// count of '0'/'#' after it the decimals; ',' groups thousands. Rounds half away from zero on the
// 15-digit decimal form of v (so 2.345 gives "2.35").
QString Format(double v, const QString& pattern);

// "True" / "False", as CStr of a Boolean.
QString BoolText(bool b);
// Booleans in records: True = -1, False = 0.
inline int16_t BoolValue(bool b) { return b ? -1 : 0; }
// A text read back as a Boolean: "True"/"False" (any case), or a number (non-zero is True).
bool TextToBool(const QString& text, bool fallback = false);

// Fixed-length text fields: cut to len, padded with blanks (or the given fill) to len.
QString FixedText(const QString& s, int len, QChar fill = QLatin1Char(' '));
// RTrim of the blanks and NULs that pad a fixed-length field.
QString TrimFixed(const QString& s);

// Windows-1252 text and bytes.
QByteArray ToCp1252(const QString& s);
QString FromCp1252(const QByteArray& bytes);
// The character has a byte of its own in Windows-1252 (ToCp1252 writes "?" for one that has none).
bool InCp1252(QChar c);
// A fixed-length field as Windows-1252 bytes: cut to len, padded with fill to len.
QByteArray FixedCp1252(const QString& s, int len, char fill = ' ');

}  // namespace vb
