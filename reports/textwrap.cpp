/*
 * Fills lines greedily: each word is added while fits accepts the trimmed result, otherwise the
 * line is closed and the same word is tried again on an empty one.
 */
#include "reports/textwrap.h"

namespace reports {

QStringList WrapText(const QString& text, const std::function<bool(const QString& line)>& fits) {
    QString all = text;
    all.replace(QChar(0), QLatin1Char(' '));
    // CR LF goes first; replacing a lone CR before it would turn one break into two.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& paragraph : all.split(QLatin1Char('\n'))) {
        QString line;
        int i = 0;
        while (i < paragraph.size()) {
            // The next word with the blanks that follow it; blanks never wrap.
            int end = i;
            while (end < paragraph.size() && paragraph.at(end) != QLatin1Char(' ')) ++end;
            while (end < paragraph.size() && paragraph.at(end) == QLatin1Char(' ')) ++end;
            const QString word = paragraph.mid(i, end - i);
            // An empty line lets in even a word too wide for it; sent to the else branch, that
            // word would add empty lines without end.
            if (fits((line + word).trimmed()) || line.isEmpty()) {
                if (line.isEmpty() && !fits(word.trimmed())) {
                    // A word wider than the line is broken where it reaches the edge.
                    int take = 1;
                    while (take < word.size() && fits(word.left(take + 1))) ++take;
                    // At least one character is taken even when fits refuses it, so i moves on.
                    lines << word.left(take);
                    i += take;
                    continue;
                }
                line += word;
            } else {
                lines << line;
                line.clear();
                continue;
            }
            i = end;
        }
        lines << line;
    }
    return lines;
}

}  // namespace reports
