#pragma once
// Strict conversions of a text to a number or a Boolean, as CSng/CDbl/CBool of a text: the whole
// text must be one (blanks around it ignored); otherwise common::VbError Type mismatch (13).
// "." is the decimal separator in every locale.
#include <QString>

namespace vb {

double CDblText(const QString& text);
float CSngText(const QString& text);  // also Overflow (6) beyond the Single range
// "True"/"False" in any case, or a number (0 is False).
bool CBoolText(const QString& text);

}  // namespace vb
