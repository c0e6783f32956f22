#pragma once
// The value texts of the drive parameters as the drive page's list shows them: a choice entry
// ("[1] German"), or the value in the short number form followed by its unit (" Hz"), keyed by the
// parameter table. Also the page's rows: name text and value text of every parameter of a group.
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class DriveParameters;

namespace drivepage {

// The text of the tree's root, which stands for all six groups.
inline const QString kRootNodeText = QStringLiteral("Danfoss VLT 5000");

struct NumericParameter {
    int16_t number;
    const char* unit;  // with its leading blank; "" for a bare number; kReferenceUnit for 204 and 205
};
// 204 and 205 show " RPM", or " Hz" while 100 Configuration is 0.
inline constexpr const char* kReferenceUnit = "\x01";
// 329 above 5 holds the pulse count itself.
inline constexpr const char* kEncoderPulsesUnit = " Pulses/Rev.";

inline constexpr int kNumericParameterCount = 105;
extern const std::array<NumericParameter, kNumericParameterCount> kNumericParameters;
const NumericParameter* NumericParameterOf(int number);

// The number a text of exactly three digits names when the parameter table has it; -1 otherwise
// ("1", "0300", "300 ", "112" and "600" name none).
int ExactParameterNumber(const QString& sParam);

// A field in the short number form: whole numbers as plain digits; a Single with at most seven
// significant digits, "." as separator, no "0" before the point below 1, exponent form from 1E+07.
QString ShortNumberText(const DriveParameters& params, int row);

// The value text of a three-digit parameter number from its field of params; empty for a text that
// names no parameter and for a choice value that no entry carries.
QString ParseParamDesc(const QString& sParam, const DriveParameters& params);
// The same for one group's numbers only: a number of another group gives the empty text.
QString ParseGroupDesc(int group, const QString& sParam, const DriveParameters& params);

// A value of a parameter named as the list names it, without a unit: a choice parameter's entry
// ("[0] Speed Open Loop"), else the number ("10000"); the number too for a choice no entry carries.
QString ValueName(int number, double value, const DriveParameters& params);

// One row of the drive page's list.
struct ParameterRow {
    QString name;   // "105 Motor Current", the file key
    QString value;  // "89 A"
};
// A group's rows in rising number. Subscript error outside 0 .. 5.
QList<ParameterRow> GroupListRows(int group, const DriveParameters& params);

}  // namespace drivepage
