#pragma once
// Word wrapping of printed text: lines break at the text's line breaks, and after the blanks that
// follow a word where the next word would not fit.
#include <QString>
#include <QStringList>
#include <functional>

namespace reports {

// The lines of text, each accepted by fits (which is handed the line without its outer blanks), or a
// single word broken where it reaches the edge; blanks stay with the word before them. A line break
// is CR LF, CR or LF; a NUL reads as a blank. Empty text gives one empty line.
QStringList WrapText(const QString& text, const std::function<bool(const QString& line)>& fits);

}  // namespace reports
