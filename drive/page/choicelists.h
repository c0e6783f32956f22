#pragma once
// The drive parameters picked from a list rather than typed: their choice lists, one row per list
// (parameters that share a list share its row), and the test for text-box or list editing.
// An entry is "[k] label", k being the value the parameter's field holds.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class DriveParameters;

namespace drivepage {

struct ChoiceListRow {
    std::vector<int16_t> numbers;      // the parameters that show this list
    std::vector<const char*> entries;  // UTF-8, in list order
};

// The 52 rows; 329's row is offered only while its field is 5 or less.
const std::vector<ChoiceListRow>& ChoiceListRows();

// The entries offered for a three-digit parameter number (exact text): empty for a numeric parameter,
// for 329 above 5 and for any other text.
QStringList ChoiceList(const QString& sParam, const DriveParameters& params);

// True when the parameter is edited as a number in the text box (the 105 numeric parameters, and 329
// while its field is above 5); false for the choice parameters and every other text.
bool CheckParameterTextField(const QString& sParam, const DriveParameters& params);

// The entry of a list whose number equals value (compared as numbers); empty when none has it.
QString ChoiceEntry(const QStringList& list, double value);

// The number between "[" and "]" of an entry; false when the text holds no "]" or the part between
// is no whole number.
bool ChoiceNumber(const QString& entry, int32_t* number);

}  // namespace drivepage
