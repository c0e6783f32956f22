/*
 * Brings typed and read values into the drive parameter record under one rule. CommitValueText
 * cuts the number out of the text, checks its spelling, converts it to the field's type, asks
 * ValueRefusal and stores last, so an early return leaves the record as it was. KeepRefusedValues
 * runs the same ValueRefusal over a whole record. CommitErrorText and RefusedValuesText word the
 * outcomes; nothing is remembered between calls.
 */
#include "drive/page/parametercommit.h"

#include "drive/page/choicelists.h"
#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"
#include "drive/speedscale.h"

#include "common/vbtext.h"
#include "controls/velocor/drivescaling.h"

#include <cmath>

#include <QDir>
#include <QRegularExpression>

namespace drivepage {

namespace {

// Sign, digits with an optional fraction, optional exponent; nothing else.
bool IsNumberText(const QString& text) {
    // The whole text has to match: "5.", ".5" and "1.5e2" pass, "5,5" and the empty text fail, so
    // Val gets no text with a tail to interpret.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(text).hasMatch();
}

QString RangeText(drive::ParType type) {
    switch (type) {
    case drive::ParType::Integer: return QStringLiteral("from -32768 to 32767");
    case drive::ParType::Long: return QStringLiteral("from -2147483648 to 2147483647");
    case drive::ParType::Single: return QStringLiteral("from -3.402823E+38 to 3.402823E+38");
    }
    return QString();
}

// A value counted in seconds or hertz cannot be negative. 204 and 205 (references, in RPM or Hz by
// 100 Configuration) may be, for a reversing drive, and are not counted here.
bool CountedInSecondsOrHertz(int number) {
    // No table entry means a choice parameter or 329, which this rule leaves alone. The reference
    // unit is compared by pointer, which works because the table stores kReferenceUnit itself.
    const NumericParameter* p = NumericParameterOf(number);
    if (!p || p->unit == kReferenceUnit) return false;
    const QLatin1String unit(p->unit);
    return unit == QLatin1String(" sec.") || unit == QLatin1String(" Hz") || unit == QLatin1String(" kHz");
}

}  // namespace

std::optional<common::VbError> CommitValueText(const QString& rowName, const QString& valueText,
                                               DriveParameters& params) {
    const QString sParam = rowName.left(3);
    const int number = ExactParameterNumber(sParam);
    if (number < 0) return std::nullopt;
    // Tested before the number is cut out, where an empty text would end as an error. Integer
    // division gives the group: 401 / 100 is 4.
    if (number / 100 == 4 && valueText.isEmpty()) return std::nullopt;

    QString numberText;
    // The present field value counts here: 329 is typed as a number while it holds more than 5,
    // and picked from a list from 0 to 5.
    if (CheckParameterTextField(sParam, params)) {
        const int blank = valueText.indexOf(QLatin1Char(' '));
        numberText = blank < 0 ? valueText : valueText.left(blank);
    } else {
        // "[4500] 45 kW" is cut to "[4500", then to "4500". A missing "[" is no error; the number
        // then starts at the first character.
        const int close = valueText.indexOf(QLatin1Char(']'));
        if (close < 0) return common::VbError::MakeInvalidCall();
        numberText = valueText.left(close);
        const int open = numberText.indexOf(QLatin1Char('['));
        if (open >= 0) numberText = numberText.mid(open + 1);
    }
    if (!IsNumberText(numberText)) return common::VbError::MakeTypeMismatch();

    const int row = drive::RowOfNumber(number);
    const drive::ParType type = drive::kDriveParameterTable[row].type;
    double value = 0;
    try {
        value = drive::FieldNumber(type, vb::Val(numberText));
    } catch (const common::VbError& e) {
        // Overflow gets a new text that names the parameter and its field range; other errors pass
        // through unchanged.
        if (e.Number() != common::VbError::Overflow) return e;
        return common::VbError(common::VbError::Overflow,
                               QStringLiteral("%1 takes values %2.").arg(drive::KeyText(row), RangeText(type)));
    }
    const QString refusal = ValueRefusal(number, value);
    if (!refusal.isEmpty()) return common::VbError(common::VbError::Overflow, refusal);
    params.Store(row, value);
    return std::nullopt;
}

QString ValueRefusal(int number, double value) {
    const auto sentence = [](QString text) {
        if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');  // " sec." ends with its own
        return text;
    };
    const int row = drive::RowOfNumber(number);
    // The maximum reference is the drive's speed scale: only what a speed can be commanded in.
    if (number == drive::SpeedScale::kNumber) return drive::SpeedScale::Refusal(value);
    if (value < 0 && CountedInSecondsOrHertz(number))
        return sentence(QStringLiteral("%1 takes no value below 0%2")
                            .arg(drive::KeyText(row), QLatin1String(NumericParameterOf(number)->unit)));
    // The drive takes a value as a whole number of its own steps (0.01 A for 105 Motor Current) in
    // 32 bits: beyond that it refuses the value at the download.
    const double factor = basMorvanelSerial::FactorsFor(number).write;
    constexpr double kLow = -2147483648.0, kHigh = 2147483647.0;
    const double steps = value * factor;
    // Half a step of margin lets through what rounds to a limit. With factor 100, 21474836.47 is
    // 2147483647 steps and passes, 21474836.48 is one step more and is refused. A NaN fails the
    // comparisons and is refused too.
    if (row < 0 || (steps >= kLow - 0.5 && steps < kHigh + 0.5)) return QString();
    // A factor of 100 gives 2 decimals, so the limits show as -21474836.48 and 21474836.47; lround
    // absorbs the error of log10.
    const int decimals = factor > 1 ? static_cast<int>(std::lround(std::log10(factor))) : 0;
    const NumericParameter* p = NumericParameterOf(number);
    const QString unit = p && p->unit != kReferenceUnit ? QLatin1String(p->unit) : QString();
    const QString low = CountedInSecondsOrHertz(number) ? QStringLiteral("0") : QString::number(kLow / factor, 'f', decimals);
    return sentence(QStringLiteral("%1 takes values from %2 to %3%4")
                        .arg(drive::KeyText(row), low, QString::number(kHigh / factor, 'f', decimals), unit));
}

QStringList KeepRefusedValues(DriveParameters& read, const DriveParameters& inUse) {
    QStringList refused;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        const QString refusal = ValueRefusal(drive::kDriveParameterTable[row].number, read.Value(row));
        if (refusal.isEmpty()) continue;
        // The line is built before Store, which overwrites the value it reports as read.
        refused << QStringLiteral("%1 (%2 read, %3 kept)").arg(refusal, read.ValueText(row), inUse.ValueText(row));
        read.Store(row, inUse.Value(row));
    }
    return refused;
}

QString RefusedValuesText(const QString& file, const QStringList& refused) {
    return QStringLiteral("%1\r\nholds values the drive does not take; they are not used:\r\n%2")
        .arg(QDir::toNativeSeparators(file), refused.join(QStringLiteral("\r\n")));
}

QString CommitErrorText(const common::VbError& error, const QString& rowName, const QString& valueText) {
    // Overflow arrives with a finished sentence from CommitValueText; errors 13 and 5 get the
    // general one, with the text as typed.
    const QString why = error.Number() == common::VbError::Overflow
                            ? error.Description()
                            : QStringLiteral("\"%1\" is not a valid value for %2.").arg(valueText, rowName);
    return why + QStringLiteral("\r\nThe previous value is kept.");
}

}  // namespace drivepage
