#include "drive/page/parametercommit.h"

#include "drive/page/choicelists.h"
#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"

#include "common/vbtext.h"

#include <QDir>
#include <QRegularExpression>

namespace drivepage {

namespace {

// Sign, digits with an optional fraction, optional exponent; nothing else.
bool IsNumberText(const QString& text) {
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
    if (number / 100 == 4 && valueText.isEmpty()) return std::nullopt;

    QString numberText;
    if (CheckParameterTextField(sParam, params)) {
        const int blank = valueText.indexOf(QLatin1Char(' '));
        numberText = blank < 0 ? valueText : valueText.left(blank);
    } else {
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
    if (!(value < 0 && CountedInSecondsOrHertz(number))) return QString();
    QString text = QStringLiteral("%1 takes no value below 0%2")
                       .arg(drive::KeyText(drive::RowOfNumber(number)), QLatin1String(NumericParameterOf(number)->unit));
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');  // " sec." ends with its own
    return text;
}

QStringList KeepRefusedValues(DriveParameters& read, const DriveParameters& inUse) {
    QStringList refused;
    for (int row = 0; row < drive::kDriveParameterCount; ++row) {
        const QString refusal = ValueRefusal(drive::kDriveParameterTable[row].number, read.Value(row));
        if (refusal.isEmpty()) continue;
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
    const QString why = error.Number() == common::VbError::Overflow
                            ? error.Description()
                            : QStringLiteral("\"%1\" is not a valid value for %2.").arg(valueText, rowName);
    return why + QStringLiteral("\r\nThe previous value is kept.");
}

}  // namespace drivepage
