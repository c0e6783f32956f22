#pragma once
// The commit of an edited value text into the drive parameter record: the number is taken out of the
// text (before the first blank of a numeric value, between "[" and "]" of a choice entry), checked
// against the range of the parameter's field and stored converted to the field's type.
#include "common/vberror.h"

#include <QString>
#include <QStringList>

#include <optional>

class DriveParameters;

namespace drivepage {

// Commits valueText into the field of the parameter whose three-digit number begins rowName, by the
// group of that number. Returns the error that refused the text, and then nothing is stored:
//   13 Type mismatch - the number text is no number (an empty one included);
//    6 Overflow      - the number lies outside the field's range (the description names the range),
//                      or is negative for a parameter counted in seconds or hertz;
//    5 Invalid procedure call or argument - a choice text without "]".
// An empty value text of group 4, and a name that begins with no parameter, store nothing and give
// no error.
std::optional<common::VbError> CommitValueText(const QString& rowName, const QString& valueText,
                                               DriveParameters& params);

// Why the drive does not take `value` for parameter `number` ("207 Ramp-up Time 1 takes no value
// below 0 sec."); empty when it does. Typed and read values are held to the same rule.
QString ValueRefusal(int number, double value);

// Puts the value in use back for every value of `read` that ValueRefusal refuses; one line per
// value put back, naming the parameter, the value read and the value kept.
QStringList KeepRefusedValues(DriveParameters& read, const DriveParameters& inUse);
// The message naming them: the file, then one line each.
QString RefusedValuesText(const QString& file, const QStringList& refused);

// The text of the box that reports a refused commit of valueText into row rowName: why, and that the
// value in use stays.
QString CommitErrorText(const common::VbError& error, const QString& rowName, const QString& valueText);

}  // namespace drivepage
