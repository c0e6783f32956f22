/*
 * Builds the list's value texts from a parameter record. ExactParameterNumber first checks the
 * three-digit text; CheckParameterTextField then picks the path, either a choice entry looked up
 * by value or a short number with its unit from kNumericParameters. GroupListRows runs this for
 * the rows of a group. Nothing is cached, so a text follows the record as it stands at the call.
 */
#include "drive/page/parametertexts.h"

#include "drive/page/choicelists.h"
#include "drive/driveparameters.h"

#include "common/vbtext.h"

namespace drivepage {

// The parameters typed as numbers; choice parameters and 329 are absent, and NumericParameterOf
// gives null for them. A new entry needs kNumericParameterCount raised with it: a count too small
// does not compile, one too large leaves entries with number 0 and a null unit.
const std::array<NumericParameter, kNumericParameterCount> kNumericParameters = {{
    {3, ""}, {8, ""}, {105, " A"}, {106, " RPM"}, {108, " ohm"}, {109, " ohm"}, {110, " %"}, {111, " Hz"},
    {113, " %"}, {114, " %"}, {115, " %"}, {116, " sec."}, {117, " %"}, {118, " ms"}, {119, " sec."},
    {120, " sec."}, {123, " Hz"}, {124, " %"}, {125, " %"}, {126, " sec."}, {127, " Hz"}, {130, " Hz"},
    {131, " Volt"}, {201, " Hz"}, {202, " Hz"}, {204, kReferenceUnit}, {205, kReferenceUnit}, {207, " sec."},
    {208, " sec."}, {209, " sec."}, {210, " sec."}, {211, " sec."}, {212, " sec."}, {213, " Hz"}, {215, " %"},
    {216, " %"}, {217, " %"}, {218, " %"}, {219, " %"}, {221, " %"}, {222, " %"}, {223, " A"}, {224, " A"},
    {225, " Hz"}, {226, " Hz"}, {227, ""}, {228, ""}, {229, " %"}, {230, " Hz"}, {231, " Hz"}, {232, " Hz"},
    {233, " Hz"}, {309, " Volt"}, {310, " Volt"}, {312, " Volt"}, {313, " Volt"}, {315, " mA"}, {316, " mA"},
    {317, " sec."}, {320, " Hz"}, {322, " Hz"}, {324, " sec."}, {325, " sec."}, {327, " Hz"}, {328, " Hz"},
    {401, " ohm"}, {402, " kW"}, {406, " sec."}, {409, " sec."}, {410, " sec."}, {411, " kHz"}, {414, " RPM"},
    {415, " RPM"}, {417, ""}, {418, " ms"}, {419, " ms"}, {420, ""}, {421, " ms"}, {422, " volt"},
    {423, " volt"}, {424, " Hz"}, {425, " volt"}, {426, " Hz"}, {427, " volt"}, {428, " Hz"}, {429, " volt"},
    {430, " Hz"}, {431, " volt"}, {432, " Hz"}, {433, " %"}, {434, " sec."}, {439, " Hz"}, {440, ""},
    {441, " sec."}, {442, " sec."}, {443, ""}, {444, " sec."}, {447, " %"}, {448, ""}, {449, " %"},
    {450, " volt"}, {500, ""}, {509, " Hz"}, {510, " Hz"}, {513, " sec."},
}};

const NumericParameter* NumericParameterOf(int number) {
    for (const NumericParameter& p : kNumericParameters)
        if (p.number == number) return &p;
    return nullptr;
}

int ExactParameterNumber(const QString& sParam) {
    if (sParam.size() != 3) return -1;
    // Checked character by character because toInt alone would also take a sign or surrounding
    // blanks, as in "+12".
    for (QChar c : sParam)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    const int number = sParam.toInt();
    return drive::RowOfNumber(number) >= 0 ? number : -1;
}

QString ShortNumberText(const DriveParameters& params, int row) {
    QString s = params.ValueText(row);
    // 0.0397 becomes ".0397" and -0.25 becomes "-.25"; a plain "0" has no point and stays.
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}

QString ParseParamDesc(const QString& sParam, const DriveParameters& params) {
    const int number = ExactParameterNumber(sParam);
    if (number < 0) return QString();
    const int row = drive::RowOfNumber(number);
    if (!CheckParameterTextField(sParam, params)) return ChoiceEntry(ChoiceList(sParam, params), params.Value(row));
    // 329 has to leave before the table lookup below, which gives null for it.
    if (number == 329) return ShortNumberText(params, row) + QLatin1String(kEncoderPulsesUnit);
    const char* unit = NumericParameterOf(number)->unit;
    // kReferenceUnit is a marker and not a text to show, so it is swapped for the real unit before
    // the text is put together.
    if (unit == kReferenceUnit)
        unit = params.Integer(drive::RowOfNumber(100)) != 0 ? " RPM" : " Hz";
    return ShortNumberText(params, row) + QLatin1String(unit);
}

QString ValueName(int number, double value, const DriveParameters& params) {
    const QString sParam = drive::NumberText(number);
    // params decides just whether the parameter is a choice at present; the value named is the
    // argument, not the field.
    if (ExactParameterNumber(sParam) >= 0 && !CheckParameterTextField(sParam, params)) {
        const QString entry = ChoiceEntry(ChoiceList(sParam, params), value);
        if (!entry.isEmpty()) return entry;
    }
    return vb::DoubleText(value);
}

QString ParseGroupDesc(int group, const QString& sParam, const DriveParameters& params) {
    const int number = ExactParameterNumber(sParam);
    // -1 / 100 is 0 in integer division, so without the first test a text that names no parameter
    // would count as group 0.
    if (number < 0 || number / 100 != group) return QString();
    return ParseParamDesc(sParam, params);
}

QList<ParameterRow> GroupListRows(int group, const DriveParameters& params) {
    QList<ParameterRow> rows;
    for (int row : drive::GroupRows(group)) {
        const auto& info = drive::kDriveParameterTable[row];
        rows.append({drive::KeyText(row), ParseParamDesc(drive::NumberText(info.number), params)});
    }
    return rows;
}

}  // namespace drivepage
