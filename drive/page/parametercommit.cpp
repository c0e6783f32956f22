#include "drive/page/parametercommit.h"

#include "drive/page/choicelists.h"
#include "drive/page/parametertexts.h"
#include "drive/driveparameters.h"

#include "common/vbtext.h"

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
        return common::VbError(common::VbError::Overflow, QStringLiteral("Overflow: %1 takes values %2")
                                                               .arg(drive::KeyText(row), RangeText(type)));
    }
    if (value < 0 && CountedInSecondsOrHertz(number))
        return common::VbError(common::VbError::Overflow,
                               QStringLiteral("Overflow: %1 takes no value below 0%2")
                                   .arg(drive::KeyText(row), QLatin1String(NumericParameterOf(number)->unit)));
    params.Store(row, value);
    return std::nullopt;
}

QString CommitRoutineName(int group) { return QStringLiteral("UpdateDriveGroup%1").arg(group); }

QString CommitErrorText(const common::VbError& error) {
    return QStringLiteral("Error: %1. %2").arg(error.Number()).arg(error.Description());
}

}  // namespace drivepage
