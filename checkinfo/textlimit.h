#pragma once
// A multi-line text box that takes no more than its record's field stores. The record keeps a line
// break as CR LF, so each counts two characters; what is typed or pasted past the limit is not taken
// (the part of the insertion that does not fit is dropped, the text around it stays, and the box says so).
#include <QString>

class QPlainTextEdit;

namespace checkinfo {

// Characters the text takes in the record: a line break counts two.
int StoredLength(const QString& text);

// Keeps box's text within width stored characters from now on (also the text it holds now).
void LimitStoredLength(QPlainTextEdit* box, int width);

}  // namespace checkinfo
